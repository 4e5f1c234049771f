// Reading and checking the calibration targets of a display profile.
#include "QOR_Display/pQORTag.h"

#include "Profiling/DisplayServices.h"
#include "Profiling/deltaE.h"
#include "Profiling/lcms.h"
#include "Profiling/lcms_direct.h"
#include "QOR_Display/displayParamsLookup.h"
#include "foundation/MiscServices.h"
#include "foundation/utils.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

// Loads the key/value text of a display profile's private tag into a map and answers typed
// questions about it. Both constructors end in read(), one from a given path and the other from
// the path found for a display ID, and tagRead keeps the outcome for later calls. The typed
// getters go through get() and record a caller-chosen error code when a key is missing. The
// calibration checks build on those getters, and doesProfileMatch() runs them in sequence, turning
// the first failure into a status text. Error code, text and line are shared state that the next
// lookup overwrites, so read them right after the call they belong to.
pQORTag::pQORTag(const std::string& profilePath) : path(profilePath), mLog("pQORTag", "", true, "magenta", 0)
{
    tagRead = read();
}

pQORTag::pQORTag(uint32_t id) : displayID(static_cast<int32_t>(id)), mLog("pQORTag", "", true, "magenta", 0)
{
    // The ID has to be turned into an index first, because the profile path is looked up by index.
    // Both early returns leave tagRead false and path empty, so later get() calls find nothing.
    const int32_t index = DisplayServices::findDisplayIndexFromID(id);
    if (index < 0) {
        setError(kInvalidDisplayID);
        return;
    }
    char buffer[1024] = {0};
    if (gCMS.lcms_GetSystemProfilePath(index, buffer) != 0) {
        setError(kInvalidProfile);
        return;
    }
    path = buffer;
    tagRead = read();
}

std::string pQORTag::errorTextOf(int code)
{
    // The position in this table is the error code, so the rows must stay in the order of the
    // errors enum: row 9 is the text of kWhitePointMismatch. A new code needs its row at the same
    // position.
    static const char* const kTexts[] = {"",
                                         "Invalid display ID",
                                         "No pQOR tag found in the profile",
                                         "Invalid profile at the selected path",
                                         "Bad pQOR data in the profile",
                                         "No pQOR data in the profile",
                                         "No viewBooth matching signature in the profile",
                                         "No white point signature in the profile",
                                         "No white point target in the profile",
                                         "White point mismatch in the profile",
                                         "Invalid white point code in the profile",
                                         "Invalid illuminant in the profile",
                                         "No validation date in the profile",
                                         "No whiteAfterCalibY signature in the profile",
                                         "Out of range achieved luminance in the profile",
                                         "No deltas signature in the profile",
                                         "Average delta too high in the profile",
                                         "Maximum delta too high in the profile"};
    // The size is taken from the table itself, so negative codes and codes past the last row get
    // the general text below instead of reading outside the array.
    if (code >= 0 && code < static_cast<int>(sizeof kTexts / sizeof kTexts[0]))
        return kTexts[code];
    return "Unknow error for profile";
}

// Code, text and line are set together so that they agree. Code 0 has an empty text, which clears
// the line and logs nothing; the other codes also write the line to the log.
void pQORTag::setError(int code)
{
    errorCode = code;
    errorText = errorTextOf(code);
    // The ID is added because this error arises before a path is known, so the path part of the
    // line is empty and cannot tell which display was meant.
    if (code == kInvalidDisplayID)
        errorText += std::to_string(displayID);
    if (errorText.empty()) {
        errorLine.clear();
        return;
    }
    errorLine = errorText + ":" + path + "\n";
    mLog.printfRed("%s", errorLine.c_str());
}

bool pQORTag::read()
{
    // Old errors and values are dropped before the profile is opened, so a failed read does not
    // leave the content of an earlier one behind. The result is only returned here; the
    // constructors store it in tagRead.
    setError(kNoError);
    values.clear();
    lcms_direct profile;
    if (!profile.read(path.c_str())) {
        setError(kInvalidProfile);
        return false;
    }
    if (!profile.getPQORContent(values)) {
        setError(kNoData);
        return false;
    }
    return true;
}

