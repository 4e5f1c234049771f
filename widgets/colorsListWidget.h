// The colour-library widget: the proof server's spot-colour and paper libraries, shown and
// edited in a floating window. One class serves the colours widget ("colors") and, through
// its mode flags, the papers and white-point widgets derived from it.
//
// Loading: a shared pass (company 0) lists the libraries every company sees, a company
// pass (only for a company above 0) those of the widget's company, then the server
// preferences; their answer builds the panel and shows the window. Every request names
// the widget and its request number, so two colour widgets asking at once each get their
// own answer. Names and values the server sends travel Base64-encoded in the panel's rows
// and actions and are decoded where the commands arrive.
#pragma once

#include "foundation/qorGeometry.h"
#include "qor_overdraw/qorListRowRecipe.h"
#include "qor_overdraw/qorUIGroup.h"
#include "server/qorProofImage.h"
#include "widgets/LabEditWindow.h"
#include "widgets/libraryListWidget.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class LabEditWindow;
class qorUIObjectComboBox;
class qorUIObjectListView;
class qorUIObjectWhitePointWheel;
class uiBuilder;

// "?" becomes "_why_", the single quote "`" and "&" "_and_"; everything else is kept.
std::string fixString4Server(const std::string& s);

class colorsListWidget : public libraryListWidget, public labEditOwner {
public:
    static constexpr const char* kPageName = "colorsOnly";

    explicit colorsListWidget(std::shared_ptr<qorViewerInstance> instance);
    ~colorsListWidget() override;

    // Registers the colours widget for the page name "colorsOnly".
    static void installInHost();

    // ---- names ----
    // The name a library is shown by: the server's name without its "__colorLib" or, failing
    // that, its "__paperLib" ending. Only one ending is removed, and a name that is no more
    // than an ending stays whole.
    static std::string libraryName4UI(const std::string& name);
    // The shown name with this widget's ending ("__paperLib" for paper libraries).
    std::string completeLibraryName(const std::string& name) const;
    // "<company>/<library>" for a company above 0, else the library alone.
    std::string currentLibrary4API() const;
    bool doesColorLibBelongToCurrentCompany(const std::string& name) const;
    bool doesColorLibBelongToSharedList(const std::string& name) const;
    // The server version's first two characters against "7B" (shared libraries) and "7C"
    // (the single-colour Lab query); false for a version shorter than three characters.
    static bool serverSupportsSharedColors();
    static bool serverSupportsAsyncLABValue();
    bool isServerAdminModeEnabled() const;

    // A row value as the panel carries it, and back.
    static std::string rowValue(const std::string& text);
    static std::string rowText(const std::string& value);

    // ---- server data ----
    void term() override;
    void getAsyncData(bool firstLoad) override;
    void getAsyncDataReturn(const std::string& answer) override;
    void reloadData() override { reloadData(false); }
    void reloadData(bool firstLoad) override;
    void getAsyncServerPrefsData();
    void getAsyncServerPrefsDataReturn(const std::string& answer);
    void getAsyncCompaniesXmlReturn(const std::string& xml);
    void setCompanies(const std::vector<qorCompany*>& companies);
    void detectCurrentDisplay() override;
    void resizeUI(int32_t width, int32_t height) override;

    // ---- panel ----
    void buildUI() override;
    void doUpdate() override;
    bool done() override { return mColorFilesToUpload.empty(); }
    void setProgressValue(int percent, const std::string& name) override;
    virtual bool isSubstrateMode() { return false; }
    virtual void updateListView(const std::shared_ptr<qorUIObjectListView>& list, int32_t ignored, int32_t rowHeight,
                                bool unused1, bool unused2);
    bool isWidgetMaximized() override { return mMaximized; }
    void createContextMenu(int32_t x, int32_t y) override;
    void closeContextMenu() override;
    void updateLibsCombo(const std::shared_ptr<qorUIObjectComboBox>& combo, int32_t ignored, int32_t rowHeight,
                         bool unused);
    bool isColorLibraryEditable() const;
    bool isPaperLibraryEditable() const;
    void enableLibraryCreateButton(bool on);
    // CREATE of the new-library dialog; null without the dialog.
    std::shared_ptr<qorUIObject> createButton() const;
    void determineCurrentCompanyId();
    void determineCurrentLibraryName();
    // The colour rows of a library text (Base64 of "list" with "p" elements n, c, o): the
    // names, their row values and their swatch tags, in list order.
    static void libraryRows(const std::string& libraryText, std::vector<std::string>& texts,
                            std::vector<std::string>& values, std::vector<std::string>& tags);
    // The same rows as the list keeps them: a record each, with no row object.
    static void libraryRecords(const std::string& libraryText, qorListRecords& records);
    // What every colour row is built from besides its texts.
    static qorListRowRecipe colourRowShape(int32_t rowHeight);
    // The texts of the colour list's rows ("" when the list is absent).
    std::vector<std::string> colourRowTexts() const;
    std::vector<std::string> colourRowValues() const;

