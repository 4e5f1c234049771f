// Where an adapted spot colour goes: one line per spot in the local file of adapted Lab
// values for the proof server, then the server steps that make sure the company's library
// of adapted colours exists, add the colour to it and, when asked, give it to the channel.
// The page calls back after each step that succeeded; steps it never answers go back to
// idle after a time-out, so that the next adaptation does not run a stale step.
#include "viewer/measurement/spotAdaptation.h"

#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/MiscServices.h"
#include "foundation/OSXServices.h"
#include "app/runtime/qorTimer.h"
#include "foundation/utils.h"
#include "server/DODizIdivaviv.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorImg.h"
#include "viewer/measurement/qorMeasPanel.h"
#include "viewer/measurement/qorMeasurementState.h"

#include <chrono>

namespace {

constexpr const char* kAdaptedProfileTag = "(adapted)";
constexpr const char* kAdaptedLibrary = "ADAPTED__colorLib";
constexpr const char* kCallBack = "window.viewer_colorLibUpdatedReturn()";

std::string tr(const std::string& text) { return ApplicationServices::translate(text); }

void serverStepTimerFired(std::shared_ptr<qorViewer> viewer)
{
    if (viewer)
        viewer->checkAdaptServerStepsTimeout();
}

void sendStep(qorViewer& viewer, webServiceCall& call)
{
    call.addTicketArgument();
    call.executeWebService();
    qorMeasurementState& state = *viewer.mMeasurement;
    state.mServerStepSentMs = qorMeasurementState::sClock();
    state.mServerStepTimer = std::make_unique<qorTimer>(0, qorMeasurementState::sServerStepTimeoutMs + 100,
                                                        &serverStepTimerFired, viewer.self());
    state.mServerStepTimer->start();
}

} // namespace

int64_t qorMeasurementState::sServerStepTimeoutMs = 60000;
std::function<int64_t()> qorMeasurementState::sClock = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
};

bool qorMeasurementState::serverStepsBusy() const
{
    return mAdapt_IsAddingSpotColor || mAdapt_DoneAddingSpotColor || mAdapt_ApplyingSpotColor;
}

void qorMeasurementState::resetSpotAdaptation()
{
    mUpdateColorObj.reset();
    mAdjustSpotByMeasurement = mApplySpotAfterAdaptation = false;
    mAdapt_IsAddingSpotColor = mAdapt_DoneAddingSpotColor = mAdapt_ApplyingSpotColor = false;
    mAdapt_sourceProfileName.clear();
    mAdapt_SpotName.clear();
    mAdapt_CompanyId.clear();
    mAdapt_AdaptedSpotName.clear();
    mAdapt_BestLAB = {0, 0, 0};
    mServerStepSentMs = 0;
    mServerStepTimer.reset();
}

// ---- the adapted-Lab file ----

std::string spotAdaptFilePath(const std::string& host)
{
    return commonFolders::getSharedSupportPath4Sure(
        "KX Lab/AdaptedLABs." + host + "_" + std::string(kAdaptedProfileTag) + ".txt", true);
}

std::string spotAdaptFileLine(const std::string& label, const LABCol& lab, const std::string& utc)
{
    return label + "#" + uiUtils::float2String(lab.L, 2) + "," + uiUtils::float2String(lab.a, 2) + "," +
           uiUtils::float2String(lab.b, 2) + "#" + utc;
}

std::vector<std::string> spotAdaptReplaceLine(const std::vector<std::string>& lines, const std::string& label,
                                              const std::string& newLine)
{
    // Only empty lines are dropped: a short line is still another spot's entry.
    std::vector<std::string> out;
    bool replaced = false;
    for (const std::string& line : lines) {
        if (line.empty() || line == "\r")
            continue;
        if (!replaced && line.substr(0, line.find('#')) == label) {
            out.push_back(newLine);
            replaced = true;
        } else {
            out.push_back(line);
        }
    }
    if (!replaced)
        out.push_back(newLine);
    return out;
}

std::string spotAdaptHostOf(const std::string& profileAddress)
{
    std::string rest = profileAddress;
    for (const char* scheme : {"http://", "https://"})
        if (rest.rfind(scheme, 0) == 0) {
            rest.erase(0, std::char_traits<char>::length(scheme));
            break;
        }
    const size_t slash = rest.find('/');
    return slash == std::string::npos ? std::string() : rest.substr(0, slash);
}

std::string spotAdaptColorDefinition(const std::string& name, const LABCol& lab)
{
    return name + "[" + uiUtils::float2String(lab.L, -1) + "," + uiUtils::float2String(lab.a, -1) + "," +
           uiUtils::float2String(lab.b, -1) + "]";
}

// ---- storing ----

