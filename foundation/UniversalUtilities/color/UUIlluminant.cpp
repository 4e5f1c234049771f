// The UU illuminant over the illuminant and observer tables of the spectral code.
#include "foundation/UniversalUtilities/color/UUIlluminant.h"

#include <cstdio>
#include <cstring>

UUIlluminant::UUIlluminant() { mResetOwnLevel(); }

UUIlluminant::~UUIlluminant() = default;

// Starts from D65 and the 2 degree observer, so the object is usable before any mUse. The
// constructor and mInit both come through here, so calling mInit again drops an earlier selection.
void UUIlluminant::mResetOwnLevel()
{
    mIlluminant = kIlluminantD65;
    mObserver = kObserver2;
    mTable = Illuminants[kIlluminantD65];
    mWhite[0] = mWhite[1] = mWhite[2] = 0;
    mWhiteComputed = 0;
    mSetClassName("UUIlluminant");
}

long UUIlluminant::mInit(short level)
{
    long result = level == 0 ? UUBase::mInit(0) : 0;
    mResetOwnLevel();
    return result;
}

long UUIlluminant::mDispose(short level) { return level == 0 ? UUBase::mDispose(0) : 0; }

long UUIlluminant::mUse(long illuminant, long observer)
{
    // Selecting the same pair again keeps the computed white. With no table the shortcut is off,
    // so the indices are checked again.
    if (mTable && illuminant == mIlluminant && observer == mObserver)
        return 0;
    // Cleared before the range check, so a rejected index leaves no illuminant selected rather
    // than the previous one with a stale white.
    mTable = nullptr;
    mWhiteComputed = 0;
    mWhite[0] = mWhite[1] = mWhite[2] = 0;
    // The unsigned casts turn negative values into huge ones, so one comparison rejects both -1
    // and 11. Index 10 passes and succeeds with a null table.
    if (static_cast<unsigned long>(illuminant) > static_cast<unsigned long>(kUUIlluminantNone) ||
        static_cast<unsigned long>(observer) > 1ul) {
        mIlluminant = kUUIlluminantNone;
        return mError(kUUERR_invalid);
    }
    mIlluminant = illuminant;
    mObserver = observer;
    mTable = illuminant < kUUIlluminantNone ? Illuminants[illuminant] : nullptr;
    return 0;
}

long UUIlluminant::mGetName(char* name)
{
    if (!name)
        return mError(kUUERR_nilPtr);
    name[0] = '\0';
    if (!mTable)
        return mError(kUUERR_nilPtr);
    std::snprintf(name, kUUIlluminantNameSize, "%s", mTable->name);
    return 0;
}

// Only looks the name up and selects nothing. The match is exact and case-sensitive; the unknown
// result, 12, is out of range for mUse.
long UUIlluminant::mGetIlluminant(const char* name)
{
    if (name)
        for (long i = 0; i < kUUIlluminantNone; ++i)
            if (Illuminants[i] && std::strcmp(Illuminants[i]->name, name) == 0)
                return i;
    return kUUIlluminantUnknown;
}

long UUIlluminant::mGetSpectrum(UTSpectrum* spectrum, char* name)
{
    // Both outputs are optional and are cleared first, so a call without an illuminant leaves them
    // empty as well as returning the error.
    if (spectrum)
        std::memset(spectrum, 0, sizeof *spectrum);
    if (name)
        name[0] = '\0';
    if (!mTable)
        return mError(kUUERR_nilPtr);
    if (spectrum)
        Illu2Spectral(*mTable, spectrum);
    if (name)
        std::snprintf(name, kUUIlluminantNameSize, "%s", mTable->name);
    return 0;
}

// Runs on first demand and scales the white to Y = 100: a raw 190, 200, 218 becomes 95, 100, 109.
// If Y is not positive the white stays zero, and the flag still stops another attempt until mUse
// or mInit clears it.
void UUIlluminant::mComputeWhite()
{
    if (mWhiteComputed || !mTable)
        return;
    UTSpectrum spectrum{};
    Illu2Spectral(*mTable, &spectrum);
    XYZCol xyz{};
    Spectral2XYZ(spectrum, &xyz, Observers, static_cast<int>(mObserver));
    if (xyz.Y > 0) {
        mWhite[0] = xyz.X * 100.0f / xyz.Y;
        mWhite[1] = 100.0f;
        mWhite[2] = xyz.Z * 100.0f / xyz.Y;
    }
    mWhiteComputed = 1;
}

long UUIlluminant::mGetWhitePoint(UTXYZCol* white)
{
    if (!white)
        return 0;
    mComputeWhite();
    *white = {mWhite[0], mWhite[1], mWhite[2]};
    return 0;
}

long UUIlluminant::mGetWhitePoint(UTxyYCol* white)
{
    if (!white)
        return 0;
    UTXYZCol xyz{};
    mGetWhitePoint(&xyz);
    *white = {0, 0, 0};
    // The sum is the divisor for x and y, so a zero white yields zeros. For 95, 100, 109 it is
    // 304, giving x = 0.3125.
    if (xyz.X + xyz.Y + xyz.Z > 0)
        XYZ2xyY(xyz.X, xyz.Y, xyz.Z, &white->x, &white->y, &white->Y);
    return 0;
}

namespace {

// `out` converted from `in` against the illuminant's white; zero without a colour to convert
// or without a white.
template <class In, class Out, class Convert>
long againstWhite(UUIlluminant& illuminant, const In* in, Out* out, Convert convert)
{
    if (!out)
        return 0;
    *out = {0, 0, 0};
    if (!in)
        return 0;
    UTXYZCol white{};
    illuminant.mGetWhitePoint(&white);
    // Without an illuminant the white is zero; the output stays zero and the result is still 0, so
    // callers cannot detect this from the return value.
    if (white.Y <= 0)
        return 0;
    convert(*in, out, white);
    return 0;
}

} // namespace

long UUIlluminant::mXYZ2Lab(const UTXYZCol* xyz, UTLABCol* lab)
{
    return againstWhite(*this, xyz, lab,
                        [](const UTXYZCol& in, UTLABCol* out, const UTXYZCol& white) { XYZ2Lab(in, out, white); });
}

long UUIlluminant::mLab2XYZ(const UTLABCol* lab, UTXYZCol* xyz)
{
    return againstWhite(*this, lab, xyz,
                        [](const UTLABCol& in, UTXYZCol* out, const UTXYZCol& white) { Lab2XYZ(in, out, white); });
}

long UUIlluminant::mGetLab(const UTXYZCol* xyz, const UTSpectrum* spectrum, UTColor* color)
{
    if (!color)
        return 0;
    UTLABCol lab{0, 0, 0};
    // A spectrum needs a table to light it. Without one the XYZ branch is tried, but its white is
    // zero too, so Lab stays 0, 0, 0 and is still stored in the colour.
    if (spectrum && mTable) {
        UTSpectrum light{};
        Illu2Spectral(*mTable, &light);
        XYZCol ignored{};
        Spectral2XYZLAB(*spectrum, &ignored, &lab, light, Observers, kObserver2);
    } else if (xyz) {
        mXYZ2Lab(xyz, &lab);
    }
    UULabToUTColor(lab, color);
    return 0;
}
