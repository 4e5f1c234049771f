// The viewer's action dispatch as the main loop runs it: the host's own commands first,
// then the viewer's command table, whose subsystems' rows come in their fixed order of
// precedence (the first row of a name takes the command), the viewer's remaining commands
// last; a command with fewer arguments than it reads is refused with "missing arguments".
#include "viewerImagesFixture.h"

#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "foundation/Base64.h"
#include "support/testSupport.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "viewer/core/qorViewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Initialised at namespace scope, so the folder setup is requested outside any test or fixture.
// Nothing reads the pointer afterwards; it exists only to make the call run, hence the
// maybe_unused mark.
[[maybe_unused]] ::testing::Environment* const gFolders = lumivane_test::usePrivateFolders({"XDG_DATA_HOME", "HOME"});

// The subsystems of the table in their order of precedence.
const std::vector<std::string> kOrder = {"contextMenu",   "desktopConfig", "calibration", "extra",      "print",
                                         "email",         "navigation",    "toolbar",     "notesPanel", "notebar",
                                         "signoffsPanel", "infoPanel",     "measPanel",   "fxPanel",    "channelsPanel",
                                         "editColorArea", "panelHeader"};

// Every command of the table: its subsystem and how many arguments it reads.
struct Row {
    // Spelled exactly as the action text carries it: the same string is looked up with
    // table.find() and put in front of the parentheses by actionWith().
    const char* name;
    // Must be one of the names in kOrder, since the table's sections are compared with that list.
    const char* section;
    // The exact number, not a lower bound: one test sends this many arguments and expects silence,
    // another sends one fewer and expects the refusal. A wrong count here fails at least one of
    // them.
    size_t arguments;
};
// Kept by hand and checked both ways against the viewer's table, so a command added to or removed
// from the table needs the same change here. The order of the rows carries no meaning:
// channelsPanel rows stand both before and after the fxPanel ones, while precedence is held by
// kOrder alone.
const Row kRows[] = {
    {"closeContextMenu", "contextMenu", 0},
    {"refreshProjectFromMenu", "contextMenu", 0},
    {"toggleNavigationFromMenu", "contextMenu", 0},
    {"toggleThumbnailsBarFromMenu", "contextMenu", 0},
    {"toggleTilesProgressFromMenu", "contextMenu", 0},
    {"toggleSimulateOtherWhitePoint", "contextMenu", 0},
    {"toggleSwitchProofWhitePoint", "contextMenu", 0},
    {"toggleSwitchProofWhitePointAndStartCalibration", "contextMenu", 0},
    {"saveLABToClipboard", "contextMenu", 0},
    {"toggleGLTilesCaching", "contextMenu", 1},
    {"toggleAutoGLTilesCaching", "contextMenu", 1},
    {"setManageDisplayToggle", "desktopConfig", 1},
    {"saveDesktopConfig", "desktopConfig", 0},
    {"openDesktopConfig", "desktopConfig", 0},
    {"cancelDesktopConfig", "desktopConfig", 0},
    {"runCalibrationMainThreadWork", "calibration", 0},
    {"launchCalibration", "calibration", 0},
    {"launchValidation", "calibration", 0},
    {"continueCalibration", "calibration", 0},
    {"cancelCalibrateSensor", "calibration", 0},
    {"loadMatchingProfiles", "calibration", 0},
    {"calibrate", "calibration", 0},
    {"cancelCalibrateStatus", "calibration", 0},
    {"checkSelfCalibrationResultInMonitor", "calibration", 0},
    {"toggleIgnoreSelfCalibration", "calibration", 0},
    {"displaysCombo.changedTo", "calibration", 1},
    {"calibrateStatusDisplayChanged", "calibration", 1},
    {"identifySelectedDisplay", "calibration", 0},
    {"stopIdentify", "calibration", 0},
    {"calibrateSelectedMonitor", "calibration", 0},
    {"validateSelectedMonitor", "calibration", 0},
    {"cancelCalibrate", "calibration", 0},
    {"cancelValidate", "calibration", 0},
    {"closeCalibration", "calibration", 0},
    {"displayPluginsCombo.changedTo", "calibration", 1},
    {"queryDisplayDevicesList", "calibration", 0},
    {"querySensorDevicesList", "calibration", 0},
    {"createSensorPositionPane", "calibration", 0},
    {"createReportPane", "calibration", 0},
    {"hideReportPane", "calibration", 0},
    {"closeReportPane", "calibration", 0},
    {"showValidationDetails", "calibration", 0},
    {"initializeViewbooth", "calibration", 0},
    {"cancelAlert", "extra", 1},
    {"removeGroup", "extra", 1},
    {"exitViewer", "extra", 0},
    {"fullscreenViewer", "extra", 0},
    {"restoreFloatingViewer", "extra", 0},
    {"restartViewer", "extra", 1},
    {"maximizeViewer", "extra", 0},
    {"minimizeViewer", "extra", 0},
    {"selectImgById", "extra", 1},
    {"moveImgById", "extra", 1},
    {"removeImgById", "extra", 1},
    {"cloneImgById", "extra", 1},
    {"toggleImgHighlight", "extra", 0},
    {"toggleImgBackground", "extra", 0},
    {"splitImgFxById", "extra", 1},
    {"clearImageCache", "extra", 1},
    {"sourceProfiles4DownloadCombo.changedTo", "print", 1},
    {"checkDownloadForPrintCompleted", "print", 4},
    {"printPaperCombo.changedTo", "print", 1},
    {"cancelPrint", "print", 0},
    {"cancelDownload4Print", "print", 0},
    {"printJob", "print", 0},
    {"download4PrintJob", "print", 0},
    {"printDownloadedFile", "print", 0},
    {"readyPrint", "print", 1},
    {"openPrintFile", "print", 0},
    {"exportPrintableHTML", "print", 0},
    {"printTitleChanged", "print", 0},
    {"printFromPageChanged", "print", 1},
    {"printToPageChanged", "print", 1},
    {"setEnablePagesRange", "print", 1},
    {"setEnablePrintTitle", "print", 1},
    {"emailToChanged", "email", 0},
    {"emailSubjectChanged", "email", 0},
    {"emailContentChanged", "email", 0},
    {"cancelEmail", "email", 0},
    {"email", "email", 0},
    {"addImage2Layout", "navigation", 3},
    {"replaceImageInLayout", "navigation", 3},
    {"removeImageFromLayout", "navigation", 3},
    {"openLayoutSelection", "navigation", 1},
    {"cancelLayoutSelection", "navigation", 0},
    {"changeURL", "navigation", 1},
    {"selectFolder", "navigation", 1},
    {"nextPage", "navigation", 0},
    {"previousPage", "navigation", 0},
    {"firstPage", "navigation", 0},
    {"lastPage", "navigation", 0},
    {"nextFile", "navigation", 0},
    {"previousFile", "navigation", 0},
    {"moveFloatingThumb", "navigation", 3},
    {"validateFloatingThumb", "navigation", 2},
    {"discardFloatingThumb", "navigation", 0},
    {"delayedOnDragThumbAction", "navigation", 4},
    {"refreshProof", "toolbar", 0},
    {"refreshNotesCurrentImage", "toolbar", 0},
    {"untoggleMeasureTool", "toolbar", 0},
    {"magnificationFieldEdited", "toolbar", 2},
    {"showMeasureUnits", "toolbar", 0},
    {"toggleMeasureNote", "toolbar", 0},
    {"measureUnitsChanged", "toolbar", 1},
    {"goToPage", "toolbar", 1},
    {"rotate", "toolbar", 0},
    {"fit", "toolbar", 0},
    {"gamut", "toolbar", 0},
    {"tic", "toolbar", 0},
    {"lifeSize", "toolbar", 0},
    {"actualPixels", "toolbar", 0},
    {"zoomSlider", "toolbar", 0},
    {"openPrintDialog", "toolbar", 0},
    {"download4Print", "toolbar", 0},
    {"openEmailDialog", "toolbar", 0},
    {"startCompareMode", "toolbar", 0},
    {"compareFlash", "toolbar", 0},
    {"compareDiff", "toolbar", 0},
    {"compareSimilar", "toolbar", 0},
    {"goBack", "toolbar", 0},
    {"showCompareDiffColorPicker", "toolbar", 0},
    {"showCompareSimilarColorPicker", "toolbar", 0},
    {"toggleLock", "toolbar", 0},
    {"toggleContextMenu", "toolbar", 0},
    {"toggleLinkImages", "toolbar", 0},
    {"adjustDockedGroups", "toolbar", 0},
    {"colorDiffPicked", "toolbar", 3},
    {"colorSimilarPicked", "toolbar", 3},
    {"boothBright", "toolbar", 0},
    {"boothDim", "toolbar", 0},
    {"boothProof", "toolbar", 0},
    {"toggleUV", "toolbar", 0},
    {"setTopLevel", "toolbar", 0},
    {"setNormalLevel", "toolbar", 0},
    {"mail", "toolbar", 0},
    {"updateProofCallback", "toolbar", 1},
    {"updateReadOnlyProofCallback", "toolbar", 1},
    {"updateNotesCallback", "toolbar", 1},
    {"toggle4k", "toolbar", 0},
    {"toggleFX", "toolbar", 0},
    {"startDragResize", "toolbar", 0},
    {"toggleNotesRefresh", "notesPanel", 0},
    {"newNote", "notesPanel", 0},
    {"noteColorPicked", "notesPanel", 3},
    {"notesUsersCombo.changedTo", "notesPanel", 1},
    {"notesUsersCombo.hide", "notesPanel", 0},
    {"updateNoteField", "notesPanel", 2},
    {"setNoteDirty", "notesPanel", 1},
    {"editNote", "notesPanel", 1},
    {"deleteNote", "notesPanel", 1},
    {"replyToNote", "notesPanel", 1},
    {"doneEditingNote", "notesPanel", 1},
    {"selectNoteWithIDandCenter", "notesPanel", 1},
    {"deleteNoteConfirmed", "notesPanel", 1},
    {"untoggleAllNoteIcons", "notebar", 0},
    {"untoggleOrRetoggleNoteIcons", "notebar", 0},
    {"toggleEditText", "notebar", 0},
    {"togglePinNote", "notebar", 0},
    {"toggleDensitoNote", "notebar", 0},
    {"toggleRectangleNote", "notebar", 0},
    {"toggleOvalNote", "notebar", 0},
    {"toggleHandNote", "notebar", 0},
    {"toggleMeasureNote2", "notebar", 0},
    {"createTestNotes1", "notebar", 0},
    {"newSignoff", "signoffsPanel", 0},
    {"doneAddingSignoff", "signoffsPanel", 0},
    {"voidSignoff", "signoffsPanel", 1},
    {"cancelAddingSignoff", "signoffsPanel", 0},
    {"signoffsUsersCombo.changedTo", "signoffsPanel", 1},
    {"signoffsUsersCombo.hide", "signoffsPanel", 0},
    {"setSignoffDirty", "signoffsPanel", 1},
    {"deleteSignoff", "signoffsPanel", 1},
    {"signoffsStatusCombo.changedTo", "signoffsPanel", 1},
    {"signoffsStatusCombo.clicked", "signoffsPanel", 0},
    {"commitSignoffComments", "signoffsPanel", 0},
    {"commitSignoffPassword", "signoffsPanel", 0},
    {"signoffPasswordChanged", "signoffsPanel", 0},
    {"signoffCommentsChanged", "signoffsPanel", 0},
    {"toggleSignoffAllFiles", "signoffsPanel", 0},
    {"panelsLock", "infoPanel", 0},
    {"sourceProfilesCombo.changedTo", "infoPanel", 1},
    {"scanProfilesCombo.changedTo", "infoPanel", 1},
    {"simProfilesCombo.changedTo", "infoPanel", 1},
    {"printProcessesCombo.changedTo", "infoPanel", 1},
    {"renderingIntentCombo.changedTo", "infoPanel", 1},
    {"commitFileInfo", "infoPanel", 0},
    {"toggleFlexoCurveLookLinear", "infoPanel", 0},
    {"toggleAutoApplyFlexoCurve", "infoPanel", 0},
    {"applyFlexoCurve", "infoPanel", 0},
    {"renameFlexoProcessStart", "infoPanel", 0},
    {"renameFlexoProcessDone", "infoPanel", 0},
    {"editFlexoProcessValueDone", "infoPanel", 0},
    {"editFlexoProcessPercentageStart", "infoPanel", 1},
    {"editFlexoProcessValueCancel", "infoPanel", 0},
    {"deleteCurrentFlexoProcess", "infoPanel", 0},
    {"deleteFlexoProcess", "infoPanel", 0},
    {"duplicateFlexoProcess", "infoPanel", 0},
    {"editFlexoProcess", "infoPanel", 0},
    {"cancelFlexoProcessEdit", "infoPanel", 0},
    {"linearizeFlexoCurve", "infoPanel", 0},
    {"linearizeCurrentFlexoCurve", "infoPanel", 0},
    {"uploadFlexoProcess2Server", "infoPanel", 0},
    {"flexoEditorChannelsSelectionChanged", "infoPanel", 1},
    {"flexoResetChannelPressed", "infoPanel", 1},
    {"substratesCombo.changedTo", "infoPanel", 1},
    {"papersCombo.changedTo", "infoPanel", 1},
    {"getAsyncColorLABValueReturn", "infoPanel", 1},
    {"gatherPaperDefinitions", "infoPanel", 0},
    {"gatherSubstrateDefinitionsAndDownloadDefaultPapers", "infoPanel", 0},
    {"enumerateSubstrates", "infoPanel", 0},
    {"enumeratePapers", "infoPanel", 1},
    {"uploadNextProfile", "infoPanel", 0},
    {"measTypeOption", "measPanel", 1},
    {"labColorsCombo.changedTo", "measPanel", 1},
    {"mediaSetCombo.changedTo", "measPanel", 1},
    {"mediaSetToleranceCombo.changedTo", "measPanel", 1},
    {"sensorsCombo.changedTo", "measPanel", 1},
    {"measureColorMeasPanel", "measPanel", 1},
    {"cancelMeasureColorMeasPanel", "measPanel", 0},
    {"certifyMeasPanel", "measPanel", 3},
    {"correlateMeasPanel", "measPanel", 2},
    {"cancelCertifyMeasPanel", "measPanel", 0},
    {"showCertificationDetails", "measPanel", 0},
    {"spotColorsCombo.changedTo", "measPanel", 1},
    {"adaptColorMeasPanel", "measPanel", 1},
    {"cancelAdaptColorMeasPanel", "measPanel", 0},
    {"measureAdaptColorMeasPanel", "measPanel", 0},
    {"toggleChannel", "channelsPanel", 1},
    {"setChannelDirty", "channelsPanel", 1},
    {"updateSpotColor", "channelsPanel", 1},
    {"toggleOpacityChannel", "channelsPanel", 1},
    {"toggleEditChannelOpacity100", "channelsPanel", 1},
    {"toggleSelectChannelMetallic", "channelsPanel", 1},
    {"moveChannelUp", "channelsPanel", 1},
    {"moveChannelDown", "channelsPanel", 1},
    {"checkRefreshChannelsPanel", "channelsPanel", 0},
    {"pantoneLibsCombo.changedTo", "channelsPanel", 1},
    {"channelsPanelSetPantonesList", "channelsPanel", 1},
    {"pantoneSearch", "channelsPanel", 0},
    {"resizePantoneCombo", "channelsPanel", 1},
    {"createPantoneLibObjects", "channelsPanel", 0},
    {"validateFloatingColor", "channelsPanel", 5},
    {"applyChannelNameChanges", "channelsPanel", 0},
    {"revertChannelNameChanges", "channelsPanel", 0},
    {"downloadObsoleteSpotsManifest", "channelsPanel", 0},
    {"downloadDefaultSpotsManifest", "channelsPanel", 0},
    {"downloadCompanySpotsManifest", "channelsPanel", 0},
    {"downloadObsoletePapersManifest", "channelsPanel", 0},
    {"downloadDefaultPapersManifest", "channelsPanel", 0},
    {"downloadCompanyPapersManifest", "channelsPanel", 0},
    {"downloadDefaultSubstratesManifest", "channelsPanel", 0},
    {"downloadCompanySubstratesManifest", "channelsPanel", 0},
    {"webServiceFailed", "channelsPanel", 1},
    {"updateFxCombo", "channelsPanel", 0},
    {"sourceFxCombo.changedTo", "channelsPanel", 1},
    {"channelInfoFXSelected", "channelsPanel", 1},
    {"channelInfoFXEditTypeSelected", "channelsPanel", 1},
    {"fxEditOpacitySlider", "channelsPanel", 0},
    {"fxEditGlossSlider", "channelsPanel", 0},
    {"fxEditEmbossSlider", "channelsPanel", 0},
    {"saveChannelFXInfo", "channelsPanel", 0},
    {"fxCurveSlider", "fxPanel", 0},
    {"fxSpotGlossSlider", "fxPanel", 0},
    {"fxSpotOpacitySlider", "fxPanel", 0},
    {"resetFxControl", "fxPanel", 0},
    {"resetFxCurve", "fxPanel", 0},
    {"fxViewControlSelected", "fxPanel", 1},
    {"viewEnvironmentCombo.changedTo", "fxPanel", 1},
    {"substrateCombo.changedTo", "fxPanel", 1},
    {"shapesCombo.changedTo", "fxPanel", 1},
    {"effectsCombo.changedTo", "fxPanel", 1},
    {"showEditColor", "channelsPanel", 1},
    {"showChannelMeasure", "channelsPanel", 1},
    {"showChannelInfo", "channelsPanel", 1},
    {"applyChannelMeasure", "channelsPanel", 0},
    {"measureChannelMeasure", "channelsPanel", 0},
    {"browseMeasFolder", "channelsPanel", 0},
    {"measOriginSelected", "channelsPanel", 1},
    {"sourceMeasurePluginCombo.changedTo", "channelsPanel", 1},
    {"cancelChannelMeasure", "channelsPanel", 0},
    {"cancelChannelInfo", "channelsPanel", 0},
    {"saveChannelInfo", "channelsPanel", 0},
    {"channelInfoProcessSelected", "channelsPanel", 1},
    {"flexoCurveCellEdited", "channelsPanel", 2},
    {"selectedColorInAreaGroup", "channelsPanel", 3},
    {"cancelChannelEditColor", "channelsPanel", 0},
    {"saveChannelEditColor", "channelsPanel", 0},
    {"applyChannelEditColor", "channelsPanel", 0},
    {"LSlider", "editColorArea", 0},
    {"showPannelFrame4", "panelHeader", 1},
    {"copyPasteImageName", "panelHeader", 0},
    {"clearImageSearchField", "panelHeader", 0},
    // An emptied search field and "Show All" send the empty value: no argument.
    {"thumbImagesSearchFilterChanged", "panelHeader", 0},
    {"thumbImagesSignoffFilterChanged", "panelHeader", 0},
};

