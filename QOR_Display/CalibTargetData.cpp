// The "key = value" text of the calibration targets.
#include "QOR_Display/CalibTargetData.h"

#include "QOR_Display/displayParamsLookup.h"
#include "foundation/MiscServices.h"
#include "platform/macmemory/MacMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Turns a calibration record into lines of text and back, and loads a record from a profile's
// private tag. Writer appends the lines to one string, which CalibTargetData_ConvertToTagData
// copies into a block for the caller. Reader searches the text from its start for each key, so the
// order of lines does not matter and an absent key gives a fallback or leaves a zeroed field. Only
// the key names tie writing to reading, so they must agree in both functions, down to the case of
// "whiteTargety" and "whiteTargetY". Writing also changes the record, which is completed on the
// way.
constexpr int16_t kMemFull = 7003;
// A long because CalibTargetData_GetFromTagData returns it as one; the value also fits the int16_t
// that the other functions narrow it to.
constexpr long kNilPtr = 7004;
constexpr uint32_t kPQORSignature = 0x70514F52; // 'pQOR'
// The longest text fields have 256 bytes, so 255 characters and a NUL just fill them; copyText
// cuts again for the shorter fields.
constexpr size_t kMaxValue = 255;

// Cuts the text to what the field can hold and ends it with a NUL: with a size of 4, "abcde" is
// stored as "abc". The size must be at least 1, since size - 1 would wrap round at 0.
void copyText(char* field, size_t size, std::string_view text)
{
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

// A text value kept on one line.
std::string oneLine(const char* text, size_t size)
{
    std::string out;
    // The size bounds the scan even when a field has no NUL. The unsigned cast below keeps bytes
    // from 0x80 up, as in UTF-8, which a signed char would turn negative and so drop.
    for (size_t i = 0; i < size && text[i]; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x20 && text[i] != 0x7F)
            out += text[i];
    return out;
}

// Collects lines in the order of the calls. line() adds a value as it stands, so free text has to
// lose its line breaks first, which text() sees to.
class Writer {
public:
    void integer(const char* key, long v) { line(key, std::to_string(v)); }
    void number(const char* key, double v)
    {
        char b[64];
        // Six decimals are kept: 0.3127 becomes "0.312700", and anything finer than a millionth is
        // rounded away.
        std::snprintf(b, sizeof b, "%lf", v);
        line(key, b);
    }
    // N comes from the array type, so the scan is bounded by the real size of the field; a plain
    // char pointer would not compile here.
    template <size_t N>
    void text(const char* key, const char (&v)[N])
    {
        line(key, oneLine(v, N));
    }
    void line(const char* key, const std::string& value) { mText += std::string(key) + " = " + value + "\n"; }
    std::string mText;
};

// Holds a view and no copy, so the text must outlive the reader.
class Reader {
public:
    explicit Reader(std::string_view text) : mText(text) {}
    // The value of the first line that starts with the key and " = ".
    bool find(const char* key, std::string& value) const
    {
        // With the separator in the match, "dateTime" does not hit the line "dateTimeUTC = ...",
        // where a "U" follows instead of the space.
        const std::string head = std::string(key) + " = ";
        size_t at = 0;
        while (at < mText.size()) {
            size_t end = mText.find('\n', at);
            // The last line needs no newline: it runs to the end of the text, and `at` then passes
            // the size and ends the loop.
            if (end == std::string_view::npos)
                end = mText.size();
            const std::string_view line = mText.substr(at, end - at);
            if (line.substr(0, head.size()) == head) {
                // The copy gives strtod and strtol the terminating NUL they need, which a piece of
                // the view does not have.
                value = std::string(line.substr(head.size(), kMaxValue));
                return true;
            }
            at = end + 1;
        }
        return false;
    }
    // The fallback stands in for a missing key only. A line whose value is no number, such as
    // "abc", gives strtod's 0.
    double number(const char* key, double fallback) const
    {
        std::string v;
        return find(key, v) ? std::strtod(v.c_str(), nullptr) : fallback;
    }
    // Goes through double, which holds every int32_t exactly, and clamps before the cast, as
    // casting an out-of-range value is undefined: "3000000000" gives 2147483647, "-3000000000"
    // gives -2147483648.
    int32_t integer(const char* key) const
    {
        const double v = number(key, 0);
        return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(v);
    }
    // Any whole number but 0 is true. Reading stops at the decimal point, so "1.000000" is true
    // and "0.5" is false.
    bool flag(const char* key, bool fallback) const
    {
        std::string v;
        return find(key, v) ? std::strtol(v.c_str(), nullptr, 10) != 0 : fallback;
    }
    // A missing key leaves the field untouched, so the caller has to clear it beforehand.
    template <size_t N>
    void text(const char* key, char (&field)[N]) const
    {
        std::string v;
        if (find(key, v))
            copyText(field, N, v);
    }

private:
    std::string_view mText;
};

} // namespace

