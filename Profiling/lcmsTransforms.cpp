// Linking profiles into Little CMS transforms, the prepared transforms and the null
// profiles.
#include "Profiling/lcmsTransforms.h"

#include "Profiling/iccByteOrder.h"
#include "Profiling/nullProfiles.h"
#include "foundation/HandyServices.h"
#include "foundation/folderRoots.h"
#include "foundation/logz.h"

#include <lcms2_plugin.h>

#include <cstdio>
#include <cstring>
#include <string>

// Colours are converted here in two steps: an init method opens the profiles and links them into a
// Little CMS transform kept in a file-level slot, and a matching method later runs arrays of
// colours through that slot. Linking goes through lcms_Link, which takes the buffer layout at both
// ends from getFormat and, depending on the call, the rendering intents from the profile headers,
// so headers are adjusted before linking. Conversions to or from Lab or XYZ use a null profile,
// written to disk when needed and held open between calls. The slots and null profiles are shared
// by the whole program, so a new init replaces what an earlier one prepared. lcms_cw builds the
// same kind of link from a list of profiles but owns its transform itself.
extern logz gLcmsLog;

// Each slot owns its transform. Null means not prepared, and the converting methods then return 1
// instead of touching the output.
cmsHTRANSFORM gCS_Device2DeviceCW = nullptr;
cmsHTRANSFORM gCS_Device2LabCW = nullptr;
cmsHTRANSFORM gCS_Lab2DestCW = nullptr;
cmsHTRANSFORM gCS_Lab2SystemCW = nullptr;
cmsHTRANSFORM gCS_XYZ2SystemCW = nullptr;
cmsHTRANSFORM gCS_System2LabCW = nullptr;
cmsHTRANSFORM gCS_Dev2Dev2LabCW = nullptr;

// Opened by prepareNull and held until the next prepare or lcms_CleanupNullProfiles. A prepare
// closes and reopens the profile, so a copied pointer must not be kept across one.
void* gCS_NullProfile = nullptr;
void* gCS_NullXYZProfile = nullptr;
// Each name serves twice: as the file name joined to the folder, and as the profile name passed to
// the writer.
char gCS_NullProfileName[256] = "Generic Lab Profile.icc";
char gCS_NullXYZProfileName[256] = "Generic XYZ Profile.icc";

