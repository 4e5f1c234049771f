// The profiles widget's data, server operations, uploads and commands.
#include "widgets/profilesListWidget.h"

#include "app/kxWidgetAnswers.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/OSXServices.h"
#include "foundation/myXmlDoc.h"
#include "foundation/qorPathFormat.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiActions.h"
#include "server/DODizIdivaviv.h"
#include "server/downloadHandler.h"
#include "server/qorProofDescription.h"
#include "server/qorProofXml.h"
#include "server/qorServerPrefs.h"
#include "widgets/profileList.h"
#include "widgets/widgetDesktopWindowLite.h"
#include "widgets/widgetServerCommand.h"

#include <algorithm>
#include <cstdio>

namespace {

// Selection commands find their list in the group under this fixed name, while search and colour
// sorting go through mProfilesListId, so the two can refer to different lists.
constexpr const char* kWidgetSourceList = "sourceProfilesList";

void missingArguments() { std::fprintf(stderr, "missing arguments\n"); }

// Exactly one entry, and that entry 0, marks a profile of the whole server; {0, 5} does not count.
// collectSelected leaves such profiles out, which keeps them from being assigned, unassigned or
// removed through it.
bool serverWideProfile(const qorProfile& profile) { return profile.companies.size() == 1 && profile.companies[0] == 0; }

// Asked before a company is appended, so that assigning the same profile twice leaves one entry.
// Unassigning erases a single entry and relies on that.
bool profileHasCompany(const qorProfile& profile, int32_t company)
{
    return std::find(profile.companies.begin(), profile.companies.end(), company) != profile.companies.end();
}

// The page's answer callbacks for this widget's queries.
std::string answerCallback(const std::string& receiver, kxWidgetRequests& requests)
{
    return kxWidgetAnswerCallback(receiver, "res", requests.nextTag(profilesListWidget::kPageName));
}

} // namespace

// ---- answer readers ----

namespace profilesListAnswers {

// Unreadable XML, a document without a "profiles" element and a failed parse all give an empty
// list, so a caller cannot tell them from a server that has no profiles.
std::vector<std::shared_ptr<qorProfile>> profilesFrom(const std::string& base64Xml)
{
    std::vector<std::shared_ptr<qorProfile>> profiles;
    myXmlDoc doc;
    if (!proofXml::load(doc, Base64::decode(base64Xml)))
        return profiles;
    xmlNodePtr root = proofXml::root(doc);
    for (xmlNodePtr node = root ? root->children : nullptr; node; node = node->next)
        if (proofXml::isElement(node, "profiles")) {
            // The parser appends to the vector as an output argument; clearing it on failure makes
            // the result all or nothing instead of a partly read list.
            if (!parseProfilesNodeXML(node, profiles))
                profiles.clear();
            // Only the first "profiles" element counts; later ones are not looked at.
            break;
        }
    return profiles;
}

// Cuts the element out of whatever surrounds it, tags included. In "ab<xmlPrefs>x</xmlPrefs>cd"
// the opening is found at 2 and the closing at 13, so 13 + 11 - 2 = 22 characters are returned.
std::string prefsTextFrom(const std::string& answer)
{
    static const std::string opening = "<xmlPrefs>";
    static const std::string closing = "</xmlPrefs>";
    const size_t start = answer.find(opening);
    if (start == std::string::npos)
        return {};
    // The search starts behind the opening tag. When no closing tag follows, everything from the
    // opening tag on is returned and the preferences parser has to cope with the cut text.
    const size_t end = answer.find(closing, start + opening.size());
    if (end == std::string::npos)
        return answer.substr(start);
    return answer.substr(start, end + closing.size() - start);
}

// Walks two levels by hand: the first Body under the root, then its direct multiRef children. A
// document that does not load, or one without a Body, gives an empty list.
std::vector<std::shared_ptr<qorCompany>> companiesFrom(const std::string& xml)
{
    std::vector<std::shared_ptr<qorCompany>> companies;
    myXmlDoc doc;
    if (!proofXml::load(doc, xml))
        return companies;
    xmlNodePtr root = proofXml::root(doc);
    xmlNodePtr body = nullptr;
    // libxml2 keeps the namespace prefix apart from the node name, so a Body with a bound prefix
    // matches as well. The loop condition ends the search at the first match.
    for (xmlNodePtr node = root ? root->children : nullptr; node && !body; node = node->next)
        if (node->type == XML_ELEMENT_NODE && node->name &&
            std::string(reinterpret_cast<const char*>(node->name)) == "Body")
            body = node;
    for (xmlNodePtr node = body ? body->children : nullptr; node; node = node->next) {
        if (!proofXml::isElement(node, "multiRef"))
            continue;
        auto company = std::make_shared<qorCompany>();
        for (xmlNodePtr field = node->children; field; field = field->next) {
            // The number is read into a local and copied only on success, so the other fields of
            // the element cannot overwrite an id found earlier.
            int32_t id = 0;
            if (proofXml::getIntContent(id, field, "id"))
                company->id = id;
            proofXml::getStringContent(company->name, field, "name");
        }
        // The company is added even when the element had no id or name; nothing here filters
        // incomplete or repeated entries.
        companies.push_back(std::move(company));
    }
    return companies;
}

} // namespace profilesListAnswers

