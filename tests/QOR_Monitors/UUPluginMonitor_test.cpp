// The monitor base: the error rule, selector and feature texts, the entry routine's
// dispatch through the record's selector fields, the calibrator's defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "QOR_Monitors/UUPluginMonitor.h"
#include "foundation/UniversalUtilities/UUError.h"

namespace {

// Records the operations the entry routine reaches and the messages written.
class ProbeMonitor : public UUPluginMonitor {
public:
    // Text is copied into a std::string, so the collected messages stay valid after mError has
    // returned.
    void mMessage(const char* text) override { messages.emplace_back(text); }
    long mInitFeatures() override
    {
        calls.push_back("InitFeatures");
        // The feature is set here so that the Setup selector has an effect on the monitor that a
        // test can see with mHasFeature.
        return mSetFeature(kMONFeature_3VideoLUTs);
    }
    long mSetBrightness(float b) override
    {
        // The level is logged as a whole percentage, cut and not rounded: 0.75f * 100 becomes
        // "SetBrightness 75".
        calls.push_back("SetBrightness " + std::to_string(int(b * 100)));
        return 0;
    }
    // Gives a value and a failure code together, so one call shows whether the entry routine
    // passes on both.
    long mGetBrightness(float* b) override
    {
        calls.push_back("GetBrightness");
        *b = 0.25f;
        return kMON_notSupported;
    }
    long mIncRGB(RGBCol gains, float step) override
    {
        // Only the green gain and the step are logged; gains {1, 2, 3} with step 5 read "IncRGB 2
        // 5".
        calls.push_back("IncRGB " + std::to_string(int(gains.G)) + " " + std::to_string(int(step)));
        return 0;
    }
    long mCalcSetLUTs(Curves** channels, Curves* tone, VideoLUT** lut, VideoLUT** second, short number) override
    {
        calls.push_back("CalcSetLUTs " + std::to_string(number));
        // The pointers are kept as they came and never followed, so a test can compare addresses
        // and pass empty curves.
        seenChannels = channels;
        seenTone = tone;
        seenLut = lut;
        seenSecond = second;
        return 0;
    }
    long mSetDDCControlPath(const char* path) override
    {
        // The path is read as a C string up to its NUL, so the caller has to end it even when the
        // record's field is full.
        calls.push_back(std::string("SetDDCControlPath ") + path);
        return 0;
    }
    long mGetConnectionErrorAlertMsg(std::string* text, int16_t* kind) override
    {
        *text = "no link";
        *kind = -1;
        return 9002; // the selector answers 0 whatever this gives
    }
    bool connected = true;
    // Leaves no entry in calls, so the IsConnected selector does not appear in the expected call
    // list.
    bool mIsConnected() override { return connected; }

    std::vector<std::string> calls;
    std::vector<std::string> messages;
    Curves** seenChannels = nullptr;
    Curves* seenTone = nullptr;
    VideoLUT** seenLut = nullptr;
    VideoLUT** seenSecond = nullptr;
};

// Ties a monitor to its own record. PluginMainMonitor is handed only the record and a selector
// number, so implObject has to be set before the first dispatch, and the monitor must outlive the
// record's use.
UTPlugin_data* implementationRecord(UUPluginMonitor& monitor)
{
    UTPlugin_data* record = monitor.mGetRecord();
    record->implObject = &monitor;
    return record;
}

} // namespace

