// The colour-management layer over Little CMS 2: the process-wide object `gCMS` that
// opens, caches, saves and closes profiles, reads their tags and finds display profiles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <lcms2.h>

#include "foundation/qorMutex.h"

struct XYZCol;

// The ICC header as native-order values, in the order of the file.
struct icHeader {
    uint32_t size;
    uint32_t cmmId;
    uint32_t version;
    uint32_t deviceClass;
    uint32_t colorSpace;
    uint32_t pcs;
    uint16_t date[6]; // year, month, day, hours, minutes, seconds
    uint32_t magic;
    uint32_t platform;
    uint32_t flags;
    uint32_t manufacturer;
    uint32_t model;
    uint64_t attributes;
    uint32_t renderingIntent;
    int32_t illuminant[3]; // s15Fixed16 X, Y, Z
    uint32_t creator;
    uint8_t profileID[16];
    uint8_t reserved[28];
};

// How a cached tag is held.
enum class lcmsTagKind : uint8_t {
    none,     // not read yet
    raw,      // the tag's bytes, native order after the flip hook
    xyz,      // three doubles
    curve,    // lcmsCurve
    text,     // NUL-terminated text
    pipeline, // a parsed table: cmsPipeline*
};

// A tone curve as the layer hands it out in memory form: the entry count, then the
// entries. Its size is count × 2 + 4.
struct lcmsCurve {
    int32_t nEntries;
    uint16_t entries[1];
};

// One entry of a profile's tag directory and its cache.
struct lcmsTag {
    uint32_t sig = 0;
    uint32_t offset = 0;  // in the file the profile was opened from
    uint32_t size = 0;    // size of the tag in the file (or as added)
    void* data = nullptr; // cached data, null until read
    uint32_t memSize = 0; // size of the cached data in memory form
    lcmsTagKind kind = lcmsTagKind::none;
    bool added = false; // added or replaced through this layer: written on save
    double gamma = 0;   // a curve that is a pure gamma
};

// What a profile handle of this layer points at. Callers see it as `void*`.
struct lcmsProfile {
    cmsHPROFILE h = nullptr;    // opened from mBytes
    std::vector<uint8_t> bytes; // the profile as read
    std::string path;           // the file it came from; empty for memory profiles
    std::vector<lcmsTag> tags;  // the directory, in file order, with the cache
    double illuminant[3] = {0.9642, 1.0, 0.8249};
    bool hasStream = true;       // the bytes are the profile's I/O stream
    uint32_t magic = 0x6C636D73; // 'lcms': tells our handles from stray pointers
};

// The custom-tag hooks (the layer installs its defaults).
using lcmsAddTagHook = bool (*)(void* profile, uint32_t sig, void* data);
using lcmsSaveTagHook = bool (*)(cmsHPROFILE out, uint32_t sig, void* data, uint32_t size);
// The flip hook also takes the data's size: the conversions never reach past it, since
// the counts inside a tag come from the file.
using lcmsFlipTagHook = bool (*)(void* profile, uint32_t sig, void* data, uint32_t size, bool toFile);

// Table tags: A2B0..2, B2A0..2, pre0..2, gamt, o2B0, o2B1.
bool lcmsIsTableTag(uint32_t sig);

class lcms {
public:
    lcms();
    ~lcms();
    lcms(const lcms&) = delete;
    lcms& operator=(const lcms&) = delete;

    // Settings (see the calibrator for the readers of the flags).
    bool mForceLUTReread = false;
    bool mRawLUT = true;
    std::string mNullProfileFolder;
    bool mMonitorPlugin = false;
    bool mValidationAssignsProfile = false;
    bool mPrimariesAssignProfile = true;
    bool mIgnoreSystemProfile = false;
    bool mUpdateProfileWithValidation = true;
    std::string mDisplayProfilePath[8];
    qorMutex mMutex;

    lcmsAddTagHook mAddHook = nullptr;
    lcmsSaveTagHook mSaveHook = nullptr;
    lcmsFlipTagHook mFlipHook = nullptr;

