// The profiles widget ("profiles"): the server's ICC profiles of a company, searched by
// name, uploaded from local ".icc" files one after another, assigned to a company or to all
// companies, removed from a company or from the server, and made the server's default CMYK
// or RGB profile. Its answers arrive as commands on the main thread.
//
// Without a window the same class fills the profile combos of other panels (`setProfiles`,
// `updateCombo`) and, as the base of the upload helper, uploads local profiles for them.
// Rows: an optional "None", one per listed profile (data: its id in decimal), a separator
// and "[Choose Profile...]".
#pragma once

#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "widgets/floatingWidget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class qorUIObjectComboBox;
class qorUIObjectListView;

class profilesListWidget : public floatingWidget {
public:
    static constexpr const char* kPageName = "profiles";
    static constexpr const char* kChooseRow = "[Choose Profile...]";

    explicit profilesListWidget(std::shared_ptr<qorViewerInstance> instance);
    ~profilesListWidget() override;

    // Registers the widget class for the page name "profiles".
    static void installInHost();

    // ---- data ----
    // Takes the company and the administrator view from the session, then asks the server
    // for the profile list; with the flag set the preferences and a new panel follow.
    void getAsyncData(bool withServerPrefs) override;
    // The profile list as the page hands it over: Base64 text of the XML document.
    void getAsyncDataReturn(const std::string& answer) override;
    void getAsyncServerPrefsData();
    // Reads the preferences, marks the defaults, builds the panel and shows the window.
    void getAsyncServerPrefsDataReturn(const std::string& answer);
    // The SOAP answer of the company list.
    void getAsyncCompaniesXmlReturn(const std::string& xml);
    void reloadData() override { getAsyncData(true); }

    // Copies of the records; the default CMYK and RGB profiles are marked from the server
    // preferences.
    virtual void setProfiles(const std::vector<std::shared_ptr<qorProfile>>& profiles);
    virtual void setCompanies(const std::vector<std::shared_ptr<qorCompany>>& companies);
    void updateProfilesDefaultFromPrefs();
    // Null for ids of 0 or below and for ids the widget does not hold.
    qorProfile* getProfileByID(int32_t id);
    void removeProfileFromList(int32_t id);
    // A finished upload: becomes the last uploaded one; a profile the widget does not hold
    // yet is added (for the widget's company, when it has one) and counts for the batch.
    bool addProfile(const std::string& path, int32_t id, const std::string& fingerprint);

    // ---- uploads ----
    // The open panel's ".icc" files become the queue; Cancel is enabled, also when none
    // was chosen. The flag has no effect.
    std::vector<std::string> browse4Profiles(bool flag);
    // Starts the upload of the queue's front file; with the queue empty disables Cancel.
    void uploadNextProfile();
    virtual bool done() const { return mProfileFilesToUpload.empty(); }
    // The finishing steps of a batch: Cancel off, the list's colour sorting saved, the
    // batch assigned to the widget's company.
    void finishUploads();
    // An upload that stopped: the batch ends, what arrived of it is assigned.
    void uploadFailed(const std::string& path);

    // ---- assignments and defaults ----
    void assignUploadedProfilesToCompany();
    void assignProfilesToCompany(const std::string& ids);
    // The company's profile web service `api` on the profiles of `ids`, the page answering
    // with `answer` (a script) when it succeeds.
    void sendCompanyProfiles(const std::string& api, const std::string& answer, const std::string& ids);
    void assignSelectedProfilesToCompany();
    void unAssignSelectedProfilesFromCompany();
    void removeSelectedProfilesFromServer();
    void assignSelectedProfilesToAllCompanies();
    void removeSelectedProfilesFromServerReturn();
    void setDefaultCMYKProfile() { setDefaultProfile(false); }
    void setDefaultRGBProfile() { setDefaultProfile(true); }
    void changedCompanySelection(int32_t companyId);
    void determineCurrentCompanyId();
    bool isServerAdminModeEnabled();

    // ---- panel and rows ----
    void buildUI() override;
    void doUpdate() override;
    // The rows of the list or combo; in combo mode every profile is listed.
    void updateListView(const std::shared_ptr<qorUIObjectListView>& list, int32_t selectedId, int32_t rowHeight,
                        bool comboMode, bool withNone);
    // Fills the combo and selects the first row, then the one of that profile id when the
    // widget holds it.
    void updateCombo(const std::shared_ptr<qorUIObjectComboBox>& combo, int32_t selectedId, int32_t rowHeight,
                     bool withNone);
    // A positive id becomes the only default of its kind; 0 or below keeps the flags. Then
    // the icons of the widget's own list are drawn again.
    void refreshDefaultsInItems(int32_t cmykId, int32_t rgbId);
    // Below 0 or exactly 100 hides the bar.
    virtual void setProgressValue(int32_t percent, const std::string& text);
    virtual void setEnableCancel(bool enabled);
    void createContextMenu(int32_t x, int32_t y) override;
    void closeContextMenu() override;

    bool dispatchAction(const std::string& command, const std::vector<std::string>& args) override;

    // The group that holds the list or the combos the widget fills (not owned).
    void setGroup(std::shared_ptr<qorUIGroup> group) { mGroup = std::move(group); }
    std::shared_ptr<qorUIGroup> group() const { return mGroup.lock(); }
    std::shared_ptr<profilesListWidget> selfProfiles()
    {
        return std::static_pointer_cast<profilesListWidget>(shared_from_this());
    }

    std::string mProfilesListId;
    std::vector<std::string> mProfileFilesToUpload;
    int32_t mUploadCount = 0;
    int32_t mUploadTotal = 0;
    std::string mUploadingProfile;
    std::string mLastUploadedFile;
    int32_t mLastUploadedProfileId = 0;
    std::vector<qorProfile> mProfiles;
    std::vector<int32_t> mUploadedProfileIds;
    std::vector<qorCompany> mCompanies;
    // -1: not yet known; 0: no company (every profile); else the company shown.
    int32_t mCompanyId = -1;
    bool mServerAdminMode = false;
    bool mAsyncRequest = false;
    std::weak_ptr<qorUIGroup> mGroup;

private:
    void setDefaultProfile(bool rgb);
    std::shared_ptr<qorUIObjectListView> sourceList() const;
    // The ids (decimal, in selection order) of the selected rows that name a profile the
    // widget may change; `change` is applied to each such profile.
    std::string collectSelected(const std::function<void(qorProfile&)>& change);
    void rebuildRowsLocked();
};

// What the upload machinery tells the widget (the names of the upload's callback types are
// taken at the top level).
namespace profilesListCallbacks {
void profileUploadedCallback(const std::shared_ptr<floatingWidget>& widget, const std::string& path, int profileId,
                             const std::string& fingerprint);
void profileUploadProgressCallback(const std::shared_ptr<floatingWidget>& widget, int percent);
void profileUploadFailedCallback(const std::shared_ptr<floatingWidget>& widget, const std::string& path);
} // namespace profilesListCallbacks

// The widget's three answer readers, also used by the fuzz target.
namespace profilesListAnswers {
// Base64 text of an XML document whose root holds a "profiles" element.
std::vector<std::shared_ptr<qorProfile>> profilesFrom(const std::string& base64Xml);
// The "<xmlPrefs>…</xmlPrefs>" part of a preferences answer; empty without one.
std::string prefsTextFrom(const std::string& answer);
// The companies of a SOAP answer: Body, then its "multiRef" children.
std::vector<std::shared_ptr<qorCompany>> companiesFrom(const std::string& xml);
} // namespace profilesListAnswers
