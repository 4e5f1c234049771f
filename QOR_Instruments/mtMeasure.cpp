// The shared measuring object and its flat functions.
#include "QOR_Instruments/mtMeasure.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "QOR_Instruments/UUPluginInstrument.h"
#include "QOR_Instruments/instrument.h"

// Carries out colour measurements one at a time against a direct driver or, when none is in use, a
// plug-in sensor. A start is followed by a reading, which checks the instrument, fetches XYZ,
// repeats after failures and shifts the chromaticity; the spectral and patch calls build on that
// reading. The measuring mutex is taken and given back by each step, while the cancel flag has a
// mutex of its own. The flat functions at the end forward to the one shared object.
mtMeasure mtMeasure::sMEAS;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

} // namespace

mtMeasure::mtMeasure() : mLog("mtMeasure"), mMeasureMutex(""), mCancelMutex("") {}

// Both the global switch and an attached driver are needed. Otherwise the callers use mSensor,
// which is why they first pass lock(true): it guarantees that one of the two is there.
bool mtMeasure::useDriver() const { return instrument::sEnabled && mInstrument; }

// Waits until a running measurement gives the mutex back. A true answer leaves it held, and as no
// guard object releases it, the caller must call unlock on every return path.
bool mtMeasure::lock(bool requireDevice)
{
    mMeasureMutex.lock();
    if (!requireDevice || useDriver() || mSensor)
        return true;
    mMeasureMutex.unlock();
    return false;
}

void mtMeasure::unlock() { mMeasureMutex.unlock(); }

void mtMeasure::setSensor(UUPluginInstrument* sensor) { mSensor = sensor; }

// The separate mutex lets another thread cancel while a measurement holds the measuring mutex. The
// measuring calls do not reset the flag, so it must be set back to false before the next start,
// which would otherwise return kINST_aborted.
void mtMeasure::setCancel(bool cancel)
{
    qorMutexLocker locker(mCancelMutex);
    mCancelled = cancel;
}

bool mtMeasure::isCancelled()
{
    qorMutexLocker locker(mCancelMutex);
    return mCancelled;
}

