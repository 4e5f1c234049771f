// The forwarding functions: ColorSync-style names and shapes over the colour layer.
#include "Profiling/commonCMS.h"

#include "Profiling/DisplayServices.h"
#include "foundation/HandyServices.h"
#include "foundation/logz.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Passes ColorSync-style calls on to the shared gCMS object and turns its answers into integer
// codes. A profile is opened by display, path or location record and travels as an opaque handle
// through the header, tag and linking calls until it is closed. The named conversions, such as
// device to Lab, take no handle, so they depend on what the matching Init or Prepare call left in
// gCMS. Zero mostly means success, but several calls also give 0 for a null profile without doing
// anything.
extern logz gLcmsLog;

// Translates the display identifier into a list index, since the path lookup of the colour layer
// works by index. An empty text tells the caller that there is no profile.
std::string commonCMGetProfileLocationByAVID(uint32_t displayID)
{
    // A display that is not online has no profile: another display's would be wrong.
    const int32_t index = DisplayServices::findDisplayIndexFromID(displayID);
    if (index < 0)
        return {};
    return gCMS.lcms_GetSystemProfilePath(index);
}

int32_t commonCMGetProfileByAVID(uint32_t displayID, CMProfileRef* profile)
{
    if (!profile)
        return 1;
    *profile = nullptr;
    // Identifier 0 stands for the first display in the list. If that lookup gives 0 as well, there
    // is no display to ask and the call fails with a null handle.
    if (displayID == 0)
        displayID = DisplayServices::getDisplayIDFromIndex(0);
    if (displayID == 0)
        return 1;
    const std::string path = commonCMGetProfileLocationByAVID(displayID);
    *profile = gCMS.lcms_OpenProfileFromFile(path.c_str());
    return *profile ? 0 : 1;
}

int32_t commonCMOpenProfile(CMProfileRef* profile, const CMProfileLocation* location)
{
    if (!profile)
        return 1;
    *profile = nullptr;
    // The handle was cleared first, so a refused location leaves the caller with null and not with
    // an old handle.
    if (!location || location->locType != cmPathBasedProfile)
        return 1;
    // One byte longer than the field and zeroed, so that a path filling all 1024 bytes still ends
    // in a terminator after the copy.
    char path[sizeof location->path + 1] = {0};
    std::memcpy(path, location->path, sizeof location->path);
    *profile = gCMS.lcms_OpenProfileFromFile(path);
    return *profile ? 0 : 1;
}

int32_t commonOpenProfilePath(const char* path, CMProfileRef* profile)
{
    // Wraps the path in a location record so that both ways of opening share one route. The record
    // holds at most 1023 characters and a terminator, and a null path counts as an empty one.
    CMProfileLocation location{};
    location.locType = cmPathBasedProfile;
    std::snprintf(location.path, sizeof location.path, "%s", path ? path : "");
    return commonCMOpenProfile(profile, &location);
}

// Closing a null handle counts as success, so cleanup code need not test for it.
int32_t commonCMCloseProfile(CMProfileRef profile) { return profile ? gCMS.lcms_CloseProfile(profile) : 0; }

int32_t commonCMGetProfileHeader(CMProfileRef profile, icHeader* header)
{
    // With a null profile or header the result is 0 and the header stays as it was; 0 alone does
    // not show that it was filled.
    return profile && header ? gCMS.lcms_GetProfileHeader(profile, *header) : 0;
}

int32_t commonCMSetProfileHeader(CMProfileRef profile, const icHeader* header)
{
    return profile && header ? gCMS.lcms_SetProfileHeader(profile, *header) : 0;
}

// The answer lies in found, not in the return value, which is 0 in every case. A null profile
// counts as not having the tag.
int32_t commonCMProfileElementExists(CMProfileRef profile, uint32_t tag, uint16_t* found)
{
    if (found)
        *found = profile && gCMS.lcms_IsTag(profile, tag) ? 1 : 0;
    return 0;
}

int32_t commonCMGetProfileElement(CMProfileRef profile, uint32_t tag, uint32_t* size, void* buffer)
{
    // Leaves size and buffer untouched although it returns 0, so a caller that may hold a null
    // profile should set size beforehand.
    if (!profile)
        return 0;
    return gCMS.lcms_cmsGetTagData(profile, tag, buffer, size, true) ? 0 : 1;
}

