// What a calibration run shares with the user interface: the live measurement record and
// its lock, the set-up status, and the records the calibrator refills for the curves and
// the result panes.
#pragma once

#include "foundation/qorGeometry.h"
#include "foundation/qorMutex.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class qorDisplay;

// The state of one measuring run, shared under its lock between the calibration thread
// and the user interface. Copies carry the values, never the lock.
class liveMeasurement {
public:
    struct rgbColor {
        float r = 0, g = 0, b = 0; // 0-255
    };

    liveMeasurement() = default;
    liveMeasurement(const liveMeasurement& other);
    liveMeasurement& operator=(const liveMeasurement& other);

    void lock() { mLock.lock(false, ""); }
    void unlock() { mLock.unlock(""); }
    // The last error text ("completed", "error", "cancelled" or a message), under the lock.
    std::string error();

    // ---- run state: each call takes the lock for its own access only ----
    // Starts a run: the display (not owned), the process type and the de-gamma option, then reset.
    void init(qorDisplay* display, int32_t processType, bool deGammaAfterCalibration);
    // Empties the texts, zeroes the XYZ values and the sequence start, both colours white.
    void reset();
    // Colours are kept on the 0-255 scale: components above 255 become 255.
    void setNextColor(const rgbColor& color);
    void setLastColor(const rgbColor& color);
    rgbColor nextColor();
    void setInfo(const std::string& text);
    std::string info();
    std::string details();
    std::string processTypeInfo();
    // "cancelled" also shows "cancelled by User"; "error" (and "Error") take the measuring
    // object's last instrument text, wrapped at 35 characters, when there is one.
    void setError(const std::string& text);
    void setLastXYZ(const float xyz[3]);
    void setNextXYZ(const float xyz[3]);
    void setPatchIndex(int32_t index);
    void setPatchCount(int32_t count);
    void setSequenceStart(int64_t start);
    // Copies of the progress values, taken together under the lock.
    struct progress {
        std::string info, details, processTypeInfo;
        int32_t index = 0, count = 0;
        int64_t sequenceStart = 0;
    };
    progress progressSnapshot();

    // ---- collection of the measured patch (calibration thread only) ----
    void updateGreyForDeGamma();
    void updatePrimaries();
    // The gamut pass's primaries, kept apart from those of the primaries pass.
    void updateGamut();
    void updateNatives();
    void updateInfo();
    // One line of "MEAS.log" for the patch just measured.
    void logUpdate(bool ignored);
    // The instrument text as the error shows it: lines of 35 characters.
    static std::string wrapErrorText(const std::string& text);

    float mWhitex = 0, mWhitey = 0;
    std::map<int, qorVector4> mGreys;
    std::map<int, qorVector4> mNativeGreys;
    std::vector<qorVector4> mDeGammaGreys;
    qorVector4 mPrimaryRed, mPrimaryGreen, mPrimaryBlue, mPrimaryWhite;
    qorVector4 mGamutRed, mGamutGreen, mGamutBlue, mGamutWhite;
    qorDisplay* mDisplay = nullptr; // not owned
    int32_t mProcessType = 0;
    rgbColor mLastColor, mNextColor;
    float mLastXYZ[3] = {0, 0, 0};
    float mNextXYZ[3] = {0, 0, 0};
    std::string mInfo;
    std::string mDetails;
    std::string mError;
    int64_t mSequenceStart = 0;
    bool mDeGammaAfterCalibration = false;
    int32_t mPatchIndex = 0, mPatchCount = 0;
    std::string mProcessTypeInfo;
    qorMutex mLock{""};

private:
    void copyValues(const liveMeasurement& other);
    // The colour and the XYZ values of the patch just measured, copied together under the lock.
    void lastReading(rgbColor& color, float xyz[3]);
};

// The one live measurement of the process.
liveMeasurement& sharedLiveMeasurement();

// Outcome of the measurement set-up process.
struct qorSetupMeasurementStatus {
    enum : int32_t { kUndecided = 2, kSuccess = 1, kMessage = 0, kError = -1 };
    int32_t mState = kUndecided;
    int32_t mMessageID = -1;
    int32_t mErrorKind = -1; // 0 the display (its connection, no profile to validate), 1 sensor connection,
                             // 2 sensor calibration, 3 exception text
    std::string mText;       // written through setText and read through text() once threads share it

    qorSetupMeasurementStatus() = default;
    qorSetupMeasurementStatus(const qorSetupMeasurementStatus& other) { *this = other; }
    qorSetupMeasurementStatus& operator=(const qorSetupMeasurementStatus& other)
    {
        if (this == &other)
            return *this;
        const std::string text = other.text();
        mState = other.mState;
        mMessageID = other.mMessageID;
        mErrorKind = other.mErrorKind;
        setText(text);
        return *this;
    }

    bool isSuccess() const { return mState == kSuccess; }
    bool isError() const { return mState == kError; }
    bool isMessage() const { return mState == kMessage; }
    int32_t messageID() const { return mMessageID; }
    // The text is written by the background connection check and the set-up steps while
    // the viewer's worker and the page read it.
    std::string text() const
    {
        std::lock_guard<std::mutex> hold(mTextLock);
        return mText;
    }
    void setText(const std::string& text)
    {
        std::lock_guard<std::mutex> hold(mTextLock);
        mText = text;
    }

private:
    mutable std::mutex mTextLock;
};

// A display's look-up tables reduced to 256 entries.
struct qorLutsArray {
    struct lutsElement {
        int32_t index = 0;
        int32_t red = 0, green = 0, blue = 0;
    };
    std::vector<lutsElement> mElements;
};

struct qorValidationReport {
    struct colorEntry {
        int32_t r = 0, g = 0, b = 0;
        float targetL = 0, targeta = 0, targetb = 0;
        float measuredL = 0, measureda = 0, measuredb = 0;
        float x = 0, y = 0, Y = 0;
        float deltaE = 0;
    };
    std::vector<colorEntry> mEntries;
    float mBlackPoint[3] = {0, 0, 0};
};

struct qorCalibrationReport {
    std::string dateTimeUTC;
    float targetLuminance = 0, achievedLuminance = 0;
    float targetx = 0, targety = 0;
    float achievedx = 0, achievedy = 0;
};

// The figures of the last HTML report made over a calibrator: the results table counts
// them, the header and the verdicts read them, and the viewer's report pane and
// calibration status copy them. The calibrator holds one (`reportValues()`); a report
// made without a calibrator fills a record of its caller's.
struct calibrationReportValues {
    std::string mCustomProfileName = "[Profile Name here]";
    std::string mTarget = "[Target]";
    int32_t mTargetLuminance = 0; // -1: the display's maximum
    float mAchievedLuminance = 0;
    std::string mAchievedTemperature = "[Achieved Temperature]";
    float mAverageDelta = 0, mMaximumDelta = 0;
    float mAverageDeltaTolerance = 1.0f, mMaximumDeltaTolerance = 2.0f;
    bool makeKXValidationReport_includeRGB = true;
    std::string mSensorStr;
    // Patches the last results table counted in its statistics: without any, nothing passed.
    int32_t mCountedPatches = 0;
};

// Handed to the viewer, which calls it when a proof is closed; there is nothing to restore.
struct AppleMainDisplayCheck {
    void checkRestoreProfile() {}
};
