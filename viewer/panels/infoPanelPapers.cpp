// The info panel's papers and substrates in the viewer: the two lists built from the
// manifests and library files the library chains fetched, the library files fetched one
// after another, the papers and substrates combos filled, a chosen paper's Lab colour
// asked of the server, and the paper and substrate commits. Names travel in Base64 in
// the combos' data and in the actions. A Lab answer that does not hold the colour, a
// failed request and one never answered all leave the image's paper as it was, give the
// combo back that paper and tell the user.
#include "foundation/answerTimeouts.h"
#include "viewer/core/qorViewer.h"
#include "viewer/panels/qorPanelsState.h"

#include "Profiling/customPaperWhite.h"
#include "app/runtime/qorTimer.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "server/DODizIdivaviv.h"
#include "server/downloadHandler.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorImg.h"
#include "viewer/panels/papersSubstrates.h"
#include "viewer/panels/profilesUploadHelper.h"
#include "viewer/panels/qorInfoPanel.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<qorUIObjectComboBox> comboOf(const std::shared_ptr<qorUIGroup>& group, const std::string& id)
{
    return group ? std::dynamic_pointer_cast<qorUIObjectComboBox>(group->findUIObject(id)) : nullptr;
}

std::string decoded(const std::string& argument) { return Base64::decode(unquotedArgument(argument)); }

std::string currentPaperName(const std::shared_ptr<qorProofImage>& image)
{
    return image && !image->paperColorName.empty() ? image->paperColorName : std::string("None");
}

// The colour the image's paper data begins with ("<colour>_L|a|b"); "" without one.
std::string currentPaperColorOrg(const std::shared_ptr<qorProofImage>& image)
{
    if (!image)
        return {};
    const size_t bar = image->paperColorData.find('_');
    return bar == std::string::npos ? std::string() : image->paperColorData.substr(0, bar);
}

// Fills the combo from a description or its entries and selects, quietly, the entry at
// the index.
void fillCombo(const std::shared_ptr<qorUIObjectComboBox>& combo, listComboFill fill, const std::string& shown)
{
    combo->setData(fill.description);
    if (!fill.rows.empty()) {
        // A paper library can hold a hundred thousand papers: the combo keeps a record of
        // each and builds rows only for those it shows.
        combo->setRecords(std::move(fill.rows), qorUIObjectListView::entryRowShape(fill.rowShape), "dark grey");
        combo->checkEnableScrollbar();
    }
    combo->selectItem(fill.selected, false);
    if (!combo->isEnabled())
        combo->setSelectionTextOnDisabled(shown);
}

void labTimerFired(std::shared_ptr<qorViewer> viewer)
{
    if (viewer)
        viewer->checkPaperLabAnswerTimeout();
}

} // namespace

int64_t qorViewer::sPaperLabAnswerTimeoutMs = answerTimeoutMs("LUMIVANE_PAPER_LAB_TIMEOUT_MS", 30000);

// ---- the panel's lists ----

void qorInfoPanel::gatherSubstrateDefinitionsAndDownloadDefaultPapers()
{
    auto v = viewer();
    substrateDefs = {{"Default", "Default"}};
    if (!v)
        return;
    if (const auto& params = v->mViewerParams)
        substrateDefs = readSubstrateDefs(params->serverCacheFolder, params->supportsCompanies, params->companyId);
    enumerateSubstrates();
    v->downloadObsoletePapersManifest();
}

void qorInfoPanel::enumerateSubstrates()
{
    auto v = viewer();
    if (!v || !v->selectedImg())
        return;
    const std::shared_ptr<qorProofImage> image = v->mCurrentProofImage;
    const std::string current = image && !image->substrateName.empty() ? image->substrateName : "Default";
    const listComboFill fill = substratesComboFill(substrateDefs, current);
    if (auto combo = comboOf(std::static_pointer_cast<qorUIGroup>(shared_from_this()), "substratesCombo");
        combo && image)
        fillCombo(combo, fill, current);
    setNeedsDisplay();
}

void qorInfoPanel::gatherPaperDefinitions()
{
    paperLibraries.clear();
    paperLibraryFolders.clear();
    paperDefs = {{"None", "None", "0", false}};
    paperLibraryIndex = 0;
    auto v = viewer();
    if (!v || !v->selectedImg() || !v->mViewerParams)
        return;
    const auto& params = v->mViewerParams;
    paperLibraryList list =
        readPaperLibraryList(params->serverCacheFolder, params->supportsCompanies, params->companyId);
    paperLibraries = std::move(list.libraries);
    paperLibraryFolders = std::move(list.folders);
    if (!paperLibraries.empty())
        fetchPaperLibrary(0);
}