TEST(UUPluginMonitor, ErrorRuleAndTexts)
{
    // A null message means that mError must write nothing at all, not that the text is left
    // unchecked.
    struct Case {
        long code;
        long result;
        const char* message;
    };
    // The rows cover the separate outcomes: 0 and 7006 come back silently, 7001 and 8003 turn into
    // 0 silently, and the 9000 codes come back with a message. That message uses the code's name
    // where there is one and the number otherwise, as for 9000.
    const Case cases[] = {
        {0, 0, nullptr},
        {7006, 7006, nullptr},
        {7001, 0, nullptr},
        {8003, 0, nullptr},
        {9001, 9001, "ERROR: notSupported"},
        {9000, 9000, "ERROR: 9000"},
        {9010, 9010, "ERROR: nilMonitorLUT"},
    };
    // A new monitor for each row keeps the messages of one code out of the check for the next.
    for (const Case& c : cases) {
        ProbeMonitor monitor;
        EXPECT_EQ(monitor.mError(c.code), c.result) << c.code;
        if (c.message)
            EXPECT_EQ(monitor.messages, std::vector<std::string>{c.message}) << c.code;
        else
            EXPECT_TRUE(monitor.messages.empty()) << c.code;
    }
    // The plain base is used here because ProbeMonitor replaces mInitFeatures and would hide the
    // default answer.
    UUPluginMonitor monitor;
    EXPECT_EQ(monitor.mInitFeatures(), 0); // 7001 through the rule
    EXPECT_EQ(monitor.mTest(), "hello from UUPluginMonitor");
}

TEST(UUPluginMonitor, SelectorAndFeatureDescriptions)
{
    UUPluginMonitor monitor;
    char text[kUUPluginDescriptionSize];
    // The buffer is shared by all rows, so 131, which follows a row with a long name, passes only
    // if an unknown number writes an empty string over the old text.
    const std::pair<long, const char*> selectors[] = {{0, "Setup"},
                                                      {1, "ShutDown"},
                                                      {101, "IsConnected"},
                                                      {108, "CalcSetLUTs"},
                                                      {117, "CalibrationStart"},
                                                      {126, "UseDDC"},
                                                      {130, "GetConnectionAlertMsg"},
                                                      {131, ""},
                                                      {2, ""}};
    for (const auto& [number, name] : selectors) {
        monitor.mGetSelectorDescription(number, text);
        EXPECT_STREQ(text, name) << number;
    }
    // An unknown feature answers 0 but still gets a text made from its number. 11 and 12 sit on
    // either side of the upper limit, and -1 lies below the lower one.
    const std::tuple<long, long, const char*> features[] = {
        {0, 1, "LCD"}, {9, 1, "3VideoLUTs"}, {11, 1, "canSetBrightness"}, {12, 0, "Feature 12"}, {-1, 0, "Feature -1"}};
    for (const auto& [number, result, name] : features) {
        EXPECT_EQ(monitor.mGetFeatureDescription(number, text), result) << number;
        EXPECT_STREQ(text, name) << number;
    }
}

TEST(UUPluginMonitor, RecordFields)
{
    UUPluginMonitor monitor;
    EXPECT_EQ(monitor.mGetKindCode(), 0x4D4E5452u);
    // The right edge is the fourth value of the rectangle, after the 1090, as the check for 1940
    // confirms.
    const UTRect rect{10, 20, 1090, 1940};
    monitor.mSetMonitorInfo(77, &rect, "Test Panel");
    EXPECT_EQ(monitor.mGetMonitorID(), 77u);
    EXPECT_EQ(monitor.mGetMonitorRect().right, 1940);
    std::string name;
    monitor.mGetMonitorNameFromSDK(name);
    EXPECT_EQ(name, "Test Panel");
    // Both ways of setting the serial number end in the same text: the number is turned into
    // decimal digits, and a later string replaces it.
    monitor.mSetMonitorSerialNumber(1234u);
    EXPECT_EQ(monitor.mGetMonitorSerialNumber(), "1234");
    monitor.mSetMonitorSerialNumber("SN-9");
    EXPECT_EQ(monitor.mGetMonitorSerialNumber(), "SN-9");
    // A name longer than the record's field is cut, never written past it.
    monitor.mSetMonitorInfo(1, nullptr, std::string(200, 'x').c_str());
    monitor.mGetMonitorNameFromSDK(name);
    EXPECT_EQ(name.size(), 47u);
}

