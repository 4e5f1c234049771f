// The calibrator's answers about its selected sensor, through the direct instrument
// driver when one is in use, else through the sensor plug-in object: its picture and hot
// spot, ambient light, its mode switch; and the virtual sensor's prepared readings.
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_Instruments/UUPluginInstrument.h"
#include "QOR_Instruments/instrument.h"
#include "QOR_Instruments/measurementsSet.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace {

// The picture of a sensor is its image file with the ".tif" extension, as an absolute path.
std::string tifPicturePath(const std::string& imagePath)
{
    std::filesystem::path path(imagePath);
    path.replace_extension(".tif");
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path.string() : absolute.string();
}

} // namespace

bool QORCalibratorPrivate::getSensorImagePathAndHotSpot(std::string& path, float hotSpot[2])
{
    if (instrument::sEnabled && mCurrentSensor) {
        path = tifPicturePath(mCurrentSensor->iconPath());
        const qorVector2 spot = mCurrentSensor->hotspot();
        hotSpot[0] = spot.x;
        hotSpot[1] = spot.y;
    } else if (mSensorRef) {
        const UTPlugin_data* record = mSensorRef->mGetRecord();
        if (record) {
            path = tifPicturePath(record->imagePath);
            hotSpot[0] = float(record->hotSpotX);
            hotSpot[1] = float(record->hotSpotY);
        }
    }
    return true;
}

std::string QORCalibratorPrivate::measureAmbient()
{
    mLogs.printf("calling measureAmbient\n");
    double lux = 0;
    bool measured = false;
    if (instrument::sEnabled && mCurrentSensor)
        measured = mCurrentSensor->measureAmbient(lux);
    else if (mSensorRef)
        measured = mSensorRef->measureAmbient(lux) == 0;
    // With no sensor selected there is nothing to read: the empty text, as for a failure.
    if (!measured) {
        mLogs.printf("failed measureAmbient\n");
        return {};
    }
    mLogs.printf("returning lux=%f\n", lux);
    std::ostringstream text;
    text << lux;
    return text.str();
}

bool QORCalibratorPrivate::calibrateAmbient()
{
    if (instrument::sEnabled && mCurrentSensor)
        return mCurrentSensor->calibrateAmbient();
    if (mSensorRef)
        return mSensorRef->calibrateAmbient();
    return false;
}

namespace {

// The sensor's answer when one is selected; false (and nothing asked) otherwise.
template <typename FromInstrument, typename FromPlugin>
bool askSelectedSensor(QORCalibratorPrivate& calibrator, bool& answered, FromInstrument fromInstrument,
                       FromPlugin fromPlugin)
{
    answered = true;
    if (instrument::sEnabled && calibrator.mCurrentSensor) {
        const bool on = fromInstrument(*calibrator.mCurrentSensor);
        std::fprintf(stderr, "mCurrentSensor=%d\n", int(on));
        return on;
    }
    if (calibrator.mSensorRef) {
        const bool on = fromPlugin(*calibrator.mSensorRef);
        std::fprintf(stderr, "mSensorRef=%d\n", int(on));
        return on;
    }
    answered = false;
    return false;
}

template <typename FromInstrument, typename FromPlugin>
bool sensorModeSelected(QORCalibratorPrivate& calibrator, FromInstrument fromInstrument, FromPlugin fromPlugin)
{
    bool answered = false;
    const bool on = askSelectedSensor(calibrator, answered, fromInstrument, fromPlugin);
    if (answered)
        return on;
    std::fprintf(stderr, "no sensor ref, select plugin again\n");
    // One new selection, then one more question: a selection that leaves no sensor
    // cannot loop.
    if (!calibrator.switchSensorPlugin(calibrator.mSensorParameters.pluginName()))
        return false;
    return askSelectedSensor(calibrator, answered, fromInstrument, fromPlugin);
}

} // namespace

bool QORCalibratorPrivate::isSensorCalibrationModeSelected()
{
    mLogs.printf("!***isSensorCalibrationModeSelected\n");
    return sensorModeSelected(
        *this, [](instrument& sensor) { return sensor.isCalibrationModeSelected(); },
        [](UUPluginInstrument& sensor) { return sensor.mIsCalibrationModeSelected(); });
}

bool QORCalibratorPrivate::isSensorMeasurementModeSelected()
{
    return sensorModeSelected(
        *this, [](instrument& sensor) { return sensor.isMeasurementModeSelected(); },
        [](UUPluginInstrument& sensor) { return sensor.mIsMeasurementModeSelected(); });
}

XYZCol QORCalibratorPrivate::xyzFromVirtualSensor()
{
    XYZCol xyz{0, 0, 0};
    UUPluginInstrument_Virtual_Measurements.findNextMeasurement(xyz);
    return xyz;
}

std::string QORCalibratorPrivate::getConnectedSensorName() { return mSensorParameters.pluginName(); }
