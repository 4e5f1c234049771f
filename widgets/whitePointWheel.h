// The white-point wheel: a UI object on which the user picks a colour near a given Lab by
// pointing into a 512 x 512 plane of a* and b* at one L*, drawn in the colours of the
// current display. Beside the plane a 5 x 5 magnifier of the grid points around the
// cursor, a cross-hair, the picked colour as Lab and RGB text, an L* field with minus and
// plus buttons, an optional choice of the a*b* range and a toggle that hides everything
// but the picked colour. The colour-library widgets pick paper whites and colours with it,
// the Displays Calibration widget the white its video tables are scaled to.
#pragma once

#include "qor_overdraw/qorUIObjectRect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Bitmap;
class PixelAccessNearestNeighbor;
class SpotColor;
class qorLayerMaster;
class qorLayerWidget;
class uiBuilder;

class qorUIObjectWhitePointWheel : public qorUIObjectRect {
public:
    static constexpr const char* kType = "whitePointWheel";
    static constexpr const char* kId = "WPWheel";
    static constexpr int kPlaneSize = 512;
    static constexpr int kCells = 5, kCellSize = 32, kFocusSize = kCells * kCellSize;
    // Where the plane and the magnifier sit right of the object's left edge.
    static constexpr double kPlaneLeft = 50.0, kFocusLeft = 582.0;

    qorUIObjectWhitePointWheel(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorUIObjectWhitePointWheel() override;

    void term() override;
    void onPaintOpenGLContext() override;
    bool onClick(const qorTransformVector& point, bool pressed) override;
    bool mouseRightPressed(bool pressed, const qorTransformVector& point) override;
    bool mouseMoved(const qorTransformVector& point) override;

    // Registers the wheel's type with the master's UI-objects layer (replacing an earlier
    // registration), then appends the wheel and its sibling controls to the description:
    // rect in percent of the parent box (top, left, bottom, right); startL is the text the
    // L* field first shows; showUI the toggle's first state; withRange adds the range choice.
    static void buildUI(std::shared_ptr<qorLayerMaster> master, const qorRect& rect, uiBuilder& builder, float ignored,
                        float startL, bool showUI, bool withRange);
    // Shows or hides the wheel and its controls; showing starts from (L, a, b): the range
    // from the larger of |a| and |b|, the Lab cut to two decimals, the cursor on it, and
    // both images and the read-outs rebuilt.
    void setVisible(bool show, float L, float a, float b);
    using qorUIObjectRect::setVisible;
    // Places the wheel in rect (percent of the parent box, as for buildUI).
    void resize(const qorRect& rect);
    // The wheel's own commands: "ABrangeSelectionChanged", "incrementChanged" (Base64 text
    // of the L* field), "incrementAdd", "incrementSub". False for any other command and,
    // with "missing arguments" on the error stream, for one without its argument.
    bool dispatchAction(const std::string& command, const std::vector<std::string>& args);

    // The plane image; ringOnly recomputes the ring from the background colour and
    // converts nothing.
    void updateBitmap(bool ringOnly);
    // The magnifier image: the 5 x 5 grid points around the cursor.
    void updateFocusBitmap();
    // The Lab and RGB read-outs from mLab and mRGB.
    void updateInfo();
    // Reads the grid point under the cursor: its Lab goes to this wheel's target triple,
    // to mLab and, converted, to mRGB, the read-outs and the background. Every frame with a
    // picked point does this.
    void pickAtCursor();

    // The display colour of a Lab value, each channel 0 to 1, through the profile of
    // mDisplayIndex (or the default display profile). False, with 0, 0, 0, when no colour
    // engine could be made.
    bool convertLAB2RGB(float L, float a, float b, float& red, float& green, float& blue);
    // Forgets the colour engine, so that the next conversion loads the profile of
    // mDisplayIndex again.
    void freeLAB2RGB();

    // The plane and magnifier rectangles of the object's rectangle R (view pixels).
    static qorRect planeRect(const qorRect& R);
    static qorRect focusRect(const qorRect& R);
    // The grid index (row, column) of a plane pixel; outside the grid: the centre, 256.
    static int gridRow(float planeY);
    static int gridColumn(float planeX);

    // Where this wheel writes its picked Lab: the target in force when it was built.
    float* labTarget() const { return mLabTarget; }
    // An owner whose triple dies: the shared pointer and every wheel's target that point
    // into it are cleared, so that no later paint writes there.
    static void forgetLabTarget(const float* triple);

    const std::shared_ptr<Bitmap>& wheelBitmap() const { return mWheelBitmap; }
    const std::shared_ptr<Bitmap>& focusBitmap() const { return mFocusBitmap; }
    const std::vector<float>& labGrid() const { return mLabGrid; }
    const std::shared_ptr<qorLayerWidget>& wheelItem() const { return mWheelItem; }
    const std::shared_ptr<qorLayerWidget>& focusItem() const { return mFocusItem; }
    // Lab conversions made so far (a frame's ring update makes none).
    int64_t conversionCount() const { return mConversions; }

    float mLab[3] = {100.0f, 0.0f, 0.0f};
    int32_t mRGB[3] = {255, 255, 255};
    float mRange = 2.0f;
    float mCursorX = 0.0f, mCursorY = 0.0f;
    bool mDragging = false;
    int32_t mDisplayIndex = 0;
    bool mShowUI = true;

    // The Lab triple the next wheel built writes to; the owner points it at its own triple
    // before it builds the wheel's description.
    static float* mLabParent;

private:
    void setControlsVisible(bool show, bool withOwnControls);
    bool ensureEngine();
    void ensurePlane();
    void rebuildRing();
    bool handOver(std::shared_ptr<qorLayerWidget>& item, const std::shared_ptr<Bitmap>& bitmap, int size);
    void paintItem(const std::shared_ptr<qorLayerWidget>& item, const qorRect& where, const qorRect& R);

    std::shared_ptr<Bitmap> mWheelBitmap;
    std::shared_ptr<Bitmap> mFocusBitmap;
    std::vector<float> mLabGrid;
    std::shared_ptr<qorLayerWidget> mWheelItem;
    std::shared_ptr<qorLayerWidget> mFocusItem;
    const float* mXYZ2RGBMatrix = nullptr;
    std::unique_ptr<SpotColor> mColorEngine;
    Bitmap* mRGB2RGBLut = nullptr;
    std::unique_ptr<PixelAccessNearestNeighbor> mLutAccess;
    float* mLabTarget = nullptr;
    // The ring's pixels (byte offset, weight) for mRingRange.
    std::vector<std::pair<uint32_t, float>> mRing;
    float mRingRange = -1.0f;
    int64_t mConversions = 0;
};

// The factory registered for the type "whitePointWheel".
std::shared_ptr<qorUIObject> createWhitePointWheelObject(std::shared_ptr<qorLayerMaster> master,
                                                         std::shared_ptr<qorUIObject> parent);
