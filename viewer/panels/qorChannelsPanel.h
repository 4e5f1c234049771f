// The channels panel with its header, its scrolled rows and the read-outs under the
// cursor, and the naming rules the panel's commands share.
#pragma once

#include "foundation/qorGeometry.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "viewer/core/channelNames.h"
#include "viewer/core/qorChannelItem.h"
#include "viewer/core/qorFx.h"
#include "viewer/core/qorPanel.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class qorUIObjectsLayer;

class qorImg;
class qorLayerMaster;
struct qorFlexoEntry;
class qorProofImage;
class qorUIColorSwatch;
class qorUITextField;
class qorViewer;

// The distances from the ink pane's header to its choice and to its curve grid.
inline constexpr int32_t channelInfoProcessOffset = 50;
inline constexpr int32_t channelInfoFlexoOffset = 110;

// ---- one channel row ----

// ---- a colour measured for a channel ----

struct measuredColor {
    std::string name; // ":" of the given name read as blanks
    std::string secondText;
    qorVector4 color{0, 0, 0, 1};
    std::vector<float> spectrum; // from 400 nm in 10 nm steps
    float startWavelength = 400.0f;
    float endWavelength = 700.0f;

    // "rgba(r%,g%,b%,a%)", each value x 100 cut to a whole number.
    std::string makeRGBString() const;
};

class qorChannelsHeader;

class qorChannelsPanel : public qorPanel {
public:
    explicit qorChannelsPanel(const std::shared_ptr<qorLayerMaster>& master);
    ~qorChannelsPanel() override;

    void onPaintOpenGLContext() override;
    void setOpacity(int value) override;
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    bool mouseMoved(const qorTransformVector& point) override;
    bool checkEnableScrollbar() override;
    virtual bool onClick(const qorTransformVector&, bool) { return false; }

    // The rows' names and colours from the image item the panel was built for.
    void refreshChannelNamesAndColors();
    // Clears the edit mark of every row.
    void uneditChannels();

    // ---- the spot-library picker (spotLibraryPicker.cpp) ----
    // Builds the picker again: removed first, made only for an image of more than four
    // channels and a user who may edit source profiles (the argument is not read).
    void createPantoneLibObjects(int32_t unused);
    // Keeps the picker's bar below an open pane's lowest box ("channelInfoLow").
    void checkResizePantone(int32_t unused, bool force);
    // The lowest box of the pane open under a row (measure or ink pane), if one shows.
    std::shared_ptr<qorUIObjectRect> openPaneLow();
    // The picker's objects are painted without the rows' clipping.
    static bool isPickerObject(const std::string& id);

    // ---- the effects box under a row (channelFxBoxes.cpp) ----
    // Made once with the panel while the image shows its 3-D view.
    void createFXChannelInfoObjects();
    void createFXEditChannelObjects();
    // Opens or closes the effects box under the row of that channel index.
    void showChannelFXInfo(int32_t index, bool show);
    // The custom effect's editor below the open box.
    void showFXEdit(bool show);
    // The channel whose effects box is open; -1 when none is.
    int32_t mFxChannel = -1;

    // ---- read-outs under the cursor ----
    // Registers (or removes) the panel's mouse-moved callback on the viewer's layout.
    void setEnablePixelDataCallback(bool on);
    // Every row to "0", then each named channel's value; the total of the shown values.
    void setChannelDensities(const std::vector<std::string>& names, const std::vector<std::string>& values);
    void setLiveLAB(const std::string& text);
    // The first box of the panel holding a text field of that id.
    std::shared_ptr<qorUITextField> findTextField(const std::string& id) const;

    // ---- the panes under a row: ink characteristics (channelInfoPane.cpp) ----
    // The pane's six objects, hidden, at the end of the panel.
    void createChannelInfoObjects();
    void showChannelInfo(int32_t index, bool show);
    void showFlexoCurveEdit(int32_t unused, bool show);
    void initPrintProcessEditCells(int32_t index, const std::string& name);
    // The channel's curve, else the stored default process's curve of the channel, of
    // "Spots" for a spot channel, of "All"; false when none was found.
    bool getFlexoData4Channel(int32_t index, std::vector<qorFlexoEntry>& nodes);
    // Writes the pane's choice into the image's process, sends it and applies it.
    void checkSaveCustomProcessValues(int32_t index);
    // Whether the panel holds a visible object of that id.
    bool objectShows(const std::string& id);
    // Where a pane under row i starts: the row's bottom with the rows' scroll offset, plus 2;
    // -1 without the row.
    int32_t paneTopUnder(int32_t index);
    // Moves a pane's object to y in the panel and lays it out there at once.
    void movePaneObject(const std::shared_ptr<qorUIObject>& object, int32_t y);

