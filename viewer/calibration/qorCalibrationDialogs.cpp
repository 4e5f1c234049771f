// The calibration dialogs' group types, their factories, the calibrate dialog's pulsing
// set-up text and the monitor status dialog's status lines.
#include "viewer/calibration/qorCalibrationDialogs.h"

#include "foundation/ApplicationServices.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"
#include "viewer/core/qorCalibrationStatus.h"

#include <locale>
#include <sstream>

namespace {

// How often the calibrate dialog's set-up text changes size, and its two sizes.
constexpr int64_t kPulseMilliseconds = 400;
constexpr int kPulseLargeFont = 14;
constexpr int kPulseSmallFont = 13;

// The stream's default formatting of a float (six significant digits, no trailing
// zeros), whatever the user's locale.
std::string defaultFloatText(float value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // For example 1.50f becomes "1.5" and 2.0f becomes "2".
    out << value;
    return out.str();
}

qorVector4 statusColour(const std::string& name)
{
    if (name == "red")
        return {1, 0, 0, 1};
    if (name == "green")
        return {0, 1, 0, 1};
    // Every other name, "orange" and "gray" included, is shown in white.
    return {1, 1, 1, 1};
}

} // namespace

qorCalibrateStatusDialog::~qorCalibrateStatusDialog() = default;

void qorCalibrateStatusDialog::updateStatus(const qorCalibrationStatus& status)
{
    auto box = std::dynamic_pointer_cast<qorUIObjectRect>(findUIObject("CalibratelabelsBox"));
    if (!box)
        return;
    struct Line {
        const char* id;
        std::string text;
    };
    // The first entry must stay the status line, because the loop below colours the field of
    // lines[0] and no other.
    const Line lines[] = {
        {"status", status.mStatus},
        {"whitePoint", status.mWhitePointText},
        {"date", status.mDateText},
        {"calibratedWhite", status.mCalibratedWhiteText},
        {"averageDelta", defaultFloatText(status.mAverageDeltaE)},
    };
    for (const Line& line : lines) {
        auto field = box->findTextField(line.id);
        if (!field)
            continue;
        field->setText(line.text);
        // Compares the two pointers, not the characters. That works because both come from the
        // same table entry.
        if (line.id == lines[0].id)
            field->setTextColor(statusColour(status.mColor));
    }
    setNeedsDisplay();
}

// The pulse clock starts when the dialog is made, so the first change of size comes more than 400
// ms later and not on the first frame.
qorCalibrateDialog::qorCalibrateDialog(const std::shared_ptr<qorLayerMaster>& master)
    : qorUIGroupDialog(master), mLastPulseTime(ApplicationServices::millisecondTime())
{}

qorCalibrateDialog::~qorCalibrateDialog() = default;

void qorCalibrateDialog::onAnimate()
{
    const int64_t now = ApplicationServices::millisecondTime();
    // Exactly 400 ms still waits; 401 ms flips.
    if (now - mLastPulseTime <= kPulseMilliseconds)
        return;
    // Counts on from now and not from the moment the flip was due. After a pause of 1000 ms there
    // is one flip, not two in a row.
    mLastPulseTime = now;
    // mPulse starts as true, so the first flip gives the small font. It flips even when the text
    // element is missing.
    mPulse = !mPulse;
    auto box = std::dynamic_pointer_cast<qorUIObjectRect>(findUIObject("calibrateLabelsBox"));
    auto text = box ? box->findTextField("calibrationSetupText") : nullptr;
    if (text) {
        // The size is written straight into the member, so the text is marked dirty by hand to be
        // drawn anew.
        text->mFontSize = uiScaler::scaleValue(mPulse ? kPulseLargeFont : kPulseSmallFont);
        text->setDirty(true);
    }
    setNeedsDisplay();
}

qorCalibrateSensorDialog::~qorCalibrateSensorDialog() = default;

qorValidationReportDialog::~qorValidationReportDialog() = default;

// Each dialog lives in one allocation with its control block.
std::shared_ptr<qorUIGroup> createCalibrateStatusDialog(std::shared_ptr<qorLayerMaster> master)
{
    return std::make_shared<qorCalibrateStatusDialog>(master);
}

std::shared_ptr<qorUIGroup> createCalibrateDialog(std::shared_ptr<qorLayerMaster> master)
{
    return std::make_shared<qorCalibrateDialog>(master);
}

std::shared_ptr<qorUIGroup> createCalibrateSensorDialog(std::shared_ptr<qorLayerMaster> master)
{
    return std::make_shared<qorCalibrateSensorDialog>(master);
}

std::shared_ptr<qorUIGroup> createValidationReportDialog(std::shared_ptr<qorLayerMaster> master)
{
    return std::make_shared<qorValidationReportDialog>(master);
}