namespace {

const char* const kNullProfileNotice = "Null profile of the colour-management layer, free to use.";
constexpr XYZCol kNullWhite{96.42f, 100.0f, 82.49f};

// Takes the slot by reference so that it is null afterwards; a second dispose is then harmless and
// convert sees the slot as empty.
void dispose(cmsHTRANSFORM& slot)
{
    if (slot)
        cmsDeleteTransform(slot);
    slot = nullptr;
}

// Best quality, and the given intent, in the profile's header before linking.
void bestQuality(void* profile, int32_t intent)
{
    icHeader header{};
    gCMS.lcms_GetProfileHeader(profile, header);
    // Only bits 16 and 17 change, the other flags stay: 0x00010001 becomes 0x00020001.
    header.flags = (header.flags & ~0x00030000u) | 0x00020000u;
    header.renderingIntent = static_cast<uint32_t>(intent);
    gCMS.lcms_SetProfileHeader(profile, header);
}

int32_t headerIntent(void* profile)
{
    cmsHPROFILE h = lcms::lcms_Handle(profile);
    return h ? static_cast<int32_t>(cmsGetHeaderRenderingIntent(h)) : 0;
}

uint32_t colorSpaceOf(void* profile)
{
    cmsHPROFILE h = lcms::lcms_Handle(profile);
    return h ? static_cast<uint32_t>(cmsGetColorSpace(h)) : 0;
}

// An empty slot gives 1 even for a count of zero, so callers can tell "not prepared" from "nothing
// to do", which gives 0.
int16_t convert(cmsHTRANSFORM slot, const void* in, void* out, uint32_t count)
{
    if (!slot)
        return 1;
    if (count)
        cmsDoTransform(slot, in, out, count);
    return 0;
}

// The layer's Lab colour: three 16-bit words in the version-2 encoding and a fourth,
// unused word. Little CMS converts version-2 Lab only for its own three-word formats, so
// the layer brings its own reader and writer for the four-word slot.
constexpr cmsUInt32Number kLabV2Slot = COLORSPACE_SH(PT_LabV2) | EXTRA_SH(1) | CHANNELS_SH(3) | BYTES_SH(2);

cmsUInt8Number* unrollLabV2Slot(_cmstransform_struct*, cmsUInt16Number values[], cmsUInt8Number* buffer,
                                cmsUInt32Number)
{
    for (int i = 0; i < 3; ++i) {
        // Copied with memcpy because the buffer is a byte pointer with no promise of 16-bit
        // alignment.
        cmsUInt16Number v;
        std::memcpy(&v, buffer + 2 * i, 2);
        // Version 2 to version 4: 0xFF00 becomes 0xFFFF.
        const uint32_t widened = (uint32_t(v) << 8 | v) >> 8;
        values[i] = static_cast<cmsUInt16Number>(widened > 0xFFFF ? 0xFFFF : widened);
    }
    // Four words of two bytes: the step passes over the unused fourth word, which is never read.
    return buffer + 8;
}

cmsUInt8Number* packLabV2Slot(_cmstransform_struct*, cmsUInt16Number values[], cmsUInt8Number* buffer, cmsUInt32Number)
{
    for (int i = 0; i < 3; ++i) {
        // The inverse of the widening, rounded: 0xFFFF gives (0xFFFF00 + 0x80) / 257 = 0xFF00, and
        // 0x8080 gives 0x8000, which unrollLabV2Slot widens to 0x8080 again.
        const cmsUInt16Number v = static_cast<cmsUInt16Number>(((uint32_t(values[i]) << 8) + 0x80) / 257);
        std::memcpy(buffer + 2 * i, &v, 2);
    }
    // The fourth word of the output keeps whatever the caller had there.
    return buffer + 8;
}

// Answers for one 16-bit layout only. For every other request the formatter stays null, which
// tells Little CMS to look further, down to its built-in formatters.
cmsFormatter labV2SlotFactory(cmsUInt32Number type, cmsFormatterDirection dir, cmsUInt32Number flags)
{
    cmsFormatter f{};
    if ((type & ~0u) == kLabV2Slot && !(flags & CMS_PACK_FLAGS_FLOAT))
        f.Fmt16 = dir == cmsFormatterInput ? unrollLabV2Slot : packLabV2Slot;
    return f;
}

cmsPluginFormatters gLabV2SlotPlugin = {
    {cmsPluginMagicNumber, 2000, cmsPluginFormattersSig, nullptr},
    labV2SlotFactory,
};

} // namespace

// Has to run before a transform with a Lab end is linked, since Little CMS chooses the formatters
// when it creates a transform. The static makes the registration happen once, however often this
// is called.
void lcmsRegisterFormatters()
{
    static const bool registered = cmsPlugin(&gLabV2SlotPlugin) != 0;
    (void)registered;
}

// Gives the memory layout of one colour, and with it the step between colours in the caller's
// arrays. CMYK, GRAY, Lab, XYZ and RGB take 8 bytes: four 16-bit words, the last one skipped
// except in CMYK. The 5 to 8 channel spaces take one byte per channel, so a 6CLR colour is 6 bytes
// long.
uint32_t getFormat(void* profile)
{
    const uint32_t space = colorSpaceOf(profile);
    // Three channels stand in when the library gives no positive count for the space.
    const uint32_t n = cmsChannelsOfColorSpace(static_cast<cmsColorSpaceSignature>(space)) > 0
                           ? static_cast<uint32_t>(cmsChannelsOfColorSpace(static_cast<cmsColorSpaceSignature>(space)))
                           : 3;
    switch (space) {
    case iccSig("CMYK"):
    case iccSig("4CLR"): return COLORSPACE_SH(PT_CMYK) | CHANNELS_SH(4) | BYTES_SH(2);
    case iccSig("5CLR"):
    case iccSig("MCH5"): return CHANNELS_SH(5) | BYTES_SH(1);
    case iccSig("6CLR"):
    case iccSig("MCH6"): return CHANNELS_SH(6) | BYTES_SH(1);
    case iccSig("7CLR"):
    case iccSig("MCH7"): return CHANNELS_SH(7) | BYTES_SH(1);
    case iccSig("8CLR"):
    case iccSig("MCH8"): return CHANNELS_SH(8) | BYTES_SH(1);
    case iccSig("GRAY"): return COLORSPACE_SH(PT_GRAY) | EXTRA_SH(1) | CHANNELS_SH(3) | BYTES_SH(2);
    case iccSig("Lab "):
        // The 16-bit Lab of the colour records is the version-2 encoding.
        return kLabV2Slot;
    case iccSig("XYZ "): return COLORSPACE_SH(PT_XYZ) | EXTRA_SH(1) | CHANNELS_SH(3) | BYTES_SH(2);
    // At least three channels and one extra word: a space with 9 channels that has no case above
    // gets 10 words, or 20 bytes.
    default: return COLORSPACE_SH(PT_RGB) | EXTRA_SH(1) | CHANNELS_SH(n > 3 ? n : 3) | BYTES_SH(2);
    }
}

