// The Datacolor Spyder library layers.
#include "platform/vendorsdk/datacolorSdk.h"

#include "platform/vendorsdk/colordInstrument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Wraps the sensor kinds of one layer in the instrument object, which the layer then owns through
// its colordVendorSdk base.
std::unique_ptr<colordInstrument> family(const char* name, std::vector<CdSensorKind> kinds)
{
    return std::make_unique<colordInstrument>(name, std::move(kinds));
}

} // namespace

datacolorSdk& datacolorSdk::spyder()
{
    // Built on the first call and kept for the process, so each caller shares the same routines,
    // open sensor and last error. Calibration 6 is the one UseCalibration may read in RGB-LED mode
    // here; the SpyderX layer has 3.
    static datacolorSdk sdk("Spyder", "DC_", family("Spyder", {CD_SENSOR_KIND_SPYDER4, CD_SENSOR_KIND_SPYDER5}), 6);
    return sdk;
}

datacolorSdk& datacolorSdk::spyderX()
{
    static datacolorSdk sdk("SpyderX", "DCX_", family("SpyderX", {CD_SENSOR_KIND_SPYDERX}), 3);
    return sdk;
}

datacolorSdk& datacolorSdk::spyder24()
{
    // The driver kit serves the Spyders before the 4 (colord's Spyder 2 and 3; the first
    // Spyder colord no longer tells apart).
    static datacolorSdk sdk("Spyder24", "DC24_", family("SpyderPro", {CD_SENSOR_KIND_SPYDER2, CD_SENSOR_KIND_SPYDER3}),
                            -1);
    return sdk;
}

datacolorSdk::datacolorSdk(const char* sdkName, const char* prefix, std::unique_ptr<colordInstrument> colord,
                           int32_t rgbLedCalibration)
    : colordVendorSdk(sdkName, std::move(colord)), mPrefix(prefix), mRgbLedCalibration(rgbLedCalibration)
{}

// The Spyder 4 and 5 kit has the LED and ambient-sensor routines and a GetXYZ with a
// first argument; the other two have neither.
bool datacolorSdk::kit() const { return std::strcmp(mPrefix, "DC_") == 0; }

bool datacolorSdk::bindRoutines(const vendorLibrary& library)
{
    // A std::string, so that p + "Startup" joins text: with the prefix "DCX_" it names
    // "DCX_Startup".
    const std::string p = mPrefix;
    bool all = true;
    // &= does not short-circuit as && would, so the remaining routines are still bound after one
    // fails, and one failure is enough to make the answer false.
    all &= bind(library, mStartup, p + "Startup");
    all &= bind(library, mShutdown, p + "Shutdown");
    all &= bind(library, mUseCalibration, p + "UseCalibration");
    all &= bind(library, mReadAmbientLightLevel, p + "ReadAmbientLightLevel");
    all &= bind(library, mGetDetailedError, p + "GetDetailedError");
    // Only one of the two GetXYZ pointers is bound, as their signatures differ. The pointers of
    // the other branch stay null, which is what SetLED, WriteAmbientLightControlRegVal and GetXYZ
    // test before calling.
    if (kit()) {
        all &= bind(library, mSetLED, p + "SetLED");
        all &= bind(library, mWriteAmbientLightControlRegVal, p + "WriteAmbientLightControlRegVal");
        all &= bind(library, mGetXYZWithArgument, p + "GetXYZ");
    } else {
        all &= bind(library, mGetXYZ, p + "GetXYZ");
    }
    return all;
}


// Keeps the number for GetDetailedError and turns it into the library's convention, where 1 is
// success. An error of 8002 is stored and answered as 0; an error of 0 is answered as 1 and wipes
// the number stored before.
int32_t datacolorSdk::colordResult(int32_t error)
{
    mColordError = error;
    return error ? kDatacolorFailure : kDatacolorSuccess;
}

int32_t datacolorSdk::colordWhileOpen() { return colordResult(colord().isOpen() ? 0 : kColordInstrumentNotConnected); }

int32_t datacolorSdk::Startup(uint8_t* buffer, int32_t value)
{
    // On the colord path buffer and value are not used: the first sensor of the family, index 0,
    // is opened whatever product number was given.
    return route(
        kDatacolorFailure, [&] { return mStartup(buffer, value); }, [&] { return colordResult(colord().open(0)); });
}

int32_t datacolorSdk::Shutdown()
{
    return route(
        kDatacolorFailure, [&] { return mShutdown(); },
        [&] {
            // Succeeds even when no sensor was open, and leaves mColordError alone, so the number
            // of an earlier failure can still be asked for after the shutdown.
            colord().close();
            return kDatacolorSuccess;
        });
}

