// Certification of the screen from the measurement panel: the results and the verdict, the
// report's wedge table and file, the run through the layer master's queue with a scripted
// sensor that reads the measuring tile (start, readings, paint wait, warning, cancel, gaps),
// the correlation run and its stored factor, and the result pane with its two buttons.
#include "measPanelSupport.h"
#include "viewer/desktopOpener.h"
#include "viewer/viewerImagesFixture.h"

#include "Profiling/deltaE.h"
#include "QOR_Instruments/instrument.h"
#include "app/qorViewerRun.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/HandyServices.h"
#include "foundation/OSXServices.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectStrips.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_tile/liveLABs.h"
#include "support/testSupport.h"
#include "support/waitUntil.h"
#include "viewer/measurement/qorMeasPanel.h"
#include "viewer/measurement/qorMeasurementState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace lumivane_test;

namespace {

// Defined at namespace scope so that the call runs during static initialisation, before any test
// starts. Nothing reads the pointer afterwards, hence maybe_unused.
[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

namespace fs = std::filesystem;

// Counts occurrences that do not overlap, since each search resumes behind the last match. The
// part must not be empty: an empty one matches without moving on, and the loop would not end.
size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The path comes back with a trailing slash; the failed-write test below relies on that when it
// cuts the last character off.
fs::path reportFolder() { return fs::path(commonFolders::getSharedSupportPath4Sure("KX Certification Report")); }

// The error_code form of the iterator makes a missing folder read as an empty list instead of
// throwing, so the tests can ask before any report was written. The order of the entries is not
// defined.
std::vector<fs::path> reports()
{
    std::vector<fs::path> out;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(reportFolder(), error))
        out.push_back(entry.path());
    return out;
}

// A record of n set patches, grey from light to dark, with the given readings.
mediaWedgeDesc record(int setPatches, std::vector<float> deltas, int spots = 0)
{
    // Spots follow the set patches in the same arrays, and only they get a name, numbered by their
    // place in the whole record: after 10 set patches the first spot is "Spot 10". The readings
    // may be fewer than the patches, even none. The tolerance is left to the caller.
    mediaWedgeDesc set;
    set.mSetPath = "/sets/Check.cie";
    set.mSetName = "Check";
    for (int i = 0; i < setPatches + spots; ++i) {
        // Entry 0 is 255, entry 1 is 250 and entry 51 is 0; the remainder keeps longer records in
        // range, so entry 52 starts again near white at 251.
        const float grey = 255.0f - static_cast<float>(i * 5 % 256);
        set.mDisplayRGB.push_back({grey, grey, grey});
        set.mPatchNames.push_back(i < setPatches ? "" : "Spot " + std::to_string(i));
        set.mReferenceLab.push_back({50, 0, 0});
        set.mDeviceValues.push_back({0, 0, 0, 0});
    }
    set.mFirstSpotIndex = setPatches;
    set.mMeasuredDeltaE = std::move(deltas);
    // Has to come after the spot index and the readings are in place, because the averages and the
    // maximum are worked out from them here and are not renewed when a test changes the record
    // later.
    set.calculateResults();
    return set;
}

// ---- results and the report, from the record alone ----

TEST(CertifyRecord, ResultsAndVerdict)
{
    // The value that stands in the readings where a patch gave none.
    const float gap = measGap();
    struct Case {
        // The verdict compares the average with the tolerance, strictly: 3.99 against 4 passes, 4
        // against 4 fails. A single patch above the tolerance does not fail the run, as the case
        // with a maximum of 5 shows. Without readings every figure is 0, and that passes.
        const char* what;
        int setPatches;
        std::vector<float> deltas;
        float tolerance, average, maximum, spots;
        bool passed;
    } cases[] = {
        {"just below the tolerance passes", 3, {3.99f, 3.99f, 3.99f}, 4.0f, 3.99f, 3.99f, 0, true},
        {"at the tolerance fails", 3, {4.0f, 4.0f, 4.0f}, 4.0f, 4.0f, 4.0f, 0, false},
        {"an all-zero run", 4, {0, 0, 0, 0}, 1.0f, 0, 0, 0, true},
        {"spots averaged from entry 24", 24,
         [] {
             // 24 ones, 3 and 5 add up to 32 over 26 readings, an average of about 1.23; the spots
             // alone give (3 + 5) / 2 = 4.
             std::vector<float> d(24, 1.0f);
             d.push_back(3.0f);
             d.push_back(5.0f);
             return d;
         }(),
         4.0f, 32.0f / 26.0f, 5.0f, 4.0f, true},
        {"no spots: no spot average", 24, std::vector<float>(24, 2.0f), 4.0f, 2.0f, 2.0f, 0, true},
        {"a gap counts for nothing", 3, {1.0f, gap, 3.0f}, 4.0f, 2.0f, 3.0f, 0, true},
        {"no readings at all", 3, {}, 4.0f, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two spots are added only where there are more readings than set patches, here the case
        // with 26 readings for 24 patches.
        mediaWedgeDesc set = record(c.setPatches, c.deltas, static_cast<int>(c.deltas.size()) > c.setPatches ? 2 : 0);
        // Setting the tolerance after the results were calculated is fine for the verdict, which
        // passed() works out when it is asked.
        set.mTolerance = c.tolerance;
        EXPECT_NEAR(set.mAverageDeltaE, c.average, 1e-5);
        EXPECT_FLOAT_EQ(set.mMaximumDeltaE, c.maximum);
        EXPECT_NEAR(set.mSpotsAverageDeltaE, c.spots, 1e-5);
        EXPECT_EQ(set.passed(), c.passed);
    }
}

// Set patches fill rows of 24 and the rest goes into a shorter last row, so 30 give 24 and 6. Each
// spot has a row of its own beside its name, so 10 patches and 2 spots give 10, 1, 1.
TEST(CertifyReport, WedgeTableRowsCellsAndNames)
{
    struct Case {
        const char* what;
        int setPatches, spots;
        std::vector<size_t> cellsPerRow; // every "<tr>" in order
    } cases[] = {
        {"30 patches", 30, 0, {24, 6}},
        {"24 patches", 24, 0, {24}},
        {"10 patches and 2 spots", 10, 2, {10, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const mediaWedgeDesc set =
            record(c.setPatches, std::vector<float>(static_cast<size_t>(c.setPatches + c.spots), 1.0f), c.spots);
        const std::string table = set.buildWedgeStrip4Report();
        std::vector<size_t> rows;
        // Each row is cut out from its opening tag to the next closing one. The height attribute
        // occurs once in a patch cell and not in the cell with a spot's name, so counting it
        // counts patches.
        for (size_t at = table.find("<tr>"); at != std::string::npos; at = table.find("<tr>", at + 1))
            rows.push_back(count(table.substr(at, table.find("</tr>", at) - at), "height='60'"));
        EXPECT_EQ(rows, c.cellsPerRow);
        for (int s = 0; s < c.spots; ++s)
            EXPECT_NE(table.find("padding-left: 10px;'>Spot " + std::to_string(c.setPatches + s) + "</td>"),
                      std::string::npos);
    }

    // Text and frame colours by luminance, the worst patch framed (the first of equals), a
    // gap shown as a dash, and a name that is markup shown as text.
    mediaWedgeDesc set = record(3, {1.5f, measGap(), 2.25f}, 1);
    // The colours replace the greys of the record: white calls for dark text, 100 and 40 for light
    // text.
    set.mDisplayRGB = {{255, 255, 255}, {100, 100, 100}, {40, 40, 40}, {10, 20, 30}};
    // This fourth reading belongs to the spot and is added after the results were calculated. It
    // equals the maximum of 2.25 already found, so that maximum still holds and there are two
    // largest patches to choose from.
    set.mMeasuredDeltaE.push_back(2.25f);
    set.mPatchNames[3] = "<b>R&D \"X\"</b>";
    const std::string table = set.buildWedgeStrip4Report();
    // The whole cell is compared once, with its label in both the title and the text; 1.5 is
    // printed without a trailing zero, and the frame is 0 wide because this is not the worst
    // patch.
    EXPECT_NE(table.find("<td title='Δ 1.5' style='border: 0px solid; color: #333333; "
                         "background-color:rgb(255,255,255); text-align: center; vertical-align: middle;' "
                         "height='60' width='60'>Δ 1.5</td>"),
              std::string::npos)
        << table;
    // The gap keeps its cell and its colour, so the patches after it stay in their places.
    EXPECT_NE(table.find("<td title='–' style='border: 0px solid; color: #EEEEEE; background-color:rgb(100,100,100)"),
              std::string::npos);
    EXPECT_NE(table.find("border: 3px solid #CCCCCC; color: #EEEEEE; background-color:rgb(40,40,40)"),
              std::string::npos)
        << "the first of the two largest, on a dark patch";
    // Just one frame in the table: the spot with the same 2.25 gets none.
    EXPECT_EQ(count(table, "3px solid"), 1u);
    EXPECT_NE(table.find("&lt;b&gt;R&amp;D &quot;X&quot;&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(table.find("<b>R&D"), std::string::npos);
    // A record without patches gives no table at all, not an empty one.
    EXPECT_EQ(mediaWedgeDesc{}.buildWedgeStrip4Report(), "");
}

// Holds the report's clock still for a scope, so that the file name and the date in the text can
// be compared literally. The destructor puts the old clock back even when an ASSERT leaves the
// test early.
struct FixedClock {
    FixedClock()
    {
        measReportClock = [] { return std::string("2024-05-03T09:05:03Z"); };
    }
    ~FixedClock() { measReportClock = saved; }
    // The initialiser runs before the constructor's body, so this takes the previous clock before
    // it is replaced.
    std::string (*saved)() = measReportClock;
};

// The average of 2 equals the tolerance of 2, so the report must say Failed. The sensor and
// profile names contain markup characters to show that both are escaped on their way into the
// HTML.
TEST(CertifyReport, FileVerdictEscapingAndAFailedWrite)
{
    FixedClock clock;
    fs::remove_all(reportFolder());
    mediaWedgeDesc set = record(2, {2.0f, 2.0f});
    set.mTolerance = 2.0f;
    set.mSensorName = "Sensor <i>";
    set.mSourceProfileName = "Coated & 'Fogra'";
    ASSERT_TRUE(set.writeReport());
    // The time's colons become dots in the file name, while the text of the report keeps them.
    EXPECT_EQ(fs::path(set.mReportPath).filename(), "KX_Certification_Report_2024-05-03T09.05.03Z.htm");
    const std::string folder = reportFolder().string();
    EXPECT_EQ(fs::path(set.mReportPath).parent_path().string() + "/", folder);
    const std::string text = readFile(set.mReportPath);
    EXPECT_NE(text.find("color: red;'>Failed</td><td align='right'>2024-05-03T09:05:03Z</td>"), std::string::npos);
    EXPECT_NE(text.find(">Sensor &lt;i&gt;</td>"), std::string::npos);
    EXPECT_NE(text.find(">Coated &amp; &#39;Fogra&#39;</td>"), std::string::npos);
    EXPECT_NE(text.find("Average ΔE  </td><td style='border:0px;font-size:100%; font-weight: bold;'>2.00</td>"),
              std::string::npos);
    // The record has no spots, so the line for their average is left out rather than shown as 0.
    EXPECT_EQ(text.find("Spots Average"), std::string::npos);

    // A report folder that cannot hold files: the user is told with the path, and the last
    // report stays the one that is opened.
    std::vector<std::string> alerts;
    // Alerts go into the list instead of to a user. The presenter in place before is kept and set
    // again right after the failing write.
    const auto previous = meastest::recordAlerts(alerts);
    const std::string before = set.mReportPath;
    fs::remove_all(folder);
    // A plain file takes the folder's name, which makes it impossible to create the folder or
    // anything in it. The trailing slash is cut off because a file cannot be opened under a name
    // that ends in one.
    std::ofstream(folder.substr(0, folder.size() - 1)) << "not a folder";
    EXPECT_FALSE(set.writeReport());
    OSXServices::setAlertPresenter(previous);
    // The path is to change only once a report has been written, so the failed attempt leaves the
    // earlier one.
    EXPECT_EQ(set.mReportPath, before);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("KX_Certification_Report_2024-05-03T09.05.03Z.htm"), std::string::npos) << alerts[0];
    // Removes the blocking file, or later tests in this process could not write their reports.
    fs::remove(folder.substr(0, folder.size() - 1));
}

// ---- the runs ----

// A sensor on the measuring tile: it reads the Lab the tile shows, L shifted by the script,
// or fails at the readings the script names. The live read-out reads the tile as it is.
class tileSensor : public instrument {
public:
    // Only a reference to the viewer is kept, so the viewer has to outlive the sensor's last
    // reading.
    explicit tileSensor(qorViewer& viewer) : mViewer(viewer) {}
    bool connect() override { return true; }
    bool calibrate() override { return true; }
    bool isCalibrated() override { return true; }
    bool setAperture() override { return true; }
    bool setMeasurementType(long) override { return true; }
    bool checkMeasurement() override { return true; }
    bool getMeasurement(XYZCol*, SPECTRUM*) override { return false; }
    bool connected() override { return true; }
    bool measure(XYZCol* xyz, SPECTRUM*) override
    {
        const qorVector3 tile = mViewer.mPatchLab;
        // Noted before the reading can fail, so read counts attempts, failed ones included, and
        // its last index is the number of the current one.
        read.push_back({tile.x, tile.y, tile.z});
        if (auto& readOut = mViewer.mLiveLABs[1])
            readOut->mLabs = {tile};
        // With failAt = {2} the third attempt fails. The caller's XYZ is left untouched then.
        if (failAt.count(read.size() - 1))
            return false;
        // The shift is applied to L before the conversion and the scale to X, Y and Z after it, so
        // a scale of 10 is a pure factor on the reading, which a correlation can answer with 0.1.
        Lab2XYZ({tile.x + shift, tile.y, tile.z}, xyz);
        xyz->X *= scale;
        xyz->Y *= scale;
        xyz->Z *= scale;
        return true;
    }
    qorViewer& mViewer;
    std::vector<LABCol> read;
    // Attempts counted from 0, over everything this sensor has read and not per run.
    std::set<size_t> failAt;
    float shift = 0, scale = 1;
};

// Gives each test a viewer with its overlay, a private resources folder for the patch sets and a
// measurement state without leftovers. A test calls panelWithSet, starts a run through the action
// callback and then drives it with pass or runToEnd, which stand in for the main loop.
class Certify : public meastest::MeasViewer {
protected:
    void SetUp() override
    {
        MeasViewer::SetUp();
        ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer, &uiObjectAction4Viewer_Callback));
        master = std::dynamic_pointer_cast<qorLayerMaster>(viewer->layerMaster());
        ASSERT_TRUE(master);
        // The sensor fills this read-out only when it exists, so it is made here if the viewer has
        // none.
        if (!viewer->mLiveLABs[1])
            viewer->mLiveLABs[1] = std::make_shared<liveLABs>();
        // The resources path is a global; it points to the temporary folder during the test and is
        // put back in TearDown.
        savedResources = commonFolders::customViewerResourcesPath;
        commonFolders::customViewerResourcesPath = resources.str();
        resetState();
        fs::remove_all(reportFolder());
        viewer->mConfig.lastCorrelationFactor = 1.0f;
    }
    void TearDown() override
    {
        // Steps still queued by an unfinished run are dropped before the base class takes down the
        // viewer they would act on.
        master->clearDelayedActions();
        commonFolders::customViewerResourcesPath = savedResources;
        MeasViewer::TearDown();
    }
    // The state is assigned in place, so tests can call this between the cases of a loop. It drops
    // the set, the sensor and the correlation factors; the stored factor in the viewer's config is
    // not touched.
    void resetState() override
    {
        qorMeasurementState& state = measurement();
        state.mMediaSet = mediaWedgeDesc{};
        state.mSensor.reset();
        state.mSensorSelection.clear();
        state._XF = state._YF = state._ZF = 1.0f;
    }
    // The panel with a set of n patches and the tile sensor chosen.
    std::shared_ptr<qorMeasPanel> panelWithSet(int patches)
    {
        // Writes a set file with falling L and small a values, then chooses it as the user would.
        // The fourth row, for example, is "4 21 0 0 0 87 3 0": M is 3 * 7, L is 90 - 3 and a is 3.
        const fs::path set = resources.path() / "Verification" / ("Set" + std::to_string(patches) + ".cie");
        fs::create_directories(set.parent_path());
        std::ofstream out(set);
        out << "Verification\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\n"
               "END_DATA_FORMAT\nBEGIN_DATA\n";
        for (int i = 0; i < patches; ++i)
            out << i + 1 << " " << (i * 7) % 100 << " 0 0 0 " << 90 - i << " " << i % 5 << " 0\n";
        out << "END_DATA\n";
        // Closed before the panel is opened, so that the whole file is on disk when it is read.
        out.close();
        viewer->togglePanel("meas", true);
        auto panel = viewer->getMeasPanel();
        EXPECT_TRUE(panel);
        if (!panel)
            return nullptr;
        // What the panel queued while it was built runs before the user chooses.
        master->performDelayedActionsMainThread();
        uiObjectAction4Viewer_Callback(viewer, "mediaSetCombo.changedTo(" + Base64::encode(set.string()) + ")", nullptr,
                                       0);
        // Holds for images with spot colours too, since those are appended behind the set's own
        // patches.
        EXPECT_EQ(measurement().mMediaSet.mFirstSpotIndex, patches);
        // A new sensor for each call, so its readings, shift, scale and failures start afresh.
        sensor = std::make_shared<tileSensor>(*viewer);
        measurement().mSensor = sensor;
        measurement().mSensorSelection = "Tile";
        // Alerts raised while the panel was built do not count; prompts() starts from 0 after
        // this.
        alerts.clear();
        return panel;
    }
    // One pass of the main loop: a frame is painted, then the queued actions run.
    void pass()
    {
        // The painted frame has to be counted first: a step of the run waits until the tile it set
        // has been painted, and without this it would queue itself again and read nothing.
        ++viewer->mFramesPainted;
        master->performDelayedActionsMainThread();
    }
    void runToEnd()
    {
        // The limit ends a run that keeps queueing itself; the check below then fails instead of
        // the test hanging. The longest run here takes 43 readings, well within 200 passes.
        for (int i = 0; i < 200 && !master->queuedActions().empty(); ++i)
            pass();
        EXPECT_TRUE(master->queuedActions().empty());
    }
    LABCol tile() const { return {viewer->mPatchLab.x, viewer->mPatchLab.y, viewer->mPatchLab.z}; }
    // Compares the floats exactly, which suits a tile that shows the reference value unchanged,
    // not one that was converted on the way.
    static bool same(const LABCol& a, const LABCol& b) { return a.L == b.L && a.a == b.a && a.b == b.b; }
    int prompts() const
    {
        // An alert is recorded as its title, a bar and its text; rfind from position 0 tests
        // whether it begins with the title. Either title counts as a request to place the sensor.
        int n = 0;
        for (const auto& a : alerts)
            n += a.rfind("Position Sensor|", 0) == 0 || a.rfind("Preparing Sensor|", 0) == 0;
        return n;
    }

    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<tileSensor> sensor;
    TempDir resources;
    std::string savedResources;
};

TEST_F(Certify, ARunOfThreePatchesThroughTheQueue)
{
    auto panel = panelWithSet(3);
    ASSERT_TRUE(panel);
    // A reference into the measurement state, so the checks below see the run's progress without
    // fetching the set again.
    const auto& set = measurement().mMediaSet;
    // The first argument marks the start. The steps that follow are queued by the run itself with
    // all three arguments false.
    uiObjectAction4Viewer_Callback(viewer, "certifyMeasPanel(true, true, false)", nullptr, 0);
    // The start step shows patch 0 and reads nothing.
    EXPECT_TRUE(sensor->read.empty());
    EXPECT_TRUE(same(tile(), set.mReferenceLab[0]));
    EXPECT_TRUE(set.mRunning);
    EXPECT_TRUE(panel->findButton("cancelCertifyButton")->isVisible());
    EXPECT_FALSE(panel->findButton("certifyButton")->isVisible());

    // Without a painted frame the next step waits and reads nothing.
    master->performDelayedActionsMainThread();
    // The step found no new frame, so it put itself back into the queue unchanged, as the next
    // check shows.
    EXPECT_TRUE(sensor->read.empty());
    EXPECT_EQ(master->queuedActions(), std::vector<std::string>{"certifyMeasPanel(false, false, false)"});

    runToEnd();
    ASSERT_EQ(sensor->read.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(same(sensor->read[i], set.mReferenceLab[i])) << "reading " << i;
    ASSERT_EQ(set.mMeasuredDeltaE.size(), 3u);
    // Not exactly 0, because the sensor's Lab goes to XYZ and back before it is compared.
    for (float d : set.mMeasuredDeltaE)
        EXPECT_NEAR(d, 0, 1e-3);
    EXPECT_EQ(set.mExpectedXYZ.size(), 3u);
    EXPECT_TRUE(set.mStopped);
    EXPECT_FALSE(set.mRunning);
    EXPECT_EQ(prompts(), 1) << "asked once to place the sensor";
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_EQ(set.mReportPath, reports().front().string());
    // One cell for each of the three patches in the file on disk.
    EXPECT_EQ(count(readFile(set.mReportPath), "height='60'"), 3u);
    auto pane = viewer->findGroup("showValidationReport");
    ASSERT_TRUE(pane);
    EXPECT_TRUE(std::dynamic_pointer_cast<qorCertificationReportDialog>(pane));
    EXPECT_FALSE(panel->findButton("cancelCertifyButton")->isVisible());
    EXPECT_TRUE(panel->findButton("certifyButton")->isVisible());
}

// The decision falls after the fourth reading. A set of six that is 10 off in L is warned about
// there: Yes reads the other two and reports, No stops at four readings without a report. A set of
// only four is finished by then and is not warned about.
TEST_F(Certify, TheCalibrationWarning)
{
    struct Case {
        const char* what;
        int patches;
        float shift;
        int answer; // 0 No, 1 Yes
        bool warned, report;
    } cases[] = {
        {"four patches far off never warn", 4, 10, 0, false, true},
        {"six patches on target", 6, 0, 0, false, true},
        {"six far off, and Yes", 6, 10, 1, true, true},
        {"six far off, and No", 6, 10, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetState();
        fs::remove_all(reportFolder());
        auto panel = panelWithSet(c.patches);
        ASSERT_TRUE(panel);
        sensor->shift = c.shift;
        answer = c.answer;
        // The answer given above is what the warning's question gets during this run, so it has to
        // be set before the start.
        uiObjectAction4Viewer_Callback(viewer, "certifyMeasPanel(true, true, false)", nullptr, 0);
        runToEnd();
        int warnings = 0;
        for (const auto& a : alerts)
            warnings += a.rfind("Calibration Warning|", 0) == 0;
        EXPECT_EQ(warnings, c.warned ? 1 : 0);
        EXPECT_EQ(reports().size(), c.report ? 1u : 0u);
        EXPECT_EQ(sensor->read.size(), c.report ? static_cast<size_t>(c.patches) : 4u);
        EXPECT_FALSE(measurement().mMediaSet.mRunning);
        // The pane of this case is removed so that the next one starts without it.
        viewer->removeGroup("showValidationReport");
    }
}

TEST_F(Certify, CancelEmptiesTheQueueAndReturnsToPatchZero)
{
    auto panel = panelWithSet(6);
    ASSERT_TRUE(panel);
    uiObjectAction4Viewer_Callback(viewer, "certifyMeasPanel(true, true, false)", nullptr, 0);
    // Each pass reads one patch and moves on to the next, so after two the strip's cursor stands
    // on index 2.
    pass();
    pass();
    ASSERT_EQ(sensor->read.size(), 2u);
    panel = viewer->getMeasPanel();
    ASSERT_TRUE(panel);
    auto strip = std::dynamic_pointer_cast<qorUIObjectColorStrip>(panel->findUIObject("mediaSetStrip"));
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->mCursorIndex, 2u);
    // The cancel button's action, queued behind the run's next step.
    master->addDelayedAction("~flushDelayedActions~cancelCertifyMeasPanel()");
    EXPECT_EQ(master->queuedActions().size(), 1u);
    // The flush empties the queue of the run's step; the cancel runs on the pass after.
    pass();
    EXPECT_EQ(master->queuedActions(), std::vector<std::string>{"cancelCertifyMeasPanel()"});
    // If the run's step had survived the flush, these passes would read more patches.
    for (int i = 0; i < 3; ++i)
        pass();
    EXPECT_EQ(sensor->read.size(), 2u) << "no step after the cancel";
    EXPECT_TRUE(measurement().mMediaSet.mStopped);
    EXPECT_FALSE(measurement().mMediaSet.mRunning);
    EXPECT_EQ(strip->mCursorIndex, 0u);
    EXPECT_TRUE(same(tile(), measurement().mMediaSet.mReferenceLab[0]));
    EXPECT_TRUE(reports().empty());
}

// The third reading fails. It must leave an entry behind, or every later reading would be compared
// with the patch before its own.
TEST_F(Certify, AFailedReadingLeavesAGapOnItsPatch)
{
    auto panel = panelWithSet(5);
    ASSERT_TRUE(panel);
    sensor->failAt = {2};
    sensor->shift = 1; // every reading differs a little from its patch
    uiObjectAction4Viewer_Callback(viewer, "certifyMeasPanel(true, true, false)", nullptr, 0);
    runToEnd();
    const auto& set = measurement().mMediaSet;
    ASSERT_EQ(set.mMeasuredDeltaE.size(), 5u);
    ASSERT_EQ(set.mMeasuredXYZ.size(), 5u);
    ASSERT_EQ(set.mExpectedXYZ.size(), 5u);
    const std::string text = readFile(set.mReportPath);
    std::vector<std::string> labels;
    // The label is the text between the quotes of each cell's title; 11 is the length of the
    // searched opening, so at + 11 is the label's first character.
    for (size_t at = text.find("<td title='"); at != std::string::npos; at = text.find("<td title='", at + 1))
        labels.push_back(text.substr(at + 11, text.find('\'', at + 11) - at - 11));
    ASSERT_EQ(labels.size(), 5u);
    EXPECT_EQ(labels[2], "–");
    for (size_t i : {0u, 1u, 3u, 4u}) {
        // The sensor added 1 to L, so this is what it must have measured; the label is the colour
        // difference from the reference, rounded to two places.
        LABCol measured{set.mReferenceLab[i].L + 1, set.mReferenceLab[i].a, set.mReferenceLab[i].b};
        EXPECT_EQ(labels[i], "Δ " + uiUtils::float2String(DeltaE2000(measured, set.mReferenceLab[i], nullptr), 2))
            << "patch " << i;
    }
    // The sum is divided by 4 and not by 5, as the gap counts neither as a reading nor as a 0.
    EXPECT_NEAR(set.mAverageDeltaE,
                (set.mMeasuredDeltaE[0] + set.mMeasuredDeltaE[1] + set.mMeasuredDeltaE[3] + set.mMeasuredDeltaE[4]) / 4,
                1e-5);
}

TEST_F(Certify, CorrelationFactorPromptsAndTooSmallASet)
{
    struct Case {
        const char* what;
        float stored; // before the run
        float scale;  // the sensor reads this much more than the profile predicts
        float factor; // the factors afterwards
        float storedAfter;
    } cases[] = {
        {"a stored 1.5 starts at 0.6; readings as predicted", 1.5f, 1.0f, 1.0f, 1.0f},
        {"a stored 0 starts at 0.6; a factor below 0.2 is stored as 0.6", 0.0f, 10.0f, 0.1f, 0.6f},
    };
    answer = 1; // readings far off the set: go on past the warning
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetState();
        auto panel = panelWithSet(22);
        ASSERT_TRUE(panel);
        // 22 patches is the smallest set that can be correlated here; 21 of them are used. The set
        // of 21 further down gives a count of 0.
        ASSERT_EQ(measurement().mMediaSet.mCorrelationCount, 21);
        // Set before the action, which takes its starting factor from here. Both 1.5 and 0 are
        // refused and replaced by 0.6, while the 0.9 below is accepted.
        viewer->mConfig.lastCorrelationFactor = c.stored;
        sensor->scale = c.scale;
        uiObjectAction4Viewer_Callback(viewer, "correlateMeasPanel(true, false)", nullptr, 0);
        EXPECT_FLOAT_EQ(measurement()._XF, 0.6f);
        EXPECT_TRUE(measurement().mMediaSet.mCorrelating);
        // The correlation's 21 readings, then the whole set certified.
        runToEnd();
        // One sensor serves both runs, so its attempts add up to 43.
        EXPECT_EQ(sensor->read.size(), 21u + 22u);
        EXPECT_NEAR(measurement()._XF, c.factor, 1e-3);
        EXPECT_NEAR(viewer->mConfig.lastCorrelationFactor, c.storedAfter, 1e-3);
        EXPECT_EQ(prompts(), 1) << "the correlation asks; the certification after it does not";
        EXPECT_EQ(measurement().mMediaSet.mMeasuredDeltaE.size(), 22u);
        // A later certification does not ask either.
        uiObjectAction4Viewer_Callback(viewer, "certifyMeasPanel(true, true, false)", nullptr, 0);
        runToEnd();
        EXPECT_EQ(prompts(), 1);
        // The next correlation asks again, at its first reading.
        uiObjectAction4Viewer_Callback(viewer, "correlateMeasPanel(true, false)", nullptr, 0);
        // One pass is enough for the first reading, and that is where the question comes.
        pass();
        EXPECT_EQ(prompts(), 2);
        // The flush empties the queue; the cancel itself runs on the pass after.
        master->addDelayedAction("~flushDelayedActions~cancelCertifyMeasPanel()");
        pass();
        pass();
        EXPECT_FALSE(measurement().mMediaSet.mRunning);
        EXPECT_TRUE(master->queuedActions().empty());
        viewer->removeGroup("showValidationReport");
    }

    // A set of 21 patches gives no factor: the factors in force stay, nothing is stored,
    // the user is told, and the certification still runs (and asks for the sensor again).
    resetState();
    auto panel = panelWithSet(21);
    ASSERT_TRUE(panel);
    // With no patches to correlate on, dividing by the count would spoil the factors; the checks
    // below show that 0.9 stays in force and that no difference becomes NaN.
    EXPECT_EQ(measurement().mMediaSet.mCorrelationCount, 0);
    viewer->mConfig.lastCorrelationFactor = 0.9f;
    uiObjectAction4Viewer_Callback(viewer, "correlateMeasPanel(true, false)", nullptr, 0);
    runToEnd();
    EXPECT_FLOAT_EQ(measurement()._XF, 0.9f);
    EXPECT_FLOAT_EQ(viewer->mConfig.lastCorrelationFactor, 0.9f);
    int refusals = 0;
    for (const auto& a : alerts)
        refusals += a.find("more than 21 patches") != std::string::npos;
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(measurement().mMediaSet.mMeasuredDeltaE.size(), 21u);
    for (float d : measurement().mMediaSet.mMeasuredDeltaE)
        EXPECT_FALSE(std::isnan(d));
}

// The spots are taken from the image when the set is chosen, so the channels have to be described
// before panelWithSet. The four process channels belong to the profile; of the other two, only the
// ink whose name ends in three Lab numbers can be measured against something.
TEST_F(Certify, SpotsOfTheImageAreAppendedAfterTheSet)
{
    img->mChannelNames = {"Cyan", "Magenta", "Yellow", "Black", "Ink 50 10 -20", "Varnish"};
    img->mProfileChannelNames = {"Cyan", "Magenta", "Yellow", "Black"};
    img->mProfileChannelIndices = {0, 1, 2, 3};
    img->mChannelColors.assign(6, {{"R", "0"}, {"G", "0"}, {"B", "0"}});
    img->mChannelColors[4] = {{"R", "1"}, {"G", "0.5"}, {"B", "0.2"}};
    auto panel = panelWithSet(24);
    ASSERT_TRUE(panel);
    const auto& set = measurement().mMediaSet;
    ASSERT_EQ(set.mDisplayRGB.size(), 25u) << "the named Lab only; a name without one is skipped";
    EXPECT_EQ(set.mPatchNames[24], "Ink 50 10 -20");
    // Channel colours are fractions and display colours run to 255: 1 becomes 255 and 0.5 becomes
    // 127.5.
    EXPECT_FLOAT_EQ(set.mDisplayRGB[24].x, 255);
    EXPECT_FLOAT_EQ(set.mDisplayRGB[24].y, 127.5f);
    EXPECT_FLOAT_EQ(set.mReferenceLab[24].L, 50);
    // A spot has no CMYK values of its own in the set; -1 marks that.
    EXPECT_FLOAT_EQ(set.mDeviceValues[24].x, -1);
    sensor->shift = 0.5f;
    uiObjectAction4Viewer_Callback(viewer, "certifyMeasPanel(true, true, false)", nullptr, 0);
    runToEnd();
    ASSERT_EQ(set.mMeasuredDeltaE.size(), 25u);
    // There is a single spot, so the average of the spots is that spot's own difference.
    EXPECT_FLOAT_EQ(set.mSpotsAverageDeltaE, set.mMeasuredDeltaE[24]);
    EXPECT_NE(readFile(set.mReportPath).find("padding-left: 10px;'>Ink 50 10 -20</td>"), std::string::npos);
}

// ---- the result pane ----

TEST_F(Certify, ThePaneItsPlaceAndItsButtons)
{
    // The desktop's opener: a script first in the search path that writes down each argument.
    TempDir bin;
    const fs::path opened = bin.path() / "opened";
    fs::create_directories(opened);
    // The argument is first written to a .part file and then renamed. The rename happens in one
    // step, so a .txt file is complete as soon as it can be seen. The time in nanoseconds keeps
    // two calls from sharing a name.
    const viewertest::OpenerFirstInPath opener(bin, "#!/bin/sh\nn=$(date +%s%N)\nprintf '%s' \"$1\" > '" +
                                                        opened.string() + "/'$n.part && mv '" + opened.string() +
                                                        "/'$n.part '" + opened.string() + "/'$n.txt\n");
    // Every call counts: an opening before any report would show as a third entry.
    const auto openedPaths = [&] {
        // A multiset, so that the same path opened twice is seen as two entries. Files still being
        // written, with the .part ending, are passed over.
        std::multiset<std::string> out;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(opened, error))
            if (entry.path().extension() == ".txt")
                out.insert(readFile(entry.path()));
        return out;
    };

    // Before any report nothing is opened.
    uiObjectAction4Viewer_Callback(viewer, "showCertificationDetails()", nullptr, 0);

    auto& set = measurement().mMediaSet;
    // Put straight into the state without a run. The average of 1, 2 and 3 is 2, which equals the
    // tolerance, so the pane must show "(Failed)" and "2".
    set = record(3, {1.0f, 2.0f, 3.0f});
    set.mTolerance = 2.0f;
    set.mSourceProfileName = "<Profile>";
    // With two displays the pane is centred on the left half of the overlay, at 25%, and with one
    // in the middle, at 50%; the 250 taken off brings its left edge to the right place.
    struct Place {
        std::vector<int32_t> displays;
        const char* x;
    } places[] = {{{0, 1}, "25%"}, {{0}, "50%"}};
    for (const Place& p : places) {
        SCOPED_TRACE(p.x);
        viewer->mConfig.displays = p.displays;
        viewer->createCertificationReportPane();
        auto pane = viewer->findGroup("showValidationReport");
        ASSERT_TRUE(pane);
        EXPECT_TRUE(std::dynamic_pointer_cast<qorCertificationReportDialog>(pane));
        auto frame = pane->findUIObject("mainBox3");
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->mBox.mX, std::string(p.x) + "-250");
        auto labels = std::dynamic_pointer_cast<qorUIObjectRect>(pane->findUIObject("ValidatelabelsBox"));
        ASSERT_TRUE(labels);
        std::vector<std::string> texts;
        for (const auto& field : labels->mTextFields)
            texts.push_back(field->text());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "(Failed)"), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "2"), texts.end());
        // The pane draws plain text, so the name appears as it is, unlike in the HTML report,
        // where it is escaped.
        EXPECT_NE(std::find(texts.begin(), texts.end(), "[Source Profile=<Profile>]"), texts.end());
    }
    ASSERT_TRUE(set.writeReport());
    uiObjectAction4Viewer_Callback(viewer, "showCertificationDetails()", nullptr, 0);
    // The button opens both the folder of the report and the report itself.
    const std::multiset<std::string> expected = {fs::path(set.mReportPath).parent_path().string(), set.mReportPath};
    // The opener runs in processes of its own, so its files appear some time after the action
    // returns. Waiting for two or more and then comparing the whole set also catches one opening
    // too many.
    ASSERT_TRUE(waitUntil([&] { return openedPaths().size() >= 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(openedPaths(), expected);

    uiObjectAction4Viewer_Callback(viewer, "hideReportPane()", nullptr, 0);
    // The pane is taken away by way of the queue, not inside the action, so a few passes are
    // needed before it is gone.
    for (int i = 0; i < 3; ++i)
        master->performDelayedActionsMainThread();
    EXPECT_FALSE(viewer->findGroup("showValidationReport"));
}

} // namespace