// Links open profiles in chain order; the caller owns the result and releases it with
// lcms_DisposeLink. The out pointer is nulled first without deleting what it held, so an old
// transform must be disposed of before the call. After any failure past the null check on out, it
// stays null.
int16_t lcms::lcms_Link(void** profiles, int count, cmsHTRANSFORM* out, int32_t intent)
{
    if (!out)
        return 1;
    *out = nullptr;
    if (!profiles || count < 1 || count > 255)
        return 1;
    std::vector<cmsHPROFILE> handles;
    for (int i = 0; i < count; ++i) {
        cmsHPROFILE h = lcms_Handle(profiles[i]);
        if (!h)
            return 1;
        handles.push_back(h);
    }
    const uint32_t inFormat = getFormat(profiles[0]);
    const uint32_t outFormat = getFormat(profiles[count - 1]);
    // Three profiles always mean a proof: the first is the source, the middle one the device being
    // simulated and the last the output. The intent argument is not used here; the headers of the
    // first and second profiles supply the two intents, so they must be set before linking.
    if (count == 3) {
        *out =
            cmsCreateProofingTransform(handles[0], inFormat, handles[2], outFormat, handles[1],
                                       static_cast<cmsUInt32Number>(headerIntent(profiles[0])),
                                       static_cast<cmsUInt32Number>(headerIntent(profiles[1])), cmsFLAGS_SOFTPROOFING);
    } else {
        // -1 asks for the intent in the first profile's header; any other value overrides it. The
        // one intent then holds for every step of the chain.
        const int32_t use = intent == -1 ? headerIntent(profiles[0]) : intent;
        *out = cmsCreateMultiprofileTransform(handles.data(), static_cast<cmsUInt32Number>(count), inFormat, outFormat,
                                              static_cast<cmsUInt32Number>(use), 0);
    }
    return *out ? 0 : 1;
}

void lcms::lcms_DisposeLink(cmsHTRANSFORM transform)
{
    if (transform)
        cmsDeleteTransform(transform);
}

// Returns 0 even when there is no transform and nothing was converted, so a caller that needs to
// know must check the transform first, as lcms_cw::matchColors does.
int16_t lcms::lcms_MatchColors(const void* in, void* out, uint32_t count, cmsHTRANSFORM transform)
{
    if (transform && count)
        cmsDoTransform(transform, in, out, count);
    return 0;
}

// ---- null profiles ----

void lcms::lcms_SetNullProfileFolder(const char* folder)
{
    // Null keeps the folder set earlier, unlike an empty string, which selects the default.
    if (!folder)
        return;
    mNullProfileFolder = folder;
    // An empty folder goes back to the default rather than meaning the root folder.
    if (!mNullProfileFolder.empty() && mNullProfileFolder.back() != '/' && mNullProfileFolder.back() != '\\')
        mNullProfileFolder += "/";
}

namespace {

// The folder of ours in the per-user data that holds the null profiles while no
// folder has been set, so that they never land in whatever folder the program was
// started from (which may not even be writable).
std::string defaultNullProfileFolder()
{
    return folderRootPath(FolderRoot::userApplicationSupport) + "/Null Profiles/";
}

std::string nullProfilePath(const std::string& folder, const char* name)
{
    return (folder.empty() ? defaultNullProfileFolder() : folder) + name;
}

// Writes one null profile; the default folder is made first when it is missing.
// A folder that was set is used as it is, and its absence is reported as a failure.
int16_t writeNull(const std::string& folder, bool lab)
{
    const std::string path = nullProfilePath(folder, lab ? gCS_NullProfileName : gCS_NullXYZProfileName);
    // A failure here is only logged; the write below is still tried, and its result is what the
    // caller gets.
    if (folder.empty() && !createPathIfNecessary(path.c_str(), true))
        gLcmsLog.printf("Cannot make the null profile folder for:%s\n", path.c_str());
    return lab ? ICC_Write_NullProfile(path.c_str(), gCS_NullProfileName, kNullWhite, kNullProfileNotice)
               : ICC_Write_NullXYZProfile(path.c_str(), gCS_NullXYZProfileName, kNullWhite, kNullProfileNotice);
}

} // namespace

