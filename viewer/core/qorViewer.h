// The viewer of one proof window: the layout canvas of the window plus what the proof
// needs around it — the stored configuration, the proof's parameters, the side panels and
// other UI groups, the state shared by panels, tool bar, dialogs, printing and
// calibration, and the sequence that closes a proof and ends the session.
#pragma once

#include "app/qorHostedViewer.h"
#include "Profiling/xyz.h"
#include "foundation/qorMutex.h"
#include "server/email.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorViewerCommands.h"
#include "viewer/core/qorViewerConfig.h"

#include <cstdint>
#include <functional>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class qorChannelsPanel;
class qorInfoPanel;
class qorObjectView;
class qorMeasPanel;
class qorPrintProcess;
class qorNoteItem;
struct qorNoteRowRecipe;
struct qorListItemEntry;
class qorServerPrefs;
class qorSplineEditorDialog;
class qorNotesListPanel;
class qorProofSignoff;
class qorSignoffItem;
class qorSignoffsListPanel;
class qorProofNote;
class qorProofImage;
class qorProofNoteBase;
class qorThumbnailBar;
class qorUIObjectThumb;
class qorTimer;
class qorUIObjectsLayer;
class qorUIGroup;
class qorUIObjectComboBox;
class profilesUploadHelper;
class qorPermissions;
class qorViewerEmail;
struct qorNotesState;
struct qorSignoffsState;
struct qorPrintingState;
struct qorCalibrationState;
struct qorCalibrationStatus;
struct qorPanelsState;
struct qorToolbarState;
struct qorMeasurementState;

// The user's measurement units.
struct qorUserServerPrefs {
    std::string mUnits = "Pixels";
};

class qorViewer : public qorImagesLayout, public qorHostedViewer {
public:
    // The six side panels, by group id.
    static const std::vector<std::string> kPanelIds;

    explicit qorViewer(std::shared_ptr<qorViewerInstance> instance);
    ~qorViewer() override;

    // Makes the runtime host create viewers of this kind.
    static void installInHost();
    std::shared_ptr<qorViewer> self();

    // ---- overrides of the layout's hooks ----
    void selectImgById(const std::string& id) override;
    void selectImg(std::shared_ptr<qorImg> img) override;
    void layoutChanged() override;
    void selectedImageChanged() override;
    void fittedImageRescaled(const std::shared_ptr<qorImg>& img) override;
    void refreshCurrentPanel() override;
    qorViewerConfig* getConfig() override { return &mConfig; }
    void disableAllTimers() override {}
    void paintGL() override;
    void mouseEvent(int event, int x, int y, int a, int b) override;
    void keyEvent(int key) override;
    bool escapePressed() override;
    // False when the proof requires calibration and a configured display's status says it
    // is not calibrated (calibration/calibrationStatus.cpp).
    bool isCalibrated() override;
    void closeAllEditing() override;
    virtual bool openProof();

    // ---- what the runtime host calls ----
    void initFromParams(std::shared_ptr<qorViewerParams> params) override;
    void deleteSomeCachedFilesAtStartup() override;
    void closeProof() override;
    void terminateSession() override;
    void saveSettings() override;
    void endCalibrationRun() override;
    void destroyDesktopView() override { qorImagesLayout::destroyDesktopView(); }
    bool isMinimized() const override { return mMinimized; }
    void restoreViewer() override;
    bool makeCurrentContextGL() override { return qorImagesLayout::makeCurrentContextGL(); }
    void setNeedsDisplay() override { qorImagesLayout::setNeedsDisplay(); }
    void postUpdateTriggers() override { qorImagesLayout::postUpdateTriggers(); }
    void beforeResetColorSpace() override;
    void resetColorSpace(int value) override;
    void afterResetColorSpace() override;
    bool toolbarCheck(const std::string& command, const std::vector<std::string>& args, void* data,
                      int64_t number) override;
    void togglePanel(const std::string& name, bool force) override;
    void setEnableUpdateCalibration(bool enable) override;
    std::shared_ptr<qorViewerParams> viewerParams() const override { return mViewerParams; }
    const qorServerPrefs* serverPrefs() const override;
    std::shared_ptr<qorProofImage> currentProofImage() const override { return mCurrentProofImage; }
    void applyProofUpdate(qorViewerParams& fresh) override;
    std::shared_ptr<qorLayerMasterCore> layoutMaster() const override;
    void setReadOnlyParams(std::shared_ptr<qorViewerParams> params) override
    {
        mReadOnlyViewerParams = std::move(params);
    }
    bool acceptsNotesUpdate() const override;
    void notesUpdated() override;
    // Shows the markups of the item's notes on it once its overlay is set up.
    void applyMetadata(std::shared_ptr<qorImg> img) override;
    // Takes the notes' markups off an image item (a print without markups).
    void clearNoteMarkups(const std::shared_ptr<qorImg>& img);

    // ---- print processes (printing/qorViewerPrintProcess.cpp) ----
    // The curve blob of an image from its proof image's print process: the whole-image
    // curve, then one curve per channel in channel order.
    void createPrintProcessBlob4Image(const std::shared_ptr<qorImg>& image, std::string& blob);
    // Hands a blob's curves to an image; a blob other than the one its rendered tiles were
    // made with clears its optimised cache.
    static void applyPrintProcessBlobToImage(const std::shared_ptr<qorImg>& image, const std::string& blob);
    void applyPrintProcessToImage(const std::shared_ptr<qorImg>& image);
    // Sends the current image, once set up, back through its print-process step.
    void applyPrintProcessToCurrentImage();

    // ---- printing (printing/) ----
    // The print dialog (printDialog.cpp): built from the options, read back into them
    // when printing starts; its fields' handlers.
    void openPrintDialog();
    void printCollectOptions();
    bool getPrintCheck(const std::string& id);
    std::string getPrintRadio(const std::string& id);
    std::string getPrintText(const std::string& object, const std::string& field);
    std::string getPrintPaper();
    // The text of a text field of an object of a group; empty when one is missing.
    std::string getTextValue(const std::string& group, const std::string& object, const std::string& field);
    void setEnablePrintPagesFromTo(bool allPages);
    void setEnablePrintTitleEditing(bool enable);
    void printFromPageChanged(const std::string& base64);
    void printToPageChanged(const std::string& base64);
    void printTitleChanged(const std::string& base64);
    void cancelPrint();
    // The print job and its report (printJob.cpp).
    void printJob();
    void exportPrintableHTML();
    std::string exportPrintableImagePages();
    std::string exportPrintableAnnotationsReport();
    std::string exportPrintableApprovalsReport();
    void openPrintFile();
    // The per-user folder of the report and its pictures, ending in "/", created.
    static std::string printFolder();
    // The print bar and the page rendering (printBar.cpp).
    std::shared_ptr<qorUIGroup> createPrintBar();
    static std::string makeThumb4PrintObjectXML(const std::string& picture, const std::string& name, int32_t x,
                                                int32_t y, int32_t width, int32_t height, int32_t fileId,
                                                int32_t pageNumber);
    void setThumbProgress(int32_t index, int32_t value);
    // The progress a page thumbnail shows; -1 without the thumbnail.
    int32_t thumbProgress(int32_t index);
    void setThumbPrintCompleted(int32_t index);
    void readyPrint(int32_t index);
    void printPageDone(int32_t index);
    void releasePrintImg();
    // A job whose report or page picture cannot be written ends without opening anything:
    // the report of the job before is put back, and the user told what failed and why.
    void printWriteFailed(const std::string& what, const std::string& path, int cause, bool reportReplaced);
    // The job's pictures are all written: the report of the job before is let go.
    static void dropPreviousPrintReport();
    // Download for print (download4Print.cpp).
    void download4Print();
    void updateProfileCombos4Print();
    void sourceProfiles4DownloadComboChanged(const std::string& text);
    std::string download4PrintScript() const;
    void download4PrintJob();
    void cancelDownload4Print();
    void download4PrintURLReady(const std::string& address) override;
    // The poll timer fired: the page is asked again.
    void download4PrintPollDue();
    // The page gave no answer to a question for the file in time: the wait ends, the user told.
    void download4PrintAnswerOverdue();
    // Starts the wait for the page's answer to the question just sent for that file.
    void awaitDownload4PrintAnswer();
    void stopDownload4PrintWait();
    void checkDownloadForPrintCompleted(int32_t parentFileId, int32_t proofImageId, int32_t page, int32_t proofId);
    void printDownloadedFile();
    // The print and download dialogs' common parts.
    bool registerPrintTypes(const char* groupType);
    std::pair<int, int> printDialogOrigin(int halfHeight) const;
    std::string printDialogDocument(int x, int y) const;