    // ---- commands ----
    bool dispatchAction(const std::string& command, const std::vector<std::string>& args) override;
    void changedLibrarySelection(const std::string& name);
    void showCreateEmptyColorLib(bool show);
    void Library_Name_Edited();
    void createEmptyColorLib();
    // Opens (or closes) the Lab entry for a new colour or paper; while there is no library
    // to put it in, the new-library dialog opens instead.
    void showCreateLabColor(bool show);
    void createLabColor();
    void showCreateColor(bool show);
    // The wheel's SHOW UI toggle, for the colour wheel as for the white-point wheel.
    void toggleWheelUI();
    void removeSelectedColorFromLibrary();
    void removeSelectedLibrary();
    void addSelectedLibrary();
    void measureColor();
    void uploadNextColorFile();
    void browse4Colors(bool unused);
    void geCurrentColorSelection(std::string& library, std::string& color, float lab[3]);
    void getAsyncColorLABValueReturn(const std::string& answer);
    // The failed upload's end: the queue emptied, the progress bar hidden, Cancel off.
    void colorFileUploadFailed();

    // The parts the papers, white-point and profile-choice forms of the widget fill in;
    // the colours widget shows none of them.
    virtual void showCreateWhitePoint(bool, bool) {}
    virtual void showSelectProfile(bool) {}
    virtual void showSelectProfileOption(bool) {}
    virtual void showSubstrateInfo(bool) {}
    virtual void updateColorPatch(qorVector3, bool) {}

    // ---- labEditOwner ----
    std::shared_ptr<qorLayerMaster> labLayerMaster() override { return mLayerMaster; }
    bool appendLabToName() override { return mAppendLabToName; }
    void setAppendLabToName(bool on) override { mAppendLabToName = on; }
    bool colorsMode() override { return mColorsMode; }
    const float* colorLab() override { return mColorLab; }
    const float* whitePointLab() override { return mWhitePointLab; }

    // Who asks before a library or colour is deleted on the server; replaceable for tests.
    static bool (*sConfirm)(const std::string& title, const std::string& message);
    // Opens the Lab entry window; replaceable for tests (which have no FLTK display).
    static LabEditWindow* (*sOpenLabWindow)(const qorRect& ownerWindow, std::vector<std::string> existingNames,
                                            std::string addAction, std::string cancelAction,
                                            std::shared_ptr<labEditOwner> widget);

    // ---- data ----
    std::string mLibrariesComboId;
    std::string mColorsListId;
    std::string mProfilesListId;
    std::vector<qorCompany> mCompanies;
    int32_t mCompanyId = -1;
    std::string mCurrentLibrary;
    std::vector<std::string> mColorFilesToUpload;
    std::vector<std::string> mSubstrateFilesToUpload;
    std::string mUploadingColorFile;
    std::string mUploadingSubstrateFile;
    std::map<std::string, std::string> mLibraryData;
    std::vector<std::string> mCompanyLibraries;
    std::vector<std::string> mSharedLibraries;
    bool mSharedPassPending = false;
    bool mSharedPassDone = false;
    bool mPaperLibraries = false;
    bool mCompanyChanged = false;
    bool mColorsMode = true, mPapersMode = false, mWhitePointMode = false;
    float mWhitePointLab[3] = {100, 0, 0};
    float mColorLab[3] = {100, 0, 0};
    bool mWheelUIVisible = true;
    bool mProfileChoiceMode = false;
    std::string mSubstrateIconPath;
    LabEditWindow* mLabWindow = nullptr;
    bool mAppendLabToName = true;
    // The server-administrator view, and whether the data request in flight is the first load.
    bool mServerAdminMode = false;
    bool mAsyncRequest = false;
    int32_t mCurrentDisplay = 0;

protected:
    std::shared_ptr<colorsListWidget> selfColors()
    {
        return std::static_pointer_cast<colorsListWidget>(shared_from_this());
    }
    std::string updateTextA() const;
    std::string updateTextB() const;
    // A hidden overlay asking for a name: a box of the given width centred in the window with
    // its title, the name field and two buttons (the first is the one the name enables).
    struct nameDialog {
        std::string id, title, editCallback, changedCallback;
        int width = 300;
        int titleY = -47, fieldY = -16;
        std::string okId, okAction, okLabel, cancelAction;
        int okX = 60, cancelX = -30;
    };
    static void addNameDialog(uiBuilder& builder, const nameDialog& d);
    void addNewLibraryDialog(uiBuilder& builder);
    void addNewLabDialog(uiBuilder& builder);
    void buildColorWheelUI(uiBuilder& builder);
    // The papers and white-point forms add their wheel, buttons and dialogs here.
    virtual void buildModeUI(uiBuilder&) {}
    void resizeWhitePointWheel();
    qorRect wheelRect() const;
    std::string selectedLibrary() const;
    // Whether the selected library is one the user may change: none of `readOnly`.
    bool isLibraryEditable(const std::vector<std::string>& readOnly) const;
    void parseColorLibs(void* spotlibs);
    // The end of a data pass: its first load asks for the server preferences (whose answer
    // builds the panel), a later one fills the lists again, `reselect` choosing the current
    // library once more.
    void endDataPass(bool reselect);
};