// The destination must have room for 1024 bytes; a longer path is cut to 1023 characters and a
// terminator.
void lcms::lcms_GetNullProfilePath(char* dest)
{
    if (dest)
        std::snprintf(dest, 1024, "%s", nullProfilePath(mNullProfileFolder, gCS_NullProfileName).c_str());
}

void lcms::lcms_GetNullXYZProfilePath(char* dest)
{
    if (dest)
        std::snprintf(dest, 1024, "%s", nullProfilePath(mNullProfileFolder, gCS_NullXYZProfileName).c_str());
}

int16_t lcms::lcms_MakeNullProfile()
{
    char path[1024];
    // This path is only for the log lines; writeNull builds its own from the same folder and name.
    lcms_GetNullProfilePath(path);
    gLcmsLog.printf("Making Null Profile:%s\n", path);
    // Replaced in one step: a failed write leaves no partial profile for the next start.
    const int16_t err = writeNull(mNullProfileFolder, true);
    gLcmsLog.printf("Made Null Profile:%s\n", path);
    return err;
}

int16_t lcms::lcms_MakeNullXYZProfile() { return writeNull(mNullProfileFolder, false); }

// Makes sure the file is usable, then reopens it into the shared pointer. If making the file
// fails, the profile held before stays open; if reopening fails, the pointer is null and the
// result is 1.
static int16_t prepareNull(bool lab)
{
    char path[1024];
    if (lab)
        gCMS.lcms_GetNullProfilePath(path);
    else
        gCMS.lcms_GetNullXYZProfilePath(path);
    // A missing file, or one of the wrong size (cut short by an old failed write), is made anew.
    if (!ICC_NullProfileIsComplete(path)) {
        const int16_t err = lab ? gCMS.lcms_MakeNullProfile() : gCMS.lcms_MakeNullXYZProfile();
        if (err != 0)
            return err;
    }
    void*& held = lab ? gCS_NullProfile : gCS_NullXYZProfile;
    gCMS.lcms_CloseProfile(held);
    held = gCMS.lcms_OpenProfileFromFile(path);
    if (!held)
        return 1;
    // Passing the profile's own intent back leaves the intent as it was, so only the quality bits
    // change.
    bestQuality(held, headerIntent(held));
    return 0;
}

int16_t lcms::lcms_PrepareNullProfile() { return prepareNull(true); }
int16_t lcms::lcms_PrepareNullXYZProfile() { return prepareNull(false); }

int16_t lcms::lcms_CleanupNullProfiles()
{
    int16_t result = lcms_CloseProfile(gCS_NullProfile);
    // Nulled so that a later prepare does not close the same profile again.
    gCS_NullProfile = nullptr;
    result = lcms_CloseProfile(gCS_NullXYZProfile);
    gCS_NullXYZProfile = nullptr;
    return result;
}

// ---- prepared transforms ----

int16_t lcms::lcms_InitDevice2Device(const char* source, const char* dest, uint32_t* outSpace, int32_t intent)
{
    // Emptied before anything can fail, so a failed init leaves no older transform that would
    // convert with the wrong profiles.
    dispose(gCS_Device2DeviceCW);
    void* src = lcms_OpenProfileFromFile(source);
    void* dst = lcms_OpenProfileFromFile(dest);
    int16_t result = 1;
    if (src && dst) {
        // Reports the source's space, and does so before linking, so it is set even if the link
        // then fails.
        if (outSpace)
            *outSpace = colorSpaceOf(src);
        bestQuality(src, intent);
        void* chain[2] = {src, dst};
        result = lcms_Link(chain, 2, &gCS_Device2DeviceCW, intent);
    }
    // The profiles can go now, since a Little CMS transform does not need them once it has been
    // created. Both calls are made even when only one profile was opened.
    lcms_CloseProfile(src);
    lcms_CloseProfile(dst);
    return result;
}

int16_t lcms::lcms_Device2Device(const void* in, void* out, uint32_t count)
{
    return convert(gCS_Device2DeviceCW, in, out, count);
}

void lcms::lcms_DeInitDevice2Device() { dispose(gCS_Device2DeviceCW); }