int32_t datacolorSdk::SetLED(int32_t mode, int32_t level)
{
    // colord drives the sensor's light itself.
    return route(
        kDatacolorFailure, [&] { return mSetLED ? mSetLED(mode, level) : kDatacolorFailure; },
        [&] { return colordWhileOpen(); });
}

int32_t datacolorSdk::UseCalibration(int32_t calibration)
{
    return route(
        kDatacolorFailure, [&] { return mUseCalibration(calibration); },
        [&] {
            // openSensor() below needs an open sensor, so this test must come first;
            // colordWhileOpen() then records the no-device error.
            if (!colord().isOpen())
                return colordWhileOpen();
            // Both conditions are needed. On the Spyder layer calibration 6 reads in RGB-LED mode
            // if the sensor has it and in LCD mode if not, while calibration 5 reads in LCD mode
            // on any sensor.
            const bool rgbLed =
                calibration == mRgbLedCalibration && colord().openSensor().has(CD_SENSOR_CAP_LCD_RGB_LED);
            colord().setDisplayCap(rgbLed ? CD_SENSOR_CAP_LCD_RGB_LED : CD_SENSOR_CAP_LCD);
            std::fprintf(stderr, "%s through colord: calibration %d read in colord's %s mode\n", sdkName().c_str(),
                         int(calibration), rgbLed ? "RGB-LED" : "LCD");
            return colordResult(0);
        });
}

int32_t datacolorSdk::WriteAmbientLightControlRegVal(int32_t value)
{
    // colord switches the ambient sensor for each ambient sample.
    return route(
        kDatacolorFailure,
        [&] { return mWriteAmbientLightControlRegVal ? mWriteAmbientLightControlRegVal(value) : kDatacolorFailure; },
        [&] { return colordWhileOpen(); });
}

int32_t datacolorSdk::ReadAmbientLightLevel(uint16_t* level)
{
    return route(
        kDatacolorFailure, [&] { return mReadAmbientLightLevel(level); },
        [&] {
            // Zeroed before anything can fail, so each failing return on this path leaves a level
            // of 0.
            if (level)
                *level = 0;
            if (!colord().isOpen())
                return colordWhileOpen();
            if (!colord().openSensor().has(CD_SENSOR_CAP_AMBIENT)) {
                std::fprintf(stderr, "%s through colord: the sensor gives no ambient reading; level 0\n",
                             sdkName().c_str());
                return colordResult(0);
            }
            double lux = 0.0;
            const int32_t error = colord().measureAmbient(lux);
            // Rounded and clamped before the narrowing, which would otherwise wrap: 120.5 lux
            // gives 121, and 70000 lux gives 65535 instead of 4464.
            if (!error && level)
                *level = uint16_t(std::clamp(std::lround(lux), 0L, 65535L));
            return colordResult(error);
        });
}

int32_t datacolorSdk::GetXYZ(int32_t argument, int64_t* X, int64_t* Y, int64_t* Z)
{
    // The argument reaches only the library routine that takes one; the other library routine and
    // colord ignore it.
    return route(
        kDatacolorFailure,
        [&] { return mGetXYZWithArgument ? mGetXYZWithArgument(argument, X, Y, Z) : mGetXYZ(X, Y, Z); },
        [&] {
            double xyz[3] = {0.0, 0.0, 0.0};
            const int32_t error = colord().measure(xyz);
            // The library's thousandths of colord's values (Y in cd/m²).
            int64_t* out[3] = {X, Y, Z};
            // Outputs the caller passed as null are skipped. A value of 95.047 is written as
            // 95047, and after a failed measurement the outputs are set to 0 rather than left as
            // they were.
            for (int i = 0; i < 3; ++i)
                if (out[i])
                    *out[i] = error ? 0 : int64_t(std::llround(xyz[i] * 1000.0));
            return colordResult(error);
        });
}

int32_t datacolorSdk::GetDetailedError(uint8_t* systemError)
{
    // Cleared up front because colord has no such byte: on its path, and with no library at all,
    // the caller reads 0.
    if (systemError)
        *systemError = 0;
    // The missing code is a number of its own here, since 0 would read as no error. Asking does
    // not clear mColordError, so repeated calls give the same number until another routine records
    // a result.
    return route(
        kDatacolorErrNoLibrary, [&] { return mGetDetailedError(systemError); }, [&] { return int32_t(mColordError); });
}
