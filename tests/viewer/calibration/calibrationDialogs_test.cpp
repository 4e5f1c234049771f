// The calibration dialogs' group types: each factory makes its own dialog class, the report
// type follows whichever pane registered it last, the monitor status dialog's status lines,
// and the calibrate dialog's pulsing set-up text.
#include "calibrationViewerSupport.h"

#include "foundation/ApplicationServices.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "viewer/calibration/qorCalibrationDialogs.h"
#include "viewer/core/qorAlertDialog.h"
#include "viewer/core/qorCalibrationStatus.h"

#include <functional>

using namespace calibui;

namespace {

const std::string kDialogBox = "<root><HBox x='10' y='10' width='600' height='400' visible='true'/></root>";

// A box with text elements of the given ids.
std::string labelsBox(const std::string& id, const std::vector<std::string>& fields)
{
    std::string xml = "<objectXml type='rect' id='" + id + "'><HBox x='0' y='0' width='500' height='300'/>";
    int y = 0;
    for (const std::string& field : fields) {
        // The "-" and the half grey are what later checks look for: a line that was not written
        // still reads "-", and one that was not coloured still has 0.5. Lines are 20 high and 25
        // apart, so the five status lines start at 0, 25, 50, 75 and 100 and fit the box.
        xml += "<textField id='" + field + "' x='0' y='" + std::to_string(y) +
               "' width='400' height='20' fontSize='13' color='rgba(50%,50%,50%,100%)' text='-'/>";
        y += 25;
    }
    return xml + "</objectXml>";
}

class CalibrationDialogs : public CalibrationViewer {
protected:
    // The class of the group follows from its type, through the factory registered on the layer,
    // so a test must register the factory before it calls this.
    std::shared_ptr<qorUIGroup> build(const std::string& id, const std::string& type,
                                      const std::vector<ObjectDescription>& objects = {})
    {
        return viewer->createGroup(groupDocument(id, type, kDialogBox, objects), true);
    }

    // Registers the factory and then builds. The result is null when the group is not a status
    // dialog, which callers assert against. The box id begins with a capital C, unlike the
    // calibrate dialog's "calibrateLabelsBox".
    std::shared_ptr<qorCalibrateStatusDialog> statusDialog(const std::vector<std::string>& fields,
                                                           const std::string& boxId = "CalibratelabelsBox")
    {
        layer->addCreateCustomGroupElement("calibrateStatus", &createCalibrateStatusDialog);
        return std::dynamic_pointer_cast<qorCalibrateStatusDialog>(
            build("calibrateStatus", "calibrateStatus", {{boxId, "rect", labelsBox(boxId, fields)}}));
    }

    // Gives null both when the box is absent or not a rect and when the box lacks the field.
    static std::shared_ptr<qorUITextField> field(const std::shared_ptr<qorUIGroup>& group, const std::string& box,
                                                 const std::string& id)
    {
        auto rect = std::dynamic_pointer_cast<qorUIObjectRect>(group->findUIObject(box));
        return rect ? rect->findTextField(id) : nullptr;
    }
};

const std::vector<std::string> kStatusFields = {"status", "whitePoint", "date", "calibratedWhite", "averageDelta"};

} // namespace

