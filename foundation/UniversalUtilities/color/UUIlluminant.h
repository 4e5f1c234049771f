// The UU illuminant: a standard illuminant's name, spectrum and white point, and XYZ/Lab
// conversions relative to that white.
#pragma once

#include "foundation/UniversalUtilities/color/UUProfile.h"

// Illuminant indices 0..9 (SE, A, B, C, D50, D55, D65, D75, F2, UV); 10 selects none.
constexpr long kUUIlluminantNone = 10;
// What mGetIlluminant answers for a name no table has.
constexpr long kUUIlluminantUnknown = 12;
// Length of an illuminant name buffer, NUL included.
constexpr int kUUIlluminantNameSize = 8;

class UUIlluminant : public UUBase {
public:
    UUIlluminant();
    ~UUIlluminant() override;

    long mInit(short level) override;
    long mDispose(short level) override;

    // observer: 0 the 2 degree, 1 the 10 degree observer.
    virtual long mUse(long illuminant, long observer);
    // name out: at least kUUIlluminantNameSize bytes.
    virtual long mGetName(char* name);
    virtual long mGetIlluminant(const char* name);
    virtual long mGetSpectrum(UTSpectrum* spectrum, char* name);
    virtual long mGetWhitePoint(UTXYZCol* white);
    virtual long mGetWhitePoint(UTxyYCol* white);
    // Either input may be null; a spectrum wins over an XYZ colour.
    virtual long mGetLab(const UTXYZCol* xyz, const UTSpectrum* spectrum, UTColor* color);
    virtual long mLab2XYZ(const UTLABCol* lab, UTXYZCol* xyz);
    virtual long mXYZ2Lab(const UTXYZCol* xyz, UTLABCol* lab);

    long mGetIlluminantIndex() const { return static_cast<long>(mIlluminant); }
    long mGetObserverIndex() const { return static_cast<long>(mObserver); }
    bool mHasIlluminant() const { return mTable != nullptr; }

private:
    void mResetOwnLevel();
    void mComputeWhite();

    int64_t mIlluminant;
    int64_t mObserver;
    const ILLUM_COEFFS* mTable;
    float mWhite[3];
    short mWhiteComputed;
};
