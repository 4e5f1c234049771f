// The i1Display Pro library layer.
#include "platform/vendorsdk/i1d3Sdk.h"

#include "platform/vendorsdk/colordInstrument.h"

#include <cstdio>
#include <string>

// Each public routine has two ways to answer: through a function pointer that bindRoutines fills
// from the loaded library, or through colord's sensors. Most hand both to route as callables,
// together with the code for a missing library; destroying, closing and counting test load()
// themselves. On the colord path a handle only carries a sensor index, and i1d3DeviceOpen uses it
// to pick the sensor. The later colord calls work on that one open sensor and ignore the handle,
// so a caller gets a handle, opens it, sets the mode and then measures.
i1d3Sdk& i1d3Sdk::shared()
{
    // Built on the first call and the same object afterwards, so the bound pointers and the open
    // colord sensor are shared by all users of shared().
    static i1d3Sdk sdk;
    return sdk;
}

// The kind list limits the colord instrument to i1Display Pro sensors, so indexes and counts on
// the colord path refer to these only.
i1d3Sdk::i1d3Sdk()
    : colordVendorSdk("i1d3", std::make_unique<colordInstrument>("i1Display Pro",
                                                                 std::vector<CdSensorKind>{CD_SENSOR_KIND_I1_DISPLAY3}))
{}

i1d3Sdk::~i1d3Sdk() = default;

bool i1d3Sdk::bindRoutines(const vendorLibrary& library)
{
    // The &= does not short-circuit: after a failed bind the remaining names are still looked up,
    // and a single missing one makes the result false.
    bool all = true;
    all &= bind(library, mInitialize, "i1d3Initialize");
    all &= bind(library, mDestroy, "i1d3Destroy");
    all &= bind(library, mGetNumberOfDevices, "i1d3GetNumberOfDevices");
    all &= bind(library, mGetDeviceHandle, "i1d3GetDeviceHandle");
    all &= bind(library, mDeviceOpen, "i1d3DeviceOpen");
    all &= bind(library, mDeviceClose, "i1d3DeviceClose");
    all &= bind(library, mSetTargetLCDTime, "i1d3SetTargetLCDTime");
    all &= bind(library, mSetLEDControl, "i1d3SetLEDControl");
    all &= bind(library, mGetDeviceInfo, "i1d3GetDeviceInfo");
    all &= bind(library, mGetSerialNumber, "i1d3GetSerialNumber");
    all &= bind(library, mGetCalibrationList, "i1d3GetCalibrationList");
    all &= bind(library, mGetCalibration, "i1d3GetCalibration");
    all &= bind(library, mSetCalibrationFromFile, "i1d3SetCalibrationFromFile");
    all &= bind(library, mSetMeasurementMode, "i1d3SetMeasurementMode");
    all &= bind(library, mReadDiffuserPosition, "i1d3ReadDiffuserPosition");
    all &= bind(library, mMeasureXYZ, "i1d3MeasureXYZ");
    all &= bind(library, mMeasureAmbient, "i1d3MeasureAmbient");
    return all;
}


i1d3Status i1d3Sdk::i1d3Initialize()
{
    return route(
        i1d3ErrNoLibrary, [&] { return mInitialize(); }, [] { return 0; });
}

// Not sent through route: without the library, the release goes to colordRelease, which is given
// the missing-library code.
i1d3Status i1d3Sdk::i1d3Destroy() { return load() ? mDestroy() : colordRelease(i1d3ErrNoLibrary); }

uint16_t i1d3Sdk::i1d3GetNumberOfDevices() { return load() ? mGetNumberOfDevices() : uint16_t(colord().count()); }

i1d3Status i1d3Sdk::i1d3GetDeviceHandle(uint32_t index, i1d3Handle* handle)
{
    return route(
        i1d3ErrNoLibrary, [&] { return mGetDeviceHandle(index, handle); },
        [&]() -> i1d3Status {
            // Indexes start at 0: with two sensors, 0 and 1 pass and 2 is answered as not
            // connected. With no sensors even 0 is refused.
            if (index >= colord().count())
                return kColordInstrumentNotConnected;
            // The handle encodes the index and points to nothing, so it must only be turned back
            // with colordIndex, never dereferenced.
            if (handle)
                *handle = colordHandle(index);
            return 0;
        });
}