TEST(UUPluginMonitor, DefaultsOfTheCallbackRecord)
{
    displayPluginInterface record;
    // The fill value differs from the defaults checked below, so a byte that setDefaults forgets
    // still holds 0xAB and fails the test.
    std::memset(&record, 0xAB, sizeof record);
    displayPluginInterface_setDefaults(record);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 1);
    EXPECT_EQ(bytes[3], 1);
    for (int i = 8; i < 240; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(record.loadProfileTime, 10);
    EXPECT_FLOAT_EQ(record.simulationFactor, 0.5f);
    UUPluginMonitor monitor;
    monitor.setupCallbacks(&record); // the base puts nothing in
    EXPECT_EQ(record.initMonitor, nullptr);
}

TEST(UUPluginMonitor, EntryRoutineDispatchesThroughTheRecord)
{
    ProbeMonitor monitor;
    UTPlugin_data* record = implementationRecord(monitor);
    // Points to the fields that the dispatch reads and writes. Arguments are placed here before a
    // call, and results are picked up here afterwards.
    UTMonitor_data* m = monitor.mGetMonitorRecord();

    // Unknown selectors, ShutDown and IsConnected.
    EXPECT_EQ(PluginMainMonitor(record, 2), kUUERR_notImplemented);
    // 130 is the highest selector in use, so 131 tests the upper limit, while 2 falls in the gap
    // between ShutDown and the numbers from 101.
    EXPECT_EQ(PluginMainMonitor(record, 131), kUUERR_notImplemented);
    EXPECT_EQ(PluginMainMonitor(record, 1), 0);
    EXPECT_TRUE(monitor.calls.empty());
    EXPECT_EQ(PluginMainMonitor(record, 101), 1);
    monitor.connected = false;
    EXPECT_EQ(PluginMainMonitor(record, 101), 0);

    // Setup runs mInitFeatures and answers 0.
    EXPECT_EQ(PluginMainMonitor(record, 0), 0);
    EXPECT_TRUE(monitor.mHasFeature(kMONFeature_3VideoLUTs));

    // Arguments and results go through the selector fields.
    m->brightness = 0.75f;
    EXPECT_EQ(PluginMainMonitor(record, 115), 0);
    // Runs on the field that selector 115 has just used. It goes from 0.75 to 0.25 although the
    // call answers with an error, so the output is stored whatever the result.
    EXPECT_EQ(PluginMainMonitor(record, 116), kMON_notSupported);
    EXPECT_FLOAT_EQ(m->brightness, 0.25f);
    m->gains = {1, 2, 3};
    m->rgbStep = 5;
    EXPECT_EQ(PluginMainMonitor(record, 123), 0);
    Curves* channels[3] = {};
    m->channelCurves = channels;
    m->calcSetLUTsNumber = 4;
    EXPECT_EQ(PluginMainMonitor(record, 108), 0);
    EXPECT_EQ(monitor.seenChannels, channels);
    // The routine passes the addresses of the record's own table pointers, not their values, which
    // lets an implementation put a table into lut1 or lut2.
    EXPECT_EQ(monitor.seenLut, &m->lut1);
    EXPECT_EQ(monitor.seenSecond, &m->lut2);
    // A path that fills the field to its end without a NUL stays within it.
    std::memset(m->ddcControlPath, 'p', sizeof m->ddcControlPath);
    EXPECT_EQ(PluginMainMonitor(record, 128), 0);
    std::string alert;
    int16_t kind = 0;
    // The record only borrows these two addresses, so both locals must stay alive during the
    // dispatch.
    m->alertText = &alert;
    m->alertKind = &kind;
    EXPECT_EQ(PluginMainMonitor(record, 130), 0);
    EXPECT_EQ(alert, "no link");
    EXPECT_EQ(kind, -1);

    // Compares order as well as content. The long path arrives one character shorter than the
    // field, because the last place is needed for the NUL.
    const std::vector<std::string> expected = {
        "InitFeatures", "SetBrightness 75", "GetBrightness",
        "IncRGB 2 5",   "CalcSetLUTs 4",    "SetDDCControlPath " + std::string(sizeof m->ddcControlPath - 1, 'p')};
    EXPECT_EQ(monitor.calls, expected);
}
