// The direct instrument driver base and the supported-instrument list.
#include "QOR_Instruments/instrument.h"

#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Instruments/UUPluginInstrument.h"
#include "QOR_Instruments/UUPluginInstrument_SDK.h"
#include "foundation/ApplicationServices.h"
#include "foundation/MiscServices.h"
#include "foundation/Plugins/UURegistrationTable.h"

namespace {

// Takes the messages of the listing functions, which run before a driver is set up; each driver
// logs through its own mLog, named in init.
logz gInstrumentLog("instrument");

// Indexed by code minus 8001, so the order is part of the meaning: 8003 reads entry 2, "instrument
// not connected". A new text belongs at the end, with the upper bound in errorText raised to
// match.
const char* const kErrorTexts[] = {
    "instrument not supported",
    "instrument device error",
    "instrument not connected",
    "instrument invalid aperture",
    "instrument invalid measurement type",
    "instrument_invalid calibration mode",
    "instrument not measuring",
    "instrument already measuring",
    "instrument measurement not ready",
    "instrument not calibrated",
    "instrument not on white tile",
    "instrument wrong sensor position",
    "instrument invalid data",
    "instrument abort now",
    "instrument measure abort now",
};

// A whole decimal integer of int range, nothing else.
bool parseInt(const std::string& text, int& value)
{
    size_t start = 0, end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    // The carriage return is trimmed too, so a value from a file with Windows line ends still
    // parses.
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
        --end;
    if (start == end)
        return false;
    const std::string digits = text.substr(start, end - start);
    // strtol reports overflow through errno but never resets it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    char* stop = nullptr;
    const long parsed = std::strtol(digits.c_str(), &stop, 10);
    // Anything left at stop rejects the text: "12px" stops at 'p' and "1.5" at the dot. The int
    // limits matter where long is wider than int. On failure value keeps what the caller had.
    if (errno || !stop || *stop || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = int(parsed);
    return true;
}

UURegistrationTable<instrumentDriverRow>& drivers()
{
    // Built on first use, so rows can be handed over at any point of start-up without depending on
    // the order of static initialisation.
    static UURegistrationTable<instrumentDriverRow> table;
    return table;
}

instrument* driverFor(const std::string& name)
{
    // The first row with the name ends the search even when its factory is null; a later row of
    // the same name is not tried.
    for (const instrumentDriverRow& row : drivers().rows())
        if (name == row.modelName)
            return row.factory ? row.factory() : nullptr;
    return nullptr;
}

} // namespace

// Only the flags are reset. A virtual call made here would no longer reach a derived driver's
// override.
instrument::~instrument() { mConnected = mMeasuring = mReady = false; }

void instrument::init(const std::string& name, const std::string& uiname, qorVector2 hotspot,
                      const std::string& iconPath)
{
    mDisplayIndex = 0;
    mName = name;
    mUIName = uiname;
    mHotspot = hotspot;
    mIconPath = iconPath;
    mConnected = mMeasuring = mReady = false;
    // A driver that wants another limit has to set it after calling this base version, which puts
    // 5 back each time.
    mCheckLimit = 5;
    mCheckCount = 0;
    mCallback = nullptr;
    clearError();
    mLog = logz(name, "", true);
}

// The call is virtual, so a driver that overrides only disconnect still gets its own version run
// on release.
void instrument::release() { disconnect(); }

void instrument::disconnect() { mConnected = mMeasuring = mReady = false; }
bool instrument::connected() { return mConnected; }
void instrument::close() {}

bool instrument::startMeasurement()
{
    // The old reading goes and mReady falls before any check, so measureLoop cannot hand out the
    // previous patch's values as the new ones.
    mSpectrum = SPECTRUM{};
    mXYZ = XYZCol{0.0f, 0.0f, 0.0f};
    mMeasuring = true;
    mReady = false;
    return true;
}

bool instrument::measuring() { return mMeasuring; }
bool instrument::isCalibrated() { return mCalibrated; }
bool instrument::calibrating() { return mCalibrating; }

bool instrument::measureAmbient(double& lux)
{
    lux = 0.0;
    return false;
}

bool instrument::calibrateAmbient() { return true; }
void instrument::setDisplayIndex(int index) { mDisplayIndex = index; }
bool instrument::isCalibrationModeSelected() { return true; }
bool instrument::isMeasurementModeSelected() { return true; }
float instrument::suspectedTimeout() { return 8.0f; }
bool instrument::isAutomatic() { return false; }
bool instrument::supportSpectralData() { return false; }
bool instrument::deviceAttached() { return false; }
bool instrument::deviceMissing() { return false; }

const char* instrument::errorText(int code)
{
    if (code >= 8001 && code <= 8015)
        return kErrorTexts[code - 8001];
    return "instrument unknown error";
}

// The base version ignores the text passed in and uses the table; a driver with its own library
// messages overrides this.
void instrument::setError(int code, const std::string&)
{
    mErrorCode = code;
    mErrorText = errorText(code);
}

std::string instrument::error() { return mErrorText; }
int instrument::errorCode() { return mErrorCode; }

void instrument::clearError()
{
    mErrorText.clear();
    mErrorCode = 0;
}

bool instrument::whiteCalibrationRequired() { return false; }
bool instrument::blackCalibrationRequired() { return false; }
bool instrument::measurementReady() { return mReady; }
void instrument::setCallback(ProgressCallback callback) { mCallback = callback; }

bool instrument::doCallback(int code)
{
    // Without a callback the measurement simply goes on; only a callback that returns false stops
    // it.
    if (!mCallback || mCallback(this, code))
        return true;
    setError(kINST_abortNow);
    mLog.printfRed("callback returned false, interrupting\n");
    return false;
}

std::string instrument::uiname() { return mUIName; }
qorVector2 instrument::hotspot() { return mHotspot; }
std::string instrument::iconPath() { return mIconPath; }

bool instrument::cancelled()
{
    if (!mtMeasure::sMEAS.isCancelled())
        return false;
    setError(kINST_aborted);
    return true;
}

bool instrument::connectedNow()
{
    // Cancelling is tested first, so a cancelled run on an unconnected device reports 8014 and not
    // 8003.
    if (cancelled())
        return false;
    if (!mConnected) {
        setError(kINST_notConnected);
        return false;
    }
    return true;
}

bool instrument::requireLibrary(const vendorLibrary& library)
{
    // Written on every call, so a library that loads at a later connect also clears the flag.
    mNoDeviceNorLibrary = !library.loaded();
    if (!mNoDeviceNorLibrary)
        return true;
    setError(kINST_notConnected);
    mLog.printf("no device: %s\n", library.loadError().c_str());
    return false;
}

bool instrument::measureLoop(XYZCol* xyz, SPECTRUM* spectrum)
{
    // Tested before the outputs and the error are cleared: a run cancelled here leaves the
    // caller's values alone and keeps error 8014.
    if (cancelled())
        return false;
    if (xyz)
        *xyz = XYZCol{0.0f, 0.0f, 0.0f};
    if (spectrum)
        *spectrum = SPECTRUM{};
    clearError();
    if (!startMeasurement())
        return false;
    mCheckCount = 0;
    for (;;) {
        // The reading is copied out before the callback gets code 1, so a callback that declines
        // then makes the result false although the outputs are already filled.
        if (mReady)
            return getMeasurement(xyz, spectrum) && doCallback(1);
        ++mCheckCount;
        if (!checkMeasurement()) {
            if (cancelled())
                return false;
            // The count includes successful checks, but only a failed one is held against the
            // limit. With a limit of 5 and every check failing, the first four are each followed
            // by callback code 0 and the fifth ends the loop, replacing any error the check had
            // stored.
            if (mCheckCount >= mCheckLimit) {
                setError(kINST_notMeasuring);
                return false;
            }
        }
        if (!doCallback(0))
            return false;
    }
}

bool instrument::readDescription(const std::map<std::string, std::string>& manifest, Description& description)
{
    description = Description{};
    const auto name = manifest.find("name");
    if (name == manifest.end() || name->second.empty())
        return false;
    description.name = name->second;
    const auto uiname = manifest.find("uiname");
    description.uiname = uiname != manifest.end() && !uiname->second.empty() ? uiname->second : description.name;
    const auto hotspot = manifest.find("hotspot");
    if (hotspot != manifest.end()) {
        const std::string& text = hotspot->second;
        const size_t comma = text.find(',');
        int x = 0, y = 0;
        // Exactly one comma and two whole integers are needed, and both must parse before the
        // hotspot is set. "12, 34" gives (12, 34); "12", "1,2,3" and "1.5,2" leave it at (0, 0),
        // and the description still counts as read.
        if (comma != std::string::npos && text.find(',', comma + 1) == std::string::npos &&
            parseInt(text.substr(0, comma), x) && parseInt(text.substr(comma + 1), y))
            description.hotspot = qorVector2{float(x), float(y)};
    }
    return true;
}

bool instrument::registerDrivers(std::span<const instrumentDriverRow> rows) { return drivers().add(rows); }

namespace {

// The drivers of earlier listings: the calibrator may still hold one of them, so they live on
// until the instruments are released, and go with the others then (dropping them from the
// list alone lost them each time the sensors were listed again).
std::vector<instrument*>& earlierDrivers()
{
    static std::vector<instrument*> drivers;
    return drivers;
}

} // namespace

std::vector<instrument*>& instrument::enumerateSupportedInstruments(const std::string& folder)
{
    // The old pointers are saved before the list is cleared, since these two lists are what
    // releaseInstruments deletes from. The returned reference is to the list itself, so its
    // contents change with the next call while the drivers stay alive.
    earlierDrivers().insert(earlierDrivers().end(), sSupportedInstruments.begin(), sSupportedInstruments.end());
    sSupportedInstruments.clear();
    const std::vector<std::string> wanted = {"def"};
    for (const auto& entry : MiscServices::getEntriesForDirectoryAtPath(folder, &wanted, true)) {
        const auto file = entry.find("filename");
        // The lister also keeps folders of other names; only "*.def" ones describe instruments.
        if (file == entry.end() || file->second.size() < 5 ||
            file->second.compare(file->second.size() - 4, 4, ".def") != 0)
            continue;
        const std::string descriptionFolder = folder + "/" + file->second;
        const std::string manifestPath = descriptionFolder + "/manifest.txt";
        std::map<std::string, std::string> manifest;
        if (!ApplicationServices::readTextFile(manifestPath.c_str(), manifest)) {
            gInstrumentLog.printf("unable to parse manifest: %s\n", manifestPath.c_str());
            continue;
        }
        Description description;
        if (!readDescription(manifest, description)) {
            gInstrumentLog.printf("unable to find 'name' manifest: %s\n", manifestPath.c_str());
            continue;
        }
        // A model without a registered driver is skipped without a log line, unlike an unreadable
        // or nameless manifest.
        instrument* driver = driverFor(description.name);
        if (!driver)
            continue;
        driver->init(description.name, description.uiname, description.hotspot, descriptionFolder + "/sensor.tif");
        sSupportedInstruments.push_back(driver);
    }
    return sSupportedInstruments;
}

// Every pointer handed out by any listing is dead after this. Clearing both lists makes a second
// call harmless.
void instrument::releaseInstruments()
{
    for (instrument* driver : sSupportedInstruments)
        delete driver;
    sSupportedInstruments.clear();
    for (instrument* driver : earlierDrivers())
        delete driver;
    earlierDrivers().clear();
}

instrument* instrument::getByUIname(const std::string& uiname)
{
    // Searches the latest listing only; of two drivers with the same shown name the first is
    // returned.
    for (instrument* driver : sSupportedInstruments)
        if (driver->uiname() == uiname)
            return driver;
    return nullptr;
}

bool instrument::connectOnDemand()
{
    // Unlike connectedNow, an open connection answers true even when the run has been cancelled.
    if (mConnected)
        return true;
    if (cancelled())
        return false;
    return connect();
}

// Raising mReady is what lets measureLoop leave its loop and copyMeasurement deliver. The fixed
// true lets a driver's checkMeasurement return this call directly.
bool instrument::finishReading(const XYZCol& xyz)
{
    mXYZ = xyz;
    mMeasuring = false;
    mReady = true;
    return true;
}

bool instrument::readSettled(int limit, bool nanSettles, const std::function<bool(XYZCol&, bool)>& readOnce)
{
    XYZCol current{0.0f, 0.0f, 0.0f};
    if (!readOnce(current, true))
        return false;
    // The limit counts repeats, so 3 allows four readings in all and 0 accepts the first one as it
    // is. Running out of repeats is no failure: the last reading is still used.
    for (int n = 0; n < limit; ++n) {
        if (cancelled())
            return false;
        XYZCol next{0.0f, 0.0f, 0.0f};
        if (!readOnce(next, false))
            return false;
        const float difference = UUPluginInstrument_SDK::mSettleDifference(current, next);
        // Each reading is compared with the one just before it, not with the first, and is kept
        // even when it ends the loop.
        current = next;
        // A NaN compares false with the threshold, so without nanSettles it leads to another
        // reading.
        if ((nanSettles && std::isnan(difference)) || difference < kSettleDeltaE)
            break;
    }
    return finishReading(current);
}

bool instrument::copyMeasurement(XYZCol* xyz, SPECTRUM* spectrum, bool withSpectrum)
{
    if (!connectedNow())
        return false;
    if (!mReady) {
        setError(kINST_measurementNotReady);
        return false;
    }
    if (xyz)
        *xyz = mXYZ;
    // mReady stays set, so the same reading can be copied again until the next start. Without
    // withSpectrum the caller's spectrum is left untouched.
    if (spectrum && withSpectrum)
        *spectrum = mSpectrum;
    return true;
}