// ---- construction ----

profilesListWidget::profilesListWidget(std::shared_ptr<qorViewerInstance> instance)
    : floatingWidget(std::move(instance))
{
    mMinimumWidth = 350;
    mMinimumHeight = 300;
}

profilesListWidget::~profilesListWidget() = default;

void profilesListWidget::installInHost()
{
    // The factory creates the widget in a shared_ptr because selfProfiles relies on
    // shared_from_this, which needs such an owner.
    floatingWidget::registerWidget(kPageName, [](std::shared_ptr<qorViewerInstance> instance) {
        return std::static_pointer_cast<floatingWidget>(std::make_shared<profilesListWidget>(std::move(instance)));
    });
}

// ---- data ----

void profilesListWidget::getAsyncData(bool withServerPrefs)
{
    // Runs before the query so that the company and the administrator view are in place when the
    // answer is handled.
    widget_server::takeSession(mCompanyId, mServerAdminMode);
    // The answer comes back later as a separate command, so the choice between a full panel and a
    // mere row update is kept in a member that getAsyncDataReturn reads.
    mAsyncRequest = withServerPrefs;
    mFirstQuery = withServerPrefs;
    widget_server::send("S_APIGetFavoriteProfilesXML",
                        answerCallback("profilesListWidget_getAsyncDataReturn", mRequests),
                        "alert('Server profiles list query has failed')", "securityTicket", widget_server::noArguments);
}

void profilesListWidget::getAsyncDataReturn(const std::string& answer)
{
    // The records are stored before the branch: on the longer path buildUI runs only after the
    // preferences have arrived, on the shorter one the existing rows are rebuilt from them at
    // once.
    setProfiles(profilesListAnswers::profilesFrom(answer));
    if (mAsyncRequest)
        getAsyncServerPrefsData();
    else
        rebuildRowsLocked();
}

void profilesListWidget::getAsyncServerPrefsData()
{
    widget_server::send("S_getServerPrefs",
                        answerCallback("profilesListWidget_getAsyncServerPrefsDataReturn", mRequests),
                        "alert('Server data query has failed')", "adminSecurityTicket", widget_server::noArguments);
}

void profilesListWidget::getAsyncServerPrefsDataReturn(const std::string& answer)
{
    // Order matters here: the preferences are parsed first, the default flags are then derived
    // from them, and only after that is the panel built from the flagged records. setProfiles had
    // already set the flags, but from the preferences held before this answer.
    DODizIdivaviv::serverPrefs()->parse(profilesListAnswers::prefsTextFrom(answer));
    updateProfilesDefaultFromPrefs();
    buildUI();
    if (mParams.onDisplay)
        center();
    else
        resizeUI(mParams.width, mParams.height);
    show(true);
}

