// The sign-offs panel's commands: opening the entry form, Done with the password check
// (a sign-off for the current image, or one per image with all files), Cancel, the typed
// texts, the users filter, voiding and deleting a row (both local only), and the server's
// id that gives a new sign-off its row.
#include "viewer/core/qorViewer.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/secretText.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "server/qorPermissions.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/signoffs/qorSignoffsPanel.h"
#include "viewer/signoffs/qorSignoffsState.h"

#include <cstdlib>

namespace {

using Args = qorViewerCommand::Args;

int32_t signoffIdOf(const std::string& text) { return std::atoi(text.c_str()); }

std::shared_ptr<qorSignoffsHeader> formOf(qorViewer& viewer)
{
    auto panel = viewer.getSignoffsPanel();
    return panel ? panel->header() : nullptr;
}

// Closes the form (Done and Cancel): nothing shows but the header's own row.
void closeForm(qorViewer& viewer, qorSignoffsListPanel& panel, qorSignoffsHeader& header)
{
    header.mEditing = header.mShowComments = header.mShowPassword = header.mShowAllFiles = false;
    header.showPasswordWarning(false);
    header.mLayoutPending = true;
    panel.mLayoutPending = true;
    panel.mScrollBarsPending = true;
    viewer.setNeedsDisplay();
}

} // namespace

qorViewerCommands qorViewer::signoffsPanelCommands()
{
    return {
        qorViewerCommand::call("newSignoff", &qorViewer::newSignoff),
        qorViewerCommand::call("doneAddingSignoff", &qorViewer::doneAddingSignoff),
        qorViewerCommand::withText("voidSignoff", &qorViewer::voidSignoff),
        qorViewerCommand::call("cancelAddingSignoff", &qorViewer::cancelAddingSignoff),
        qorViewerCommand::withText("signoffsUsersCombo.changedTo", &qorViewer::signoffsUsersComboChanged),
        {"signoffsUsersCombo.hide", 0,
         [](qorViewer& viewer, const Args&, void*, int64_t) { viewer.signoffsUsersComboSetShow(false); }},
        qorViewerCommand::withText("setSignoffDirty", &qorViewer::setSignoffDirty),
        qorViewerCommand::withText("deleteSignoff", &qorViewer::deleteSignoff),
        qorViewerCommand::withText("signoffsStatusCombo.changedTo", &qorViewer::signoffsStatusComboSet),
        qorViewerCommand::call("signoffsStatusCombo.clicked", &qorViewer::signoffsStatusComboClicked),
        // The form's fields send their text with each edit; an emptied field sends no
        // argument, which is the empty text (kept, erased comments were still signed off).
        qorViewerCommand::withTextOrEmpty("commitSignoffComments", &qorViewer::commitSignoffComments),
        qorViewerCommand::withTextOrEmpty("commitSignoffPassword", &qorViewer::commitSignoffPassword),
        qorViewerCommand::withTextOrEmpty("signoffPasswordChanged", &qorViewer::signoffPasswordChanged),
        qorViewerCommand::withTextOrEmpty("signoffCommentsChanged", &qorViewer::signoffCommentsChanged),
        {"toggleSignoffAllFiles", 0,
         [](qorViewer& viewer, const Args&, void*, int64_t) {
             viewer.mSignoffs->mAllFiles = !viewer.mSignoffs->mAllFiles;
         }},
    };
}

// ---- the entry form ----

void qorViewer::newSignoff()
{
    // Said by the pointer where "+" is pressed by a user whose role may not sign off: the
    // button stays pressable so that the user learns why no form opens.
    if (!qorPermissions::granted(permissions(), "CanApproveFiles")) {
        notifyAtPointer("Not Allowed to Sign Off");
        return;
    }
    if (refusesAnnotationChange(mCurrentProofImage && mCurrentProofImage->locked))
        return;
    untoggleMeasureTool();
    auto panel = getSignoffsPanel();
    if (auto header = panel ? panel->header() : nullptr) {
        header->clearInputFields();
        panel->setEnableCreateDialog(true);
    }
}

