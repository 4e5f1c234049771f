// Identity display profiles built from target values alone (white, luminance, gamma, a
// named set of primaries), and the start-up profile written and assigned for displays
// that calibrate themselves.
#include "Profiling/lcmsIdentity.h"

#include "Profiling/DisplayServices.h"
#include "Profiling/calibratorNeighbours.h"
#include "Profiling/iccByteOrder.h"
#include "Profiling/lcms.h"
#include "Profiling/xyz.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/logz.h"
#include "foundation/qorPathFormat.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// Builds RGB display profiles from target numbers alone, writes them to disk and assigns them to a
// display. The longest path starts in lcms_setKXLinearProfileMakeQORtag, which linearizes the
// video table, composes the targets text and picks a file name and folder. It hands these to
// lcms_setStartupProfile, which has lcms_createIdentityProfile write the file and goes on to
// lcms_SetSystemProfile after a successful write. While a profile is being built its tags sit in
// the layer's cache, and nothing reaches the disk before lcms_SaveProfile. The colorants and
// whites come from constant tables searched by exact name.
extern logz gLcmsLog;

namespace {

struct Colorants {
    const char* name;
    cmsCIEXYZ red, green, blue;
};

// Relative XYZ of the primaries, adapted to D50.
constexpr Colorants kAdobeRGB{"Adobe RGB", {0.61, 0.311, 0.019}, {0.205, 0.626, 0.061}, {0.149, 0.063, 0.745}};
// The three colorants add up to the D50 white: X 0.436 + 0.385 + 0.143 = 0.964, Y 1.000, Z 0.825.
// A changed value has to keep these sums, or full red, green and blue no longer make white.
constexpr Colorants kSRGB{"sRGB", {0.436, 0.222, 0.014}, {0.385, 0.717, 0.097}, {0.143, 0.061, 0.714}};
// Same numbers as sRGB; the row exists because findSet matches by name.
constexpr Colorants kRec709{"Rec. 709", {0.436, 0.222, 0.014}, {0.385, 0.717, 0.097}, {0.143, 0.061, 0.714}};
constexpr Colorants kDCIP3{"DCI-P3", {0.515, 0.241, 0}, {0.292, 0.692, 0.042}, {0.157, 0.067, 0.784}};
// Green and blue equal the Adobe RGB row, red is that of DCI-P3 but for its Z. The slightly
// negative Z is a legal s15Fixed16 value.
constexpr Colorants kEizo{"Eizo", {0.515, 0.241, -0.001}, {0.205, 0.626, 0.061}, {0.149, 0.063, 0.745}};

// The sets the target calculation knows, and those the identity profile knows ("DCI-P3"
// is not among them: the profile takes Adobe RGB for it).
const Colorants* const kTargetSets[] = {&kAdobeRGB, &kSRGB, &kRec709, &kDCIP3};
// A name missing here is no error: the profile then keeps the colorants that getNativeGamut gave.
const Colorants* const kProfileSets[] = {&kSRGB, &kRec709, &kEizo};

// Case and punctuation count, so "Rec.709" without the space is not found. The null result tells
// the caller to keep the colorants it already has.
const Colorants* findSet(const Colorants* const* sets, size_t count, const std::string& name)
{
    for (size_t i = 0; i < count; ++i)
        if (name == sets[i]->name)
            return sets[i];
    return nullptr;
}

// The first row doubles as the fallback of lcms_startupWhite, so D50 has to stay on top.
constexpr lcmsStartupWhite kStartupWhites[] = {
    {"D50", 0.3457f, 0.3585f, 1, 4},
    {"D65", 0.3127f, 0.329f, 3, 6},
    {"P3", 0.314f, 0.351f, 4, 8},
};

constexpr const char* kCopyright = "Copyright Lumivane. Display profile made from calibration targets.";

XYZCol toXYZCol(const cmsCIEXYZ& c)
{
    return XYZCol{static_cast<float>(c.X), static_cast<float>(c.Y), static_cast<float>(c.Z)};
}

// The reference to a five-character array accepts just four-letter literals. The local array may
// go out of scope afterwards because lcms_cmsAddTag copies the 24 bytes.
bool addXYZ(lcms& cms, void* profile, const char (&sig)[5], const cmsCIEXYZ& v)
{
    const double d[3] = {v.X, v.Y, v.Z};
    return cms.lcms_cmsAddTag(profile, iccSig(sig), d);
}

// The s15Fixed16 the "chad" tag stores: element × 65536 + 0.5, truncated.
int32_t chadFixed(float v) { return static_cast<int32_t>(static_cast<double>(v) * 65536.0 + 0.5); }

// A value of the calibration targets text holds no line break: a name from the display
// could otherwise add lines (keys) of its own.
std::string oneLine(const char* text)
{
    // A null text becomes an empty value, so the key still gets its line.
    std::string s = text ? text : "";
    for (char& c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    return s;
}

} // namespace

// Serves as the default that callers overwrite when a named set matches.
void getNativeGamut(const char*, cmsCIEXYZ& red, cmsCIEXYZ& green, cmsCIEXYZ& blue)
{
    gLcmsLog.printf("getNativeGamut nativeGamut_AdobeRGB\n");
    red = kAdobeRGB.red;
    green = kAdobeRGB.green;
    blue = kAdobeRGB.blue;
}

// The reference points into a constant table and stays valid for the whole run. A null name
// matches no row and gives D50.
const lcmsStartupWhite& lcms_startupWhite(const char* name)
{
    for (const lcmsStartupWhite& w : kStartupWhites)
        if (name && std::strcmp(name, w.name) == 0)
            return w;
    return kStartupWhites[0];
}

// Appends the display number, counted from 1, unless the name already carries one: "Panel" at
// index 0 becomes "Panel 1", while "Panel 2" stays as it is.
std::string lcms_linearProfileName(const char* displayName, int32_t index, int whitePointKind, int32_t luminance)
{
    std::string name = displayName ? displayName : "";
    const size_t n = name.size();
    // Short names are ruled out before n - 2 is used as an index. The cast is needed because
    // isdigit is undefined for negative char values, which UTF-8 bytes can be.
    const bool numbered = n >= 2 && name[n - 2] == ' ' && std::isdigit(static_cast<unsigned char>(name[n - 1]));
    // Names of up to two characters, the empty one included, get no number.
    if (n > 2 && !numbered)
        name += " " + std::to_string(index + 1);
    name = ApplicationServices::makeProfileString(name, whitePointKind, luminance, 0.0f, true, 0.0f, 0, 0.0f, 0.0f, "",
                                                  "", true);
    // The name becomes one file in the profile folder: a display name cannot lead
    // elsewhere.
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    return name;
}

// outWhite is set on every path, but red, green and blue keep the caller's values for an empty
// name or "Panel Native", so the caller must have initialised them.
void lcms::lcms_calculateProperTargets(const cmsCIExyY& white, const char* primaries, XYZCol& outWhite, XYZCol& red,
                                       XYZCol& green, XYZCol& blue, bool keepAdobe)
{
    cmsCIEXYZ w;
    // X = x / y × Y and Z = (1 - x - y) / y × Y, so y must not be zero. D65 at Y = 100 gives about
    // 95.05, 100, 108.91.
    cmsxyY2XYZ(&w, &white);
    outWhite = toXYZCol(w);
    const std::string name = primaries ? primaries : "";
    gLcmsLog.printf("lcms_calculateProperTargets primaries=%s Wxy=%f,%f  WXYZ=%f,%f,%f\n", name.c_str(), white.x,
                    white.y, outWhite.X, outWhite.Y, outWhite.Z);
    if (name.empty() || name == "Panel Native") {
        gLcmsLog.printf("lcms_calculateProperTargets Panel Native, lest dont have any targets for R,G,B\n");
        return;
    }
    cmsCIEXYZ r, g, b;
    getNativeGamut(name.c_str(), r, g, b);
    // With keepAdobe the named set is not looked up and the Adobe RGB colorants stay. The same
    // happens for a name outside kTargetSets, such as "Eizo".
    if (!keepAdobe)
        if (const Colorants* set = findSet(kTargetSets, std::size(kTargetSets), name)) {
            r = set->red;
            g = set->green;
            b = set->blue;
        }
    red = toXYZCol(r);
    green = toXYZCol(g);
    blue = toXYZCol(b);
}

int16_t lcms::lcms_createIdentityProfile(const cmsCIExyY& white, const char* primaries, float luminance, float gamma,
                                         bool version4, const char* path, const char* nativeGamut, uint8_t* privateTag)
{
    gLcmsLog.printf("Creating linear profile\n");
    if (!path || !*path)
        return 1;

    cmsCIEXYZ red, green, blue;
    getNativeGamut(nativeGamut, red, green, blue);
    std::string name = primaries ? primaries : "";
    // "Adobe RGB" is not in kProfileSets either, so the lookup below fails and the default from
    // getNativeGamut remains.
    if (name == "DCI-P3")
        name = "Adobe RGB";
    if (const Colorants* set = findSet(kProfileSets, std::size(kProfileSets), name)) {
        red = set->red;
        green = set->green;
        blue = set->blue;
    }

    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    if (!h)
        return 1;
    // The header must be complete before lcms_WrapProfile, which saves this handle to memory and
    // reopens it: later changes to h would not reach the wrapped profile.
    cmsSetDeviceClass(h, cmsSigDisplayClass);
    cmsSetColorSpace(h, cmsSigRgbData);
    cmsSetPCS(h, cmsSigXYZData);
    cmsSetHeaderRenderingIntent(h, 0);
    cmsSetHeaderFlags(h, 0);
    cmsSetProfileVersion(h, version4 ? 4.0 : 2.0);
    void* profile = lcms_WrapProfile(h);
    // The wrapper works on its own copy, so h is closed here whether or not wrapping succeeded.
    cmsCloseProfile(h);
    if (!profile)
        return 1;

    // From here on ok chains the steps: after the first failure the remaining tags are skipped and
    // the function still runs down to the close.
    bool ok = lcms_cmsAddTag(profile, iccSig("cprt"), kCopyright);
    const std::string description = qorFileInfo(path).baseName();
    ok = ok && lcms_cmsAddTag(profile, iccSig("desc"), description.c_str());

    // The media white is D50 (x, y as single-precision values); the display's own white
    // lives in "chad".
    const cmsCIExyY d50{0.3457f, 0.3585f, 1.0};
    cmsCIEXYZ wtpt;
    // Gives about 0.9643, 1, 0.8251.
    cmsxyY2XYZ(&wtpt, &d50);
    ok = ok && addXYZ(*this, profile, "wtpt", wtpt);
    ok = ok && addXYZ(*this, profile, "bkpt", cmsCIEXYZ{0.00163, 0.00243, 0.00388});
    ok = ok && addXYZ(*this, profile, "rXYZ", red) && addXYZ(*this, profile, "gXYZ", green) &&
         addXYZ(*this, profile, "bXYZ", blue);
    // The luminance travels in Y alone; X and Z are zero.
    ok = ok && addXYZ(*this, profile, "lumi", cmsCIEXYZ{0.0, luminance, 0.0});

    // One 1024-entry curve of the gamma for all three channels.
    constexpr int kCurveEntries = 1024;
    // lcmsCurve declares a single entry, so the real room comes from this block: 4 + 2 × 1024 =
    // 2052 bytes, the size lcms_cmsAddTag works out from nEntries.
    std::vector<uint8_t> curveBlock(4 + 2 * kCurveEntries, 0);
    auto* curve = reinterpret_cast<lcmsCurve*>(curveBlock.data());
    curve->nEntries = kCurveEntries;
    for (int i = 0; i < kCurveEntries; ++i) {
        // The last entry is 1 × 65535 + 0.5 = 65535.5, which the clamp below brings back to 65535
        // before the cast to 16 bits.
        const double v = std::pow(i / double(kCurveEntries - 1), double(gamma)) * 65535.0 + 0.5;
        const uint16_t e = static_cast<uint16_t>(v <= 0.0 ? 0.0 : v >= 65535.0 ? 65535.0 : std::floor(v));
        std::memcpy(curveBlock.data() + 4 + 2 * i, &e, 2);
    }
    // One block can serve three tags because each call stores its own copy.
    ok = ok && lcms_cmsAddTag(profile, iccSig("rTRC"), curve) && lcms_cmsAddTag(profile, iccSig("gTRC"), curve) &&
         lcms_cmsAddTag(profile, iccSig("bTRC"), curve);

    // "chad": the Bradford matrix from the display's white (Y = 1) to D50, row by row,
    // in memory order ("sf32", a zero word, nine s15Fixed16); the save hook turns it.
    const cmsCIExyY sourcexyY{white.x, white.y, 1.0};
    cmsCIEXYZ source;
    cmsxyY2XYZ(&source, &sourcexyY);
    uint8_t chad[44] = {0};
    const uint32_t sf32 = iccSig("sf32");
    std::memcpy(chad, &sf32, 4);
    const cmsCIEXYZ unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Adapting a unit vector yields one column of the matrix, while the tag is stored by rows,
    // hence the index 3 × row + column. Row 1, column 2 lands at byte 8 + 4 × 5 = 28.
    for (int column = 0; column < 3 && ok; ++column) {
        cmsCIEXYZ adapted;
        ok = cmsAdaptToIlluminant(&adapted, &source, cmsD50_XYZ(), &unit[column]) != 0;
        const double rows[3] = {adapted.X, adapted.Y, adapted.Z};
        for (int row = 0; row < 3; ++row) {
            const int32_t v = chadFixed(static_cast<float>(rows[row]));
            std::memcpy(chad + 8 + 4 * (3 * row + column), &v, 4);
        }
    }
    ok = ok && lcms_cmsAddTag(profile, iccSig("chad"), chad);

    // "vcgt": a linear table, 3 channels of 256 two-byte entries (tag size 1556).
    std::vector<uint8_t> vcgt(iccPad4(18 + 3 * 256 * 2), 0);
    // The shape has to be in place before the tag is added, since customTagSize computes the size
    // from it: 18 + 3 × 256 × 2 = 1554, padded to 1556. The zeros at byte 8 mark a table.
    const uint16_t shape[3] = {3, 256, 2};
    std::memcpy(vcgt.data() + 12, shape, sizeof shape);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) {
            // Multiplying by 257 spreads 0..255 exactly over 0..65535: 128 becomes 32896 and 255
            // becomes 65535.
            const uint16_t e = static_cast<uint16_t>(i * 257);
            std::memcpy(vcgt.data() + 18 + 2 * (256 * c + i), &e, 2);
        }
    ok = ok && lcms_cmsAddTag(profile, iccSig("vcgt"), vcgt.data());

