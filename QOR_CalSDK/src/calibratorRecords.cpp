// The illuminant record's setters and texts, and the colour temperature text of a
// chromaticity.
#include "QOR_CalSDK/src/calibratorRecords.h"

#include "QOR_CalSDK/DeviceLayer.h"
#include "QOR_Display/displayParamsLookup.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace {
// Fills illuminant records, setting kind and white point together, and turns them into text, with
// colour temperatures computed by xy2CCT. The setters for named illuminants leave the kelvin value
// and the booth code as they were.
std::string sixDigits(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
} // namespace

std::string xy2CCT(double x, double y)
{
    const double n = (x - 0.332) / (0.1858 - y);
    // The added 0.5 makes the truncating cast below round to the nearest kelvin. Example D65: n =
    // -0.0193 / -0.1432 = 0.1348, t is about 6505.6, and the text is "6505K".
    const double t = 449.0 * n * n * n + 3525.0 * n * n + 6823.3 * n + 5520.33 + 0.5;
    // A chromaticity on the formula's pole (y = 0.1858) or far outside the white
    // region gives no whole number of kelvins: "0K" rather than an undefined conversion.
    if (!std::isfinite(t) || t >= static_cast<double>(INT_MAX) || t <= static_cast<double>(INT_MIN))
        return "0K";
    return std::to_string(static_cast<int>(t)) + "K";
}

void qorIlluminantParameter::setD50()
{
    mType = kD50;
    mWhitePoint[0] = kD50x;
    mWhitePoint[1] = kD50y;
}

void qorIlluminantParameter::setD65()
{
    mType = kD65;
    mWhitePoint[0] = kD65x;
    mWhitePoint[1] = kD65y;
}

void qorIlluminantParameter::setP3()
{
    mType = kP3;
    mWhitePoint[0] = kP3x;
    mWhitePoint[1] = kP3y;
}

void qorIlluminantParameter::setKelvin(int32_t kelvin)
{
    mType = kKelvin;
    mKelvin = kelvin;
    float x = 0, y = 0;
    // QOR_K2xy writes floats while the record holds doubles, hence the two temporaries.
    QOR_K2xy(&x, &y, static_cast<float>(kelvin));
    mWhitePoint[0] = x;
    mWhitePoint[1] = y;
}

void qorIlluminantParameter::setWhitePoint(double x, double y)
{
    mType = kCustom;
    mWhitePoint[0] = x;
    mWhitePoint[1] = y;
}

void qorIlluminantParameter::setViewboothCode(const std::string& code)
{
    // D50 comes first as the default. A code such as "D65..." then switches the kind to kD65, so
    // isViewbooth() is false for it and makeString gives "6505K" rather than the code.
    setD50();
    mViewboothCode = code;
    if (code.size() > 2) {
        const std::string start = code.substr(0, 3);
        std::fprintf(stderr, "VIEWBOOTH illuminant='%s'\n", start.c_str());
        if (start == "D65")
            setD65();
    }
    // An empty code switches the view booth setting of the display parameters off again.
    displayParamsSetViewBoothAsIlluminant(!code.empty());
}

bool qorIlluminantParameter::sameAs(const qorIlluminantParameter& other) const
{
    // All fields count, also those the kind does not use: two kD65 records with different kelvin
    // values are not the same. White points are compared exactly, without a tolerance.
    return mType == other.mType && mKelvin == other.mKelvin && mWhitePoint[0] == other.mWhitePoint[0] &&
           mWhitePoint[1] == other.mWhitePoint[1] && mViewboothCode == other.mViewboothCode;
}

std::string qorIlluminantParameter::makeString() const
{
    // Tested before the switch because a booth record has the kind kD50 and would otherwise read
    // "5001K". Kinds without a case, such as kNative, give an empty text.
    if (isViewbooth())
        return mViewboothCode;
    switch (mType) {
    case kD50: return xy2CCT(kD50x, kD50y);
    case kD65: return xy2CCT(kD65x, kD65y);
    case kP3: return xy2CCT(kP3x, kP3y);
    case kKelvin: return std::to_string(mKelvin) + "K";
    case kCustom: return sixDigits(mWhitePoint[0]) + "," + sixDigits(mWhitePoint[1]);
    default: return {};
    }
}
