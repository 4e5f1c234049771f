// The flat entry API and its facade: downloads routed by family, guards, module creation
// and version, the illuminant parser, display parameters, the viewing-booth entry points
// and the splash fade on the main loop.
#include "app/coreFunctions.h"
#include "app/kxplugin.h"
#include "dispatchFakes.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

using namespace dispatch_test;

// The body is empty: it gives these tests a suite name of their own, and the state they change,
// such as journal, host and kxLinks(), comes from outside it.
class FlatEntry : public LinkedShell {};

TEST_F(FlatEntry, IlluminantTextsNameTheirTarget)
{
    // Keywords match exactly, so "d65" and "D65 " with its trailing blank both fall through to the
    // plain code form with their text unchanged. After "K:" the number is cut, not rounded (5000.7
    // gives 5000), and text that is no number gives 0. After "xy:" a missing coordinate is 0, and
    // in the row with blanks around its comma x is read but y ends as 0.
    struct Case {
        std::string text;
        std::string target;
    };
    const Case cases[] = {
        {"D50", "D50"},
        {"D65", "D65"},
        {"P3", "P3"},
        {"K:6500", "K6500"},
        {"K:5000.7", "K5000"},
        {"K:", "K0"},
        {"K:abc", "K0"},
        {"xy:0.3127,0.3290", "xy0.3127,0.329"},
        {"xy: 0.31 , 0.33", "xy0.31,0"},
        {"xy:0.3", "xy0.3,0"},
        {"xy:", "xy0,0"},
        {"d65", "code:d65"},
        {"D65 ", "code:D65 "},
        {"D93", "code:D93"},
        {"", "code:"},
        {"k:6500", "code:k:6500"},
        {"6500K", "code:6500K"},
    };
    // The parsed choice is turned back into text by the fake calibrator, so one comparison covers
    // both the kind of target and its numbers. The brackets in the message make an empty text or a
    // trailing blank visible.
    for (const auto& c : cases)
        EXPECT_EQ(FakeCalibrator::illuminantText(kxParseIlluminant(c.text)), c.target) << "[" << c.text << "]";
}

TEST_F(FlatEntry, WhitePointIsReadWhateverTheUsersDecimalSeparator)
{
    // A null locale only asks for the current setting and changes nothing.
    const char* previous = setlocale(LC_NUMERIC, nullptr);
    // The text is copied because a later setlocale call may overwrite the storage the returned
    // pointer refers to, and it is needed again to restore the setting.
    const std::string saved = previous ? previous : "C";
    // A locale with a decimal comma, when the system has one; the parse must not care.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C"})
        if (setlocale(LC_NUMERIC, name))
            break;
    // Only the parse runs under the changed locale. It is process-wide, so it is put back before
    // the checks and does not leak into later tests.
    const kxIlluminantChoice c = kxParseIlluminant("xy:0.3127,0.3290");
    setlocale(LC_NUMERIC, saved.c_str());
    // A number reader that follows the locale would stop at the point under a decimal comma and
    // give 0 here.
    EXPECT_DOUBLE_EQ(c.x, 0.3127);
    EXPECT_DOUBLE_EQ(c.y, 0.3290);
}

TEST_F(FlatEntry, CalibrationParametersReachTheCalibratorInItsOrder)
{
    // The entry point and the calibrator take the values in different orders: 120 and 2.2 come
    // late in this call but directly after the illuminant in the journal, ahead of the flags, the
    // 3 and "prim". The distinct values make a swapped pair show up.
    EXPECT_EQ(setCalibrationParameters("K:6500", true, 3, false, "prim", 120.0, 2.2, 500.0), 1);
    EXPECT_EQ(journal.back(), "cal.setCalibrationParameters:K6500|120|2.2|1|3|0|prim|500");
    // A missing calibrator is answered with 0, not with a crash or the 1 of an accepted call.
    kxLinks().calibrator = nullptr;
    EXPECT_EQ(setCalibrationParameters("D65", true, 3, false, "prim", 120.0, 2.2, 500.0), 0);
}

