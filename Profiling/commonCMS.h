// The ColorSync-style forwarding functions through which the utility library, the
// calibrator, the spot-colour engine and the printer model reach the colour layer.
#pragma once

#include <cstdint>
#include <string>

#include "Profiling/lcms.h"
#include "Profiling/lcmsTransforms.h"

using CMProfileRef = void*;
using CMWorldRef = cmsHTRANSFORM;

constexpr uint16_t cmPathBasedProfile = 5;
constexpr int32_t cmCantConcatenateError = -4204;
constexpr int32_t cmInvalidColorWorld = -170; // a null colour world handed to a conversion

// A profile's place: only file paths (kind 5).
struct CMProfileLocation {
    uint16_t locType;
    uint8_t pad[6];
    char path[1024];
};

struct NCMConcatProfileSpec {
    uint32_t renderingIntent;
    uint32_t transformTag;
    CMProfileRef profile;
};

struct NCMConcatProfileSet {
    uint32_t cmm;
    uint32_t flags;
    uint32_t flagsMask;
    uint32_t profileCount;
    NCMConcatProfileSpec profileSpecs[1]; // profileCount entries
};
static_assert(sizeof(NCMConcatProfileSpec) == 16);

// A set of two profiles as commonNCWConcatColorWorld reads it: the second entry lies right
// after the set's own. Made empty, or from the two profiles, both at the given intent.
struct NCMConcatProfilePair {
    NCMConcatProfilePair() = default;
    NCMConcatProfilePair(CMProfileRef first, CMProfileRef second, uint32_t intent = 0)
    {
        head.profileCount = 2;
        head.profileSpecs[0] = {intent, 0, first};
        more = {intent, 0, second};
    }

    NCMConcatProfileSet head{};
    NCMConcatProfileSpec more{};
};

std::string commonCMGetProfileLocationByAVID(uint32_t displayID);
int32_t commonCMGetProfileByAVID(uint32_t displayID, CMProfileRef* profile);
int32_t commonCMOpenProfile(CMProfileRef* profile, const CMProfileLocation* location);
int32_t commonOpenProfilePath(const char* path, CMProfileRef* profile);
int32_t commonCMCloseProfile(CMProfileRef profile);
int32_t commonCMGetProfileHeader(CMProfileRef profile, icHeader* header);
int32_t commonCMSetProfileHeader(CMProfileRef profile, const icHeader* header);
int32_t commonCMProfileElementExists(CMProfileRef profile, uint32_t tag, uint16_t* found);
int32_t commonCMGetProfileElement(CMProfileRef profile, uint32_t tag, uint32_t* size, void* buffer);
int32_t commonCMSetProfileElement(CMProfileRef profile, uint32_t tag, uint32_t size, const void* data);
int32_t commonProfReadTagIntoPtr(CMProfileRef profile, uint32_t tag, void* buffer, uint32_t expectedSize);
int32_t commonProfWriteTagPtr(CMProfileRef profile, uint32_t tag, const void* data, uint32_t size);
int32_t commonNCMGetProfileLocation(CMProfileRef profile, CMProfileLocation* location, uint32_t* size);
int32_t commonGetRealProfileName(CMProfileRef profile, char* name);
int32_t commonCMCopyProfileDescriptionString(CMProfileRef profile, char* name);
using CMConcatCallBackProcPtr = bool (*)(int32_t progress, void* refCon);
int32_t commonNCWConcatColorWorld(CMWorldRef* world, const NCMConcatProfileSet* set, CMConcatCallBackProcPtr proc,
                                  void* refCon);
int32_t commonCWMatchColors(CMWorldRef world, CMColor* colors, uint32_t count);
void commonCWDisposeColorWorld(CMWorldRef world);

int32_t commonCleanupNullProfiles();
void commonSetNullProfileFolder(const char* folder);
void commonGetNullProfilePath(char* path);
int32_t commonPrepareNullProfile(const char* unused);
int32_t commonInitDevice2Lab(const char* path, uint32_t* outSpace, const char* unused, int32_t intent);
void commonDeInitDevice2Lab();
int32_t commonDevice2Lab(const void* in, void* out, uint32_t count);
int32_t commonInitDevice2Device(const char* source, const char* dest, uint32_t* outSpace, int32_t intent);
void commonDeInitDevice2Device();
int32_t commonDevice2Device(const void* in, void* out, uint32_t count);
int32_t commonInitLab2Dest(const char* path, uint32_t* outSpace, const char* unused, int32_t intent);
int32_t commonLab2Dest(const void* in, void* out, uint32_t count);
int32_t commonPrepare_Lab2System();
void commonDeInitLab2System();
int32_t commonLab2System(const void* in, void* out, uint32_t count);
int32_t commonPrepare_XYZ2System();
void commonDeInitXYZ2System();
int32_t commonInitSystem2Lab(CMProfileRef systemProfile);
int32_t commonSystem2Lab(const void* in, void* out, uint32_t count);
int32_t commonInitDevice2Device2Lab(const char* source, const char* proof, uint32_t* outSpace, const char* unused,
                                    int32_t sourceIntent, int32_t proofIntent);
int32_t commonDevice2Device2Lab(const void* in, void* out, uint32_t count);
void commonGetSystemProfilePath(uint32_t displayID, char* path);
// The user's profile folder and "/" (buffer of at least 513 bytes); 0, or -1 when it
// cannot be had.
int32_t commonGetSystemProfilePath2(char* path);
