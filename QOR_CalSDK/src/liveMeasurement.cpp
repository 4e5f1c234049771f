// The live state of a measuring run: the colours, texts and progress the calibration
// thread writes and the user interface reads under the record's lock, the grey, native
// and primary collections of the calibration thread, and the progress push to the
// registered callbacks.
#include "Profiling/xyz.h"
#include "QOR_CalSDK/src/calibratorPatchWindow.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Instruments/mtMeasure.h"
#include "foundation/ApplicationServices.h"

namespace {

// Counted in bytes, as std::string does; a hyphen added at a break comes on top of it.
constexpr size_t kWrapWidth = 35;
// Whites collected once the grey ramp holds this many levels close the collection.
constexpr size_t kGreysBeforeClosingWhite = 11;

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Limits the top only: 300 becomes 255, while a negative channel passes through as it is.
liveMeasurement::rgbColor clampedAbove(const liveMeasurement::rgbColor& color)
{
    liveMeasurement::rgbColor c = color;
    c.r = c.r > 255.0f ? 255.0f : c.r;
    c.g = c.g > 255.0f ? 255.0f : c.g;
    c.b = c.b > 255.0f ? 255.0f : c.b;
    return c;
}

// Exact float comparison works here because the calibrator stores channels truncated to whole
// numbers, and the setters cap them at 255.
bool isColor(const liveMeasurement::rgbColor& c, float r, float g, float b) { return c.r == r && c.g == g && c.b == b; }

} // namespace

void liveMeasurement::init(qorDisplay* display, int32_t processType, bool deGammaAfterCalibration)
{
    mDisplay = display;
    mProcessType = processType;
    mDeGammaAfterCalibration = deGammaAfterCalibration;
    reset();
}

// Clears the texts, the XYZ values and the sequence start, and sets both colours to white. The
// error text, the patch index and count, and the grey, native and primary collections keep their
// contents.
void liveMeasurement::reset()
{
    {
        qorMutexLocker hold(mLock);
        mInfo.clear();
    }
    {
        qorMutexLocker hold(mLock);
        mDetails.clear();
    }
    for (int i = 0; i < 3; ++i)
        mLastXYZ[i] = mNextXYZ[i] = 0;
    mSequenceStart = 0;
    // Both setters take mLock themselves, so they are called with no lock held here.
    setNextColor(rgbColor{255, 255, 255});
    setLastColor(rgbColor{255, 255, 255});
}

void liveMeasurement::setNextColor(const rgbColor& color)
{
    qorMutexLocker hold(mLock);
    mNextColor = clampedAbove(color);
}

void liveMeasurement::setLastColor(const rgbColor& color)
{
    qorMutexLocker hold(mLock);
    mLastColor = clampedAbove(color);
}

liveMeasurement::rgbColor liveMeasurement::nextColor()
{
    qorMutexLocker hold(mLock);
    return mNextColor;
}

void liveMeasurement::setInfo(const std::string& text)
{
    qorMutexLocker hold(mLock);
    mInfo = text;
}

std::string liveMeasurement::info()
{
    qorMutexLocker hold(mLock);
    return mInfo;
}

std::string liveMeasurement::details()
{
    qorMutexLocker hold(mLock);
    return mDetails;
}

std::string liveMeasurement::processTypeInfo()
{
    qorMutexLocker hold(mLock);
    return mProcessTypeInfo;
}

std::string liveMeasurement::wrapErrorText(const std::string& text)
{
    std::string out;
    std::string rest = text;
    // Breaks fall at fixed positions, not at spaces. A text of exactly 35 bytes stays on one line,
    // and 80 bytes give lines of 35, 35 and 10. The loop leaves at least one byte in the rest, so
    // a wrapped text does not end in a line break.
    while (rest.size() > kWrapWidth) {
        const std::string head = rest.substr(0, kWrapWidth);
        rest.erase(0, kWrapWidth);
        out += head;
        if (isAsciiLetter(head.back()) && rest.size() > 1 && isAsciiLetter(rest.back()))
            out += '-';
        out += '\n';
    }
    return out + rest;
}