void profilesListWidget::getAsyncCompaniesXmlReturn(const std::string& xml)
{
    // Only stores the companies; no redraw is started from here.
    setCompanies(profilesListAnswers::companiesFrom(xml));
}

void profilesListWidget::setProfiles(const std::vector<std::shared_ptr<qorProfile>>& profiles)
{
    // Replaces the whole list, so pointers handed out earlier by getProfileByID are no longer
    // valid. Null entries are skipped, and the records are copies, so later local changes do not
    // reach the caller's objects.
    mProfiles.clear();
    for (const auto& profile : profiles)
        if (profile)
            mProfiles.push_back(*profile);
    updateProfilesDefaultFromPrefs();
}

void profilesListWidget::setCompanies(const std::vector<std::shared_ptr<qorCompany>>& companies)
{
    mCompanies.clear();
    for (const auto& company : companies)
        if (company)
            mCompanies.push_back(qorCompany{company->name, company->id});
}

void profilesListWidget::updateProfilesDefaultFromPrefs()
{
    // Without preferences both flags become false for every profile. They are assigned rather than
    // only set, so a former default loses its mark.
    const qorServerPrefs* prefs = DODizIdivaviv::serverPrefs();
    for (auto& profile : mProfiles) {
        // The match is by fingerprint, not by id, so two records with the same fingerprint are
        // both marked.
        profile.defaultCMYK = prefs && profile.fingerprint == prefs->defaultProfileFingerprint;
        profile.defaultRGB = prefs && profile.fingerprint == prefs->defaultRGBProfileFingerprint;
    }
}

// The pointer leads into mProfiles and lasts only until that vector is refilled, grows or loses an
// element; use it at once and do not store it.
qorProfile* profilesListWidget::getProfileByID(int32_t id) { return profileWithId(mProfiles, id); }

void profilesListWidget::removeProfileFromList(int32_t id)
{
    // Changes the local list only, and takes out the first match; an id that is not held is
    // ignored.
    const auto found = std::find_if(mProfiles.begin(), mProfiles.end(),
                                    [id](const qorProfile& profile) { return profile.profileID == id; });
    if (found != mProfiles.end())
        mProfiles.erase(found);
}

bool profilesListWidget::addProfile(const std::string& path, int32_t id, const std::string& fingerprint)
{
    // Recorded before the list is touched, so the last upload is known even when the profile was
    // already held.
    mLastUploadedProfileId = id;
    mLastUploadedFile = path;
    // Only a newly added profile joins the batch ids. One that was already in the list is
    // therefore not part of the company assignment that finishUploads makes.
    if (addUploadedProfile(mProfiles, path, id, fingerprint, mCompanyId))
        mUploadedProfileIds.push_back(id);
    return true;
}

// ---- uploads ----

std::vector<std::string> profilesListWidget::browse4Profiles(bool)
{
    std::vector<std::string> paths;
    // A dismissed open panel counts as choosing nothing, and the empty result still replaces the
    // previous queue.
    if (!OSXServices::openFile(paths, "icc", true, false))
        paths.clear();
    mProfileFilesToUpload = paths;
    mUploadCount = 0;
    mLastUploadedProfileId = 0;
    mLastUploadedFile.clear();
    mUploadingProfile.clear();
    // The total is fixed here, because the queue shrinks with each upload and could not supply the
    // "Of" number later.
    mUploadTotal = static_cast<int32_t>(paths.size());
    setEnableCancel(true);
    // Ids left from an earlier batch would otherwise be assigned again when this one finishes.
    mUploadedProfileIds.clear();
    return mProfileFilesToUpload;
}

