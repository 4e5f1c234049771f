// The instrument base: the error rule and texts, features, the message block, the
// defaults the calibrator relies on and the entry routine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "QOR_Instruments/UUPluginInstrument.h"
#include "foundation/UniversalUtilities/UUError.h"

namespace {

// Keeps the messages the base writes through mMessage.
class RecordingInstrument : public UUPluginInstrument {
public:
    // The text is copied into a string, so the message outlives the buffer the base built it in.
    void mMessage(const char* text) override { messages.emplace_back(text); }
    std::vector<std::string> messages;
};

// The host callback is a plain function without a context argument of the test's own, so it logs
// the kinds it receives in this global. A test has to clear it before counting.
std::vector<long> gCallbacks;
long recordCallback(UTPlugin_data*, long kind)
{
    gCallbacks.push_back(kind);
    return 0;
}

} // namespace

TEST(UUPluginInstrument, ErrorRuleKeepsOwnCodesAndDropsOthers)
{
    struct Case {
        long code;
        long result;
        const char* message; // null: none written
    };
    // Three outcomes are covered: 0 and 7006 pass through silently, 7004, 7084 and 9001 turn into
    // 0, and the 8000s are kept and written out. A kept code without a name, such as 8014, appears
    // as its number.
    const Case cases[] = {
        {0, 0, nullptr},
        {7006, 7006, nullptr},
        {7004, 0, nullptr},
        {7084, 0, nullptr},
        {9001, 0, nullptr},
        {8003, 8003, "ERROR: notConnected"},
        {8013, 8013, "ERROR: invalidData"},
        {8000, 8000, "ERROR: 8000"},
        {8014, 8014, "ERROR: 8014"},
    };
    for (const Case& c : cases) {
        // A new instrument for each code keeps the message count at one or none.
        RecordingInstrument instrument;
        EXPECT_EQ(instrument.mError(c.code), c.result) << c.code;
        if (c.message) {
            ASSERT_EQ(instrument.messages.size(), 1u) << c.code;
            EXPECT_EQ(instrument.messages[0], c.message);
        } else {
            EXPECT_TRUE(instrument.messages.empty()) << c.code;
        }
    }
}

TEST(UUPluginInstrument, ErrorAndFeatureTexts)
{
    UUPluginInstrument instrument;
    const std::pair<long, const char*> errors[] = {
        {8009, "measurementNotReady"}, {8014, "8014"}, {8004, "invalidAperture"}};
    for (const auto& [code, name] : errors) {
        char text[kUUErrorStringSize];
        // The answer is 1 even for 8014, which has no name, so it does not tell a named error from
        // a numbered one.
        EXPECT_EQ(instrument.mErrorString(code, text), 1) << code;
        EXPECT_STREQ(text, name) << code;
    }

    // A feature without a name of its own is described by its number, and answers 0.
    const std::tuple<long, long, const char*> features[] = {
        {52, 0, "Feature 52"}, {150, 1, "hasApertures"}, {34, 1, "apertureLCD"}};
    for (const auto& [number, answer, name] : features) {
        char feature[kUUPluginDescriptionSize];
        EXPECT_EQ(instrument.mGetFeatureDescription(number, feature), answer) << number;
        EXPECT_STREQ(feature, name) << number;
    }

    // One buffer serves all rows on purpose. Selector 2 follows "SetPosition", so its empty text
    // shows that an unknown selector clears what the buffer held before.
    char selector[kUUPluginDescriptionSize];
    const std::pair<long, const char*> selectors[] = {{0, "Setup"},         {1, "ShutDown"}, {111, "StartMeasurement"},
                                                      {117, "SetPosition"}, {2, ""},         {118, ""}};
    for (const auto& [number, name] : selectors) {
        instrument.mGetSelectorDescription(number, selector);
        EXPECT_STREQ(selector, name) << number;
    }
}

TEST(UUPluginInstrument, FeatureTableBounds)
{
    UUPluginInstrument instrument;
    // mSetFeature returns 0 for accepted and refused numbers alike, so only mHasFeature tells
    // whether a feature was set.
    EXPECT_EQ(instrument.mSetFeature(145), 0);
    EXPECT_TRUE(instrument.mHasFeature(145));
    EXPECT_EQ(instrument.mSetFeature(300), 0);
    EXPECT_EQ(instrument.mSetFeature(-1), 0);
    EXPECT_FALSE(instrument.mHasFeature(256));
    EXPECT_FALSE(instrument.mHasFeature(-1));
    const UTInstrument_data* record = instrument.mGetInstrumentRecord();
    int set = 0;
    // A set feature stores a 1 in the table, so a stray write from 300 or -1 that landed inside it
    // would raise the sum above 1.
    for (uint8_t byte : record->features)
        set += byte;
    EXPECT_EQ(set, 1); // only 145; the out-of-range numbers touched nothing
    instrument.mClearFeature(145);
    EXPECT_FALSE(instrument.mHasFeature(145));
}

