// Number and text conversions, splitting, and the spot reference table that tells
// whether a channel name names a known spot colour.
#include "foundation/utils.h"

#include "foundation/HandyServices.h"
#include "foundation/myXmlDoc.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

std::string ADAPT_SEPARATOR = "_++_";

void copyBounded(char* dst, const char* src, size_t maxChars)
{
    const size_t n = src ? strnlen(src, maxChars) : 0;
    if (n)
        std::memcpy(dst, src, n);
    dst[n] = '\0';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool equalIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::vector<pantoneLabCMYKRef> uiUtils::mPantoneLabCMYKRefs;

namespace {

constexpr size_t kSpotTableReserve = 5000;
const char* const kSpotReferenceFile = "/Verification/Spot_PANTONE_Ref.txt";

// Cuts a value to `decimals` places by truncating toward zero (0 to 4 places).
float cutToDecimals(float value, int decimals)
{
    static const float kScale[] = {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f};
    const float scaled = std::trunc(value * kScale[decimals]);
    return decimals == 0 ? scaled : scaled / kScale[decimals];
}

// Reads the unsigned decimal digits with at most one point; `text` holds nothing else.
// Numbers too large for a float become infinite, too small ones zero.
float parsePlainDecimal(const std::string& text)
{
    double value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (res.ec == std::errc::result_out_of_range) {
        const bool large = text.find_first_of("123456789") < text.find('.');
        return large ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    if (res.ec != std::errc())
        return 0.0f;
    return static_cast<float>(value);
}

// Reads a decimal number the way the reference file is written: leading blanks
// skipped, reading stops at the first character that cannot continue the number.
bool readLeadingFloat(const std::string& text, float& out)
{
    size_t pos = text.find_first_not_of(" \t");
    if (pos == std::string::npos)
        return false;
    if (text[pos] == '+')
        ++pos;
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    const auto res = std::from_chars(first, last, out, std::chars_format::general);
    return res.ec == std::errc() && res.ptr != first;
}

} // namespace

std::string uiUtils::int2String(int64_t value) { return std::to_string(value); }

std::string uiUtils::float2String(float value, int decimals)
{
    if (decimals >= 0 && decimals <= 4)
        value = cutToDecimals(value, decimals);
    // A value that is, or is cut to, zero from below reads "0", not "-0".
    if (value == 0)
        value = 0;
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string uiUtils::correctInt(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((i == 0 && (c == '+' || c == '-')) || (c >= '0' && c <= '9'))
            out += c;
    }
    return out;
}

int32_t uiUtils::string2Int(const std::string& text)
{
    if (text.empty())
        return 0;
    const std::string clean = correctInt(text);
    if (clean == "+" || clean == "-")
        return 0;
    // The C library's conversion, as the stored files were written against it:
    // an overflowing value wraps as a long narrowed to 32 bits.
    return static_cast<int32_t>(std::strtol(clean.c_str(), nullptr, 10));
}

int32_t uiUtils::wholePercent(double percent)
{
    constexpr double kFloatNoise = 1e-3;
    return static_cast<int32_t>(std::clamp(percent + kFloatNoise, double(INT32_MIN), double(INT32_MAX)));
}

int32_t uiUtils::leadingInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Counted towards the sign's end of the range so that the smallest int fits too.
    const int64_t limit = negative ? -int64_t(INT32_MIN) : int64_t(INT32_MAX);
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(limit, value * 10 + (text[i] - '0'));
    return static_cast<int32_t>(negative ? -value : value);
}

std::string uiUtils::xmlCharacters(const std::string& text) { return xmlCharactersOnly(text); }

std::string uiUtils::correctFloat(const std::string& text)
{
    std::string out;
    bool pointSeen = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((i == 0 && (c == '+' || c == '-')) || (c >= '0' && c <= '9')) {
            out += c;
        } else if (c == '.' && !pointSeen) {
            pointSeen = true;
            out += c;
        }
    }
    return out;
}

float uiUtils::string2Float(const std::string& text)
{
    if (text.empty())
        return 0.0f;
    std::string clean = correctFloat(text);
    if (clean == "+" || clean == "-" || clean == ".")
        return 0.0f;
    if (clean.size() > 1 && clean.back() == '.')
        clean.pop_back();
    bool negative = false;
    if (!clean.empty() && (clean[0] == '+' || clean[0] == '-')) {
        negative = clean[0] == '-';
        clean.erase(0, 1);
    }
    if (clean.empty() || clean == ".")
        return 0.0f;
    const float value = parsePlainDecimal(clean);
    return negative ? -value : value;
}

