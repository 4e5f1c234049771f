// The paper-white simulation of an image (its view scaled by the blend of the two display
// profiles' video-table ends), the switch of the proof's target between D50 and D65, the
// Lab read-out to the clipboard, and the display-profile path these rely on.
#include "viewer/core/qorImg.h"
#include "viewer/core/qorViewer.h"

#include "Profiling/DisplayServices.h"
#include "Profiling/lcms.h"
#include "Profiling/lcms_direct.h"
#include "QOR_Display/displayParams.h"
#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/logz.h"
#include "qor_tile/liveLABs.h"
#include "qor_viewer/QORImageViewGL.h"
#include "server/qorViewerParams.h"

#include <array>
#include <string>
#include <vector>

namespace {

using EndValues = std::array<float, 3>;

// The video-table ends of the two display profiles when a profile cannot be read or
// carries none.
constexpr EndValues kD65Ends = {0.994f, 0.980f, 0.945f};
constexpr EndValues kD50Ends = {1.0f, 0.932f, 0.788f};

constexpr const char* kMissingProfileAlert = "alertDialogMissingProfile";

// Reads the profile at path; false when it cannot be read. Its video-table ends replace
// `ends` only when all three are usable: a profile without them reports zeros, which
// would divide the scale by zero.
bool readVCGTEnds(const std::string& path, EndValues& ends)
{
    lcms_direct profile;
    if (!profile.read(path.c_str()))
        return false;
    const EndValues read = profile.getVCGTEnd();
    if (read[0] > 0.0f && read[1] > 0.0f && read[2] > 0.0f)
        ends = read;
    return true;
}

// Whether an illuminant name is D50: plain, or a viewing booth's D50 light ("D50_JLD"),
// whose profile and its D65 sibling differ in the same three characters.
bool isD50(const std::string& illuminant) { return illuminant.compare(0, 3, "D50") == 0; }

// Target switch: D50 becomes D65 and D65 becomes D50; false for any other standard (a
// kelvin value, a booth of its own light), which is left alone.
bool switchIlluminantTarget(qorViewerParams* params)
{
    if (!params)
        return false;
    const std::string standard = params->getIlluminantStandard();
    if (standard == "dStandard: D50")
        params->setNewIlluminantTarget("D65");
    else if (standard == "dStandard: D65")
        params->setNewIlluminantTarget("D50");
    else
        return false;
    return true;
}

} // namespace

// ---- the image item ----

void qorImg::setSimulateOtherWhitePoint(bool on)
{
    mSimulateOtherWhitePoint = on;
    applySimulateOtherWhitePoint();
}

void qorImg::viewSetWhitePointScale(float r, float g, float b)
{
    if (mView)
        mView->setWhitePointScale(r, g, b);
}

void qorImg::applySimulateOtherWhitePoint()
{
    logz log("applySimulateOtherWhitePoint", "", true);
    auto v = viewer();
    if (!v)
        return;
    if (!mSimulateOtherWhitePoint) {
        viewSetWhitePointScale(1, 1, 1);
        return;
    }

    qorViewerParams* params = v->mViewerParams.get();
    const std::string path = v->makeDisplayProfilePath(v->mConfig.lastSelectedDisplayIndex);
    const std::string illuminant = params ? params->getIlluminant() : std::string();
    log.printf("illum=%s, profilePath=%s\n", illuminant.c_str(), path.c_str());

    std::vector<std::string> lines;
    std::string action;
    const size_t at = path.find(illuminant);
    if (!path.empty() && at != std::string::npos) {
        EndValues d50 = kD50Ends, d65 = kD65Ends;
        readVCGTEnds(path, isD50(illuminant) ? d50 : d65);

        const std::string other = isD50(illuminant) ? "D65" : "D50";
        const std::string secondary = std::string(path).replace(at, 3, other);
        log.printf("illum=%s, secondary profilePath=%s\n", other.c_str(), secondary.c_str());
        if (readVCGTEnds(secondary, other == "D50" ? d50 : d65)) {
            const bool d50Proof = isD50(params ? params->getIlluminant() : std::string());
            const EndValues& s = d50Proof ? d50 : d65;
            const EndValues& d = d50Proof ? d65 : d50;
            const float f = qorViewerInstance::sSimulationFactor;
            logz simulate("SIMULATE", "", true);
            simulate.printf("sx=%f, sy=%f, sz=%f\n", s[0], s[1], s[2]);
            simulate.printf("dx=%f, dy=%f, dz=%f\n", d[0], d[1], d[2]);
            simulate.printf("factor=%f\n", f);
            EndValues scale{};
            for (size_t c = 0; c < 3; ++c) {
                const float blended = (d[c] - s[c]) * f + s[c];
                scale[c] = static_cast<float>(static_cast<double>(blended) * (1.0 / static_cast<double>(s[c])));
            }
            simulate.printf("x=%f, y=%f, z=%f\n", scale[0], scale[1], scale[2]);
            viewSetWhitePointScale(scale[0], scale[1], scale[2]);
            return;
        }
        lines = {ApplicationServices::translate("A " + other + " profile is needed for this operation.\n"),
                 ApplicationServices::translate("Would you like to create this profile now ?")};
        action = "toggleSwitchProofWhitePointAndStartCalibration()";
    }

    // Without the profiles the simulation is off, and the view shows the proof's own white.
    v->closeContextMenu();
    mSimulateOtherWhitePoint = false;
    viewSetWhitePointScale(1, 1, 1);
    v->createOKCancelAlert(kMissingProfileAlert, lines, action, "", "Lumivane", 300, 150, -1, -1, "OK");
}

