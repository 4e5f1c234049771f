// The tool bar's calibrate button: its picture from the calibration statuses of the
// configured displays, with a count-down of the hours left before a calibration expires;
// the right to calibrate, the lookup of status records and the gamma of a proof's luminance.
#include "QOR_CalSDK/src/QORCalibrator.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorPermissions.h"
#include "viewer/core/qorViewer.h"
#include "viewer/calibration/qorCalibrationState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The count-down is shown from this many hours left down to none.
constexpr uint32_t kCountDownHours = 9;

// The calibrator's names of the displays; empty without a calibrator.
std::vector<std::string> calibratorDisplayNames(bool displayObjectNames)
{
    return qorSDK ? qorSDK->displays(displayObjectNames) : std::vector<std::string>{};
}

} // namespace

float qorViewer::getKXGamma(float luminance) { return luminance <= 0 || luminance > 200 ? 2.2f : -1.0f; }

std::string qorViewer::displayUIName(int32_t displayIndex)
{
    const std::vector<std::string> names = calibratorDisplayNames(false);
    if (names.empty())
        return "unknown";
    const bool inList = displayIndex >= 0 && static_cast<size_t>(displayIndex) < names.size();
    return names[inList ? static_cast<size_t>(displayIndex) : 0];
}

bool qorViewer::userCanCalibrateAtThisMoment()
{
    const qorPermissions* rights = permissions();
    if (!rights || !rights->get(qorPermissions::slotOf("CanCalibrateMonitor")))
        return false;
    for (const int32_t display : mConfig.displays)
        if (mConfig.isDisplayManaged(displayUIName(display)))
            return true;
    return false;
}

qorCalibrationStatus* qorViewer::getCalibrationStatus(int32_t displayIndex) const
{
    const auto it = mCalibration->mCalibrationStatuses.find(displayIndex);
    return it == mCalibration->mCalibrationStatuses.end() ? nullptr : it->second.get();
}

void qorViewer::calibrateIconNeedsUpdate() { mCalibration->mCalibrateIconDirty = true; }

void qorViewer::updateCalibrateIconStatus()
{
    std::string picture = "gray";
    std::string lit = "gray_lit";
    std::string count;

    if (!userCanCalibrateAtThisMoment()) {
        picture = "info";
        lit = "info_lit";
    } else {
        // The button's names are those of the calibrator's display objects. A configured
        // index the calibrator does not list has no name and is not taken as managed.
        const std::vector<std::string> names = calibratorDisplayNames(true);
        const auto managed = [&](int32_t display) {
            if (display < 0 || static_cast<size_t>(display) >= names.size())
                return false;
            return !mConfig.unmanaged.find(names[static_cast<size_t>(display)]);
        };
        const int32_t first = mConfig.displays.front();
        fillupCalibrationStatus(first);
        qorCalibrationStatus* primary = nullptr;
        qorCalibrationStatus* other = nullptr;
        if (mConfig.displays.size() == 1) {
            primary = getCalibrationStatus(first);
        } else {
            const int32_t second = mConfig.displays[1];
            fillupCalibrationStatus(second);
            qorCalibrationStatus* a = managed(first) ? getCalibrationStatus(first) : nullptr;
            qorCalibrationStatus* b = managed(second) ? getCalibrationStatus(second) : nullptr;
            primary = a ? a : b;
            other = a ? b : nullptr;
        }
        if (primary) {
            primary->evalCountDown();
            picture = primary->mColor;
            lit = picture + "_lit";
            if (other) {
                if (other->mColor != picture) {
                    picture = "orange";
                    lit = "orange_lit";
                }
            } else if (picture == "green" && static_cast<uint32_t>(primary->mHoursLeft) <= kCountDownHours) {
                // A negative count, taken unsigned, is far above the limit: no count.
                picture = "green_count";
                count = std::to_string(primary->mHoursLeft);
            }
        }
    }

    auto toolbar = findGroup("toolbar");
    auto button = toolbar ? std::dynamic_pointer_cast<qorUIObjectButton>(toolbar->findUIObject("calibrate")) : nullptr;
    if (!button || button->mImages.empty() || !button->mImages.front())
        return;
    const std::shared_ptr<qorUIImage>& image = button->mImages.front();
    const std::string base = mConnectResourcesPath + "/assets/toolbar/but_calib_";
    image->setupImage(base + picture + ".png", image->getRect(), 0);
    image->setupDownImage(base + lit + ".png");
    mCalibration->mCalibrateIconDirty = false;
    if (auto countDown = button->findTextField("countDown"))
        countDown->setText(count);
}

void qorViewer::updateCalibrateIconIfDirty()
{
    if (mCalibration->mCalibrateIconDirty) {
        updateCalibrateIconStatus();
        mCalibration->mCalibrateIconDirty = false;
    }
}
