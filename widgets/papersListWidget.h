// The papers widget ("papersOnly", shown as "papers") and the white-point widget
// ("whitePoint") built on the colour-library widget.
//
// The papers widget lists either the paper libraries (their papers are named white points,
// edited on the a*b* wheel) or the company's substrates: a list, the icon of the selected
// one, upload of PNG files one at a time and removal from the company. The white-point
// widget opens on the proof server's profiles: the chosen profile is downloaded, its media
// white is shown on the wheel, and a copy with the moved white and a new name is uploaded.
// Server texts (substrate folders) travel Base64-encoded in the rows, like library names.
#pragma once

#include "server/qorViewerParams.h"
#include "widgets/colorsListWidget.h"

#include <string>
#include <vector>

struct _substrateDef {
    std::string name;
    std::string url;
    bool shared = true;
};

class papersListWidget : public colorsListWidget {
public:
    static constexpr const char* kPageName = "papersOnly";
    static constexpr const char* kChooseSubstrate = "[Choose Substrate...]";

    explicit papersListWidget(std::shared_ptr<qorViewerInstance> instance);
    ~papersListWidget() override;

    // Registers the papers widget for "papersOnly".
    static void installInHost();

    // ---- papers mode ----
    bool isSubstrateMode() override { return mSubstrateMode; }
    bool done() override { return mSubstrateMode ? mSubstrateFilesToUpload.empty() : mColorFilesToUpload.empty(); }
    // The radio's value is its shown (translated) text: substrate mode when it is the
    // translation of "Substrates".
    void paperOptionChanged(const std::string& value);
    using colorsListWidget::reloadData;
    void reloadData(bool firstLoad) override;
    void getAsyncDataReturn(const std::string& answer) override;
    void parseSubstrates(void* substratesNode);
    // The substrates of an answer (Base64 of the manifest), appended to the two lists.
    void parseSubstratesAnswer(const std::string& answer);
    void updateListView(const std::shared_ptr<qorUIObjectListView>& list, int32_t ignored, int32_t rowHeight,
                        bool unused1, bool unused2) override;
    void doUpdate() override;
    bool dispatchAction(const std::string& command, const std::vector<std::string>& args) override;
    void createContextMenu(int32_t x, int32_t y) override;

    void showSubstrateInfo(bool show) override;
    void substrateSelected(const std::string& url);
    void startIconDownload(const std::string& url);
    std::vector<std::string> browse4Substrates(bool unused);
    void uploadNextSubstrateFile();
    void substrateUploadFailed();
    void removeSelectedSubstrateFromCompany();
    void createContextMenuSubstrates(int32_t x, int32_t y);

    // ---- the wheel ----
    void showCreateWhitePoint(bool show, bool withProfileUpdate) override;
    void addWP2Library();
    void cancelWP();
    void cancelWPAndBack();
    void selectPaperFromProfile();
    void updateProfileWP();
    void updateColorPatch(qorVector3 lab, bool keepLabText) override;

    // ---- profile choice ----
    void showSelectProfile(bool show) override;
    void showSelectProfileOption(bool show) override;
    void getAsyncDataReturn4Profiles(const std::string& answer);
    void setProfiles(const std::vector<std::shared_ptr<qorProfile>>& records);
    qorProfile* getProfileByID(int32_t id);
    int32_t getProfileIdByName(const std::string& name) const;
    void updateProfilesListView(const std::shared_ptr<qorUIObjectListView>& list, int32_t selectedId,
                                int32_t itemHeight, bool showAll, bool withNone);
    void startProfileDownload(const std::string& profileId);
    bool streamDownloadAsFile(qorBrowserDownloadObject* download, const std::string& url,
                              const std::string& localFile) override;
    // The white and description of the profile at mProfileDownloadPath; false when it is
    // not a readable profile.
    bool takeDownloadedProfile();
    void showUpdateProfile(bool show);
    void Profile_Name_Edited();
    void enableProfileUploadButton(bool enable);
    // The copy's path: the downloaded profile's folder, the name made safe as a file name,
    // one ".icc". "" when the name cannot be a file name.
    std::string uploadPathFor(const std::string& name) const;
    void uploadProfile2Server();
    void setProfileProgressValue(int percent, const std::string& label);
    bool addProfile(const std::string& path, int32_t profileId, const std::string& md5);
    void profileUploadFinished();
    void profileUploadFailed();

    // Who tells the user that a profile copy could not be made; replaceable for tests.
    static void (*sTellUser)(const std::string& title, const std::string& message);
    // The open panel for substrate files; replaceable for tests.
    static bool (*sOpenFiles)(std::vector<std::string>& paths, const std::string& kind, bool allowSeveral,
                              bool allowFolders);

    // ---- data ----
    std::vector<_substrateDef> mSharedSubstrates;
    std::vector<_substrateDef> mCompanySubstrates;
    bool mSubstrateMode = false;
    int32_t mUploadCount = 0;
    // The icon address of the selected substrate: only that icon is taken when it arrives.
    std::string mSelectedIconURL;
    std::string mProfileUploadName;
    std::vector<qorProfile> mProfiles;
    std::string mProfileDescription;
    std::string mNewProfileName;
    std::string mProfileDownloadPath;

protected:
    void buildModeUI(uiBuilder& builder) override;
    void buildWhitePointWheelUI(uiBuilder& builder);
    void addUpdateProfileDialog(uiBuilder& builder);
    void addSubstrateThumb(uiBuilder& builder);
    std::shared_ptr<papersListWidget> selfPapers()
    {
        return std::static_pointer_cast<papersListWidget>(shared_from_this());
    }
};

class whitePointWidget : public papersListWidget {
public:
    static constexpr const char* kPageName = "whitePoint";

    explicit whitePointWidget(std::shared_ptr<qorViewerInstance> instance);
    ~whitePointWidget() override;

    // Registers the white-point widget for "whitePoint".
    static void installInHost();

    bool dispatchAction(const std::string& command, const std::vector<std::string>& args) override;
};

// The upload callbacks of the profile copy.
void profileCopyUploadProgressCallback(const std::shared_ptr<floatingWidget>& widget, int percent);
void profileCopyUploadedCallback(const std::shared_ptr<floatingWidget>& widget, const std::string& path, int profileId,
                                 const std::string& md5);
void profileCopyUploadFailedCallback(const std::shared_ptr<floatingWidget>& widget, const std::string& path);