    // ---- the configuration's fields the spine reads ----
    std::string panelSelected() const;
    void setPanelSelected(const std::string& name);
    bool panelLocked() const;
    bool isFloating() const;
    std::vector<int32_t> configDisplays() const;

    // ---- opening ----
    void loadProofConfig();
    // The window level a new viewer starts at: the top level full screen, the normal
    // level when floating with the proof list hidden.
    void applyStartWindowLevel();
    void setTopLevel();
    void setNormalLevel();
    void initView(bool show);
    // The saved image positions: those of images that left the proof are removed, the
    // others take the image's index in the list; all dropped; restored into the layout
    // (true when at least one was).
    void checkSavedImagePositions();
    void dropSavedImagePositions();
    bool restoreSavedImagePositions();

    // ---- UI groups and objects ----
    std::shared_ptr<qorUIObjectsLayer> ui() const;
    // Whether that user name is the signed-in user's (never without the server's parameters).
    bool isSignedInUser(const std::string& username) const;
    std::shared_ptr<qorUIGroup> findGroup(const std::string& id) const;
    // The group of that id as the panel class it is made as; null without a layer master or
    // when the group is none of that class.
    template <class Panel>
    std::shared_ptr<Panel> panelNamed(const std::string& id) const
    {
        return mLayerMaster ? std::dynamic_pointer_cast<Panel>(findGroup(id)) : nullptr;
    }
    std::shared_ptr<qorUIGroup> createGroup(const std::string& xml, bool addToLayer);
    void removeGroup(const std::string& id, bool flag = false);
    void hideGroup(const std::string& id);
    void setGroupProperty(const std::string& group, const std::string& key, const std::string& value);
    std::string getGroupProperty(const std::string& group, const std::string& key) const;
    void setObjectProperty(const std::string& object, const std::string& key, const std::string& value);
    std::string getObjectProperty(const std::string& object, const std::string& key) const;
    void setUIAction4ViewerCallback(qorLayerMasterCore::ViewerActionCallback callback);

    // ---- side panels ----
    std::shared_ptr<qorUIGroup> getCurrentPanel() const;
    void removePanels();
    void showPannelFrame4(const std::string& name);
    void createInfoPanel();
    void createMeasPanel();
    void createChannelsPanel();
    // Keeps the input window up in a pane of the channels panel (the effects box's name, a
    // cell of the ink pane's curve grid), with what is typed, for the panel built next in its
    // place; that panel opens it again over the same image.
    void holdChannelEditing();
    void resumeHeldChannelEditing(const std::shared_ptr<qorChannelsPanel>& panel);
    // Drops it: another panel takes the channels panel's place.
    void dropHeldChannelEditing();
    void createNotesListPanel();
    void createSignoffsListPanel();
    // Keeps the sign-offs panel's open entry form for the panel built next in its place.
    void holdSignoffForm();
    // Keeps the notes panel's note in editing, with what is typed, for the panel built next
    // in its place.
    void holdNoteEditing();
    void resumeHeldNoteEditing(const std::shared_ptr<qorNotesListPanel>& panel);
    // The markup of the note in editing, as drawn on the image item's markup layer, held for
    // the markups built again from the notes; and put back there once the item has its layer.
    void holdEditedMarkupOf(const std::shared_ptr<qorImg>& img);
    void restoreHeldMarkup(const std::shared_ptr<qorImg>& img);
    // The held markup of the row's note, its image item not set up yet, stored with the note.
    void takeHeldMarkupInto(qorNoteItem& row);
    void createFXPanel();
    void createPlaceholderPanel(const std::string& id);

    // ---- the measurement panel (measurement/) ----
    // The open measurement panel; null without a layer master or when it is not open.
    std::shared_ptr<qorMeasPanel> getMeasPanel() const;
    // Disconnects and forgets the panel's sensor (before a display calibration); nothing
    // when the panel is not open.
    void unselectSensorInMeasPanel();
    // The result pane of a finished certification run (measurement/measReport.cpp).
    void createCertificationReportPane();

    // ---- the channels panel (panels/channelsPanel.cpp) ----
    // The open channels panel; null when there is none.
    std::shared_ptr<qorChannelsPanel> getChannelsPanel() const;
    // The open effects panel (its rows have the channel rows' form); null when none.
    std::shared_ptr<qorUIGroup> getFXPanel() const;
    // Shows a channel's effect toggle ("fx") down or up: in its row of the channels panel,
    // or of the effects panel while the channels panel is not open.
    void showChannelFxToggle(int32_t index, bool on);
    // The row elements of the current image's channels, from `startY` down.
    std::string buildChannelItemsString(bool unused, int32_t startY);
    void refreshChannelNamesAndColors();
    void refreshSimulationWarning();
    void toggleChannel(int32_t index);
    void toggleEditChannelOpacity100(int32_t index);
    void toggleSelectChannelMetallic(int32_t index);
    void toggleOpacityChannel(int32_t index);
    void moveChannelUp(int32_t index);
    void moveChannelDown(int32_t index);
    // One channel's state to the server; a failure comes back as "webServiceFailed".
    void updateChannelVisibilityServer(const std::string& channelName);
    void updateChannelOpacity100Server(const std::string& channelName);
    void updateChannelFxServer(const std::string& channelName);
    // The proof image's stored lists into the current image item (its ready step).
    void updateChannelsVisibility();
    void updateChannelsOpacity100();
    void updateChannelsFx();
    void enableChannelsPanelDone(bool enabled);
    void afterDeletedImageCache();
    // A server call the page reports as failed: the operation (Base64) and what it was
    // about, told to the user as a toast.
    void webServiceFailed(const std::string& base64Operation, const std::string& base64Subject);
    // A failure told to the user: a red toast at the top of the view.
    void showErrorToast(const std::string& text);
    // ---- the panes under a channel row (panels/channelInfoPane.cpp, editColorPane.cpp,
    // channelMeasurePane.cpp, qorEditColorArea.cpp) ----
    void showChannelInfo(int32_t index);
    void channelInfoProcessSelected(const std::string& text);
    void flexoCurveCellEdited(int32_t cell, const std::string& base64Text);
    void saveChannelInfo();
    void cancelChannelInfo();
    void showEditColor(int32_t index);
    void showChannelMeasure(int32_t index);
    void measureChannelMeasure();
    void cancelChannelMeasure();
    void sourceMeasurePluginCombochangedTo(const std::string& name);
    void browseMeasFolder();
    // The colour edit area's description, `width` units wide.
    std::string makeColorEditAreaGroup(int32_t width);
    void selectedColorInAreaGroup(const std::string& colourText);
    void LSlider();
    void cancelChannelEditColor();
    void saveChannelEditColor();
    void applyChannelEditColor();
    static qorViewerCommands editColorAreaCommands(); // panels/qorEditColorArea.cpp
    // The panes under channel rows are not opened again at the next panel build.
    void forgetOpenChannelPanes();
    // What a panel build starts in the panes' and spot libraries' subsystems: the first step
    // of the library manifest downloads, and the reopening of a channel's measure or
    // edit-colour pane. Those subsystems install their operations here; until then a build
    // asks for nothing.
    struct ChannelsPanelSteps {
        std::function<void(qorViewer&)> downloadObsoleteSpotsManifest;
        std::function<void(qorViewer&, int32_t)> showChannelMeasure;
        std::function<void(qorViewer&, int32_t)> showEditColor;
    };
    static ChannelsPanelSteps sChannelsPanelSteps;
    // ---- library manifests (panels/libraryManifests.cpp) ----
    // One step each of the spot, paper and substrate chains: the local copy of one
    // manifest below the server folder is fetched when missing, then the step's follow-up
    // action runs (also after a failed download: the manifest then counts as empty).
    void downloadObsoleteSpotsManifest();
    void downloadDefaultSpotsManifest();
    void downloadCompanySpotsManifest();
    void downloadObsoletePapersManifest();
    void downloadDefaultPapersManifest();
    void downloadCompanyPapersManifest();
    void downloadDefaultSubstratesManifest();
    void downloadCompanySubstratesManifest();

