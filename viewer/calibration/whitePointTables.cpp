// Video look-up tables scaled per channel, and the widget's observer-metamerism operations:
// the white-point wheel, the stored targets per user and display, and reloading the
// display's own tables.
#include "viewer/calibration/whitePointTables.h"

#include "Profiling/DisplayServices.h"
#include "Profiling/iccByteOrder.h"
#include "Profiling/lcms.h"
#include "Profiling/lcms_direct.h"
#include "foundation/logz.h"
#include "platform/x11screens/x11Gamma.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "viewer/calibration/eizoSelfCalibration.h"
#include "widgets/whitePointWheel.h"

#include <cmath>
#include <cstdio>

namespace {

// Each scaling starts again from the table in the display's profile, multiplies a copy of it and
// loads the result, so the factors of successive calls do not build up. The free functions work on
// a display index, and the widget's methods call them with the widget's own. Between calls the
// state lives in mOMIEnabled, mWhitePoint, mWheelOption and the targets in
// mConfiguration.metamerism, which are looked up by user and display name. Wheel and buttons are
// looked up in the controls group at each use, so a group or object that is absent ends or
// shortens the operation.
logz gTablesLog("displaysWidget");

// Header fields of the table form.
constexpr size_t kTypeOffset = 8, kChannelsOffset = 12, kEntriesOffset = 14, kEntrySizeOffset = 16;

// The product is formed in double and tested before the cast, since converting an out-of-range
// floating value to uint16_t is undefined. The fraction is dropped: 1001 with factor 0.5 gives
// 500.5 and returns 500.
uint16_t scaled(uint16_t value, float factor)
{
    const double v = double(value) * double(factor);
    // Written as a negated comparison because every comparison with NaN is false; v <= 0.0 would
    // let NaN through to the cast.
    if (!(v > 0.0))
        return 0; // also a factor that is not a number
    if (v >= 65535.0)
        return 65535;
    return static_cast<uint16_t>(v);
}

// A null group, an absent object and an object of another type all give null, so callers need a
// single test.
std::shared_ptr<qorUIObjectWhitePointWheel> findWheel(const std::shared_ptr<qorUIGroup>& group)
{
    return group ? std::dynamic_pointer_cast<qorUIObjectWhitePointWheel>(
                       group->findUIObject(qorUIObjectWhitePointWheel::kId))
                 : nullptr;
}

} // namespace

namespace whitePointTables {

bool readVideoCardGammaTable(const uint8_t* tag, size_t size, VideoTable& table)
{
    // The size is checked before any field is read: 18 header bytes plus 3 * 256 * 2 make 1554
    // bytes, which covers each offset used below.
    if (!tag || size < kVcgtTableBytes)
        return false;
    if (iccGet32(tag) != iccSig("vcgt") || iccGet32(tag + kTypeOffset) != 0 || iccGet16(tag + kChannelsOffset) != 3 ||
        iccGet16(tag + kEntriesOffset) != kVcgtEntries || iccGet16(tag + kEntrySizeOffset) != 2)
        return false;
    // The three channels lie one after another, so a single index runs through all 768 entries;
    // green starts at i = 256, byte 18 + 512 = 530.
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = iccGet16(tag + kVcgtHeaderBytes + 2 * i);
    return true;
}

void scaleVideoCardGammaTable(VideoTable& table, float red, float green, float blue)
{
    const float factors[3] = {red, green, blue};
    for (size_t c = 0; c < 3; ++c)
        for (size_t i = 0; i < kVcgtEntries; ++i) {
            uint16_t& entry = table[c * kVcgtEntries + i];
            entry = scaled(entry, factors[c]);
        }
}

scaleResult scaleVideoLUTs(int32_t displayIndex, float red, float green, float blue, bool apply)
{
    if (!apply)
        return scaleResult::notApplied;
    // The source is the profile file, not what the display currently holds, which may already be
    // scaled.
    const std::string path = gCMS.lcms_GetSystemProfilePath(displayIndex);
    lcms_direct profile;
    if (!profile.read(path.c_str()))
        return scaleResult::noProfile;
    uint8_t* tag = nullptr;
    uint32_t size = 0;
    if (!profile.getVideoLUTs(tag, size))
        return scaleResult::noTable;
    VideoTable table;
    if (!readVideoCardGammaTable(tag, size, table)) {
        std::fprintf(stderr, "unsupported video lut, calibrate the display first\n");
        return scaleResult::unsupported;
    }
    scaleVideoCardGammaTable(table, red, green, blue);
    return setVideoLUTs(displayIndex, table.data(), false) ? scaleResult::loaded : scaleResult::loadFailed;
}

// Reads 768 entries from values without a length check, so the caller must supply that many.
// Swapping works on a local copy and leaves the caller's array as it was.
bool setVideoLUTs(int32_t displayIndex, const uint16_t* values, bool swapBytes)
{
    float channels[3][kVcgtEntries];
    for (size_t c = 0; c < 3; ++c)
        for (size_t i = 0; i < kVcgtEntries; ++i) {
            uint16_t v = values[c * kVcgtEntries + i];
            // Exchanges the two bytes of an entry, for example 0x1234 becomes 0x3412.
            if (swapBytes)
                v = uint16_t((v >> 8) | (v << 8));
            channels[c][i] = std::fmin(float(v) / 65535.0f, 1.0f);
        }
    const int err = x11screens::setOutputGamma(DisplayServices::getDisplayIDFromIndex(displayIndex), channels[0],
                                               channels[1], channels[2], kVcgtEntries);
    if (err != x11screens::kGammaOk)
        gTablesLog.printfRed("video tables of display %d not loaded: error %d\n", displayIndex, err);
    return err == x11screens::kGammaOk;
}

void installMetamerismHook()
{
    // The hook returns nothing, so the scaleResult is dropped here and a caller going through it
    // cannot tell whether the tables were loaded.
    metamerismTarget::sScaleVideoLUTs = [](int32_t displayIndex, float red, float green, float blue, bool apply) {
        scaleVideoLUTs(displayIndex, red, green, blue, apply);
    };
}

} // namespace whitePointTables