    // The default add hook writes the "text" type into the first 8 bytes, so the caller's buffer
    // is changed.
    if (privateTag)
        ok = ok && lcms_cmsAddTag(profile, iccSig("pQOR"), privateTag);

    // After a failed tag nothing is saved, so no incomplete profile replaces a file at this path.
    const int16_t result = ok ? lcms_SaveProfile(profile, path) : int16_t(1);
    if (!ok)
        gLcmsLog.printfRed("Creating linear profile: a tag could not be added\n");
    lcms_CloseProfile(profile);
    return result;
}

int16_t lcms::lcms_setStartupProfile(int32_t index, float x, float y, int32_t luminance, float gamma,
                                     const char* primaries, const char* nativeGamut, const char* path, bool fullPath,
                                     uint8_t* privateTag)
{
    const std::string file =
        fullPath ? std::string(path ? path : "") : commonFolders::getUserTmpPath(path ? path : "", true);
    // The white is relative (Y = 1); the luminance is passed on its own and ends up in "lumi".
    const cmsCIExyY white{x, y, 1.0};
    const int16_t written = lcms_createIdentityProfile(white, primaries, static_cast<float>(luminance), gamma, false,
                                                       file.c_str(), nativeGamut, privateTag);
    if (written != 0) {
        // A profile that is not on disk is not assigned: the display keeps the one it has.
        gLcmsLog.printfRed("NOT WRITTEN %s\n", file.c_str());
        return kStartupProfileNotWritten;
    }
    gLcmsLog.printf("WRITTEN %s\n", file.c_str());
    // The flag is cleared for the assignment alone and put back afterwards. An early return added
    // between these lines would leave it cleared for later callers.
    const bool ignore = mIgnoreSystemProfile;
    mIgnoreSystemProfile = false;
    const int16_t assigned = lcms_SetSystemProfile(index, file.c_str(), true, false);
    mIgnoreSystemProfile = ignore;
    gLcmsLog.printf("SET %s\n", file.c_str());
    return assigned;
}