    // ---- the spot-library picker (panels/spotLibraryPicker.cpp) ----
    void removePantoneCombo();
    // Reads the library file of that value into the picker's list.
    void channelsPanelSetPantonesList(const std::string& value);
    void channelsPanelClearPantonesList();
    void pantoneSearch(const std::string& text64);
    // Places the picker's bar at a vertical view position (negative: where it was).
    void resizePantoneCombo(int32_t y);
    // As resizePantoneCombo, but an open pane under a row may push the bar past the lowest
    // place a drag may take it (the list then shrinks, down to one row in a short window).
    void placePantoneCombo(int32_t y, bool pastDragLimit);
    // The combo's choice: the library value, and whether the list is cleared first.
    void pantoneLibraryChosen(const std::string& value, bool clearFirst);

    // ---- library colours on spot channels (panels/spotNames.cpp) ----
    static std::string makeFloatingPantoneListItemObjectXML(const std::string& name, const std::string& info,
                                                            const std::string& swatchColor,
                                                            const std::string& backgroundColor,
                                                            const std::string& textColor, int32_t swatchWidth,
                                                            const std::string& tooltip, int32_t x, int32_t y,
                                                            int32_t width, int32_t height);
    // Gives channel row i the colour's name ("name*library") and swatch.
    void validateFloatingColor(int32_t index, const std::string& nameAndLibrary, float red, float green, float blue);
    void applyChannelNameChanges();
    void revertChannelNameChanges();
    // The page's answer that the names are stored.
    void spotsUpdatedReturn() override;
    void refreshChannelsNames();
    // The set-up's wait for the page's answer: true once it came, or once the wait has
    // lasted sSpotsAnswerTimeoutMs (the user is then told, and the set-up goes on).
    bool spotsUpdateWaitOver();
    // Ends a wait whose time is up, whoever waits (the view's paint checks it, and asks
    // for the next loop's paint while the wait lasts); true when the time was up.
    bool checkSpotsAnswerTimeout();
    // Deletes the cached files of a proof image's location (core/imageCacheClearing.cpp);
    // keepTiles keeps the downloaded tiles. The selected image is set up again.
    void clearImageCache(const std::string& imageLocation, bool keepTiles);
    static int64_t sSpotsAnswerTimeoutMs;
    static std::function<int64_t()> sSpotsClock;
    // An apply or revert sent to the page whose answer the set-up still waits for.
    bool spotsUpdatePending() const;
    void startSpotsAnswerWait();

    // Neighbours the channels panel calls, in their least form.
    // One step of the spot adaptation (measurement/spotAdaptation.cpp); the queued
    // "updateSpotColor(i)" runs the next one with the callback the run started with.
    void updateSpotColor(int32_t index);
    void updateSpotColor(int32_t index, void (*callback)(void*, const qorVector3&), void* data);
    // The adapted Lab into the adapted-Lab file, then the server steps that store it
    // (measurement/spotAdaptationFile.cpp); the page calls back after each step.
    void storeAdaptedLAB(const std::string& spotLabel, const std::string& profileAddress, const LABCol& lab);
    void colorLibUpdatedReturn() override;
    // Server steps the page has not answered for the time-out go back to idle; true then.
    bool checkAdaptServerStepsTimeout();
    // Drops an image's rendered results and keeps every download.
    void clearImageCacheOnlyRendered(const std::string& imageLocation);

    // ---- the effects panel and the channels' effects (fx/fxPanel*.cpp) ----
    // The 3-D view of the current image item; null when there is none.
    std::shared_ptr<qorObjectView> currentObjectView() const;
    // The metallic-effect rows of the panel from the running offset `y` on (26 apart): their
    // objects and their labels.
    void buildChannelFxControlsString(const std::string& group, int32_t top, int32_t& y, std::string& objects,
                                      std::string& labels);
    static std::string getY(int32_t value);
    void updateFxCurveSlider();
    void updateFxSpotGlossSlider();
    void updateFxSpotOpacitySlider();
    void enableFXPanelDone(bool enabled);
    // The environments of the effects database and of the cache into the panel's list.
    void parseEnvironments();
    // Whether an environment of that name can be read in the database or in the cache.
    bool checkEnvironmentExists(const std::string& name) const;
    // The channel effects commands of the channels panel's effects box.
    void updateFxCombo();
    void sourceFxCombochangedTo(const std::string& base64Name);
    void channelInfoFXSelected(const std::string& label);
    void channelInfoFXEditTypeSelected(const std::string& label);
    void fxEditOpacitySlider();
    void fxEditGlossSlider();
    void fxEditEmbossSlider();
    void saveChannelFXInfo();
    void currentChannelInfoFXUpdated();
    // A row's effect, a channel's colour and the visible channels to the 3-D view.
    void updateFxObjectParameters(int32_t index);
    void updateFxObjectColor(int32_t index);
    void updateFXChannelsVisibility();
    // The side panel switched between "fx" and "infos": the 3-D view starts from its defaults.
    void fxPanelSwitched();
    // A channel chosen for (or freed from) metallic editing: the 3-D view and the panel's
    // metallic controls follow.
    void fxMetallicChannelChanged(int32_t index, bool on);
    static qorViewerCommands channelFxCommands(); // panels/fxChannelCommands.cpp