void mtMeasure::wait(long milliseconds)
{
    // An installed callback replaces the sleep altogether, so the length of the pause is then up
    // to it.
    if (mWaitCallback)
        mWaitCallback(mWaitCallbackData, milliseconds, true, false);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

short mtMeasure::startMeasurement(bool)
{
    if (!lock(true))
        return 1;
    if (isCancelled()) {
        unlock();
        return kINST_aborted;
    }
    mStarted = true;
    if (mMeasurementCallback)
        mMeasurementCallback(mCallbackData, "measuring", 0);
    // Asked again because the callback may have run code that cancels.
    if (isCancelled()) {
        unlock();
        return kINST_aborted;
    }
    short result = 0;
    if (useDriver()) {
        if (!mInstrument->startMeasurement()) {
            mLastError = mInstrument->error();
            result = 1;
        }
    } else if (mSensor->mStartMeasurement() != 0) {
        result = 1;
    }
    unlock();
    return result;
}

long mtMeasure::checkPlugin()
{
    // A busy instrument is asked again after a short pause, never back to back, and not
    // for ever: a device that stays busy past the bound counts as a failed attempt.
    const Clock::time_point start = Clock::now();
    for (;;) {
        const long result = mSensor->mCheckMeasurement();
        if (result != kINST_measurementNotReady)
            return result;
        // Asked before and after the pause, so a cancel made during it is answered without another
        // poll.
        if (isCancelled())
            return kINST_aborted;
        // Tested after a poll, so even a bound of 0 gives the plug-in one chance to answer.
        if (secondsSince(start) * 1000.0 >= double(mBusyBoundMilliseconds))
            return kINST_measurementNotReady;
        wait(kBusyPollMilliseconds);
        if (isCancelled())
            return kINST_aborted;
    }
}

// Makes up to mRetries attempts, each a check followed by a fetch, and holds the measuring mutex
// throughout, pauses included. A failure returns the last attempt's code. With mRetries at 0
// nothing is tried and the result is 0 with measured false, so callers have to look at measured as
// well as the result.
short mtMeasure::getMeasurement(XYZCol* xyz, bool* measured)
{
    if (!lock(true))
        return 1;
    if (isCancelled()) {
        unlock();
        return kINST_aborted;
    }
    logz timing("MEAS_TIME");
    const Clock::time_point start = Clock::now();
    std::string notes;
    bool made = false;
    if (measured)
        *measured = false;
    long result = 0;
    int attempt = 0;
    while (attempt < mRetries) {
        // Why a direct driver's check failed: its fetch then only says that no reading is
        // ready, which is not what the user needs to know (an instrument that is gone, one
        // that did not answer in time).
        std::string checkError;
        if (useDriver()) {
            const bool checked = mInstrument->checkMeasurement();
            result = checked                                          ? 0L
                     : mInstrument->errorCode() == kINST_notMeasuring ? long(kINST_notMeasuring)
                                                                      : long(kINST_notConnected);
            if (!checked)
                checkError = mInstrument->error();
        } else {
            result = checkPlugin();
        }
        if (isCancelled()) {
            unlock();
            return kINST_aborted;
        }
        if (result == kINST_notMeasuring)
            mLog.printf("mCheckMeasurement , not measuring...\n");
        else if (result)
            mLog.printf("mCheckMeasurement error: %ld\n", result);
        // The fetch runs even after a failed check. A driver's good fetch leaves the check's error
        // in result, so both must succeed; a plug-in's fetch result replaces that of its check.
        if (useDriver()) {
            if (!mInstrument->getMeasurement(xyz, nullptr))
                result = kINST_measurementNotReady;
        } else {
            result = mSensor->mGetMeasurement(xyz, nullptr);
        }
        if (isCancelled()) {
            unlock();
            return kINST_aborted;
        }
        if (result == 0) {
            // A good reading leaves no earlier failure's text for a later failure to show.
            mLastError.clear();
            made = true;
            break;
        }
        if (useDriver())
            mLastError = checkError.empty() ? mInstrument->error() : checkError;
        if (mMeasurementCallback)
            mMeasurementCallback(mCallbackData, "measuring", 3);
        mLog.printf("measuring again after error: %ld, retry=%d\n", result, attempt + 1);
        // The pause also follows the last failed attempt: with 4 retries of 500 ms, a dead
        // instrument costs about 2 seconds of pauses before the error is returned.
        wait(mRetryDelay);
        if (isCancelled()) {
            unlock();
            return kINST_aborted;
        }
        ++attempt;
    }
    if (!made) {
        mLog.printf("measurement error %ld, stopping...\n", result);
        notes += "(error!(" + std::to_string(result) + ") ";
        unlock();
        timing.printf("%.3f s %s\n", secondsSince(start), notes.c_str());
        return short(result);
    }

    if (measured)
        *measured = true;
    // Shifts x and y while keeping the luminance Y. For XYZ 40, 40, 20 the sum is 100 and x and y
    // are 0.4; a shift of 0.01 in x gives 0.41, hence XYZ 41, 40, 19. A reading whose sum or
    // shifted y is zero stays as it is, which avoids the division.
    const xyColor shift = mxyCorrection;
    if (xyz && (shift.x != 0.0f || shift.y != 0.0f)) {
        const double sum = double(xyz->X) + double(xyz->Y) + double(xyz->Z);
        if (sum != 0.0) {
            const double x = double(xyz->X) / sum + double(shift.x);
            const double y = double(xyz->Y) / sum + double(shift.y);
            const double Y = xyz->Y;
            if (y != 0.0)
                *xyz = XYZCol{float(x * Y / y), float(Y), float((1.0 - x - y) * Y / y)};
        }
    }
    if (xyz)
        notes += " (" + std::to_string(attempt + 1) + " tries) (XYZ=" + std::to_string(xyz->X) + "," +
                 std::to_string(xyz->Y) + "," + std::to_string(xyz->Z) + ") ";
    if (isCancelled()) {
        unlock();
        return kINST_aborted;
    }
    if (mMeasurementCallback) {
        const double timeout = useDriver() ? mInstrument->suspectedTimeout() : mSensor->suspectedTimeout();
        // The time counts from the first attempt, with failed ones and their pauses. A good
        // reading that took longer than the instrument's timeout is thus reported as 3, though the
        // function still returns 0.
        const int code = secondsSince(start) > timeout ? 3 : (mStarted ? 1 : -1);
        mMeasurementCallback(mCallbackData, "measuring", code);
    }
    unlock();
    timing.printf("%.3f s %s\n", secondsSince(start), notes.c_str());
    return 0;
}

// Call it only while holding the mutex from lock(true), since without a driver it uses mSensor
// unchecked.
bool mtMeasure::supportsSpectra()
{
    return useDriver() ? mInstrument->supportSpectralData() : mSensor->mHasFeature(147);
}

// Takes the XYZ reading first and fetches the spectrum only when that succeeded. The mutex is
// released between the steps because each inner call takes it for itself.
short mtMeasure::getMeasurement(XYZCol* xyz, bool* measured, SPECTRUM* spectrum)
{
    bool made = false;
    if (const short result = getMeasurement(xyz, &made)) {
        if (measured)
            *measured = made;
        return result;
    }
    if (measured)
        *measured = made;
    if (!made)
        return 0;
    if (!lock(true))
        return 1;
    const bool spectra = supportsSpectra();
    unlock();
    if (!spectra) {
        // Zero start, end and interval mark an empty spectrum; lacking spectral support is no
        // error here.
        if (spectrum)
            spectrum->start = spectrum->end = spectrum->interval = 0;
        return 0;
    }
    return getSpectralMeasurement(spectrum);
}

short mtMeasure::getSpectralMeasurement(SPECTRUM* spectrum)
{
    if (!lock(true))
        return 1;
    // Cleared before the support test, so an instrument without spectra leaves no old values
    // behind.
    if (spectrum)
        *spectrum = SPECTRUM{};
    long result;
    if (useDriver())
        result = !mInstrument->supportSpectralData()              ? long(kINST_notSupported)
                 : mInstrument->getMeasurement(nullptr, spectrum) ? 0L
                                                                  : long(kINST_measurementNotReady);
    else
        result = !mSensor->mHasFeature(147) ? long(kINST_notSupported) : mSensor->mGetMeasurement(nullptr, spectrum);
    unlock();
    return short(result);
}

short mtMeasure::getSensorMessage(Patch_def* patch, short* message)
{
    short dummy = 0;
    if (!message)
        message = &dummy;
    *message = 0;
    if (!patch)
        return 0;
    bool measured = false;
    short result = 0;
    // These passes come on top of the attempts inside getMeasurement: with 4 retries a failing
    // instrument is tried up to 16 times, with about 10 seconds of pauses at 500 ms each. A later
    // success overwrites the message 5 of an earlier pass with 4.
    for (int pass = 0; pass < mRetries; ++pass) {
        result = getMeasurement(&patch->xyz, &measured);
        if (result)
            *message = 5;
        if (result == 0 && measured) {
            *message = 4;
            break;
        }
        wait(mRetryDelay);
    }
    // Emptied before the early returns, so a spectrum from an earlier patch is not taken for this
    // one's.
    patch->spectrum.start = patch->spectrum.end = patch->spectrum.interval = 0;
    if (!(result == 0 && measured))
        return result;
    if (!lock(true))
        return 1;
    const bool spectra = supportsSpectra();
    unlock();
    if (!spectra)
        return 0;
    const short code = getSpectralMeasurement(&patch->spectrum);
    patch->spectralXYZ = patch->xyz;
    return code;
}

short MT_StartMeasurement(bool) { return mtMeasure::sMEAS.startMeasurement(false); }
short MT_GetMeasurement(XYZCol* xyz, bool* measured) { return mtMeasure::sMEAS.getMeasurement(xyz, measured); }
short MT_GetMeasurement(XYZCol* xyz, bool* measured, SPECTRUM* spectrum)
{
    return mtMeasure::sMEAS.getMeasurement(xyz, measured, spectrum);
}
short MT_GetDeviceMessage(Patch_def* patch, short* message)
{
    return mtMeasure::sMEAS.getSensorMessage(patch, message);
}
short MT_SetxyCorrection(xyColor correction)
{
    mtMeasure::sMEAS.mxyCorrection = correction;
    return 0;
}
void MT_SetWhitePointforConv(const XYZCol* white)
{
    if (white)
        mtMeasure::sMEAS.mWhitePoint = *white;
}
void MT_SetCancel(bool cancel) { mtMeasure::sMEAS.setCancel(cancel); }