// The size parameter is ignored; the data pointer goes straight to the tag writer. Nothing is
// saved here: commonProfWriteTagPtr adds that step.
int32_t commonCMSetProfileElement(CMProfileRef profile, uint32_t tag, uint32_t, const void* data)
{
    if (!profile)
        return 0;
    // The profile has to be cached before a tag is added; when that fails the tag is not
    // attempted.
    if (!gCMS.lcms_CacheProfile(profile))
        return 1;
    return gCMS.lcms_cmsAddTag(profile, tag, data) ? 0 : 1;
}

// Asks for the size first and reads only on an exact match, so a fixed-size structure is not
// overrun. Results: 1 for a null profile or a failed read, 2 for a missing tag, 3 for another
// size. With 20 bytes expected and 24 stored it returns 3 and the buffer is not passed on.
int32_t commonProfReadTagIntoPtr(CMProfileRef profile, uint32_t tag, void* buffer, uint32_t expectedSize)
{
    if (!profile)
        return 1;
    if (!gCMS.lcms_IsTag(profile, tag))
        return 2;
    uint32_t size = 0;
    // A null buffer makes this a query for the size alone.
    if (!gCMS.lcms_cmsGetTagData(profile, tag, nullptr, &size, true))
        return 1;
    if (size != expectedSize)
        return 3;
    return gCMS.lcms_cmsGetTagData(profile, tag, buffer, &size, true) ? 0 : 1;
}

int32_t commonProfWriteTagPtr(CMProfileRef profile, uint32_t tag, const void* data, uint32_t size)
{
    gLcmsLog.printf("commonCMUpdateProfile...tag=%x\n", tag);
    gLcmsLog.printf("--->we will update the expected profile\n");
    if (!profile)
        return 1;
    // The tag goes into the open profile before the save, so a failed save returns 1 with the tag
    // already changed in the handle.
    if (commonCMSetProfileElement(profile, tag, size, data) != 0)
        return 1;
    // Here 0 is the success value, unlike the true of the tag calls.
    return gCMS.lcms_SaveProfile(profile) == 0 ? 0 : 1;
}

int32_t commonNCMGetProfileLocation(CMProfileRef profile, CMProfileLocation* location, uint32_t*)
{
    if (!location)
        return 1;
    // Clears the whole record, padding included. The kind set next is the one commonCMOpenProfile
    // accepts, so the result can be used to open the profile again.
    std::memset(location, 0, sizeof *location);
    location->locType = cmPathBasedProfile;
    std::snprintf(location->path, sizeof location->path, "%s", lcms::lcms_ProfilePath(profile).c_str());
    return 0;
}

int32_t commonGetRealProfileName(CMProfileRef profile, char* name)
{
    // The same call as in commonCMCopyProfileDescriptionString, so both functions give the same
    // text.
    return gCMS.lcms_TakeProductName(profile, name, 255);
}

int32_t commonCMCopyProfileDescriptionString(CMProfileRef profile, char* name)
{
    return gCMS.lcms_TakeProductName(profile, name, 255);
}

int32_t commonNCWConcatColorWorld(CMWorldRef* world, const NCMConcatProfileSet* set, CMConcatCallBackProcPtr, void*)
{
    // An empty set returns 0 without writing to world, so the caller's variable should start as
    // null.
    if (!set || set->profileCount == 0)
        return 0;
    std::vector<void*> profiles;
    // The set declares one entry, but profileCount of them must lie one after another in memory.
    // NCMConcatProfilePair meets this: its head takes 16 + 16 = 32 bytes and the second entry
    // starts at byte 32.
    for (uint32_t i = 0; i < set->profileCount; ++i) {
        // One null handle refuses the whole chain before anything is linked, and world is left
        // alone.
        if (!set->profileSpecs[i].profile)
            return cmCantConcatenateError;
        profiles.push_back(set->profileSpecs[i].profile);
    }
    cmsHTRANSFORM made = nullptr;
    // Profiles are linked in the order of the set. The intents and transform tags of its entries
    // are not read.
    const int16_t result = gCMS.lcms_Link(profiles.data(), static_cast<int>(profiles.size()), &made, -1);
    // The caller owns the link and releases it with commonCWDisposeColorWorld. Without a place to
    // store it, it is released at once and only the result code remains.
    if (world)
        *world = made;
    else
        gCMS.lcms_DisposeLink(made);
    return result;
}