TEST_F(FlatEntry, DisplayParametersAreKeyColonValueTexts)
{
    // The initialiser lists the serial number third, while the texts carry it last. Callers see
    // the order of the texts, so it is part of what is checked.
    calibrator.params = kxDisplayParameters{"DELL U2720Q", "Dell", "SN-1", 3840, 2160, 163.18f};
    EXPECT_EQ(displayParameters(), (std::vector<std::string>{"name:DELL U2720Q", "brand:Dell", "width:3840",
                                                             "height:2160", "ppi:163.18", "serial:SN-1"}));
    struct Case {
        float ppi;
        std::string text;
    };
    // The density is written with six significant digits and no trailing zeros: 96 stays "96",
    // 108.789 keeps all its digits, and 1234567 needs seven and so becomes 1.23457e+06.
    for (const Case& c : {Case{96.0f, "ppi:96"}, Case{108.789f, "ppi:108.789"}, Case{1234567.0f, "ppi:1.23457e+06"},
                          Case{0.0f, "ppi:0"}}) {
        calibrator.params->ppi = c.ppi;
        // Index 4 is the density, which follows name, brand, width and height.
        EXPECT_EQ(displayParameters()[4], c.text);
    }
    // A calibrator without parameters and no calibrator at all both give an empty list, not texts
    // with empty values.
    calibrator.params.reset();
    EXPECT_TRUE(displayParameters().empty());
    kxLinks().calibrator = nullptr;
    EXPECT_TRUE(displayParameters().empty());
}

TEST_F(FlatEntry, IlluminantListAlwaysEndsWithP3)
{
    EXPECT_EQ(illuminants(), (std::vector<std::string>{"D50", "D65", "P3"}));
    // P3 is appended without looking for it in the calibrator's list, so a list that already holds
    // it comes back with two.
    calibrator.illuminantList = {"P3"};
    EXPECT_EQ(illuminants(), (std::vector<std::string>{"P3", "P3"}));
    // Without a calibrator even the appended P3 is left out.
    kxLinks().calibrator = nullptr;
    EXPECT_TRUE(illuminants().empty());
}

