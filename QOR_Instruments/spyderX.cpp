// The Spyder drivers.
#include "QOR_Instruments/spyderX.h"

#include <cmath>

#include "QOR_Instruments/UUPluginInstrument.h"
#include "QOR_Instruments/UUPluginInstrument_SDK.h"
#include "QOR_Instruments/colorimeterReadings.h"
#include "platform/vendorsdk/datacolorSdk.h"

namespace {

// Operates the Datacolor colorimeters through their library: connecting starts it, reads the
// ambient level and selects the display calibration, after which readings are repeated until they
// settle and are then copied out. The sequence is written once, and the twin driver changes only
// the library, the startup value, the error prefix, the stored settings and the logging through
// virtual functions. A check needs a connection and a started measurement. Flags for connected,
// measuring and ready carry the state from call to call.
struct ErrorName {
    int code;
    const char* suffix;
};

const ErrorName kSpyderXErrorNames[] = {
    {65537, "_ERROR_NOT_INITIALIZED"},    {65538, "_ERROR_INVALID_PARAMETER"},
    {65539, "_ERROR_SHORT_WRITE"},        {65540, "_ERROR_TRANSMISSION_ERROR"},
    {65541, "_ERROR_SHORT_READ"},         {65542, "_ERROR_TIMEOUT"},
    {65546, "_ERROR_INVALID_HW_VERSION"}, {65550, "_ERROR_WRONG_USBPID"},
    {65552, "_ERROR_NOT_SPYDERX"},        {65553, "_ERROR_INIT_USB"},
    {65554, "_ERROR_OPEN_USB"},           {65555, "_ERROR_CLAIM_USB"},
    {65556, "_ERROR_CONTROL_USB"},        {65557, "_ERROR_BAD_CHECKSUM_USB"},
    {131071, "_LAST_FATAL_ERROR"},        {131073, "_WARNING_ALREADY_INITIALIZED"},
    {131081, "_WARNING_CHECKSUM_FAILED"},
};

} // namespace

instrument* instrument_new_spyderX() { return new spyderX; }
instrument* instrument_new_spyderPro() { return new spyderPro; }

datacolorSdk& spyderX::library() { return datacolorSdk::spyderX(); }
datacolorSdk& spyderPro::library() { return datacolorSdk::spyder24(); }

// Returns a pointer into the caller's name string, valid until that string changes. Code 65541
// with the prefix "DC24" gives "DC24_ERROR_SHORT_READ"; an unlisted code leaves name untouched.
const char* spyderX::errorName(int code, const std::string& prefix, std::string& name)
{
    for (const ErrorName& row : kSpyderXErrorNames)
        if (row.code == code) {
            name = prefix + row.suffix;
            return name.c_str();
        }
    return nullptr;
}

// The text argument is ignored: the stored text is derived from the code alone.
void spyderX::setError(int code, const std::string&)
{
    std::string name;
    mErrorCode = code;
    mErrorText = errorName(code, errorPrefix(), name) ? name : errorText(code);
}

void spyderX::init(const std::string& name, const std::string& uiname, qorVector2 hotspot, const std::string& iconPath)
{
    instrument::init(name, uiname, hotspot, iconPath);
    // Set after the base's init so that this limit is the one that stays.
    mCheckLimit = 8;
}

void spyderX::release()
{
    library().Shutdown();
    instrument::release();
}

bool spyderX::connect()
{
    if (cancelled())
        return false;
    if (mConnected)
        return true;
    // Without the library (or one of its routines), and without colord's instrument in
    // its place, there is no device.
    mNoDeviceNorLibrary = !library().usable();
    if (mNoDeviceNorLibrary) {
        setError(kINST_notConnected);
        mLog.printfRed("no device: %s\n", library().loadError().c_str());
        return false;
    }
    if (logsSteps())
        mLog.printf("DCX_Startup\n");
    uint8_t buffer[kDatacolorStartupBufferSize] = {};
    if (library().Startup(buffer, startupValue()) != kDatacolorSuccess) {
        // The library's start tells nothing more; colord's (a sensor another program
        // holds, a refused lock) is told as the instrument error it stands for.
        if (!library().loaded()) {
            uint8_t systemError = 0;
            setError(library().GetDetailedError(&systemError));
        }
        return false;
    }
    bool read = false;
    for (int i = 0; i < 2; ++i) {
        uint16_t level = 0;
        // Only the second reading decides whether connecting goes on, so a failed first one does
        // no harm. The level kept is also the second's, or 0 if it failed.
        read = library().ReadAmbientLightLevel(&level) == kDatacolorSuccess;
        mLog.printf("Ambient level=%d\n", int(level));
        lastAmbient() = level;
        instrumentWait(1000);
    }
    if (!read)
        return false;
    mLog.printf("Ambient level=%d\n", int(lastAmbient()));
    if (logsSteps())
        mLog.printf("\nDC_UseCalibration\n");
    // The calibration is chosen only here, and an existing connection returns before this point. A
    // changed monitor type therefore needs a disconnect and a new connect to take effect.
    library().UseCalibration(monitorType());
    mConnected = true;
    return true;
}