    // ---- the info panel (panels/infoPanel.cpp, panels/infoPanelProfiles.cpp) ----
    // The open info panel; null without a layer master or without the group "infos".
    std::shared_ptr<qorInfoPanel> getInfoPanel() const;
    // The info panel's print-process combo, which the print processes fill and lock while
    // a curve is edited; null without the panel or the combo.
    std::shared_ptr<qorUIObjectComboBox> getPrintProcessCombo() const;
    // One label's description (no id attribute for an empty id); the group is not used.
    static void makeLabelString(const std::string& id, const std::string& group, int32_t y, const std::string& text,
                                std::string& out);
    // One combo row: the combo at y top + row, its label 4 above the row.
    static void makeComboString(const std::string& id, const std::string& group, int32_t top, int32_t row,
                                const std::string& labelText, const std::string& labelId, const std::string& action,
                                bool colorTags, bool progressBar, bool searchField, std::string& comboOut,
                                std::string& labelOut, bool visible, const std::vector<std::string>* items = nullptr,
                                const std::vector<std::string>* tags = nullptr);
    // Fills the three profile combos of the info panel, else of the effects panel.
    void updateProfileCombos();
    // Shows or hides the scanner-profile combo and sets its label's text and colour.
    void enableScanCombo(bool show, bool needsProfile);
    // The image item's scanner check; the current image's result reaches the info panel.
    void checkScan2CMYKStatus(const std::shared_ptr<qorImg>& img, bool clearTiles);
    void sourceProfilesComboChanged(const std::string& value);
    void scanProfilesComboChanged(const std::string& value);
    void simProfilesComboChanged(const std::string& value);
    // Each commit sends its field for the current proof image and, when the page took the
    // update and apply is set, changes the image; an update the page did not take changes
    // nothing and the user is told which field.
    void commitSourceProfile(const std::string& id, bool apply);
    void commitScanProfile(const std::string& id, bool apply);
    void commitSimProfile(const std::string& id, bool apply);
    void commitRenderingIntent(const std::string& intent, bool apply);
    // The user's rights the info panel's combos follow.
    bool canEditSourceProfile() const;
    bool canAssignSimProfile() const;
    // An update of the current proof image the page did not take: the user is told.
    void notifyUpdateNotSent(const std::string& field);
    // ---- papers and substrates of the info panel (panels/infoPanelPapers.cpp) ----
    // A paper chosen (its name in Base64): its Lab colour is asked of the server.
    void papersComboChanged(const std::string& base64Name);
    // A substrate chosen ("name|folder" in Base64).
    void substratesComboChanged(const std::string& base64Data);
    // The server's Lab answer (Base64, possibly quoted): the pending paper is committed;
    // an answer without three numbers commits nothing, gives the combo back the image's
    // paper and tells the user. An answer that comes when none is awaited is ignored.
    void getAsyncColorLABValueReturn(const std::string& answer);
    // The Lab request failed or was not answered in time: the same as a bad answer.
    void paperLabRequestFailed(const std::string& text);
    // Ends the wait after sPaperLabAnswerTimeoutMs (30 s; LUMIVANE_PAPER_LAB_TIMEOUT_MS).
    void checkPaperLabAnswerTimeout();
    static int64_t sPaperLabAnswerTimeoutMs;
    // Send the paper or substrate choice of the current proof image and, when the page
    // took it and apply is set, give it to the image.
    void commitPaper(const std::string& name, const std::string& colorData, bool apply);
    void commitSubstrate(const std::string& name, const std::string& folder, bool apply);
    static qorViewerCommands papersCommands(); // panels/infoPanelPapers.cpp
    // ---- the profiles upload helper (panels/profilesUploadHelper.cpp) ----
    // Drops the current helper and, for a group, makes one for that group's combo with
    // the open proof's profiles.
    void createProfilesUploadHelper(const std::shared_ptr<qorUIGroup>& group, const std::string& comboId);
    // "[Choose Profile...]" in the combo of that group: a helper for it, the file chooser
    // and the first upload. Nothing without the group.
    void startProfilesUpload(const std::string& groupName, const std::string& comboId);
    // An uploaded profile joins the open proof's list and the combos, and is copied into
    // the local profile cache as "<ProfileID>.icc" when there is a current image.
    void cacheProfileAndAddToList(int32_t profileId, const std::string& path);
    // Selects the profile in the combo of that group and commits it like a user's choice.
    void selectProfileUIandSet(const std::string& groupName, const std::string& comboId, int32_t profileId);
    std::shared_ptr<profilesUploadHelper> profilesUploadHelperNow() const;
    // Neighbours the info panel calls, in their least form.
    void enableInfoPanelDone(bool enabled);
    // Shows the quick notification "Image Locked".
    void notifyImageLocked();
    // A quick notification of the viewer's notices (locked, not calibrated, a right missing)
    // by the pointer.
    void notifyAtPointer(const char* text);
    // Whether effects are available to the user: right 53 and the effects database folder.
    bool FXenabled4User() const;
    // ---- print processes of the info panel (printing/qorViewerPrintProcess.cpp) ----
    // Fills "printProcessesCombo" (item data in Base64) and selects the image's process;
    // enabled only for a user who may edit source profiles while the editor is closed.
    void populatePrintProcessCombo();
    // Gives the combo the context menu of its processes: "Duplicate Process", and for a
    // process the user may change "Edit Process" and "Delete Process".
    static void addPrintProcessContextMenu(qorUIObjectComboBox& combo);
    // The combo's items: the proof's default entry, the stored processes and, for a user
    // who may edit, the editor's entries.
    void buildPrintProcessComboArray(std::vector<std::string>& labels, std::vector<std::string>& data,
                                     std::vector<std::string>& styles, bool allowNew, bool allowEdit);
    // The combo's choice (Base64 of the process name): the editor entries open the editor,
    // any other commits the process.
    void printProcessesCombochangedTo(const std::string& base64Name);
    // Makes the named process the current image's ("_ProjectDefault_": the proof's
    // default), sends it to the server and, with refresh, renders the image again.
    virtual void commitPrintProcess(const std::string& name, bool refresh);
    // Whether a print process is being edited (the printing's state): the thumbnails take no
    // press meanwhile.
    bool editingPrintProcess() const;
    // The process a cancelled duplicate or edit gives the image back.
    void setFlexoProcessToRestore(const std::string& name);
    // Copies the stored process's curve of the channel ("*": every channel) into the
    // process; a channel that equals its reference curve keeps none of its own.
    void initProcessChannelDataFromServerObject(qorPrintProcess& process, const std::string& channel);

    // ---- the curve editor (printing/printProcessEditor.cpp) ----
    void showEditPrintProcess(bool rename);
    std::shared_ptr<qorSplineEditorDialog> createSplineEditor();
    void createSplineEditorBar(const std::vector<std::string>& channels, const std::string& title, const std::string& x,
                               const std::string& y, int32_t width, int32_t height, bool flag);
    std::shared_ptr<qorSplineEditorDialog> findSplineEditor() const;
    // The curve a channel follows: "Spots" for a spot channel of the current image, else "All".
    std::string getRefCurveName4Channel(const std::string& channel) const;
    // The editor's commands (overridable, so the dispatcher's order can be watched).
    virtual void freeSplineEditor();
    virtual void toggleFlexoCurveLookLinear();
    virtual void toggleAutoApplyFlexoCurve();
    virtual void applyFlexoCurve(bool refreshImage);
    virtual void editFlexoProcessValueDone();
    virtual void editFlexoProcessPercentageStart(int32_t index);
    virtual void editFlexoProcessValueCancel();
    virtual void linearizeFlexoCurve();
    virtual void linearizeCurrentFlexoCurve();
    virtual void flexoEditorChannelsSelectionChanged(const std::string& channel, bool reset);
    virtual void flexoResetChannelPressed(const std::string& channel);
    virtual void selectFlexoChannel(const std::string& channel);
    void resetFlexoCurve(const std::string& channel);
    void updateAllLabel();

    // ---- process management (printing/printProcessManagement.cpp) ----
    virtual void renameFlexoProcessStart();
    virtual void renameFlexoProcessDone();
    virtual void deleteCurrentFlexoProcess();
    virtual void deleteFlexoProcess(const std::string& name);
    virtual void duplicateFlexoProcess(const qorPrintProcess& process);
    void duplicateCurrentFlexoProcess();
    virtual void editFlexoProcess(const std::string& name);
    virtual void cancelFlexoProcessEdit();
    virtual void uploadFlexoProcess2Server();
    void renameProcessAndUpdate(const std::string& newName);
    void printProcessUpdateComboNameOnly(const std::string& name);
    // The server preferences the management changes.
    qorServerPrefs* editablePrefs();
    // ---- the notes panel (notes/notesPanel.cpp) ----
    // The open notes panel; null without an overlay or when it is not open.
    std::shared_ptr<qorNotesListPanel> getNotesPanel() const;
    // The UI description of a note's row.
    std::string makeNoteStringFromProofNote(const qorProofNote& note);
    // What that description is written from, taken now (the text, the date as shown, the
    // author, the rights): a long panel writes a row's description when the row is built.
    qorNoteRowRecipe noteRowRecipe(const qorProofNote& note);
    // How a note's author is shown: "Me" for the signed-in user, else first and last name,
    // else the user name.
    std::string noteAuthorLabel(const qorProofNote& note) const;
    // The shape colour from the signed-in user's first markup (with items) on the image.
    void selectNotesColorFromCurrentImage();
    void notesUsersComboSetShow(bool show);
    // Ends the editing of every row of the open notes panel (a changed note is saved).
    void uneditAllNotes();
    // Whether a press at the window point takes an item of the markup of the note in editing
    // on the selected image, to move, resize or delete it: that note stays open for the change.
    bool pressTakesMarkupInEditing(int x, int y);
    // ---- the note commands (notes/notesCommands.cpp) ----
    // A new note (parent -1) or reply, sent to the page; its row comes with the server's id.
    void newNote(int32_t parentId);
    void replyToNote(const std::string& noteId);
    // Opens a note's row for editing, or closes it when it is open.
    virtual void editNote(const std::string& noteId, bool flag);
    void doneEditingNote(const std::string& noteId);
    // Asks before a note and its replies are deleted; the answer runs deleteNoteConfirmed.
    void deleteNote(const std::string& noteId);
    void deleteNoteConfirmed(const std::string& noteId);
    // Stores a note's typed text (Base64) locally; the server has it when editing ends.
    virtual void updateNoteField(const std::string& noteId, const std::string& base64Text);
    void setNoteDirty(const std::string& noteId);
    // The open panel's row of a note of the current image; null otherwise.
    std::shared_ptr<qorNoteItem> findNote(const std::string& noteId);
    virtual void noteColorPicked(const std::string& colour, bool apply);
    void applyColorToCurrentImageMarkups();
    void selectNoteWithIDandCenter(const std::string& noteId);
    // The users filter's choice, its value in Base64.
    void notesUsersComboChanged(const std::string& base64Value);
    // The server's id for a new note: renumbered; the row opened as it was made takes the id
    // with what was typed or drawn in it, or, without one, its row is made, selected and opened.
    void assignProofNoteID(qorProofNote& note, int32_t id) override;
    // A new note's row in the open panel listing its image, made, selected and opened for
    // typing.
    void openNewNoteRow(qorProofNote& note);
    // Gives up the notes whose server ids have not come by `now` (media clock seconds).
    void checkPendingNoteIds(double now);
    // Starts the watch over the additions (notes and sign-offs) waiting for their ids.
    void watchPendingIds();
    // The notes refresh watcher: one timer asking the page for the current image's notes.
    virtual void stopAnnotationsUpdateWatcher();
    virtual void startAnnotationsUpdateWatcher(int64_t periodMs);
    void toggleNotesRefresh();
    void stopNotesRefresh() { stopAnnotationsUpdateWatcher(); }
    // Whether a markup is being drawn: the page's notes updates are dropped meanwhile and the
    // note in editing stays open. Kept in the notes' state.
    bool drawingAnnotation() const;
    void setDrawingAnnotation(bool drawing);
    bool notesRefreshRunning() const;
    // Asks the page for an image's notes, unless a markup is being drawn.
    void refreshImageNotes(int32_t proofImageId);
    void notifyNotCalibrated();
    // Whether a change to the notes or sign-offs is refused, and said so: on a locked image
    // "Image Locked", else on a display not calibrated "Not Calibrated".
    bool refusesAnnotationChange(bool imageLocked);
    // ---- the note tool bar (notes/notesCommands.cpp) ----
    void untoggleAllNoteIcons();
    void untoggleOrRetoggleNoteIcons();
    void untoggleMeasureTool();
    void test_CreateMultipleNotesOnCurrentImage(int32_t count);