void qorInfoPanel::fetchPaperLibrary(size_t index)
{
    auto v = viewer();
    auto img = v ? v->selectedImg() : nullptr;
    if (!img || !v->mViewerParams || index >= paperLibraries.size())
        return;
    const std::string& library = paperLibraries[index];
    const std::string local = v->mViewerParams->serverCacheFolder + "Spots/" + library + ".xml";
    // A library that cannot be fetched is read as empty: the chain goes on with the next.
    if (checkSpecialFileDownload(std::static_pointer_cast<fileDownloader>(img),
                                 v->getBaseURL() + "/Spots/" + paperLibraryFolders[index] + library + ".xml", local,
                                 "enumeratePapers(" + Base64::encode(library) + ")", false))
        img->keepActionAfterFailure(local);
}

void qorInfoPanel::enumeratePapers(const std::string& library)
{
    auto v = viewer();
    if (!v || !v->selectedImg() || !v->mViewerParams)
        return;
    // Only a library of this reading: an action left from an earlier chain, or one a page
    // made up, names no file of its own.
    const bool known = paperLibraryIndex < static_cast<int32_t>(paperLibraries.size()) &&
                       paperLibraries[static_cast<size_t>(paperLibraryIndex)] == library;
    if (!known)
        return;
    appendPaperLibrary(paperDefs, v->mViewerParams->serverCacheFolder + "Spots/" + library + ".xml", library);
    ++paperLibraryIndex;
    if (paperLibraryIndex < static_cast<int32_t>(paperLibraries.size())) {
        fetchPaperLibrary(static_cast<size_t>(paperLibraryIndex));
        return;
    }
    const std::shared_ptr<qorProofImage> image = v->mCurrentProofImage;
    const std::string current = currentPaperName(image);
    listComboFill fill = papersComboFill(paperDefs, current, currentPaperColorOrg(image));
    if (auto combo = comboOf(std::static_pointer_cast<qorUIGroup>(shared_from_this()), "papersCombo"); combo && image) {
        fillCombo(combo, std::move(fill), current);
        combo->collapseAllBranchesExceptSelectedOne();
    }
    setNeedsDisplay();
}

std::string qorInfoPanel::getPaperColorOrgFromName(const std::string& name, const std::string& heading) const
{
    return paperColorOrgFromName(paperDefs, name, heading);
}

std::string qorInfoPanel::getPaperLibraryFromName(const std::string& name, const std::string& heading) const
{
    return paperLibraryFromName(paperDefs, name, heading);
}

std::string qorInfoPanel::chosenPaperHeading(const std::string& name)
{
    auto combo = comboOf(std::static_pointer_cast<qorUIGroup>(shared_from_this()), "papersCombo");
    auto row = combo ? combo->getSelectedItem() : nullptr;
    if (!row || !row->mHasParentBranch || Base64::decode(row->getData()) != name)
        return {};
    return row->mParentBranch;
}

void qorInfoPanel::selectImagePaper()
{
    auto v = viewer();
    auto combo = comboOf(std::static_pointer_cast<qorUIGroup>(shared_from_this()), "papersCombo");
    if (!v || !combo)
        return;
    const std::string current = currentPaperName(v->mCurrentProofImage);
    if (paperDefs.empty()) {
        const std::string data = Base64::encode(current);
        if (combo->getItemIndexByData(data) >= 0)
            combo->selectItemByData(data, false);
    } else {
        combo->selectItem(papersComboFill(paperDefs, current, currentPaperColorOrg(v->mCurrentProofImage)).selected,
                          false);
    }
    if (!combo->isEnabled())
        combo->setSelectionTextOnDisabled(current);
    setNeedsDisplay();
}

// ---- choosing ----

void qorViewer::papersComboChanged(const std::string& base64Name)
{
    const std::string name = decoded(base64Name);
    // A library heading is no paper.
    if (name == "[]")
        return;
    auto panel = getInfoPanel();
    mPanels->mAsyncLabName = name;
    // The paper of the row chosen: another library can hold a paper of the same name, whose
    // colour and Lab would otherwise be taken.
    const std::string heading = panel ? panel->chosenPaperHeading(name) : std::string();
    mPanels->mAsyncLabText = panel ? panel->getPaperColorOrgFromName(name, heading) : std::string();
    const std::string library = panel ? panel->getPaperLibraryFromName(name, heading) : std::string();
    const std::string company = mViewerParams ? mViewerParams->companyId : std::string();
    mPanels->mPaperLabPending = true;
    mPanels->mPaperLabSentMs = nowMs();
    mPanels->mPaperLabTimer = std::make_unique<qorTimer>(0, sPaperLabAnswerTimeoutMs + 100, &labTimerFired, self());
    mPanels->mPaperLabTimer->start();
    DODizIdivaviv::wsGetColorLABValue("", company + "/" + library, name);
}

void qorViewer::substratesComboChanged(const std::string& base64Data)
{
    const std::string data = decoded(base64Data);
    const size_t bar = data.find('|');
    if (bar == std::string::npos)
        commitSubstrate(data, data, true);
    else
        commitSubstrate(data.substr(0, bar), data.substr(bar + 1), true);
}