TEST_F(CalibrationDialogs, EachGroupTypeIsBuiltAsItsOwnDialog)
{
    // Each row pairs a factory with a cast to the one class it should make, so a factory
    // registered under the wrong type fails in its own row.
    const struct {
        const char* type;
        qorCreateCustomGroupCallback factory;
        std::function<bool(const std::shared_ptr<qorUIGroup>&)> isKind;
    } cases[] = {
        {"calibrateStatus", &createCalibrateStatusDialog,
         [](const auto& g) { return std::dynamic_pointer_cast<qorCalibrateStatusDialog>(g) != nullptr; }},
        {"calibrate", &createCalibrateDialog,
         [](const auto& g) { return std::dynamic_pointer_cast<qorCalibrateDialog>(g) != nullptr; }},
        {"calibrateSensor", &createCalibrateSensorDialog,
         [](const auto& g) { return std::dynamic_pointer_cast<qorCalibrateSensorDialog>(g) != nullptr; }},
        {"validationReport", &createValidationReportDialog,
         [](const auto& g) { return std::dynamic_pointer_cast<qorValidationReportDialog>(g) != nullptr; }},
        {"alertDialog", &createAlertDialog,
         [](const auto& g) { return std::dynamic_pointer_cast<qorAlertDialog>(g) != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        layer->addCreateCustomGroupElement(c.type, c.factory);
        auto group = build(c.type, c.type);
        ASSERT_TRUE(group);
        EXPECT_TRUE(c.isKind(group));
        EXPECT_TRUE(std::dynamic_pointer_cast<qorUIGroupDialog>(group));
        EXPECT_EQ(group->layerMaster(), master);
        viewer->removeGroup(c.type);
    }
}

namespace {
// The certification report pane's own dialog for the shared report type.
class CertificationReport : public qorUIGroupDialog {
public:
    using qorUIGroupDialog::qorUIGroupDialog;
};
// Has the form of the other factories, but its dialog does not derive from
// qorValidationReportDialog, so a cast tells which of the two factories built a group.
std::shared_ptr<qorUIGroup> createCertificationReport(std::shared_ptr<qorLayerMaster> master)
{
    return std::make_shared<CertificationReport>(master);
}
} // namespace

TEST_F(CalibrationDialogs, TheReportTypeFollowsThePaneThatRegisteredItLast)
{
    // The third row registers the first factory again: the type must switch back, which neither
    // "first one wins" nor "replaced only once" would satisfy.
    const std::vector<std::pair<qorCreateCustomGroupCallback, bool>> order = {
        {&createValidationReportDialog, true},
        {&createCertificationReport, false},
        {&createValidationReportDialog, true},
    };
    for (const auto& [factory, calibrationReport] : order) {
        layer->addCreateCustomGroupElement("validationReport", factory);
        auto group = build("validationReport", "validationReport");
        ASSERT_TRUE(group);
        EXPECT_EQ(std::dynamic_pointer_cast<qorValidationReportDialog>(group) != nullptr, calibrationReport);
        EXPECT_EQ(std::dynamic_pointer_cast<CertificationReport>(group) != nullptr, !calibrationReport);
        viewer->removeGroup("validationReport");
    }
}

TEST_F(CalibrationDialogs, UpdateStatusWritesTheStatusLinesWithTheStatusColour)
{
    // One dialog serves all the cases, so each update must overwrite the texts and the colour left
    // by the one before.
    auto dialog = statusDialog(kStatusFields);
    ASSERT_TRUE(dialog);
    // Colour names match exactly: "Green" with a capital gives white, as grey and the empty name
    // do. The delta is written with six significant digits and no trailing zeros, so 1.23456789
    // becomes "1.23457", 0 becomes "0" and 1234567 turns to exponent form.
    const struct {
        const char* colour;
        float averageDelta;
        const char* deltaText;
        qorVector4 statusColour;
    } cases[] = {
        {"green", 0.5f, "0.5", {0, 1, 0, 1}},
        {"red", 1.23456789f, "1.23457", {1, 0, 0, 1}},
        {"grey", 0.0f, "0", {1, 1, 1, 1}},
        {"Green", 12.25f, "12.25", {1, 1, 1, 1}},
        {"", 1234567.0f, "1.23457e+06", {1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        qorCalibrationStatus status;
        status.mColor = c.colour;
        status.mStatus = std::string("Status ") + c.colour;
        status.mWhitePointText = "D50/160";
        status.mDateText = "Today 09:12";
        status.mCalibratedWhiteText = " 0.3457,  0.3585,  160.1 (xyY)";
        status.mAverageDeltaE = c.averageDelta;

        dialog->updateStatus(status);

        EXPECT_EQ(field(dialog, "CalibratelabelsBox", "status")->text(), status.mStatus);
        EXPECT_EQ(field(dialog, "CalibratelabelsBox", "whitePoint")->text(), "D50/160");
        EXPECT_EQ(field(dialog, "CalibratelabelsBox", "date")->text(), "Today 09:12");
        EXPECT_EQ(field(dialog, "CalibratelabelsBox", "calibratedWhite")->text(), status.mCalibratedWhiteText);
        EXPECT_EQ(field(dialog, "CalibratelabelsBox", "averageDelta")->text(), c.deltaText);
        const qorVector4 got = field(dialog, "CalibratelabelsBox", "status")->mColor;
        EXPECT_EQ(std::vector<float>({got.x, got.y, got.z, got.w}),
                  std::vector<float>({c.statusColour.x, c.statusColour.y, c.statusColour.z, c.statusColour.w}));
        // Only the status line takes the colour.
        EXPECT_FLOAT_EQ(field(dialog, "CalibratelabelsBox", "date")->mColor.x, 0.5f);
    }
}

TEST_F(CalibrationDialogs, UpdateStatusSkipsWhatTheDescriptionLacks)
{
    qorCalibrationStatus status;
    status.mStatus = "Calibrated";
    status.mDateText = "Yesterday";

    // Some lines missing: the others are still written.
    auto partial = statusDialog({"status", "averageDelta"});
    ASSERT_TRUE(partial);
    partial->updateStatus(status);
    EXPECT_EQ(field(partial, "CalibratelabelsBox", "status")->text(), "Calibrated");
    // The status was given no average, so its default of 0 is written over the "-".
    EXPECT_EQ(field(partial, "CalibratelabelsBox", "averageDelta")->text(), "0");
    // The next dialog is built under the same id, so this one has to go first.
    viewer->removeGroup("calibrateStatus");

    // No status box (a box of another name holds the same lines): nothing changes.
    auto other = statusDialog(kStatusFields, "calibrateLabelsBox");
    ASSERT_TRUE(other);
    other->updateStatus(status);
    for (const std::string& id : kStatusFields)
        EXPECT_EQ(field(other, "calibrateLabelsBox", id)->text(), "-") << id;
}

TEST_F(CalibrationDialogs, TheCalibrateDialogsSetupTextPulsesBetweenTwoSizes)
{
    layer->addCreateCustomGroupElement("calibrate", &createCalibrateDialog);
    auto dialog = std::dynamic_pointer_cast<qorCalibrateDialog>(
        build("calibrate", "calibrate",
              {{"calibrateLabelsBox", "rect", labelsBox("calibrateLabelsBox", {"calibrationSetupText"})}}));
    ASSERT_TRUE(dialog);
    // The flag tells which size comes next: true leads to 13 and turns it false, false leads to 14
    // and turns it true. A new dialog therefore starts with 13.
    EXPECT_TRUE(dialog->mPulse);
    auto text = field(dialog, "calibrateLabelsBox", "calibrationSetupText");
    ASSERT_TRUE(text);

    // The second pass shows that the sizes go through the scaler: at scale 2 the text must get
    // scaleValue(13) and scaleValue(14), not the bare numbers.
    for (const float scale : {1.0f, 2.0f}) {
        uiScaler::mScale = scale;
        // Within 400 ms of the last pulse nothing changes.
        dialog->mLastPulseTime = ApplicationServices::millisecondTime() + 60000;
        const int before = text->mFontSize;
        const bool pulse = dialog->mPulse;
        dialog->onAnimate();
        EXPECT_EQ(text->mFontSize, before);
        EXPECT_EQ(dialog->mPulse, pulse);

        for (const int expected : {13, 14, 13}) {
            // Zero makes a pulse overdue without waiting. It also lets the check below show that
            // onAnimate stored a new time, as the value would otherwise still be 0.
            dialog->mLastPulseTime = 0;
            dialog->onAnimate();
            EXPECT_EQ(text->mFontSize, uiScaler::scaleValue(expected)) << "scale " << scale;
            EXPECT_EQ(dialog->mPulse, expected == 14);
            EXPECT_GT(dialog->mLastPulseTime, 0);
        }
        // The sequence 13, 14, 13 leaves the flag false, so it is set back for the next scale to
        // begin with 13 as well.
        dialog->mPulse = true;
    }
}