TEST(UUPluginInstrument, RecordAndDefaults)
{
    UUPluginInstrument instrument;
    EXPECT_EQ(instrument.mGetKindCode(), 0x494E5354u);
    EXPECT_STREQ(instrument.mGetClassName(), "UUPluginInstrument");
    const UTInstrument_data* record = instrument.mGetInstrumentRecord();
    ASSERT_NE(record, nullptr);
    // Both getters give the same record, so a change made through one is seen through the other.
    EXPECT_EQ(record, instrument.mGetKindRecord());
    EXPECT_FLOAT_EQ(instrument.suspectedTimeout(), 8.0f);
    // Starting from 12 shows that the base writes 0 to the caller's variable and does not leave it
    // untouched.
    double lux = 12.0;
    EXPECT_EQ(instrument.measureAmbient(lux), 0);
    EXPECT_EQ(lux, 0.0);
    // With no device behind it the base answers yes to both questions, so a subclass with a real
    // connection or button has to override them.
    EXPECT_TRUE(instrument.mIsConnected());
    EXPECT_TRUE(instrument.mButtonWasPressed());
    // A negative index is stored and returned as given, without clamping.
    EXPECT_EQ(instrument.mSetDisplayIndex(-3), -3);
    EXPECT_EQ(record->displayIndex, -3);
    // The black and white requirements are separate: asking for one leaves the other alone.
    instrument.mRequireBlackCalibration(true);
    EXPECT_TRUE(instrument.mBlackCalibrationRequired());
    EXPECT_FALSE(instrument.mWhiteCalibrationRequired());
    instrument.mSetAbortNow(true);
    EXPECT_EQ(record->abortNow, 1);

    // mInit gives a fresh, zero-filled record.
    instrument.mInit(0);
    // The pointer is fetched again because the one taken before mInit may no longer refer to the
    // current record.
    record = instrument.mGetInstrumentRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->abortNow, 0);
    EXPECT_EQ(record->displayIndex, 0);
}

TEST(UUPluginInstrument, ShowErrorFillsTheMessageBlockAndCallsTheHost)
{
    UUPluginInstrument instrument;
    gCallbacks.clear();
    instrument.mSetCallback(recordCallback);
    // Code 0 is no error, so the host must not be called.
    EXPECT_EQ(instrument.mShowError(0), 0);
    EXPECT_TRUE(gCallbacks.empty());
    EXPECT_EQ(instrument.mShowError(8003), 8003);
    ASSERT_EQ(gCallbacks, std::vector<long>{kUTPluginCallback_ModalMessage});
    // The message block is read at fixed byte offsets from the start of the record. Adding or
    // resizing a field ahead of it shifts these positions and breaks the checks below.
    const char* base = reinterpret_cast<const char*>(instrument.mGetRecord());
    int64_t marker;
    // Offset 3956 is not a multiple of 8, so the value is copied out with memcpy and not read
    // through an int64_t pointer.
    std::memcpy(&marker, base + 3956, sizeof marker);
    EXPECT_EQ(marker, -1);
    int32_t kinds[2];
    std::memcpy(kinds, base + 3968, sizeof kinds);
    EXPECT_EQ(kinds[0], 1);
    EXPECT_EQ(kinds[1], 2);
    // The three texts lie 256 and 512 bytes apart (4232, 4488, 5000): a general heading, the name
    // of the error and the button.
    EXPECT_STREQ(base + 4232, "Sorry, an error occurred.");
    EXPECT_STREQ(base + 4488, "notConnected");
    EXPECT_STREQ(base + 5000, "OK");
}

TEST(UUPluginInstrument, EntryRoutineAnswersZeroForEverySelector)
{
    UUPluginInstrument instrument;
    UTPlugin_data* record = instrument.mGetRecord();
    // The entry routine is a free function that gets only the record and a selector, so this field
    // is its link to the object and must be set before the first call.
    record->implObject = &instrument;
    // 500 and -1 stand for selectors outside the known range. Calls after 1, which is ShutDown,
    // must still answer 0.
    for (long selector : {0L, 1L, 101L, 114L, 117L, 500L, -1L})
        EXPECT_EQ(PluginMainInstrument(record, selector), 0);
    // A null record is answered with 0 as well, before any field of it is used.
    EXPECT_EQ(PluginMainInstrument(nullptr, 0), 0);
}