void qorViewer::getAsyncColorLABValueReturn(const std::string& answer)
{
    // Only the answer awaited: a late one, after the wait was given up, changes nothing.
    if (!mPanels->mPaperLabPending)
        return;
    mPanels->mPaperLabPending = false;
    mPanels->mPaperLabTimer.reset();
    const auto lab = readLabAnswer(answer);
    if (!lab) {
        paperLabRequestFailed(ApplicationServices::translate("The server gave no colour for the paper") + ": " +
                              mPanels->mAsyncLabName);
        return;
    }
    commitPaper(mPanels->mAsyncLabName, paperColorData(mPanels->mAsyncLabText, *lab), true);
}

void qorViewer::paperLabRequestFailed(const std::string& text)
{
    mPanels->mPaperLabPending = false;
    mPanels->mPaperLabTimer.reset();
    if (auto panel = getInfoPanel())
        panel->selectImagePaper();
    showErrorToast(text);
}

void qorViewer::checkPaperLabAnswerTimeout()
{
    if (!mPanels->mPaperLabPending) {
        mPanels->mPaperLabTimer.reset();
        return;
    }
    if (nowMs() - mPanels->mPaperLabSentMs < sPaperLabAnswerTimeoutMs)
        return;
    paperLabRequestFailed(ApplicationServices::translate("The server did not answer for the paper") + ": " +
                          mPanels->mAsyncLabName);
}

// ---- committing ----

namespace {

// Sends the two fields of the current proof image; false (and the user told) when the
// page did not take them.
bool sendFields(qorViewer& viewer, qorProofImage& image, const std::pair<std::string, std::string>& first,
                const std::pair<std::string, std::string>& second)
{
    if (image.wsUpdateProofImage(image.makeUpdateXML({first, second})))
        return true;
    viewer.notifyUpdateNotSent(first.first);
    return false;
}

} // namespace

void qorViewer::commitPaper(const std::string& name, const std::string& colorData, bool apply)
{
    auto img = selectedImg();
    const std::shared_ptr<qorProofImage> image = mCurrentProofImage;
    if (!img || !image)
        return;
    if (!sendFields(*this, *image, {"paperColorName", name}, {"paperColorData", colorData})) {
        if (auto panel = getInfoPanel())
            panel->selectImagePaper();
        return;
    }
    if (!apply)
        return;
    image->paperColorName = name;
    image->paperColorData = colorData;
    customPaperWhite paper;
    paper.mName = name;
    paper.setColor(colorData);
    img->setPaperWhite(paper, false);
    img->resetProfiles();
    img->setNeedsSetup();
    img->storePosition();
}

void qorViewer::commitSubstrate(const std::string& name, const std::string& folder, bool apply)
{
    auto img = selectedImg();
    const std::shared_ptr<qorProofImage> image = mCurrentProofImage;
    if (!img || !image)
        return;
    if (!sendFields(*this, *image, {"substrateName", name}, {"substrateURL", folder}) || !apply)
        return;
    const std::string kept = name == "Default" ? std::string() : folder;
    image->substrateName = name;
    image->substrateURL = kept;
    img->setSubstrate(name, kept, true);
    img->storePosition();
}

// ---- the commands ----

qorViewerCommands qorViewer::papersCommands()
{
    using C = qorViewerCommand;
    // The four list steps end with the Done box switched off.
    const auto listStep = [](void (*work)(qorInfoPanel&, const C::Args&)) {
        return [work](qorViewer& viewer, const C::Args& args, void*, int64_t) {
            if (auto panel = viewer.getInfoPanel()) {
                work(*panel, args);
                viewer.enableInfoPanelDone(false);
            }
        };
    };
    return {
        C::withText("substratesCombo.changedTo", &qorViewer::substratesComboChanged),
        C::withText("papersCombo.changedTo", &qorViewer::papersComboChanged),
        C::withText("getAsyncColorLABValueReturn", &qorViewer::getAsyncColorLABValueReturn),
        {"gatherPaperDefinitions", 0,
         listStep([](qorInfoPanel& panel, const C::Args&) { panel.gatherPaperDefinitions(); })},
        {"gatherSubstrateDefinitionsAndDownloadDefaultPapers", 0, listStep([](qorInfoPanel& panel, const C::Args&) {
             panel.gatherSubstrateDefinitionsAndDownloadDefaultPapers();
         })},
        {"enumerateSubstrates", 0, listStep([](qorInfoPanel& panel, const C::Args&) { panel.enumerateSubstrates(); })},
        {"enumeratePapers", 1,
         listStep([](qorInfoPanel& panel, const C::Args& args) { panel.enumeratePapers(decoded(args[0])); })},
        // The profiles upload helper goes on with the next chosen file.
        C::simple("uploadNextProfile", 0,
                  [](qorViewer& viewer, const C::Args& args) {
                      if (auto helper = viewer.profilesUploadHelperNow())
                          helper->dispatchAction("uploadNextProfile", args);
                  }),
    };
}
