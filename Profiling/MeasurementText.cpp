// The CGATS-like measurement text: the reader CollectTheData with its probes hasSpectrum and
// CollectTheComment, the three writers of CollectData and the ".CIEX" byte transform.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Profiling/CollectData.h"
#include "foundation/ApplicationServices.h"
#include "foundation/logz.h"

namespace {

// The module's channel: the file names it reads and why a file was refused.
logz gCollectDataLog("CollectData", "", true);

// Limits of the format. Files come from the proof server and from instruments, so every
// one of them is checked before anything is stored.
constexpr size_t kMaxDeclaredKeywords = 119; // after the implicit "SAMPLE_NAME"
constexpr size_t kMaxFields = 120;           // field names of one data format
constexpr size_t kMaxToken = 100;            // characters of a value read as text
constexpr size_t kMaxCompare = 255;          // characters compared by EqualString
constexpr long kMaxWavelength = 100000;      // nm; larger numbers are not wavelengths

// ---------------------------------------------------------------------------------------
// Lines and tokens

// Advances to the start of the next line. A line ends at LF or CR; right after it an LF,
// then a CR, then an LF are each skipped when present. False at the end of the buffer.
bool GetNextLine(const char*& p, size_t& remaining)
{
    while (remaining > 0 && *p != '\n' && *p != '\r') {
        ++p;
        --remaining;
    }
    if (remaining == 0)
        return false;
    ++p;
    --remaining;
    if (remaining > 0 && *p == '\n') {
        ++p;
        --remaining;
    }
    if (remaining > 0 && *p == '\r') {
        ++p;
        --remaining;
    }
    if (remaining > 0 && *p == '\n') {
        ++p;
        --remaining;
    }
    return remaining > 0;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool endsToken(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool endsLine(char c) { return c == '\n' || c == '\r'; }

// The number (from 1) of the line that holds `at`, as an editor counts it: LF, CR and
// CR LF each end one line (GetNextLine lets one step cover an empty line too). Only asked
// for when a text is refused, so it counts from the start.
size_t lineNumberAt(const char* text, size_t length, const char* at)
{
    size_t line = 1;
    const size_t end = at && at >= text ? std::min<size_t>(static_cast<size_t>(at - text), length) : 0;
    for (size_t i = 0; i < end; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= length || text[i + 1] != '\n')))
            ++line;
    return line;
}

void skipBlanks(const char*& p, size_t& remaining)
{
    while (remaining > 0 && isBlank(*p)) {
        ++p;
        --remaining;
    }
}

// Reads the token at p (ending at a blank, tab, LF or CR) and moves past it and the blanks
// and tabs after it. Stops at the line end; an empty result means the line has no more.
std::string GetNextToken(const char*& p, size_t& remaining, size_t limit)
{
    std::string token;
    while (remaining > 0 && !endsToken(*p)) {
        if (token.size() < limit)
            token.push_back(*p);
        ++p;
        --remaining;
    }
    skipBlanks(p, remaining);
    return token;
}

// Names match when one is a prefix of the other (over at most 255 characters); an empty
// name matches everything. The format relies on this: R_380 matches "R_".
bool EqualString(const std::string& a, const char* b)
{
    const size_t n = std::min({a.size(), std::strlen(b), kMaxCompare});
    return std::strncmp(a.c_str(), b, n) == 0;
}

// The value of a "KEYWORD" line: after the keyword and one separator, blanks and tabs
// skipped; a quoted value runs to the closing quote, any other to the first blank or the
// line end; trailing blanks and tabs removed.
std::string GetThisString(const char* p, size_t remaining, size_t keywordLength)
{
    size_t skip = std::min(remaining, keywordLength);
    if (skip < remaining && !endsLine(p[skip]))
        ++skip; // the separator, never the line end
    p += skip;
    remaining -= skip;
    skipBlanks(p, remaining);
    std::string value;
    if (remaining > 0 && *p == '"') {
        ++p;
        --remaining;
        while (remaining > 0 && *p != '"' && !endsLine(*p)) {
            value.push_back(*p++);
            --remaining;
        }
    } else {
        while (remaining > 0 && *p != ' ' && !endsLine(*p)) {
            value.push_back(*p++);
            --remaining;
        }
    }
    while (!value.empty() && isBlank(value.back()))
        value.pop_back();
    if (value.size() > kMaxCompare)
        value.resize(kMaxCompare);
    return value;
}

void copyText(char* dst, size_t size, const std::string& text)
{
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(dst, text.data(), n);
    dst[n] = 0;
}

// An integer from a value text, held inside the 32-bit range (atoi overflows).
int32_t toInt(const std::string& text)
{
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// A value text as a number. Texts that give no finite number ("nan", "inf", 1e99) read as 0,
// like any other text that is not a number: they would poison every sum they enter.
float toNumber(const std::string& text)
{
    const float v = std::strtof(text.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0f;
}

// The wavelength after a spectral column's prefix, or -1 when there is none.
long wavelengthAfter(const std::string& field, size_t prefixLength)
{
    if (field.size() <= prefixLength)
        return -1;
    const char* s = field.c_str() + prefixLength;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (end == s || errno == ERANGE || v < 0 || v > kMaxWavelength)
        return -1;
    return v;
}

// ---------------------------------------------------------------------------------------
// What each column of a data line fills, decided once from the field names.

enum class Fill {
    None,         // ignored
    SampleNumber, // SAMPLE_ID before SAMPLE_LOC
    Name,         // SAMPLE_LOC after SAMPLE_ID, or SAMPLE_ID alone
    Spectral,     // index = spectral value index
    Device,       // index = device channel
    XYZ,          // index = component
    xyY,          // index = 0 x, 1 y, 2 Y
    Lab,
    LCh,
    Extra, // index = device channel of an extra named channel
};

struct Column {
    bool toName = false;    // a declared keyword sends the value to the name
    bool toControl = false; // ... or to the control mark
    Fill fill = Fill::None;
    int index = 0;
};

struct DeviceName {
    const char* name;
    uint32_t space;
    int channel;
};
constexpr DeviceName kDeviceColumns[] = {
    {"RGB_R", kSigRGB, 0},   {"RGB_G", kSigRGB, 1},   {"RGB_B", kSigRGB, 2},   {"CMYK_C", kSigCMYK, 0},
    {"CMYK_M", kSigCMYK, 1}, {"CMYK_Y", kSigCMYK, 2}, {"CMYK_K", kSigCMYK, 3},
};
constexpr DeviceName kCMYColumns[] = {
    {"CMY_C", kSigCMY, 0},
    {"CMY_M", kSigCMY, 1},
    {"CMY_Y", kSigCMY, 2},
};
struct MeasName {
    const char* name;
    uint32_t space;
    Fill fill;
    int index;
};
constexpr MeasName kMeasColumns[] = {
    {"XYZ_X", kSigXYZ, Fill::XYZ, 0}, {"XYZ_Y", kSigXYZ, Fill::XYZ, 1}, {"XYZ_Z", kSigXYZ, Fill::XYZ, 2},
    {"xyY_x", kSigXYZ, Fill::xyY, 0}, {"xyY_y", kSigXYZ, Fill::xyY, 1}, {"xyY_Y", kSigXYZ, Fill::xyY, 2},
    {"LAB_L", kSigLab, Fill::Lab, 0}, {"LAB_A", kSigLab, Fill::Lab, 1}, {"LAB_B", kSigLab, Fill::Lab, 2},
    {"LCH_L", kSigLCh, Fill::LCh, 0}, {"LCH_C", kSigLCh, Fill::LCh, 1}, {"LCH_H", kSigLCh, Fill::LCh, 2},
};
// Spectral column prefixes and the length of the text before the wavelength.
struct SpectralPrefix {
    const char* name;
    bool prefixOnly; // must begin with the name (else the comparison rule)
};
constexpr SpectralPrefix kSpectralPrefixes[] = {
    {"R_", false}, {"SPECTRAL_NM_", true}, {"NM_", true}, {"SPECTRAL_", true}, {"nm", false},
};

// Length of the spectral prefix the field carries, or 0 when it is no spectral column.
size_t spectralPrefix(const std::string& field)
{
    for (const SpectralPrefix& s : kSpectralPrefixes) {
        const size_t n = std::strlen(s.name);
        if (s.prefixOnly ? field.compare(0, n, s.name) == 0 && field.size() >= n : EqualString(field, s.name))
            return n;
    }
    return 0;
}

struct Layout {
    std::vector<std::string> fields;
    bool bareList = false; // fields came from a "SAMPLE_ID" line
    std::vector<std::string> keywords{"SAMPLE_NAME"};
    int namedChannels = 0;
    bool spectrumBlock = false;
    std::vector<std::pair<const char*, size_t>> dataLines;
    // Where the text and its last field list are, so a refusal can name the line.
    const char* text = nullptr;
    size_t length = 0;
    const char* fieldsAt = nullptr;
    size_t lineOf(const char* at) const { return lineNumberAt(text, length, at); }
};

struct Plan {
    std::vector<Column> columns;
    bool spectral = false;
    SPECTRUM header{}; // start, end and interval of every entry's spectrum
    bool deviceColumns = false;
    uint32_t deviceSpace = kSigBlank;
    uint32_t measSpace = kSigBlank;
    int lastCLR = 0;
    int deviceChannels = 0;
    char channelNames[kDeviceChannels][kChannelNameLength] = {};
};

// The structure pass: header lines, keywords, field names and the data lines.
int16_t readLayout(const char* text, size_t length, Layout& layout, const char* name)
{
    const char* p = text;
    size_t remaining = length;
    layout.text = text;
    layout.length = length;
    bool inData = false;
    bool more = remaining > 0;
    while (more) {
        skipBlanks(p, remaining);
        const std::string_view rest(p, remaining);
        if (!inData) {
            if (rest.starts_with("BEGIN_DATA_FORMAT")) {
                layout.fields.clear();
                layout.bareList = false;
                bool ended = false;
                while (!ended) {
                    const char* lastLine = p;
                    if (!GetNextLine(p, remaining)) {
                        gCollectDataLog.printf("CollectTheData: %s:%zu: ends inside its data format\n", name,
                                               layout.lineOf(lastLine));
                        return kCDErrFile;
                    }
                    skipBlanks(p, remaining);
                    if (layout.fields.empty())
                        layout.fieldsAt = p;
                    while (remaining > 0 && !endsLine(*p)) {
                        std::string token = GetNextToken(p, remaining, kMaxCompare);
                        if (token.compare(0, 15, "END_DATA_FORMAT") == 0) {
                            ended = true;
                            break;
                        }
                        if (layout.fields.size() >= kMaxFields) {
                            gCollectDataLog.printf("CollectTheData: %s:%zu: has more than %zu fields\n", name,
                                                   layout.lineOf(p), kMaxFields);
                            return kCDErrFile;
                        }
                        layout.fields.push_back(token);
                    }
                }
            } else if (rest.starts_with("BEGIN_SPECTRUM")) {
                // SPECTRUM_START, SPECTRUM_END, SPECTRUM_INC and one more line; the numbers
                // are not needed, the block only marks a spectral file.
                layout.spectrumBlock = true;
                for (int i = 0; i < 4 && GetNextLine(p, remaining); ++i) {}
            } else if (rest.starts_with("SAMPLE_ID")) {
                layout.fields.clear();
                layout.bareList = true;
                layout.fieldsAt = p;
                while (remaining > 0 && !endsLine(*p)) {
                    if (layout.fields.size() >= kMaxFields) {
                        gCollectDataLog.printf("CollectTheData: %s:%zu: has more than %zu fields\n", name,
                                               layout.lineOf(p), kMaxFields);
                        return kCDErrFile;
                    }
                    layout.fields.push_back(GetNextToken(p, remaining, kMaxCompare));
                }
                if (remaining == 0) {
                    gCollectDataLog.printf("CollectTheData: %s:%zu: ends inside its field list\n", name,
                                           layout.lineOf(layout.fieldsAt));
                    return kCDErrFile;
                }
            } else if (rest.starts_with("KEYWORD")) {
                std::string value = GetThisString(p, remaining, 7);
                if (!EqualString(value, "SAMPLE_LOC") && !EqualString(value, "CONTROL"))
                    ++layout.namedChannels;
                if (layout.keywords.size() > kMaxDeclaredKeywords)
                    layout.keywords.back() = value;
                else
                    layout.keywords.push_back(value);
            } else if (rest.starts_with("BEGIN_DATA")) {
                inData = true;
            }
        } else if (rest.starts_with("END_DATA") && !rest.starts_with("END_DATA_FORMAT")) {
            inData = false;
        } else if (remaining > 0 && *p == '#') {
        } else {
            layout.dataLines.emplace_back(p, remaining);
        }
        more = GetNextLine(p, remaining);
    }
    return 0;
}

// Decides what every field fills, and the spectral grid.
int16_t makePlan(const Layout& layout, Plan& plan, const char* name)
{
    const std::vector<std::string>& f = layout.fields;
    plan.columns.resize(f.size());

    // Spectral columns and their wavelengths.
    std::vector<long> wavelengths(f.size(), -1);
    int spectralColumns = 0;
    long lo = 0, hi = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        size_t prefix = spectralPrefix(f[i]);
        if (!prefix)
            continue;
        wavelengths[i] = wavelengthAfter(f[i], prefix);
        if (wavelengths[i] < 0)
            continue;
        if (spectralColumns == 0 || wavelengths[i] < lo)
            lo = wavelengths[i];
        if (spectralColumns == 0 || wavelengths[i] > hi)
            hi = wavelengths[i];
        ++spectralColumns;
    }
    if (spectralColumns > 0) {
        long start, end, interval;
        if (!layout.bareList) {
            start = lo;
            end = hi;
            interval = spectralColumns > 1 ? (end - start) / (spectralColumns - 1) : 0;
        } else {
            // The older layout: the first column gives the start, the second the interval,
            // the last the end.
            std::vector<long> seen;
            for (long w : wavelengths)
                if (w >= 0)
                    seen.push_back(w);
            start = seen.front();
            end = seen.back();
            interval = seen.size() > 1 ? seen[1] - seen[0] : 0;
        }
        if (interval <= 0) {
            gCollectDataLog.printf("CollectTheData: %s:%zu: the spectral columns have no usable wavelength interval "
                                   "(repeated, too close or single wavelengths)\n",
                                   name, layout.lineOf(layout.fieldsAt));
            return kCDErrFile;
        }
        if (end < start || (end - start) / interval + 1 > kSpectrumValues) {
            gCollectDataLog.printf("CollectTheData: %s:%zu: the spectral columns span more than %d values\n", name,
                                   layout.lineOf(layout.fieldsAt), kSpectrumValues);
            return kCDErrFile;
        }
        plan.spectral = true;
        plan.header.start = static_cast<int32_t>(start);
        plan.header.end = static_cast<int32_t>(end);
        plan.header.interval = static_cast<int32_t>(interval);
    }

    const int valueCount = plan.spectral ? (plan.header.end - plan.header.start) / plan.header.interval + 1 : 0;
    int nextSpectral = 0;
    int channels = 0; // device and extra columns so far
    bool overflowLogged = false;
    auto nameChannel = [&](int channel, const char* text) {
        copyText(plan.channelNames[channel], kChannelNameLength, text);
    };

    for (size_t i = 0; i < f.size(); ++i) {
        const std::string& field = f[i];
        Column& c = plan.columns[i];
        // 1. Declared keywords.
        for (const std::string& kw : layout.keywords) {
            if (!EqualString(field, kw.c_str()))
                continue;
            if (EqualString(kw, "SAMPLE") || EqualString(kw, "Sample"))
                c.toName = true;
            if (EqualString(kw, "CONTROL"))
                c.toControl = true;
        }
        const bool handled = c.toName || c.toControl;
        const bool nextIsLoc = i + 1 < f.size() && EqualString(f[i + 1], "SAMPLE_LOC");
        const bool prevIsId = i > 0 && EqualString(f[i - 1], "SAMPLE_ID");

        if (EqualString(field, "SAMPLE_ID") && nextIsLoc) {
            c.fill = Fill::SampleNumber;
        } else if (EqualString(field, "SAMPLE_LOC") && prevIsId) {
            c.fill = Fill::Name;
        } else if (handled) {
        } else if (EqualString(field, "SAMPLE_ID")) {
            c.fill = Fill::Name;
        } else if (spectralPrefix(field)) {
            if (wavelengths[i] < 0)
                continue; // no wavelength: the values are not used
            int index = layout.bareList ? nextSpectral++
                                        : static_cast<int>((wavelengths[i] - plan.header.start) / plan.header.interval);
            if (index >= 0 && index < valueCount) {
                c.fill = Fill::Spectral;
                c.index = index;
            }
        } else {
            // A column named in `table` fills its device channel, and the set's device
            // space is the column's.
            const auto deviceColumn = [&](const auto& table) {
                for (const DeviceName& d : table) {
                    if (!EqualString(field, d.name))
                        continue;
                    c.fill = Fill::Device;
                    c.index = d.channel;
                    plan.deviceSpace = d.space;
                    nameChannel(d.channel, d.name);
                    return true;
                }
                return false;
            };
            bool found = deviceColumn(kDeviceColumns);
            if (!found) {
                int k = 0;
                const std::string rest = field.size() > 0 ? field.substr(1) : std::string();
                for (int n = 1; n <= 8 && !k; ++n) {
                    char clr[8];
                    std::snprintf(clr, sizeof clr, "CLR_%d", n);
                    if (EqualString(rest, clr))
                        k = n;
                }
                for (int n = 4; n <= 8 && !k; ++n) {
                    char mch[8];
                    std::snprintf(mch, sizeof mch, "MCH%d", n);
                    if (EqualString(field, mch))
                        k = n;
                }
                if (k) {
                    c.fill = Fill::Device;
                    c.index = k - 1;
                    plan.lastCLR = k;
                    char clrName[8];
                    std::snprintf(clrName, sizeof clrName, "CLR%d", k);
                    nameChannel(k - 1, clrName);
                    found = true;
                }
            }
            if (!found)
                found = deviceColumn(kCMYColumns);
            if (found) {
                plan.deviceColumns = true;
                ++channels;
                continue;
            }
            for (const MeasName& m : kMeasColumns) {
                if (!EqualString(field, m.name))
                    continue;
                c.fill = m.fill;
                c.index = m.index;
                plan.measSpace = m.space;
                found = true;
                break;
            }
            if (found)
                continue;
            // 8. Any other column is an extra named channel, stored in the next device
            // channel; a set has only eight, further columns are left out.
            if (EqualString(field, "RGB_INT") || layout.spectrumBlock)
                continue;
            if (channels >= kDeviceChannels) {
                if (!overflowLogged)
                    gCollectDataLog.printf("CollectTheData: %s: more than %d device and extra columns, "
                                           "the further ones are not read\n",
                                           name, kDeviceChannels);
                overflowLogged = true;
                continue;
            }
            c.fill = Fill::Extra;
            c.index = channels;
            nameChannel(channels, field.c_str());
            ++channels;
        }
    }
    plan.deviceChannels = std::min(channels, kDeviceChannels);
    return 0;
}

void markEmpty(G_COLOR& e)
{
    e.sampleNumber = -1;
    for (float& d : e.device)
        d = -1.0f;
    for (int32_t& r : e.reserved)
        r = -1;
    e.XYZ = {-1.0f, -1.0f, -1.0f};
    e.Lab = {-1.0f, -999.0f, -999.0f};
    e.LCh = {-1.0f, -999.0f, -999.0f};
    e.name[0] = 0;
    e.control[0] = 0;
}

void fillEntry(G_COLOR& e, const char* p, size_t remaining, const Plan& plan, bool& hasNumber, bool& zeroBased,
               bool& percent)
{
    markEmpty(e);
    if (plan.spectral) {
        e.spectrum.start = plan.header.start;
        e.spectrum.end = plan.header.end;
        e.spectrum.interval = plan.header.interval;
    }
    float x = 0.0f, y = 0.0f;
    hasNumber = false;
    for (const Column& c : plan.columns) {
        if (remaining == 0 || endsLine(*p))
            break;
        const std::string text = GetNextToken(p, remaining, kMaxToken);
        const float v = toNumber(text);
        if (c.toName)
            copyText(e.name, sizeof e.name, text);
        if (c.toControl)
            copyText(e.control, sizeof e.control, text);
        switch (c.fill) {
        case Fill::None: break;
        case Fill::SampleNumber:
            e.sampleNumber = toInt(text);
            hasNumber = true;
            if (e.sampleNumber == 0)
                zeroBased = true;
            break;
        case Fill::Name: copyText(e.name, sizeof e.name, text); break;
        case Fill::Spectral:
            e.spectrum.values[c.index] = v;
            if (v > 2.0f)
                percent = true;
            break;
        case Fill::Device:
        case Fill::Extra: e.device[c.index] = v; break;
        case Fill::XYZ: (&e.XYZ.X)[c.index] = v; break;
        case Fill::xyY:
            if (c.index == 0)
                x = v;
            else if (c.index == 1)
                y = v;
            else
                xyY2XYZ(x, y, v, &e.XYZ.X, &e.XYZ.Y, &e.XYZ.Z);
            break;
        case Fill::Lab: (&e.Lab.L)[c.index] = v; break;
        case Fill::LCh: (&e.LCh.L)[c.index] = v; break;
        }
    }
}

std::string lowerExtension(const char* name)
{
    std::string n = name ? name : "";
    const size_t dot = n.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : n.substr(dot);
    for (char& ch : ext)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext;
}

// The fixed key of the ".CIEX" transform: every byte is XORed with the key byte of its
// position, so the same pass scrambles and unscrambles.
constexpr unsigned char kScrambleKey[16] = {0x5A, 0xC3, 0x17, 0x8E, 0x61, 0xF0, 0x2B, 0x94,
                                            0x3D, 0xA6, 0x4F, 0xB8, 0x72, 0x09, 0xE5, 0x1C};

void scramble(unsigned char* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        bytes[i] ^= static_cast<unsigned char>(kScrambleKey[i % 16] + (i / 16) * 7);
}

// The whole file at `path` in a block of its own (none for an empty file); false when the
// file cannot be read.
bool wholeFile(const char* path, std::unique_ptr<unsigned char[]>& owned, uint32_t& length)
{
    unsigned char* buffer = nullptr;
    const bool read = ApplicationServices::readBinaryFile(path, buffer, length);
    owned.reset(buffer);
    return read;
}

} // namespace

void ScrambleMeasurementText(unsigned char* bytes, size_t length) { scramble(bytes, length); }
void UnscrambleMeasurementText(unsigned char* bytes, size_t length) { scramble(bytes, length); }

int16_t CollectTheDataFromText(const char* name, const char* text, size_t length, CollectData* data)
{
    if (!data)
        return kCDErrFile;
    if (!name)
        name = "";
    std::string plain;
    if (lowerExtension(name) == ".ciex") {
        try {
            plain.assign(text, length);
        } catch (const std::bad_alloc&) {
            return kCDErrMemory;
        }
        UnscrambleMeasurementText(reinterpret_cast<unsigned char*>(plain.data()), plain.size());
        text = plain.data();
        length = plain.size();
    }

    Layout layout;
    Plan plan;
    try {
        if (int16_t err = readLayout(text, length, layout, name))
            return err;
        if (int16_t err = makePlan(layout, plan, name))
            return err;
    } catch (const std::bad_alloc&) {
        return kCDErrMemory;
    }

    const int32_t count = static_cast<int32_t>(std::min<size_t>(layout.dataLines.size(), INT32_MAX));
    if (int16_t err = data->mAllocate(count))
        return err;

    bool zeroBased = false, percent = false;
    for (int32_t i = 0; i < count; ++i) {
        G_COLOR& e = data->mEntries[i];
        bool hasNumber = false;
        fillEntry(e, layout.dataLines[i].first, layout.dataLines[i].second, plan, hasNumber, zeroBased, percent);
        if (plan.spectral) {
            data->mHasSpectra = true;
            Spectral2XYZ(e.spectrum, &e.XYZ);
        }
        if (!hasNumber) {
            e.sampleNumber = i;
            zeroBased = true;
        }
    }

    // Spaces and channels.
    const uint32_t meas = plan.spectral ? kSigLab : plan.measSpace;
    if (!plan.deviceColumns) {
        data->mDeviceSpace = meas;
        data->mMeasSpace = kSigBlank;
    } else {
        data->mDeviceSpace = plan.deviceSpace;
        data->mMeasSpace = meas;
    }
    if (plan.lastCLR >= 2)
        data->mDeviceSpace = SigNCLR(plan.lastCLR);
    data->mDeviceChannels = static_cast<int16_t>(plan.deviceChannels);
    data->mMeasChannels = meas != kSigBlank ? 3 : 0;
    data->mNamedChannels = static_cast<int16_t>(std::min(layout.namedChannels, kChannelNames));
    for (int c = 0; c < kDeviceChannels; ++c)
        std::memcpy(data->mChannelNames[c], plan.channelNames[c], kChannelNameLength);

    if (plan.spectral) {
        for (int32_t i = 0; i < count; ++i) {
            G_COLOR& e = data->mEntries[i];
            if (!percent) {
                e.XYZ.X *= 100.0f;
                e.XYZ.Y *= 100.0f;
                e.XYZ.Z *= 100.0f;
                const int n = std::max(SpectrumCount(e.spectrum), 0);
                for (int v = 0; v < n; ++v)
                    e.spectrum.values[v] *= 100.0;
            }
            XYZ2Lab(e.XYZ, &e.Lab);
            if (e.spectrum.interval == 20) {
                Spectral20toSpectral10(&e.spectrum);
                Spectral2XYZ(e.spectrum, &e.XYZ);
                XYZ2Lab(e.XYZ, &e.Lab);
            }
        }
    } else if (!plan.deviceColumns && meas == kSigXYZ) {
        int32_t brightest = -1;
        for (int32_t i = 0; i < count; ++i)
            if (brightest < 0 || data->mEntries[i].XYZ.Y > data->mEntries[brightest].XYZ.Y)
                brightest = i;
        if (brightest >= 0 && data->mEntries[brightest].XYZ.Y > 100.0f) {
            const XYZCol white = data->mEntries[brightest].XYZ;
            for (int32_t i = 0; i < count; ++i)
                XYZ2Lab(data->mEntries[i].XYZ, &data->mEntries[i].Lab, white);
        } else {
            for (int32_t i = 0; i < count; ++i)
                XYZ2Lab(data->mEntries[i].XYZ, &data->mEntries[i].Lab);
        }
    } else if (!plan.deviceColumns && meas == kSigLab) {
        for (int32_t i = 0; i < count; ++i)
            Lab2XYZ(data->mEntries[i].Lab, &data->mEntries[i].XYZ);
    }

    if (!zeroBased)
        for (int32_t i = 0; i < count; ++i)
            --data->mEntries[i].sampleNumber;
    return 0;
}

int16_t CollectTheData(const char* path, CollectData** data)
{
    if (!path || !data)
        return kCDErrFile;
    gCollectDataLog.printf("CollectTheData: %s\n", path);
    // Callers that hand in no set get a new one, owned by them like one of their own.
    if (!*data)
        *data = new (std::nothrow) CollectData;
    if (!*data)
        return kCDErrMemory;
    std::unique_ptr<unsigned char[]> owned;
    uint32_t length = 0;
    if (!wholeFile(path, owned, length))
        return kCDErrFile;
    return CollectTheDataFromText(path, reinterpret_cast<const char*>(owned.get()), owned ? length : 0, *data);
}

int hasSpectrum(const char* path)
{
    if (!path)
        return 0;
    std::unique_ptr<unsigned char[]> owned;
    uint32_t length = 0;
    if (!wholeFile(path, owned, length) || !owned)
        return 0;
    const char* p = reinterpret_cast<const char*>(owned.get());
    size_t remaining = length;
    bool afterFormat = false;
    bool more = remaining > 0;
    while (more) {
        const char* lineStart = p;
        size_t lineLength = 0;
        while (lineLength < remaining && !endsLine(p[lineLength]))
            ++lineLength;
        const std::string line(lineStart, lineLength);
        if (afterFormat) {
            for (const char* needle : {"SPECTRAL_", " R_", " nm", "\tR_", "\tnm"})
                if (line.find(needle) != std::string::npos)
                    return 1;
            afterFormat = false;
        }
        const char* q = p;
        size_t r = remaining;
        skipBlanks(q, r);
        const std::string_view rest(q, r);
        if (rest.starts_with("BEGIN_DATA_FORMAT"))
            afterFormat = true;
        else if (rest.starts_with("BEGIN_DATA"))
            return 0;
        more = GetNextLine(p, remaining);
    }
    return 0;
}

int16_t CollectTheComment(const char* path, std::string* text)
{
    if (!path || !text)
        return kCDErrFile;
    std::unique_ptr<unsigned char[]> owned;
    uint32_t length = 0;
    if (!wholeFile(path, owned, length) || !owned)
        return kCDErrFile;
    const char* p = reinterpret_cast<const char*>(owned.get());
    size_t remaining = length;
    bool more = remaining > 0;
    while (more) {
        const char* q = p;
        size_t r = remaining;
        skipBlanks(q, r);
        if (std::string_view(q, r).starts_with("BEGIN_COMMENT")) {
            if (!GetNextLine(p, remaining))
                return kCDErrFile;
            size_t n = 0;
            while (n < remaining && !endsLine(p[n]))
                ++n;
            if (n < remaining) {
                const bool crlf = p[n] == '\r' && n + 1 < remaining && p[n + 1] == '\n';
                n += crlf ? 2 : 1;
            }
            try {
                text->assign(p, n);
            } catch (const std::bad_alloc&) {
                return kCDErrMemory;
            }
            return 0;
        }
        more = GetNextLine(p, remaining);
    }
    return kCDErrFile;
}

int16_t CollectTheComment(const char* path, char* text, size_t size)
{
    if (!text || size == 0)
        return kCDErrFile;
    std::string comment;
    int16_t err = CollectTheComment(path, &comment);
    if (err)
        return err;
    copyText(text, size, comment);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Writers. Every writer uses line feeds only.

namespace {

// The text of a measurement file, formatted in memory and written whole by `commit`
// through the atomic writer: a full disk or a kill during the save leaves the former
// file as it was (these files hold calibration and verification data). The first
// failure's reason goes to the module's channel with the path, as the result code alone
// cannot carry it.
class TextOut {
public:
    explicit TextOut(const char* path) : mPath(path ? path : "") {}
    bool isOpen() const { return !mPath.empty(); }
    void put(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        va_list again;
        va_copy(again, args);
        const int n = std::vsnprintf(nullptr, 0, format, args);
        va_end(args);
        if (n < 0) {
            failed();
        } else {
            const size_t at = mText.size();
            mText.resize(at + static_cast<size_t>(n) + 1);
            std::vsnprintf(mText.data() + at, static_cast<size_t>(n) + 1, format, again);
            mText.resize(at + static_cast<size_t>(n));
        }
        va_end(again);
    }
    // Writes the file; false when formatting or the write failed. A save that gives up
    // before it writes nothing.
    bool commit()
    {
        if (mOk && !ApplicationServices::writeTextFile(mPath.c_str(), mText))
            failed();
        return mOk;
    }

private:
    void failed()
    {
        if (mOk)
            gCollectDataLog.printf("CollectData: %s cannot be written: %s\n", mPath.c_str(), std::strerror(errno));
        mOk = false;
    }

    std::string mPath;
    std::string mText;
    bool mOk = true;
};

// Values a writer takes from a spectrum: an interval below 2 counts as 1, and never more
// than the record holds.
int writtenValues(const SPECTRUM& s)
{
    const int64_t interval = s.interval < 2 ? 1 : s.interval;
    const int64_t n = (int64_t(s.end) - s.start) / interval + 1;
    return static_cast<int>(std::clamp<int64_t>(n, 0, kSpectrumValues));
}

// Text of a fixed-size field that callers may have filled without a terminating zero.
std::string fieldText(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

} // namespace

int16_t CollectData::mSave(const char* path) const
{
    if (mCount <= 0)
        return kCDErrEmpty;
    TextOut out(path);
    if (!out.isOpen())
        return kCDErrFile;
    out.put("Reference File\n");
    const bool rgb = mDeviceSpace == kSigRGB;
    const bool colorimetric =
        mDeviceSpace == kSigXYZ || mDeviceSpace == kSigLab || mMeasSpace == kSigXYZ || mMeasSpace == kSigLab;
    if (rgb) {
        out.put("NUMBER_OF_FIELDS\t4\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tRGB_R\tRGB_G\tRGB_B\nEND_DATA_FORMAT\n\n");
    } else if (colorimetric) {
        out.put("NUMBER_OF_FIELDS\t7\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tXYZ_X\tXYZ_Y\tXYZ_Z\tLAB_L\tLAB_A\tLAB_B\n"
                "END_DATA_FORMAT\n\n");
    } else {
        return kCDErrUnsupportedSpace;
    }
    out.put("BEGIN_DATA\n");
    for (int32_t i = 0; i < mCount; ++i) {
        if (rgb) {
            const float* d = mEntries[i].device;
            out.put("C%d\t%5.2f\t%5.2f\t%5.2f\n", i, d[0], d[1], d[2]);
            continue;
        }
        XYZCol xyz;
        if (int16_t err = mXYZ_Entry(i, &xyz))
            return err;
        LABCol lab;
        XYZ2Lab(xyz, &lab);
        out.put("C%d\t%5.2f\t%5.2f\t%5.2f\t%5.2f\t%5.2f\t%5.2f\n", i, xyz.X, xyz.Y, xyz.Z, lab.L, lab.a, lab.b);
    }
    out.put("END_DATA\n");
    return out.commit() ? 0 : kCDErrFile;
}

int16_t CollectData::mSave(const char* path, int32_t flags, int32_t commentNumber, const char* extraText) const
{
    if (mCount <= 0)
        return kCDErrEmpty;
    TextOut out(path);
    if (!out.isOpen())
        return kCDErrFile;

    const int channels = std::clamp<int>(mDeviceChannels, 0, kDeviceChannels);
    // Named channels are the last ones of the device channels; never more than exist.
    const int named = std::clamp<int>(mNamedChannels, 0, channels);
    const bool threeChannels = flags & (kSaveCMY | kSaveRGB);

    out.put("Reference File\n\nKEYWORD\tCONTROL\nKEYWORD\tSAMPLE_LOC\n");
    if (flags & kSaveNamedChannels) {
        for (int c = channels - named; c < channels; ++c)
            out.put("KEYWORD\t%s\n", fieldText(mChannelNames[c], kChannelNameLength).c_str());
        out.put("\n");
    }
    out.put("PATCHES %d\n\n", mCount);
    if (commentNumber > 0)
        out.put("\nBEGIN_COMMENT\n%d\nEND_COMMENT\n", commentNumber);
    if (extraText)
        out.put("\n%s", extraText);
    out.put("\nBEGIN_DATA_FORMAT\n");

    // The fields' names in the order the fields are written, each under its flag.
    struct FieldNames {
        int32_t flag;
        const char* names;
    };
    static constexpr FieldNames kLeadingFields[] = {
        {kSaveSampleID, "SAMPLE_ID\t"},      {kSaveSampleLoc, "SAMPLE_LOC\t"},
        {kSaveControl, "CONTROL\t"},         {kSaveCMYK, "CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\t"},
        {kSaveCMY, "CMY_C\tCMY_M\tCMY_Y\t"}, {kSaveRGB, "RGB_R\tRGB_G\tRGB_B\t"}};
    static constexpr FieldNames kMeasuredFields[] = {
        {kSaveXYZ, "XYZ_X\tXYZ_Y\tXYZ_Z\t"}, {kSaveLab, "LAB_L\tLAB_A\tLAB_B\t"}, {kSaveLCh, "LCH_L\tLCH_C\tLCH_H\t"}};
    for (const FieldNames& field : kLeadingFields)
        if (flags & field.flag)
            out.put("%s", field.names);
    if ((flags & kSaveExtraChannels) && channels > 3) {
        if (threeChannels)
            out.put("MCH0\t");
        for (int c = 4; c < channels; ++c)
            out.put("MCH%d\t", c - 3);
    }
    if (flags & kSaveDE2000)
        out.put("DE2000\t");
    if (flags & kSaveNamedChannels)
        for (int c = channels - named; c < channels; ++c)
            out.put("%s\t", fieldText(mChannelNames[c], kChannelNameLength).c_str());
    if (flags & kSaveSpectra) {
        const SPECTRUM& s = mEntries[0].spectrum;
        const int64_t interval = s.interval < 1 ? 1 : s.interval;
        if ((int64_t(s.end) - s.start) / interval + 1 > kSpectrumValues - 1)
            return kCDErrGridAxis;
        for (int64_t w = s.start; w <= s.end; w += interval)
            out.put("R_%d\t", static_cast<int>(w));
    }
    for (const FieldNames& field : kMeasuredFields)
        if (flags & field.flag)
            out.put("%s", field.names);
    out.put("\nEND_DATA_FORMAT\n\nBEGIN_DATA\n");

    for (int32_t i = 0; i < mCount; ++i) {
        const G_COLOR& e = mEntries[i];
        if ((flags & kSaveSkipIgnored) && e.control[0] == 'I')
            continue;
        const std::string name = fieldText(e.name, sizeof e.name);
        const std::string control = fieldText(e.control, sizeof e.control);
        if (flags & kSaveSampleID)
            out.put("%04d\t", e.sampleNumber);
        if (flags & kSaveSampleLoc) {
            if (name.empty())
                out.put("%d\t", i + 1);
            else
                out.put("%s\t", name.c_str());
        }
        if (flags & kSaveControl)
            out.put("%s\t", control.empty() ? "N" : control.c_str());
        if (flags & kSaveCMYK)
            for (int c = 0; c < 4; ++c)
                out.put("%5.2f\t", e.device[c]);
        if (flags & kSaveCMY)
            for (int c = 0; c < 3; ++c)
                out.put("%5.2f\t", e.device[c]);
        if (flags & kSaveRGB)
            for (int c = 0; c < 3; ++c)
                out.put("%5.2f\t", e.device[c]);
        if (flags & kSaveExtraChannels)
            for (int c = threeChannels ? 3 : 4; c < channels; ++c)
                out.put("%5.2f\t", e.device[c]);
        if (flags & kSaveDE2000)
            out.put("%5.2f\t", e.dE2000);
        if (flags & kSaveNamedChannels)
            for (int c = channels - named; c < channels; ++c)
                out.put("%5.2f\t", e.device[c]);
        if (flags & kSaveSpectra) {
            const int n = writtenValues(e.spectrum);
            for (int v = 0; v < n; ++v)
                out.put("%7.4f\t", e.spectrum.values[v]);
        }
        if (flags & kSaveXYZ)
            out.put("%6.3f\t%6.3f\t%6.3f\t", e.XYZ.X, e.XYZ.Y, e.XYZ.Z);
        if (flags & kSaveLab)
            out.put("%6.3f\t%6.3f\t%6.3f\t", e.Lab.L, e.Lab.a, e.Lab.b);
        if (flags & kSaveLCh)
            out.put("%6.3f\t%6.3f\t%6.3f\t", e.LCh.L, e.LCh.C, e.LCh.H);
        out.put("\n");
    }
    out.put("END_DATA\n");
    return out.commit() ? 0 : kCDErrFile;
}

int16_t CollectData::mSaveSimple(const char* path, int32_t flags) const
{
    if (mCount <= 0)
        return kCDErrEmpty;
    std::ostringstream t;
    t << "Reference File\n\nKEYWORD\tCONTROL\nKEYWORD\tSAMPLE_LOC\nPATCHES " << mCount << "\n\nBEGIN_DATA_FORMAT\n";
    // The header names exactly the columns the rows carry.
    if (flags & kSaveSampleLoc)
        t << "SAMPLE_LOC\n";
    if (flags & kSaveControl)
        t << "CONTROL";
    if (flags & kSaveSpectra) {
        const SPECTRUM& s = mEntries[0].spectrum;
        const int n = writtenValues(s);
        const int interval = s.interval < 2 ? 1 : s.interval;
        for (int v = 0; v < n; ++v)
            t << " R_" << s.start + v * interval;
    }
    if (flags & kSaveCMYK)
        t << " CMYK_C CMYK_M CMYK_Y CMYK_K";
    if (flags & kSaveRGB)
        t << " RGB_R RGB_G RGB_B";
    if (flags & kSaveXYZ)
        t << " XYZ_X XYZ_Y XYZ_Z";
    if (flags & kSaveLab)
        t << " LAB_L LAB_A LAB_B";
    t << "\nEND_DATA_FORMAT\n\nBEGIN_DATA\n";
    for (int32_t i = 0; i < mCount; ++i) {
        const G_COLOR& e = mEntries[i];
        if (flags & kSaveSampleLoc) {
            const std::string name = fieldText(e.name, sizeof e.name);
            if (name.empty())
                t << i + 1 << ' ';
            else
                t << name << ' ';
        }
        if (flags & kSaveControl) {
            const std::string control = fieldText(e.control, sizeof e.control);
            t << (control.empty() ? std::string("N") : control) << ' ';
        }
        if (flags & kSaveSpectra) {
            const int n = writtenValues(e.spectrum);
            for (int v = 0; v < n; ++v)
                t << ' ' << e.spectrum.values[v];
        }
        if (flags & kSaveCMYK)
            for (int c = 0; c < 4; ++c)
                t << ' ' << e.device[c];
        if (flags & kSaveRGB)
            for (int c = 0; c < 3; ++c)
                t << ' ' << e.device[c];
        if (flags & kSaveXYZ)
            t << ' ' << e.XYZ.X << ' ' << e.XYZ.Y << ' ' << e.XYZ.Z;
        if (flags & kSaveLab)
            t << ' ' << e.Lab.L << ' ' << e.Lab.a << ' ' << e.Lab.b;
        t << '\n';
    }
    t << "END_DATA\n";
    // A file that could not be written is reported, not passed off as saved.
    return ApplicationServices::writeTextFile(path, t.str()) ? 0 : kCDErrFile;
}