// Other texts, such as "completed" or a failure's own reason, are stored word for word and
// unwrapped. Only the generic error word is replaced by the instrument's text, so after a failure
// a reader can't count on finding "error" here.
void liveMeasurement::setError(const std::string& text)
{
    qorMutexLocker hold(mLock);
    mError = text;
    // Returns before the instrument's last error is looked at, so a cancel stays "cancelled" even
    // if the instrument also reported something.
    if (text == "cancelled") {
        mInfo = "cancelled by User";
        return;
    }
    if (text != "error" && text != "Error")
        return;
    // Without an instrument text the generic word stays: an empty error would let a
    // watcher take the failed run for one still running.
    const std::string instrumentText = mtMeasure::sMEAS.mLastError;
    if (!instrumentText.empty())
        mError = wrapErrorText(instrumentText);
}

void liveMeasurement::setLastXYZ(const float xyz[3])
{
    qorMutexLocker hold(mLock);
    for (int i = 0; i < 3; ++i)
        mLastXYZ[i] = xyz[i];
}

void liveMeasurement::setNextXYZ(const float xyz[3])
{
    qorMutexLocker hold(mLock);
    for (int i = 0; i < 3; ++i)
        mNextXYZ[i] = xyz[i];
}

void liveMeasurement::setPatchIndex(int32_t index)
{
    qorMutexLocker hold(mLock);
    mPatchIndex = index;
}

void liveMeasurement::setPatchCount(int32_t count)
{
    qorMutexLocker hold(mLock);
    mPatchCount = count;
}

void liveMeasurement::setSequenceStart(int64_t start)
{
    qorMutexLocker hold(mLock);
    mSequenceStart = start;
}

// Copies the fields under a single hold of the lock, so callers can use them afterwards without
// it. Index and count are absolute; the caller subtracts sequenceStart.
liveMeasurement::progress liveMeasurement::progressSnapshot()
{
    qorMutexLocker hold(mLock);
    progress p;
    p.info = mInfo;
    p.details = mDetails;
    p.processTypeInfo = mProcessTypeInfo;
    p.index = mPatchIndex;
    p.count = mPatchCount;
    p.sequenceStart = mSequenceStart;
    return p;
}

void liveMeasurement::updateGreyForDeGamma()
{
    // Other types add no greys and write no log line here; a validation (type 2), for one, leaves
    // the collected ramp as it was.
    if (mProcessType != 1 && mProcessType != 4)
        return;
    float xyz[3];
    {
        qorMutexLocker hold(mLock);
        for (int i = 0; i < 3; ++i)
            xyz[i] = mLastXYZ[i];
    }
    rgbColor color;
    {
        qorMutexLocker hold(mLock);
        color = mLastColor;
    }
    // Done before the test for ignored patches, so a white that is not collected still updates the
    // white point's x and y.
    if (isColor(color, 255, 255, 255)) {
        float Y = 0;
        XYZ2xyY(xyz[0], xyz[1], xyz[2], &mWhitex, &mWhitey, &Y);
    }
    bool ignored = false;
    // The closed flag belongs to the display, not to this record, so reset() does not reopen the
    // collection.
    if ((mDisplay && mDisplay->mGreysClosed) || color.r != color.g || color.r != color.b) {
        // Coloured patches, and any patch after the closing, are logged as ignored but not stored.
        ignored = true;
    } else if (color.r == 255.0f && mGreys.size() >= kGreysBeforeClosingWhite) {
        // A white at the start is stored as level 255, since few levels are held yet. With ten
        // more levels the collection holds 11, and the next white closes it without replacing the
        // first. With no display there is nowhere to keep the flag: that white is skipped, but
        // later greys are still stored.
        if (mDisplay)
            mDisplay->mGreysClosed = true;
        ignored = true;
    } else {
        // Keyed by level, so measuring a level again replaces its earlier reading.
        mGreys[int(color.r)] = qorVector4{color.r, xyz[0], xyz[1], xyz[2]};
    }
    logUpdate(ignored);
}

void liveMeasurement::updatePrimaries()
{
    rgbColor color;
    float xyz[3];
    {
        qorMutexLocker hold(mLock);
        color = mLastColor;
        for (int i = 0; i < 3; ++i)
            xyz[i] = mLastXYZ[i];
    }
    // The first component is the full drive level, 255, followed by the XYZ. A colour that matches
    // none of the four below is logged but not stored.
    const qorVector4 value{255.0f, xyz[0], xyz[1], xyz[2]};
    if (isColor(color, 255, 0, 0))
        mPrimaryRed = value;
    else if (isColor(color, 0, 255, 0))
        mPrimaryGreen = value;
    else if (isColor(color, 0, 0, 255))
        mPrimaryBlue = value;
    else if (isColor(color, 255, 255, 255))
        mPrimaryWhite = value;
    logUpdate(false);
}