bool pQORTag::get(const std::string& key, std::string& value)
{
    if (!tagRead)
        return false;
    // A lookup on a loaded tag starts from a clean error state, so a code seen afterwards belongs
    // to this lookup. When no tag was read, the function returns earlier and keeps the error that
    // explains why.
    setError(kNoError);
    const auto it = values.find(key);
    if (it == values.end())
        return false;
    value = it->second;
    return true;
}

namespace {

// A tag value read through convert into out; false, with the error set and out untouched,
// when the tag has no such key.
template <class T, class Convert>
bool getConvertedTagValue(pQORTag& tag, const std::string& key, T& out, int error, Convert convert)
{
    std::string v;
    if (!tag.get(key, v)) {
        tag.setError(error);
        return false;
    }
    out = convert(v);
    return true;
}

} // namespace

bool pQORTag::getString(const std::string& key, std::string& out, int error)
{
    return getConvertedTagValue(*this, key, out, error, [](const std::string& v) { return v; });
}

// Fixed-size variant for the character arrays of the calibration record. A missing key leaves the
// buffer as it was, while a null buffer or a size of 0 still reports whether the key exists.
bool pQORTag::getOldString(const std::string& key, char* out, size_t size, int error)
{
    std::string v;
    if (!getString(key, v, error))
        return false;
    if (out && size > 0) {
        // One byte is kept for the terminator, so longer values are cut: with size 4, "abcdef" is
        // stored as "abc".
        const size_t n = std::min(v.size(), size - 1);
        std::memcpy(out, v.data(), n);
        out[n] = 0;
    }
    return true;
}

bool pQORTag::getInt(const std::string& key, int32_t& out, int error)
{
    return getConvertedTagValue(*this, key, out, error, [](const std::string& v) { return uiUtils::string2Int(v); });
}

bool pQORTag::getUInt(const std::string& key, uint32_t& out, int error)
{
    // The text is parsed as a signed number and then cast, so "-1" becomes 4294967295.
    // loadCalibData() casts back to int32_t and gets -1 again.
    return getConvertedTagValue(*this, key, out, error,
                                [](const std::string& v) { return static_cast<uint32_t>(uiUtils::string2Int(v)); });
}

bool pQORTag::getBool(const std::string& key, bool& out, int error)
{
    // The comparison is exact: "1", "true" and "TRUE" count as true, and other texts such as
    // "True" or "yes" read as false without an error.
    return getConvertedTagValue(*this, key, out, error,
                                [](const std::string& v) { return v == "1" || v == "true" || v == "TRUE"; });
}

bool pQORTag::getFloat(const std::string& key, float& out, int error)
{
    return getConvertedTagValue(*this, key, out, error, [](const std::string& v) { return uiUtils::string2Float(v); });
}

bool pQORTag::getDouble(const std::string& key, double& out, int error)
{
    return getConvertedTagValue(*this, key, out, error,
                                [](const std::string& v) { return double(uiUtils::string2Float(v)); });
}

