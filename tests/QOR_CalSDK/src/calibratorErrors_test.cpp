// The calibrator's numbered error table: texts by code, unknown codes, messages that
// accumulate once each, the sensor's own words for a sensor calibration error, and
// showing and reading the accumulated text.
#include "calibratorSupport.h"

#include <gtest/gtest.h>

using namespace calibrator_test;

namespace {

// A direct instrument that only has something to say.
class TalkingSensor : public SilentInstrument {
public:
    // Empty words mean that the sensor has nothing to say, which is how each new sensor starts.
    std::string error() override { return words; }
    std::string words;
};

// A calibrator whose message box records what it was asked to show.
class ShowingCalibrator : public QORCalibratorPrivate {
public:
    using QORCalibratorPrivate::QORCalibratorPrivate;
    // The brackets mark every text that went through translation, so the expected string shows
    // which parts did.
    std::string uitr(const char* text) override { return std::string("[") + text + "]"; }
    int uiMessageBox(void* owner, int kind, const std::string& button1, bool flag, const std::string& message,
                     const std::string& button2, const std::string&, bool*, const std::string&, const std::string&,
                     bool*, const std::string&, bool) override
    {
        // Joins the arguments into one line in a fixed order: owner mark, kind, first button,
        // flag, message, second button. The owner mark is left out for a null owner, and the
        // remaining arguments are not recorded.
        shown.push_back((owner ? "owner|" : "") + std::to_string(kind) + "|" + button1 + "|" + (flag ? "1" : "0") +
                        "|" + message + "|" + button2);
        return 0;
    }
    std::vector<std::string> shown;
};

} // namespace

class CalibratorErrors : public CalibratorTest {};

TEST_F(CalibratorErrors, EachCodeRecordsItsTableText)
{
    QORCalibratorPrivate calibrator(nullptr, resources.str());
    // Code 16 lies between known codes and still has no text of its own. 0, 24 and a negative
    // value check that codes around the known ones give the "unknown error" text with their
    // number.
    const std::pair<int16_t, std::string> rows[] = {
        {1, "Not implemented yet"},
        {2, "Invalid parameter"},
        {3, "No sensor currently selected"},
        {5, "Sensor connection error.\nUnplug and select a different USB port.\nUse a direct USB port if possible."},
        {9, "Sensor calibration error.\nMake sure the sensor is connected and ready."},
        {11, "No sensor plugin available.\nPlease check your installation"},
        {15, "Uninitialized display"},
        {16, "unknown error: 16"},
        {17, "No monitor plugin available.\nPlease check your installation"},
        {19, "Monitor plugin connection error.\nThe selected plugin is incompatible with the display"},
        {20, "Error creating monitor folder. Please verify your user permissions"},
        {23, "Error writting result file.\nPlease verify your user permissions"},
        {0, "unknown error: 0"},
        {24, "unknown error: 24"},
        {-32746, "unknown error: -32746"},
    };
    // The code has to be checked before the text is read, because reading clears it. Reading also
    // empties the text, without which the rows would pile up in the shared calibrator.
    for (const auto& [code, text] : rows) {
        calibrator.recordError(code, "");
        EXPECT_EQ(calibrator.lastErrorCode(), code);
        EXPECT_EQ(calibrator.lastErrorOrWarning(), text) << code;
        EXPECT_EQ(calibrator.lastErrorCode(), 0) << "reading clears the code";
    }
}

TEST_F(CalibratorErrors, MessagesAccumulateOnceEachSeparatedByLineFeeds)
{
    QORCalibratorPrivate calibrator(nullptr, resources.str());
    calibrator.recordError(3, "");
    calibrator.recordError(3, "");
    // errorText() only looks, while lastErrorOrWarning() also clears, so the message is still
    // there for the next step.
    EXPECT_EQ(calibrator.errorText(), "No sensor currently selected") << "a repeated code is recorded once";

    calibrator.recordError(5, "");
    // A single line feed joins the messages, and a message may contain line feeds itself, so the
    // lines cannot be counted as errors.
    EXPECT_EQ(calibrator.errorText(), "No sensor currently selected\nSensor connection error.\nUnplug and select a "
                                      "different USB port.\nUse a direct USB port if possible.");

    calibrator.lastErrorOrWarning();
    // A text given by the caller takes the place of the table's. This one contains the message of
    // code 12 in its middle, which shows that repeats are looked for anywhere in the text and not
    // only in whole lines.
    calibrator.recordError(2, "Luminance out of range: Sensor plugin not found here");
    calibrator.recordError(12, "");
    EXPECT_EQ(calibrator.errorText(), "Luminance out of range: Sensor plugin not found here")
        << "a message already within the text adds nothing";
    EXPECT_EQ(calibrator.lastErrorCode(), 12) << "the code is still the last one recorded";
}

TEST_F(CalibratorErrors, ASensorCalibrationErrorUsesTheSensorsOwnWordsWhenItHasAny)
{
    QORCalibratorPrivate calibrator(nullptr, resources.str());
    TalkingSensor sensor;
    // The calibrator gets a plain pointer to a local object that is destroyed before it, so the
    // pointer is reset at the end of the test.
    calibrator.mCurrentSensor = &sensor;
    // The switch is static and shared with other tests, so its value is saved here and put back
    // below.
    const bool directDrivers = instrument::sEnabled;
    instrument::sEnabled = true;

    // The sensor has no words yet, so the table text is used.
    calibrator.recordError(9, "");
    EXPECT_EQ(calibrator.lastErrorOrWarning(),
              "Sensor calibration error.\nMake sure the sensor is connected and ready.");

    sensor.words = "Lamp failure";
    calibrator.recordError(9, "");
    EXPECT_EQ(calibrator.lastErrorOrWarning(), "Lamp failure");

    calibrator.recordError(10, "");
    EXPECT_EQ(calibrator.lastErrorOrWarning(), "Sensor measurement error") << "only code 9 asks the sensor";
    calibrator.recordError(9, "Given text");
    EXPECT_EQ(calibrator.lastErrorOrWarning(), "Given text") << "a given text is kept";

    calibrator.mCurrentSensor = nullptr;
    instrument::sEnabled = directDrivers;
}

TEST_F(CalibratorErrors, ShowingNeedsAlertsAndEmptiesTheTextButKeepsTheCode)
{
    ShowingCalibrator calibrator(nullptr, resources.str());
    calibrator.recordError(13, "");
    // With alerts off the call shows nothing and also keeps the text, so the message is not lost
    // and can be shown later.
    calibrator.uiShowError();
    EXPECT_TRUE(calibrator.shown.empty()) << "alerts are off by default";
    EXPECT_EQ(calibrator.errorText(), "No display currently selected");

    calibrator.setSDKAlertsUIEnabled(true);
    calibrator.uiShowError();
    // Reads as kind 2, a translated "[OK]", the flag set, then the message and "Cancel" without
    // translation; the owner was null.
    EXPECT_EQ(calibrator.shown, (std::vector<std::string>{"2|[OK]|1|No display currently selected|Cancel"}));
    EXPECT_EQ(calibrator.errorText(), "");
    // Showing empties the text only. Reading through lastErrorOrWarning() would have set the code
    // back to 0 as well.
    EXPECT_EQ(calibrator.lastErrorCode(), 13);
}
