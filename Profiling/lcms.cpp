// The colour-management object: opening, caching, saving and closing profiles, their
// headers and names, and the profiles assigned to displays.
#include "Profiling/lcms.h"

#include "Profiling/DisplayServices.h"
#include "Profiling/iccByteOrder.h"
#include "Profiling/iccFile.h"
#include "Profiling/iccMD5.h"
#include "Profiling/monitorProfileLayout.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/folderRoots.h"
#include "foundation/logz.h"
#include "foundation/qorPathFormat.h"
#include "platform/colord/colordProfiles.h"
#include "platform/x11screens/x11Gamma.h"
#include "platform/x11screens/x11Screens.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

logz gLcmsLog("lcms", "", true, "", 0);

lcms gCMS;

namespace {

// Little CMS's own complaints go to the layer's channel instead of standard error.
void lcmsErrorHandler(cmsContext, cmsUInt32Number code, const char* text)
{
    gLcmsLog.printf("Little CMS error %u: %s\n", static_cast<unsigned>(code), text ? text : "");
}

bool readWholeFile(const char* path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool readable(const std::string& path)
{
    struct stat st {};
    return access(path.c_str(), R_OK) == 0 && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file among the desktop's profile folders (and one level of sub-folders, where
// packages put theirs) that holds exactly these bytes; "" when there is none. Only files
// of the same size are read.
std::string findProfileFileIn(const std::string& folder, const std::vector<uint8_t>& bytes, int depth)
{
    std::string found;
    DIR* d = opendir(folder.c_str());
    if (!d)
        return found;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string candidate = folder + "/" + e->d_name;
        struct stat st {};
        if (stat(candidate.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth > 0 && (found = findProfileFileIn(candidate, bytes, depth - 1)) != "")
                break;
            continue;
        }
        std::vector<uint8_t> held;
        if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) == bytes.size() && readable(candidate) &&
            readWholeFile(candidate.c_str(), held) && held == bytes) {
            found = candidate;
            break;
        }
    }
    closedir(d);
    return found;
}

std::string desktopProfileFile(const std::vector<uint8_t>& bytes)
{
    for (const std::string& folder : displayProfileFolders()) {
        const std::string found = findProfileFileIn(folder, bytes, 1);
        if (!found.empty())
            return found;
    }
    return "";
}

// A file name from the profile's description: letters, digits, blanks, '-', '_', '.',
// '(' and ')' kept, anything else '_'; "Display <n>" when it has none.
std::string desktopProfileFileName(cmsHPROFILE h, int32_t index)
{
    std::string name;
    const cmsUInt32Number n = cmsGetProfileInfoASCII(h, cmsInfoDescription, "en", "US", nullptr, 0);
    if (n > 0) {
        std::vector<char> text(n + 1, 0);
        cmsGetProfileInfoASCII(h, cmsInfoDescription, "en", "US", text.data(), n);
        name = text.data();
    }
    for (char& c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                          c == '-' || c == '_' || c == '.' || c == '(' || c == ')';
        if (!keep)
            c = '_';
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        name.pop_back();
    while (!name.empty() && (name.front() == ' ' || name.front() == '.'))
        name.erase(name.begin());
    if (name.size() > 100)
        name.resize(100);
    if (name.empty())
        name = "Display " + std::to_string(index);
    return name + ".icc";
}

// The display's profile kept as a file of our own when no file holds it: one folder per
// display, named from the profile's description, written again only when it changed.
// "" for bytes that are no profile.
std::string keepDesktopProfile(int32_t index, const std::vector<uint8_t>& bytes)
{
    cmsHPROFILE h =
        bytes.empty() ? nullptr : cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    if (!h)
        return "";
    const std::string name = desktopProfileFileName(h, index);
    cmsCloseProfile(h);
    const std::string folder = commonFolders::getUserTmpPath("Display Profiles/" + std::to_string(index));
    if (folder.empty() || !makeFolders(folder))
        return "";
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    path += name;
    std::vector<uint8_t> held;
    if (readable(path) && readWholeFile(path.c_str(), held) && held == bytes)
        return path;
    // An earlier profile of this display goes.
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' && name != e->d_name)
                unlink((folder + "/" + e->d_name).c_str());
        closedir(d);
    }
    return ICC_WriteFileAtomically(path.c_str(), bytes.data(), bytes.size()) == 0 ? path : "";
}