i1d3Status i1d3Sdk::i1d3DeviceOpen(i1d3Handle handle)
{
    return route(
        i1d3ErrNoLibrary, [&] { return mDeviceOpen(handle); }, [&] { return colord().open(colordIndex(handle)); });
}

i1d3Status i1d3Sdk::i1d3DeviceClose(i1d3Handle handle)
{
    return load() ? mDeviceClose(handle) : colordRelease(i1d3ErrNoLibrary);
}

i1d3Status i1d3Sdk::i1d3SetTargetLCDTime(i1d3Handle handle, double seconds)
{
    // colord's sensors choose their own integration time.
    return route(
        i1d3ErrNoLibrary, [&] { return mSetTargetLCDTime(handle, seconds); }, [&] { return 0; });
}

i1d3Status i1d3Sdk::i1d3SetLEDControl(i1d3Handle handle, int32_t mode, int32_t count, double onSeconds,
                                      double offSeconds)
{
    // On the colord path the LED request has no effect but still answers success, so a caller does
    // not take it for a failed instrument.
    return route(
        i1d3ErrNoLibrary, [&] { return mSetLEDControl(handle, mode, count, onSeconds, offSeconds); },
        [&] { return 0; });
}

namespace {

i1d3Status colordDeviceInfo(colordInstrument& colord, i1d3DeviceInfo* info)
{
    if (!colord.isOpen())
        return kColordInstrumentNotConnected;
    // The record is cleared first, so type reads 0 here; only the name comes from colord. When no
    // sensor is open the caller's record stays untouched.
    if (info) {
        *info = i1d3DeviceInfo{};
        const colordSensors::Sensor sensor = colord.openSensor();
        vendorSdk_copyText(info->name, sizeof info->name, sensor.model.c_str());
    }
    return 0;
}

i1d3Status colordSerialNumber(colordInstrument& colord, char* serialNumber)
{
    if (!colord.isOpen())
        return kColordInstrumentNotConnected;
    // The caller's buffer must hold kI1d3SerialNumberSize bytes, since that is the size given to
    // the copy.
    if (serialNumber)
        vendorSdk_copyText(serialNumber, kI1d3SerialNumberSize, colord.openSensor().serial.c_str());
    return 0;
}

// colord holds no display corrections of the instrument's own.
i1d3Status colordCalibrationList(colordInstrument& colord, int32_t* count)
{
    // Written before the open check, so a caller that ignores the error still sees an empty list.
    if (count)
        *count = 0;
    return colord.isOpen() ? 0 : kColordInstrumentNotConnected;
}

i1d3Status colordCalibration(colordInstrument& colord, i1d3Calibration* active)
{
    if (active)
        *active = i1d3Calibration{};
    return colord.isOpen() ? 0 : kColordInstrumentNotConnected;
}

// colord reads no correction files; the RGB-LED correction's nearest is colord's RGB-LED
// display mode.
i1d3Status colordCorrectionFile(colordInstrument& colord, const char* path)
{
    if (!colord.isOpen())
        return kColordInstrumentNotConnected;
    // A null path must be replaced here, because a std::string cannot be built from a null
    // pointer.
    const std::string file = path ? path : "";
    // The match is case-sensitive and covers the whole path, folders included. A path with
    // "RGBLED" selects RGB-LED mode only if the open sensor has that capability; "rgbled", or a
    // sensor without it, gives LCD.
    const bool rgbLed = file.find("RGBLED") != std::string::npos && colord.openSensor().has(CD_SENSOR_CAP_LCD_RGB_LED);
    colord.setDisplayCap(rgbLed ? CD_SENSOR_CAP_LCD_RGB_LED : CD_SENSOR_CAP_LCD);
    fprintf(stderr, "i1d3 through colord: correction %s not loaded (colord takes none); reading in its %s mode\n",
            file.c_str(), rgbLed ? "RGB-LED" : "LCD");
    // Success although nothing was loaded: the display mode set above stands in for the
    // correction.
    return 0;
}

i1d3Status colordMeasurementMode(colordInstrument& colord, int32_t mode)
{
    if (!colord.isOpen())
        return kColordInstrumentNotConnected;
    // Only 0 selects CRT; any other value gives LCD. colordCorrectionFile sets the same display
    // capability, so a mode set after a correction file replaces its RGB-LED choice.
    colord.setDisplayCap(mode == 0 ? CD_SENSOR_CAP_CRT : CD_SENSOR_CAP_LCD);
    return 0;
}

// colord does not tell where the diffuser is: it reads as off the sensor, as display
// readings need it.
i1d3Status colordDiffuser(colordInstrument& colord, uint8_t* position)
{
    if (position)
        *position = 0;
    return colord.isOpen() ? 0 : kColordInstrumentNotConnected;
}

i1d3Status colordAmbient(colordInstrument& colord, double reading[3])
{
    // Starts at zero so that a failed measurement which leaves lux unwritten still reports 0.
    double lux = 0.0;
    const i1d3Status err = colord.measureAmbient(lux);
    // colord gives the illuminance only: the light is taken as daylight (D65).
    reading[0] = lux;
    // A reading of 250 lux comes back as 250, 0.3127, 0.3290; on any nonzero status x and y are 0,
    // so no chromaticity is reported for a failed reading.
    reading[1] = err ? 0.0 : 0.3127;
    reading[2] = err ? 0.0 : 0.3290;
    return err;
}

} // namespace

