// The curve editor ("splineEditor"): one curve of a print process at a time, its nodes
// dragged with the mouse or typed into the point value window after a double click. Every
// finished change goes to the owner through one callback; the node list never grows or
// shrinks while the dialog is open.
#pragma once

#include "foundation/logz.h"
#include "foundation/qorGeometry.h"
#include "qor_overdraw/qorUIGroup.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FlexoValueEditWindow;
class qorLayerMaster;
class qorUIImage;

// What the curve editor needs of the viewer: where an edited curve goes, the current
// image drawn again with its process, that image's process name, the docked layout.
class qorCurveEditorHost {
public:
    virtual ~qorCurveEditorHost() = default;
    // The channel key, the input percents and the output percents; true when the change
    // was taken.
    virtual bool curveChanged(const std::string& channel, const std::vector<float>& percents,
                              const std::vector<float>& values) = 0;
    // False when there is no viewer to draw it.
    virtual bool applyPrintProcessToCurrentImage() = 0;
    // The process name of the current proof image; nothing without a current image.
    virtual std::optional<std::string> currentProcessName() const = 0;
    // The dialog was docked or undocked.
    virtual void refreshDockedStatus() = 0;
};

class qorSplineEditorDialog : public qorUIGroupDialog {
public:
    explicit qorSplineEditorDialog(const std::shared_ptr<qorLayerMaster>& master);
    ~qorSplineEditorDialog() override;

    void onUpdateProperties() override { qorUIGroupDialog::onUpdateProperties(); }
    void onPaintOpenGLContext() override;
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    bool mouseMoved(const qorTransformVector& point) override;
    void onAnimate() override {}
    virtual bool onClick(const qorTransformVector& point, bool pressed);
    virtual bool hasObjectDrag() { return mDragDot != -1; }
    virtual bool onDrag(const qorTransformVector& point);
    // "docked" answers whether the dialog sits docked under the layout.
    std::string getPropertyValue(const std::string& name) override;

    // The viewer's side holds the viewer weakly: the viewer owns its groups.
    void setHost(std::shared_ptr<qorCurveEditorHost> host) { mHost = std::move(host); }
    void setAutoApply(bool on);
    // Hands the shown curve to the callback; with the flag the image renders it again.
    void applyChanges(bool forceApply2Image);
    void setModified();
    void setInfo(const std::string& text);
    // Selects the channel's row, which sends the list's action.
    void selectChannel(const std::string& channel);
    void flexoChannelModified(const std::string& channel, bool modified);
    // The image channel index of a list key: -1 for "All", "Spots" and a missing list.
    int getChannelRealIndex(const std::string& channel);
    qorVector2 getDotPos(int index) const;
    void setDotImage(int index, const std::string& picture);
    void showEditValueDialog(bool on);
    void showRenameDialog(bool on);
    bool hasRenamedExistingProcess();
    void setDocked(bool on);

    // The plot area inside the dialog's rectangle (view pixels, y downwards).
    void computePlotGeometry();
    // The one move that brings the dialog back inside the viewport, tried left, right, top
    // and bottom in that order; false when it already lies inside.
    static bool viewportCorrection(const qorRect& dialog, const qorRect& viewport, qorVector2& newTopLeft);
    // The read-out texts of a node: its output and its input.
    static std::string valueReadout(float value, bool rgbUnits);
    static std::string percentReadout(float percent, bool rgbUnits);
    // The picture of a node when `shown` is the node under the read-outs; a node that
    // differs from the reference sets `modified`. On "All" no node is marked.
    std::string dotPicture(int index, int shown, bool& modified) const;
    // The list key of a channel given by the list's row text.
    static std::string channelKeyOf(const std::string& rowText);
    // The name of a process ink given by its key ("C" is "Cyan"); any other key as it is.
    static std::string processInkNameOf(const std::string& key);

    std::vector<float> mValues, mPercents;
    std::vector<float> mRefValues, mRefPercents;
    int32_t mDragDot = -1;
    int32_t mHoverDot = -1;
    int64_t mLastClickTime = 0;
    qorVector2 mGrabOffset{0, 0};
    float mPlotLeft = 0, mPlotBottom = 0, mPlotWidth = 0, mPlotHeight = 0;
    int32_t mDotSize = 16;
    std::vector<std::shared_ptr<qorUIImage>> mDots;
    std::vector<std::string> mDotPictures;
    std::shared_ptr<qorCurveEditorHost> mHost;
    std::string mChannelName = "All";
    std::string mInfo;
    std::string mOriginalName;
    bool mCurveChanged = false;
    bool mAutoApply = false;
    bool mRealCurve = false;
    bool mEditBoxUp = false;
    bool mNothingApplied = true;
    bool mProcessModified = false;
    bool mRGBUnits = false;
    bool mDocked = false;
    FlexoValueEditWindow* mValueWindow = nullptr;
    int32_t mEditedDot = -1;
    // Moves made by the painting to keep the dialog inside the viewport.
    int32_t mViewportCorrections = 0;
    logz mLog{"DEBUG", "splineEditor-->"};

private:
    // The node under the point, or -1.
    int dotAt(const qorTransformVector& point) const;
    qorRect dotRect(int index) const;
    void paintCurve();
};

// The factory of the group type "splineEditor".
std::shared_ptr<qorUIGroup> createSplineEditorDialog(std::shared_ptr<qorLayerMaster> master);