// colord's answers are waited for at most this long: a colour service that is missing or
// does not answer costs the end of a calibration, or a look-up of a display's profile, no
// more than that.
constexpr std::chrono::milliseconds kColordRegisterBound{5000};
constexpr std::chrono::milliseconds kColordLookupBound{2000};

// The display of the index as colord names it: its XRandR output and EDID. False for a
// display without an output of its own (a server without RandR outputs).
bool colordOutputOf(int32_t index, colordProfiles::Output& output)
{
    const uint32_t id = DisplayServices::getDisplayIDFromIndex(index);
    if (id == 0)
        return false;
    for (const x11screens::ScreenInfo& screen : x11screens::listScreens())
        if (screen.outputId == id && !screen.connector.empty()) {
            output.xrandrName = screen.connector;
            output.edid = screen.edidBytes;
            output.primary = screen.primary;
            return true;
        }
    return false;
}

// The display's profile registered with colord as well, as the desktop keeps it: added to
// the output's colord device and made its default. A failure is only logged: the display
// has its profile on the root window all the same.
void registerWithColord(int32_t index, const char* path)
{
    colordProfiles::Output output;
    if (!colordOutputOf(index, output)) {
        gLcmsLog.printfRed("colord: display %d has no XRandR output; its profile is not registered\n", int(index));
        return;
    }
    const colordProfiles::Answer answer = colordProfiles::makeDefault(output, path, kColordRegisterBound);
    if (answer.ok)
        gLcmsLog.printf("colord: %s is the default profile of %s\n", path, output.xrandrName.c_str());
    else
        gLcmsLog.printfRed("colord: %s could not be registered for %s: %s\n", path, output.xrandrName.c_str(),
                           answer.cause.c_str());
}

// Our assignment taken back: the profile leaves the output's colord device as well. A
// failure is only logged.
void unregisterWithColord(int32_t index, const std::string& path)
{
    colordProfiles::Output output;
    if (!colordOutputOf(index, output))
        return;
    const colordProfiles::Answer answer = colordProfiles::removeProfile(output, path, kColordRegisterBound);
    if (answer.ok)
        gLcmsLog.printf("colord: %s taken off %s\n", path.c_str(), output.xrandrName.c_str());
    else
        gLcmsLog.printf("colord: %s not taken off %s: %s\n", path.c_str(), output.xrandrName.c_str(),
                        answer.cause.c_str());
}

// The file of the profile colord holds as the display's default; "" when there is none.
std::string colordDefaultProfile(int32_t index)
{
    colordProfiles::Output output;
    if (!colordOutputOf(index, output))
        return "";
    std::string cause;
    const std::string file = colordProfiles::defaultProfile(output.xrandrName, kColordLookupBound, &cause);
    if (file.empty()) {
        gLcmsLog.printf("colord: no default profile for %s: %s\n", output.xrandrName.c_str(), cause.c_str());
        return "";
    }
    if (!readable(file)) {
        gLcmsLog.printfRed("colord's default profile for %s cannot be read: %s\n", output.xrandrName.c_str(),
                           file.c_str());
        return "";
    }
    return file;
}

lcmsProfile* asProfile(void* handle)
{
    auto* p = static_cast<lcmsProfile*>(handle);
    return p && p->magic == 0x6C636D73 ? p : nullptr;
}

// The file that records which profile was assigned to a display.
std::string assignmentRecordPath(uint32_t displayID)
{
    return commonFolders::getSystemProfilesFolder() + "display-" + std::to_string(displayID) + ".current";
}