i1d3Status i1d3Sdk::i1d3GetDeviceInfo(i1d3Handle handle, i1d3DeviceInfo* info)
{
    return route(
        i1d3ErrNoLibrary, [&] { return mGetDeviceInfo(handle, info); },
        [&] { return colordDeviceInfo(colord(), info); });
}

i1d3Status i1d3Sdk::i1d3GetSerialNumber(i1d3Handle handle, char* serialNumber)
{
    return route(
        i1d3ErrNoLibrary, [&] { return mGetSerialNumber(handle, serialNumber); },
        [&] { return colordSerialNumber(colord(), serialNumber); });
}

i1d3Status i1d3Sdk::i1d3GetCalibrationList(i1d3Handle handle, int32_t* count, i1d3Calibration* list)
{
    // The colord side gets no list pointer: with a count of 0 the caller's records are left as
    // they were.
    return route(
        i1d3ErrNoLibrary, [&] { return mGetCalibrationList(handle, count, list); },
        [&] { return colordCalibrationList(colord(), count); });
}

i1d3Status i1d3Sdk::i1d3GetCalibration(i1d3Handle handle, i1d3Calibration* active)
{
    return route(
        i1d3ErrNoLibrary, [&] { return mGetCalibration(handle, active); },
        [&] { return colordCalibration(colord(), active); });
}

i1d3Status i1d3Sdk::i1d3SetCalibrationFromFile(i1d3Handle handle, const char* path)
{
    return route(
        i1d3ErrNoLibrary, [&] { return mSetCalibrationFromFile(handle, path); },
        [&] { return colordCorrectionFile(colord(), path); });
}

i1d3Status i1d3Sdk::i1d3SetMeasurementMode(i1d3Handle handle, int32_t mode)
{
    return route(
        i1d3ErrNoLibrary, [&] { return mSetMeasurementMode(handle, mode); },
        [&] { return colordMeasurementMode(colord(), mode); });
}

i1d3Status i1d3Sdk::i1d3ReadDiffuserPosition(i1d3Handle handle, uint8_t* position)
{
    return route(
        i1d3ErrNoLibrary, [&] { return mReadDiffuserPosition(handle, position); },
        [&] { return colordDiffuser(colord(), position); });
}

i1d3Status i1d3Sdk::i1d3MeasureXYZ(i1d3Handle handle, double xyz[3])
{
    // Both paths fill the caller's array directly, so xyz must have room for three doubles.
    return route(
        i1d3ErrNoLibrary, [&] { return mMeasureXYZ(handle, xyz); }, [&] { return colord().measure(xyz); });
}

i1d3Status i1d3Sdk::i1d3MeasureAmbient(i1d3Handle handle, double reading[3])
{
    return route(
        i1d3ErrNoLibrary, [&] { return mMeasureAmbient(handle, reading); },
        [&] { return colordAmbient(colord(), reading); });
}