// "name(1,2,...)" with `count` arguments.
std::string actionWith(const std::string& name, size_t count)
{
    // The arguments are just their own positions, so a count of 3 gives "name(1,2,3)" and a count
    // of 0 gives "name()". They are good enough for routing and counting, but are not meaningful
    // values for the commands.
    std::string action = name + "(";
    // The comma goes in front of each argument but the first, so none trails before the closing
    // parenthesis; a trailing one could be read as one more, empty argument.
    for (size_t i = 0; i < count; ++i)
        action += (i ? "," : "") + std::to_string(i + 1);
    return action + ")";
}

// A viewer that notes whether the main loop offered it an action and which table row
// each command went to; with `perform` off, the rows' work is not done.
class RecordingViewer : public qorViewer {
public:
    using qorViewer::qorViewer;

    // One table row that was run. Holds copies of the strings, so a test can read the record after
    // the dispatch and its argument list are gone.
    struct Ran {
        std::string section, name;
        std::vector<std::string> args;
    };
    // Marks the offer and then leaves the decision to the real viewer, so the answer the main loop
    // sees is unchanged.
    bool viewerChecks(const std::string& c, const std::vector<std::string>& a, void* d, int64_t n) override
    {
        // Set before forwarding, so it is true even when no row takes the command. That separates
        // "the host took it first" (false) from "the table was asked and declined" (true, with ran
        // left empty).
        offered = true;
        return qorViewer::viewerChecks(c, a, d, n);
    }
    // The single point through which a matched row's work passes, which makes it the place to
    // watch. A refused command must not get here: the refusal tests take an empty ran as the proof
    // that no work was started.
    void runCommand(const std::string& section, const qorViewerCommand& row, const std::vector<std::string>& args,
                    void* data, int64_t number) override
    {
        // Recorded before the work is done, so the entry is there whatever the command then does
        // to the viewer, and recorded also when perform is off.
        ran.push_back({section, row.name, args});
        if (perform)
            qorViewer::runCommand(section, row, args, data, number);
    }

