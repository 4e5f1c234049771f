// The i1Pro 3 plug-in over a simulated i1Pro 3 library, listed as a bundle: connecting,
// the calibration without prompts, one reading per patch, and error handling.
#include <gtest/gtest.h>

#include "QOR_Instruments/UUPluginInstrument_EyeOne3.h"
#include "platform/vendorsdk/xriteSdk.h"
#include "simulatedSdkSupport.h"

namespace {

class EyeOne3Test : public ::testing::Test, protected simsdk::ListedPlugin<UUPluginInstrument_EyeOne3> {
protected:
    void SetUp() override
    {
        sdk = listOverSimulated(i1ProSdk::i1Pro3(), "simxrite", "I1PRO3", "i1Pro 3", "EyeOnePro3");
    }

    simsdk::Script* sdk = nullptr;
};

} // namespace

TEST_F(EyeOne3Test, Connect)
{
    struct Case {
        const char* name;
        bool present;
        bool throwOnList;
        int32_t openResult;
        long expected;
    };
    const Case cases[] = {
        {"attached", true, false, 0, 0},
        {"none attached", false, false, 0, 12},
        {"listing throws", true, true, 0, 12},
        {"does not open", true, false, 51, kINST_deviceError},
    };
    EXPECT_STREQ(folder->record()->className, "UUPluginInstrument_EyeOne3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plugin->mDisconnect();
        sdk->reset();
        sdk->present = c.present;
        if (c.throwOnList)
            sdk->queueThrow("I1PRO3_GetDevices");
        if (c.openResult)
            sdk->queueResult("I1PRO3_OpenDevice", c.openResult);
        EXPECT_EQ(plugin->mConnect(), c.expected);
        EXPECT_EQ(record->connected, c.expected == 0);
        if (c.expected == 0) {
            EXPECT_EQ(sdk->option("PrecisionCalibration"), "1");
            EXPECT_EQ(sdk->option("MeasurementMode"), "EmissionSpot");
            EXPECT_FALSE(plugin->mWhiteCalibrationRequired()); // cleared by the type change
        }
    }
    // Connecting again closes the open instrument and resets the library first.
    sdk->reset();
    ASSERT_EQ(plugin->mConnect(), 0);
    ASSERT_EQ(plugin->mConnect(), 0);
    EXPECT_EQ(sdk->count("I1PRO3_CloseDevice"), 1);
    EXPECT_EQ(sdk->count("I1PRO3_SetGlobalOption Reset=All"), 1);

    // No library: no device.
    simsdk::useMissing(i1ProSdk::i1Pro3());
    EXPECT_EQ(plugin->mConnect(), kINST_notConnected);
    EXPECT_EQ(plugin->mCalibrate(98, false), kINST_notConnected);
}

TEST_F(EyeOne3Test, CalibrationAsksNothing)
{
    ASSERT_EQ(plugin->mConnect(), 0);
    EXPECT_EQ(plugin->mCalibrate(98, false), 0);
    EXPECT_TRUE(host.prompts.empty());
    EXPECT_EQ(sdk->option("MeasurementMode"), "EmissionSpot");
    EXPECT_EQ(plugin->mCalibrate(97, false), 0);
    EXPECT_EQ(sdk->option("MeasurementMode"), "AmbientLightSpot");

    // A refused calibration answers the library's number; a throw from the library is
    // an error too, never success.
    sdk->queueResult("I1PRO3_Calibrate", 54);
    EXPECT_EQ(plugin->mCalibrate(98, false), 54);
    sdk->queueThrow("I1PRO3_Calibrate");
    EXPECT_EQ(plugin->mCalibrate(98, false), 1);
    // A success afterwards leaves the result at 0 again.
    EXPECT_EQ(plugin->mCalibrate(98, false), 0);
    EXPECT_EQ(plugin->mStartMeasurement(), 0);
}

TEST_F(EyeOne3Test, OneReadingPerPatchAndAmbientScale)
{
    ASSERT_EQ(plugin->mConnect(), 0);
    sdk->queueReading(0.3127f, 0.329f, 1.0f);
    ASSERT_EQ(plugin->mStartMeasurement(), 0);
    ASSERT_EQ(plugin->mCheckMeasurement(), 0);
    XYZCol xyz{};
    ASSERT_EQ(plugin->mGetMeasurement(&xyz, nullptr), 0);
    EXPECT_NEAR(xyz.Y, 1.0f, 1e-5); // a dim patch is not averaged
    EXPECT_EQ(sdk->count("I1PRO3_GetTriStimulus"), 1);

    ASSERT_EQ(plugin->mSetMeasurementType(52), 0);
    sdk->queueReading(0.3457f, 0.3585f, 300.0f);
    ASSERT_EQ(plugin->mStartMeasurement(), 0);
    ASSERT_EQ(plugin->mCheckMeasurement(), 0);
    ASSERT_EQ(plugin->mGetMeasurement(&xyz, nullptr), 0);
    EXPECT_NEAR(xyz.Y, 300.0f / 3.14f / 3.14f, 1e-3);

    double lux = 0;
    sdk->queueReading(0.3457f, 0.3585f, 80.0f);
    EXPECT_EQ(plugin->measureAmbient(lux), 0);
    EXPECT_DOUBLE_EQ(lux, 80.0);

    // A read error ends the poll with the translated code.
    sdk->queueResult("I1PRO3_GetTriStimulus", 13);
    ASSERT_EQ(plugin->mStartMeasurement(), 0);
    EXPECT_EQ(plugin->mCheckMeasurement(), kINST_notCalibrated);
    EXPECT_EQ(record->ready, 0);
    EXPECT_EQ(plugin->mSetAperture(34), 0);
    EXPECT_EQ(record->aperture, 34);
}
