// The reader of the private tag "pQOR" of display profiles: the calibration targets and
// results as key/value text, the typed getters over it, and the check of a display's
// calibration against a proof's white point, age, luminance and grey-balance limits.
#pragma once

#include "QOR_Display/CalibTargetData.h"
#include "foundation/logz.h"

#include <cstdint>
#include <map>
#include <string>

class pQORTag {
public:
    enum errors {
        kNoError = 0,
        kInvalidDisplayID = 1,
        kNoTagFound = 2,
        kInvalidProfile = 3,
        kBadData = 4,
        kNoData = 5,
        kNoViewBoothSignature = 6,
        kNoWhitePointSignature = 7,
        kNoWhitePointTarget = 8,
        kWhitePointMismatch = 9,
        kInvalidWhitePointCode = 10,
        kInvalidIlluminant = 11,
        kNoValidationDate = 12,
        kNoLuminanceSignature = 13,
        kLuminanceOutOfRange = 14,
        kNoDeltasSignature = 15,
        kAverageDeltaTooHigh = 16,
        kMaximumDeltaTooHigh = 17,
    };

    // Reads the tag of the profile at the path.
    explicit pQORTag(const std::string& profilePath);
    // Reads the tag of the display's current profile; error 1 for a display that is not
    // online.
    explicit pQORTag(uint32_t displayID);

    bool read();
    void setError(int code);
    bool get(const std::string& key, std::string& value);

    bool getString(const std::string& key, std::string& out, int error);
    bool getOldString(const std::string& key, char* out, size_t size, int error);
    bool getInt(const std::string& key, int32_t& out, int error);
    bool getUInt(const std::string& key, uint32_t& out, int error);
    bool getBool(const std::string& key, bool& out, int error);
    bool getFloat(const std::string& key, float& out, int error);
    bool getDouble(const std::string& key, double& out, int error);

    // 1 when no tag was read (the record untouched), else 0.
    int loadCalibData(CalibTargetData& data);

    bool matchWhitePoint(const std::string& target);
    bool profileNotExpired(int days);
    bool luminanceWithin(float low, float high);
    bool averageDeltaWithinTolerance(float limit);
    bool maximumDeltaWithinTolerance(float limit);
    // All checks in that order; the first that fails sets the status text.
    bool doesProfileMatch(const std::string& target, int days, float low, float high, float averageLimit,
                          float maximumLimit, std::string& status);
    // Seconds since "dateTimeUTC"; 0 (error 12) without it.
    int getElapsedTimeSinceCalibration();

    static std::string errorTextOf(int code);

    std::map<std::string, std::string> values;
    std::string path;
    int32_t displayID = 0;
    int errorCode = 0;
    std::string errorText;
    std::string errorLine;
    bool tagRead = false;

private:
    logz mLog;
};
