// The DISCUS plug-in over a simulated DISCUS library, listed as a bundle: connecting with
// and without an instrument, choosing a device calibration by name, the black calibration
// prompts, and reading statuses.
#include <gtest/gtest.h>

#include "QOR_Instruments/UUPluginInstrument_Discus.h"
#include "foundation/UniversalUtilities/UUError.h"
#include "platform/vendorsdk/discusSdk.h"
#include "simulatedVendorsSupport.h"

namespace {

class DiscusTest : public ::testing::Test, protected simsdk::ListedPlugin<UUPluginInstrument_Discus> {
protected:
    void SetUp() override
    {
        script = listOverSimulated(discusSdk::shared(), "simvendors", "DISCUS", "Discus", "Discus3");
        state = &simsdk::vendorsState(discusSdk::shared()).discus;
    }
    void TearDown() override
    {
        if (plugin)
            plugin->mDisconnect();
    }

    simsdk::Script* script = nullptr;
    simsdk::DiscusState* state = nullptr;
};

} // namespace

TEST_F(DiscusTest, ConnectOpensListsCalibrationsAndRequiresBlack)
{
    EXPECT_STREQ(folder->record()->className, "UUPluginInstrument_Discus");
    EXPECT_EQ(plugin->mConnect(), 0);
    EXPECT_EQ(record->connected, 1);
    EXPECT_TRUE(plugin->mIsConnected());
    EXPECT_EQ(script->count("DISCUSopen 1"), 1);
    EXPECT_EQ(script->count("DISCUSgetdevicecalname"), kDiscusCalibrationCount);
    EXPECT_EQ(script->count("DISCUSgetcurrentdevicecal"), 1);
    EXPECT_EQ(state->precision, 1);
    EXPECT_TRUE(plugin->mBlackCalibrationRequired());
    EXPECT_EQ(plugin->mInstrumentTest1(), 0);
    EXPECT_DOUBLE_EQ(record->testValue, 17.5);
    EXPECT_EQ(plugin->mDisconnect(), 0);
    EXPECT_EQ(script->count("DISCUSclose"), 1);
    EXPECT_FALSE(plugin->mIsConnected());
}

TEST_F(DiscusTest, FailedOpenFailsTheConnection)
{
    // Without an instrument the open fails: the caller is told with an instrument code,
    // not with 0.
    state->present = false;
    EXPECT_EQ(plugin->mConnect(), kINST_notConnected);
    EXPECT_EQ(record->connected, 0);
    EXPECT_FALSE(plugin->mIsConnected());
    EXPECT_EQ(script->count("DISCUSgetdevicecalname"), 0);

    simsdk::useMissing(discusSdk::shared());
    EXPECT_EQ(plugin->mConnect(), kINST_notConnected);
    EXPECT_FALSE(plugin->mIsConnected());
}

TEST_F(DiscusTest, CalibrationNameChoosesTheFirstAgreeingIndex)
{
    struct Case {
        std::vector<std::string> names;
        std::string text;
        int32_t selected; // -1: none selected
    };
    const Case cases[] = {
        {{"CRT", "LCD White LED", "LCD CCFL"}, "LCD", 1}, // the name's beginning is the text
        {{"CRT", "LCD", "LCD CCFL"}, "LCD CCFL wide", 1}, // the text's beginning is the name
        {{"", "LCD"}, "LCD", 0},                          // an empty name agrees with any text
        {{"CRT", "OLED"}, "LCD", -1},                     // nothing agrees
        {{"CRT", "LCD"}, "", -1},                         // an empty text selects nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(plugin->mConnect(), 0);
        // The other indexes carry names too: an empty one would agree with any text.
        state->calNames = c.names;
        while (state->calNames.size() < size_t(kDiscusCalibrationCount))
            state->calNames.push_back("Spare " + std::to_string(state->calNames.size()));
        state->selected = -1;
        EXPECT_EQ(plugin->mSetCalibrationName(c.text), 0);
        EXPECT_EQ(state->selected, c.selected);
        EXPECT_EQ(plugin->mSetAperture(kINSTFeature_apertureLCD), 0);
        EXPECT_EQ(state->selected, c.selected);
        plugin->mDisconnect();
    }
    EXPECT_EQ(plugin->mSetCalibrationName("LCD"), kINST_notConnected);
}