    // ---- the sign-offs panel (signoffs/signoffsPanel.cpp) ----
    // The open sign-offs panel; null without an overlay or when it is not open.
    std::shared_ptr<qorSignoffsListPanel> getSignoffsPanel() const;
    // How a sign-off's author is shown: "Me" for the signed-in user, else first and last
    // name, else the user name.
    std::string signoffAuthorLabel(const qorProofSignoff& signoff) const;
    std::string makeSignoffItemObjectXML(int32_t id, const std::string& iconURL, const std::string& userName,
                                         const std::string& status, const std::string& statusColor,
                                         const std::string& comments, const std::string& date, int32_t x, int32_t y,
                                         const std::string& width, int32_t height, bool isVoid);
    std::string makeSignoffStringFromProofSignoff(const qorProofSignoff& signoff);
    // The entry form's status list (shown text, value): three items, four under "5.x".
    std::vector<std::pair<std::string, std::string>> signoffStatusItems() const;
    void signoffsStatusComboSet(const std::string& status);
    void signoffsUsersComboSetShow(bool show);
    void signoffsStatusComboClicked();
    // ---- the sign-off commands (signoffs/signoffsCommands.cpp) ----
    void newSignoff();
    // Checks the password (unless the role skips it) and sends a sign-off for the current
    // image, or for every image with all files.
    void doneAddingSignoff();
    void cancelAddingSignoff();
    void commitSignoffComments(const std::string& base64Text);
    void signoffCommentsChanged(const std::string& base64Text);
    void commitSignoffPassword(const std::string& base64Text);
    void signoffPasswordChanged(const std::string& base64Text);
    // The users filter's choice, its value in Base64.
    void signoffsUsersComboChanged(const std::string& base64Value);
    // The open panel's row of a sign-off of the current image; null otherwise.
    std::shared_ptr<qorSignoffItem> findSignoff(const std::string& signoffId);
    void voidSignoff(const std::string& signoffId);
    void setSignoffDirty(const std::string& signoffId);
    // Local only: the server keeps its sign-off.
    void deleteSignoff(const std::string& signoffId);
    // The server's id for a new sign-off: renumbered, and its row made in the open panel.
    void assignProofSignoffID(qorProofSignoff& signoff, int32_t id) override;

    // ---- accessors ----
    const qorPermissions* permissions() const;
    int floatingBarHeight() const { return mFloatingBarHeight; }
    // The floating bar's height; no floating bar is made yet (tests set it).
    int32_t mFloatingBarHeight = 0;

    // ---- input ----
    void checkCloseContextMenu(int x, int y);
    void closeContextMenu();
    // Full screen on the configuration's display (the whole desktop with several), and
    // back to the floating window at its remembered or centred rectangle.
    void fullscreenViewer();
    void restoreFloatingViewer();
    void unselectPatchRender();

    // ---- paper-white simulation, proof white-point switch and the image context menu ----
    void createContextMenu(std::shared_ptr<qorImg> img, int x, int y) override;
    // The optimised-caching progress of the clicked image on its menu entry; -1: none.
    void updateGLTilesCachingProgressInMenu(int percent, int level);
    void refreshProjectFromMenu();
    void toggleNavigationFromMenu();
    void toggleThumbnailsBarFromMenu();
    void toggleTilesProgressFromMenu();
    void toggleSimulateOtherWhitePoint();
    void toggleSwitchProofWhitePoint();
    void toggleSwitchProofWhitePointAndStartCalibration();
    void saveLABToClipboard();
    // Optimised caching of the selected image: the two menu toggles (their argument, the
    // image's folder name, is not used) and the clearing of one image's rendered tiles.
    void toggleGLTilesCaching(const std::string& argument);
    void toggleAutoGLTilesCaching(const std::string& argument);
    void clearImageOptimizedCache(const std::string& folderName);
    // Caching progress: the selected image's badge and the progress on the menu's
    // optimised-caching entry.
    void paintCachingProgress() override;
    // Shows a toggle entry of the open menu on or off; nothing without the menu.
    void setContextMenuToggle(const std::string& id, bool on);
    // The menu's and the white-point actions; true when the command was one of them.
    bool contextMenuCheck(const std::string& command, const std::vector<std::string>& args);
    // Calibration, tool-bar and print-process services the menu and the simulation use.
    std::string makeDisplayProfilePath(int32_t displayIndex) const;
    static float getKXGamma(float luminance);
    bool imageAlreadyCloned(const std::shared_ptr<qorImg>& img) const;
    bool isPrintProcessEditorUp() const;
    void refreshProof();

    // ---- what the page reports through the host ----
    void setCalibrationPluginVersion(const std::string& version) override;
    const std::string& calibrationPluginVersion() const;

    // ---- close sequence ----
    void notifyCloseProof() override;
    void resetViewboothStatus();
    // Whether the last booth selection reported the booth connected.
    bool viewboothConnected() const;

    // ---- neighbours' operations the spine calls ----
    void dismissCurrentEditing() { setNeedsDisplay(); }
    void notifyNoSpots();
    void notifyNoClone();
    void deleteFloatingBar() { removeGroup("floatingBar"); }
    void destroyProfilesUploadHelper();
    void resetCalibrationConnections();
    void updateCalibrateIconStatus();
    // The button again at a paint when the calibration marked it out of date.
    void updateCalibrateIconIfDirty();
    // Marks in the calibration's state: the proof's target white point was switched (the
    // profiles' next load resets the colour space), and a calibration follows the switch.
    void markProofWhitePointSwitched();
    void markCalibrateAfterWhitePointSwitch();
    // The calibrate button is brought up to date at the next paint.
    void calibrateIconNeedsUpdate();

    // ---- viewer calibration run and proof display profiles ----
    // Puts on every managed display the profile its calibration status names; with
    // resetAfter, queues the colour-space reset when a profile was loaded.
    void loadProofProfiles(bool force, bool resetAfter);
    void setupCalibrationParameters();
    // The sensor prompt's CONTINUE and CANCEL.
    void continueCalibration();
    void cancelCalibrateSensor();
    // The process-wide cancel-measuring flag: the viewer is going away.
    bool isTerminating() const;
    // The calibration run's and the profile loading's actions; true when it took the command.
    bool calibrationCheck(const std::string& command, const std::vector<std::string>& args);
    // The calibrate dialog and the panes around the run.
    void updateCalibrationSetupText(const std::string& text);
    void cancelCalibrate();
    void hideCalibrate();
    void setButtonBoothBright(int state);