// Links the profile at path with the Lab null profile into the slot: device to Lab when
// the profile comes first, Lab to the profile's space otherwise. 0, or 1 when either
// profile cannot be had.
static int16_t linkFileWithNullProfile(lcms& cms, cmsHTRANSFORM& slot, const char* path, uint32_t* outSpace,
                                       int32_t intent, bool profileFirst)
{
    dispose(slot);
    // Must come before the chain is built, because it replaces the pointer in gCS_NullProfile.
    if (cms.lcms_PrepareNullProfile() != 0)
        return 1;
    void* profile = cms.lcms_OpenProfileFromFile(path);
    if (!profile)
        return 1;
    if (outSpace)
        *outSpace = colorSpaceOf(profile);
    void* first = profileFirst ? profile : gCS_NullProfile;
    void* second = profileFirst ? gCS_NullProfile : profile;
    // Only the profile at the start of the chain gets the intent, because it is the one that rules
    // in a chain of two.
    bestQuality(first, intent);
    void* chain[2] = {first, second};
    const int16_t result = cms.lcms_Link(chain, 2, &slot, intent);
    // Only the file's profile is closed; the null profile stays open for later links.
    cms.lcms_CloseProfile(profile);
    return result;
}

int16_t lcms::lcms_InitDevice2Lab(const char* path, uint32_t* outSpace, const char*, int32_t intent)
{
    return linkFileWithNullProfile(*this, gCS_Device2LabCW, path, outSpace, intent, true);
}

int16_t lcms::lcms_Device2Lab(const void* in, void* out, uint32_t count)
{
    return convert(gCS_Device2LabCW, in, out, count);
}

void lcms::lcms_DeInitDevice2Lab() { dispose(gCS_Device2LabCW); }

int16_t lcms::lcms_InitLab2Dest(const char* path, uint32_t* outSpace, const char*, int32_t intent)
{
    return linkFileWithNullProfile(*this, gCS_Lab2DestCW, path, outSpace, intent, false);
}

int16_t lcms::lcms_Lab2Dest(const void* in, void* out, uint32_t count)
{
    return convert(gCS_Lab2DestCW, in, out, count);
}

// Null profile first or last, with its own intent; the first profile's intent rules.
static int16_t linkWithNull(cmsHTRANSFORM& slot, void* nullProfile, void* system, bool nullFirst)
{
    dispose(slot);
    if (!system)
        return 0;
    // This does not prepare the null profile itself: the matching prepare method must have run
    // before, or the result is 1.
    if (!nullProfile)
        return 1;
    bestQuality(nullProfile, headerIntent(nullProfile));
    void* chain[2] = {nullFirst ? nullProfile : system, nullFirst ? system : nullProfile};
    return gCMS.lcms_Link(chain, 2, &slot, headerIntent(chain[0]));
}

int16_t lcms::lcms_InitLab2System(void* systemProfile)
{
    // No system profile counts as success and leaves the slot as it was. A 0 from here therefore
    // does not prove that a transform exists; lcms_Lab2System still returns 1 if the slot is
    // empty.
    if (!systemProfile)
        return 0;
    return linkWithNull(gCS_Lab2SystemCW, gCS_NullProfile, systemProfile, true);
}

int16_t lcms::lcms_InitXYZ2System(void* systemProfile)
{
    if (!systemProfile)
        return 0;
    return linkWithNull(gCS_XYZ2SystemCW, gCS_NullXYZProfile, systemProfile, true);
}

int16_t lcms::lcms_InitSystem2Lab(void* systemProfile)
{
    if (!systemProfile)
        return 0;
    // The system profile comes first here, so the intent in its header decides, not the null
    // profile's.
    return linkWithNull(gCS_System2LabCW, gCS_NullProfile, systemProfile, false);
}

namespace {

// A conversion to the system profile made with it open: its null profile prepared first, then
// the conversion itself; 0 when there is no system profile to open.
int16_t preparedToSystem(lcms& cms, int16_t (lcms::*prepareNull)(), int16_t (lcms::*init)(void*))
{
    const std::string path = cms.lcms_GetSystemProfilePath(0);
    void* system = cms.lcms_OpenProfileFromFile(path.c_str());
    if (!system)
        return 0;
    // The order matters: init reads the shared null profile pointer, which this call fills. If it
    // fails, init is skipped and the slot keeps its earlier content.
    int16_t result = (cms.*prepareNull)();
    if (result == 0)
        result = (cms.*init)(system);
    cms.lcms_CloseProfile(system);
    return result;
}

} // namespace