// Sends one file per call. profileUploadedCallback queues the next call while files remain, so the
// uploads run one after another.
void profilesListWidget::uploadNextProfile()
{
    downloader().suspended = false;
    if (mProfileFilesToUpload.empty()) {
        setEnableCancel(false);
        return;
    }
    // A copy, not a reference: the front element is erased below while the path is still needed
    // for the upload.
    const std::string path = mProfileFilesToUpload.front();
    mUploadingProfile = qorFileInfo(path).baseName();
    mUploadCount += 1;
    // A single file shows just its base name; the second of three files named "coated.icc" shows
    // "coated (2 Of 3)".
    if (mUploadTotal >= 2)
        mUploadingProfile += " (" + std::to_string(mUploadCount) + " Of " + std::to_string(mUploadTotal) + ")";
    // Taken off before the upload starts, since the callback judges the end of the batch by an
    // empty queue and the next call takes the new front.
    mProfileFilesToUpload.erase(mProfileFilesToUpload.begin());
    DODizIdivaviv::wsUploadProfile(path, profilesListCallbacks::profileUploadedCallback,
                                   profilesListCallbacks::profileUploadProgressCallback, selfWidget(),
                                   profilesListCallbacks::profileUploadFailedCallback);
}

// Reached after the last successful file and also after a failure. The assignment works on the ids
// that addProfile collected, so it has to come after the last addProfile of the batch.
void profilesListWidget::finishUploads()
{
    setEnableCancel(false);
    bindListActions();
    if (auto g = group())
        uiActions::saveColorSortingForList(g, mProfilesListId);
    assignUploadedProfilesToCompany();
}

void profilesListWidget::uploadFailed(const std::string& path)
{
    // The rest of the batch is not sent: the user picks the files again.
    mProfileFilesToUpload.clear();
    // The negative value hides the progress bar before the message appears.
    setProgressValue(-1, "");
    SystemWidgets::messageBox_Ok("Lumivane", ApplicationServices::translate("The profile could not be uploaded:") +
                                                 " " + qorFileInfo(path).fileName());
    // Files that arrived before the failure are still assigned: if the second of three fails, the
    // first is assigned and the third is not sent.
    finishUploads();
}

namespace profilesListCallbacks {

void profileUploadedCallback(const std::shared_ptr<floatingWidget>& widget, const std::string& path, int profileId,
                             const std::string& fingerprint)
{
    // Yields null for an empty pointer and for a widget of another class; the result is then
    // dropped.
    auto self = std::dynamic_pointer_cast<profilesListWidget>(widget);
    if (!self)
        return;
    // The record has to be in the list before doUpdate, or the rebuilt rows would lack the new
    // profile.
    self->addProfile(path, profileId, fingerprint);
    self->lock();
    self->doUpdate();
    self->unlock();
    // done is virtual, so a derived widget can decide by its own rule when the batch ends.
    if (self->done()) {
        self->finishUploads();
    } else {
        // The next upload goes through the action queue and comes back by dispatchAction, so it
        // does not start nested inside this callback.
        if (auto master = self->layerMaster())
            master->addDelayedAction("uploadNextProfile()");
        self->makeDirty();
    }
}

void profileUploadProgressCallback(const std::shared_ptr<floatingWidget>& widget, int percent)
{
    // Shows the label that uploadNextProfile prepared, so the counter in it belongs to the file in
    // flight. At exactly 100 the bar is hidden.
    if (auto self = std::dynamic_pointer_cast<profilesListWidget>(widget))
        self->setProgressValue(percent, self->mUploadingProfile);
}

void profileUploadFailedCallback(const std::shared_ptr<floatingWidget>& widget, const std::string& path)
{
    if (auto self = std::dynamic_pointer_cast<profilesListWidget>(widget))
        self->uploadFailed(path);
}

} // namespace profilesListCallbacks

// ---- assignments ----

void profilesListWidget::assignUploadedProfilesToCompany()
{
    // A company of 0 means all companies and -1 one not known yet: neither takes an
    // assignment.
    if (mCompanyId <= 0)
        return;
    // Builds the comma-separated form the web service call takes: 4 and 9 become "4,9", and an
    // empty batch stays an empty text.
    std::string ids;
    for (int32_t id : mUploadedProfileIds)
        ids += (ids.empty() ? "" : ",") + std::to_string(id);
    assignProfilesToCompany(ids);
}