float uiUtils::float2float(float value, int decimals)
{
    switch (decimals) {
    case 0: return std::trunc(value);
    case 2:
    case 3:
    case 4: return cutToDecimals(value, decimals);
    case 1: {
        static const float kTenths[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
        const double scaled = (static_cast<double>(value) + 0.00001) * 10.0;
        if (!(std::fabs(scaled) < 2147483647.0))
            return value;
        const int t = static_cast<int>(scaled);
        const int digit = t - (t / 10) * 10;
        const float whole = std::trunc(value);
        // Negative values have a negative digit here and keep only their integer part.
        return (digit >= 1 && digit <= 9) ? whole + kTenths[digit] : whole;
    }
    default: return value;
    }
}

std::string uiUtils::FromUtf8(const std::string& text) { return text; }

std::vector<std::string> uiUtils::split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    split(text, separator, parts);
    return parts;
}

void uiUtils::split(const std::string& text, char separator, std::vector<std::string>& parts)
{
    std::string current;
    for (const char c : text) {
        if (c == separator) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(current);
}

std::string uiUtils::trimBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string uiUtils::actionCommand(const std::string& action)
{
    const size_t open = action.find('(');
    if (open == std::string::npos || open == 0)
        return action;
    return action.substr(0, open);
}

std::vector<std::string> uiUtils::actionArgs(const std::string& action)
{
    const size_t open = action.find('(');
    if (open == std::string::npos || open == 0)
        return {};
    std::string inner = action.substr(open + 1);
    const size_t close = inner.rfind(')');
    if (close != std::string::npos)
        inner.erase(close);
    std::vector<std::string> args = split(inner, ',');
    for (std::string& arg : args)
        arg = trimBlanks(arg);
    return args;
}

bool uiUtils::channelNameContainsLAB(const std::string& channelName, float* lab, bool* isSpotReference, float* cmyk)
{
    std::string name = channelName;
    for (char& c : name)
        if (c == '^')
            c = ' ';
    if (isSpotReference)
        *isSpotReference = false;

    const size_t adapted = ADAPT_SEPARATOR.empty() ? std::string::npos : name.find(ADAPT_SEPARATOR);
    if (adapted != std::string::npos)
        name.erase(adapted);

    std::vector<std::string> parts = split(name, ' ');
    if (parts.size() <= 2)
        parts = split(name, ',');
    if (parts.size() <= 2)
        parts = split(name, '|');

    if (parts.size() >= 3) {
        const size_t n = parts.size();
        const float L = string2Float(parts[n - 3]);
        if (L > 0.0f && L <= 128.0f) {
            if (lab) {
                lab[0] = L;
                lab[1] = string2Float(parts[n - 2]);
                lab[2] = string2Float(parts[n - 1]);
            }
            if (cmyk)
                for (int i = 0; i < 4; ++i)
                    cmyk[i] = -1.0f;
            return true;
        }
    }

    if (mPantoneLabCMYKRefs.empty())
        loadPantoneLabCMYKRefs();
    for (const pantoneLabCMYKRef& ref : mPantoneLabCMYKRefs) {
        if (ref.displayName != name)
            continue;
        if (lab)
            for (int i = 0; i < 3; ++i)
                lab[i] = ref.lab[i];
        if (cmyk)
            for (int i = 0; i < 4; ++i)
                cmyk[i] = ref.cmyk[i];
        if (isSpotReference)
            *isSpotReference = true;
        return true;
    }
    return false;
}

void uiUtils::loadPantoneLabCMYKRefs()
{
    mPantoneLabCMYKRefs.clear();
    mPantoneLabCMYKRefs.reserve(kSpotTableReserve);

    std::ifstream in(commonFolders::customViewerResourcesPath + kSpotReferenceFile, std::ios::binary);
    if (!in)
        return;

    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = split(line, '|');
        if (fields.size() < 3)
            continue;
        const std::vector<std::string> cmykTexts = split(fields[1], ',');
        const std::vector<std::string> labTexts = split(fields[2], ',');
        if (cmykTexts.size() < 4 || labTexts.size() < 3)
            continue;
        pantoneLabCMYKRef ref;
        bool readable = true;
        for (int i = 0; i < 4; ++i)
            readable = readLeadingFloat(cmykTexts[i], ref.cmyk[i]) && readable;
        for (int i = 0; i < 3; ++i)
            readable = readLeadingFloat(labTexts[i], ref.lab[i]) && readable;
        if (!readable) // a row whose numbers cannot be read would only give false matches
            continue;
        ref.name = fields[0];
        ref.displayName = fields[0];
        for (char& c : ref.displayName)
            if (c == '^')
                c = ' ';
        mPantoneLabCMYKRefs.push_back(std::move(ref));
    }
}