    // On by default, so a test sees the real effects of a command. Tests that walk through many
    // commands turn it off, because the list holds ones such as exitViewer and printJob.
    bool perform = true;
    // Only ever set by viewerChecks(); dispatch() clears it before each action. Code that calls
    // viewerChecks() by another way has to clear it itself.
    bool offered = false;
    // In the order the rows ran. One action is expected to add at most one entry, which the tests
    // check through the size before reading the first.
    std::vector<Ran> ran;
};

// Gives each test its own viewer and instance. Actions go in through dispatch(), which calls the
// main loop's callback; the callback may offer them to viewerChecks(), and a matched row ends in
// runCommand(), where it is recorded. Tests then read offered, ran and the viewer's state.
class ViewerChecks : public ::testing::Test {
protected:
    // The overlay factory is installed before enableOverdraw() is called, and the viewer has its
    // parameters by then too. Keep this order when adding steps.
    void SetUp() override
    {
        // The overlay comes from the toolkit's factory, as in the program.
        qorLayerMaster::installInHost();
        // The second argument is the fixture's own instance member, which TearDown() later hands
        // to removeInstanceRef(), so the viewer and the instance stay paired for the length of one
        // test.
        viewer = viewertest::makeHostedViewer<RecordingViewer>("checks", instance);
        // A fatal failure in SetUp() makes the framework skip the test body, so no test runs with
        // a null viewer. TearDown() is still called, and resetting an empty pointer there does no
        // harm.
        ASSERT_TRUE(viewer);
        // A new parameter object for each test, so nothing one test changes in it carries over to
        // the next.
        viewer->mViewerParams = std::make_shared<qorViewerParams>();
        viewer->enableOverdraw();
        // The same function that dispatch() calls directly, so the viewer is given the very route
        // the tests exercise.
        viewer->setUIAction4ViewerCallback(&uiObjectAction4Viewer_Callback);
    }
    // Runs after every test, also after one that stopped at a failed ASSERT, so the clean-up does
    // not depend on how far the test got.
    void TearDown() override
    {
        // The fixture's reference to the viewer goes first, before the instance it was made with
        // is taken out of the instance list.
        viewer.reset();
        qorViewerInstance::removeInstanceRef(instance);
        qorViewer::installInHost();
    }