// ---- the widget's white point and OMI ----

void eizoWidgetControls::toggleOMI()
{
    std::shared_ptr<qorUIGroup> group = controlsGroup();
    auto toggle = group ? std::dynamic_pointer_cast<qorUIObjectButton>(group->findUIObject("OMIToggle")) : nullptr;
    // A missing group or button counts as switched off.
    mOMIEnabled = toggle && toggle->selected();
    setEnableOMIOptions(mOMIEnabled);
    const std::string user = controlsUserName();
    // find gives a pointer to the stored target, so the flag is changed in place and its white is
    // kept; a new target is added further down just when none is found.
    if (metamerismTarget* target = mConfiguration.metamerism.find(user, mDisplayName)) {
        target->enabled = mOMIEnabled;
        return;
    }
    metamerismTarget target;
    target.userName = user;
    target.displayName = metamerismOptions::stripDisplayName(mDisplayName);
    target.enabled = mOMIEnabled;
    mConfiguration.metamerism.add(target);
}

void eizoWidgetControls::setEnableOMIOptions(bool omi)
{
    std::shared_ptr<qorUIGroup> group = controlsGroup();
    auto toggle = group ? std::dynamic_pointer_cast<qorUIObjectButton>(group->findUIObject("OMIToggle")) : nullptr;
    if (!toggle)
        return;
    toggle->setEnable(true);
    toggle->setSelected(omi);
    // The profile's own tables are loaded first in both cases. Switching off therefore ends with
    // the unscaled display, and false keeps the stored white for the next time it is switched on.
    reloadCurrentProfile(false);
    if (!omi)
        return;
    if (const metamerismTarget* target = mConfiguration.metamerism.find(controlsUserName(), mDisplayName))
        target->applyToDisplay(mDisplayIndex);
}

void eizoWidgetControls::reloadCurrentProfile(bool resetTarget)
{
    const std::string path = gCMS.lcms_GetSystemProfilePath(mDisplayIndex);
    gCMS.lcms_LoadGammaRamp(mDisplayIndex, path.c_str());
    if (!resetTarget)
        return;
    if (metamerismTarget* target = mConfiguration.metamerism.find(controlsUserName(), mDisplayName)) {
        // Neutral values: 255 in each channel corresponds to factor 1 in applyWP's formula, and
        // Lab 100, 0, 0 is white. The enabled flag is not touched.
        target->red = target->green = target->blue = 255.0f;
        target->L = 100.0f;
        target->a = target->b = 0.0f;
    }
}