// Tables under private signatures ("o2B0", "o2B1") are stored as 16-bit tables: Little
// CMS lays the table out as an A2B0 of a version-2 scratch profile, and its bytes go in
// raw under the private signature.
bool writePrivateTable(cmsHPROFILE out, uint32_t sig, cmsPipeline* table)
{
    cmsHPROFILE scratch = cmsCreateProfilePlaceholder(nullptr);
    if (!scratch)
        return false;
    cmsSetProfileVersion(scratch, 2.1);
    bool ok = false;
    if (cmsWriteTag(scratch, cmsSigAToB0Tag, table)) {
        cmsUInt32Number n = 0;
        std::vector<uint8_t> bytes;
        if (cmsSaveProfileToMem(scratch, nullptr, &n) && n > 0) {
            bytes.resize(n);
            ok = cmsSaveProfileToMem(scratch, bytes.data(), &n) != 0;
        }
        cmsCloseProfile(scratch);
        scratch = ok ? cmsOpenProfileFromMem(bytes.data(), n) : nullptr;
        ok = false;
        if (scratch) {
            const cmsUInt32Number size = cmsReadRawTag(scratch, cmsSigAToB0Tag, nullptr, 0);
            std::vector<uint8_t> raw(size);
            ok = size > 0 && cmsReadRawTag(scratch, cmsSigAToB0Tag, raw.data(), size) == size &&
                 cmsWriteRawTag(out, static_cast<cmsTagSignature>(sig), raw.data(), size);
        }
    }
    if (scratch)
        cmsCloseProfile(scratch);
    return ok;
}

} // namespace

bool lcmsIsTableTag(uint32_t sig)
{
    switch (sig) {
    case iccSig("A2B0"):
    case iccSig("A2B1"):
    case iccSig("A2B2"):
    case iccSig("B2A0"):
    case iccSig("B2A1"):
    case iccSig("B2A2"):
    case iccSig("pre0"):
    case iccSig("pre1"):
    case iccSig("pre2"):
    case iccSig("gamt"):
    case iccSig("o2B0"):
    case iccSig("o2B1"): return true;
    default: return false;
    }
}

void lcmsRegisterFormatters();

lcms::lcms() : mMutex("")
{
    cmsSetLogErrorHandler(lcmsErrorHandler);
    lcmsRegisterFormatters();
    mycmsSetAddCustomTagCallback(addCustomTagDefault);
    mycmsSetSaveCustomTagCallback(saveCustomTagDefault);
    mycmsFlipCustomTagCallback = flipCustomTagDefault;
    mFlipHook = flipCustomTagDefault;
}

lcms::~lcms() = default;

void mycmsSetAddCustomTagCallback(lcmsAddTagHook hook) { gCMS.mAddHook = hook; }
void mycmsSetSaveCustomTagCallback(lcmsSaveTagHook hook) { gCMS.mSaveHook = hook; }

cmsHPROFILE lcms::lcms_Handle(void* profile)
{
    lcmsProfile* p = asProfile(profile);
    return p ? p->h : nullptr;
}

std::string lcms::lcms_ProfilePath(void* profile)
{
    lcmsProfile* p = asProfile(profile);
    return p ? p->path : std::string();
}

bool lcms::lcms_IsTag(void* profile, uint32_t sig)
{
    lcmsProfile* p = asProfile(profile);
    if (!p)
        return false;
    return std::any_of(p->tags.begin(), p->tags.end(), [sig](const lcmsTag& t) { return t.sig == sig; });
}

