// The info panel's profile and intent choices: the three profile combos filled from the
// open proof's profiles, the scanner choice shown for images delivered as RGB, the combo
// handlers, and the commits that send a choice to the server and then set the image up
// again with it. A commit whose update the page did not take changes nothing locally, so
// the screen never shows a choice the server was not told.
#include "viewer/core/qorViewer.h"
#include "viewer/panels/qorPanelsState.h"

#include "foundation/ApplicationServices.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorImg.h"
#include "viewer/panels/qorInfoPanel.h"
#include "widgets/profilesListWidget.h"

#include <cstdlib>

namespace {

std::shared_ptr<qorUIObjectComboBox> comboOf(const std::shared_ptr<qorUIGroup>& group, const std::string& id)
{
    return group ? std::dynamic_pointer_cast<qorUIObjectComboBox>(group->findUIObject(id)) : nullptr;
}

int32_t readId(const std::string& text) { return std::atoi(text.c_str()); }

} // namespace

// ---- the combos ----

void qorViewer::updateProfileCombos()
{
    std::shared_ptr<qorUIGroup> group = getInfoPanel();
    if (!group)
        group = getFXPanel();
    if (!group)
        return;
    // The lister is not given the viewer's layer master: a widget ends its master when it
    // goes, and this one goes with the call.
    auto lister = std::make_shared<profilesListWidget>(viewerInstance());
    lister->setGroup(group);
    if (mViewerParams) {
        lister->mCompanyId = uiUtils::string2Int(mViewerParams->companyId);
        lister->setProfiles(mViewerParams->profiles);
    }
    const std::shared_ptr<qorProofImage> image = mCurrentProofImage;
    int32_t scan = image ? image->customProfID : 0;
    if (image && scan == 0 && !image->outputIntent.empty() && mViewerParams)
        for (const auto& profile : mViewerParams->profiles)
            if (profile && profile->name == image->outputIntent) {
                scan = profile->profileID;
                break;
            }
    if (auto combo = comboOf(group, "sourceProfilesCombo")) {
        lister->updateCombo(combo, image ? image->srcProfID : 0, 20, false);
        // A source profile that cannot draw the image (the user was told) is not what the
        // picture shows: its row reads as the profile drawn in its place.
        const auto item = selectedImg();
        const std::string instead = item ? item->mSourceProfileUsedInstead : std::string();
        const auto chosen = combo->getSelectedItem();
        combo->mPlaceholderItemText = instead.empty() || !chosen ? std::string() : chosen->getText();
        combo->mPlaceholderLabel = instead;
    }
    if (auto combo = comboOf(group, "scanProfilesCombo"))
        lister->updateCombo(combo, scan, 20, false);
    if (auto combo = comboOf(group, "simProfilesCombo"))
        lister->updateCombo(combo, image ? image->simProfID : 0, 20, true);
}

void qorViewer::enableScanCombo(bool show, bool needsProfile)
{
    auto panel = getInfoPanel();
    auto combo = comboOf(panel, "scanProfilesCombo");
    if (!combo)
        return;
    combo->setVisible(show);
    auto box = std::dynamic_pointer_cast<qorUIObjectRect>(panel->findUIObject("fileStatusBox"));
    auto label = box ? box->findTextField("embeddedProfileLabel") : nullptr;
    if (!label)
        return;
    const char* text = !show ? "Embedded Profile:" : needsProfile ? "Select Scanner Profile" : "Scanner Profile";
    const char* colour = !show ? "grey" : needsProfile ? "red" : "green";
    label->setText(ApplicationServices::translate(text));
    label->setTextColor(uiColor::parseColor4(colour));
}

void qorViewer::checkScan2CMYKStatus(const std::shared_ptr<qorImg>& img, bool clearTiles)
{
    if (!img)
        return;
    bool show = false, needsProfile = false;
    img->checkScan2CMYKStatus(show, needsProfile, clearTiles);
    if (img == selectedImg())
        enableScanCombo(show, needsProfile);
}

// ---- the combo handlers ----

namespace {

// "[Choose Profile...]" uploads profiles from disk (panels/profilesUploadHelper.cpp); the
// choice commits nothing here: the upload's end selects the new profile, which commits it.
bool choosesUpload(const std::string& value) { return value == "[Choose Profile...]"; }

std::string noneAsZero(const std::string& value) { return value == "None" ? std::string("0") : value; }

// The scan and simulation combos are the info panel's only: their upload goes into its
// group, and without the panel there is nothing to upload into.
void uploadIntoInfoPanel(qorViewer& viewer, const std::string& comboId)
{
    if (!viewer.getInfoPanel())
        return;
    viewer.mPanels->mProfileUploadGroup = "infos";
    viewer.startProfilesUpload(viewer.mPanels->mProfileUploadGroup, comboId);
}

} // namespace