    // ---- the edit-colour area (editColorPane.cpp) ----
    void showEditColor(int32_t index, bool show);
    void setEditColorArea(std::shared_ptr<qorUIGroup> area);
    bool editColorAreaShows() const;

    // ---- the measure pane (channelMeasurePane.cpp) ----
    void createChannelMeasureObjects();
    void showChannelMeasure(int32_t index, bool show);
    void populateMeasuredColorListForChannel(const std::string& channelName);
    void storeMeasuredColor(const std::string& name, const qorVector4& colour, const std::vector<float>& spectrum);
    void refreshMeasuredColorList();
    void refreshLastMeasuredMessage();
    void refreshMeasuredStatus();
    void refreshMeasuredColor();
    static std::string makeMeasuredChannelName(const std::string& name, const std::string& stamp);
    static std::string getOriginalMeasuredChannelName(const std::string& name);
    // The text of "KX/measurements_folder.txt" in the shared-support folder; empty without.
    static std::string getMeasurementFolderPath();
    // The folder of a channel's measured colours (ends in "/"); empty when the channel's
    // base name is empty or holds "/" or "..", which could name another folder.
    static std::string measuredColorsFolder(const std::string& channelName);

    // The row whose ink or measure pane is open (-1: none), and whether the curve grid shows.
    int32_t mOpenPaneRow = -1;
    bool mFlexoCurveShown = false;
    std::vector<measuredColor> mMeasuredColors;
    qorVector4 mLastMeasuredColor{0, 0, 0, 1};
    std::string mMeasureStatus;
    std::string mLastMeasured;
    bool mHasMeasurement = false;
    std::string mMeasurePlugin;
    std::string mMeasurementFolder = getMeasurementFolderPath();

    int32_t mPanelWidth = 450;
    std::weak_ptr<qorImg> mImage;
    std::shared_ptr<qorProofImage> mProofImage;
    qorRect mScrollArea;
    qorRect mSavedClipRect;
    std::shared_ptr<qorUIGroup> mEditColorArea;
    // The shift of the rows while the edit-colour pane is open; 0 when it is closed.
    int32_t mRowShift = 0;
    // Whether the scroll extent must be computed again before the next paint.
    bool mNeedsScrollCheck = true;
    // The rows' scroll offset as last applied (the scroll bar's share of the range).
    int32_t mRowsScrollOffset = 0;
    // The shift the rows' offsets hold, so that a shift back to 0 reaches them too.
    int32_t mAppliedRowShift = 0;
    // How many times the panel was painted (a paint that starts over counts twice).
    int32_t mPaintCount = 0;
    bool mPixelCallbackOn = false;

protected:
    // The rows' own scroll check (checkEnableScrollbar) is to run again.
    void scrollExtentChanged() override { mNeedsScrollCheck = true; }
    float backgroundAlpha(bool locked) const override { return locked ? 1.0f : mColor.w * mOpacity / 255.0f; }

    // One object of a pane or of the colour picker: its id, type and description.
    struct paneObject {
        const char* id;
        const char* type;
        std::string description;
    };
    // Builds the objects on the layer and adds them to the panel; a pane's start hidden,
    // shown when the pane opens.
    void addPaneObjects(const std::shared_ptr<qorUIObjectsLayer>& layer, const paneObject* objects, size_t count,
                        bool hidden);
    template <size_t N>
    void addPaneObjects(const std::shared_ptr<qorUIObjectsLayer>& layer, const paneObject (&objects)[N],
                        bool hidden = true)
    {
        addPaneObjects(layer, objects, N, hidden);
    }
};

class qorChannelsHeader : public qorUIGroup {
public:
    using qorUIGroup::qorUIGroup;
    ~qorChannelsHeader() override;

    void onAlignObjects() override;
    bool mousePressed(bool pressed, const qorTransformVector& point) override
    {
        return qorUIGroup::mousePressed(pressed, point);
    }
    bool mouseMoved(const qorTransformVector& point) override { return qorUIGroup::mouseMoved(point); }
    qorRect getParentBox() override;

    std::weak_ptr<qorChannelsPanel> mPanel;
};

// The group factories the panel builder registers.
std::shared_ptr<qorUIGroup> createChannelsHeaderGroup(std::shared_ptr<qorLayerMaster> master);
std::shared_ptr<qorUIGroup> createChannelsPanelGroup(std::shared_ptr<qorLayerMaster> master);