// Matches the same four colours as updatePrimaries but keeps them in separate fields, so a gamut
// pass does not overwrite the measured primaries.
void liveMeasurement::updateGamut()
{
    rgbColor color;
    float xyz[3];
    {
        qorMutexLocker hold(mLock);
        color = mLastColor;
        for (int i = 0; i < 3; ++i)
            xyz[i] = mLastXYZ[i];
    }
    const qorVector4 value{255.0f, xyz[0], xyz[1], xyz[2]};
    if (isColor(color, 255, 0, 0))
        mGamutRed = value;
    else if (isColor(color, 0, 255, 0))
        mGamutGreen = value;
    else if (isColor(color, 0, 0, 255))
        mGamutBlue = value;
    else if (isColor(color, 255, 255, 255))
        mGamutWhite = value;
    logUpdate(false);
}

void liveMeasurement::updateNatives()
{
    rgbColor color;
    float xyz[3];
    {
        qorMutexLocker hold(mLock);
        color = mLastColor;
        for (int i = 0; i < 3; ++i)
            xyz[i] = mLastXYZ[i];
    }
    const bool grey = color.r == color.g && color.r == color.b;
    // Unlike the calibration greys, this collection is never closed: a repeated white replaces the
    // earlier one.
    if (grey)
        mNativeGreys[int(color.r)] = qorVector4{color.r, xyz[0], xyz[1], xyz[2]};
    logUpdate(!grey);
}

void liveMeasurement::updateInfo()
{
    {
        qorMutexLocker hold(mLock);
        const bool validating = mProcessType == 2;
        mProcessTypeInfo = validating ? "Measuring..." : "...Measuring";
        mInfo = std::string(validating ? "Validating " : "Measuring ") + std::to_string(mPatchIndex) + " of " +
                std::to_string(mPatchCount);
    }
    // Called after the lock is released, because the callback's snapshot takes mLock again. It
    // runs on the calling thread, so a slow callback holds up the measuring step.
    if (qorSDKPrivate)
        qorSDKPrivate->triggerMeasurementStatusCallback();
}

void liveMeasurement::logUpdate(bool ignored)
{
    // Falls back to 0 when there is no calibrator, leaving the live process type alone to choose
    // the word.
    const int32_t calibratorType = qorSDKPrivate ? qorSDKPrivate->mProcessParameters.processType() : 0;
    const char* word = "dunno";
    // The calibrator's type 4 is tested first and wins: a patch with live type 5 is then logged as
    // "calibrate", not "native".
    if (mProcessType == 1 || calibratorType == 4)
        word = "calibrate";
    else if (mProcessType == 5)
        word = "native";
    else if (mProcessType == 6)
        word = "primaries";
    else if (mProcessType == 2)
        word = "validate";
    rgbColor color;
    float xyz[3];
    {
        qorMutexLocker hold(mLock);
        color = mLastColor;
        for (int i = 0; i < 3; ++i)
            xyz[i] = mLastXYZ[i];
    }
    ApplicationServices::appendLog("MEAS.log", "%s:(%d,%d,%d) X=%f Y=%f Z=%f %s\n", word, int(color.r), int(color.g),
                                   int(color.b), double(xyz[0]), double(xyz[1]), double(xyz[2]),
                                   ignored ? "-->IGNORED" : "");
}

void QORCalibratorPrivate::triggerMeasurementStatusCallback()
{
    // Fresh copies for each callback; the callbacks run without the lock.
    liveMeasurement& live = sharedLiveMeasurement();
    // Numbers are passed relative to the sequence start: with start 10, index 12 and count 40 the
    // callback gets 2 and 30, while the info text still reads "12 of 40".
    if (qorPatchWindowLink* window = qorPatchWindow(); window && window->hasProgressCallback()) {
        const liveMeasurement::progress p = live.progressSnapshot();
        window->progress(p.info, p.details, p.processTypeInfo, int(p.index - p.sequenceStart),
                         int(p.count - p.sequenceStart));
    }
    // Independent of the window, so progress also arrives here when there is none. It takes its
    // own snapshot, which may be newer than the window's.
    if (mAdditionalProgressCallback) {
        const liveMeasurement::progress p = live.progressSnapshot();
        mAdditionalProgressCallback(mAdditionalProgressContext, p.info, p.details, p.processTypeInfo,
                                    int(p.index - p.sequenceStart), int(p.count - p.sequenceStart));
    }
}