    // Runs one action as the main loop would; what went to standard error.
    std::string dispatch(const std::string& action)
    {
        // Both records are cleared first, so what a test reads after dispatch() belongs to this
        // action alone and ran[0] cannot be left over from the one before.
        viewer->offered = false;
        viewer->ran.clear();
        ::testing::internal::CaptureStderr();
        // The viewer goes in as the shared pointer, with no data and a number of 0: the tests
        // cover the action text and its arguments, not the extra payload. The framework allows one
        // capture of standard error at a time, so dispatch() must not be called while another
        // capture is open.
        uiObjectAction4Viewer_Callback(viewer, action, nullptr, 0);
        // Ends the capture and returns the text, which lets callers compare it with "" for an
        // accepted command or with "missing arguments\n" for a refused one.
        return ::testing::internal::GetCapturedStderr();
    }

    // Held by the fixture because TearDown() still needs it once the viewer has been released.
    std::shared_ptr<qorViewerInstance> instance;
    // Typed as the recording class, so tests reach offered, ran and perform without a cast.
    std::shared_ptr<RecordingViewer> viewer;
};

} // namespace

// Compares kRows with the viewer's table from both sides: each listed row must be found, routed
// and run under the right subsystem, and each row of the table must be listed. Either side
// changing alone makes it fail.
TEST_F(ViewerChecks, EveryCommandReachesItsSubsystemsRowThroughTheMainLoop)
{
    // Used for the lookups and the completeness check; the dispatch in between goes through the
    // viewer, so a mismatch between lookup and routing would show as well.
    const qorViewerCommandTable& table = qorViewer::commandTable();
    std::vector<std::string> sections;
    for (const qorViewerCommandSection& section : table.sections())
        sections.push_back(section.name);
    // Compares the whole vectors, so a subsystem that is missing, added or moved fails, not just a
    // misspelled one. Order matters because it decides who gets a name that two subsystems share.
    EXPECT_EQ(sections, kOrder);

    // The arguments sent are mere positions and the list includes commands that close, print or
    // download, so only the routing is exercised here.
    viewer->perform = false;
    // Counts the table's rows, not those of kRows; it is filled by the second loop and compared at
    // the end.
    size_t rows = 0;
    for (const Row& r : kRows) {
        // Adds the command's name to each failure message below; without it a failed comparison in
        // this long loop would not say which row it concerns.
        SCOPED_TRACE(r.name);
        std::string section;
        // find() reports the subsystem through the pointer and returns the row, so one lookup
        // yields both values to compare.
        const qorViewerCommand* row = table.find(r.name, &section);
        // Fatal because the row is dereferenced just below; a name the table does not know ends
        // the test here.
        ASSERT_TRUE(row);
        EXPECT_EQ(section, r.section);
        // The declared count is checked apart from the behaviour, so a wrong number in the table
        // is reported as such before the dispatch shows its effects.
        EXPECT_EQ(row->arguments, r.arguments);
        const std::string action = actionWith(r.name, r.arguments);
        // With exactly the number of arguments it reads, a command must write nothing to standard
        // error, so the count check refuses below the number but not at it.
        EXPECT_EQ(dispatch(action), "");
        // Exactly one: zero would mean no row took the command, two that the dispatch went on
        // after a match. It is fatal because ran[0] is read next.
        ASSERT_EQ(viewer->ran.size(), 1u);
        EXPECT_EQ(viewer->ran[0].section, r.section);
        EXPECT_EQ(viewer->ran[0].name, r.name);
        // Shows that the action text is split as intended. "colorDiffPicked(1,2,3)" has to arrive
        // as three arguments, and "nextPage()" as none, not as one empty argument.
        EXPECT_EQ(viewer->ran[0].args.size(), r.arguments);
    }
    // No command of the table is left out of the list above.
    for (const qorViewerCommandSection& section : table.sections()) {
        // Summed over the sections, so that the closing comparison covers the whole table.
        rows += section.rows.size();
        // The reverse direction: a row found in the table but not in kRows is reported by its name
        // and subsystem, which a difference in the totals alone would not tell.
        for (const qorViewerCommand& row : section.rows)
            EXPECT_TRUE(
                std::any_of(std::begin(kRows), std::end(kRows), [&](const auto& r) { return r.name == row.name; }))
                << row.name << " of " << section.name << " is not in the list";
    }
    // Catches what the two loops let through: a row entered twice in kRows is found both times and
    // breaks no lookup, but makes the list longer than a table whose names are unique.
    EXPECT_EQ(rows, std::size(kRows));
}

