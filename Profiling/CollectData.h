// The measurement data set: a list of measured or reference colour patches (G_COLOR) with
// their device values, colorimetry and spectra, and the operations that convert and prepare it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Profiling/iccByteOrder.h"
#include "Profiling/spectral.h"
#include "Profiling/xyz.h"

// The colour-space signatures (kSigRGB, kSigLab, ...) are the profiles' own (iccByteOrder.h).
// "2CLR" .. "8CLR": n-colour device values.
constexpr uint32_t SigNCLR(int n) { return (uint32_t(uint8_t('0' + n)) << 24) | 0x00434C52u; }
// n for "2CLR" .. "8CLR", else 0.
int NCLRChannels(uint32_t sig);

// Result codes of the data set and its helpers (0 = success).
enum : int16_t {
    kCDErrSizeMismatch = -32767,     // the sets differ in size, or labels cannot be aligned
    kCDErrNoColorimetry = -32766,    // neither XYZ nor Lab values
    kCDErrUnsupportedSpace = -32765, // the set's colour space is not supported here
    kCDErrIndex = -32764,            // entry index out of range
    kCDErrEmpty = -32761,            // empty set, or the values needed are absent
    kCDErrTooManyLevels = -32760,    // more K levels than the level tables hold
    kCDErrNoPaper = -32758,          // first patch is neither paper nor full
    kCDErrGridAxis = -32756,         // equal grid steps or bad axis; too many spectral columns
    kCDErrNoSolid = -32755,          // extracted grid does not end with the solid
    kCDErrMemory = -108,             // out of memory
    kCDErrFile = -1,                 // file error, malformed text, unusable input
};

inline constexpr int kDeviceChannels = 8; // device values per entry
inline constexpr int kChannelNames = 18;  // channel name slots of a set
inline constexpr int kChannelNameLength = 64;
inline constexpr int kLevelSlots = 100;  // K level tables (the last slot holds the end mark)
inline constexpr int kGamutRows = 21;    // lightness
inline constexpr int kGamutColumns = 51; // hue
inline constexpr int kEntryNameLength = 128;
inline constexpr int kEntryControlLength = 12;
inline constexpr uint64_t kEntrySmoothed = 8; // flags bit: smoothed by Smooth1DWedges

// One patch of a data set.
struct G_COLOR {
    char name[kEntryNameLength];       // "SAMPLE_LOC" or "SAMPLE_ID" text
    char control[kEntryControlLength]; // "W" white control, "K" black control, "I" ignore on writing
    int32_t sampleNumber;              // 0-based after reading
    int32_t axisRuns[3];               // first entry of a K level: runs of C, M, Y
    int32_t levelSize;                 // first entry of a K level: entries up to the next level
    int32_t reserved[4];
    float device[kDeviceChannels]; // -1 when absent
    float reservedValue;           // carried along by MergeData
    XYZCol XYZ;                    // -1 when absent
    LABCol Lab;                    // L -1, a and b -999 when absent
    LCHCol LCh;                    // L -1, C and H -999 when absent
    float dE2000;
    SPECTRUM spectrum; // percent reflectance
    uint64_t flags;
    uint64_t reserved2;
};

class CollectData {
public:
    CollectData();
    ~CollectData();
    CollectData(const CollectData&) = delete;
    CollectData& operator=(const CollectData&) = delete;

    // Storage.
    void mDispose();
    int16_t mAllocate(int32_t n);
    int16_t mAppend(int32_t n);
    void mDeleteEntry(int32_t i);
    int16_t mCopy(CollectData* destination) const;

    // Entry access: the entry's colour in the other form when only one is stored.
    int16_t mLAB_Entry(int32_t i, LABCol* lab) const;
    int16_t mXYZ_Entry(int32_t i, XYZCol* xyz) const;

    // Whole-set conversions.
    int16_t mRGBtoCMY();
    int16_t mLabToXYZ();
    int16_t mXYZToLab();
    int16_t mSpectralToXYZ();
    int16_t mSpectralToXYZ(const SPECTRUM& illuminant);
    int16_t mNormalizeToWhite(bool averaged);
    int16_t mGetMediaWhiteBlack(XYZCol* white, XYZCol* black, LABCol* whiteLab, LABCol* blackLab, CMYKCol* blackDevice);
    int16_t mGetKLevels();
    int16_t mComputeGamut();
    int16_t mAddBW_ControlPatches(uint32_t period, bool addBlack);

    // Text writers (the measurement text format).
    int16_t mSave(const char* path) const;
    int16_t mSave(const char* path, int32_t flags, int32_t commentNumber, const char* extraText) const;
    int16_t mSaveSimple(const char* path, int32_t flags) const;

    int32_t mCount = 0;                    // number of entries
    uint32_t mDeviceSpace = kSigBlank;     // the measurement space when there are no device values
    int16_t mDeviceChannels = 0;           // device channels in use (up to 8)
    uint32_t mMeasSpace = kSigBlank;       // "XYZ ", "Lab ", "Lch " or blanks
    int16_t mMeasChannels = 0;             // 3 once a measurement space is known
    bool mHasSpectra = false;              // every entry carries a spectrum
    G_COLOR* mEntries = nullptr;           // one block of mCount entries
    float* mGamut = nullptr;               // kGamutRows x kGamutColumns, or null
    int32_t mLevelStart[kLevelSlots] = {}; // first entry of each K level, then the end mark
    float mLevelK[kLevelSlots] = {};       // K of each level
    int16_t mLevelGrid[kLevelSlots] = {};  // grid size of each level
    int16_t mLevelCount = 0;
    float mReservedColor[7];    // -1 until set; [3..5] media black XYZ
    int16_t mNamedChannels = 0; // extra channels declared by keyword
    char mChannelNames[kChannelNames][kChannelNameLength] = {};
};

// Writer flags of CollectData::mSave (path, flags, ...) and mSaveSimple.
enum : int32_t {
    kSaveSampleLoc = 0x1,
    kSaveSampleID = 0x2,
    kSaveSpectra = 0x4,
    kSaveXYZ = 0x8,
    kSaveLab = 0x10,
    kSaveRGB = 0x20,
    kSaveCMYK = 0x40,
    kSaveCMY = 0x80,
    kSaveExtraChannels = 0x100,
    kSaveLCh = 0x200,
    kSaveControl = 0x400,
    kSaveNamedChannels = 0x800,
    kSaveDE2000 = 0x4000,
    kSaveSkipIgnored = 0x8000,
};

// Reads a measurement text (".CIEX" files are unscrambled first) into a freshly constructed
// set; when *data is null a new set is made there, owned by the caller (delete). 0, -1
// (unreadable or malformed file), -108 (memory). After a failure the set must be discarded.
int16_t CollectTheData(const char* path, CollectData** data);
// The same over text already in memory; name decides the ".CIEX" unscrambling.
int16_t CollectTheDataFromText(const char* name, const char* text, size_t length, CollectData* data);
// 1 when the line after "BEGIN_DATA_FORMAT" names spectral columns, else 0.
int hasSpectrum(const char* path);
// The line after the first "BEGIN_COMMENT" line, with its line end; at most size - 1
// characters are copied and the text is always terminated.
int16_t CollectTheComment(const char* path, char* text, size_t size);
int16_t CollectTheComment(const char* path, std::string* text);

// The reversible byte transform of ".CIEX" files (each is the other's inverse).
void ScrambleMeasurementText(unsigned char* bytes, size_t length);
void UnscrambleMeasurementText(unsigned char* bytes, size_t length);
