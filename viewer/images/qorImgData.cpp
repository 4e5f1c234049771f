// Attribute edits of the image description, profile channel names and transfer maps.
#include "viewer/core/qorImgData.h"

#include "qor_2D/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Looks for the first `name=` and skips two more characters, the equals sign and the opening
// quote, to reach the value. With `SPP="3"` the match is at 0, the value starts at 5 and its
// closing quote is at 6, giving `3`. A missing attribute, an unclosed one and one with an empty
// value all give an empty string, so callers cannot tell them apart.
std::string getTagValue(const std::string& text, const std::string& name)
{
    const size_t at = text.find(name + "=");
    if (at == std::string::npos)
        return "";
    const size_t start = at + name.size() + 2;
    if (start > text.size())
        return "";
    const size_t end = text.find('"', start);
    if (end == std::string::npos)
        return "";
    return text.substr(start, end - start);
}

// Finds the value as getTagValue does and swaps only the text between the quotes. An attribute
// that is missing or unclosed leaves the text as it was; none is ever added. The value goes in
// verbatim, so it must not hold a double quote, which would end the attribute early.
std::string replaceTagValue(const std::string& text, const std::string& name, const std::string& value)
{
    const size_t at = text.find(name + "=");
    if (at == std::string::npos)
        return text;
    const size_t start = at + name.size() + 2;
    if (start > text.size())
        return text;
    const size_t end = text.find('"', start);
    if (end == std::string::npos)
        return text;
    return text.substr(0, start) + value + text.substr(end);
}

namespace {

// Names and colours are parallel lists: the n-th colour belongs to the n-th name. Plain commas
// separate the entries, so those inside a colour are spelled `(comma)`.
const char* const kCMYKChannelNames = "Cyan,Magenta,Yellow,Black";
const char* const kCMYKChannelColors = "cmyk(100(comma)0(comma)0(comma)0),cmyk(0(comma)100(comma)0(comma)0),"
                                       "cmyk(0(comma)0(comma)100(comma)0),cmyk(0(comma)0(comma)0(comma)100)";

} // namespace

// Only a description whose SPP is exactly 3 is changed; one without SPP comes back untouched. Each
// replacement works on the result of the one before.
std::string imagePropertiesAsCMYK(const std::string& text)
{
    if (getTagValue(text, "SPP") != "3")
        return text;
    std::string out = replaceTagValue(text, "SPP", "4");
    out = replaceTagValue(out, "ISCMYK", "1");
    out = replaceTagValue(out, "CHANNELNAMES", kCMYKChannelNames);
    return replaceTagValue(out, "CHANNELCOLORS", kCMYKChannelColors);
}

// The test is not the mirror of the CMYK one: any SPP other than 3 is converted, and so is a text
// with no SPP, where the remaining attributes are still rewritten if present.
std::string imagePropertiesAsRGB(const std::string& text)
{
    if (getTagValue(text, "SPP") == "3")
        return text;
    std::string out = replaceTagValue(text, "SPP", "3");
    out = replaceTagValue(out, "ISCMYK", "0");
    out = replaceTagValue(out, "CHANNELNAMES", "");
    return replaceTagValue(out, "CHANNELCOLORS", "");
}

// The last five characters are kept as they are: `a/b.tif` becomes `a_b.tif`, while the slash in
// `dir/a.ps` stays. The length test also keeps `end() - 5` inside the string.
std::string slashesToUnderscores(const std::string& text)
{
    if (text.size() <= 5)
        return text;
    std::string out = text;
    std::replace(out.begin(), out.end() - 5, '/', '_');
    return out;
}

