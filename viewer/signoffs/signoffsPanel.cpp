// The viewer's side of the sign-offs panel: the panel built (and rebuilt whole) from the
// current image's sign-offs with the users filter, the text of one row, the header with the
// new-sign-off button, the users filter and the entry form, and how a chosen status shapes
// the form.
#include "viewer/core/qorViewer.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/MiscServices.h"
#include "foundation/myXmlDoc.h"
#include "foundation/secretText.h"
#include "qor_overdraw/kxInputManager.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/ui.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/qorPermissions.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/customElements.h"
#include "viewer/signoffs/qorSignoffsPanel.h"
#include "viewer/signoffs/qorSignoffsState.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kPanelWidth = 450;
constexpr int32_t kHeaderHeight = 126;

constexpr auto object64 = &qorListPanel::object64;

// Outside text as an attribute value: what a document cannot hold replaced, then escaped;
// line breaks and tabs as character references, which a parser would otherwise turn into
// blanks.
std::string attr(const std::string& text)
{
    std::string out;
    for (char c : xmlEscape(xmlCharactersOnly(text))) {
        if (c == '\n')
            out += "&#10;";
        else if (c == '\r')
            out += "&#13;";
        else if (c == '\t')
            out += "&#9;";
        else
            out += c;
    }
    return out;
}

std::string colourByte(float v)
{
    return std::to_string(std::isfinite(v) ? static_cast<int32_t>(std::trunc(v * 255)) : 0);
}

// The open entry form of the panel, with what the user has put into it; closed when there is
// no panel or no form open.
qorSignoffsOpenForm takeOpenForm(const std::shared_ptr<qorSignoffsListPanel>& panel)
{
    qorSignoffsOpenForm form;
    auto header = panel ? panel->header() : nullptr;
    if (!header || !header->mEditing || !panel->mProofImage)
        return form;
    form.open = true;
    form.proofImageID = panel->mProofImage->proofImageID;
    form.status = header->mStatus;
    form.comments = header->mComments;
    form.password = header->mPassword;
    auto warning = header->rowField("newSignoffPasswordBox", "warning");
    form.passwordWarning = warning && warning->isVisible();
    // A field being typed in holds more than the header has been handed: the keys of its
    // last moments, or all of them where its text is handed over at the end.
    if (auto comments = header->rowField("newSignoffCommentsBox", "commentsText"); comments && comments->mEditing) {
        form.editor = qorSignoffsOpenForm::Editor::comments;
        form.comments = comments->editedText();
        form.cursor = comments->editedCursor();
    } else if (auto password = header->rowField("newSignoffPasswordBox", "passwordText");
               password && password->mEditing) {
        form.editor = qorSignoffsOpenForm::Editor::password;
        wipeSecret(form.password);
        form.password = password->editedText();
        form.cursor = password->editedCursor();
    }
    auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(header->findUIObject("statusSignoffCombo"));
    form.statusListOpen = combo && combo->isOpen();
    return form;
}

// Opens again the input window or the status list that was up in the form when its panel
// was built anew, over the field laid out in its place.
void reopenFormEditor(qorSignoffsHeader& header, const qorSignoffsOpenForm& form)
{
    using Editor = qorSignoffsOpenForm::Editor;
    if (form.editor != Editor::none) {
        const bool comments = form.editor == Editor::comments;
        const std::string row = comments ? "newSignoffCommentsBox" : "newSignoffPasswordBox";
        auto box = header.findUIObjectRect(row);
        auto field = header.rowField(row, comments ? "commentsText" : "passwordText");
        // Only where the form shows the row again (its status asks for it).
        if (!box || !box->isVisible() || !field)
            return;
        if (form.cursor >= 0)
            field->mCursorPosition = form.cursor;
        // The field takes its place in its row as the row's paint would place it: the input
        // window opens over it.
        qorRect place = box->getRect(false);
        field->updateBox(place, false);
        field->startEditing(0);
        return;
    }
    if (form.statusListOpen)
        if (auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(header.findUIObject("statusSignoffCombo")))
            combo->setOpen();
}

} // namespace