int16_t lcms::lcms_setKXLinearProfileMakeQORtag(int32_t index, const char* whitePointName, int32_t luminance,
                                                const char* displayName, const char* pluginName)
{
    Util_linearizeVideoLUT(static_cast<int>(DisplayServices::getDisplayIDFromIndex(index)));
    const lcmsStartupWhite& white = lcms_startupWhite(whitePointName);

    float X = 0, Y = 0, Z = 0;
    // The "AfterCalib" values below are computed from the target white and luminance, not
    // measured.
    xyY2XYZ(white.x, white.y, static_cast<float>(luminance), &X, &Y, &Z);
    std::ostringstream text;
    text << "version = 1\n"
         << "displayName = " << oneLine(displayName) << "\n"
         << "monitorPlugin = " << oneLine(pluginName) << "\n"
         << "whiteGammaCode = " << 5 << "\n"
         << "whiteGammaValue = " << 0 << "\n"
         << "whiteColTempCode = " << white.colourTemperatureCode << "\n"
         << "whiteDoMaxLuminance = " << (luminance <= 0 ? 1 : 0) << "\n"
         << "whiteTargetx = " << white.x << "\n"
         << "whiteTargety = " << white.y << "\n"
         << "whiteAfterCalibX = " << X << "\n"
         << "whiteAfterCalibY = " << Y << "\n"
         << "whiteAfterCalibZ = " << Z << "\n"
         << "whiteTargetY = " << luminance << "\n"
         << "averageDeltaE = " << 0 << "\n"
         << "maximumDeltaE = " << 0;
    const std::string body = text.str();
    // Eight zero bytes for the type, the text, and a zero at the end as terminator. customTagSize
    // finds the end of the text by that terminator.
    std::vector<uint8_t> tag(8 + body.size() + 1, 0);
    std::memcpy(tag.data() + 8, body.c_str(), body.size());

    const std::string name = lcms_linearProfileName(displayName, index, white.whitePointKind, luminance);
    std::string folder;
    // The flag is read here, before lcms_setStartupProfile clears it for a while.
    if (mIgnoreSystemProfile) {
        folder = lcms_GetLocalDisplayProfileBaseFolder(index);
    } else {
        folder = calibratorPrefReadStr("/App/LastProfileLocation", "?");
        // A remembered folder that does not exist is replaced by the system profiles folder.
        if (!qorDir(folder).exists())
            folder = commonFolders::getSystemProfilesFolder();
    }
    const std::string path = qorDir(folder).filePath(name + ".icc");
    return lcms_setStartupProfile(index, white.x, white.y, luminance, 2.2f, "Eizo", "Eizo", path.c_str(), true,
                                  tag.data());
}