TEST_F(DiscusTest, BlackCalibrationPromptsAroundTheAutomaticCalibration)
{
    ASSERT_EQ(plugin->mConnect(), 0);
    host.answers = {2, 1};
    EXPECT_EQ(plugin->mCalibrate(0, true), kUUERR_userCanceled);
    EXPECT_TRUE(plugin->mBlackCalibrationRequired());
    EXPECT_EQ(script->count("DISCUSautocal"), 1);

    host.prompts.clear();
    host.answers = {2, 2};
    EXPECT_EQ(plugin->mCalibrate(0, true), 0);
    EXPECT_EQ(host.prompts, (std::vector<std::string>{"Black Calibration", "Black Calibration"}));
    EXPECT_FALSE(plugin->mBlackCalibrationRequired());
    EXPECT_EQ(record->calibrating, 0);

    // Not required any more: no prompt.
    host.prompts.clear();
    EXPECT_EQ(plugin->mCalibrate(0, false), 0);
    EXPECT_TRUE(host.prompts.empty());
    EXPECT_EQ(script->count("DISCUSautocal"), 2);
}

TEST_F(DiscusTest, ReadingStatusesFailTheReading)
{
    struct Case {
        int32_t status;
        long result;
    };
    // Every status other than 0 is a failed reading: nothing is stored, nothing is ready.
    const Case cases[] = {
        {0, 0},
        {-1, kINST_deviceError},
        {-2, kINST_notConnected},
        {-3, kINST_deviceError},
        {-4, kINST_deviceError},
        {-5, kINST_deviceError},
        {-6, kINST_deviceError},
        {7, kINST_deviceError},
    };
    ASSERT_EQ(plugin->mConnect(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        record->xyz = XYZCol{0.0f, 0.0f, 0.0f};
        ASSERT_EQ(plugin->mStartMeasurement(), 0);
        state->statuses = {c.status};
        state->readings = {{{50.0f, 60.0f, 70.0f}}};
        EXPECT_EQ(plugin->mCheckMeasurement(), c.result);
        EXPECT_EQ(record->ready, c.result == 0 ? 1 : 0);
        EXPECT_FLOAT_EQ(record->xyz.Y, c.result == 0 ? 60.0f : 0.0f);
        XYZCol xyz{};
        EXPECT_EQ(plugin->mGetMeasurement(&xyz, nullptr), c.result == 0 ? 0 : long(kINST_measurementNotReady));
    }
    // A refused library call is a failed reading too.
    script->queueResult("DISCUSautomeas", -3);
    ASSERT_EQ(plugin->mStartMeasurement(), 0);
    EXPECT_EQ(plugin->mCheckMeasurement(), kINST_deviceError);
    EXPECT_EQ(record->ready, 0);
}

TEST_F(DiscusTest, MeasureReturnsTheReadingOrTheFailure)
{
    ASSERT_EQ(plugin->mConnect(), 0);
    state->readings = {{{10.0f, 20.0f, 30.0f}}};
    XYZCol xyz{};
    EXPECT_EQ(plugin->mMeasure(&xyz, nullptr, 1), 0);
    EXPECT_FLOAT_EQ(xyz.X, 10.0f);
    EXPECT_FLOAT_EQ(xyz.Z, 30.0f);
    EXPECT_EQ(host.kinds.back(), kINSTCallback_Measured);

    state->statuses = {-4};
    EXPECT_EQ(plugin->mMeasure(&xyz, nullptr, 2), kINST_deviceError);
    EXPECT_FLOAT_EQ(xyz.X, 0.0f);

    record->abortNow = 1;
    EXPECT_EQ(plugin->mMeasure(&xyz, nullptr, 3), kINST_aborted);
    EXPECT_TRUE(plugin->mIsConnected());
}