std::shared_ptr<qorSignoffsListPanel> qorViewer::getSignoffsPanel() const
{
    return panelNamed<qorSignoffsListPanel>("signoffs");
}

void qorViewer::holdSignoffForm()
{
    // Held once: a panel already taken away (or one built closed since) leaves the form held.
    if (qorSignoffsOpenForm form = takeOpenForm(getSignoffsPanel()); form.open)
        mSignoffs->mHeldForm = std::move(form);
}

std::string qorViewer::signoffAuthorLabel(const qorProofSignoff& signoff) const
{
    return qorListPanel::authorLabel(isSignedInUser(signoff.Username), signoff.firstName, signoff.lastName,
                                     signoff.Username);
}

std::string qorViewer::makeSignoffItemObjectXML(int32_t id, const std::string& iconURL, const std::string& userName,
                                                const std::string& status, const std::string& statusColor,
                                                const std::string& comments, const std::string& date, int32_t x,
                                                int32_t y, const std::string& width, int32_t height, bool isVoid)
{
    std::string out = "<root type='signoffItem'>";
    out += "<VBox x='" + std::to_string(x) + "' y='" + std::to_string(y) + "' width='" + attr(width) + "' height='" +
           std::to_string(height) + "' void='" + (isVoid ? "true" : "false") + "' noteID='" + std::to_string(id) +
           "' cornerSize='0' shadowAlpha='100' shadowSize='15' shadow='off' color='rgba(100%,100%,100%,100%)'/>";
    out += "<image x='12' y='4' width='32' height='32' source='" + attr(iconURL) +
           "' align='left' preserveRatio='true' margin='2'/>";
    out += "<textField id='userName' centerVertically='false' notexture='true' x='48' y='3' width='200' height='20' "
           "weight='normal' align='left' color='grey' fontSize='12' text='" +
           attr(userName) + "' background='true' backgroundColor='white'/>";
    out += "<textField id='noteDate' centerVertically='false' notexture='true' x='100%-130' y='3' height='20' "
           "width='120' weight='normal' align='right' color='grey' fontSize='12' text='" +
           attr(date) + "' background='true' backgroundColor='white'/>";
    out += "<textField id='statusText' centerVertically='false' notexture='true' editable='false' weight='normal' "
           "multiline='true' x='48' y='28' width='100%-60' height='35' align='centerBoth' color='white' "
           "fontSize='18' text='" +
           attr(status) + "' background='true' backgroundMargin='4' backgroundColor='" + attr(statusColor) + "'/>";
    out += "<textField id='comments' centerVertically='false' notexture='true' editable='false' weight='normal' "
           "multiline='true' x='48' y='74' width='100%-60' height='33' align='left' color='black' fontSize='12' "
           "text='" +
           attr(comments) + "' background='true' backgroundColor='white'/>";
    return out + "</root>";
}

std::string qorViewer::makeSignoffStringFromProofSignoff(const qorProofSignoff& signoff)
{
    const std::string icon =
        getBaseURL() + (mViewerParams ? mViewerParams->getUserIconURL(signoff.Username) : "/UsersIcon/default.png");
    const std::string date = MiscServices::getDateTimeSmart(MiscServices::convertToLocalDateTime(signoff.createDate));
    std::string comments = signoff.getComments();
    const std::string login = mViewerParams ? mViewerParams->username : std::string();
    const std::string signee = signoff.getSignee();
    if (signoff.Username == login && !signee.empty() && signee != login)
        comments += " (Signed Off By:" + signee + ")";
    const qorVector3 c = signoff.getStatusColor();
    const std::string colour = "rgb(" + colourByte(c.x) + "," + colourByte(c.y) + "," + colourByte(c.z) + ")";
    return makeSignoffItemObjectXML(signoff.NoteID, icon, signoffAuthorLabel(signoff),
                                    ApplicationServices::translate(signoff.getStatus()), colour, comments, date, 10, 10,
                                    "99%-20", 30, signoff.isVoid);
}