    // Profiles.
    void* lcms_OpenProfileFromFile(const char* path);
    // A profile held in memory (bytes are copied); path may be empty.
    void* lcms_OpenProfileFromMem(const void* data, size_t size, const char* path = "");
    // Wraps a profile that Little CMS built: it is saved to memory and reopened; the
    // Little CMS handle stays the caller's.
    void* lcms_WrapProfile(cmsHPROFILE profile);
    int16_t lcms_CloseProfile(void* profile);
    bool lcms_CacheProfile(void* profile);
    int16_t lcms_SaveProfile(void* profile);
    int16_t lcms_SaveProfile(void* profile, const char* path);
    // The whole profile as it would be saved. 0, or 1 when it cannot be built.
    int16_t lcms_SaveProfileToMem(void* profile, std::vector<uint8_t>& out);
    int16_t lcms_GetProfileHeader(void* profile, icHeader& header);
    int16_t lcms_SetProfileHeader(void* profile, const icHeader& header);
    int16_t lcms_TakeProductName(void* profile, char* dest, size_t maxLength);
    uint32_t adjustColorSpace(uint32_t colorSpace) { return colorSpace; }
    // The Little CMS profile inside a handle, for transforms.
    static cmsHPROFILE lcms_Handle(void* profile);
    static std::string lcms_ProfilePath(void* profile);
    bool lcms_IsTag(void* profile, uint32_t sig);

    // Displays.
    std::string getDisplayProfileURL(uint32_t displayID);
    bool getProfileLocationByIndex(int32_t index, char* dest, bool& factory);
    // The display's current profile; factory tells whether that is only the default profile
    // standing in for a display without a usable one of its own.
    int16_t lcms_GetSystemProfilePath(int32_t index, char* dest, bool* factory = nullptr);
    std::string lcms_GetSystemProfilePath(int32_t index, bool* factory = nullptr);
    std::string lcms_GetLocalDisplayProfileBaseFolder(int32_t displayID);
    // 1 assigned, 0 only the video look-up table loaded, -1 the assignment failed.
    int16_t lcms_SetSystemProfile(int32_t index, const char* path, bool linear, bool useDefault);

    // Video look-up tables.
    int16_t lcms_LoadGammaRamp(int32_t index, const char* path);

    // Identity display profiles and the start-up profile (lcmsIdentity.cpp).
    // Target white (XYZ of white at its Y) and the colorants of a named primaries set;
    // "Panel Native" or no name leaves red, green and blue as they were.
    void lcms_calculateProperTargets(const cmsCIExyY& white, const char* primaries, XYZCol& outWhite, XYZCol& red,
                                     XYZCol& green, XYZCol& blue, bool keepAdobe);
    // A matrix-and-curve display profile from target values alone, with a linear "vcgt"
    // and, given privateTag (8 reserved bytes, then the NUL-terminated text), "pQOR".
    // 0 written, 1 not written.
    int16_t lcms_createIdentityProfile(const cmsCIExyY& white, const char* primaries, float luminance, float gamma,
                                       bool version4, const char* path, const char* nativeGamut, uint8_t* privateTag);
    // Writes the identity profile (to path itself with fullPath, else to the per-user
    // file of that name) and assigns it to the display. The assignment's result
    // (lcms_SetSystemProfile), or kStartupProfileNotWritten, when nothing was assigned.
    int16_t lcms_setStartupProfile(int32_t index, float x, float y, int32_t luminance, float gamma,
                                   const char* primaries, const char* nativeGamut, const char* path, bool fullPath,
                                   uint8_t* privateTag);
    // Linear video table, then a start-up profile for a named white ("D50", "D65", "P3")
    // with the calibration targets in "pQOR"; same result as lcms_setStartupProfile.
    int16_t lcms_setKXLinearProfileMakeQORtag(int32_t index, const char* whitePointName, int32_t luminance,
                                              const char* displayName, const char* pluginName);
    static constexpr int16_t kStartupProfileNotWritten = -2;