void qorViewer::doneAddingSignoff()
{
    auto panel = getSignoffsPanel();
    auto header = panel ? panel->header() : nullptr;
    if (!header)
        return;
    const qorPermissions* rights = permissions();
    if (!qorPermissions::granted(rights, "CanBypassPasswordForSignoff")) {
        // Compared in constant time; a user without a stored password cannot confirm one.
        const std::string& stored = mViewerParams ? mViewerParams->password : std::string();
        if (stored.empty() || !constantTimeEquals(header->mPassword, stored)) {
            header->showPasswordWarning(true);
            setNeedsDisplay();
            return;
        }
    }
    std::vector<std::shared_ptr<qorProofImage>> targets;
    if (qorPermissions::granted(rights, "CanSignoffAllFiles") && mSignoffs->mAllFiles) {
        for (int32_t k = 0;; ++k) {
            auto image = proofImages::getProofImageByIndex(mViewerParams.get(), k);
            if (!image)
                break;
            targets.push_back(image);
        }
    } else if (mCurrentProofImage) {
        targets.push_back(mCurrentProofImage);
    }
    for (const auto& image : targets) {
        auto signoff = std::make_shared<qorProofSignoff>();
        signoff->NoteID = qorProofSignoff::mLastSignoffID++;
        signoff->ObjectID = image->proofImageID;
        if (mViewerParams) {
            signoff->Username = mViewerParams->username;
            signoff->firstName = mViewerParams->firstName;
            signoff->lastName = mViewerParams->lastName;
            signoff->setSignee(mViewerParams->username);
        }
        signoff->setStatus(header->mStatus);
        signoff->setComments(header->mComments);
        signoff->setStatusColor(qorProofSignoff::colorForStatus(header->mStatus));
        image->addNewSignoff(signoff);
    }
    if (!targets.empty())
        watchPendingIds();
    header->endEditing();
    // The password has served: it is not kept for the next sign-off.
    header->setSignoffPassword("");
    closeForm(*this, *panel, *header);
}

void qorViewer::cancelAddingSignoff()
{
    auto panel = getSignoffsPanel();
    auto header = panel ? panel->header() : nullptr;
    if (!header)
        return;
    header->clearInputFields();
    closeForm(*this, *panel, *header);
}

void qorViewer::commitSignoffComments(const std::string& base64Text)
{
    if (auto header = formOf(*this)) {
        header->setSignoffComments(Base64::decode(base64Text));
        setNeedsDisplay();
    }
}

void qorViewer::signoffCommentsChanged(const std::string& base64Text) { commitSignoffComments(base64Text); }

void qorViewer::commitSignoffPassword(const std::string& base64Text)
{
    if (auto header = formOf(*this)) {
        std::string text = Base64::decode(base64Text);
        header->setSignoffPassword(text);
        wipeSecret(text);
        setNeedsDisplay();
    }
}

void qorViewer::signoffPasswordChanged(const std::string& base64Text)
{
    if (auto header = formOf(*this)) {
        std::string text = Base64::decode(base64Text);
        header->setSignoffPassword(text);
        wipeSecret(text);
        header->showPasswordWarning(false);
        setNeedsDisplay();
    }
}

void qorViewer::signoffsUsersComboChanged(const std::string& base64Value)
{
    mSignoffs->mUserFilter = Base64::decode(base64Value);
    createSignoffsListPanel();
}

// ---- rows ----

std::shared_ptr<qorSignoffItem> qorViewer::findSignoff(const std::string& signoffId)
{
    const int32_t id = signoffIdOf(signoffId);
    if (!mCurrentProofImage || !mCurrentProofImage->getProofSignoffForID(id))
        return nullptr;
    auto panel = getSignoffsPanel();
    return panel ? panel->getSignoffItemForID(id) : nullptr;
}

void qorViewer::voidSignoff(const std::string& signoffId)
{
    if (auto row = findSignoff(signoffId))
        row->setVoid();
    if (getSignoffsPanel())
        setNeedsDisplay();
}

void qorViewer::setSignoffDirty(const std::string& signoffId)
{
    if (findSignoff(signoffId) && getSignoffsPanel())
        setNeedsDisplay();
}

void qorViewer::deleteSignoff(const std::string& signoffId)
{
    if (!findSignoff(signoffId))
        return;
    const int32_t id = signoffIdOf(signoffId);
    if (auto panel = getSignoffsPanel()) {
        panel->deleteSignoffItem(id);
        panel->mLayoutPending = true;
        setNeedsDisplay();
    }
    if (mCurrentProofImage)
        mCurrentProofImage->deleteSignoffForID(id);
    deleteAnnotationWithID(signoffId);
}

void qorViewer::assignProofSignoffID(qorProofSignoff& signoff, int32_t id)
{
    if (signoff.NoteID == id)
        return;
    mSignoffs->mChanged = true;
    auto panel = getSignoffsPanel();
    if (!panel) {
        signoff.NoteID = id;
        return;
    }
    const int32_t localId = signoff.NoteID;
    signoff.NoteID = id;
    // Only this image's sign-offs are listed: one made for another image (all files) has
    // no row here.
    if (!panel->mProofImage || panel->mProofImage->getProofSignoffForID(id).get() != &signoff)
        return;
    // A panel rebuilt since Done already lists the sign-off under its local id: that row
    // gives way to the one under the server's id.
    if (auto old = panel->getSignoffItemForRowID(localId)) {
        panel->removeObjectRef(old);
        old->term();
    }
    auto layer = ui();
    if (!layer)
        return;
    auto object = layer->createUIObjectFromXml("signoffItem", "signoff" + std::to_string(id),
                                               makeSignoffStringFromProofSignoff(signoff), nullptr, false);
    auto row = std::dynamic_pointer_cast<qorSignoffItem>(object);
    if (row) {
        panel->addObjectRef(row, layer, -1);
        row->mPanel = panel;
    }
    panel->mRecountLines = true;
    panel->mLayoutPending = true;
}