std::vector<std::pair<std::string, std::string>> qorViewer::signoffStatusItems() const
{
    std::vector<std::pair<std::string, std::string>> items{
        {"", ""},
        {ApplicationServices::translate("Approved"), "Approved"},
        {ApplicationServices::translate("Rejected"), "Rejected"},
    };
    const std::string model = mViewerParams ? mViewerParams->serverPrefs.signoffModel : std::string("5.x");
    if (model == "5.x" || model.empty())
        items.push_back({ApplicationServices::translate("OK with Changes"), "OK with Changes"});
    return items;
}

void qorViewer::createSignoffsListPanel()
{
    if (kxInputManager::mFLTKManager)
        kxInputManager::mFLTKManager->mFocusWaitSuspended = true;
    // A panel built anew (every proof update builds it) shows the entry form as the user left
    // it, where closing it would drop the status, comments and password already given; but
    // only over the same image and where "+" would open it now: the user may still sign off,
    // the image has not been locked meanwhile and the display is calibrated.
    qorSignoffsOpenForm form = std::move(mSignoffs->mHeldForm);
    wipeSecret(mSignoffs->mHeldForm.password);
    mSignoffs->mHeldForm = {};
    if (!form.open)
        form = takeOpenForm(getSignoffsPanel());
    const bool keepForm = form.open && mCurrentProofImage && form.proofImageID == mCurrentProofImage->proofImageID &&
                          qorPermissions::granted(permissions(), "CanApproveFiles") && !mCurrentProofImage->locked &&
                          isCalibrated();
    removeGroup("signoffs");
    addCustomElements(
        ui(), {{"signoffsHeader", &createSignoffsHeaderGroup}, {"signoffsPanel", &createSignoffsListPanelGroup}},
        {{"signoffItem", &createSignoffItemObject}});

    const qorListPanel::UsersFilter choices;
    const std::string& me = choices.me;
    std::vector<std::string> users = choices.choices();
    const std::string filter = mSignoffs->mUserFilter;
    const auto listed = [&](const std::string& label) { return choices.shows(filter, label); };
    std::vector<std::string> rows;
    if (mCurrentProofImage) {
        for (const auto& signoff : mCurrentProofImage->signoffs) {
            if (!signoff)
                continue;
            const std::string label = signoffAuthorLabel(*signoff);
            if (label != me && std::find(users.begin(), users.end(), label) == users.end())
                users.push_back(label);
            if (listed(label))
                rows.push_back(makeSignoffStringFromProofSignoff(*signoff));
        }
    }

    const std::string body =
        qorListPanel::panelBody(kPanelWidth, "color='rgba(20%,20%,20%,80%)' cursorColor='rgba(40%,40%,40%,100%)'");
    std::string document =
        "<root><groupBox id='signoffs' content='" + Base64::encode(body) + "' type='signoffsPanel'/>";
    for (size_t k = 0; k < rows.size(); ++k)
        document += object64("signoff" + std::to_string(k + 1), rows[k], "signoffItem");
    document += "</root>";
    auto panel = std::dynamic_pointer_cast<qorSignoffsListPanel>(createGroup(document, true));
    if (!panel)
        return;

    // ---- the header ----
    const auto tr = [](const char* text) { return attr(ApplicationServices::translate(text)); };
    std::string header;
    // Enabled whatever the rights: a user who may not sign off is told so when pressing it
    // (newSignoff), where a disabled "+" drawn in its pressed colour did nothing.
    header += object64("newSignoffButton",
                       qorUIObjectsLayer::makeButtonObjectXML(
                           true, "newSignoff", "toolbar/but_add.png", "toolbar/but_add_down.png",
                           "toolbar/but_add_down.png", "newSignoff()", "held()", "Create a new Signoff", false, "10",
                           getY(84), 32, 32, true, false, "", "", 0, 0, 11, "black", false, false),
                       "button");
    const std::string label = "notexture='true' x='0' y='0' width='100' height='24' align='right' color='white' "
                              "fontSize='11' text='";
    header += object64("newSignoffStatusBox",
                       "<root type='rect'><VBox visible='false' x='16' y='137' width='434' height='32' shadow='off' "
                       "color='dark grey'/><textField id='statusLabel' " +
                           label + tr("Status:") + "'/></root>",
                       "rect");
    header += object64(
        "newSignoffCommentsBox",
        "<root type='rect'><VBox visible='false' x='16' y='165' width='434' height='68' shadow='off' "
        "color='dark grey'/><textField id='commentsLabel' " +
            label + tr("Comments:") +
            "'/><textField id='star' notexture='true' x='100' y='0' width='12' height='24' align='left' color='red' "
            "fontSize='16' text='*'/><textField id='commentsText' notexture='true' x='105' y='0' width='315' "
            "height='50' centerVertically='false' align='left' editable='true' weight='normal' multiline='false' "
            "color='black' background='true' backgroundColor='light grey' borderColor='red' fontSize='13' "
            "editCallback='commitSignoffComments(?*)'/><textField id='warning' notexture='true' x='110' y='10' "
            "width='150' height='24' align='center' color='white' background='true' cornerSize='0' "
            "backgroundColor='red' fontSize='11' text='This Field is Required'/></root>",
        "rect");
    // The password field hands its text to the header (attachPasswordField): its callbacks
    // below are only what a field without that link would send.
    header += object64(
        "newSignoffPasswordBox",
        "<root type='rect'><VBox visible='false' x='16' y='217' width='434' height='32' shadow='off' "
        "color='dark grey'/><textField id='passwordLabel' " +
            label + tr("Password:") +
            "'/><textField id='passwordText' notexture='true' x='105' y='5' width='315' height='18' align='left' "
            "editable='true' multiline='false' secret='true' color='black' background='true' "
            "backgroundColor='light grey' borderColor='red' fontSize='13' "
            "changedCallback='signoffPasswordChanged(?*)' editCallback='commitSignoffPassword(?*)'/>"
            "<textField id='warning' notexture='true' x='107' y='8' width='150' height='9' align='center' "
            "color='white' background='true' cornerSize='0' backgroundColor='red' fontSize='11' "
            "text='Invalid Password'/></root>",
        "rect");
    header += object64(
        "signoffAllFilesCheckBox",
        "<root type='rect'><VBox visible='false' x='16' y='247' width='434' height='32' shadow='off' "
        "color='dark grey'/><image id='signoffAllFiles' toggle='true' isDown='" +
            std::string(mSignoffs->mAllFiles ? "true" : "false") +
            "' align='absolute' x='66' y='-4' width='32' height='32' source='toolbar/toggleOff.png' "
            "down='toolbar/toggleOn.png' disabled='toolbar/toggleNone.png' tooltip='signoff all files' "
            "onClick='toggleSignoffAllFiles()' transferAction='false'/><textField id='signoffAllFilesLabel' "
            "notexture='true' x='102' y='0' align='left' height='20' width='180' weight='normal' color='white' "
            "fontSize='12' text='" +
            tr("Apply Signoff To All Files") + "' background='no'/></root>",
        "rect");
    header += object64("lowButtonsBox",
                       "<root type='rect'><HBox visible='false' x='100%-434' y='277' width='434' height='28' "
                       "shadow='off' color='rgba(20%,20%,20%,100%)'/></root>",
                       "rect");
    const std::string buttonLook = "shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)' "
                                   "overHighlight='rgba(40%,40%,40%,100%)' clickHighlight='rgba(0%,0%,90%,100%)'";
    const std::string buttonText = "notexture='true' y='0' height='15' margin='0' width='100%' align='center' "
                                   "color='white' fontSize='13' text='";
    header += object64("doneButtonBox",
                       "<root type='rect'><VBox visible='false' x='100%-100' y='256' onClick='doneAddingSignoff()' "
                       "width='90' height='20' " +
                           buttonLook + "/><textField id='doneText' " + buttonText + tr("DONE") + "'/></root>",
                       "rect");
    header += object64("cancelButtonBox",
                       "<root type='rect'><VBox visible='false' x='100%-200' y='256' onClick='cancelAddingSignoff()' "
                       "width='100' height='20' " +
                           buttonLook + "/><textField id='cancelText' " + buttonText + tr("CANCEL") + "'/></root>",
                       "rect");
    std::vector<std::string> statusTexts, statusValues;
    for (const auto& [text, value] : signoffStatusItems()) {
        statusTexts.push_back(text);
        statusValues.push_back(value);
    }
    std::string status = qorUIObjectsLayer::makeComboBox(
        "statusCombo", "signoffs", "119", getY(87), 320, 100, 24, 24, "grey", "dark grey", "black", "white",
        statusTexts, statusValues, {}, false, "dark grey", "dark grey", "white", true, "signoffsStatusCombo.changedTo");
    injectProperty(status, "onClick", "signoffsStatusCombo.clicked()");
    header += object64("statusSignoffCombo", status, "comboBox");
    header += qorListPanel::usersFilterObjects(attr(ApplicationServices::translate("Filter") + ": "), "signoffs",
                                               "usersListSignoffCombo", 170, users, "signoffsUsersCombo.changedTo");
    const std::string title = mCurrentProofImage ? mCurrentProofImage->name : std::string("Loading...");
    auto headerGroup = std::dynamic_pointer_cast<qorSignoffsHeader>(createGroup(
        "<root>" + header + makePanelHeaderBase("signoffsHeader", kPanelWidth, kHeaderHeight, title, "signoffs") +
            "</root>",
        false));
    panel->mHeader = headerGroup;

    // ---- finishing ----
    if (headerGroup) {
        headerGroup->mPanel = panel;
        headerGroup->mAllowMouseEventsOutsideContainer = true;
        initPanelHeaderBase(headerGroup);
        headerGroup->attachPasswordField();
    }
    panel->mRecountLines = true;
    panel->mLayoutPending = true;
    const bool locked = panelLocked();
    setGroupProperty("signoffs", "fadeEffect", locked ? "false" : "true");
    panel->setOpacity(255);
    if (headerGroup)
        headerGroup->showPasswordWarning(false);
    qorListPanel::showHeaderState(headerGroup, locked, "usersListSignoffCombo", mSignoffs->mUserFilter);
    panel->initBackground();
    adjustOverlappingGroups();
    signoffsStatusComboSet("");
    if (headerGroup && keepForm) {
        panel->setEnableCreateDialog(true);
        signoffsStatusComboSet(form.status);
        headerGroup->setSignoffComments(form.comments);
        headerGroup->setSignoffPassword(form.password);
        headerGroup->showPasswordWarning(form.passwordWarning);
    }
    // The header's objects take their places in the window from its paint. Until the first
    // paint of a panel built anew (each proof update builds it) the screen still shows the
    // header it replaced, in the same places: placed now as that paint will place them, the
    // press a user makes there reaches them instead of missing them.
    if (headerGroup) {
        headerGroup->onAlignObjects();
        qorRect box = headerGroup->getRect();
        for (const auto& object : headerGroup->objects())
            if (object->isVisible())
                object->updateBox(box, false);
        if (keepForm)
            reopenFormEditor(*headerGroup, form);
    }
}

void qorViewer::signoffsStatusComboSet(const std::string& status)
{
    auto panel = getSignoffsPanel();
    auto header = panel ? panel->header() : nullptr;
    if (!header)
        return;
    header->setSignoffStatus(status);
    if (header->mStatus.empty()) {
        header->mShowComments = header->mShowPassword = header->mShowAllFiles = false;
    } else {
        const qorPermissions* rights = permissions();
        header->mShowComments = true;
        header->mShowPassword = !qorPermissions::granted(rights, "CanBypassPasswordForSignoff");
        header->mShowAllFiles = qorPermissions::granted(rights, "CanSignoffAllFiles");
        header->mCommentsRequired = false;
    }
    header->checkEnableDone();
    header->mLayoutPending = true;
    panel->mLayoutPending = true;
    panel->mScrollBarsPending = true;
}

void qorViewer::signoffsUsersComboSetShow(bool show)
{
    if (auto panel = getSignoffsPanel())
        panel->showHeaderObject("usersListSignoffCombo", show);
}

void qorViewer::signoffsStatusComboClicked()
{
    auto panel = getSignoffsPanel();
    if (auto header = panel ? panel->header() : nullptr)
        header->endEditing();
}