void* lcms::lcms_OpenProfileFromMem(const void* data, size_t size, const char* path)
{
    if (!data || size == 0)
        return nullptr;
    auto* p = new lcmsProfile;
    p->bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    p->path = path ? path : "";
    // The directory comes from a bounded reader: profiles may come from anywhere.
    std::vector<ICCTagEntry> table;
    if (ICC_ReadTagTable(p->bytes.data(), p->bytes.size(), table) != 0) {
        gLcmsLog.printf("lcms_OpenProfile: damaged tag table: %s\n", p->path.c_str());
        delete p;
        return nullptr;
    }
    p->h = cmsOpenProfileFromMem(p->bytes.data(), static_cast<cmsUInt32Number>(p->bytes.size()));
    if (!p->h) {
        gLcmsLog.printf("lcms_OpenProfile: not a profile: %s\n", p->path.c_str());
        delete p;
        return nullptr;
    }
    for (const ICCTagEntry& e : table) {
        lcmsTag t;
        t.sig = e.signature;
        t.offset = e.offset;
        t.size = e.size;
        p->tags.push_back(t);
    }
    for (int i = 0; i < 3; ++i)
        p->illuminant[i] = static_cast<int32_t>(iccGet32(p->bytes.data() + 68 + 4 * i)) / 65536.0;
    return p;
}

void* lcms::lcms_WrapProfile(cmsHPROFILE profile)
{
    if (!profile)
        return nullptr;
    cmsUInt32Number n = 0;
    if (!cmsSaveProfileToMem(profile, nullptr, &n) || n == 0)
        return nullptr;
    std::vector<uint8_t> bytes(n);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &n))
        return nullptr;
    return lcms_OpenProfileFromMem(bytes.data(), n, "");
}

void* lcms::lcms_OpenProfileFromFile(const char* path)
{
    if (!path || !*path)
        return nullptr;
    std::string chosen = path;
    if (!readable(chosen)) {
        const size_t dot = chosen.rfind('.');
        if (dot == std::string::npos || chosen.size() - dot - 1 < 3)
            return nullptr;
        std::string ext = chosen.substr(dot + 1, 3);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        std::string other;
        if (ext == "icm")
            other = chosen.substr(0, dot + 1) + "icc";
        else if (ext == "icc")
            other = chosen.substr(0, dot + 1) + "icm";
        else
            return nullptr;
        if (!readable(other))
            return nullptr;
        chosen = other;
    }
    std::vector<uint8_t> bytes;
    if (!readWholeFile(chosen.c_str(), bytes) || bytes.empty())
        return nullptr;
    return lcms_OpenProfileFromMem(bytes.data(), bytes.size(), chosen.c_str());
}

static void freeCached(lcmsProfile* p, lcmsTag& t)
{
    if (!t.data)
        return;
    if (t.kind == lcmsTagKind::pipeline)
        cmsPipelineFree(static_cast<cmsPipeline*>(t.data));
    else
        std::free(t.data);
    t.data = nullptr;
    t.kind = lcmsTagKind::none;
    t.memSize = 0;
}

void lcmsFreeCachedTag(lcmsProfile* p, lcmsTag& t) { freeCached(p, t); }

int16_t lcms::lcms_CloseProfile(void* profile)
{
    lcmsProfile* p = asProfile(profile);
    if (!p)
        return 0;
    for (lcmsTag& t : p->tags)
        freeCached(p, t);
    const bool ok = cmsCloseProfile(p->h);
    p->magic = 0;
    delete p;
    return ok ? 0 : 1;
}

bool lcms::lcms_CacheProfile(void* profile)
{
    lcmsProfile* p = asProfile(profile);
    if (!p)
        return false;
    // Tags added while caching (none today) must not invalidate the walk.
    for (size_t i = 0; i < p->tags.size(); ++i) {
        uint32_t size = 0;
        if (!lcms_cmsGetTagData(p, p->tags[i].sig, nullptr, &size, false))
            return false;
    }
    return true;
}