// Ignores case for the letters A to Z only, whatever the locale; all other bytes, accented letters
// included, must match exactly. determineNProfileInserts relies on this to pair profile channels
// with image channels.
bool compareChannelNames(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] - 'A' + 'a') : a[i];
        const char y = (b[i] >= 'A' && b[i] <= 'Z') ? char(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

namespace {

// The caller must have checked that four bytes are there. Widening before the shift keeps a high
// first byte out of the sign bit of an int.
uint32_t bigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// `length` bytes at p with every zero byte left out.
std::string withoutZeros(const uint8_t* p, size_t length)
{
    // A zero does not end the text: the bytes `A`, 0, `B` give `AB`.
    std::string out;
    for (size_t i = 0; i < length; ++i)
        if (p[i] != 0)
            out += char(p[i]);
    return out;
}

} // namespace

// A null pointer means the table is absent; the named colours win when both are given. A table
// that is present but has size zero fails and leaves `names` untouched. One too short for its
// header, or with a count of zero, keeps the default names and still succeeds.
bool profileChannelNames(int channels, const uint8_t* namedColors, uint32_t namedColorsSize, const uint8_t* colorants,
                         uint32_t colorantsSize, std::vector<std::string>& names)
{
    // At least five defaults are made, even for fewer channels; 7 channels add Color6 and Color7,
    // and nothing goes past Color8.
    std::vector<std::string> out = {"Cyan", "Magenta", "Yellow", "Black", "Color5"};
    for (int n = 6; n <= std::min(channels, 8); ++n)
        out.push_back("Color" + std::to_string(n));

    if (namedColors) {
        if (namedColorsSize == 0)
            return false;
        // Header: type, reserved, flags (8), count at 12, device coordinates at 16, prefix
        // at 20 and suffix at 52 (32 bytes each); records from byte 84.
        if (namedColorsSize >= 84) {
            const uint32_t count = bigEndian32(namedColors + 12);
            const uint64_t coordinates = bigEndian32(namedColors + 16);
            if (count != 0) {
                out.clear();
                const std::string prefix = withoutZeros(namedColors + 20, 32);
                const std::string suffix = withoutZeros(namedColors + 52, 32);
                // With 4 device coordinates a record takes 46 bytes, so names start at 84, 130 and
                // so on. The 64-bit arithmetic keeps a huge coordinate count from wrapping the
                // step.
                const uint64_t recordSize = 32 + 6 + coordinates * 2;
                uint64_t at = 84;
                // The count comes from the profile, so the size bounds the loop as well. Only the
                // 32 name bytes have to fit; a last record cut off after its name still counts.
                for (uint32_t i = 0; i < count && at + 32 <= namedColorsSize; ++i, at += recordSize)
                    out.push_back(prefix + withoutZeros(namedColors + at, 32) + suffix);
            }
        }
    } else if (colorants) {
        if (colorantsSize == 0)
            return false;
        // Header: type, reserved, count at 8; entries of 38 bytes (32 of name, 6 of PCS)
        // from byte 12.
        if (colorantsSize >= 12) {
            const uint32_t count = bigEndian32(colorants + 8);
            if (count != 0) {
                out.clear();
                uint64_t at = 12;
                for (uint32_t i = 0; i < count && at < colorantsSize; ++i, at += 38) {
                    // The last entry may be cut short, so the search for the terminating zero
                    // stops at the end of the data.
                    const size_t room = size_t(std::min<uint64_t>(38, colorantsSize - at));
                    const uint8_t* entry = colorants + at;
                    const void* zero = std::memchr(entry, 0, room);
                    std::string name(reinterpret_cast<const char*>(entry),
                                     zero ? static_cast<const uint8_t*>(zero) - entry : room);
                    // Only the part after the last dot is kept, or after the last slash if there
                    // is no dot: `Set.Orange` and `Set/Orange` both give `Orange`.
                    size_t cut = name.rfind('.');
                    if (cut == std::string::npos)
                        cut = name.rfind('/');
                    if (cut != std::string::npos)
                        name.erase(0, cut + 1);
                    out.push_back(name);
                }
            }
        }
    }
    names = out;
    return true;
}

void initLUTBitmapDefault(Bitmap& raster)
{
    if (!raster.data)
        return;
    const int32_t spp = raster.samplesPerPixel;
    if (spp != 8 && spp != 16 && spp != 32)
        return;
    for (int32_t i = 0; i < raster.pixelsPerRow; ++i) {
        uint8_t* pixel = raster.data + size_t(i) * size_t(raster.bytesPerPixel);
        for (int32_t s = 0; s < spp; ++s) {
            // Integer samples repeat after 256 pixels, float samples do not: pixel 300 gets 44 in
            // 8 bits, 11264 in 16 bits and 300.0 as a float.
            if (raster.bitsPerSample == 8)
                pixel[s] = uint8_t(i % 256);
            else if (raster.bitsPerSample == 16)
                reinterpret_cast<uint16_t*>(pixel)[s] = uint16_t((i % 256) * 256);
            else if (raster.bitsPerSample == 32)
                reinterpret_cast<float*>(pixel)[s] = float(i);
        }
    }
}

namespace {

// Entry v holds v × 256, the scale curveSample uses, so the last entry is 65280 and not 65535.
// Rows are addressed through rowBytes, which may exceed the pixels' own width.
std::shared_ptr<Bitmap> identityMap(int32_t rows)
{
    auto map = std::make_shared<Bitmap>();
    map->setData(256, rows, 4, 16, nullptr, true);
    for (int32_t row = 0; row < rows; ++row) {
        auto* line = reinterpret_cast<uint16_t*>(map->data + size_t(row) * size_t(map->rowBytes));
        for (int32_t v = 0; v < 256; ++v)
            for (int32_t c = 0; c < 4; ++c)
                line[v * 4 + c] = uint16_t(v * 256);
    }
    return map;
}

// Curve values are in table steps: 127.5 becomes 32640, and 256 is capped at 65535. Negative
// values give 0.
uint16_t curveSample(float value)
{
    const double scaled = std::trunc(double(value) * 256.0);
    if (!(scaled > 0.0)) // not-a-number too
        return 0;
    return uint16_t(std::min(scaled, 65535.0));
}

} // namespace

// A map stays null until a curve addresses it, which lets setTransferCurves hand on only what
// exists. Curves are applied in list order, so a later one overwrites an earlier one on the same
// channel.
transferMaps buildTransferMaps(const std::vector<processLUT>& curves, int32_t spp, int32_t kind)
{
    transferMaps maps;
    const bool takesCurves = kind == 2 || (kind >= 4 && kind <= 8);
    if (!takesCurves || curves.empty())
        return maps;
    // The offset is the number of channels ahead of the first spot channel. With spp 7 and offset
    // 4 the row count is ceil(1.5) = 2; it never drops below 1.
    const int32_t offset = kind == 6 ? 0 : 4;
    // One row per band: the renderer reads ceil((spp − offset) × 0.5) rows of four spot
    // channels, so rows beyond the last spot channel address channels that do not exist.
    const int32_t rows = std::max(1, int32_t(std::ceil(double(spp - offset) * 0.5)));
    for (const processLUT& record : curves) {
        // The blob is text from outside: only a whole table is applied.
        if (record.values.size() != 256)
            continue;
        // -1 addresses no process channel, 0 all four, and 1 to 4 a single one. One record can
        // feed both maps.
        if (record.processIndex != -1) {
            if (!maps.process)
                maps.process = identityMap(8);
            // Every row carries the curve: the GL renderer reads the table at its middle
            // row, the CPU renderer at its first.
            for (int32_t row = 0; row < maps.process->height; ++row) {
                auto* line =
                    reinterpret_cast<uint16_t*>(maps.process->data + size_t(row) * size_t(maps.process->rowBytes));
                for (int32_t v = 0; v < 256; ++v)
                    for (int32_t c = 0; c < 4; ++c)
                        if (record.processIndex == 0 || record.processIndex == c + 1)
                            line[v * 4 + c] = curveSample(record.values[size_t(v)]);
            }
        }
        // Spot indexes count from 1 over all the image's channels: with offset 4, index 5 is row
        // 0, sample 0, and index 10 is row 1, sample 1. Again 0 means all, and an index outside
        // the rows changes no entry.
        if (record.spotIndex != -1) {
            if (!maps.spot)
                maps.spot = identityMap(rows);
            for (int32_t j = 0; j < rows; ++j) {
                auto* line = reinterpret_cast<uint16_t*>(maps.spot->data + size_t(j) * size_t(maps.spot->rowBytes));
                for (int32_t v = 0; v < 256; ++v)
                    for (int32_t l = 0; l < 4; ++l)
                        if (record.spotIndex == 0 || record.spotIndex == l + 4 * j + offset + 1)
                            line[v * 4 + l] = curveSample(record.values[size_t(v)]);
            }
        }
    }
    return maps;
}