    // ---- the colour patch a calibration run measures (patch/qorColorPatch.cpp) ----
    // Makes the patch window; on the main thread, before the run starts.
    static bool createCalibrationPatch();
    // Lets the patch's window take its messages while the run waits; nothing without one.
    static void pumpCalibrationPatch(long milliseconds);
    // Whether the patch masks the screen around it during the run, as the user chose.
    static void setCalibrationPatchMaskOver(bool maskOver);

    // ---- the calibrate and validate set-up (calibration/calibrationSetup.cpp) ----
    // The set-up dialog "calibrate" for the calibration display, for a calibration or, with
    // validate, a validation.
    void calibrateSelectedMonitor(bool validate);
    void validateSelectedMonitor() { calibrateSelectedMonitor(true); }
    void cancelValidate();
    // Keeps the chosen display driver and closes the dialog.
    void closeCalibration();
    // The calibrator's plug-in lists into the dialog's combos.
    void queryDisplayDevicesList();
    void querySensorDevicesList();
    void setDisplayPluginsArray(const std::vector<std::string>& names) override;
    void setSensorPluginsArray(const std::vector<std::string>& names) override;
    // Takes the first display plug-in whose name begins the calibration display's name as
    // the remembered driver, unless a native driver is remembered.
    void matchDisplayPluginWithDisplayName();
    bool isPluginNative() const;
    void showDisplayDriverCombo(bool shown);
    void nativePluginSelectedSet(bool native);
    // The display driver combo's choice (the argument is not used).
    void calibrateSelectionDisplayPluginChanged(int32_t unused);
    void checkEnableColorNavigatorWarning(const std::string& pluginName);
    // Where the monitor maker's own calibration application would be installed, tested in
    // order; none on this platform unless set.
    static std::vector<std::string> sColorNavigatorPaths;
    // The sensor position prompt "calibrateSensor".
    void createSensorPositionPane();
    // The report pane "showValidationReport" of the calibration display; the flag goes to
    // the results table when the pane computes the results itself.
    void createReportPane(bool selfCalibrated);
    void hideReportPane();
    void closeReportPane();
    // Minimises the viewer and opens the folder of the written reports.
    void showValidationDetails();

    // ---- the viewing booth (calibration/viewingBooth.cpp) ----
    void initializeViewbooth();
    void selectAndSetViewbooth(const std::string& model);
    void viewboothSelectedReturn(bool ok) override;
    void setViewboothOffset(int32_t offset);
    void showViewboothAlert();
    // The alert of a booth control clicked without a connected booth: the booth alert, or,
    // when neither the proof nor the account names a booth, the note that none is set up.
    void showBoothControlAlert();

    // ---- the monitor status dialog and its refresh (calibration/monitorStatus.cpp) ----
    void openCalibrateStatus();
    // Refills the display's status record and shows it in the open dialog.
    void calibrateStatusDisplayChanged(int32_t displayIndex);
    // The dialog's display chooser: shows the display and makes it the calibration display.
    void displaysComboChanged(int32_t displayIndex);
    void startIdentifySelectedDisplay();
    void stopIdentifyDisplay();
    void hideCalibrateStatus();
    void cancelCalibrateStatus();
    // The desktop window finished a resize: the open dialog is built again for its size.
    void calibrateStatusDisplayResized();
    // The dialog's visibility and enable states for the calibration display.
    void updateCalibrationStatusUI();
    void toggleIgnoreSelfCalibration();
    void checkSelfCalibrationResultInMonitor();
    // Prepares the linear profile of each configured self-calibrated display; true when
    // one was prepared.
    bool setSelfCalibratedProfiles();
    // The tool bar's masks while display profiles load and while a metamerism correction
    // is active.
    void enableProfileLoadingMask(bool on);
    void enableOMIMask(bool on);
    // Shows the metamerism mask when the signed-in user has an active correction for the
    // display and, with apply, applies it.
    void checkEnableOMI(int32_t displayIndex, bool apply);

    // ---- the thumbnail bar: construction, filters, layout marks ----
    // Builds (or rebuilds) the bar of the open proof's images and folders; null without
    // an overlay.
    std::shared_ptr<qorThumbnailBar> createThumbnailsBar(const std::string& name = "thumbnails", int32_t offset = 0,
                                                         int32_t height = 135, bool readOnly = false);
    // Builds the bar again for a window of another size (full screen and back) showing what
    // the one before showed: docked or fading as the dock says, at the folder of the image
    // on screen, with the layout's images marked.
    void rebuildThumbnailsBarInPlace();
    // The bar's UI description: its group and one tile per image, then per folder, then
    // the home tile.
    std::string thumbnailsBarDescription(const std::string& name, int32_t offset, int32_t height, bool readOnly);
    // The group "thumbnails" as the thumbnail bar; null when there is none.
    std::shared_ptr<qorThumbnailBar> thumbnailsBar() const;
    void applyFiltersToThumbs();
    // Whether a tile passes the search text and the sign-off status filter, with the bar
    // at that folder.
    bool thumbPassesFilters(const qorUIObjectThumb& thumb, int32_t currentFolder) const;
    // Whether the filters hide the tile of the proof image at that index.
    bool imageHiddenByFilters(int32_t index) const;
    void refreshThumbsIndicators();
    std::shared_ptr<qorImg> setImageURL(int32_t layoutIndex, int32_t listIndex, const std::string& source);
    // A proof image's key in the tiles' actions: base URL + location + name.
    std::string proofImageKey(const qorProofImage& image);
    // Index of the proof image with that key; -1 when none has it.
    int32_t getProofImageIndex(const std::string& key);

    // ---- the side panels' header and the thumbnails' filters ----
    std::string makePanelHeaderBase(const std::string& headerType, int32_t width, int32_t height,
                                    const std::string& fileName, const std::string& panelName);
    void initPanelHeaderBase(std::shared_ptr<qorUIGroup> group);
    // The header group of the open side panel; null when no panel is open.
    std::shared_ptr<qorUIGroup> getCurrentPanelHeader() const;
    // The status filter's entries (label, value) for a server's sign-off model.
    static std::vector<std::pair<std::string, std::string>> signoffFilterEntries(const std::string& signoffModel);
    void thumbImagesSearchFilterChanged(const std::string& base64Text);
    void thumbImagesSignoffFilterChanged(const std::string& value);
    void clearImageSearchField();
    void copyPasteImageName();
    void updateSearchText(const std::string& text);
    // The input window open over the magnification field or the thumbnails' search field,
    // with what is typed and the cursor, kept while a proof update builds the tool bar and the
    // panels anew, and opened again over the field built in its place.
    void holdFieldInput();
    void resumeHeldFieldInput();

    // ---- viewer status ----
    void panelsLock();
    void updateSignoffStatuses(const std::vector<std::string>& statuses) override;
    void loginStatusCallback(const std::string& status) override;
    bool getSelectedThumbnailRect(qorRect& rect) override;
    void selectThumbnailIfNoneSelected(std::shared_ptr<qorImg> img) override;
    void closeEditingNoteIfNecessary() override;
    void minimizeViewer();

    // ---- the top-level group, the window and image commands (core/qorTopLevelPanel.cpp) ----
    void createTopLevelGroup();
    // The layout's image item of that id; null when none.
    std::shared_ptr<qorImg> getImgById(const std::string& id) const;
    void moveImgById(const std::string& id);
    void removeImgById(const std::string& id);
    void cloneImgById(const std::string& id);
    void splitImgFxById();
    // One view of a clone: its original of the same file version beside it.
    void splitViewCloneOriginal();
    // Two views of one image: the one not selected closes.
    void unSplitAnyFx();
    void toggleImgBackground();
    void toggleImgHighlight();
    void restartViewer(int32_t display);
    void maximizeViewer();
    void determineIfMainDisplay();
    void setMiscDebugText(const std::string& text) override;
    std::string mMiscDebugText;
    // Set by the two full-screen commands.
    bool mWindowModeSwitch = false;
    // The clone asked of the server until the reloaded proof holds it: a failure or no
    // answer within sCloneAnswerTimeoutMs is told to the user.
    struct PendingClone {
        std::string name;
        int32_t fileVersion = 0;
    };
    PendingClone mPendingClone;
    std::unique_ptr<qorTimer> mCloneAnswerTimer;
    static int64_t sCloneAnswerTimeoutMs;
    void cloneAnswerTimedOut();
    void cloneRequestFailed();
    // Ends the watch once the proof holds the clone.
    void checkCloneArrived();