int16_t lcms::lcms_SaveProfileToMem(void* profile, std::vector<uint8_t>& out)
{
    lcmsProfile* p = asProfile(profile);
    if (!p)
        return 1;
    for (lcmsTag& t : p->tags) {
        if (!t.added || !t.data)
            continue;
        bool ok = false;
        switch (t.kind) {
        case lcmsTagKind::xyz: {
            const double* v = static_cast<const double*>(t.data);
            cmsCIEXYZ xyz{v[0], v[1], v[2]};
            ok = cmsWriteTag(p->h, static_cast<cmsTagSignature>(t.sig), &xyz);
            break;
        }
        case lcmsTagKind::text: {
            cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
            ok = mlu && cmsMLUsetASCII(mlu, "en", "US", static_cast<const char*>(t.data)) &&
                 cmsWriteTag(p->h, static_cast<cmsTagSignature>(t.sig), mlu);
            if (mlu)
                cmsMLUfree(mlu);
            break;
        }
        case lcmsTagKind::curve: {
            const auto* c = static_cast<const lcmsCurve*>(t.data);
            cmsToneCurve* curve = t.gamma > 0 ? cmsBuildGamma(nullptr, t.gamma)
                                              : cmsBuildTabulatedToneCurve16(nullptr, c->nEntries, c->entries);
            ok = curve && cmsWriteTag(p->h, static_cast<cmsTagSignature>(t.sig), curve);
            if (curve)
                cmsFreeToneCurve(curve);
            break;
        }
        case lcmsTagKind::pipeline:
            ok = t.sig == iccSig("o2B0") || t.sig == iccSig("o2B1")
                     ? writePrivateTable(p->h, t.sig, static_cast<cmsPipeline*>(t.data))
                     : cmsWriteTag(p->h, static_cast<cmsTagSignature>(t.sig), t.data);
            break;
        default: ok = mSaveHook && mSaveHook(p->h, t.sig, t.data, t.size); break;
        }
        if (!ok) {
            gLcmsLog.printf("lcms_SaveProfile: tag %x could not be written\n", t.sig);
            return 1;
        }
    }
    // Version, classes and intent as the header says; Little CMS writes D50 itself.
    cmsUInt32Number n = 0;
    if (!cmsSaveProfileToMem(p->h, nullptr, &n) || n == 0)
        return 1;
    out.assign(n, 0);
    if (!cmsSaveProfileToMem(p->h, out.data(), &n))
        return 1;
    out.resize(n);
    // Little CMS signs every profile it writes as its own creator: a profile that had a
    // tag updated keeps the creator it was made by.
    constexpr size_t kCreatorOffset = 80;
    if (p->bytes.size() >= kCreatorOffset + 4 && out.size() >= kCreatorOffset + 4)
        std::memcpy(out.data() + kCreatorOffset, p->bytes.data() + kCreatorOffset, 4);
    // Little CMS writes the profile ID the profile was read with: a profile that carries one
    // gets the ID of the bytes written, or it names bytes that are no longer there.
    constexpr size_t kIdOffset = 84, kIdSize = 16;
    if (out.size() >= kIdOffset + kIdSize &&
        std::any_of(out.begin() + kIdOffset, out.begin() + kIdOffset + kIdSize, [](uint8_t b) { return b != 0; })) {
        uint8_t id[kIdSize];
        if (!ICC_ComputeProfileID(out.data(), out.size(), id))
            return 1;
        std::memcpy(out.data() + kIdOffset, id, kIdSize);
    }
    return 0;
}

int16_t lcms::lcms_SaveProfile(void* profile)
{
    lcmsProfile* p = asProfile(profile);
    if (!p || p->path.empty())
        return 1;
    return lcms_SaveProfile(profile, p->path.c_str());
}