// A second call on the same record keeps the version and date set by the first, because both are
// replaced only while they are 0.
std::string CalibTargetData_TagText(CalibTargetData* d)
{
    if (d->version == 0)
        d->version = 1;
    // The number alone decides: when it is 0, a dateTimeUTC already present is overwritten too, so
    // that both forms are stamped together.
    if (d->dateTime == 0) {
        copyText(d->dateTimeUTC, sizeof d->dateTimeUTC, MiscServices::getCurrentDateTime());
        d->dateTime = MiscServices::getCurrentDateTimeOldFashion();
    }
    Writer w;
    w.integer("version", d->version);
    w.number("dateTime", d->dateTime);
    w.text("dateTimeUTC", d->dateTimeUTC);
    w.text("displayName", d->displayName);
    w.text("displaySerialNumber", d->displaySerialNumber);
    w.text("monitorPlugin", d->monitorPlugin);
    w.integer("whiteGammaCode", d->whiteGammaCode);
    w.number("whiteGammaValue", d->whiteGammaValue);
    // The key is written only for a selected booth that serves as illuminant; otherwise the line
    // is left out and the record keeps its own booth name.
    const std::string booth = displayParamsSelectedViewBoothName();
    if (!booth.empty() && displayParamsViewBoothIsIlluminant()) {
        copyText(d->whiteTargetBooth, sizeof d->whiteTargetBooth, booth);
        w.text("whiteTargetBooth", d->whiteTargetBooth);
    }
    const std::string lamp = displayParamsSelectedLampName();
    if (!lamp.empty()) {
        copyText(d->whiteTargetLamp, sizeof d->whiteTargetLamp, lamp);
        w.text("whiteTargetLamp", d->whiteTargetLamp);
    }
    w.integer("whiteColTempCode", d->whiteColTempCode);
    w.integer("whiteDoMaxLuminance", d->whiteDoMaxLuminance ? 1 : 0);
    w.number("whiteTargetx", d->whiteTargetx);
    w.number("whiteTargety", d->whiteTargety);
    w.number("whiteTargetY", d->whiteTargetY);
    w.number("whiteOriginR", d->whiteOriginR);
    w.number("whiteOriginG", d->whiteOriginG);
    w.number("whiteOriginB", d->whiteOriginB);
    w.number("lutEndPointR", d->lutEndPointR);
    w.number("lutEndPointG", d->lutEndPointG);
    w.number("lutEndPointB", d->lutEndPointB);
    w.number("whiteAdjustR", d->whiteAdjustR);
    w.number("whiteAdjustG", d->whiteAdjustG);
    w.number("whiteAdjustB", d->whiteAdjustB);
    w.number("whiteBeforeCalibX", d->whiteBeforeCalibX);
    w.number("whiteBeforeCalibY", d->whiteBeforeCalibY);
    w.number("whiteBeforeCalibZ", d->whiteBeforeCalibZ);
    w.number("whiteAfterCalibX", d->whiteAfterCalibX);
    w.number("whiteAfterCalibY", d->whiteAfterCalibY);
    w.number("whiteAfterCalibZ", d->whiteAfterCalibZ);
    w.integer("blackDoRelative", d->blackDoRelative ? 1 : 0);
    w.integer("blackUseContrast", d->blackUseContrast ? 1 : 0);
    w.number("blackContrastRatio", d->blackContrastRatio);
    w.integer("blackDoMinLuminance", d->blackDoMinLuminance ? 1 : 0);
    w.number("blackTargetx", d->blackTargetx);
    w.number("blackTargety", d->blackTargety);
    w.number("blackTargetY", d->blackTargetY);
    w.number("blackBeforeCalibX", d->blackBeforeCalibX);
    w.number("blackBeforeCalibY", d->blackBeforeCalibY);
    w.number("blackBeforeCalibZ", d->blackBeforeCalibZ);
    w.number("blackAfterCalibX", d->blackAfterCalibX);
    w.number("blackAfterCalibY", d->blackAfterCalibY);
    w.number("blackAfterCalibZ", d->blackAfterCalibZ);
    w.integer("DDC_brightness", d->DDC_brightness);
    w.integer("DDC_contrast", d->DDC_contrast);
    w.integer("DDC_redGain", d->DDC_redGain);
    w.integer("DDC_greenGain", d->DDC_greenGain);
    w.integer("DDC_blueGain", d->DDC_blueGain);
    w.integer("DDC_hasSpecialFeatures", d->DDC_hasSpecialFeatures);
    w.integer("DDC_useSpecialFeatures", d->DDC_useSpecialFeatures);
    w.number("lastMeasuredWhiteX", d->lastMeasuredWhiteX);
    w.number("lastMeasuredWhiteY", d->lastMeasuredWhiteY);
    // An empty date means there is no validation to report; without these lines the reader gives
    // an empty date and zero for both values.
    if (d->lastValidationDateTimeUTC[0]) {
        w.text("lastValidationDateTimeUTC", d->lastValidationDateTimeUTC);
        w.number("averageDeltaE", d->averageDeltaE);
        w.number("maximumDeltaE", d->maximumDeltaE);
    }
    return w.mText;
}