// Fills the whole record from the tag and tolerates missing keys. The getters' results do not
// affect the return value, and since lookups reset the error, the code left at the end is that of
// the last key read, "maximumDeltaE".
int pQORTag::loadCalibData(CalibTargetData& d)
{
    if (!tagRead)
        return 1;
    // Zeroing first gives missing keys a defined value, because the getters leave their output
    // alone when they fail. It requires the record to stay plain data; a member with a
    // constructor, such as std::string, would be corrupted.
    std::memset(&d, 0, sizeof d);
    getInt("version", d.version, kNoData);
    getOldString("dateTimeUTC", d.dateTimeUTC, sizeof d.dateTimeUTC, kBadData);
    getDouble("dateTime", d.dateTime, kBadData);
    getOldString("displayName", d.displayName, sizeof d.displayName, kBadData);
    getOldString("displaySerialNumber", d.displaySerialNumber, sizeof d.displaySerialNumber, kBadData);
    getOldString("monitorPlugin", d.monitorPlugin, sizeof d.monitorPlugin, kBadData);
    getInt("whiteGammaCode", d.whiteGammaCode, kBadData);
    getFloat("whiteGammaValue", d.whiteGammaValue, kBadData);
    getInt("whiteColTempCode", d.whiteColTempCode, kBadData);
    // Booth and lamp are optional: kNoError as the failure code means that a missing key logs
    // nothing and leaves an empty string.
    getOldString("whiteTargetBooth", d.whiteTargetBooth, sizeof d.whiteTargetBooth, kNoError);
    getOldString("whiteTargetLamp", d.whiteTargetLamp, sizeof d.whiteTargetLamp, kNoError);
    getBool("whiteDoMaxLuminance", d.whiteDoMaxLuminance, kBadData);
    getFloat("whiteTargetx", d.whiteTargetx, kBadData);
    getFloat("whiteTargety", d.whiteTargety, kBadData);
    getFloat("whiteTargetY", d.whiteTargetY, kBadData);
    for (auto [key, field] : {std::pair{"whiteOriginR", &d.whiteOriginR}, std::pair{"whiteOriginG", &d.whiteOriginG},
                              std::pair{"whiteOriginB", &d.whiteOriginB}}) {
        *field = 100;
        getFloat(key, *field, kBadData);
    }
    getFloat("lutEndPointR", d.lutEndPointR, kBadData);
    getFloat("lutEndPointG", d.lutEndPointG, kBadData);
    getFloat("lutEndPointB", d.lutEndPointB, kBadData);
    getFloat("whiteAdjustR", d.whiteAdjustR, kBadData);
    getFloat("whiteAdjustG", d.whiteAdjustG, kBadData);
    getFloat("whiteAdjustB", d.whiteAdjustB, kBadData);
    // A stored adjustment of exactly -1 is replaced by 0, so users of the record see no adjustment
    // value of -1.
    for (float* a : {&d.whiteAdjustR, &d.whiteAdjustG, &d.whiteAdjustB})
        if (*a == -1.0f)
            *a = 0;
    getFloat("whiteBeforeCalibX", d.whiteBeforeCalibX, kBadData);
    getFloat("whiteBeforeCalibY", d.whiteBeforeCalibY, kBadData);
    getFloat("whiteBeforeCalibZ", d.whiteBeforeCalibZ, kBadData);
    getFloat("whiteAfterCalibX", d.whiteAfterCalibX, kBadData);
    getFloat("whiteAfterCalibY", d.whiteAfterCalibY, kBadData);
    getFloat("whiteAfterCalibZ", d.whiteAfterCalibZ, kBadData);
    getBool("blackDoRelative", d.blackDoRelative, kBadData);
    getBool("blackUseContrast", d.blackUseContrast, kBadData);
    getFloat("blackContrastRatio", d.blackContrastRatio, kBadData);
    getBool("blackDoMinLuminance", d.blackDoMinLuminance, kBadData);
    getFloat("blackTargetx", d.blackTargetx, kBadData);
    getFloat("blackTargety", d.blackTargety, kBadData);
    getFloat("blackTargetY", d.blackTargetY, kBadData);
    getFloat("blackBeforeCalibX", d.blackBeforeCalibX, kBadData);
    getFloat("blackBeforeCalibY", d.blackBeforeCalibY, kBadData);
    getFloat("blackBeforeCalibZ", d.blackBeforeCalibZ, kBadData);
    getFloat("blackAfterCalibX", d.blackAfterCalibX, kBadData);
    getFloat("blackAfterCalibY", d.blackAfterCalibY, kBadData);
    getFloat("blackAfterCalibZ", d.blackAfterCalibZ, kBadData);
    for (auto [key, field] :
         {std::pair{"DDC_brightness", &d.DDC_brightness}, std::pair{"DDC_contrast", &d.DDC_contrast},
          std::pair{"DDC_redGain", &d.DDC_redGain}, std::pair{"DDC_greenGain", &d.DDC_greenGain},
          std::pair{"DDC_blueGain", &d.DDC_blueGain}, std::pair{"DDC_hasSpecialFeatures", &d.DDC_hasSpecialFeatures},
          std::pair{"DDC_useSpecialFeatures", &d.DDC_useSpecialFeatures}}) {
        // The record holds signed fields while the getter wants an unsigned one, hence the
        // temporary. It is copied back only when the key was found, so a missing key leaves the
        // field at 0.
        uint32_t v = static_cast<uint32_t>(*field);
        if (getUInt(key, v, kBadData))
            *field = static_cast<int32_t>(v);
    }
    getFloat("lastMeasuredWhiteX", d.lastMeasuredWhiteX, kBadData);
    getFloat("lastMeasuredWhiteY", d.lastMeasuredWhiteY, kBadData);
    getOldString("lastValidationDateTimeUTC", d.lastValidationDateTimeUTC, sizeof d.lastValidationDateTimeUTC,
                 kBadData);
    getFloat("averageDeltaE", d.averageDeltaE, kBadData);
    getFloat("maximumDeltaE", d.maximumDeltaE, kBadData);
    return 0;
}