int16_t lcms::lcms_SaveProfile(void* profile, const char* path)
{
    lcmsProfile* p = asProfile(profile);
    if (!p || !path || !*path)
        return 1;
    const bool force = mForceLUTReread, raw = mRawLUT;
    mForceLUTReread = true;
    mRawLUT = false;
    const bool cached = lcms_CacheProfile(profile);
    mForceLUTReread = force;
    mRawLUT = raw;
    if (!cached)
        return 1;
    // Built whole in memory, then put in place in one step: the target (possibly the
    // file the profile came from) holds either its old or its new content.
    std::vector<uint8_t> bytes;
    if (lcms_SaveProfileToMem(profile, bytes) != 0)
        return 1;
    if (ICC_WriteFileAtomically(path, bytes.data(), bytes.size()) != 0)
        return 1;
    // The property's bytes are the display's profile, the file only names it: a display whose
    // assigned profile was saved anew (a validation's results in the calibration tag) is
    // given the new bytes, or other programs and the next start would read the old ones.
    if (!mIgnoreSystemProfile) {
        qorMutexLocker hold(mMutex, false, "saveAssignedProfile");
        for (int32_t index = 0; index < int32_t(DisplayServices::kMaxDisplays); ++index) {
            const uint32_t id = DisplayServices::getDisplayIDFromIndex(index);
            if (id == 0)
                break;
            const std::string assigned = getDisplayProfileURL(id);
            std::error_code error;
            if (!assigned.empty() && std::filesystem::equivalent(assigned, path, error) &&
                !x11screens::setScreenIccProfile(index, bytes))
                gLcmsLog.printfRed("the profile saved for display %d could not be put on it\n", int(index));
        }
    }
    return 0;
}

int16_t lcms::lcms_GetProfileHeader(void* profile, icHeader& header)
{
    lcmsProfile* p = asProfile(profile);
    if (!p)
        return 0;
    std::memset(&header, 0, sizeof header);
    header.size = 0;
    header.cmmId = iccSig("appl");
    header.version = cmsGetEncodedICCversion(p->h);
    header.deviceClass = cmsGetDeviceClass(p->h);
    header.colorSpace = cmsGetColorSpace(p->h);
    header.pcs = cmsGetPCS(p->h);
    struct tm when {};
    cmsGetHeaderCreationDateTime(p->h, &when);
    header.date[0] = static_cast<uint16_t>(when.tm_year + 1900);
    header.date[1] = static_cast<uint16_t>(when.tm_mon + 1);
    header.date[2] = static_cast<uint16_t>(when.tm_mday);
    header.date[3] = static_cast<uint16_t>(when.tm_hour);
    header.date[4] = static_cast<uint16_t>(when.tm_min);
    header.date[5] = static_cast<uint16_t>(when.tm_sec);
    header.magic = iccSig("acsp");
    header.platform = iccSig("MSFT");
    header.flags = cmsGetHeaderFlags(p->h);
    header.manufacturer = iccSig("APPL");
    header.renderingIntent = cmsGetHeaderRenderingIntent(p->h);
    for (int i = 0; i < 3; ++i)
        header.illuminant[i] = static_cast<int32_t>(p->illuminant[i] * 65536.0 + 0.5);
    header.creator = iccSig("lcms");
    cmsGetHeaderProfileID(p->h, header.profileID);
    return 0;
}

int16_t lcms::lcms_SetProfileHeader(void* profile, const icHeader& header)
{
    lcmsProfile* p = asProfile(profile);
    if (!p)
        return 0;
    cmsSetEncodedICCversion(p->h, header.version);
    cmsSetDeviceClass(p->h, static_cast<cmsProfileClassSignature>(header.deviceClass));
    cmsSetColorSpace(p->h, static_cast<cmsColorSpaceSignature>(header.colorSpace));
    cmsSetPCS(p->h, static_cast<cmsColorSpaceSignature>(header.pcs));
    cmsSetHeaderFlags(p->h, header.flags);
    cmsSetHeaderRenderingIntent(p->h, header.renderingIntent);
    for (int i = 0; i < 3; ++i)
        p->illuminant[i] = header.illuminant[i] / 65536.0;
    cmsSetHeaderProfileID(p->h, const_cast<uint8_t*>(header.profileID));
    return 0;
}