    // ---- the floating bar (core/qorFloatingBar.cpp) ----
    // Builds the bar anew; the filter (image address -> shown) leaves images out of its list.
    void createFloatingBar();
    void createFloatingBar(const std::map<std::string, bool>& shownBySource);
    void createFloatingBar(const std::map<std::string, bool>* filter);
    std::string createImagesListDropdown(const std::map<std::string, bool>* filter);
    // The images list's description; given entries, its rows go there instead of into the
    // text, for the list to take them whole (a thousand-image proof's list is read fast).
    std::string imagesListDropdownText(const std::map<std::string, bool>* filter,
                                       std::vector<qorListItemEntry>* entries);
    void updateImagesListDropdownSelection();
    void updateImagesListDropdown();
    void startDragResize();
    void storeFloatingWindowRect() override;

    // ---- navigation, compare mode and the layout selection dialog ----
    // Shows count proof images from start on, step apart, in the layout's cells from the
    // first on (the first argument is not used).
    void navigateToImage(int32_t ignored, int32_t start, int32_t count, int32_t step);
    void navigateToNextPage();
    void navigateToPreviousPage();
    void navigateToFirstPage();
    void navigateToLastPage();
    void navigateToNextFile();
    void navigateToPreviousFile();
    // The first image of a file after (before) the index; -1 when there is none.
    int32_t getNextFile(int32_t index) const;
    int32_t getPreviousFile(int32_t index) const;
    int32_t getSelectedImgIndex() const;
    // The index itself, or the first one from it on in that direction (+1 or -1) whose
    // tile the filters let through; -1 when none is left. An index outside the proof's
    // images comes back as it is.
    int32_t shownImageFrom(int32_t index, int32_t direction) const;
    // The image count shown images on from index (back for a negative count), kept between
    // the first and the last image the filters let through; -1 when they let none through.
    int32_t shownImageAfter(int32_t index, int32_t count) const;
    // Whether the search text or the sign-off status filter is set.
    bool filtersSet() const;
    // The page record, the step between views counted in the images the filters let through.
    std::array<int32_t, 4> pageRecord() const;
    void checkEnableNavigationButtons(int32_t first, int32_t last);
    void openParentFile(const std::string& group, int32_t index);
    void selectThumb(const std::string& group, int32_t index);
    void delayedOnDragThumbAction(int32_t fileId, int32_t page, int32_t x, int32_t y);
    void moveFloatingThumb(int32_t x, int32_t y, const std::string& source);
    void validateFloatingThumb(const std::string& source, int32_t index);
    void discardFloatingThumb();
    void startCompareMode();
    void endCompareMode();
    void openLayoutSelection(int32_t index);
    void cancelLayoutSelection() override;
    void addImage2Layout(int32_t index, int32_t row, int32_t column);
    void replaceImageInLayout(int32_t index, int32_t row, int32_t column);
    // Puts the proof image `index` in the layout's cell (row, column): a new cell, or in
    // place of the cell's image when `replace`; `caller` names the command in the log.
    void putImageInLayout(int32_t index, int32_t row, int32_t column, bool replace, const char* caller);
    // Neighbours the navigation calls, in their least form.
    // ---- the tool bar (toolbar/toolBar.cpp) ----
    // Builds the bar "toolbar" anew from the user's rights and the viewer's mode.
    void createToolBar();
    void showGPUMode(bool gpu);
    void enableResizer(bool show);
    void setGoToPageValue(int32_t page);
    void setEnableGoToPage(bool enable);
    // ---- the tool bar's operations (toolbar/toolbarOperations.cpp) ----
    // The zoom slider's position (0..1) for a zoom relative to actual size, and back: the
    // left half covers zooms 0..1, the right half 1..the user's maximum.
    float calcSliderZoom(float zoom) const;
    float calcImageZoom(float position) const;
    // The user's maximum zoom in percent.
    int32_t maxZoomPercent() const;
    // The tool bar's magnification field takes the magnifications up to that maximum.
    void limitMagnificationField();
    void updateZoomSlider();
    void zoomSlider();
    // The zoom the slider's position asks for, and the one a typed percentage (Base64)
    // asks for: never below the slider's floor.
    float sliderZoom() const;
    float typedMagnificationZoom(const std::string& base64Text) const;
    // A typed magnification: applied to the selected image, or kept for it while it is still
    // setting up and applied as it is ready (applyZoomTypedDuringSetUp, before the bar shows
    // the image's magnification).
    void magnificationFieldEdited(const std::string& sliderId, const std::string& base64Text);
    void applyZoomTypedDuringSetUp();
    void rotate90();
    void goToPage(const std::string& base64Page);
    void checkTICWarning();
    void checkGamutWarning();
    void stopFlashTimer();
    void resetCompareEffects();
    void checkEnableCompareFunctions();
    void compareFlash();
    void toggleCompareFlash();
    void compareDiff();
    void toggleCompareDiff();
    void compareSimilar();
    void toggleCompareSimilar();
    void goBack();
    void showCompareDiffColorPicker();
    void showCompareSimilarColorPicker();
    // A press of the compare toggle `toggle` held long enough to be a hold: the press's
    // switch is undone, and the compare effect from before it is back.
    void keepCompareEffectThroughHold(const std::string& toggle);
    void colorDiffPicked(const std::string& colour);
    void colorSimilarPicked(const std::string& colour);
    // One flash tick: the other image of the pair.
    void flashTick();
    bool flashRunning() const;
    void boothBright();
    void boothDim();
    void boothProof();
    void toggleUV();
    // The UV switch's state; whether a UV command should be sent at all.
    bool toggleUVButton(bool* present = nullptr);
    // The measure button's press: the measure starts or ends at once.
    void pressMeasureButton();
    void showMeasureUnits();
    void toggleMeasureNote();
    void measureUnitsChanged(const std::string& unit);
    void toggleLinkImages();
    void toggleFX(bool on, bool switchPanel);
    // The 3-D view of the image item a proof update built anew where the item it replaced
    // showed it: the new item takes the replaced one's object and camera pose, and shows the
    // view again once it is set up. True when it does; an image that can no longer show
    // effects leaves FX mode off.
    void keepEffectsView(qorImg& replaced, qorImg& fresh);
    bool resumeEffectsView(qorImg& img);
    void toggle4k();
    // ---- docking of the tool bar and the thumbnail strip ----
    // Docked, both bars are always shown and the images are laid out around them;
    // otherwise they float over the images and fade in when the pointer comes near. The
    // flag is the configuration's `toolbarLocked`.
    void enableDock(bool dock);
    void enableDock() { enableDock(mConfig.toolbarLocked); }
    // Hides both bars for a while (a thumbnail dragged out of the strip), or brings them
    // back as the dock flag says.
    void hideDock(bool hide);
    void toggleDock();
    // The docked offsets of the layout from the shown groups and the flags.
    void refreshDockedStatus();
    // Places the docked curve editor, the first shown side panel and the strip.
    void adjustOverlappingGroups();
    // The width of the side panel shown along the right edge (the first open one), in the
    // window's pixels; 0 while none is.
    int32_t openSidePanelWidth() const;
    // The strip is shown only for proofs of two images or more.
    bool thumbnailStripShown() const;
    bool splineEditorDocked() const;

    // The context menu's, the desktop configuration's and the calibration's commands, then
    // the alerts' and the window's; true when the command was one of them.
    bool extraCheck(const std::string& command, const std::vector<std::string>& args);