void profilesListWidget::assignProfilesToCompany(const std::string& ids)
{
    // A batch made up only of profiles already held ends here without a server call.
    if (ids.empty())
        return;
    // Uploads and manual assignments share this answer script, so both end in the same command,
    // which selects the current company again.
    sendCompanyProfiles("S_APIAssignProfiles2Company",
                        "window.profilesListWidget_assignSelectedProfilesToCompanyReturn()", ids);
}

void profilesListWidget::sendCompanyProfiles(const std::string& api, const std::string& answer, const std::string& ids)
{
    // The lambda refers to this call's parameters by reference, so it must not be kept beyond the
    // call.
    widget_server::send(api, answer, widget_server::failedAlert(api), "adminSecurityTicket", [&](webServiceCall& call) {
        call.addIntArgument("companyId", mCompanyId, false);
        call.addArgument("profilesId", ids, true);
    });
}

// The group is held weakly, so it may be gone; null then means the same as a group without the
// list, and callers do nothing.
std::shared_ptr<qorUIObjectListView> profilesListWidget::sourceList() const
{
    auto g = group();
    return g ? std::dynamic_pointer_cast<qorUIObjectListView>(g->findUIObject(kWidgetSourceList)) : nullptr;
}

// Changes the local records while it gathers the ids, before the server has been asked. With rows
// "12", "0" and "7" selected, 7 being server-wide, only 12 is changed and the result is "12".
std::string profilesListWidget::collectSelected(const std::function<void(qorProfile&)>& change)
{
    std::string ids;
    auto list = sourceList();
    if (!list)
        return ids;
    for (const auto& item : list->getSelectedItems()) {
        const std::string data = item->getData();
        std::fprintf(stderr, "selected profile id:%s\n", data.c_str());
        if (data.empty() || data == "0")
            continue;
        // The pointer is used within this one round only; a change function must not add to or
        // erase from mProfiles.
        qorProfile* profile = getProfileByID(uiUtils::string2Int(data));
        if (!profile || serverWideProfile(*profile))
            continue;
        ids += (ids.empty() ? "" : ",") + data;
        if (change)
            change(*profile);
    }
    return ids;
}

void profilesListWidget::assignSelectedProfilesToCompany()
{
    // At 0 every profile is shown and there is no single company to assign to.
    if (mCompanyId == 0 || !sourceList())
        return;
    const int32_t company = mCompanyId;
    // Profiles that already have the company keep one entry but are still in the ids sent. The
    // rows are not redrawn here; that is left to the answer command.
    assignProfilesToCompany(collectSelected([company](qorProfile& profile) {
        if (!profileHasCompany(profile, company))
            profile.companies.push_back(company);
    }));
}

void profilesListWidget::unAssignSelectedProfilesFromCompany()
{
    if (mCompanyId == 0 || !sourceList())
        return;
    const int32_t company = mCompanyId;
    // The company is taken out of the local records as the ids are gathered. A selected profile
    // that did not have it stays unchanged, yet its id is sent too.
    const std::string ids = collectSelected([company](qorProfile& profile) {
        const auto found = std::find(profile.companies.begin(), profile.companies.end(), company);
        if (found != profile.companies.end())
            profile.companies.erase(found);
    });
    if (ids.empty())
        return;
    sendCompanyProfiles("S_APIUnAssignProfilesFromCompany",
                        "window.profilesListWidget_unAssignSelectedProfilesFromCompanyReturn()", ids);
}

void profilesListWidget::removeSelectedProfilesFromServer()
{
    if (!sourceList())
        return;
    // Called without a change function it only gathers ids, so nothing has been altered if the
    // user answers No.
    const std::string ids = collectSelected(nullptr);
    if (ids.empty())
        return;
    // The text is not empty here, so the ids number one more than the commas: "12,7,30" has two
    // commas and gives 3.
    const size_t count = static_cast<size_t>(std::count(ids.begin(), ids.end(), ',')) + 1;
    // Removal cannot be undone: the user confirms it first, and nothing changes on No.
    if (!SystemWidgets::messageBox_YesNo("Lumivane",
                                         "Remove " + std::to_string(count) + " profile(s) from the server?"))
        return;
    // The records go before the request is sent, but the rows stay on screen until the answer
    // command rebuilds them.
    for (const std::string& id : split(ids, ','))
        removeProfileFromList(uiUtils::string2Int(id));
    widget_server::send("S_APIRemoveSelectedProfilesFromServer",
                        "window.profilesListWidget_removeSelectedProfilesFromServerReturn()",
                        widget_server::failedAlert("S_APIRemoveSelectedProfilesFromServer"), "adminSecurityTicket",
                        [&ids](webServiceCall& call) { call.addArgument("profilesId", ids, true); });
}