// Follows single actions to the place where they stop: the toolkit or host before the table, a row
// of the table, or the commands after it. Here perform stays on, so the rows do their real work
// and the last lines can check its effects.
TEST_F(ViewerChecks, TheViewersOwnCommandsStopWhereTheirSubsystemIs)
{
    // The two expectations are independent. An action can be offered and still run no row, as
    // "noSuchCommand()" does, so the flag alone does not say that the table took it.
    struct Case {
        std::string action;
        bool offered;        // the main loop offered it to the table
        std::string section; // the subsystem whose row took it; empty: none
    };
    // The order is part of the test, because all cases share one viewer and their effects add up:
    // the dialog is opened, its subject set and the dialog cancelled in that sequence, and the
    // state is looked at only after the last case.
    const Case cases[] = {
        // The toolkit's list commands come first, even before the host's own; a search also
        // goes on to the table.
        {"listItemImageClicked(panel,list,0)", false, ""},
        {"uploadSortedList(panel,list)", false, ""},
        {"searchFilterList(search,panel,list)", true, ""},
        // The host's own commands never reach the table.
        {"setNeedsDisplay()", false, ""},
        {"stopEverything()", false, ""},
        {"resetColorSpace(2)", false, ""},
        // The dialogs' and bars' commands.
        {"removeGroup(nothing)", true, "extra"},
        {"openEmailDialog()", true, "toolbar"},
        {"emailSubjectChanged(" + Base64::encode("s") + ")", true, "email"},
        {"cancelEmail()", true, "email"},
        {"updateNotesCallback(" + Base64::encode("<x/>") + ")", true, "toolbar"},
        // The context menu's and the white-point actions come first of all; the menu's file
        // operations follow with the window's.
        {"closeContextMenu()", true, "contextMenu"},
        {"toggleTilesProgressFromMenu()", true, "contextMenu"},
        {"toggleSwitchProofWhitePoint()", true, "contextMenu"},
        {"saveLABToClipboard()", true, "contextMenu"},
        {"moveImgById(5)", true, "extra"},
        // The panel headers' and the thumbnail bar's commands come after every subsystem's.
        {"showPannelFrame4(infos)", true, "panelHeader"},
        {"thumbImagesSearchFilterChanged(abc)", true, "panelHeader"},
        // The host's last command: the table does not take it.
        {"togglePanel(notes)", true, ""},
        {"noSuchCommand()", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // The text written to standard error is dropped on purpose: this test judges where an
        // action stops, not what it reports.
        dispatch(c.action);
        EXPECT_EQ(viewer->offered, c.offered);
        // An empty section covers both ways of running no row: the action never reached the table,
        // or it did and no row matched.
        if (c.section.empty()) {
            EXPECT_TRUE(viewer->ran.empty());
        } else {
            // Fatal, since the next line reads the first entry.
            ASSERT_EQ(viewer->ran.size(), 1u);
            EXPECT_EQ(viewer->ran[0].section, c.section);
        }
    }
    // The subject was sent Base64-encoded and is held as plain "s", so the row decodes it. It is
    // read after "cancelEmail()" ran, so cancelling does not clear the subject.
    EXPECT_EQ(viewer->emailOptions().subject, "s");
    // "togglePanel(notes)" ran no row of the table, yet the panel is now selected: the command was
    // handled after the table had declined it.
    EXPECT_EQ(viewer->panelSelected(), "notes");
    EXPECT_TRUE(viewer->findGroup("notes"));
}

// Uses a small table of its own, so precedence, the limit to named subsystems and the refusal can
// be checked with names that do not depend on the viewer's commands.
TEST_F(ViewerChecks, AnEarlierSubsystemKeepsANameAndShortArgumentListsAreRefused)
{
    using Outcome = qorViewerCommandTable::Outcome;
    // Fills the rows' work so that they are complete. It is not what the test observes: run() is
    // given a callback of the test's own and reports the chosen row to that.
    const auto nothing = [](qorViewer&, const qorViewerCommand::Args&, void*, int64_t) {};
    // "shared" stands in both sections so that the order has something to decide, while "needsTwo"
    // stands only in the second, so limiting the search to "first" must miss it.
    const qorViewerCommandTable table({
        {"first", {{"shared", 0, nothing}}},
        {"second", {{"shared", 0, nothing}, {"needsTwo", 2, nothing}}},
    });
    // One call of run() with what it must return, report and write.
    struct Case {
        std::string command;
        std::vector<std::string> args;
        // The subsystems to search; empty means the whole table. With {"second"}, "shared" goes to
        // the second section although the first also has it.
        std::vector<std::string_view> sections;
        Outcome outcome;
        // Empty when the callback must not be called, which holds for a refused command as well as
        // for an unknown one.
        std::string section; // the row's subsystem that ran
        std::string message;
    };
    // "needsTwo" takes all three outcomes: with two arguments it runs, with one it is refused with
    // the message, and with two but limited to "first" it is unknown and silent. Being unknown is
    // therefore not an error at this level, which lets a caller go on to other handlers.
    const Case cases[] = {
        {"shared", {}, {}, Outcome::done, "first", ""},
        {"shared", {}, {"second"}, Outcome::done, "second", ""},
        {"needsTwo", {"a", "b"}, {}, Outcome::done, "second", ""},
        {"needsTwo", {"a"}, {}, Outcome::refused, "", "missing arguments\n"},
        {"needsTwo", {"a", "b"}, {"first"}, Outcome::unknown, "", ""},
        {"other", {"a"}, {}, Outcome::unknown, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Fresh for each case, so an empty value afterwards proves that the callback was not
        // called.
        std::string ranIn;
        ::testing::internal::CaptureStderr();
        // run() picks the row and checks the count, then leaves the running to the callback. This
        // is how a caller can record a row, or hold back its work, without changing the table.
        const Outcome outcome = table.run(
            c.command, c.args, [&](const std::string& section, const qorViewerCommand&) { ranIn = section; },
            c.sections);
        // An exact comparison, so it also fails when an accepted or unknown command writes
        // anything at all.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(ranIn, c.section);
    }
    // The viewer's own table lists no name twice.
    std::vector<std::string> names;
    // Collected across all sections, since a name repeated in another subsystem is the case that
    // matters: the later row would never be reached in a search of the whole table.
    for (const qorViewerCommandSection& section : qorViewer::commandTable().sections())
        for (const qorViewerCommand& row : section.rows)
            names.push_back(row.name);
    // Needed before adjacent_find(), which compares neighbours only; unsorted, two equal names
    // from different sections would be missed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

// Checks the refusal through the whole main loop with perform on, so a command that got past the
// count check would really do its work and could alter the state compared below.
TEST_F(ViewerChecks, ACommandWithoutItsArgumentWritesMissingArgumentsAndChangesNothing)
{
    // Puts the viewer in a known state that the refused commands could alter: a selected panel and
    // an open e-mail dialog with a recipient.
    viewer->togglePanel("infos", true);
    viewer->openEmailDialog();
    // One statement sets the recipient in the viewer's options and keeps a copy. The copy is a
    // separate string, so it still holds "ann" if the options were to change.
    const std::string recipients = viewer->emailOptions().recipients = "ann";
    // One command from each stage: "togglePanel" is handled after the table, "showPannelFrame4" is
    // a row of it, and "resetColorSpace" is the host's own. The message has to be the same
    // wherever the command is read.
    for (const char* action : {"togglePanel()", "showPannelFrame4()", "resetColorSpace()"}) {
        SCOPED_TRACE(action);
        // Searches for the message instead of comparing the whole output, so other text written
        // along the way does not matter here; the loop over the table's rows below is strict.
        EXPECT_NE(dispatch(action).find("missing arguments\n"), std::string::npos);
    }
    // Compared in between as well as at the end, which tells a change made by these three commands
    // from one made by the long loop.
    EXPECT_EQ(viewer->panelSelected(), "infos");
    EXPECT_EQ(viewer->emailOptions().recipients, recipients);
    // This row is listed with 0 arguments, so the empty form is accepted. Giving it a count of 1
    // would make it impossible to clear the field.
    EXPECT_EQ(dispatch("emailContentChanged()"), "") << "the content may be emptied";

    // Every command that reads arguments, one short: refused before its work, which is
    // never reached.
    for (const Row& r : kRows) {
        // A command that reads nothing cannot be one short. The skip also keeps the subtraction
        // below from wrapping: 0 - 1 in size_t is the largest value, and actionWith() would try to
        // write that many arguments.
        if (r.arguments == 0)
            continue;
        SCOPED_TRACE(r.name);
        // One below the declared count, so "changeURL" is sent as "changeURL()" and
        // "delayedOnDragThumbAction" as "delayedOnDragThumbAction(1,2,3)". The exact comparison
        // also shows that the message is written once, not again by a later handler.
        EXPECT_EQ(dispatch(actionWith(r.name, r.arguments - 1)), "missing arguments\n");
        // The refusal came after the action had been handed to the viewer, so these names are not
        // caught by the host's own commands.
        EXPECT_TRUE(viewer->offered);
        EXPECT_TRUE(viewer->ran.empty());
    }
    // Repeated after the loop because with perform on any row that slipped through could have
    // changed these values.
    EXPECT_EQ(viewer->panelSelected(), "infos");
    EXPECT_EQ(viewer->emailOptions().recipients, recipients);
}

// Calls the subsystems' check functions directly, past the main loop and the table's order, to pin
// down two things that vary separately: whether a row ran, and what the function answers.
TEST_F(ViewerChecks, EachSubsystemsDispatcherRunsItsOwnRowsAlone)
{
    // The question is which rows each function picks, so their work stays undone.
    viewer->perform = false;
    // One direct call with its expected answer and the rows it must run.
    struct Case {
        const char* what;
        // The call is wrapped so that building the array runs nothing; it is made in the loop,
        // after ran has been cleared and the capture started.
        std::function<bool()> check;
        // The function's return value, which does not simply say that a row ran:
        // "toggleGLTilesCaching" without its argument answers true with nothing run, and
        // "saveChannelEditColor" runs and answers false.
        bool answer;
        std::vector<std::string> ran;
    };
    const std::vector<std::string> none;
    // Some functions serve more than the section of their name: extraCheck() runs
    // "openDesktopConfig", which the table lists under desktopConfig. Others are narrower than
    // they may seem: "LSlider" belongs to editColorArea, so channelsPanelCheck() leaves it alone.
    const Case cases[] = {
        {"navigation", [&] { return viewer->navigationCheck("nextPage", {}); }, true, {"nextPage"}},
        {"navigation, another's", [&] { return viewer->navigationCheck("cancelEmail", {}); }, false, none},
        // The navigation and the e-mail dialog answer false for a command they refused, the
        // others true.
        {"navigation, short", [&] { return viewer->navigationCheck("changeURL", {}); }, false, none},
        // An emptied field's action comes without its text, which is then empty.
        {"e-mail, emptied", [&] { return viewer->emailCheck("emailToChanged", {}); }, true, {"emailToChanged"}},
        {"context menu, short", [&] { return viewer->contextMenuCheck("toggleGLTilesCaching", {}); }, true, none},
        {"e-mail", [&] { return viewer->emailCheck("cancelEmail", {}); }, true, {"cancelEmail"}},
        {"extra", [&] { return viewer->extraCheck("openDesktopConfig", {}); }, true, {"openDesktopConfig"}},
        {"extra, the tool bar's", [&] { return viewer->extraCheck("openEmailDialog", {}); }, false, none},
        // The tool bar's dispatcher answers for its own commands only.
        {"tool bar",
         [&] { return viewer->toolbarCheck("openEmailDialog", {}, nullptr, 0); },
         true,
         {"openEmailDialog"}},
        {"tool bar, extra", [&] { return viewer->toolbarCheck("exitViewer", {}, nullptr, 0); }, false, none},
        {"panels to come", [&] { return viewer->notesPanelCheck("closeContextMenu", {}); }, false, none},
        {"sign-offs, short", [&] { return viewer->signoffsPanelCheck("voidSignoff", {}); }, false, none},
        // The channels panel ends the dispatch only after the colour edit area's APPLY.
        {"channels, APPLY",
         [&] { return viewer->channelsPanelCheck("applyChannelEditColor", {}); },
         true,
         {"applyChannelEditColor"}},
        {"channels, another",
         [&] { return viewer->channelsPanelCheck("saveChannelEditColor", {}); },
         false,
         {"saveChannelEditColor"}},
        {"channels, the slider is not its own", [&] { return viewer->channelsPanelCheck("LSlider", {}); }, false, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These calls do not pass through dispatch(), which would otherwise clear the record, so
        // it is done here for each case.
        viewer->ran.clear();
        ::testing::internal::CaptureStderr();
        // Runs while standard error is captured; the text is thrown away afterwards, because the
        // short cases may write the refusal message and only the answer and the rows matter here.
        EXPECT_EQ(c.check(), c.answer);
        ::testing::internal::GetCapturedStderr();
        // Reduced to names, since the expectations list names and no sections.
        std::vector<std::string> ran;
        for (const auto& r : viewer->ran)
            ran.push_back(r.name);
        // Comparing whole lists also covers the empty ones, where the point is that nothing ran.
        EXPECT_EQ(ran, c.ran);
    }
}