void qorViewer::sourceProfilesComboChanged(const std::string& value)
{
    if (choosesUpload(value)) {
        if (getInfoPanel())
            mPanels->mProfileUploadGroup = "infos";
        else if (getFXPanel())
            mPanels->mProfileUploadGroup = "fx";
        else
            return;
        startProfilesUpload(mPanels->mProfileUploadGroup, "sourceProfilesCombo");
        return;
    }
    commitSourceProfile(noneAsZero(value), true);
}

void qorViewer::scanProfilesComboChanged(const std::string& value)
{
    if (choosesUpload(value))
        uploadIntoInfoPanel(*this, "scanProfilesCombo");
    else
        commitScanProfile(noneAsZero(value), true);
}

void qorViewer::simProfilesComboChanged(const std::string& value)
{
    if (choosesUpload(value))
        uploadIntoInfoPanel(*this, "simProfilesCombo");
    else
        commitSimProfile(noneAsZero(value), true);
}

// ---- the commits ----

void qorViewer::notifyUpdateNotSent(const std::string& field)
{
    showErrorToast(ApplicationServices::translate("The change could not be sent to the server") + ": " + field);
}

namespace {

// Sends one field of the current proof image; false (and the user told) when the page
// did not take it.
bool sendField(qorViewer& viewer, qorProofImage& image, const std::string& field, const std::string& value)
{
    if (image.wsUpdateProofImage(image.makeUpdateXML({{field, value}})))
        return true;
    viewer.notifyUpdateNotSent(field);
    return false;
}

// The image item and the proof image a profile choice applies to, once the choice's field
// is sent: false without either or without the server's parameters (nothing is sent), when
// the page did not take the field, or when the choice is only to be sent.
bool sentForApply(qorViewer& viewer, const std::string& field, const std::string& id, bool apply,
                  std::shared_ptr<qorImg>& img, std::shared_ptr<qorProofImage>& image)
{
    img = viewer.selectedImg();
    image = viewer.mCurrentProofImage;
    if (!img || !image || !viewer.mViewerParams)
        return false;
    return sendField(viewer, *image, field, id) && apply;
}

// The address of a profile the image has, or none.
std::string profileURLIfAny(const qorViewerParams& params, int32_t id)
{
    return id > 0 ? proofImages::profileURL(params, id) : std::string();
}

} // namespace

void qorViewer::commitSourceProfile(const std::string& id, bool apply)
{
    std::shared_ptr<qorImg> img;
    std::shared_ptr<qorProofImage> image;
    if (!sentForApply(*this, "srcProfID", id, apply, img, image))
        return;
    image->srcProfID = readId(id);
    const std::string source = proofImages::profileURL(*mViewerParams, readId(id));
    const std::string simulation = profileURLIfAny(*mViewerParams, image->simProfID);
    img->scheduleProfileAndSimulationProfileURL(source, simulation, true);
    img->storePosition();
}

void qorViewer::commitScanProfile(const std::string& id, bool apply)
{
    std::shared_ptr<qorImg> img;
    std::shared_ptr<qorProofImage> image;
    if (!sentForApply(*this, "customProfID", id, apply, img, image))
        return;
    if (id == "0")
        image->customProfID = 0;
    else if (!id.empty())
        image->customProfID = readId(id);
    const std::string source = profileURLIfAny(*mViewerParams, image->srcProfID);
    const std::string simulation = profileURLIfAny(*mViewerParams, image->simProfID);
    if (source.empty() && simulation.empty())
        return;
    img->scheduleProfileAndSimulationProfileURL(source, simulation, true);
    img->storePosition();
}

void qorViewer::commitSimProfile(const std::string& id, bool apply)
{
    std::shared_ptr<qorImg> img;
    std::shared_ptr<qorProofImage> image;
    if (!sentForApply(*this, "simProfID", id, apply, img, image))
        return;
    const std::string source = profileURLIfAny(*mViewerParams, image->srcProfID);
    std::string simulation;
    if (id == "0") {
        image->simProfID = 0;
    } else if (!id.empty()) {
        image->simProfID = readId(id);
        simulation = proofImages::profileURL(*mViewerParams, image->simProfID);
    }
    if (source.empty() && simulation.empty())
        return;
    img->scheduleProfileAndSimulationProfileURL(source, simulation, false);
    img->storePosition();
    img->setNeedsSetup();
}

void qorViewer::commitRenderingIntent(const std::string& intent, bool apply)
{
    auto img = selectedImg();
    const std::shared_ptr<qorProofImage> image = mCurrentProofImage;
    if (!img || !image)
        return;
    // An intent outside the table is kept as relative colorimetric; the server is told
    // that same intent, never the text it would read differently.
    if (!sendField(*this, *image, "renderingIntent", intentNameToSend(intent)) || !apply)
        return;
    const int32_t code = intentCodeForName(intent);
    img->setRenderingIntent(code, true);
    image->renderingIntent = code;
    img->setNeedsSetup();
}
