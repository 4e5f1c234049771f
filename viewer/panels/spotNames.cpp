// A library colour on a spot channel: the floating colour's description, the naming of a
// channel after the colour, the names sent to the page ("APPLY") or restored by it
// ("REVERT TO ORIGINAL"), and the page's answer. The image's set-up waits for that answer;
// a page that never answers ends the wait after sSpotsAnswerTimeoutMs, the user is told
// and the set-up goes on, keeping the names sent for the next APPLY. An answer that comes
// after that refreshes the rows and reloads the image but is not kept for a later wait.
#include "foundation/answerTimeouts.h"
#include "viewer/core/qorViewer.h"
#include "viewer/panels/qorPanelsState.h"

#include "app/qorViewerInstance.h"
#include "app/runtime/qorTimer.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "foundation/urlSegments.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorImg.h"
#include "viewer/panels/qorChannelsPanel.h"
#include "viewer/panels/spotLibraries.h"

#include <chrono>
#include <filesystem>
#include <cstdlib>

int64_t qorViewer::sSpotsAnswerTimeoutMs = answerTimeoutMs("LUMIVANE_SPOTS_ANSWER_TIMEOUT_MS", 60000);
std::function<int64_t()> qorViewer::sSpotsClock = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
};

namespace {

std::string n(int32_t value) { return std::to_string(value); }

void spotsAnswerTimerFired(std::shared_ptr<qorViewer> viewer)
{
    if (viewer)
        viewer->checkSpotsAnswerTimeout();
}

} // namespace

void qorViewer::startSpotsAnswerWait()
{
    mPanels->mSpotsUpdatePending = true;
    // An answer to an earlier request does not end this wait.
    mPanels->mSpotsUpdated = false;
    mPanels->mSpotsUpdateSentMs = sSpotsClock();
    mPanels->mSpotsAnswerTimer =
        std::make_unique<qorTimer>(0, sSpotsAnswerTimeoutMs + 100, &spotsAnswerTimerFired, self());
    mPanels->mSpotsAnswerTimer->start();
}

std::string qorViewer::makeFloatingPantoneListItemObjectXML(const std::string& name, const std::string& info,
                                                            const std::string& swatchColor,
                                                            const std::string& backgroundColor,
                                                            const std::string& textColor, int32_t swatchWidth,
                                                            const std::string& tooltip, int32_t x, int32_t y,
                                                            int32_t width, int32_t height)
{
    const auto e = [](const std::string& text) { return xmlEscape(text); };
    return "<root type='floatingPantoneListItem'><HBox x='" + n(x) + "' y='" + n(y) + "' width='" + n(width) +
           "' height='" + n(height) + "' draggable='true' color='" + e(backgroundColor) +
           "' overHighlight='black' clickHighlight='" + e(backgroundColor) + "'/><colorSwatch x='0' y='1' width='" +
           n(swatchWidth) + "' height='" + n(height - 2) + "' color='" + e(swatchColor) + "' borderColor='" +
           e(swatchColor) + "'/><textField x='58' y='0' tooltip='" + e(tooltip) +
           "' fontSize='12' align='left' width='" + n(width) + "' height='" + n(height) + "' color='" + e(textColor) +
           "' text='" + e(name) + "'/><textField x='300' y='2' tooltip='" + e(info) +
           "' fontSize='12' align='left' width='" + n(width) + "' height='" + n(height) +
           "' color='light grey' text='" + e(info) +
           "'/><image id='forbid' align='absolute' x='50%-15' y='-4' width='30' height='30' "
           "source='toolbar/forbid.png' down='toolbar/forbid.png' disabled='toolbar/forbid.png'/></root>";
}

void qorViewer::validateFloatingColor(int32_t index, const std::string& nameAndLibrary, float red, float green,
                                      float blue)
{
    const auto [name, library] = deconstructChannelName(nameAndLibrary);
    auto img = selectedImg();
    const bool known = img && index >= 0 && static_cast<size_t>(index) < img->mChannelNames.size();
    if (!known)
        return;
    if (auto panel = getChannelsPanel())
        if (auto row = panel->getChannelItemByIndex(index)) {
            row->changeColorSwatch({red, green, blue, 1});
            row->setName(name);
            if (auto field = row->findTextField("name")) {
                field->setText(name);
                field->setTooltip("Origin='" + library + "'", "");
            }
        }
    img->mChannelNames[static_cast<size_t>(index)] = name;
    if (static_cast<size_t>(index) < img->mUnstoredChannelNames.size())
        img->mUnstoredChannelNames[static_cast<size_t>(index)] = name;
    enableChannelsPanelDone(true);
    setNeedsDisplay();
}