// Compares the tag's white point with a target text whose prefix selects the kind of comparison.
// The colour code and the x and y targets are read before the prefix is looked at, so a tag
// lacking one of them fails even for targets that compare the code alone.
bool pQORTag::matchWhitePoint(const std::string& target)
{
    int32_t code = 0;
    float x = 0, y = 0;
    if (!getInt("whiteColTempCode", code, kNoWhitePointSignature))
        return false;
    if (!getFloat("whiteTargetx", x, kNoWhitePointTarget) || !getFloat("whiteTargety", y, kNoWhitePointTarget))
        return false;
    char word[112] = {0};
    int kelvin = 0;
    float wx = 0, wy = 0;
    // The width 111 leaves room for the terminator in the 112-byte buffer; keep the two in step.
    // Reading stops at white space, so the name must be a single word.
    if (std::sscanf(target.c_str(), "dStandard: %111s", word) == 1) {
        const std::string w = word;
        int expected = 0;
        if (w == "D50")
            expected = 1;
        else if (w == "D55")
            expected = 2;
        else if (w == "D65")
            expected = 3;
        else if (w == "P3")
            expected = 4;
        else if (w == "native")
            expected = 6;
        else {
            // A word that is not a standard name is taken as the short code of a viewing booth.
            // For "JLD" the tag's booth must be one whose code is "JLD", and its colour code must
            // be 1, the same as for D50.
            std::string booth;
            if (!getString("whiteTargetBooth", booth, kNoViewBoothSignature))
                return false;
            if (displayParamsGetViewboothCode(booth) != w) {
                setError(kNoViewBoothSignature);
                return false;
            }
            expected = 1;
        }
        if (code == expected)
            return true;
        setError(kInvalidWhitePointCode);
        return false;
    }
    if (std::sscanf(target.c_str(), "kelvin: %d", &kelvin) == 1) {
        float ex = 0, ey = 0;
        // These two temperatures have fixed coordinates; the others are computed by K2xy().
        if (kelvin == 6500) {
            ex = 0.3127f;
            ey = 0.329f;
        } else if (kelvin == 5000) {
            ex = 0.3457f;
            ey = 0.3585f;
        } else {
            K2xy(static_cast<float>(kelvin), &ex, &ey);
        }
        // Coordinates are compared as whole ten-thousandths with the rest cut off, not rounded.
        // For 5000 K the expected x of 0.3457 gives 3457; a tag value of 0.34575 also gives 3457
        // and matches, while 0.3460 does not.
        const auto scaled = [](float v) { return static_cast<long>(v * 10000.0f); };
        if (scaled(x) == scaled(ex) && scaled(y) == scaled(ey))
            return true;
        setError(kWhitePointMismatch);
        return false;
    }
    if (std::sscanf(target.c_str(), "whitePoint: (%f, %f)", &wx, &wy) == 2) {
        setError(kWhitePointMismatch);
        return false;
    }
    setError(kInvalidIlluminant);
    return false;
}

