// The UU profile object: opens an ICC profile through the colour-management forwarding
// layer and reads its header, description, white point, raw tags and ink names.
#pragma once

#include <cstdint>
#include <string>

#include "Profiling/commonCMS.h"
#include "Profiling/lcmsTransforms.h"
#include "Profiling/spectral.h"
#include "Profiling/xyz.h"
#include "foundation/UniversalUtilities/UUBase.h"
#include "foundation/UniversalUtilities/UUTypes.h"
#include "platform/macmemory/MacMemory.h"

// Colour records of the library: the forwarding layer's 8-byte colour, XYZ and Lab.
using UTColor = CMColor;
using UTXYZCol = XYZCol;
using UTLABCol = LABCol;
using UTSpectrum = SPECTRUM;
struct UTxyYCol {
    float x;
    float y;
    float Y;
};
static_assert(sizeof(UTColor) == 8 && sizeof(UTXYZCol) == 12 && sizeof(UTxyYCol) == 12);

// A four-character signature as a number ('RGB ' -> 0x52474220).
constexpr uint32_t UUSig(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

// Lab into a colour as 16-bit L, a, b: L × 65535/100; a negative a or b as v × 256 +
// 32768, else v × 32767/127.99609375 + 32768 (truncated).
void UULabToUTColor(const UTLABCol& lab, UTColor* color);

// Length of one ink name of mGetChannelNamesFromTag, NUL included.
constexpr int kUUInkNameSize = 256;

class UUProfile_Common : public UUBase {
public:
    UUProfile_Common();
    ~UUProfile_Common() override;

    long mInit(short level) override;
    long mDispose(short level) override;

    // Reads the file whole and opens it (1 when unreadable; 7009 for an unsupported class).
    virtual long mOpenFile(const char* path);
    virtual long mOpenDefaultProfile(long selector);
    // Writes the bytes to a temporary file beside path and renames it over path, so the
    // old file stays whole until the new one is complete. 0, or 1 on failure.
    virtual long mSaveToFile(const char* path, const void* bytes, long size);
    virtual bool mIsSupported() = 0;
    virtual long mOpen(const void* bytes, long size);
    virtual long mOpenMonitorProfile(long displayID);
    virtual long mLoadDefaultProfile(long selector, Ptr* bytes, long* size);
    virtual long mClose();
    virtual long mSetQualityAndIntent(long quality, long intent);
    virtual CMProfileRef mGetProfileRef();
    virtual long mGetInfo();
    virtual long mOpenAsFile(const UTFilePath* path);
    virtual long mOpenAsFile(const char* path);
    virtual long mSetInternalName(const char* name);
    virtual long mGetWhitePoint(UTXYZCol* white);
    virtual long mSetWhitePoint(const UTXYZCol* white);
    virtual long mReadSCWTag(double* saturation, double* contrast, double* weight);
    virtual long mWriteSCWTag(double saturation, double contrast, double weight);
    virtual short mCanChangeWithSaturationContrastWeight();
    virtual long mChangeWithSaturationContrastWeight(double saturation, double contrast, double weight);
    virtual short mTagExists(uint32_t signature);
    // block: in, a buffer of *size bytes or null to have one allocated (release it with
    // DisposePtr); size: in, the bytes wanted (0: the whole tag), out, the bytes read.
    virtual long mGetTagData(uint32_t signature, Ptr* block, long* size);
    // The InkName values of the "Pmtr" tag, at most maximum of them.
    virtual long mGetChannelNamesFromTag(char (*names)[kUUInkNameSize], long* count, long maximum);

    // ---- state
    short mIsOpen() const { return mIsOpenFlag; }
    short mIsDefault() const { return mDefault; }
    uint32_t mGetDataColorSpace() const { return static_cast<uint32_t>(mDataColorSpace); }
    uint32_t mGetConnectionSpace() const { return static_cast<uint32_t>(mConnectionSpace); }
    uint32_t mGetDeviceClass() const { return static_cast<uint32_t>(mDeviceClass); }
    uint32_t mGetVersion() const { return mVersion; }
    const uint16_t* mGetDate() const { return mDate; } // year, month, day, hour, minute, second
    const char* mGetInternalName() const { return mInternalName; }
    const char* mGetPath() const { return mPath.c_str(); }

protected:
    void mResetOwnLevel();
    void mClearInfo();

    short mIsOpenFlag;
    int64_t mDataColorSpace;
    int64_t mConnectionSpace;
    int64_t mDeviceClass;
    uint16_t mDate[6];
    uint32_t mVersion;
    char mInternalName[kUTNameSize];
    std::string mPath;
    Ptr mData;
    int64_t mDataSize;
    short mDefault;
};

class UUProfile : public UUProfile_Common {
public:
    UUProfile();
    ~UUProfile() override;

    long mInit(short level) override;
    long mDispose(short level) override;

    bool mIsSupported() override;
    long mOpen(const void* bytes, long size) override;
    long mOpenMonitorProfile(long displayID) override;
    long mLoadDefaultProfile(long selector, Ptr* bytes, long* size) override;
    long mClose() override;
    long mSetQualityAndIntent(long quality, long intent) override;
    CMProfileRef mGetProfileRef() override;
    long mGetInfo() override;
    long mOpenAsFile(const UTFilePath* path) override;
    long mOpenAsFile(const char* path) override;
    long mSetInternalName(const char* name) override;
    long mGetWhitePoint(UTXYZCol* white) override;
    long mSetWhitePoint(const UTXYZCol* white) override;
    long mReadSCWTag(double* saturation, double* contrast, double* weight) override;
    long mWriteSCWTag(double saturation, double contrast, double weight) override;
    short mCanChangeWithSaturationContrastWeight() override;
    long mChangeWithSaturationContrastWeight(double saturation, double contrast, double weight) override;
    short mTagExists(uint32_t signature) override;
    long mGetTagData(uint32_t signature, Ptr* block, long* size) override;

private:
    long mOpenPath(const char* path);

    CMProfileRef mProfile;
};