int32_t commonCWMatchColors(CMWorldRef world, CMColor* colors, uint32_t count)
{
    if (!world)
        return cmInvalidColorWorld;
    // Source and destination are the same array, so the colours are replaced in place.
    return gCMS.lcms_MatchColors(colors, colors, count, world);
}

void commonCWDisposeColorWorld(CMWorldRef world) { gCMS.lcms_DisposeLink(world); }

int32_t commonCleanupNullProfiles() { return gCMS.lcms_CleanupNullProfiles(); }
void commonSetNullProfileFolder(const char* folder) { gCMS.lcms_SetNullProfileFolder(folder); }
void commonGetNullProfilePath(char* path) { gCMS.lcms_GetNullProfilePath(path); }
// The argument is dropped; the folder is set through commonSetNullProfileFolder.
int32_t commonPrepareNullProfile(const char*) { return gCMS.lcms_PrepareNullProfile(); }

int32_t commonInitDevice2Lab(const char* path, uint32_t* outSpace, const char* unused, int32_t intent)
{
    return gCMS.lcms_InitDevice2Lab(path, outSpace, unused, intent);
}
void commonDeInitDevice2Lab() { gCMS.lcms_DeInitDevice2Lab(); }
int32_t commonDevice2Lab(const void* in, void* out, uint32_t count) { return gCMS.lcms_Device2Lab(in, out, count); }

int32_t commonInitDevice2Device(const char* source, const char* dest, uint32_t* outSpace, int32_t intent)
{
    return gCMS.lcms_InitDevice2Device(source, dest, outSpace, intent);
}
void commonDeInitDevice2Device() { gCMS.lcms_DeInitDevice2Device(); }
int32_t commonDevice2Device(const void* in, void* out, uint32_t count)
{
    return gCMS.lcms_Device2Device(in, out, count);
}

int32_t commonInitLab2Dest(const char* path, uint32_t* outSpace, const char* unused, int32_t intent)
{
    return gCMS.lcms_InitLab2Dest(path, outSpace, unused, intent);
}
int32_t commonLab2Dest(const void* in, void* out, uint32_t count) { return gCMS.lcms_Lab2Dest(in, out, count); }

int32_t commonPrepare_Lab2System() { return gCMS.lcms_Prepare_Lab2System(); }
void commonDeInitLab2System() { gCMS.lcms_DeInitLab2System(); }
int32_t commonLab2System(const void* in, void* out, uint32_t count) { return gCMS.lcms_Lab2System(in, out, count); }

int32_t commonPrepare_XYZ2System() { return gCMS.lcms_Prepare_XYZ2System(); }
void commonDeInitXYZ2System() { gCMS.lcms_DeInitXYZ2System(); }

int32_t commonInitSystem2Lab(CMProfileRef systemProfile) { return gCMS.lcms_InitSystem2Lab(systemProfile); }
int32_t commonSystem2Lab(const void* in, void* out, uint32_t count) { return gCMS.lcms_System2Lab(in, out, count); }

int32_t commonInitDevice2Device2Lab(const char* source, const char* proof, uint32_t* outSpace, const char* unused,
                                    int32_t sourceIntent, int32_t proofIntent)
{
    return gCMS.lcms_InitDevice2Device2Lab(source, proof, outSpace, unused, sourceIntent, proofIntent);
}
int32_t commonDevice2Device2Lab(const void* in, void* out, uint32_t count)
{
    return gCMS.lcms_Device2Device2Lab(in, out, count);
}

void commonGetSystemProfilePath(uint32_t displayID, char* path)
{
    // The buffer must hold 256 bytes; a path is cut after 255 characters. A display that is not
    // online gives an empty text.
    if (path)
        std::snprintf(path, 256, "%s", commonCMGetProfileLocationByAVID(displayID).c_str());
}

int32_t commonGetSystemProfilePath2(char* path)
{
    if (!path)
        return -1;
    const std::string folder = commonFolders::getSystemProfilesFolder(); // ends in "/", created
    // A folder of 512 characters just fits into 513 bytes with its terminator. A longer one is
    // refused, since a cut path would name another folder.
    if (folder.size() > 512)
        return -1;
    std::snprintf(path, 513, "%s", folder.c_str());
    return 0;
}
