// What a calibration run shares with the user interface: the live measurement record and
// its lock, the set-up status, and the records the calibrator refills for the curves and
// the result panes. Until the run is built they stay in their empty state.
#pragma once

#include "foundation/qorGeometry.h"
#include "foundation/qorMutex.h"

#include <cstdint>
#include <map>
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
};

// The one live measurement of the process.
liveMeasurement& sharedLiveMeasurement();

// Outcome of the measurement set-up process.
struct qorSetupMeasurementStatus {
    enum : int32_t { kUndecided = 2, kSuccess = 1, kMessage = 0, kError = -1 };
    int32_t mState = kUndecided;
    int32_t mMessageID = -1;
    int32_t mErrorKind = -1; // 0 monitor connection, 1 sensor connection, 2 sensor calibration, 3 exception text
    std::string mText;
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

// Handed to the viewer, which calls it when a proof is closed; there is nothing to restore.
struct AppleMainDisplayCheck {
    void checkRestoreProfile() {}
};