int16_t lcms::lcms_TakeProductName(void* profile, char* dest, size_t maxLength)
{
    gLcmsLog.printf("lcms_TakeProductName prof=%lx\n", reinterpret_cast<unsigned long>(profile));
    lcmsProfile* p = asProfile(profile);
    if (!p || !dest)
        return 1;
    const cmsUInt32Number n = cmsGetProfileInfoASCII(p->h, cmsInfoDescription, "en", "US", nullptr, 0);
    if (n == 0)
        return 1;
    std::vector<char> text(n + 1, 0);
    cmsGetProfileInfoASCII(p->h, cmsInfoDescription, "en", "US", text.data(), n);
    const size_t len = std::min(std::strlen(text.data()), maxLength);
    std::memcpy(dest, text.data(), len);
    dest[len] = 0;
    gLcmsLog.printf("lcms_TakeProductName name=%s\n", dest);
    return 0;
}

// ---- displays ----

std::string lcms::getDisplayProfileURL(uint32_t displayID)
{
    std::ifstream in(assignmentRecordPath(displayID));
    std::string path;
    // No assignment of ours is the usual state of a display: nothing to report.
    if (!in || !std::getline(in, path) || path.empty())
        return "";
    return readable(path) ? path : std::string();
}

bool lcms::getProfileLocationByIndex(int32_t index, char* dest, bool& factory)
{
    qorMutexLocker hold(mMutex, false, "getProfileLocationByIndex");
    factory = false;
    const uint32_t id = DisplayServices::getDisplayIDFromIndex(index);
    std::string path = getDisplayProfileURL(id);
    if (!path.empty()) {
        std::snprintf(dest, 256, "%s", path.c_str());
        return true;
    }
    // No assignment of ours: the profile the desktop put on the display. The property's
    // bytes are that profile; a file that holds the same bytes only gives it its name.
    std::vector<uint8_t> current;
    if (!x11screens::getScreenIccProfile(index, current)) {
        // No profile on the root window: the one colord holds as the display's default,
        // where the desktop keeps it without putting it there.
        path = colordDefaultProfile(index);
        if (!path.empty() && path.size() <= 255) {
            std::snprintf(dest, 256, "%s", path.c_str());
            return true;
        }
        // A display without a profile of the desktop's takes the default one, silently.
        factory = true;
        return false;
    }
    path = desktopProfileFile(current);
    if (path.empty())
        path = keepDesktopProfile(index, current);
    // Callers keep the path in 256 bytes: a longer one is not cut short into another.
    if (path.empty() || path.size() > 255) {
        gLcmsLog.printfRed("the profile on display %d is no usable profile file\n", static_cast<int>(index));
        return false;
    }
    std::snprintf(dest, 256, "%s", path.c_str());
    return true;
}

int16_t lcms::lcms_GetSystemProfilePath(int32_t index, char* dest, bool* factory)
{
    if (!dest)
        return 0;
    if (factory)
        *factory = false;
    if (mIgnoreSystemProfile) {
        const std::string& own = mDisplayProfilePath[index >= 0 && index < 8 ? index : 0];
        std::snprintf(dest, 256, "%s", own.c_str());
        ApplicationServices::appendLog("viewer.log", "lcms_GetSystemProfilePath while ignoring system profile=%s\n",
                                       dest);
        if (readable(dest))
            return 0;
    } else {
        dest[0] = 0;
        bool isFactory = false;
        if (getProfileLocationByIndex(index, dest, isFactory))
            return 0;
    }
    // Nothing of the display's own that we can use: the default profile stands in.
    if (factory)
        *factory = true;
    std::snprintf(dest, 256, "%s/Support/Profiles/DefaultDisplayProfile.icc",
                  commonFolders::customCalibratorResourcesPath.c_str());
    if (!mIgnoreSystemProfile)
        ApplicationServices::appendLog("viewer.log", "lcms_GetSystemProfilePath is system profile=%s\n", dest);
    return 0;
}