void qorViewer::storeAdaptedLAB(const std::string& spotLabel, const std::string& profileAddress, const LABCol& lab)
{
    const std::string host = spotAdaptHostOf(profileAddress);
    if (host.empty())
        return;
    const std::string path = spotAdaptFilePath(host);
    std::vector<std::string> lines;
    ApplicationServices::readTextFile(path.c_str(), lines);
    const auto out =
        spotAdaptReplaceLine(lines, spotLabel, spotAdaptFileLine(spotLabel, lab, MiscServices::getCurrentDateTime()));
    if (!ApplicationServices::writeTextFile(path.c_str(), out))
        // The server steps still store the colour; only the local copy is missing.
        SystemWidgets::messageBox_Ok(tr("Adapted Colour Not Saved"),
                                     tr("The adapted Lab of the spot could not be written to") + " " + path);

    qorMeasurementState& state = *mMeasurement;
    state.mAdapt_sourceProfileName = kAdaptedProfileTag;
    const size_t separator = ADAPT_SEPARATOR.empty() ? std::string::npos : spotLabel.find(ADAPT_SEPARATOR);
    state.mAdapt_SpotName = separator == std::string::npos ? spotLabel : spotLabel.substr(0, separator);
    state.mAdapt_CompanyId = mViewerParams ? mViewerParams->companyId : std::string();
    state.mAdapt_BestLAB = lab;
    // A new store starts from the first step, whatever an unanswered one left behind.
    state.mAdapt_IsAddingSpotColor = true;
    state.mAdapt_DoneAddingSpotColor = state.mAdapt_ApplyingSpotColor = false;
    state.mServerStepSentMs = qorMeasurementState::sClock();
    colorLibUpdatedReturn();
}

bool qorViewer::checkAdaptServerStepsTimeout()
{
    qorMeasurementState& state = *mMeasurement;
    if (!state.serverStepsBusy() ||
        qorMeasurementState::sClock() - state.mServerStepSentMs < qorMeasurementState::sServerStepTimeoutMs)
        return false;
    state.mAdapt_IsAddingSpotColor = state.mAdapt_DoneAddingSpotColor = state.mAdapt_ApplyingSpotColor = false;
    state.mServerStepTimer.reset();
    SystemWidgets::messageBox_Ok(tr("Adapted Colour Not Stored"),
                                 tr("The proof server did not answer while the adapted colour was stored; it is kept "
                                    "in the local file of adapted colours only."));
    return true;
}

void qorViewer::colorLibUpdatedReturn()
{
    qorMeasurementState& state = *mMeasurement;
    // A callback that comes after the time-out belongs to steps already given up.
    if (checkAdaptServerStepsTimeout())
        return;
    const std::string library = state.mAdapt_CompanyId + "/" + kAdaptedLibrary;
    if (state.mAdapt_IsAddingSpotColor) {
        // The library is made first: adding to one that does not exist fails. A library
        // that exists already is fine, so the add follows also when the create fails.
        state.mAdapt_IsAddingSpotColor = false;
        state.mAdapt_DoneAddingSpotColor = true;
        state.mAdapt_AdaptedSpotName = state.mAdapt_SpotName + ADAPT_SEPARATOR + state.mAdapt_sourceProfileName;
        webServiceCall call(DODizIdivaviv::vi, "S_CreateColorLibrary", kCallBack, kCallBack, true);
        call.addArgument("libraryName", library, true);
        call.addBooleanArgument("isPaper", false);
        sendStep(*this, call);
        return;
    }
    if (state.mAdapt_DoneAddingSpotColor) {
        state.mAdapt_DoneAddingSpotColor = false;
        state.mAdapt_ApplyingSpotColor = true;
        webServiceCall call(DODizIdivaviv::vi, "S_APIAddLabColorToLibrary", kCallBack,
                            "alert('S_APIAddLabColorToLibrary has failed')", true);
        call.addArgument("libraryPath", library, true);
        call.addArgument("colorDef", spotAdaptColorDefinition(state.mAdapt_AdaptedSpotName, state.mAdapt_BestLAB),
                         true);
        sendStep(*this, call);
        return;
    }
    if (state.mAdapt_ApplyingSpotColor) {
        state.mAdapt_ApplyingSpotColor = false;
        state.mServerStepTimer.reset();
        if (!state.mApplySpotAfterAdaptation)
            return;
        qorVector3 rgb{0, 0, 0};
        Utils_LAB2RGB({state.mAdapt_BestLAB.L, state.mAdapt_BestLAB.a, state.mAdapt_BestLAB.b}, rgb);
        const std::string name = ApplicationServices::correctCIELabelRead(state.mAdapt_AdaptedSpotName);
        const int32_t channel = state.mSelectedSpotChannelIndex;
        auto img = selectedImg();
        const bool chosen = img && channel >= 0 && static_cast<size_t>(channel) < img->mChannelNames.size() &&
                            img->mChannelNames[static_cast<size_t>(channel)] == state.mSpotSelection;
        // The swatch takes the display colour from 0 to 1, as a colour dropped from a library.
        validateFloatingColor(channel, name, rgb.x, rgb.y, rgb.z);
        // The panel's choice follows the channel to its new name: the measuring tile finds
        // its spot among the renderer's channels by name, and once the image is loaded again
        // they carry only the new one (the old choice drew nothing, a black picture). The
        // open panel is built again, so its spot list and tile show the renamed spot.
        if (chosen) {
            state.mSpotSelection = name;
            if (getMeasPanel())
                togglePanel("meas", true);
        }
        addDelayedAction("applyChannelNameChanges()");
    }
}
