// The e-mail dialog in the viewer: its group type, the check box of its description, the
// viewer's side of the dialog and the viewer's e-mail operations.
#include "viewer/core/qorEmailDialog.h"

#include "foundation/ApplicationServices.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorProofImage.h"
#include "viewer/core/customElements.h"
#include "viewer/core/qorAlertDialog.h"
#include "viewer/core/qorViewer.h"

#include <cstdio>

qorEmailDialog::~qorEmailDialog() = default;

// Has the plain function form that addDialogElements() is given for the group type, so the new
// dialog is returned as its base type.
std::shared_ptr<qorUIGroup> createEmailDialogGroup(std::shared_ptr<qorLayerMaster> master)
{
    return std::make_shared<qorEmailDialog>(master);
}

// The description is first written for an unselected box, and a selected start is then made by
// changing that text. The shift to the right is added before the position becomes text: x = 20 is
// written as "23".
std::string makeCheckBox(const std::string& label, const std::string& onClick, const std::string& tip, int x, int y,
                         int width, int height, int /*unused*/, bool selected)
{
    std::string description = qorUIObjectsLayer::makeCheckBoxObjectXML("", label, onClick, tip, std::to_string(x + 3),
                                                                       std::to_string(y), width, height, false, 0);
    if (selected) {
        // The writer states the box's selection once, in its box element.
        const std::string unselected = " selected='false'";
        // The search includes the leading space and the quotes, so only the whole attribute
        // matches. A description without it is returned unchanged.
        const size_t at = description.find(unselected);
        if (at != std::string::npos)
            description.replace(at, unselected.size(), " selected='true'");
    }
    return description;
}

// ---- the viewer's side of the dialog ----

bool qorViewerEmail::registerEmailDialogTypes()
{
    // Without a UI layer nothing is registered and the caller gets false, so the call can be
    // repeated once the layer exists. The type has to be known before a document that uses it is
    // given to createGroup().
    auto layer = mViewer.ui();
    if (!layer)
        return false;
    addDialogElements(layer, "emailDialog", &createEmailDialogGroup);
    return true;
}

int qorViewerEmail::displayCount() const { return static_cast<int>(mViewer.configDisplays().size()); }

qorEmailViewport qorViewerEmail::viewport() const
{
    const qorRect r = mViewer.viewport().mViewport;
    // The casts cut off a fraction instead of rounding: an edge at 1279.6 becomes 1279.
    return {static_cast<int>(r.top), static_cast<int>(r.left), static_cast<int>(r.bottom), static_cast<int>(r.right)};
}

int qorViewerEmail::intValueScaled(const std::string& expression, int defaultValue, int parentLength) const
{
    // The leading :: is essential. Without it the name would find this method, the character
    // pointer would turn back into a std::string, and the call would repeat itself without end.
    return ::intValueScaled(expression.c_str(), defaultValue, parentLength);
}

std::string qorViewerEmail::makeCheckBox(const std::string& label, const std::string& action, const std::string& tip,
                                         int x, int y, int width, int height, bool selected) const
{
    // The :: again selects the free function, which has one parameter more than this method; the 0
    // fills the one it does not use.
    return ::makeCheckBox(label, action, tip, x, y, width, height, 0, selected);
}

std::vector<std::string> qorViewerEmail::proofUsernames() const
{
    // Null entries are skipped, so a name's position here may differ from its position in the
    // viewer's user list. Without viewer parameters the list is empty.
    std::vector<std::string> names;
    if (mViewer.mViewerParams)
        for (const auto& user : mViewer.mViewerParams->users)
            if (user)
                names.push_back(user->username);
    return names;
}

std::string qorViewerEmail::proofName() const
{
    return mViewer.mViewerParams ? mViewer.mViewerParams->proofName : std::string();
}

std::string qorViewerEmail::signedInUsername() const
{
    return mViewer.mViewerParams ? mViewer.mViewerParams->username : std::string();
}

void qorViewerEmail::createGroup(const std::string& document)
{
    // A new group is shown at once; when the viewer makes none, nothing is shown.
    if (auto group = mViewer.createGroup(document, true))
        group->setVisible(true);
}

void qorViewerEmail::setTextValue(const std::string& group, const std::string& box, const std::string& field,
                                  const std::string& text)
{
    mViewer.setTextValue(group, box, field, text);
}