int16_t lcms::lcms_Prepare_Lab2System()
{
    return preparedToSystem(*this, &lcms::lcms_PrepareNullProfile, &lcms::lcms_InitLab2System);
}

int16_t lcms::lcms_Prepare_XYZ2System()
{
    return preparedToSystem(*this, &lcms::lcms_PrepareNullXYZProfile, &lcms::lcms_InitXYZ2System);
}

int16_t lcms::lcms_Lab2System(const void* in, void* out, uint32_t count)
{
    return convert(gCS_Lab2SystemCW, in, out, count);
}

void lcms::lcms_DeInitLab2System() { dispose(gCS_Lab2SystemCW); }
void lcms::lcms_DeInitXYZ2System() { dispose(gCS_XYZ2SystemCW); }

int16_t lcms::lcms_System2Lab(const void* in, void* out, uint32_t count)
{
    return convert(gCS_System2LabCW, in, out, count);
}

void lcms::lcms_DeInitSystem2Lab() { dispose(gCS_System2LabCW); }

int16_t lcms::lcms_InitDevice2Device2Lab(const char* source, const char* proof, uint32_t* outSpace, const char*,
                                         int32_t sourceIntent, int32_t proofIntent)
{
    dispose(gCS_Dev2Dev2LabCW);
    if (lcms_PrepareNullProfile() != 0)
        return 1;
    void* src = lcms_OpenProfileFromFile(source);
    void* prf = lcms_OpenProfileFromFile(proof);
    int16_t result = 1;
    if (src && prf) {
        // Here the space reported is the proof profile's, although the input colours are in the
        // source's space and layout.
        if (outSpace)
            *outSpace = colorSpaceOf(prf);
        // Both intents have to be in the headers before linking, since lcms_Link reads them from
        // there for a chain of three.
        bestQuality(src, sourceIntent);
        bestQuality(prf, proofIntent);
        void* chain[3] = {src, prf, gCS_NullProfile};
        result = lcms_Link(chain, 3, &gCS_Dev2Dev2LabCW, sourceIntent);
    }
    lcms_CloseProfile(src);
    lcms_CloseProfile(prf);
    return result;
}

int16_t lcms::lcms_Device2Device2Lab(const void* in, void* out, uint32_t count)
{
    return convert(gCS_Dev2Dev2LabCW, in, out, count);
}

// ---- profile chain ----

void lcms_cw::begin(uint64_t count)
{
    clear();
    mCount = count;
}

int lcms_cw::addProfile(const char* path, int32_t intent)
{
    void* profile = gCMS.lcms_OpenProfileFromFile(path);
    if (!profile)
        return -1;
    // The intent travels in the header because end links with -1. The first profile's intent
    // therefore governs the chain, and with exactly three profiles the second one's governs the
    // proof.
    cmsSetHeaderRenderingIntent(lcms::lcms_Handle(profile), static_cast<cmsUInt32Number>(intent));
    mProfiles.push_back(profile);
    // Kept in step with mProfiles, one entry per profile, as clearProfiles uses the same index for
    // both.
    mOwned.push_back(true);
    return 0;
}

// The old transform is released first because lcms_Link would overwrite the pointer. The profiles
// stay open, so more can be added and end called again to link the longer chain.
int lcms_cw::end()
{
    gCMS.lcms_DisposeLink(mTransform);
    mTransform = nullptr;
    if (mProfiles.empty())
        return -1;
    return gCMS.lcms_Link(mProfiles.data(), static_cast<int>(mProfiles.size()), &mTransform, -1) == 0 ? 0 : -1;
}

int lcms_cw::matchColors(void* colors, uint32_t count)
{
    if (!mTransform)
        return -1;
    // Converts in place, so a colour in the last profile's layout must not be longer than one in
    // the first's: writing 8-byte RGB over 5-byte 5CLR input would overwrite colours not yet read.
    // The other way round, the results lie packed 5 bytes apart.
    gCMS.lcms_MatchColors(colors, colors, count, mTransform);
    return 0;
}

// Leaves the transform alone, so after end the profiles can be released and matchColors still
// works.
void lcms_cw::clearProfiles()
{
    for (size_t i = 0; i < mProfiles.size(); ++i)
        if (mOwned[i])
            gCMS.lcms_CloseProfile(mProfiles[i]);
    mProfiles.clear();
    mOwned.clear();
}

void lcms_cw::clear()
{
    clearProfiles();
    gCMS.lcms_DisposeLink(mTransform);
    mTransform = nullptr;
}