// Tells whether the last validation is less than the given number of days old. An outdated profile
// gives false with no error code, whereas a missing or unreadable date sets kNoValidationDate.
bool pQORTag::profileNotExpired(int days)
{
    std::string date;
    if (!getString("lastValidationDateTimeUTC", date, kNoValidationDate))
        return false;
    std::tm then{};
    // All six fields must be read; a shorter text, or an empty one, counts as having no validation
    // date.
    if (std::sscanf(date.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &then.tm_year, &then.tm_mon, &then.tm_mday, &then.tm_hour,
                    &then.tm_min, &then.tm_sec) != 6) {
        setError(kNoValidationDate);
        return false;
    }
    // std::tm counts years from 1900 and months from 0, so the year 2000 becomes 100 and March
    // becomes 2.
    then.tm_year -= 1900;
    then.tm_mon -= 1;
    then.tm_isdst = 0;
    const std::time_t nowSeconds = std::time(nullptr);
    std::tm now{};
    gmtime_r(&nowSeconds, &now);
    now.tm_isdst = 0;
    // Both calendar times are UTC; converting both the same way keeps their difference.
    const double elapsed = std::difftime(timegm(&now), timegm(&then));
    // The limit itself is excluded: with 30 days the age must be below 2592000 seconds, and a
    // profile exactly that old has expired.
    return elapsed < static_cast<double>(days) * 86400.0;
}

bool pQORTag::luminanceWithin(float low, float high)
{
    float Y = 0;
    if (!getFloat("whiteAfterCalibY", Y, kNoLuminanceSignature))
        return false;
    // A negative reading is treated as 0 before the comparison.
    if (Y < 0)
        Y = 0;
    // The lower bound is exclusive and the upper inclusive: for 80 to 120, a value of 80 fails
    // while 80.5 and 120 pass.
    if (low < Y && Y <= high)
        return true;
    setError(kLuminanceOutOfRange);
    return false;
}

namespace {

// Whether the tag's value of key is at most limit: false, with the error missing when
// there is no such value and tooHigh when it is above the limit.
bool tagValueAtMost(pQORTag& tag, const char* key, float limit, int missing, int tooHigh)
{
    float v = 0;
    if (!tag.getFloat(key, v, missing))
        return false;
    if (v <= limit)
        return true;
    tag.setError(tooHigh);
    return false;
}

} // namespace

bool pQORTag::averageDeltaWithinTolerance(float limit)
{
    return tagValueAtMost(*this, "averageDeltaE", limit, kNoDeltasSignature, kAverageDeltaTooHigh);
}

bool pQORTag::maximumDeltaWithinTolerance(float limit)
{
    return tagValueAtMost(*this, "maximumDeltaE", limit, kNoDeltasSignature, kMaximumDeltaTooHigh);
}

// The status gives the short reason for the user, while errorCode keeps the finer cause from the
// failed check. Without a loaded tag the function returns false and leaves status as the caller
// passed it.
bool pQORTag::doesProfileMatch(const std::string& target, int days, float low, float high, float averageLimit,
                               float maximumLimit, std::string& status)
{
    if (!tagRead)
        return false;
    if (!matchWhitePoint(target)) {
        status = "Failed White Point.";
        return false;
    }
    if (!profileNotExpired(days)) {
        status = "Profile Expired. Over " + std::to_string(days) + " days old.";
        return false;
    }
    if (!luminanceWithin(low, high)) {
        status = "Luminance Off by more than 20%.";
        return false;
    }
    if (!averageDeltaWithinTolerance(averageLimit)) {
        status = "Gray Balance Delta Average Failed.";
        return false;
    }
    if (!maximumDeltaWithinTolerance(maximumLimit)) {
        status = "Gray Balance Delta Maximum Failed.";
        return false;
    }
    status = "Display Calibrated";
    return true;
}

// A result of 0 can also mean a calibration made just now; errorCode tells the two apart, as it is
// 0 when the date was found.
int pQORTag::getElapsedTimeSinceCalibration()
{
    std::string date;
    if (!getString("dateTimeUTC", date, kNoValidationDate))
        return 0;
    return MiscServices::getDateTimeElapsed(date);
}