    // ---- action dispatch ----
    bool sharedListAction(const std::string& action) override;
    // The viewer's command table (viewer/assembly/qorViewerChecks.cpp): the commands of its
    // dialogs, bars and panels in their order of precedence, then its own remaining ones.
    static const qorViewerCommandTable& commandTable();
    // Runs a command through the table; true when a row of its name took it (carried out,
    // or refused for missing arguments).
    bool viewerChecks(const std::string& command, const std::vector<std::string>& args, void* data,
                      int64_t number) override;
    // Does the work of the row a command went to: the one place every table command passes.
    virtual void runCommand(const std::string& section, const qorViewerCommand& row,
                            const std::vector<std::string>& args, void* data, int64_t number);
    // The commands of one subsystem's rows alone; true when they took the command (the
    // navigation and the e-mail dialog answer false for a command they refused).
    bool printCheck(const std::string& command, const std::vector<std::string>& args);
    bool navigationCheck(const std::string& command, const std::vector<std::string>& args);
    bool notesPanelCheck(const std::string& command, const std::vector<std::string>& args);
    bool notebarCheck(const std::string& command, const std::vector<std::string>& args);
    bool signoffsPanelCheck(const std::string& command, const std::vector<std::string>& args);
    bool infoPanelCheck(const std::string& command, const std::vector<std::string>& args);
    // The print-process context menu's entries, which close the menu before anything else.
    static bool isInfoPanelMenuEntry(const std::string& command);
    bool measPanelCheck(const std::string& command, const std::vector<std::string>& args);
    bool fxPanelCheck(const std::string& command, const std::vector<std::string>& args);
    bool channelsPanelCheck(const std::string& command, const std::vector<std::string>& args);
    // Each subsystem's rows, listed in its own file: a new command is a new row there.
    static qorViewerCommands contextMenuCommands();   // core/qorViewerContextMenu.cpp
    static qorViewerCommands desktopConfigCommands(); // calibration/qorDesktopConfig.cpp
    static qorViewerCommands calibrationCommands();   // calibration/viewerCalibrationActions.cpp
    static qorViewerCommands extraCommands();         // core/qorViewer.cpp
    static qorViewerCommands printCommands();         // printing/printingCommands.cpp
    static qorViewerCommands emailCommands();         // core/qorEmailDialog.cpp
    static qorViewerCommands navigationCommands();    // core/qorViewerNavigation.cpp
    static qorViewerCommands toolbarCommands();       // toolbar/toolbarCommands.cpp
    static qorViewerCommands notesPanelCommands();    // notes/notesCommands.cpp
    static qorViewerCommands notebarCommands();       // notes/notesCommands.cpp
    static qorViewerCommands signoffsPanelCommands(); // signoffs/signoffsCommands.cpp
    static qorViewerCommands infoPanelCommands();     // panels/panelsCommands.cpp
    static qorViewerCommands measPanelCommands();     // measurement/measurementCommands.cpp
    static qorViewerCommands fxPanelCommands();       // fx/fxPanelCommands.cpp
    static qorViewerCommands channelsPanelCommands(); // panels/panelsCommands.cpp
    static qorViewerCommands panelHeaderCommands();   // core/qorViewerPanelHeader.cpp

    // ---- stored image positions (the proof's layout file) ----
    void loadImagePosition(std::shared_ptr<qorImg> img) override;
    void saveImagePosition(std::shared_ptr<qorImg> img) override;
    // Gives the stored record of every shown image the cell the layout shows it in now.
    void storeShownCells();

    // ---- view commands on the selected image ----
    int32_t getRotation();
    void setRotation(int32_t degrees);
    void setZoom(float zoom);
    float getZoomFactorRelativeToActualSize();
    void setZoomFactorRelativeToActualSize(float factor);
    void setLayoutDockedOffsets(int32_t left, int32_t right, int32_t top, int32_t bottom);
    void enableAnnotationEditing(const std::string& id, bool enable);
    void startDrawAnnotation(const std::string& tool, const std::string& id, float red, float green, float blue,
                             float width);
    // Ends the drawing; with a note, stores the markup into it.
    void endDrawAnnotation(qorProofNoteBase* note = nullptr);
    void saveAnnotationShapes(qorProofNoteBase* note);
    // A markup's XML (as a layer writes it) made the note's, its text kept.
    static void storeNoteMarkup(qorProofNoteBase& note, std::string xml);
    void deleteAnnotationWithID(const std::string& id);
    void unselectNotesCurrentImg();
    // The tool bar's magnifications of the selected image: best fit, life size (the
    // display's actual size) and one screen pixel per image pixel.
    void fit();
    void lifeSize();
    // The bar shows "lifeSize" (offered) or "fit", and remembers which for a bar built anew.
    void offerLifeSize(bool offered);
    void actualPixels();

    // ---- the e-mail dialog ----
    void openEmailDialog();
    bool emailCheck(const std::string& command, const std::vector<std::string>& args);
    void emailToChanged(const std::string& base64Text);
    void emailSubjectChanged(const std::string& base64Text);
    void emailContentChanged(const std::string& base64Text);
    void cancelEmail();
    void email();
    qorViewerEmailOptions& emailOptions();
    // Sets the text of a text field of an object of a group; nothing when one is missing.
    void setTextValue(const std::string& group, const std::string& object, const std::string& field,
                      const std::string& text);

    // ---- desktop configuration dialog, calibrate button and calibration statuses ----
    void openDesktopConfig();
    void setManageDisplayToggle(int32_t displayIndex);
    void saveDesktopConfig();
    void cancelDesktopConfig();
    void closeDesktopConfig();
    // The desktop configuration dialog's actions; true when the command was one of them.
    bool desktopConfigCheck(const std::string& command, const std::vector<std::string>& args);
    // The right to calibrate and at least one configured display that is managed.
    bool userCanCalibrateAtThisMoment();
    // Makes the display's status record on first need and refills it for the open proof.
    void fillupCalibrationStatus(int32_t displayIndex);
    // Whether the display is a self-calibrating model, its self-calibration is enabled and
    // ignored; an output is set only when it applies (the caller sets the defaults).
    void checkSelfCalibrationStatus(int32_t displayIndex, bool& model, bool& enabled, bool& ignored) const;
    // The calibrator lists a display object at the index whose name the configuration
    // leaves unmanaged.
    bool isDisplayUnmanaged(int32_t displayIndex) const;
    // The display's status record; null when there is none.
    qorCalibrationStatus* getCalibrationStatus(int32_t displayIndex) const;
    // The calibrator's UI name of a display as the unmanaged list holds it: the name at
    // the index, the first name for an index beyond the list, "unknown" without displays.
    static std::string displayUIName(int32_t displayIndex);

    // ---- fields ----
    qorViewerConfig mConfig;
    std::string mViewMode;
    bool mFloatingThumbActive = false;
    qorUserServerPrefs mUserServerPrefs;
    // Shared with the proof model: an update may drop an image the layout still shows.
    std::shared_ptr<qorViewerParams> mViewerParams;
    std::shared_ptr<qorViewerParams> mReadOnlyViewerParams;
    std::shared_ptr<qorProofImage> mCurrentProofImage;
    int32_t mDisplayIndex = 0;
    bool mCenterSelectedThumb = false;
    // The e-mail dialog's link to this viewer, with the e-mail options; made at first use.
    std::shared_ptr<qorViewerEmail> mEmail;
    qorViewerEmail& emailLink();
    qorVector2 mLastMousePosition;
    bool mMaximized = false;
    bool mMinimized = false;
    bool mFxMode = false;

    // ---- the subsystems' state, each declared in its own folder, so that a change to it
    // rebuilds only the code that uses it ----
    std::unique_ptr<qorNotesState> mNotes;             // notes/qorNotesState.h
    std::unique_ptr<qorSignoffsState> mSignoffs;       // signoffs/qorSignoffsState.h
    std::unique_ptr<qorPrintingState> mPrinting;       // printing/qorPrintingState.h
    std::unique_ptr<qorCalibrationState> mCalibration; // calibration/qorCalibrationState.h
    std::unique_ptr<qorPanelsState> mPanels;           // panels/qorPanelsState.h
    std::unique_ptr<qorToolbarState> mToolbar;         // toolbar/qorToolbarState.h
    std::unique_ptr<qorMeasurementState> mMeasurement; // measurement/qorMeasurementState.h
};