int16_t CalibTargetData_ConvertToTagData(CalibTargetData* data, char** text, long* length)
{
    // The outputs are cleared before the arguments are checked, so after any failure the caller
    // finds null and 0 in whichever of them it passed.
    if (text)
        *text = nullptr;
    if (length)
        *length = 0;
    if (!data || !text || !length)
        return static_cast<int16_t>(kNilPtr);
    // This completes the record as well, so it stays changed even if the allocation below fails.
    const std::string body = CalibTargetData_TagText(data);
    // The extra byte is already zero in a cleared block and serves as the terminator, so only the
    // characters are copied.
    char* block = NewPtrClear(static_cast<long>(body.size() + 1));
    if (!block)
        return kMemFull;
    std::memcpy(block, body.data(), body.size());
    *text = block;
    *length = static_cast<long>(body.size() + 1);
    return 0;
}

long CalibTargetData_GetFromTagData(const char* text, long length, CalibTargetData* d)
{
    if (!d)
        return kNilPtr;
    // Comes before the check of the text, so null text still leaves a zeroed record. It also
    // clears xyCorrection and DDC_extraValue, which no key restores; a caller that needs them must
    // save them first.
    std::memset(d, 0, sizeof *d);
    if (!text)
        return kNilPtr;
    // The sign is tested before the cast, since a negative length would become a huge size_t. A
    // length of 0 or less reads as empty text.
    const size_t size = length > 0 ? strnlen(text, static_cast<size_t>(length)) : 0;
    const Reader r(std::string_view(text, size));
    d->version = r.integer("version");
    // Stays a double: a date such as 20240131120000 has 14 digits, about twice what a float can
    // keep.
    d->dateTime = r.number("dateTime", 0);
    r.text("dateTimeUTC", d->dateTimeUTC);
    r.text("displayName", d->displayName);
    r.text("displaySerialNumber", d->displaySerialNumber);
    r.text("monitorPlugin", d->monitorPlugin);
    d->whiteGammaCode = r.integer("whiteGammaCode");
    d->whiteGammaValue = static_cast<float>(r.number("whiteGammaValue", 0));
    r.text("whiteTargetBooth", d->whiteTargetBooth);
    r.text("whiteTargetLamp", d->whiteTargetLamp);
    d->whiteColTempCode = r.integer("whiteColTempCode");
    // Unlike the other flags this one defaults to true, so empty text gives a record that differs
    // from the merely zeroed one left by null text.
    d->whiteDoMaxLuminance = r.flag("whiteDoMaxLuminance", true);
    auto f = [&r](const char* key, double fallback = 0) { return static_cast<float>(r.number(key, fallback)); };
    d->whiteTargetx = f("whiteTargetx");
    d->whiteTargety = f("whiteTargety");
    d->whiteTargetY = f("whiteTargetY");
    // A missing origin counts as 100, whereas the end points below fall back to 0.
    d->whiteOriginR = f("whiteOriginR", 100);
    d->whiteOriginG = f("whiteOriginG", 100);
    d->whiteOriginB = f("whiteOriginB", 100);
    d->lutEndPointR = f("lutEndPointR");
    d->lutEndPointG = f("lutEndPointG");
    d->lutEndPointB = f("lutEndPointB");
    // -1 marks an adjustment that was never made.
    d->whiteAdjustR = f("whiteAdjustR");
    d->whiteAdjustG = f("whiteAdjustG");
    d->whiteAdjustB = f("whiteAdjustB");
    // The exact comparison works because "-1.000000" parses to exactly -1; a value such as -0.5 is
    // kept.
    for (float* a : {&d->whiteAdjustR, &d->whiteAdjustG, &d->whiteAdjustB})
        if (*a == -1.0f)
            *a = 0;
    d->whiteBeforeCalibX = f("whiteBeforeCalibX");
    d->whiteBeforeCalibY = f("whiteBeforeCalibY");
    d->whiteBeforeCalibZ = f("whiteBeforeCalibZ");
    d->whiteAfterCalibX = f("whiteAfterCalibX");
    d->whiteAfterCalibY = f("whiteAfterCalibY");
    d->whiteAfterCalibZ = f("whiteAfterCalibZ");
    d->blackDoRelative = r.flag("blackDoRelative", false);
    d->blackUseContrast = r.flag("blackUseContrast", false);
    d->blackContrastRatio = f("blackContrastRatio");
    d->blackDoMinLuminance = r.flag("blackDoMinLuminance", false);
    d->blackTargetx = f("blackTargetx");
    d->blackTargety = f("blackTargety");
    d->blackTargetY = f("blackTargetY");
    d->blackBeforeCalibX = f("blackBeforeCalibX");
    d->blackBeforeCalibY = f("blackBeforeCalibY");
    d->blackBeforeCalibZ = f("blackBeforeCalibZ");
    d->blackAfterCalibX = f("blackAfterCalibX");
    d->blackAfterCalibY = f("blackAfterCalibY");
    d->blackAfterCalibZ = f("blackAfterCalibZ");
    d->DDC_brightness = r.integer("DDC_brightness");
    d->DDC_contrast = r.integer("DDC_contrast");
    d->DDC_redGain = r.integer("DDC_redGain");
    d->DDC_greenGain = r.integer("DDC_greenGain");
    d->DDC_blueGain = r.integer("DDC_blueGain");
    d->DDC_hasSpecialFeatures = r.integer("DDC_hasSpecialFeatures");
    d->DDC_useSpecialFeatures = r.integer("DDC_useSpecialFeatures");
    d->lastMeasuredWhiteX = f("lastMeasuredWhiteX");
    d->lastMeasuredWhiteY = f("lastMeasuredWhiteY");
    r.text("lastValidationDateTimeUTC", d->lastValidationDateTimeUTC);
    d->averageDeltaE = f("averageDeltaE");
    d->maximumDeltaE = f("maximumDeltaE");
    return 0;
}