void profilesListWidget::assignSelectedProfilesToAllCompanies()
{
    std::vector<int32_t> all;
    for (const auto& company : mCompanies)
        all.push_back(company.id);
    if (auto list = sourceList())
        for (const auto& item : list->getSelectedItems()) {
            const std::string data = item->getData();
            if (data.empty() || data == "0")
                continue;
            if (qorProfile* profile = getProfileByID(uiUtils::string2Int(data)))
                profile->companies = all;
        }
    assignSelectedProfilesToCompany();
}

void profilesListWidget::removeSelectedProfilesFromServerReturn() { rebuildRowsLocked(); }

void profilesListWidget::rebuildRowsLocked()
{
    lock();
    doUpdate();
    unlock();
}

void profilesListWidget::setDefaultProfile(bool rgb)
{
    auto list = sourceList();
    if (!list)
        return;
    // With several rows selected, only the first one becomes the default.
    const auto selected = list->getSelectedItems();
    if (selected.empty())
        return;
    const std::string data = selected.front()->getData();
    if (data.empty() || data == "0")
        return;
    const qorProfile* profile = getProfileByID(uiUtils::string2Int(data));
    if (!profile)
        return;
    // The id, name and fingerprint are copied before the calls below, so those calls need not
    // leave the record's pointer valid.
    const int32_t id = profile->profileID;
    const std::vector<std::string> names =
        rgb ? std::vector<std::string>{"defaultRGBProfileName", "defaultRGBProfileFingerprint"}
            : std::vector<std::string>{"defaultProfileName", "defaultProfileFingerprint"};
    // Runs parallel to the names: the first value belongs to the first name, the second to the
    // second. The fingerprint is the one updateProfilesDefaultFromPrefs compares.
    const std::vector<std::string> values = {profile->name, profile->fingerprint};
    list->selectItem(list->getItemIndexByData(data), true);
    assignSelectedProfilesToAllCompanies();
    // The -1 leaves the other kind alone, so a new RGB default does not touch the CMYK mark, and
    // the reverse.
    if (rgb)
        refreshDefaultsInItems(-1, id);
    else
        refreshDefaultsInItems(id, -1);
    DODizIdivaviv::wsUpdateServerQueryPhase(names, values, true);
}

void profilesListWidget::determineCurrentCompanyId()
{
    auto g = group();
    auto combo = g ? std::dynamic_pointer_cast<qorUIObjectComboBox>(g->findUIObject("companiesCombo")) : nullptr;
    auto item = combo ? combo->getSelectedItem() : nullptr;
    // Without a combo, a selection or row data the company stays as it was. A row with data "0" is
    // accepted and switches to every profile.
    if (item && !item->getData().empty())
        mCompanyId = uiUtils::string2Int(item->getData());
}

bool profilesListWidget::isServerAdminModeEnabled()
{
    auto g = group();
    auto toggle = g ? std::dynamic_pointer_cast<qorUIObjectButton>(g->findUIObject("serverAdminModeToggle")) : nullptr;
    // A panel without the toggle counts as not being in administrator mode.
    return toggle && toggle->selected();
}

// ---- commands ----