    // Tags.
    bool lcms_cmsGetTagData(void* profile, uint32_t sig, void* buffer, uint32_t* size, bool tagForm);
    bool lcms_cmsAddCustomTag(void* profile, uint32_t sig, const void* data, uint32_t size);
    // Adds or replaces a tag from its memory form: XYZ tags take three doubles, curve
    // tags an lcmsCurve, text tags a NUL-terminated text; every other signature goes to
    // the add hook. False (logged "cmsAddTag: Tag '%x' is unsupported") when refused.
    bool lcms_cmsAddTag(void* profile, uint32_t sig, const void* data);

    // Transforms (the prepared slots are process-wide, see lcmsTransforms.h).
    int16_t lcms_Link(void** profiles, int count, cmsHTRANSFORM* out, int32_t intent);
    void lcms_DisposeLink(cmsHTRANSFORM transform);
    int16_t lcms_MatchColors(const void* in, void* out, uint32_t count, cmsHTRANSFORM transform);

    void lcms_SetNullProfileFolder(const char* folder);
    void lcms_GetNullProfilePath(char* dest);
    void lcms_GetNullXYZProfilePath(char* dest);
    int16_t lcms_MakeNullProfile();
    int16_t lcms_MakeNullXYZProfile();
    int16_t lcms_PrepareNullProfile();
    int16_t lcms_PrepareNullXYZProfile();
    int16_t lcms_CleanupNullProfiles();

    int16_t lcms_InitDevice2Device(const char* source, const char* dest, uint32_t* outSpace, int32_t intent);
    int16_t lcms_Device2Device(const void* in, void* out, uint32_t count);
    void lcms_DeInitDevice2Device();
    int16_t lcms_InitDevice2Lab(const char* path, uint32_t* outSpace, const char* unused, int32_t intent);
    int16_t lcms_Device2Lab(const void* in, void* out, uint32_t count);
    void lcms_DeInitDevice2Lab();
    int16_t lcms_InitLab2Dest(const char* path, uint32_t* outSpace, const char* unused, int32_t intent);
    int16_t lcms_Lab2Dest(const void* in, void* out, uint32_t count);
    int16_t lcms_InitLab2System(void* systemProfile);
    int16_t lcms_Prepare_Lab2System();
    int16_t lcms_Lab2System(const void* in, void* out, uint32_t count);
    void lcms_DeInitLab2System();
    int16_t lcms_InitXYZ2System(void* systemProfile);
    int16_t lcms_Prepare_XYZ2System();
    void lcms_DeInitXYZ2System();
    int16_t lcms_InitSystem2Lab(void* systemProfile);
    int16_t lcms_System2Lab(const void* in, void* out, uint32_t count);
    void lcms_DeInitSystem2Lab();
    int16_t lcms_InitDevice2Device2Lab(const char* source, const char* proof, uint32_t* outSpace, const char* unused,
                                       int32_t sourceIntent, int32_t proofIntent);
    int16_t lcms_Device2Device2Lab(const void* in, void* out, uint32_t count);

private:
    bool readTag(lcmsProfile* p, lcmsTag& tag);
};

extern lcms gCMS;

// Hook setters and the flip hook pointer, as the layer's callers know them.
void mycmsSetAddCustomTagCallback(lcmsAddTagHook hook);
void mycmsSetSaveCustomTagCallback(lcmsSaveTagHook hook);
extern lcmsFlipTagHook mycmsFlipCustomTagCallback;

// The default hooks.
bool addCustomTagDefault(void* profile, uint32_t sig, void* data);
bool saveCustomTagDefault(cmsHPROFILE out, uint32_t sig, void* data, uint32_t size);
bool flipCustomTagDefault(void* profile, uint32_t sig, void* data, uint32_t size, bool toFile);
// The size the add hook gives a tag from its data (0: the hook does not add it).
uint32_t customTagSize(uint32_t sig, const void* data);
// Frees cached data that is a parsed table; true when it was one.
bool tryFreeLutTag(void* profile, uint32_t sig, void* data);

// Video look-up table of a display: 768 big-endian 16-bit entries, red, green, blue.
int16_t setVideoLUT2Flip(uint32_t displayID, const uint8_t* entries);
float getLUTValue(const uint8_t* bigEndianEntry);

// The profile's pixel format: one CMColor slot (16-bit, four words) or 5..8 bytes.
uint32_t getFormat(void* profile);