int16_t localLoadCalibData(CMProfileRef profile, CalibTargetData* data)
{
    uint16_t found = 0;
    if (const int32_t err = commonCMProfileElementExists(profile, kPQORSignature, &found); err != 0)
        return static_cast<int16_t>(err);
    if (!found)
        return -1;
    uint32_t size = 0;
    // The first call passes no buffer and only asks for the size; the second one fetches the data
    // into a block of that size.
    if (const int32_t err = commonCMGetProfileElement(profile, kPQORSignature, &size, nullptr); err != 0)
        return static_cast<int16_t>(err);
    // The text begins after 8 bytes, so a tag this short still counts as read and gives the record
    // its defaults.
    if (size <= 8) {
        // A payload without text after its header reads as an empty text.
        return static_cast<int16_t>(CalibTargetData_GetFromTagData("", 0, data));
    }
    Ptr block = NewPtr(static_cast<long>(size));
    if (!block)
        return static_cast<int16_t>(MemError());
    uint32_t got = size;
    int32_t err = commonCMGetProfileElement(profile, kPQORSignature, &got, block);
    if (err == 0)
        err = static_cast<int32_t>(
            CalibTargetData_GetFromTagData(block + 8, static_cast<long>((got < size ? got : size) - 8), data));
    // Reached whether the fetch failed or succeeded, so the block is released on both paths; the
    // record holds copies and does not point into it.
    DisposePtr(block);
    return static_cast<int16_t>(err);
}