void eizoWidgetControls::showCreateWhitePoint(bool show)
{
    std::shared_ptr<qorUIGroup> group = controlsGroup();
    if (!group)
        return;
    if (auto wheel = findWheel(group)) {
        // The plane is drawn in the colours of the display being calibrated.
        if (wheel->mDisplayIndex != mDisplayIndex) {
            // The index is replaced before the conversion is freed, and both happen only on a
            // change of display, so reopening on the same display keeps the conversion.
            wheel->mDisplayIndex = mDisplayIndex;
            wheel->freeLAB2RGB();
        }
        wheel->setVisible(show, mWhitePoint[0], mWhitePoint[1], mWhitePoint[2]);
    }
    for (const char* id : {"applyWP", "cancelWP"})
        if (auto button = group->findUIObject(id))
            button->setVisible(show);
}

void eizoWidgetControls::buildWhitePointWheelUI(uiBuilder& builder)
{
    const qorRect rect = calcWhitePointClientRect();
    // mLabParent is static and shared by all wheels, so the widget that built last is the one it
    // points to. It refers to this widget's member and owns nothing.
    qorUIObjectWhitePointWheel::mLabParent = mWhitePoint;
    qorUIObjectWhitePointWheel::buildUI(controlsLayerMaster(), rect, builder, 2.0f, 100.0f, mWheelOption, true);
}

qorRect eizoWidgetControls::calcWhitePointClientRect()
{
    qorRect rect;
    rect.top = 0.0;
    rect.bottom = 100.0;
    rect.left = 0.0;
    rect.right = 100.0;
    const double width = controlsWindowWidth();
    // The margins are scaled pixels turned into percent of the window. With a width of 400 and a
    // scale of 1, left is 28 * 100 / 400 = 7 and right is 100 - 8 = 92. A width of zero would
    // divide by zero, so the full width stays.
    if (width > 0.0) {
        rect.left = uiScaler::scaleValue(28.0) * 100.0 / width;
        rect.right = 100.0 - uiScaler::scaleValue(32.0) * 100.0 / width;
    }
    return rect;
}

void eizoWidgetControls::toggleWheelUI()
{
    std::shared_ptr<qorUIGroup> group = controlsGroup();
    auto toggle = group ? std::dynamic_pointer_cast<qorUIObjectButton>(group->findUIObject("wheelUIToggle")) : nullptr;
    if (!toggle)
        return;
    // Kept in the widget even when there is no wheel yet, because buildWhitePointWheelUI passes it
    // to the next one built.
    mWheelOption = toggle->selected();
    if (auto wheel = findWheel(group))
        wheel->mShowUI = mWheelOption;
}

// The margins are fixed in pixels, so their percentages change with the window's width and the
// rectangle has to be computed again.
void eizoWidgetControls::resizeWhitePointWheel()
{
    if (auto wheel = findWheel(controlsGroup()))
        wheel->resize(calcWhitePointClientRect());
}

void eizoWidgetControls::applyWP()
{
    auto wheel = findWheel(controlsGroup());
    if (!wheel)
        return;
    // The picked white's display colour: the wheel converts the Lab under its cursor
    // through the display's profile.
    const int32_t R = wheel->mRGB[0], G = wheel->mRGB[1], B = wheel->mRGB[2];
    // Equals channel / 255: 204 gives 1 - 51 / 255 = 0.8, and 255 gives 1, which leaves that
    // channel's table unchanged.
    const double red = 1.0 - (255.0 - R) / 255.0, green = 1.0 - (255.0 - G) / 255.0, blue = 1.0 - (255.0 - B) / 255.0;
    scaleVideoLUTs(float(red), float(green), float(blue), true);
    showCreateWhitePoint(false);
    metamerismTarget target;
    target.userName = controlsUserName();
    target.displayName = mDisplayName;
    target.red = float(R);
    target.green = float(G);
    target.blue = float(B);
    target.L = wheel->mLab[0];
    target.a = wheel->mLab[1];
    target.b = wheel->mLab[2];
    target.enabled = mOMIEnabled;
    mConfiguration.metamerism.add(target);
}

bool eizoWidgetControls::scaleVideoLUTs(float red, float green, float blue, bool apply)
{
    // The namespace is spelled out because the plain name would find this member itself. Every
    // result except loaded becomes false, including notApplied.
    return whitePointTables::scaleVideoLUTs(mDisplayIndex, red, green, blue, apply) ==
           whitePointTables::scaleResult::loaded;
}

bool eizoWidgetControls::setVideoLUTs(const uint16_t* values, bool swapBytes)
{
    return whitePointTables::setVideoLUTs(mDisplayIndex, values, swapBytes);
}
