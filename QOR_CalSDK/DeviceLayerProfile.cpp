// The device layer's profile side: building the display profile with its private tags,
// reading the current profile's look-up tables, calibration record and monitor values
// back (every read bounded by the tag's length), and rewriting the private tag after a
// validation.
#include "QOR_CalSDK/DeviceLayer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "Profiling/Curves.h"
#include "Profiling/lcms.h"
#include "Profiling/polyData.h"
#include "QOR_Monitors/UUPluginMonitor.h"
#include "foundation/ApplicationServices.h"
#include "foundation/UniversalUtilities/UUFile_Common.h"
#include "foundation/atomicFile.h"

// Profile tags are loaded whole into memory by readElement, and the loaders decode that copy after
// checking its length. LoadDisplaySettings fills the engine's look-up tables, fTarget and fMonCal
// from the display's profile, and DoBuildProfile writes the same state into a new one, through a
// temporary file that then replaces the final file. fTarget is the shared record: loading adopts
// it only after a successful read, and a validation stamps it and writes it back to the private
// tag. The white adjustments in fWPAdjust must be loaded before the curves are recalculated,
// because DoRecalcAllCurves uses them.
extern logz gDeviceLayerLog;

namespace {

// Packs four characters with the first in the top byte, so sig("vcgt") is 0x76636774. The array
// type of five accepts exactly four characters plus the NUL, and a literal of another length does
// not compile. The uint8_t casts stop a negative char from spreading its sign into the higher
// bytes.
constexpr uint32_t sig(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

// A tag element starts with a four-byte type and four reserved bytes; the payload follows.
constexpr size_t kTagHeader = 8;
constexpr size_t kLUTHeader = 18;         // type, reserved, kind, channels, entries, entry size
constexpr uint32_t kMonCalTagSize = 1000; // header and the 992-byte record
// Upper limit of 64 MiB on a single tag, tested before memory is allocated for it. A tag of
// exactly this size is still accepted.
constexpr uint32_t kMaxTagBytes = 64u << 20;

// The whole element of a tag in native order: 0, -1 for a missing tag, or the read's error.
int16_t readElement(CMProfileRef profile, uint32_t tag, std::vector<uint8_t>* bytes)
{
    uint16_t found = 0;
    if (const int32_t err = commonCMProfileElementExists(profile, tag, &found); err != 0)
        return int16_t(err);
    // A missing tag gets its own answer, -1, so that callers can tell it from a failed read.
    if (!found)
        return -1;
    uint32_t size = 0;
    // With a null buffer the call only reports the element's size, which has to be known before
    // the vector can be sized.
    if (const int32_t err = commonCMGetProfileElement(profile, tag, &size, nullptr); err != 0)
        return int16_t(err);
    if (size > kMaxTagBytes)
        return kCalErrBadTag;
    // The zero fill gives the bytes a defined value even if the second call delivers fewer than
    // announced; the vector keeps the announced length.
    bytes->assign(size, 0);
    if (size == 0)
        return 0;
    uint32_t got = size;
    if (const int32_t err = commonCMGetProfileElement(profile, tag, &got, bytes->data()); err != 0)
        return int16_t(err);
    return 0;
}

// Reads two bytes in native order. The copy through memcpy works at an unaligned offset, where a
// pointer cast would not be valid. Nothing is checked here: the caller must already know that at +
// 2 lies within the vector.
uint16_t u16At(const std::vector<uint8_t>& b, size_t at)
{
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// Same contract as u16At, for four bytes: the caller guarantees that at + 4 does not pass the end.
int32_t s32At(const std::vector<uint8_t>& b, size_t at)
{
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Passing the text as an argument of "%s" keeps a percent sign in it from being taken as a format.
void appendLog(const char* name, const char* text) { ApplicationServices::appendLog(name, "%s", text); }

// The ICC XYZ of a colorant tag (s15.16 after the header); false when absent or short.
bool readXYZTag(CMProfileRef profile, uint32_t tag, XYZCol* xyz, bool unsignedFixed = false)
{
    std::vector<uint8_t> bytes;
    // The three values need 12 bytes after the header, so anything under 20 bytes is refused and
    // *xyz keeps its value.
    if (readElement(profile, tag, &bytes) != 0 || bytes.size() < kTagHeader + 12)
        return false;
    float v[3];
    for (int i = 0; i < 3; ++i) {
        const int32_t raw = s32At(bytes, kTagHeader + 4 * size_t(i));
        // Dividing by 65536 turns the fixed-point value into a float: raw 98304 gives 1.5. The
        // unsigned reading matters from 32768 upwards, where the top bit is set and the signed
        // reading would turn negative.
        v[i] = unsignedFixed ? float(uint32_t(raw) / 65536.0) : float(raw / 65536.0);
    }
    *xyz = XYZCol{v[0], v[1], v[2]};
    return true;
}

} // namespace

// Decodes the "vcgt" tag, or "mogt" when video is false, into a table of 16-bit entries. *lut may
// be null or hold a table from an earlier load; a table of the same shape is refilled, another is
// freed and replaced, so old pointers to it must not be kept. Every failing return leaves *lut and
// its contents as they were.
int16_t Display_Calibrator::LoadVCGT(CMProfileRef profile, bool video, VideoLUT** lut)
{
    if (!lut)
        return -1;
    std::vector<uint8_t> bytes;
    if (const int16_t err = readElement(profile, video ? sig("vcgt") : sig("mogt"), &bytes); err != 0)
        return err;
    // The table's shape comes from the tag; a tag too short for it is refused.
    if (bytes.size() < kLUTHeader)
        return kCalErrBadTag;
    const uint16_t channels = u16At(bytes, 12);
    const uint16_t entries = u16At(bytes, 14);
    const uint16_t entrySize = u16At(bytes, 16);
    // The maximum is taken from the first two bytes of the header's reserved word. A tag that
    // leaves them zero gets 65535 further down.
    const uint16_t maximum = u16At(bytes, 4);
    gDeviceLayerLog.printf("LoadDisplaySettings vcgt count=%d, max=%d\n", int(entries), int(maximum));
    if (entries == 0 || channels == 0)
        return -1;
    // Entries of other sizes are not read (the table stays zero), but the tag must still
    // hold them: a few bytes claiming 65535 x 65535 entries would otherwise cost gigabytes.
    const uint64_t need = kLUTHeader + uint64_t(channels) * entries * std::max<uint16_t>(entrySize, 1);
    // Three channels of 256 two-byte entries need 18 + 1536 = 1554 bytes. The product is formed in
    // 64 bits so that it cannot wrap, and an entry size of 0 is counted as 1 so that the claimed
    // entries still have to be backed by data.
    if (bytes.size() < need)
        return kCalErrBadTag;
    VideoLUT* table = *lut;
    if (!table || table->channels != channels || table->entries != entries || table->bytesPerEntry != entrySize ||
        !table->data) {
        auto fresh = std::make_unique<VideoLUT>();
        fresh->channels = channels;
        fresh->entries = entries;
        fresh->bytesPerEntry = entrySize;
        fresh->type = 0;
        // The buffer has two bytes per entry whatever the tag's entry size, because every branch
        // below writes uint16_t values. bytesPerEntry therefore describes the tag, not this
        // allocation.
        fresh->data = std::calloc(size_t(channels) * entries, sizeof(uint16_t));
        if (!fresh->data)
            return kCalErrMemory;
        // The old table is released only after the new allocation has succeeded. Its data comes
        // from the C allocator and needs free, while the struct itself needs delete.
        if (table)
            std::free(table->data);
        delete table;
        table = fresh.release();
        *lut = table;
    }
    auto* out = static_cast<uint16_t*>(table->data);
    const size_t count = size_t(channels) * entries;
    // The table's maximum value travels in the record's fourth field.
    table->type = maximum == 0 ? 65535 : maximum;
    if (entrySize == 1) {
        // Multiplying by 257 repeats the byte in both halves, which maps the full 8-bit range onto
        // the full 16-bit range: 255 becomes 65535 and 128 becomes 32896.
        for (size_t i = 0; i < count; ++i)
            out[i] = uint16_t(bytes[kLUTHeader + i] * 257);
    } else if (entrySize == 2) {
        std::memcpy(out, bytes.data() + kLUTHeader, count * 2);
    } else {
        // A reused table may still hold the curves of an earlier profile, so it is cleared
        // explicitly.
        std::memset(out, 0, count * 2);
    }
    return 0;
}

// Reads the text of the "pQOR" tag into the record and answers the converter's result. The callers
// in this file pass a copy of fTarget and adopt it only on 0, so the record need not be intact
// after an error.
int16_t Display_Calibrator::LoadCalibData(CMProfileRef profile, CalibTargetData* record)
{
    ApplicationServices::appendLog("BenQ.log", "LoadCalibData :%s\n", "in");
    if (!record)
        return -1;
    std::vector<uint8_t> bytes;
    const int16_t err = readElement(profile, sig("pQOR"), &bytes);
    // A profile without the tag is answered without a log entry; only a tag that is present but
    // unreadable or empty is logged.
    if (err == -1)
        return -1;
    if (err || bytes.empty()) {
        appendLog("BenQ.log", "did not get element \n");
        return err ? err : -1;
    }
    if (bytes.size() < kTagHeader) {
        appendLog("BenQ.log", "did not get element \n");
        return kCalErrBadTag;
    }
    // The converter stops at the tag's end even when the text has no terminating NUL.
    const long result = CalibTargetData_GetFromTagData(reinterpret_cast<const char*>(bytes.data() + kTagHeader),
                                                       long(bytes.size() - kTagHeader), record);
    if (result)
        appendLog("BenQ.log", "error extracting data \n");
    return int16_t(result);
}

// Copies the binary monitor record out of the "pMC " tag. A tag of another size, or a null record,
// also answers 0 but copies nothing, so 0 alone does not mean that the record was filled.
int16_t Display_Calibrator::LoadMonCal(CMProfileRef profile, MonCal* record)
{
    uint16_t found = 0;
    if (const int32_t err = commonCMProfileElementExists(profile, sig("pMC "), &found); err != 0)
        return int16_t(err);
    if (!found)
        return -1;
    uint32_t size = 0;
    if (const int32_t err = commonCMGetProfileElement(profile, sig("pMC "), &size, nullptr); err != 0)
        return int16_t(err);
    if (size != kMonCalTagSize || !record)
        return 0;
    std::vector<uint8_t> bytes;
    const int16_t err = readElement(profile, sig("pMC "), &bytes);
    // The size is tested again because readElement asks for it anew, and the copy relies on the
    // full 992 bytes after the header.
    if (err == 0 && bytes.size() == kMonCalTagSize)
        std::memcpy(record, bytes.data() + kTagHeader, sizeof(MonCal));
    return err;
}

// Opens the profile file at path, or the display's current profile when path is empty. The caller
// owns the reference and must close it with commonCMCloseProfile.
int16_t Display_Calibrator::Special_CMGetProfileByAVID(uint32_t displayID, CMProfileRef* profile,
                                                       const std::string& path)
{
    if (!profile)
        return -1;
    if (path.empty())
        return int16_t(commonCMGetProfileByAVID(displayID, profile));
    CMProfileLocation location{};
    location.locType = cmPathBasedProfile;
    std::snprintf(location.path, sizeof location.path, "%s", path.c_str());
    return int16_t(commonCMOpenProfile(profile, &location));
}

// Loads the whole source and writes it to the target in one atomic step, so a failed write does
// not leave a half-written target. The source stays on disk; the caller removes it.
int16_t Display_Calibrator::replaceFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return -1;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty source counts as a failure, so that an existing profile is not replaced by an empty
    // file.
    if (in.bad() || bytes.empty())
        return -1;
    return writeFileAtomically(to, bytes.data(), bytes.size()) ? 0 : -1;
}

// Builds the display profile from the engine's measurements and, with gamutCheck, a second one
// with the gamut alarm. An error in the first ends the build before anything is assigned;
// otherwise the answer is that of the second, or 0 without one. A failed second profile leaves the
// first in place.
int16_t Display_Calibrator::DoBuildProfile(bool, bool gamutCheck, const std::string& folder, bool assign)
{
    if (!fEngine)
        return -1;
    fMeasuring = 0;
    fEngine->fProfileReady = true;
    fLastLuminance = fEngine->fWhiteForConv.Y;
    // A measured white with Z above Y does not stay under code 1. The change must come before the
    // flags are put together, because any code other than 1 turns on chromatic adaptation for the
    // main profile.
    if (fTarget.whiteColTempCode == 1 && fEngine->fWhiteForConv.Z > fEngine->fWhiteForConv.Y)
        fTarget.whiteColTempCode = 3;

    UUFile_Common file;
    char tmpPath[1024] = {}, tmpGamutPath[1024] = {}, finalPath[1024] = {}, gamutPath[1024] = {};
    file.mMakeFullPath(folder.c_str(), "TmpProfile.icc", tmpPath);
    file.mMakeFullPath(folder.c_str(), "TmpGamutCheck.icc", tmpGamutPath);
    file.mMakeFullPath(folder.c_str(), fProfileFileName.c_str(), finalPath);
    file.mMakeFullPath(folder.c_str(), "GamutCheck.icc", gamutPath);

    fEngine->mGetAllCurves(nullptr, nullptr, nullptr);
    fEngine->mGetPrefs(&fMonCal, &fTarget);

    const uint64_t base = fSpecialFlags;
    // The bits both profiles take from the user's profile options.
    uint64_t chosen = 0;
    if (fProfileOptions[0])
        chosen |= kProfOptLabPCS;
    // This option works the other way round: 8-bit tables are chosen when it is off.
    if (!fProfileOptions[2])
        chosen |= kProfOpt8BitTables;
    if (fProfileOptions[3])
        chosen |= kProfOptVersion4;
    // The option bits are cleared from the base first, so that a flag left in fSpecialFlags cannot
    // override what the user switched off. With options 0 and 1 on and 2 and 3 off, the main
    // profile gets Lab PCS, 8-bit tables and matrix only.
    uint64_t main = (base & ~uint64_t(kProfOptLabPCS | kProfOptChromaticAdapt | kProfOptMatrixOnly |
                                      kProfOpt8BitTables | kProfOptVersion4)) |
                    chosen;
    if (fTarget.whiteColTempCode != 1)
        main |= kProfOptChromaticAdapt;
    if (fProfileOptions[1])
        main |= kProfOptMatrixOnly;
    // The gamut profile takes the same chosen bits but never matrix only, whatever option 1 says.
    // Its chromatic adaptation bit stays as the base has it, independent of the white code.
    const uint64_t gamut = ((base | kProfOptGamutAlarm) &
                            ~uint64_t(kProfOptLabPCS | kProfOptMatrixOnly | kProfOpt8BitTables | kProfOptVersion4)) |
                           chosen;

    // Copies the monitor values into the record that is stored in the profile. LoadDisplaySettings
    // copies the same eight back, so a value added here must be added there too.
    const int32_t* values = fMonCal.monitorValues;
    fTarget.DDC_brightness = values[kMonCalBrightness];
    fTarget.DDC_contrast = values[kMonCalContrast];
    fTarget.DDC_redGain = values[kMonCalRedGain];
    fTarget.DDC_greenGain = values[kMonCalGreenGain];
    fTarget.DDC_blueGain = values[kMonCalBlueGain];
    fTarget.DDC_hasSpecialFeatures = values[kMonCalHasSpecialFeatures];
    fTarget.DDC_useSpecialFeatures = values[kMonCalUseSpecialFeatures];
    fTarget.DDC_extraValue = values[kMonCalExtraValue];
    std::snprintf(fTarget.displayName, sizeof fTarget.displayName, "%s", fDisplayName);
    std::snprintf(fTarget.displaySerialNumber, sizeof fTarget.displaySerialNumber, "%s", fDisplaySerialNumber.c_str());

    // The flags are narrowed to 16 bits for the engine, so an option bit above the low 16 would
    // not reach it.
    int16_t err = fEngine->mCreateProfile(tmpPath, fProfileCreator, fCopyright.c_str(), &fMonCal, &fTarget,
                                          uint16_t(main), fProfileDescription.c_str());
    if (err) {
        gDeviceLayerLog.printfRed("Could not Create Profile...\n");
        std::remove(tmpPath);
        return err;
    }
    // The final profile replaces the earlier one only when it is complete on disk.
    gDeviceLayerLog.printfBlue("Copying profile from '%s' to '%s'\n", tmpPath, finalPath);
    err = replaceFile(tmpPath, finalPath);
    // The temporary file is removed whether or not the copy succeeded; err still holds the copy's
    // result.
    std::remove(tmpPath);
    if (err) {
        gDeviceLayerLog.printfRed("Could not write the profile '%s'\n", finalPath);
        return err;
    }
    // The assignment waits until the final file is in place, because the system is given that path
    // and not the temporary one.
    if (assign) {
        ApplicationServices::appendLog(ApplicationServices::kDebugLog, "Setting profile (BuildProfile)ID:%d path:%s\n",
                                       int(fDisplayID), finalPath);
        gDeviceLayerLog.printf("Setting profile (BuildProfile)ID:%d path:%s\n", int(fDisplayID), finalPath);
        gCMS.lcms_SetSystemProfile(fDisplayIndex, finalPath, false, false);
    }
    // The engine gets a pointer to fTarget again for the gamut profile. The copy restores the
    // record as the main profile left it, whatever the second build does to it.
    const CalibTargetData saved = fTarget;
    int16_t answer = 0;
    if (gamutCheck) {
        char description[512];
        std::snprintf(description, sizeof description, "%s_gc", fProfileDescription.c_str());
        fProfileDescription = description;
        answer = fEngine->mCreateProfile(tmpGamutPath, fProfileCreator, fCopyright.c_str(), nullptr, &fTarget,
                                         uint16_t(gamut), fProfileDescription.c_str());
        if (answer == 0) {
            gDeviceLayerLog.printfBlue("Copying profile from '%s' to '%s'\n", tmpGamutPath, gamutPath);
            answer = replaceFile(tmpGamutPath, gamutPath);
        }
        std::remove(tmpGamutPath);
    }
    gDeviceLayerLog.printfBlue("done with building profile\n");
    fTarget = saved;
    return answer;
}

// Brings the calibrator's state in line with the display's current profile and, if the engine has
// a plug-in, sends the tables to it. The answer reflects opening the profile and reading the
// calibration record; look-up table errors are only logged, since a profile may lack those tags.
int16_t Display_Calibrator::LoadDisplaySettings(bool*)
{
    fDevice.displayID = fDisplayID;
    CMProfileRef profile = nullptr;
    const int32_t openErr = Special_CMGetProfileByAVID(fDisplayID, &profile, std::string());
    fProfileRef = profile;
    if (!profile)
        return -1;
    gDeviceLayerLog.printf("Reloading Profile...\n");
    // A reference can come back together with an error, and it must still be closed.
    if (openErr) {
        commonCMCloseProfile(profile);
        fProfileRef = nullptr;
        return int16_t(openErr);
    }
    int16_t answer = 0;
    if (fEngine) {
        int16_t err = LoadVCGT(profile, true, &fEngine->fVideoLUT);
        gDeviceLayerLog.printf("loaded VCGT video LUT in LoadDisplaySettings, err=%d\n", int(err));
        err = LoadVCGT(profile, false, &fEngine->fMonitorLUT);
        gDeviceLayerLog.printf("loaded VCGT monitor LUT in LoadDisplaySettings, err=%d\n", int(err));
    }
    // Read into a copy so that a failed read leaves the record as it was.
    CalibTargetData record = fTarget;
    const int16_t err = LoadCalibData(profile, &record);
    if (err) {
        appendLog("loadProfileTest.log", "---------unable to find the pQOR tag\n");
        answer = err;
    } else {
        fTarget = record;
        appendLog("loadProfileTest.log", "---------successfully read the pQOR tag\n");
        // Reverse of the copy in DoBuildProfile: the monitor values now follow the record just
        // read.
        int32_t* values = fMonCal.monitorValues;
        values[kMonCalBrightness] = fTarget.DDC_brightness;
        values[kMonCalContrast] = fTarget.DDC_contrast;
        values[kMonCalRedGain] = fTarget.DDC_redGain;
        values[kMonCalGreenGain] = fTarget.DDC_greenGain;
        values[kMonCalBlueGain] = fTarget.DDC_blueGain;
        values[kMonCalHasSpecialFeatures] = fTarget.DDC_hasSpecialFeatures;
        values[kMonCalUseSpecialFeatures] = fTarget.DDC_useSpecialFeatures;
        values[kMonCalExtraValue] = fTarget.DDC_extraValue;
        if (fEngine && fEngine->fPlugin) {
            const bool special = values[kMonCalUseSpecialFeatures] != 0;
            // The stored monitor values go to the plug-in before the tables, and only when the
            // record says that the special features are in use.
            if (special)
                fEngine->fPlugin->mSetCurrentValues(&fMonCal, nullptr);
            if (fEngine->fVideoLUT)
                appendLog("loadProfileTest.log", "---------loading the Video LUTs\n");
            if (special)
                appendLog("loadProfileTest.log", "---------loading the Monitor LUTs\n");
            // The video table decides whether anything is sent. The monitor table goes along as it
            // is and can be null when no "mogt" tag has been loaded.
            if (fEngine->fVideoLUT)
                fEngine->fPlugin->mSetLUTs(fEngine->fVideoLUT, fEngine->fMonitorLUT);
        } else {
            appendLog("loadProfileTest.log", "---------no fPMon data, we cannot load the LUTs\n");
        }
        answer = 0;
    }
    commonCMCloseProfile(profile);
    // The member refers to the profile only while this method runs; clearing it keeps a closed
    // reference from being used later.
    fProfileRef = nullptr;
    return answer;
}

// Refreshes the name, date, location and ownership flag of the display's profile. The strings are
// cleared first, so without a profile they end up empty; fIsOwnProfile then keeps its earlier
// value. The answer is 0 in either case.
int16_t Display_Calibrator::GetProfInfo()
{
    fProfileInternalName.clear();
    fProfileLocation.clear();
    fProfileDate.clear();
    CMProfileRef profile = nullptr;
    if (commonCMGetProfileByAVID(fDisplayID, &profile) != 0 || !profile)
        return 0;
    char name[1024] = {};
    commonGetRealProfileName(profile, name);
    fProfileInternalName = name;
    icHeader header{};
    commonCMGetProfileHeader(profile, &header);
    char date[64];
    // The header stores year, month, day, hour and minute in that order, while the text puts month
    // and day first; hence the index order 1, 2, 0, 3, 4.
    std::snprintf(date, sizeof date, "%02ld/%02ld/%04ld %02ld:%02ld", long(header.date[1]), long(header.date[2]),
                  long(header.date[0]), long(header.date[3]), long(header.date[4]));
    fProfileDate = date;
    commonCMCloseProfile(profile);
    fProfileLocation = commonCMGetProfileLocationByAVID(fDisplayID);
    // Creator codes have exactly four characters, so the shorter one is padded with two spaces and
    // must keep them to match.
    fIsOwnProfile = header.creator == sig("ZBRW") || header.creator == sig("KX  ");
    return 0;
}

// Assigns the profile and then reloads the settings, so that fTarget, fMonCal and the engine's
// tables match the newly assigned profile. On a negative result nothing is reloaded and the
// earlier state stands.
int16_t Display_Calibrator::SetSystemProfile(const std::string& path)
{
    gDeviceLayerLog.printf("SET SYSTEM PROFILE, reload PROFILe\n");
    ApplicationServices::appendLog(ApplicationServices::kDebugLog, "Setting System Profile, ID:%d path:%s\n",
                                   int(fDisplayID), path.c_str());
    const int16_t result = gCMS.lcms_SetSystemProfile(fDisplayIndex, path.c_str(), false, false);
    // The assignment answers 1 when the profile was assigned.
    if (result >= 0) {
        LoadDisplaySettings(nullptr);
        ApplicationServices::appendLog(ApplicationServices::kDebugLog, "DONE Setting System Profile, ID:%d path:%s\n",
                                       int(fDisplayID), path.c_str());
    }
    return result;
}

// Loads the profile and spreads its white values over fWPAdjust: origins for red, green and blue
// in 0 to 2, adjustments in 3 to 5. If the load fails, the values come from the record already in
// fTarget.
int16_t Display_Calibrator::LoadCurrentProfileSettings()
{
    LoadDisplaySettings(nullptr);
    DoGetCurveEndpoints(&fWPAdjust[0], &fWPAdjust[1], &fWPAdjust[2]);
    fWPAdjust[0] = fTarget.whiteOriginR;
    fWPAdjust[1] = fTarget.whiteOriginG;
    fWPAdjust[2] = fTarget.whiteOriginB;
    fWPAdjust[3] = fTarget.whiteAdjustR;
    fWPAdjust[4] = fTarget.whiteAdjustG;
    fWPAdjust[5] = fTarget.whiteAdjustB;
    return 0;
}

// Collects the white, colorants, adaptation matrix and calibration record of the custom profile,
// or of the display's profile when no custom path is set. Each output pointer may be null. A
// missing calibration record is not an error: the answer is 0 and *found stays false. Besides the
// outputs it updates fProfileInternalName and, when the record is read, fTarget.
int16_t Display_Calibrator::DoCollectProfStats(XYZCol* white, xyColor* xy, XYZCol* red, XYZCol* green, XYZCol* blue,
                                               float* matrix, CalibTargetData* record, bool* found, bool* hasB2A0)
{
    static logz log("DoCollectProfStats", "", true, "green", 0);
    CalibTargetData localRecord{};
    // Local substitutes for null outputs let the rest of the method write without testing again.
    // The outputs are reset before the profile is opened, so they are defined even when that
    // fails.
    if (!record)
        record = &localRecord;
    *record = CalibTargetData{};
    bool localFound = false, localB2A0 = false;
    if (!found)
        found = &localFound;
    if (!hasB2A0)
        hasB2A0 = &localB2A0;
    *found = *hasB2A0 = false;
    log.printf("looking for current profile id=%x, customPath=%s\n", fDisplayID, fCustomProfilePath.c_str());
    CMProfileRef profile = nullptr;
    int16_t err = Special_CMGetProfileByAVID(fDisplayID, &profile, fCustomProfilePath);
    if (err || !profile) {
        log.printf("did not find a profile\n");
        log.printf("done\n");
        return err ? err : -1;
    }
    struct Colorant {
        uint32_t tag;
        XYZCol* out;
        const char* format;
    };
    const Colorant colorants[3] = {{sig("rXYZ"), red, "*****READING RED: %f %f %f\n"},
                                   {sig("gXYZ"), green, "*****READING GREEN: %f %f %f\n"},
                                   {sig("bXYZ"), blue, "*****READING BLUE: %f %f %f\n"}};
    for (const Colorant& c : colorants) {
        XYZCol v{0, 0, 0};
        // A colorant that is not wanted or cannot be read is skipped, and the caller's value stays
        // untouched.
        if (!c.out || !readXYZTag(profile, c.tag, &v))
            continue;
        v.X = std::max(v.X, 0.0f);
        v.Y = std::max(v.Y, 0.0f);
        v.Z = std::max(v.Z, 0.0f);
        *c.out = v;
        log.printf(c.format, double(v.X), double(v.Y), double(v.Z));
    }
    // The identity stands in when the "chad" tag is absent or shorter than 44 bytes, so the caller
    // always receives a usable matrix.
    float chad[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (matrix) {
        log.printf("about to read chad matrix\n");
        std::vector<uint8_t> bytes;
        if (readElement(profile, sig("chad"), &bytes) == 0 && bytes.size() >= kTagHeader + 36) {
            for (int i = 0; i < 9; ++i)
                chad[i] = float(s32At(bytes, kTagHeader + 4 * size_t(i)) / 65536.0);
        }
        std::memcpy(matrix, chad, sizeof chad);
        log.printf("just read chad matrix\n");
    }
    uint16_t b2a0 = 0;
    commonCMProfileElementExists(profile, sig("B2A0"), &b2a0);
    *hasB2A0 = b2a0 != 0;

    char name[1024] = {};
    commonGetRealProfileName(profile, name);
    size_t len = 0;
    // Logs the position of each space or control character in the name. The cast to uint8_t keeps
    // bytes from 128 upwards from counting as negative and being reported too. The loop leaves len
    // at the name's length.
    for (; name[len]; ++len)
        if (uint8_t(name[len]) < '!')
            log.printf("internalName[%d]=\n", int(len));
    log.printf("len=%d\n", int(len));
    fProfileInternalName = name;
    ApplicationServices::appendLog("BenQ.log", "system profile is:%s\n", name);
    log.printf("system profile is:%s\n", name);
    log.printf("loading calib data\n");

    // A failed read leaves the calibrator's record as it was.
    CalibTargetData read = fTarget;
    const int16_t calErr = LoadCalibData(profile, &read);
    log.printf("done loading calib data err=%d\n", int(calErr));
    XYZCol w{0, 0, 0};
    bool useFallback = false;
    if (calErr == 0) {
        fTarget = read;
        ApplicationServices::appendLog("BenQ.log", "%s", "LoadCalibData passed\n");
        log.printf("LoadCalibData passed\n");
        *record = fTarget;
        w = XYZCol{fTarget.whiteAfterCalibX, fTarget.whiteAfterCalibY, fTarget.whiteAfterCalibZ};
        if (xy)
            *xy = xyColor{fTarget.whiteTargetx, fTarget.whiteTargety};
        // The record was copied from fTarget before this call, so the two correction values are
        // copied again afterwards.
        ComputexyCorrection(int16_t(fTarget.whiteColTempCode));
        record->xyCorrection[0] = fTarget.xyCorrection[0];
        record->xyCorrection[1] = fTarget.xyCorrection[1];
        *found = true;
    } else {
        ApplicationServices::appendLog("BenQ.log", "%s", "LoadCalibData failed\n");
        log.printf("LoadCalibData failed\n");
        // Without a calibration record the white starts from the luminance tag, read as unsigned.
        // If no matrix is requested, its values are used as they are.
        if (readXYZTag(profile, sig("lumi"), &w, true)) {
            XYZCol wtpt{0, 0, 0};
            if (matrix && (w.X == 0 || w.Z == 0)) {
                // The media white relative to the luminance through the inverse adaptation.
                int16_t merr = 0;
                PolyData poly(1, &merr);
                MATRIX* m = merr ? nullptr : MatrixAllocate(3, 3, &merr);
                if (!m) {
                    commonCMCloseProfile(profile);
                    log.printf("done\n");
                    return merr ? merr : kCalErrMemory;
                }
                // The matrix is filled transposed. That does not affect the result, because only
                // the diagonal of the inverse is used and transposing leaves it the same.
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        m->data[r][c] = chad[c * 3 + r];
                if (poly.mGetInverseMatrix(m) == 0 && readXYZTag(profile, sig("wtpt"), &wtpt)) {
                    const double d[3] = {wtpt.X, wtpt.Y, wtpt.Z};
                    // With an identity matrix, a white point X of 0.95 and a luminance of 200, X
                    // becomes 190. Y already holds the luminance and is left alone.
                    w.X = float(m->data[0][0] * d[0] * w.Y);
                    w.Z = float(m->data[2][2] * d[2] * w.Y);
                } else {
                    useFallback = true;
                }
                MatrixDispose(m);
            } else if (matrix) {
                useFallback = true;
            }
        } else {
            useFallback = true;
        }
    }
    // Last resort: the white is computed from the target chromaticity in fTarget, which still
    // holds the earlier record because the read failed. A target luminance that is not positive is
    // replaced by the engine's measured one.
    if (useFallback) {
        float Y = fTarget.whiteTargetY;
        if (Y <= 0 && fEngine)
            Y = fEngine->fWhiteForConv.Y;
        xyY2XYZ(fTarget.whiteTargetx, fTarget.whiteTargety, Y, &w.X, &w.Y, &w.Z);
    }
    if (white)
        *white = w;
    commonCMCloseProfile(profile);
    log.printf("done\n");
    return 0;
}

// Stamps the record with the current UTC time and rewrites the "pQOR" tag of the display's
// profile. The stamp is set in fTarget even when no profile is found, which is answered with 0.
int16_t Display_Calibrator::DoUpdateProfileWithValidation()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::snprintf(fTarget.lastValidationDateTimeUTC, sizeof fTarget.lastValidationDateTimeUTC,
                  "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                  utc.tm_min, utc.tm_sec);
    gDeviceLayerLog.printf("Updating profile with validation results (pQOR tag)");
    CMProfileRef profile = nullptr;
    if (commonCMGetProfileByAVID(fDisplayID, &profile) != 0 || !profile)
        return 0;
    char* text = nullptr;
    long length = 0;
    int16_t err = CalibTargetData_ConvertToTagData(&fTarget, &text, &length);
    if (err == 0 && text) {
        // The element is the eight-byte header plus the text, so 100 bytes of text make a 108-byte
        // tag. The zero fill provides the reserved word, and LoadCalibData skips the same eight
        // bytes when reading.
        std::vector<uint8_t> element(kTagHeader + size_t(length), 0);
        const uint32_t type = sig("text");
        std::memcpy(element.data(), &type, 4);
        std::memcpy(element.data() + kTagHeader, text, size_t(length));
        err = int16_t(commonProfWriteTagPtr(profile, sig("pQOR"), element.data(), uint32_t(element.size())));
    }
    // The converter's buffer belongs to this method and is released even if the conversion
    // reported an error.
    if (text)
        DisposePtr(text);
    commonCMCloseProfile(profile);
    return err;
}

int16_t Display_Calibrator::DoRecalcAllCurves()
{
    // All three curves are deleted and set to null before new ones are made, so an early return
    // below leaves no pointer to freed memory.
    for (Curves*& curve : fCurves) {
        delete curve;
        curve = nullptr;
    }
    for (Curves*& curve : fCurves) {
        int16_t err = 0;
        curve = new Curves(int16_t(0), 1.0f, 256, 255, &err);
        if (err)
            return err;
    }
    // Without an engine the curves exist but have not been calculated, so they are not marked
    // valid.
    if (!fEngine)
        return 0;
    // Only the adjustments in 3 to 5 are passed, not the origins. LoadCurrentProfileSettings has
    // to run first if they are to come from the current profile.
    fEngine->mRecalcAllCurves(fCurves[0], fCurves[1], fCurves[2], fWPAdjust[3], fWPAdjust[4], fWPAdjust[5]);
    fCurvesValid = true;
    return 0;
}

// Without an engine the outputs keep their values and the answer is still 0, so callers should
// initialise them.
int16_t Display_Calibrator::DoGetCurveEndpoints(float* red, float* green, float* blue)
{
    if (fEngine)
        fEngine->mGetCurveEndpoints(red, green, blue);
    return 0;
}

// The engine also receives fDevice, whose displayID is set by LoadDisplaySettings.
int16_t Display_Calibrator::DoSetCurveEndpoints(float red, float green, float blue)
{
    if (fEngine)
        fEngine->mSetCurveEndpoints(&fDevice, red, green, blue);
    return 0;
}

// Hands out the six values in the order of fWPAdjust, origins before adjustments; a null pointer
// skips its value.
int16_t Display_Calibrator::DoGetWPAdjustInfo(float* originR, float* originG, float* originB, float* adjustR,
                                              float* adjustG, float* adjustB)
{
    float* outs[6] = {originR, originG, originB, adjustR, adjustG, adjustB};
    for (int i = 0; i < 6; ++i)
        if (outs[i])
            *outs[i] = fWPAdjust[i];
    return 0;
}

// Passes the file names on to the engine. Unlike the endpoint methods, it answers -1 when there is
// no engine.
int16_t Display_Calibrator::DoSetCalPointsFile(const char* points, const char* ddc, const char* aux,
                                               const char* profDetails)
{
    if (!fEngine)
        return -1;
    fEngine->mSetCalPointsFile(points, ddc, aux, profDetails);
    return 0;
}