bool profilesListWidget::dispatchAction(const std::string& command, const std::vector<std::string>& args)
{
    bindListActions();
    uiActions actions;
    // The general actions are tried first, so a command they accept does not reach the handling
    // below.
    if (actions.dispatchAction(command, args))
        return true;

    const std::string arg = args.empty() ? std::string() : args.front();
    // Only the toggle that names this widget is taken; one meant for another widget goes on to the
    // base class.
    if (command == "toggleWidgetServerAdminMode" && !args.empty() && arg == mParams.name) {
        mServerAdminMode = isServerAdminModeEnabled();
        // Administrators start with 0, every profile, and other users with their own company.
        mCompanyId = mServerAdminMode ? 0 : kxGetClientState().snapshot().loggedInUserCompany;
        reloadData();
        return true;
    }
    if (command == "getAsyncDataReturn" || command == "getAsyncServerPrefsDataReturn" ||
        command == "getAsyncCompaniesXmlReturn" || command == "changedCompanySelection") {
        // These commands are useless without their argument, so they are refused here, before any
        // reader would take the missing text for an empty answer.
        if (args.empty()) {
            missingArguments();
            return false;
        }
        // Every answer travels Base64-encoded through the page's bridge.
        const std::string answer = command == "changedCompanySelection" ? arg : Base64::decode(arg);
        // One Base64 layer is already off at this point. The profile list carries a second one,
        // which profilesFrom removes; the other two answers are read as plain text.
        if (command == "getAsyncDataReturn")
            getAsyncDataReturn(answer);
        else if (command == "getAsyncServerPrefsDataReturn")
            getAsyncServerPrefsDataReturn(answer);
        else if (command == "getAsyncCompaniesXmlReturn")
            getAsyncCompaniesXmlReturn(answer);
        else
            changedCompanySelection(uiUtils::string2Int(answer));
        return true;
    }
    if (command == "assignSelectedProfilesToCompanyReturn" || command == "unAssignSelectedProfilesFromCompanyReturn") {
        // Selecting the same company again is how the panel picks up the finished change.
        changedCompanySelection(mCompanyId);
        return true;
    }
    // Erased to nothing, the search field sends no argument: an empty search, every row.
    if (command == "profileSearch") {
        if (auto g = group()) {
            if (auto field = std::dynamic_pointer_cast<qorUIObjectRect>(g->findUIObject("profileSearch")))
                if (auto text = field->getTextField(0))
                    text->setText(Base64::decode(arg));
            if (auto list = std::dynamic_pointer_cast<qorUIObjectListView>(g->findUIObject(mProfilesListId)))
                list->setFilter(arg);
        }
        return true;
    }
    if (command == "sourceProfilesList.changedTo") {
        if (arg == kChooseRow) {
            // The widget is hidden while the open panel is up and shown again before the first
            // upload starts. If nothing was chosen, uploadNextProfile finds an empty queue and
            // disables the Cancel that browse4Profiles enabled.
            show(false);
            browse4Profiles(false);
            show(true);
            makeDirty();
            uploadNextProfile();
        }
        return true;
    }
    if (command == "cancelProfileUpload") {
        // The file in flight finishes; its callback then finds the queue empty.
        mProfileFilesToUpload.clear();
        // What has already arrived is not undone: when the file in flight succeeds, its callback
        // runs finishUploads, which assigns the batch so far.
        setEnableCancel(false);
        return true;
    }
    // Commands without arguments are looked up by name in this table; a new one needs just an
    // entry here.
    if (runNamed(command,
                 {
                     {"removeSelectedProfilesFromServerReturn", [this] { removeSelectedProfilesFromServerReturn(); }},
                     {"uploadNextProfile", [this] { uploadNextProfile(); }},
                     {"assignSelectedProfilesToCompany", [this] { assignSelectedProfilesToCompany(); }},
                     {"unAssignSelectedProfilesFromCompany", [this] { unAssignSelectedProfilesFromCompany(); }},
                     {"removeSelectedProfilesFromServer", [this] { removeSelectedProfilesFromServer(); }},
                     {"setDefaultCMYKProfile", [this] { setDefaultCMYKProfile(); }},
                     {"setDefaultRGBProfile", [this] { setDefaultRGBProfile(); }},
                 }))
        return true;
    return floatingWidget::dispatchAction(command, args);
}