void qorViewer::applyChannelNameChanges()
{
    auto img = selectedImg();
    if (img && mCurrentProofImage) {
        // Names sent before and not stored (their page never answered) stay the user's: the
        // set-up going on after that wait reads the image's stored names again, and APPLY is
        // enabled before it has put the user's back.
        img->restoreUnstoredChannelNames();
        img->startSpinner();
        const std::string payload =
            spotNamesPayload(img->mChannelNames, img->mChannelOrder, [&](int32_t p) { return img->isDummyChannel(p); });
        img->mUnstoredChannelNames = img->mChannelNames;
        startSpotsAnswerWait();
        qorViewerInstance::callJavaScriptV6("updateSpots4Image(" + n(mCurrentProofImage->proofID) + "," +
                                            n(mCurrentProofImage->proofImageID) + ",'" + Base64::encode(payload) +
                                            "');");
    }
    enableChannelsPanelDone(false);
}

void qorViewer::revertChannelNameChanges()
{
    auto img = selectedImg();
    if (!getChannelsPanel() || !img || !mCurrentProofImage)
        return;
    auto& opacities = mCurrentProofImage->printProcess.mOpacities;
    bool changed = false;
    for (size_t c = 0; c < img->mChannelNames.size(); ++c) {
        const std::string key = makeChannelId(static_cast<int32_t>(c), img->mChannelNames[c]);
        const auto found = opacities.find(key);
        if (found == opacities.end() || found->second != 1.0f) {
            opacities[key] = 1.0f;
            changed = true;
        }
    }
    if (changed)
        mCurrentProofImage->wsUpdatePrintProcess();
    img->mUnstoredChannelNames.clear();
    img->startSpinner();
    startSpotsAnswerWait();
    qorViewerInstance::callJavaScriptV6("revertSpots4Image(" + n(mCurrentProofImage->proofID) + "," +
                                        n(mCurrentProofImage->proofImageID) + ");");
}

void qorViewer::spotsUpdatedReturn()
{
    if (auto img = selectedImg()) {
        img->stopSpinner();
        // The page has stored the names: the image's own are read again from its server, so
        // the kept copy of its properties (which list them) goes with the image's caches.
        img->mUnstoredChannelNames.clear();
        std::error_code ignored;
        std::filesystem::remove(img->imagePropertiesPath(), ignored);
    }
    if (mCurrentProofImage)
        clearImageCache(mCurrentProofImage->imageLocation, true);
    refreshChannelsNames();
    // Only a wait still running takes the answer: a late one must not end the next wait.
    mPanels->mSpotsUpdated = mPanels->mSpotsUpdatePending;
    mPanels->mSpotsUpdatePending = false;
    mPanels->mSpotsAnswerTimer.reset();
}

bool qorViewer::spotsUpdatePending() const { return mPanels->mSpotsUpdatePending; }

bool qorViewer::spotsUpdateWaitOver()
{
    if (mPanels->mSpotsUpdated) {
        mPanels->mSpotsUpdated = false;
        return true;
    }
    if (!mPanels->mSpotsUpdatePending)
        return true;
    return checkSpotsAnswerTimeout();
}

bool qorViewer::checkSpotsAnswerTimeout()
{
    if (!mPanels->mSpotsUpdatePending) {
        mPanels->mSpotsAnswerTimer.reset();
        return false;
    }
    if (sSpotsClock() - mPanels->mSpotsUpdateSentMs < sSpotsAnswerTimeoutMs) {
        if (mLayerMaster)
            mLayerMaster->setNeedsDisplayNextLoop();
        return false;
    }
    mPanels->mSpotsUpdatePending = false;
    mPanels->mSpotsAnswerTimer.reset();
    if (auto img = selectedImg())
        img->stopSpinner();
    showErrorToast(ApplicationServices::translate("The spot names could not be stored on the server"));
    enableChannelsPanelDone(true);
    return true;
}

void qorViewer::refreshChannelsNames()
{
    auto img = selectedImg();
    if (!img || !img->mView)
        return;
    std::shared_ptr<qorPanel> panel = getChannelsPanel();
    if (!panel)
        panel = std::dynamic_pointer_cast<qorPanel>(getFXPanel());
    if (panel) {
        const int32_t profileCount = static_cast<int32_t>(img->mProfileChannelNames.size());
        int32_t k = 0;
        for (size_t c = 0; c < img->mChannelNames.size(); ++c) {
            const int32_t i = static_cast<int32_t>(c);
            if (img->isDummyChannel(i))
                continue;
            if (auto row = panel->getChannelItemByIndex(k)) {
                row->mIsSpot = isChannelSpot(i, img->mChannelNames[c], profileCount, img->mProfileChannelIndices);
                row->setName(img->mChannelNames[c]);
            }
            ++k;
        }
    }
    refreshSimulationWarning();
}
