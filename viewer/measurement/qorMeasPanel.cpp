// The measurement panel object and its header: lookup, painting, layout, the mouse, the
// wedge strip of the chosen set, the pointer callback it installs and its teardown, and its
// way to the viewer's measurement state, which a panel built again restores.
#include "viewer/measurement/qorMeasPanel.h"

#include "foundation/ApplicationServices.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uirender.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/qorProofImage.h"
#include "viewer/core/qorViewer.h"
#include "viewer/measurement/qorMeasurementState.h"

#include "QOR_Instruments/instrument.h"

#include <cmath>

// ---- the wedge strip's squares ----

std::vector<qorRect> measWedgeStripSquares(int32_t setPatches, int32_t allPatches, int32_t width)
{
    std::vector<qorRect> squares;
    // A set without patches has no columns to lay out: no strip at all.
    if (setPatches <= 0)
        return squares;
    // About twice as many columns as rows: 40 patches give sqrt(80) = 8.94, plus 0.4999 and cut to
    // 9 columns.
    const int32_t columns = static_cast<int32_t>(std::sqrt(static_cast<float>(2 * setPatches)) + 0.4999f);
    // The division by columns and the spot loop below, which has no row limit of its own, both
    // need at least one column.
    if (columns <= 0)
        return squares;
    // Halving rounds down, so a row is added when the grid is too small: 9 columns give 4 rows for
    // 36 squares, and 40 patches need the fifth. A single patch starts from 0 rows and gets 1 the
    // same way.
    int32_t rows = columns / 2;
    if (columns * (columns / 2) < setPatches)
        ++rows;
    // The division is done in integers before the cast, so squares have whole-pixel sides. One
    // pixel is kept before each column and one at the right edge: width 300 with 9 columns gives
    // 290 / 9 = 32.
    const double size = static_cast<double>((width - columns - 1) / columns);
    for (int32_t r = 0; r < rows && static_cast<int32_t>(squares.size()) < setPatches; ++r)
        for (int32_t c = 0; c < columns && static_cast<int32_t>(squares.size()) < setPatches; ++c) {
            // With size 32 the step is 33, so row 1, column 2 starts at top 34, left 67.
            const double top = r * (size + 1) + 1, left = c * (size + 1) + 1;
            squares.push_back({top, left, top + size, left + size});
        }
    for (int32_t k = 0; static_cast<int32_t>(squares.size()) < allPatches; ++k)
        for (int32_t c = 0; c < columns && static_cast<int32_t>(squares.size()) < allPatches; ++c) {
            // The offset 21 is the usual 1 plus the 20 pixel gap. After 5 rows of size 32, which
            // end at 165, the first spot row starts at 186.
            const double top = (rows + k) * (size + 1) + 21, left = c * (size + 1) + 1;
            squares.push_back({top, left, top + size, left + size});
        }
    return squares;
}

bool mediaWedgeDesc::hasSet() const { return !mSetPath.empty() && mSetPath != ApplicationServices::translate("None"); }

// When unlocked, an opacity of 128 and a colour alpha of 0.5 give about 0.25.
float measBackgroundAlpha(bool locked, int opacity, float colourAlpha)
{
    // Locked panels stay fully opaque whatever the fade says.
    return locked ? 1.0f : static_cast<float>(opacity) / 255.0f * colourAlpha;
}

// ---- the panel ----

qorMeasPanel::qorMeasPanel(const std::shared_ptr<qorLayerMaster>& master) : qorPanel(master)
{
    mExtraScrollLength = 100;
    // The state outlives the panel, so a spot index left by an earlier panel is reset here.
    if (auto v = viewerOf(master))
        v->mMeasurement->mSelectedSpotChannelIndex = -1;
    mLook.alignContent = true;
    mLook.alignHeader = true;
    mLook.scrollBarAlongContent = true;
}

// Only the disabling branch may run here: the enabling one calls shared_from_this, which throws
// once the last owner is gone.
qorMeasPanel::~qorMeasPanel() { setEnablePixelDataCallback(false); }

std::shared_ptr<qorMeasurementState> qorMeasPanel::measurement() const
{
    auto v = viewer();
    // The returned pointer addresses the state but counts as an owner of the viewer. Holding it
    // keeps the whole viewer alive, so use it briefly and do not store it.
    return v ? std::shared_ptr<qorMeasurementState>(v, v->mMeasurement.get()) : nullptr;
}