TEST_F(FlatEntry, ViewVersionIsCutToTheBuffer)
{
    // The length counts the terminator. The full text has 13 characters, so 14 is the smallest
    // length that holds it, 13 loses the closing bracket, and 1 leaves room for the terminator
    // alone.
    struct Case {
        int length;
        std::string text;
    };
    const Case cases[] = {
        {64, "1.6.0 (1G255)"}, {14, "1.6.0 (1G255)"}, {13, "1.6.0 (1G255"}, {6, "1.6.0"}, {2, "1"}, {1, ""}};
    for (const auto& c : cases) {
        char buffer[80];
        // The filler shows a write past the given length. The buffer is larger than the longest
        // length tried, 64, so the byte at index length can be read in each case.
        std::memset(buffer, 'Z', sizeof buffer);
        viewVersion(buffer, c.length);
        EXPECT_EQ(std::string(buffer), c.text) << c.length;
        EXPECT_EQ(buffer[c.length], 'Z') << "wrote past the length " << c.length;
    }
    // With length 0 there is no room even for a terminator, so the buffer must keep its first
    // character too.
    char untouched[4] = {'Z', 'Z', 'Z', 0};
    viewVersion(untouched, 0);
    EXPECT_STREQ(untouched, "ZZZ");
    // A null buffer must be refused whatever length comes with it; reaching the next line is the
    // check.
    viewVersion(nullptr, 64);

    // Without a viewer the buffer is emptied, so a caller does not read its earlier content as a
    // version.
    host.viewer = false;
    char buffer[64] = "stale";
    viewVersion(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(viewerObj.version(), "");
    host.viewer = true;
    EXPECT_EQ(viewerObj.version(), "1.6.0 (1G255)");
}

TEST_F(FlatEntry, FinishedDownloadsGoToTheOwnerOfTheirFamilyAndAreThenUnregistered)
{
    // Only the exact texts "renderer" and "widget" have an owner of their own; an empty, longer or
    // differently capitalised family falls back to the layout. The hand-over comes before the
    // removal in the journal, and an owner that is gone gets no hand-over while the entry is still
    // removed.
    struct Case {
        std::string family;
        bool ownerAlive;
        Journal expected;
    };
    const Case cases[] = {
        {"renderer", true, {"dl.torenderer:https://s/f|/tmp/1", "dl.remove:7"}},
        {"widget", true, {"dl.towidget:https://s/f|/tmp/1", "dl.remove:7"}},
        {"layout", true, {"dl.tolayout:https://s/f|/tmp/1", "dl.remove:7"}},
        {"", true, {"dl.tolayout:https://s/f|/tmp/1", "dl.remove:7"}},
        {"renderers", true, {"dl.tolayout:https://s/f|/tmp/1", "dl.remove:7"}},
        {"Widget", true, {"dl.tolayout:https://s/f|/tmp/1", "dl.remove:7"}},
        {"renderer", false, {"dl.remove:7"}},
        {"widget", false, {"dl.remove:7"}},
        {"layout", false, {"dl.remove:7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family + (c.ownerAlive ? " live" : " gone"));
        journal.clear();
        // The last argument says that the layout lives and stays true here, so the rows with a
        // dead owner also show that a living layout is not given the file in its place.
        downloads.add("7", c.family, c.ownerAlive, true);
        streamAsFile("7", "https://s/f", "/tmp/1");
        EXPECT_EQ(journal, c.expected);
        EXPECT_TRUE(downloads.entries.empty());
    }
    // A failed download arrives with an empty path and is routed the same way.
    journal.clear();
    // The empty path is what tells the owner of the failure: nothing follows the bar in the
    // journal, and the entry is removed as after a success.
    downloads.add("8", "widget", true, false);
    viewerObj.streamAsFile("8", "https://s/g", "");
    EXPECT_EQ(journal, (Journal{"dl.towidget:https://s/g|", "dl.remove:8"}));
}

TEST_F(FlatEntry, DownloadsAreLeftAloneWhileTheRegistryIsSuspendedOrUnknown)
{
    // While the registry is suspended neither call may deliver or remove anything, so the entry is
    // still there afterwards.
    downloads.add("7", "layout", true, true);
    downloads.suspended = true;
    streamAsFile("7", "u", "/tmp/1");
    urlNotify("7", "u", 404);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(downloads.entries.size(), 1u);

    // Two calls use the unknown id but exactly one line is expected, so only one of the two
    // functions reports it. Neither touches the journal.
    downloads.suspended = false;
    testing::internal::CaptureStderr();
    streamAsFile("nope", "u", "/tmp/1");
    urlNotify("nope", "u", 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "NOT found:nope\n");
    EXPECT_TRUE(journal.empty());
}

TEST_F(FlatEntry, DownloadsEndedWithoutAFileReachALiveLayoutOrEndTheWidgetsWait)
{
    // For the layout family it is the layout's own flag that decides: the second row has a live
    // owner but no live layout, and nothing is sent. Layout and renderer entries stay registered,
    // while a widget's entry is removed whether or not its owner lives, and only a live one is
    // told first.
    struct Case {
        std::string family;
        bool ownerAlive, layoutAlive;
        Journal expected;
        size_t remaining;
    };
    const Case cases[] = {
        {"layout", true, true, {"dl.notifyLayout:https://s/f"}, 1},
        {"layout", true, false, {}, 1},
        // The widget stops waiting for it, and the download ends here.
        {"widget", true, false, {"dl.notifyWidget:https://s/f", "dl.remove:3"}, 0},
        {"widget", false, false, {"dl.remove:3"}, 0},
        {"renderer", false, false, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        journal.clear();
        // Some rows leave their entry behind, and it would spoil the count of the next row, which
        // uses the same id.
        downloads.entries.clear();
        downloads.add("3", c.family, c.ownerAlive, c.layoutAlive);
        viewerObj.urlNotify("3", "https://s/f", 500);
        EXPECT_EQ(journal, c.expected);
        EXPECT_EQ(downloads.entries.size(), c.remaining) << "a layout's download is ended by the layout";
    }
}

TEST_F(FlatEntry, PageCallbacksNeedAViewerInstanceAndMostAViewer)
{
    // The instance is present but has no viewer. The proof and notes texts still go out as
    // actions, and the desktop viewer can be started and ended, while the note, login and close
    // calls leave no trace. Page text travels as Base64, so "<p/>" appears as PHAvPg== and cannot
    // break the action's syntax.
    host.viewer = false;
    updateProofCallback("<p/>");
    updateNotesCallback("<n/>");
    newNoteAddedCallback(4);
    loginStatusCallback("in");
    notifyCloseProof();
    startDesktopViewer("u", 1, "d", "p", "l");
    terminateDesktopViewer();
    EXPECT_EQ(journal, (Journal{"action:updateProofCallback(PHAvPg==)|", "action:updateNotesCallback(PG4vPg==)|",
                                "startViewer:u|1|d|p|l", "terminateViewer"}));
    journal.clear();
    // With the instance gone too, only the company print processes get through; the other five
    // calls are dropped without a trace.
    host.instance = false;
    updateProofCallback("<p/>");
    startDesktopViewer("u", 1, "d", "p", "l");
    terminateDesktopViewer();
    webservice_serverPrefsReceived("x");
    profilesListWidget_getAsyncDataReturn("x");
    webservice_companyPrintProcessesReceived("procs");
    EXPECT_EQ(journal, Journal{"ws.printProcesses:procs"});

    // Instance and viewer are both present here, so the missing selected image alone is what stops
    // the note and lock calls.
    host.instance = true;
    host.viewer = true;
    host.selectedImage = false;
    journal.clear();
    newNoteAddedCallback(4);
    setImageLockedCallback(true);
    EXPECT_TRUE(journal.empty());
}

TEST_F(FlatEntry, PluginListsAreCopiedInOrderAndAnEmptyListStaysEmpty)
{
    viewerObj.setDisplayPlugins({});
    viewerObj.setSensorPlugins({"a", "b", "c"});
    // The flat function gets no count, so the null pointer marks the end of the list.
    const char* list[] = {"x", "y", nullptr};
    setDisplayPlugins(list);
    // A null list is taken as an empty one and is still passed on, so the call can clear an
    // earlier choice.
    setSensorPlugins(nullptr);
    EXPECT_EQ(journal, (Journal{"displayPlugins:", "sensorPlugins:a;b;c", "displayPlugins:x;y", "sensorPlugins:"}));
}

TEST_F(FlatEntry, UploadProgressGoesOnlyToAnUploadInProgress)
{
    // Each pair is an upload's number and whether it is in progress. Entry 0 gates the profile
    // calls, entries 1 and 2 those for the colour and substrate files, so of the seven calls below
    // only the three about profiles are recorded.
    webService.uploads = {{0, true}, {1, false}, {2, false}};
    profileIDReturned(1);
    profileIDCreated(2);
    profileChunkUploaded(50);
    colorFileChunkUploaded(50);
    colorFileUploadCompleted();
    substrateFileChunkUploaded(50);
    substrateFileUploadCompleted();
    EXPECT_EQ(journal, (Journal{"ws.profileID:1", "ws.profileRecord:2", "ws.profileChunk:50"}));
    journal.clear();
    webService.uploads = {{0, false}, {1, true}, {2, true}};
    profileChunkUploaded(50);
    colorFileUploadCompleted();
    substrateFileChunkUploaded(100);
    EXPECT_EQ(journal, (Journal{"ws.colorDone", "ws.substrateChunk:100"}));
    journal.clear();
    // The flags from the step above still stand, so it is the missing instance that drops this
    // call.
    host.instance = false;
    colorFileUploadCompleted();
    EXPECT_TRUE(journal.empty());
}

TEST_F(FlatEntry, WidgetAnswersOfTheColoursWidgetGoToTheWidgetThatAskedLast)
{
    // The part after the bar is the widget addressed. The colours widget's answer takes it from
    // gWidgetName, the companies' answer names none, and the colour value's answer uses the name
    // passed in. An empty value is sent as a pair of quotes, not as empty Base64.
    gWidgetName = "papers";
    colorsWidget_getAsyncDataReturn("a");
    webservice_companiesReceived("c", "");
    webservice_colorLABValueReceived("", "profiles");
    EXPECT_EQ(journal, (Journal{"action:getAsyncDataReturn(YQ==)|papers", "action:getAsyncCompaniesXmlReturn(Yw==)|",
                                "action:getAsyncColorLABValueReturn('')|profiles"}));
    journal.clear();
    // The widget and its position are recorded before the service description is loaded, and each
    // opening loads it again.
    openWidget("profiles", 10, 20);
    openWidget("colorsOnly", 30, 40);
    EXPECT_EQ(journal, (Journal{"ws.pendingWidget:profiles|10|20", "ws.loadWSDL", "ws.pendingWidget:colorsOnly|30|40",
                                "ws.loadWSDL"}));
}

TEST_F(FlatEntry, CreateMakesTheSplashInstanceAndCalibratorUntilAViewerExists)
{
    std::string calibratorFolder;
    kxLinks().calibrator = nullptr;
    kxLinks().createCalibrator = [&](const std::string& folder, const std::string& monitor) {
        calibratorFolder = folder;
        journal.push_back("createCalibrator:" + monitor);
        kxLinks().calibrator = &calibrator;
    };
    kxLinks().setClientColourModes = [&] { journal.push_back("colourModes"); };
    host.instance = false;
    // Wrong values are planted first, so the expected 33 and 34 at these places can only come from
    // create() writing them.
    ApplicationServices::grayScalePatchesCount[0] = 99;
    ApplicationServices::grayScalePatchesCount[5] = 1;

    EXPECT_TRUE(create("/mod/KX"));
    // The order is part of the check: the colour modes are set last, once a calibrator is there.
    EXPECT_EQ(journal, (Journal{"splashInstance", "ws.initialize", "createCalibrator:", "colourModes"}));
    EXPECT_EQ(calibratorFolder, "/mod/KX/Resources");
    EXPECT_EQ(commonFolders::customCalibratorResourcesPath, "/mod/KX/Resources");
    const int32_t expected[] = {33, 0, 32, 33, 34, 34};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ApplicationServices::grayScalePatchesCount[i], expected[i]) << i;
    for (const char* name : {"font.log", "viewer.log", "errors.log"})
        EXPECT_TRUE(ApplicationServices::isLogFileInBlackList(name)) << name;

    // A calibrator that cannot be made: the rest is skipped, the answer is still true.
    journal.clear();
    kxLinks().calibrator = nullptr;
    kxLinks().createCalibrator = [&](const std::string&, const std::string&) {
        journal.push_back("createCalibrator:");
    };
    EXPECT_TRUE(create("/mod/KX"));
    EXPECT_EQ(journal, (Journal{"splashInstance", "ws.initialize", "createCalibrator:"}));

    // Once a viewer instance exists nothing changes.
    journal.clear();
    // The kept folder and the empty journal show that create() returns true before doing any of
    // its work, although it is given another path.
    host.instance = true;
    commonFolders::customCalibratorResourcesPath = "kept";
    EXPECT_TRUE(create("/other"));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(commonFolders::customCalibratorResourcesPath, "kept");
}

TEST_F(FlatEntry, SplashFadesOnTheMainLoopAfterTwoSeconds)
{
    const auto mainThread = std::this_thread::get_id();
    // The clock starts before the splash is shown, so the time measured includes the whole delay.
    const auto start = std::chrono::steady_clock::now();
    viewerObj.showSplash();
    EXPECT_EQ(journal, Journal{"logo.create:/res/plugins/KX/Splash.png|0"});
    EXPECT_TRUE(logo.opacities.empty()) << "nothing fades before the main loop runs the timer";

    // TRUE lets each pass wait for an event, so the loop does not spin through the two seconds.
    // The ten-second limit is tested between passes.
    while (!logo.removed && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        g_main_context_iteration(nullptr, TRUE);
    ASSERT_TRUE(logo.removed);
    // The bound is 100 ms short of two seconds to leave room for timer tolerance.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    std::vector<int> fade;
    // The fade runs 255, 245, 235 and so on down to 5: 250 / 10 steps plus the first value give 26
    // opacities.
    for (int o = 255; o >= 5; o -= 10)
        fade.push_back(o);
    EXPECT_EQ(logo.opacities, fade);
    EXPECT_EQ(logo.opacities.size(), 26u);
    // The fake notes the thread of each opacity change, so a fade moved to a worker thread would
    // fail here.
    for (const auto& id : logo.threads)
        EXPECT_EQ(id, mainThread);
    EXPECT_EQ(journal.back(), "logo.remove");

    // The timer ran once: further passes change nothing.
    for (int i = 0; i < 5; ++i)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(logo.opacities.size(), 26u);
}

class BoothEntry : public LinkedShell {};

TEST_F(BoothEntry, WithoutABoothEachFunctionSaysSoAndDoesNothingMore)
{
    booth.present = false;
    struct Case {
        std::function<void()> call;
        std::string err;
    };
    // Some functions announce the request before they look for a booth, so their output has two
    // lines; the illuminant call stays silent.
    const Case cases[] = {
        {[] { turnViewBoothOff(); }, "no Booth Selected/turnViewBoothOff\n"},
        {[] { turnViewBoothOn(); }, "no Booth Selected/turnViewBoothOn\n"},
        {[] { setViewBoothCurrentCode(3); }, "CURRENT CODE:3\nno Booth Selected/setViewBoothCurrentCode\n"},
        {[] { selectViewBoothHardcopyMode(true); },
         "trying HARDCOPY MODE:On\nno Booth Selected/selectViewBoothHardcopyMode\n"},
        {[] { enableViewBoothUVMode(false); }, "trying UV MODE:Off\nno Booth Selected/enableViewBoothUVMode\n"},
        {[] { selectViewBoothIlluminant("D50"); }, ""},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        c.call();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    }
    EXPECT_TRUE(journal.empty());
    // The offset still reaches the booth driver.
    testing::internal::CaptureStderr();
    // Unlike the calls above, this one passes its value on before it reports the missing booth,
    // hence both the journal entry and the message.
    setViewBoothEnvironmentalOffset(-3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "trying setViewBoothEnvironmentalOffset:-3\nENV OFFSET:-3\nno "
                                                      "Booth Selected/setViewBoothEnvironmentalOffset\n");
    EXPECT_EQ(journal, Journal{"booth.envOffset:-3|1"});
}

TEST_F(BoothEntry, LightLevelsFallBackWhenNoneIsStored)
{
    // A stored level of 0 counts as none: 160 is stored first and then applied.
    booth.stored = 0.0f;
    turnViewBoothOn();
    EXPECT_EQ(journal, (Journal{"booth.storeLightLum:160", "booth.forceUpdate:160"}));

    journal.clear();
    // Turning the booth on stored a level, so it is cleared again. The offset call then falls back
    // to 637, not to the 160 used above.
    booth.stored = 0.0f;
    setViewBoothEnvironmentalOffset(4);
    EXPECT_EQ(journal, (Journal{"booth.envOffset:4|1", "booth.setLightLum:637|1"}));

    journal.clear();
    selectViewBoothHardcopyMode(true); // entering hard-copy mode keeps the stored level
    EXPECT_EQ(journal, (Journal{"booth.hardcopyFlag:1", "booth.setUV:1", "booth.forceUpdate:0"}));
    journal.clear();
    // Nothing is stored at this point either. Entering the mode passed 0 on as it was, but leaving
    // it has to light the booth again and so replaces the level with 160.
    selectViewBoothHardcopyMode(false);
    EXPECT_EQ(journal,
              (Journal{"booth.hardcopyFlag:0", "booth.setUV:0", "booth.storedLevel:160", "booth.forceUpdate:160"}));
    journal.clear();
    // A negative level counts as none as well. The journal is compared whole, so both setUV
    // entries are required.
    booth.stored = -1.0f;
    enableViewBoothUVMode(false);
    EXPECT_EQ(journal, (Journal{"booth.uvFlag:0", "booth.setUV:0", "booth.setUV:0", "booth.storedLevel:160",
                                "booth.forceUpdate:160"}));
}

TEST_F(BoothEntry, SelectedBoothComparison)
{
    // "None" matches when no booth is present, but an empty text does not. With a booth present
    // its model name is compared exactly, case included, so "just" differs from "JUST".
    struct Case {
        bool present;
        std::string current;
        std::string asked;
        bool same;
    };
    const Case cases[] = {
        {false, "", "None", true},     {false, "", "JUST", false},   {false, "", "", false},
        {true, "JUST", "None", false}, {true, "None", "None", true}, {true, "JUST", "JUST", true},
        {true, "JUST", "just", false},
    };
    for (const auto& c : cases) {
        booth.present = c.present;
        booth.model = c.current;
        EXPECT_EQ(isSelectedViewboothSameAs(c.asked.c_str()), c.same) << c.current << "/" << c.asked;
    }
}

TEST_F(BoothEntry, CurrentCodeNeedsTheCalibratorAndIsCutTo16Bits)
{
    // Codes keep their low 16 bits, read as a signed number: 70000 - 65536 = 4464, and 32768 wraps
    // to -32768. Values in range, such as 12 and -1, pass unchanged.
    for (auto [code, sent] : {std::pair{70000, 4464}, {-1, -1}, {32768, -32768}, {12, 12}}) {
        journal.clear();
        setViewBoothCurrentCode(code);
        EXPECT_EQ(journal, Journal{"booth.setLight:" + std::to_string(sent)});
    }
    journal.clear();
    // The empty output shows that the calibrator is looked for first, before even the line
    // announcing the code is printed.
    kxLinks().calibrator = nullptr;
    testing::internal::CaptureStderr();
    setViewBoothCurrentCode(5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(journal.empty());
}

TEST_F(BoothEntry, MeasurementProcessCodes)
{
    // The codes are not consecutive: there is no name for 5. An unknown name, including one in
    // other capitals, becomes 0 and is still passed on with a true answer, so the return value
    // does not tell a caller that the name was wrong.
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {{"calibrate", 1},        {"validate", 2},     {"certify", 3},  {"updateCalibration", 4},
                          {"measurePrimaries", 6}, {"measureGamut", 7}, {"Validate", 0}, {"", 0}};
    for (const auto& c : cases) {
        journal.clear();
        EXPECT_TRUE(setMeasurementProcessGeneric(c.name, true));
        EXPECT_EQ(journal, Journal{"cal.setMeasurementProcess:" + std::to_string(c.code) + "|1|0"}) << c.name;
    }
    // Only a missing calibrator gives false. The request is printed all the same, with the flag
    // written as Yes or No.
    kxLinks().calibrator = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(setMeasurementProcessGeneric("calibrate", false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SET PROCESS=calibrate SDK On ? No\n");
}

TEST_F(BoothEntry, StatusTextsOfTheCalibrator)
{
    // The first flag wins: with it set the number is reported, even when the error flag is set
    // too, as in the second row. Otherwise the error flag chooses between "error:" with the text
    // and a bare "success", which drops the text.
    struct Case {
        kxSetupStatus status;
        std::string text;
    };
    const Case cases[] = {
        {{true, 0, false, "ignored"}, "message:0"},
        {{true, 12, true, "ignored"}, "message:12"},
        {{false, 0, false, "fine"}, "success"},
        {{false, 0, true, "no sensor"}, "error:no sensor"},
    };
    for (const auto& c : cases) {
        calibrator.easyStatus = c.status;
        EXPECT_EQ(viewerObj.setupMeasurementProcessEasy(), c.text);
    }
    // No setup status has been given yet, and the flat function reports that as a null pointer,
    // not as an empty text.
    EXPECT_EQ(getSetupMeasurementStatusText(), nullptr);
    calibrator.setupStatus = kxSetupStatus{false, 0, false, "ready"};
    EXPECT_STREQ(getSetupMeasurementStatusText(), "ready");
    EXPECT_EQ(viewerObj.getMeasurementStatusText(), "lost sensor");
    EXPECT_EQ(viewerObj.getLoadedProfileStatusText(), "loaded");

    // The two layers differ here: the flat function returns null, while the facade's text
    // functions answer with an empty string, so only callers of the flat one need a null check.
    kxLinks().calibrator = nullptr;
    EXPECT_EQ(setupMeasurementProcessEasy(), nullptr);
    EXPECT_EQ(viewerObj.getSetupMeasurementStatusText(), "");
    EXPECT_EQ(viewerObj.getMeasurementStatusText(), "");
    EXPECT_EQ(viewerObj.exportReport(true, true, "/tmp/r"), "");
    EXPECT_EQ(setCurrentDisplayByIndex(1), 0);
    EXPECT_FALSE(isDisplayConnectionValidAsync());
}

TEST(Facade, ModulePathUsesForwardSlashesWithoutAFinalOne)
{
    // Backslashes become slashes, and a single final slash is removed: "/opt/kx//" keeps one of
    // its two, and "/" alone becomes empty.
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"C:\\mods\\KX\\", "C:/mods/KX"}, {"/", ""}, {"/opt/kx", "/opt/kx"}, {"/opt/kx//", "/opt/kx/"}, {"", ""}};
    for (const auto& c : cases) {
        kxViewer v;
        // Loading answers true even for an empty path. It records the path but does not make the
        // object valid, so callers cannot take the answer as proof of a usable viewer.
        EXPECT_TRUE(v.loadModule(c.in));
        EXPECT_EQ(v.modulePath(), c.out) << c.in;
        EXPECT_FALSE(v.isValid());
    }
}

TEST(Facade, KillItReleasesTheBrowserReferenceOnlyWhenOneIsHeld)
{
    kxViewer v;
    // A new object holds no browser reference, so this call has nothing to release and must leave
    // the pointer null.
    v.killIt();
    EXPECT_EQ(v.browserObject(), nullptr);
    // Releasing is also allowed when no module was ever loaded.
    v.releaseModule();
    EXPECT_FALSE(v.isValid());
}