void spyderX::disconnect()
{
    library().Shutdown();
    mConnected = mMeasuring = mReady = false;
}

// This is no cheap query when there is no connection: it runs connect, with its two ambient
// readings and their waits.
bool spyderX::connected()
{
    if (mConnected)
        return true;
    if (cancelled())
        return false;
    const bool result = connect();
    disconnect();
    mConnected = result;
    return result;
}

// This driver has nothing to do for aperture, type or calibration, so these answer true to let a
// caller's general sequence continue.
bool spyderX::setAperture() { return true; }
bool spyderX::setMeasurementType(long) { return true; }
bool spyderX::calibrate() { return true; }
bool spyderX::isCalibrated() { return true; }

bool spyderX::startMeasurement()
{
    // Cleared even when a measurement is already running, so the next fetch cannot be satisfied by
    // the previous reading.
    mReady = false;
    if (mMeasuring)
        return true;
    instrumentWait(250);
    return instrument::startMeasurement();
}

bool spyderX::readOnce(XYZCol& xyz, bool first)
{
    const std::string routine = std::string(library().prefix()) + "GetXYZ";
    if (!first)
        mLog.printf("%s again\n", routine.c_str());
    else if (logsSteps())
        mLog.printf("%s\n", routine.c_str());
    int64_t X = 0, Y = 0, Z = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (library().GetXYZ(0, &X, &Y, &Z) == kDatacolorSuccess) {
            // The library counts in thousandths: an X of 95047 becomes 95.047.
            xyz = thousandthsXYZ(X, Y, Z);
            return true;
        }
        mLog.printf(attempt == 0 ? "%s failed\n" : "%s failed again\n", routine.c_str());
        uint8_t systemError = 0;
        // Stored after each failure, so when the second try succeeds the function returns true
        // with the first try's error still recorded.
        setError(library().GetDetailedError(&systemError));
        mLog.printf("err (%s)\n", mErrorText.c_str());
    }
    return false;
}

bool spyderX::checkMeasurement()
{
    if (!connectedNow())
        return false;
    if (!mMeasuring) {
        // mtMeasure looks for this very code to tell a missing start from a lost connection.
        setError(kINST_notMeasuring);
        return false;
    }
    // Up to the check limit of new readings; the last is kept when they never settle.
    return readSettled(mCheckLimit, false, [this](XYZCol& xyz, bool first) { return readOnce(xyz, first); });
}

bool spyderX::getMeasurement(XYZCol* xyz, SPECTRUM* spectrum) { return copyMeasurement(xyz, spectrum, true); }

// startMeasurement clears mReady, so at least one check comes before the fetch. The callback can
// end the loop between checks, and its answer after the fetch can still turn a good reading into
// false.
bool spyderX::measure(XYZCol* xyz, SPECTRUM* spectrum)
{
    // The short loop: no check limit; a failing check ends it at once.
    bool goOn = startMeasurement();
    while (goOn) {
        if (mReady)
            return getMeasurement(xyz, spectrum) && doCallback(1);
        if (!checkMeasurement())
            return false;
        goOn = doCallback(0);
    }
    return false;
}

bool spyderX::measureAmbient(double& lux)
{
    // The level is read only while connecting, hence the reconnect, which also ends a running
    // measurement. Zeroing it first makes a failed connect give 0 lux and false; a true reading of
    // 0 gives false too.
    lastAmbient() = 0;
    disconnect();
    connect();
    lux = lastAmbient();
    return lux != 0.0;
}

bool spyderX::deviceAttached() { return library().colordDeviceAttached(); }
bool spyderX::deviceMissing() { return !library().usable(); }

// In seconds: mtMeasure reports a reading that took longer than this with code 3.
float spyderX::suspectedTimeout() { return 4.0f; }