// Has three answers: no value means that the dialog or its check box is not there, which a caller
// must keep apart from false, a box that is there but not ticked.
std::optional<bool> qorViewerEmail::sendSelfSelected() const
{
    // This is the group's id, spelled with a capital M, unlike the type name "emailDialog" used at
    // registration. The two are not interchangeable.
    auto group = mViewer.findGroup("eMailDialog");
    if (!group)
        return std::nullopt;
    auto box = std::dynamic_pointer_cast<qorUIObjectCheckBox>(group->findUIObject("sendSelf"));
    if (!box)
        return std::nullopt;
    // Until its pictures are loaded the box shows nothing yet: its choice is then the one
    // it was described with or last given, which its first paint will show.
    if (!box->imageWidget())
        return box->mToggle && box->mPendingSelected;
    return box->selected();
}

void qorViewerEmail::addDelayedAction(const std::string& action) { mViewer.addDelayedAction(action, 0); }

std::pair<int, int> qorViewerEmail::currentProofImageIDs() const
{
    // Both numbers come from the same image, and the pair -1, -1 stands for no current image.
    if (auto image = mViewer.mCurrentProofImage)
        return {image->proofID, image->proofImageID};
    return {-1, -1};
}

void qorViewerEmail::missingArguments(const std::string& /*command*/) { fprintf(stderr, "missing arguments\n"); }

// An OK alert over the dialog; OK closes the alert only.
void qorViewerEmail::alert(const std::string& message)
{
    mViewer.createOKAlert(message, "Email", 340, 100, -1, -1, "OK", "");
}

std::string qorViewerEmail::translate(const std::string& key) const { return ApplicationServices::translate(key); }

// ---- the viewer's e-mail operations ----

qorViewerEmail& qorViewer::emailLink()
{
    // The link is made at first use and then kept, so the dialog's controller and its options
    // outlast a single opening of the dialog. The operations below go through here and need no
    // check of their own.
    if (!mEmail)
        mEmail = std::make_shared<qorViewerEmail>(*this);
    return *mEmail;
}

// Gives a reference into the controller, so a change made through it applies to the dialog's own
// options. Calling this is enough to create the link.
qorViewerEmailOptions& qorViewer::emailOptions() { return emailLink().dialog().options; }

void qorViewer::openEmailDialog() { emailLink().dialog().openEmailDialog(); }

// The dialog's fields and buttons. The content may be emptied: its command may come
// without its text.
qorViewerCommands qorViewer::emailCommands()
{
    using C = qorViewerCommand;
    // Ties each command name to a method of the viewer, which passes it on to the dialog's
    // controller. The names must match those that the dialog's description sends.
    return {
        // An emptied field sends no argument: the empty text.
        C::withTextOrEmpty("emailToChanged", &qorViewer::emailToChanged),
        C::withTextOrEmpty("emailSubjectChanged", &qorViewer::emailSubjectChanged),
        C::withTextOrEmpty("emailContentChanged", &qorViewer::emailContentChanged),
        C::call("cancelEmail", &qorViewer::cancelEmail),
        C::call("email", &qorViewer::email),
    };
}

void qorViewer::emailToChanged(const std::string& text) { emailLink().dialog().emailToChanged(text); }

void qorViewer::emailSubjectChanged(const std::string& text) { emailLink().dialog().emailSubjectChanged(text); }

void qorViewer::emailContentChanged(const std::string& text) { emailLink().dialog().emailContentChanged(text); }

void qorViewer::cancelEmail() { emailLink().dialog().cancelEmail(); }

void qorViewer::email() { emailLink().dialog().email(); }

void qorViewer::setTextValue(const std::string& group, const std::string& object, const std::string& field,
                             const std::string& text)
{
    // Each step carries a null on to the next, so a missing group, box or field leaves everything
    // unchanged. An element of another kind counts as missing too: the box must be a
    // qorUIObjectRect and the field a qorUITextField.
    auto found = findGroup(group);
    auto box = found ? std::dynamic_pointer_cast<qorUIObjectRect>(found->findUIObject(object)) : nullptr;
    auto textField = box ? std::dynamic_pointer_cast<qorUITextField>(box->findByID(field)) : nullptr;
    if (textField)
        textField->setText(text);
}
