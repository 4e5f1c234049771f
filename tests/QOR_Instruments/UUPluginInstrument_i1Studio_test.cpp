// The i1Studio plug-in over a simulated i1Studio library, listed as a bundle: connecting,
// the dial positions, the calibration and its prompts, and the settling loop.
#include <gtest/gtest.h>

#include "QOR_Instruments/UUPluginInstrument_i1Studio.h"
#include "platform/vendorsdk/xriteSdk.h"
#include "simulatedSdkSupport.h"

namespace {

// The simulated instrumentWait and the tests share this state through globals, because the wait
// lambda captures nothing. Each pause the plug-in asks for adds one here instead of taking time.
int gWaits = 0;
// A negative value means the waits never raise the abort flag.
int gAbortAfterWaits = -1;
// Set once the plug-in is listed and cleared in TearDown, so a wait outside a test finds null and
// writes to no record.
UTInstrument_data* gRecord = nullptr;

class StudioTest : public ::testing::Test, protected simsdk::ListedPlugin<UUPluginInstrument_i1Studio> {
protected:
    void SetUp() override
    {
        gWaits = 0;
        gAbortAfterWaits = -1;
        // The pauses of the reading loop pass at once; a case may set the abort flag
        // after some of them, as the calibrator's cancel would.
        instrumentWait = [](long) {
            ++gWaits;
            // The comparison is >= rather than ==, so every wait from the chosen one onwards
            // raises the flag again.
            if (gAbortAfterWaits >= 0 && gWaits >= gAbortAfterWaits && gRecord)
                gRecord->abortNow = 1;
        };
        sdk = &simsdk::useSimulated(i1StudioSdk::shared(), "simxrite", "I1STUDIO");
        list("i1Studio", "i1Studio");
        gRecord = record;
    }
    void TearDown() override { gRecord = nullptr; }

    simsdk::Script* sdk = nullptr;
};

} // namespace

TEST_F(StudioTest, ConnectWithAndWithoutDeviceOrLibrary)
{
    EXPECT_STREQ(folder->record()->className, "UUPluginInstrument_i1Studio");
    EXPECT_EQ(record->studioFlag, 1);
    EXPECT_TRUE(plugin->mBlackCalibrationRequired());
    // With the library there but no device, mConnect still returns 0. Only the record's connected
    // field and mIsConnected tell that nothing was opened, so the return value alone is not proof
    // of a connection.
    sdk->present = false;
    EXPECT_EQ(plugin->mConnect(), 0);
    EXPECT_EQ(record->connected, 0);
    EXPECT_FALSE(plugin->mIsConnected());
    sdk->present = true;
    EXPECT_EQ(plugin->mConnect(), 0);
    EXPECT_EQ(record->connected, 1);
    EXPECT_TRUE(plugin->mIsConnected());
    EXPECT_EQ(plugin->mGetInfo(), 0);
    EXPECT_STREQ(record->date1, "May 27, 2018");

    plugin->mDisconnect();
    // A missing library is reported differently from a missing device: mConnect itself now fails,
    // and so does each later call that would need the library.
    simsdk::useMissing(i1StudioSdk::shared());
    XYZCol xyz{};
    EXPECT_EQ(plugin->mConnect(), kINST_notConnected);
    EXPECT_FALSE(plugin->mIsConnected());
    EXPECT_EQ(plugin->mCalibrate(98, false), kINST_notConnected);
    EXPECT_EQ(plugin->mCheckMeasurement(), kINST_notConnected);
    EXPECT_EQ(plugin->mGetMeasurement(&xyz, nullptr), kINST_notConnected);
}

TEST_F(StudioTest, DialPositions)
{
    struct Case {
        const char* position;
        bool calibration;
        bool measurement;
    };
    // The position text is matched exactly. "WhiteTile " with its trailing blank counts as neither
    // mode, just like the empty text.
    const Case cases[] = {
        {"WhiteTile", true, false}, {"Substrate", false, true}, {"WhiteTile ", false, false}, {"", false, false}};
    for (const Case& c : cases) {
        sdk->setText("SensorPosition", c.position);
        EXPECT_EQ(plugin->mIsCalibrationModeSelected(), c.calibration) << '"' << c.position << '"';
        EXPECT_EQ(plugin->mIsMeasurementModeSelected(), c.measurement) << '"' << c.position << '"';
    }
}