// ---- the viewer ----

void qorViewer::toggleSimulateOtherWhitePoint()
{
    auto img = selectedImg();
    if (!img)
        return;
    img->setSimulateOtherWhitePoint(!img->simulateOtherWhitePoint());
    // The entry shows what the image does now: a missing profile has turned it off again.
    setContextMenuToggle("menuD65", img->simulateOtherWhitePoint());
}

void qorViewer::toggleSwitchProofWhitePoint()
{
    closeContextMenu();
    if (!switchIlluminantTarget(mViewerParams.get()))
        return;
    if (selectedImg() && findGroup("imageContextMenu")) {
        const bool d50 = mViewerParams->getIlluminantStandard() == "dStandard: D50";
        setTextValue("imageContextMenu", "menuD65", "label",
                     ApplicationServices::translate(d50 ? "Simulate D65" : "Simulate D50"));
        setTextValue("imageContextMenu", "menuSwitchWP", "label",
                     ApplicationServices::translate(d50 ? "Set Proof Target to D65" : "Set Proof Target to D50"));
    }
    updateCalibrateIconStatus();
    markProofWhitePointSwitched();
    createProgress(0);
    loadProofProfiles(true, true);
}

void qorViewer::toggleSwitchProofWhitePointAndStartCalibration()
{
    closeContextMenu();
    cancelAlert(kMissingProfileAlert);
    if (!switchIlluminantTarget(mViewerParams.get()))
        return;
    markCalibrateAfterWhitePointSwitch();
    addDelayedAction("calibrateSelectedMonitor()");
}

void qorViewer::saveLABToClipboard()
{
    closeContextMenu();
    if (mLiveLABs[0])
        mLiveLABs[0]->writeToClipboard();
}

// ---- the display profile of the proof's target ----

std::string qorViewer::makeDisplayProfilePath(int32_t displayIndex) const
{
    static logz log("makeDisplayProfilePath");
    if (!mViewerParams)
        return {};
    const auto displays = DisplayServices::getNamedDisplays();
    const bool online = displayIndex >= 0 && displayIndex < static_cast<int32_t>(displays.size());
    std::string name =
        DisplayServices::stripDisplayNameFromBrand(online ? displays[displayIndex].name : "Unknown Display");
    // The calibrator names the profile it makes after the display with its number (the first
    // display "screen 1"): the profile for the proof's target is the one it wrote, which a
    // name without the number never found after a calibration.
    if (online && ddcParams::displayNameIndexString(name).empty())
        name = ddcParams::displayNameAddIndexString(name, displayIndex + 1);
    const int32_t luminance = mViewerParams->getLuminance();
    const std::string file =
        ApplicationServices::makeProfileString(name, mViewerParams->illuminantCode, luminance,
                                               getKXGamma(static_cast<float>(luminance)), true, 0, 0, 0, 0,
                                               mViewerParams->getViewboothCode(), "", false) +
        ".icc";
    log.printf("initial desired profile is:%s\n", file.c_str());
    if (gCMS.mIgnoreSystemProfile)
        return gCMS.lcms_GetLocalDisplayProfileBaseFolder(displayIndex) + "/" + file;
    return commonFolders::getSystemProfilesFolder() + file;
}
