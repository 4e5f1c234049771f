// The paper white record of a proof image: its colour from an RGB number or Lab text.
#include "Profiling/customPaperWhite.h"

#include "Profiling/xyz.h"
#include "foundation/utils.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

// Equals 0xFFFFFF, all three channels at 255. The constructor sends it through setColor, so a new
// record already holds the XYZ of white.
const char* const kWhiteColorText = "16777215";
constexpr int32_t kSpectrumStart = 400;
constexpr int32_t kSpectrumEnd = 700;
constexpr int32_t kSpectrumInterval = 10;

// A decimal number as far as it reads; nothing readable counts as zero.
float readNumber(const std::string& text)
{
    // Blanks and a plus sign are skipped by hand because std::from_chars accepts neither. It also
    // ignores the locale, so the decimal sign is always a point.
    size_t pos = text.find_first_not_of(" \t");
    if (pos == std::string::npos)
        return 0.0f;
    if (text[pos] == '+')
        ++pos;
    float value = 0.0f;
    // Trailing text is ignored, so "12.5x" reads as 12.5; a number out of range for a float gives
    // zero.
    const auto res = std::from_chars(text.data() + pos, text.data() + text.size(), value);
    return res.ec == std::errc() ? value : 0.0f;
}

} // namespace

customPaperWhite::customPaperWhite()
{
    std::memset(&mSpectrum, 0, sizeof mSpectrum);
    mSpectrum.start = kSpectrumStart;
    mSpectrum.end = kSpectrumEnd;
    mSpectrum.interval = kSpectrumInterval;
    setColor(kWhiteColorText);
}

std::vector<std::string> customPaperWhite::splitit(const std::string& text, char separator)
{
    return uiUtils::split(text, separator);
}

void customPaperWhite::setColor(const std::string& colorText)
{
    if (colorText.empty())
        return;

    // An underscore marks the Lab form; without one the text is read as a single number.
    const size_t underscore = colorText.find('_');
    if (underscore == std::string::npos) {
        // Only the low 24 bits carry colour; a longer number keeps those.
        const unsigned long long value = std::strtoull(colorText.c_str(), nullptr, 10);
        // Dividing by 2.55 turns 0..255 into percent: 255 becomes 100.
        const float r = static_cast<float>((value >> 16) & 0xFF) / 2.55f;
        const float g = static_cast<float>((value >> 8) & 0xFF) / 2.55f;
        const float b = static_cast<float>(value & 0xFF) / 2.55f;
        float X = 0, Y = 0, Z = 0;
        RGB2XYZ(r, g, b, &X, &Y, &Z);
        mX = X / 100.0f;
        mY = Y / 100.0f;
        mZ = Z / 100.0f;
        return;
    }

    // Members are written only once three parts are found. "p_50|0|" is refused, because the split
    // drops the final empty part.
    const std::vector<std::string> parts = splitit(colorText.substr(underscore + 1), '|');
    if (parts.size() != 3)
        return;
    mL = readNumber(parts[0]);
    mA = readNumber(parts[1]);
    mB = readNumber(parts[2]);
    // Only mWhiteX decides whether a reference white is set. It must be set before this call, as a
    // later change does not recompute the XYZ.
    const XYZCol white = mWhiteX == 0.0f ? kD50White : XYZCol{mWhiteX, mWhiteY, mWhiteZ};
    XYZCol xyz{};
    Lab2XYZ(LABCol{mL, mA, mB}, &xyz, white);
    mX = xyz.X / 100.0f;
    mY = xyz.Y / 100.0f;
    mZ = xyz.Z / 100.0f;
}