std::shared_ptr<qorUIObjectRect> qorMeasPanel::findButton(const std::string& id)
{
    // The cast is unchecked and relies on the "button" type test before it. With duplicate ids the
    // first object wins.
    for (const auto& object : mObjects)
        if (object && object->mType == "button" && object->mId == id)
            return std::static_pointer_cast<qorUIObjectRect>(object);
    return nullptr;
}

std::shared_ptr<qorUITextField> qorMeasPanel::findTextField(const std::string& id)
{
    // Text fields sit inside "rect" objects, so each of those is asked in turn; fields in objects
    // of other types are not found.
    for (const auto& object : mObjects)
        if (object && object->mType == "rect")
            if (auto field = std::static_pointer_cast<qorUIObjectRect>(object)->findTextField(id))
                return field;
    return nullptr;
}

// ---- the wedge strip ----

std::string qorMeasPanel::buildWedgeStrip()
{
    const auto state = measurement();
    if (!state)
        return {};
    const mediaWedgeDesc& set = state->mMediaSet;
    if (set.mSetPath.empty())
        return {};
    const int32_t all = static_cast<int32_t>(set.mDisplayRGB.size());
    // Spots are appended after the set's own patches, so the index of the first spot is also the
    // number of set patches.
    const auto squares = measWedgeStripSquares(set.mFirstSpotIndex, all, set.mStripWidth);
    if (squares.empty())
        return {};
    // There are as many squares as the larger of the two counts, so this range is valid only while
    // mFirstSpotIndex does not exceed the number of display colours.
    std::vector<qorVector3> colours(set.mDisplayRGB.begin(), set.mDisplayRGB.begin() + squares.size());
    uiBuilder builder;
    return builder.buildColorStripObject(colours, squares, set.mStripX, set.mStripY, "toolbar/icon-frame.png",
                                         "toolbar/icon-frame2.png", set.mStripWidth, set.mStripHeight, 1, true);
}

void qorMeasPanel::removeMediaStrip()
{
    if (auto strip = findUIObject("mediaSetStrip"))
        removeObjectRef(strip);
}

void qorMeasPanel::setEnablePixelDataCallback(bool enable)
{
    auto v = viewer();
    if (!v)
        return;
    // shared_from_this needs a panel already owned by a shared pointer, so the callback cannot be
    // enabled from the constructor.
    if (enable)
        v->setImgMouseMovedCallback(std::static_pointer_cast<qorUIGroup>(shared_from_this()),
                                    &imgMouseMoved4Meas_Callback, &imgReading4Meas_Callback);
    else if (v->mImgMouseMovedCallback == &imgMouseMoved4Meas_Callback)
        // A callback another panel installed since stays.
        v->setImgMouseMovedCallback(nullptr, nullptr);
}

// ---- the header ----

qorMeasHeader::~qorMeasHeader() = default;

void qorMeasHeader::onAlignObjects() { updateBox(getParentBox(), false); }

qorRect qorMeasHeader::getParentBox()
{
    // Moves the box to top 0 and keeps its height: 40 to 70 becomes 0 to 30. The bottom must be
    // changed first, while top still holds its old value.
    qorRect r = qorUIGroup::getRect();
    r.bottom -= r.top;
    r.top = 0;
    return r;
}

// ---- factories and lookups ----

std::shared_ptr<qorUIGroup> createMeasPanelGroup(std::shared_ptr<qorLayerMaster> master)
{
    return makePanelGroup<qorMeasPanel>(master);
}

std::shared_ptr<qorUIGroup> createMeasHeaderGroup(std::shared_ptr<qorLayerMaster> master)
{
    return makePanelGroup<qorMeasHeader>(master);
}

std::shared_ptr<qorMeasPanel> qorViewer::getMeasPanel() const
{
    if (!mLayerMaster)
        return nullptr;
    // The cast gives null both when the group is absent and when it is of another type; callers
    // take null as "panel not open".
    return std::dynamic_pointer_cast<qorMeasPanel>(findGroup("meas"));
}

void qorViewer::unselectSensorInMeasPanel()
{
    // Takes the same path as choosing "None" in the sensor list, hence the translated name.
    if (auto panel = getMeasPanel())
        panel->sensorSelectionChanged(ApplicationServices::translate("None"), false);
}