TEST_F(StudioTest, Calibration)
{
    struct Case {
        const char* name;
        const char* position;
        // An answer of 2 goes on and 1 declines. The first prompt comes before the library
        // calibrates and the second after it has succeeded, which is why the rows that fail twice
        // need one answer only.
        std::vector<int32_t> answers;
        std::vector<int32_t> results; // of I1STUDIO_Calibrate, in order
        long expected;
        bool calibrated;
    };
    // All rows run on one connected plug-in, and a successful calibration lasts until a
    // disconnect. Rows that expect an uncalibrated plug-in must therefore stand before the first
    // row that succeeds.
    const Case cases[] = {
        {"dial off the tile", "Substrate", {}, {}, kINST_notConnected, false},
        {"dial with a trailing blank", "WhiteTile ", {}, {}, kINST_notConnected, false},
        {"first prompt declined", "WhiteTile", {1}, {}, kUUERR_userCanceled, false},
        {"second prompt declined", "WhiteTile", {2, 1}, {0}, kUUERR_userCanceled, false},
        {"fails twice", "WhiteTile", {2}, {6, 6}, kINST_deviceError, false},
        {"fails once", "WhiteTile", {2, 2}, {6, 0}, 0, true},
        {"calibrated", "WhiteTile", {2, 2}, {0}, 0, true},
    };
    // Connecting first makes sure that kINST_notConnected in the first two rows comes from the
    // dial position and not from an absent connection.
    ASSERT_EQ(plugin->mConnect(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sdk->setText("SensorPosition", c.position);
        host.answers.assign(c.answers.begin(), c.answers.end());
        // One result is queued for each expected library call. {6, 0} fails the first attempt and
        // lets the single retry succeed, while {6, 6} uses up both and ends in kINST_deviceError.
        for (int32_t result : c.results)
            sdk->queueResult("I1STUDIO_Calibrate", result);
        EXPECT_EQ(plugin->mCalibrate(98, false), c.expected);
        EXPECT_EQ(plugin->mCalibrated(), c.calibrated);
        EXPECT_EQ(plugin->mBlackCalibrationRequired(), !c.calibrated);
        // The calibrating mark has to be down again on every way out, including a declined prompt
        // and a failed calibration.
        EXPECT_EQ(record->calibrating, 0);
    }
    EXPECT_EQ(sdk->option("ColorSpaceDescription.Type"), "CIEXYZ");
    // Once calibrated, the dial position no longer matters.
    sdk->setText("SensorPosition", "Substrate");
    // Prompts from the rows above are dropped, so an empty list afterwards shows that this call
    // asked nothing.
    host.prompts.clear();
    EXPECT_EQ(plugin->mCalibrate(98, false), 0);
    EXPECT_TRUE(host.prompts.empty());
    // A disconnect forgets the calibration.
    plugin->mDisconnect();
    EXPECT_FALSE(plugin->mCalibrated());
}

TEST_F(StudioTest, ReadingsSettle)
{
    struct Case {
        const char* name;
        std::vector<float> Y; // luminances of the readings in order (x, y fixed)
        int readings;         // readings taken
        float stored;
    };
    // Values 20, 22, 24 and so on up to 48 never come close enough to settle. Fifteen are queued,
    // more than the loop takes, so its own bound ends it and not an empty queue.
    std::vector<float> drifting;
    for (int i = 0; i < 15; ++i)
        drifting.push_back(20.0f + 2.0f * float(i));
    // The loop compares successive readings and stores the last one, not a mean. In the second row
    // 40, 45 and 48 still move, then 48.01 is close enough to 48, giving four readings and 48.01.
    // The drifting row stops at the eleventh reading, 20 + 2 * 10 = 40, and still counts as a
    // success.
    const Case cases[] = {
        {"at once", {50.0f, 50.0f}, 2, 50.0f},
        {"after some", {40.0f, 45.0f, 48.0f, 48.01f}, 4, 48.01f},
        {"at the bound", drifting, 11, drifting[10]},
    };
    ASSERT_EQ(plugin->mConnect(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected counts are per case, so the script starts over each time.
        sdk->reset();
        // X and Z scale with Y, which leaves the luminance as the only thing that can keep a
        // reading from settling.
        for (float Y : c.Y)
            sdk->queueReading(Y * 0.9642f, Y, Y * 0.8249f);
        ASSERT_EQ(plugin->mStartMeasurement(), 0);
        EXPECT_EQ(sdk->option("MeasurementMode"), "SingleEmission");
        ASSERT_EQ(plugin->mCheckMeasurement(), 0);
        EXPECT_EQ(sdk->count("I1STUDIO_GetTriStimulus"), c.readings);
        XYZCol xyz{};
        ASSERT_EQ(plugin->mGetMeasurement(&xyz, nullptr), 0);
        EXPECT_FLOAT_EQ(xyz.Y, c.stored);
    }
}

TEST_F(StudioTest, ReadingFailuresAndCancel)
{
    ASSERT_EQ(plugin->mConnect(), 0);
    XYZCol xyz{};
    EXPECT_EQ(plugin->mGetMeasurement(&xyz, nullptr), kINST_measurementNotReady);
    // A failing trigger or read gives 1, the library's code shown to the user.
    for (const char* routine : {"I1STUDIO_TriggerMeasurement", "I1STUDIO_GetTriStimulus"}) {
        SCOPED_TRACE(routine);
        host.kinds.clear();
        sdk->queueResult(routine, 3);
        // Starting succeeds even with a failing trigger queued, because the library is first
        // triggered inside mCheckMeasurement. That is where the error has to be looked for.
        ASSERT_EQ(plugin->mStartMeasurement(), 0);
        EXPECT_EQ(plugin->mCheckMeasurement(), 1);
        EXPECT_EQ(host.kinds, std::vector<long>{kUTPluginCallback_ModalMessage});
        EXPECT_EQ(record->ready, 0);
    }
    // Readings that keep moving while the user cancels: the loop ends with 8014.
    sdk->reset();
    // Steps of 1 do not settle, and the loop would otherwise go on to its eleventh reading, so
    // stopping at three can only come from the abort.
    for (int i = 0; i < 15; ++i)
        sdk->queueReading(10.0f + float(i), 10.0f + float(i), 10.0f);
    // The checks above may have paused too, so the count restarts before the limit is set.
    gWaits = 0;
    gAbortAfterWaits = 3; // during the third reading
    ASSERT_EQ(plugin->mStartMeasurement(), 0);
    // The third wait sets abortNow and the loop leaves before a fourth reading. Nothing is stored
    // as ready, so a cancelled run cannot be fetched as a result.
    EXPECT_EQ(plugin->mCheckMeasurement(), kINST_aborted);
    EXPECT_EQ(sdk->count("I1STUDIO_GetTriStimulus"), 3);
    EXPECT_EQ(record->ready, 0);
}