std::string lcms::lcms_GetSystemProfilePath(int32_t index, bool* factory)
{
    char path[1024] = {0};
    lcms_GetSystemProfilePath(index, path, factory);
    return path;
}

std::string lcms::lcms_GetLocalDisplayProfileBaseFolder(int32_t displayID)
{
    std::string folder = commonFolders::getUserCustomTmpPath("Zuvezav Urorevo", "Profiles", true);
    if (displayID != -1) {
        folder += "/" + std::to_string(displayID);
        qorDir(folder).mkdir();
    }
    return folder;
}

int16_t lcms::lcms_SetSystemProfile(int32_t index, const char* path, bool linear, bool useDefault)
{
    gLcmsLog.printf("lcms_SetSystemProfile (%s) %s\n", path ? path : "", linear ? "linerar" : "normal");
    if (mIgnoreSystemProfile) {
        gLcmsLog.printf("VIDEO LUT ONLY\n");
        lcms_LoadGammaRamp(index, path);
        return 0;
    }
    gLcmsLog.printf("AS SYSTEM PROFILE\n");
    int16_t result = -1;
    std::string unassigned; // the profile our assignment named, taken back
    {
        qorMutexLocker hold(mMutex, false, "setSystemProfile");
        const uint32_t id = DisplayServices::getDisplayIDFromIndex(index);
        if (id == 0) {
            gLcmsLog.printfRed("setSystemProfile: no display of index %d\n", index);
        } else if (useDefault) {
            // Back to the display's own profile: our assignment and the property go, and
            // the assigned profile leaves colord's device, which would else still name it.
            const std::string record = assignmentRecordPath(id);
            std::vector<uint8_t> held;
            std::string assigned;
            if (readWholeFile(record.c_str(), held))
                assigned.assign(held.begin(), held.end());
            while (!assigned.empty() && (assigned.back() == '\n' || assigned.back() == '\r'))
                assigned.pop_back();
            unassigned = assigned;
            const bool removed = unlink(record.c_str()) == 0 || errno == ENOENT;
            const bool cleared = x11screens::setScreenIccProfile(index, {});
            result = removed && cleared ? 1 : -1;
        } else {
            gLcmsLog.printf("setSystemProfile id=%x url=%s\n", id, path ? path : "");
            std::vector<uint8_t> bytes;
            void* check = nullptr;
            if (path && readWholeFile(path, bytes) && !bytes.empty() &&
                (check = lcms_OpenProfileFromMem(bytes.data(), bytes.size(), path)) != nullptr) {
                lcms_CloseProfile(check);
                const std::string record = std::string(path) + "\n";
                std::vector<uint8_t> previous;
                const bool hadPrevious = x11screens::getScreenIccProfile(index, previous);
                if (x11screens::setScreenIccProfile(index, bytes)) {
                    if (ICC_WriteFileAtomically(assignmentRecordPath(id).c_str(),
                                                reinterpret_cast<const uint8_t*>(record.data()), record.size()) == 0) {
                        // The desktop loads no calibration by itself: the profile's table goes in now.
                        lcms_LoadGammaRamp(index, path);
                        result = 1;
                    } else {
                        // Half an assignment is none: the display keeps what it had.
                        x11screens::setScreenIccProfile(index, hadPrevious ? previous : std::vector<uint8_t>());
                    }
                }
            }
            if (result != 1)
                gLcmsLog.printfRed("setSystemProfile failed for %s\n", path ? path : "");
        }
    }
    // A profile of the display's own (a calibration's), not the linear one a measurement
    // runs under, is the display's profile for colord too; asked without the lock held, so
    // a colour service that is slow to answer holds up no other profile work.
    if (result == 1 && !useDefault && !linear)
        registerWithColord(index, path);
    if (result == 1 && useDefault && !unassigned.empty())
        unregisterWithColord(index, unassigned);
    return result;
}
