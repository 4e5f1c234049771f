// The measurement panel: the wedge strip's squares, the live reference under the pointer,
// the read-outs and correction factors, the verification sets (list, add, remove, none, a
// set without patches, the tolerance), the two modes and the commands, the mouse, and the
// sensors over the simulated colorimeter library (choice, reopening, calibration, failures).
#include "viewer/viewerImagesFixture.h"
#include "measPanelSupport.h"

#include "QOR_Instruments/i1DisplayPro.h"
#include "QOR_Instruments/i1ProDriver.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Instruments/simsdk/simColorimeterSupport.h"
#include "app/qorViewerRun.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/HandyServices.h"
#include "foundation/OSXServices.h"
#include "platform/vendorsdk/datacolorSdk.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_tile/liveLABs.h"
#include "server/qorPermissions.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "viewer/measurement/qorMeasPanel.h"
#include "viewer/measurement/qorMeasurementState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace lumivane_test;

namespace {

using meastest::enabled;
using meastest::visible;

// The initialiser runs while the program's statics are set up, so the folder choice is made before
// any test body or fixture starts. Nothing reads the pointer afterwards, hence maybe_unused.
[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

namespace fs = std::filesystem;

// A verification set of n patches (CMYK and Lab).
void writeSet(const fs::path& path, int n)
{
    // An ofstream does not create missing folders, and the stream is not checked below, so without
    // this step a test would simply find no set.
    fs::create_directories(path.parent_path());
    std::ofstream out(path);
    out << "Verification\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\n"
           "END_DATA_FORMAT\nBEGIN_DATA\n";
    // Patch i = 0 becomes "1 0 0 0 0 90 0 0" and i = 8 becomes "9 56 0 0 0 82 0 0". The remainders
    // keep cyan within 0 to 99 and L within 41 to 90 for larger n. With n = 0 no row is written,
    // which leaves a well-formed file with an empty data block.
    for (int i = 0; i < n; ++i)
        out << i + 1 << " " << (i * 7) % 100 << " 0 0 0 " << 90 - i % 50 << " 0 0\n";
    out << "END_DATA\n";
}

// ---- rules ----

TEST(MeasRules, WedgeStripSquaresByPatchCount)
{
    // `set` counts the patches of the set and `all` adds the spots after them. Squares lie one
    // unit apart, so in the 24/30 case the pitch is 57 + 1 = 58. The 24 patches fill rows 0 to 3,
    // and the 6 spots start a row of their own, 20 lower: the last one, at column 5, has left 1 +
    // 5 * 58 = 291 and top 1 + 4 * 58 + 20 = 253.
    struct Case {
        int set, all;
        size_t squares;
        int columns;     // squares in the first row
        double size;     // side of a square
        size_t lastTop;  // top of the last square
        size_t lastLeft; // left of the last square
    } cases[] = {
        {1, 1, 1, 1, 408, 1, 1},                              // one square of side W - 2
        {8, 8, 8, 4, 101, 103, 307},                          // 4 x 2
        {9, 9, 9, 4, 101, 205, 1},                            // 4 x 3
        {24, 30, 30, 7, 57, 253, 291}, {0, 0, 0, 0, 0, 0, 0}, // no patches: no strip
        {0, 3, 0, 0, 0, 0, 0},                                // spots alone give no strip either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.set) + " patches");
        const auto squares = measWedgeStripSquares(c.set, c.all, 410);
        ASSERT_EQ(squares.size(), c.squares);
        // The two cases without a strip end here, because front() and back() must not be called on
        // an empty vector.
        if (squares.empty())
            continue;
        int columns = 0;
        // Squares of one row share their top exactly, so counting those level with the first one
        // gives the number of columns, even when the last row is only partly filled.
        for (const auto& s : squares)
            columns += s.top == squares.front().top ? 1 : 0;
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(squares.front().bottom - squares.front().top, c.size);
        EXPECT_EQ(squares.back().top, c.lastTop);
        EXPECT_EQ(squares.back().left, c.lastLeft);
    }
    // The worked example: patch 23 at row 3, column 2.
    const auto example = measWedgeStripSquares(24, 30, 410);
    // Index 23 is 3 * 7 + 2, so with the pitch of 58 the top is 1 + 3 * 58 = 175 and the left is 1
    // + 2 * 58 = 117.
    EXPECT_EQ(example[23].top, 175);
    EXPECT_EQ(example[23].left, 117);
}

TEST(MeasRules, LiveReferenceFromThePixel)
{
    // A missing Lab has two meanings, told apart by `keep`: it is expected true only for the empty
    // description, while a description that yields no usable Lab expects false. A Lab counts only
    // when exactly one channel has a value other than 0, so "Cyan=0" beside the ink does no harm
    // but "Cyan=4" rules the reference out. L may be -128 but neither 0 nor 130.
    struct Case {
        const char* what;
        std::string description;
        bool keep;
        std::optional<qorVector3> lab;
    } cases[] = {
        {"one spot with its Lab", "Cyan=0\nInk 42 -10 -55=30", false, qorVector3{42, -10, -55}},
        {"commas", "Ink,42,-10,-55=12\nBlack=0", false, qorVector3{42, -10, -55}},
        {"bars", "Ink|42|-10|-55=1", false, qorVector3{42, -10, -55}},
        {"two inked channels", "Ink 42 -10 -55=30\nCyan=4", false, std::nullopt},
        {"no channel inked", "Ink 42 -10 -55=0\nCyan=0", false, std::nullopt},
        {"a name without numbers", "Orange=40", false, std::nullopt},
        {"L of 0", "Spot 0 5 5=40", false, std::nullopt},
        {"L past 128", "Spot 130 0 0=40", false, std::nullopt},
        {"L at -128", "Spot -128 1 2=40", false, qorVector3{-128, 1, 2}},
        {"no description", "", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const measLiveReference got = measReferenceFromPixel(c.description);
        EXPECT_EQ(got.keep, c.keep);
        // This has to be fatal: the comparisons below dereference got.lab, which is only allowed
        // once both sides are known to hold a value.
        ASSERT_EQ(got.lab.has_value(), c.lab.has_value());
        if (c.lab) {
            EXPECT_FLOAT_EQ(got.lab->x, c.lab->x);
            EXPECT_FLOAT_EQ(got.lab->y, c.lab->y);
            EXPECT_FLOAT_EQ(got.lab->z, c.lab->z);
        }
    }
}

TEST(MeasRules, ReadoutsAndFactors)
{
    // XYZ, a, b and dE are cut to hundredths, not rounded: 0.129 gives 0.12. The cut goes towards
    // zero, so -1.239 gives -1.23 where rounding down would give -1.24. L is not cut in this way,
    // as 52.12345 is printed as 52.1235.
    EXPECT_EQ(measXYZText({12.5f, 3.0f, 0.129f}), "X (12.5) Y (3) Z (0.12)");
    EXPECT_EQ(measXYZText({-1.239f, 100.0f, 59.999f}), "X (-1.23) Y (100) Z (59.99)");
    EXPECT_EQ(measLabText({52.12345f, 10.456f, -20.999f}), "L (52.1235) A (10.45) B (-20.99)");
    EXPECT_EQ(measDeltaEText(1.999f), "dE: 1.99");

    // The expected factors fit 100 divided by the luminance: 100 / 200 = 0.5 and 100 / 160 =
    // 0.625. An enabled self-calibration at 0 cd/m2 gives the same factor as 160 would, whereas a
    // calibrated white of 0 gives no factor at all. No factor is an empty optional, distinct from
    // a factor of 1.
    struct Factor {
        const char* what;
        std::optional<float> got, expected;
    } factors[] = {
        {"self-calibration at 0 cd/m2", measFactorFromSelfCalibration(true, 0), 0.625f},
        {"self-calibration at 200 cd/m2", measFactorFromSelfCalibration(true, 200), 0.5f},
        {"self-calibration off", measFactorFromSelfCalibration(false, 200), std::nullopt},
        {"calibrated white Y 160", measFactorFromCalibratedWhite(true, 160), 0.625f},
        {"no tag", measFactorFromCalibratedWhite(false, 160), std::nullopt},
        {"a tag without its white", measFactorFromCalibratedWhite(true, 0), std::nullopt},
    };
    for (const Factor& f : factors) {
        SCOPED_TRACE(f.what);
        ASSERT_EQ(f.got.has_value(), f.expected.has_value());
        if (f.expected)
            EXPECT_FLOAT_EQ(*f.got, *f.expected);
    }
    // The whole sensor name decides: "i1Pro 3" has a factor of its own while "i1Pro" stays at 1.
    // The 0.59 of the i1Display Pro is the number the measuring test further down relies on.
    const std::pair<const char*, float> fixed[] = {{"SpyderX", 0.62f},       {"SpyderPro", 0.62f},  {"i1Pro 3", 0.63f},
                                                   {"i1Display Pro", 0.59f}, {"Eizo Sensor", 1.0f}, {"i1Pro", 1.0f}};
    for (const auto& [sensor, factor] : fixed)
        EXPECT_FLOAT_EQ(measFixedSensorFactor(sensor), factor) << sensor;

    // Locked panels are opaque whatever the fade; unlocked ones follow it.
    EXPECT_FLOAT_EQ(measBackgroundAlpha(true, 0, 0.8f), 1.0f);
    EXPECT_FLOAT_EQ(measBackgroundAlpha(true, 128, 0.8f), 1.0f);
    // The fade runs from 0 to 255 and scales the third argument, so 255 gives the full 0.8 and 0
    // gives a fully transparent background.
    EXPECT_FLOAT_EQ(measBackgroundAlpha(false, 0, 0.8f), 0.0f);
    EXPECT_FLOAT_EQ(measBackgroundAlpha(false, 255, 0.8f), 0.8f);
}

TEST(MeasRules, EverySensorButNoneHasADriver)
{
    // A sensor name added to the list without a driver behind it fails here, and so does a driver
    // that reports no picture path.
    for (const auto& name : measSensorNames()) {
        std::string picture;
        const bool driver = measMakeSensorDriver(name, &picture) != nullptr;
        EXPECT_EQ(driver, name != "None") << name;
        // rfind with position 0 can match only at the very start, so this is a test for the
        // prefix; the same idiom is used on the read-outs and alerts below.
        if (driver)
            EXPECT_EQ(picture.rfind("/Instruments/", 0), 0u) << name;
    }
    // The fixed count also keeps the loop above from passing on an empty list. "None" is one of
    // the names a user can choose, so a new sensor means changing this number.
    EXPECT_EQ(measSensorNames().size(), 8u);
}

// ---- the panel in a live overlay ----

class MeasPanel : public meastest::MeasViewer {
protected:
    // The base class goes first because it creates the viewer, the proof and the parameters
    // changed here. The edit right has to be granted before a test opens the panel, since without
    // it the toggle ends up at the info panel.
    void SetUp() override
    {
        MeasViewer::SetUp();
        proof->name = "cover.tif";
        params->permissions.slots[qorPermissions::kEditSourceProfile] = true;
        // A fatal failure inside a helper returns only from that helper; the wrapper makes it end
        // this set-up as well.
        ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer));
        savedResources = commonFolders::customViewerResourcesPath;
        // Built-in sets are looked for below this folder. Pointing it at an empty temporary one
        // means a test sees just the sets it writes itself.
        commonFolders::customViewerResourcesPath = resources.str();
        // The presenter reads `chosen` and `confirm` when it is called, so a test can change them
        // between two actions. It captures the fixture, so it has to be replaced again before the
        // fixture is destroyed.
        previousPanel = OSXServices::setOpenPanelPresenter(
            [this](const std::vector<std::string>&, bool, bool, std::vector<std::string>& items) {
                items = chosen;
                return confirm;
            });
        // The folder of the user's sets is not a member of the fixture, so files added by an
        // earlier test would otherwise turn up in this test's list.
        fs::remove_all(measUserSetsFolder());
        resetState();
        // The cancel flag belongs to a static object that outlives the fixture, so a cancel left
        // by another test would carry over into this one.
        mtMeasure::sMEAS.setCancel(false);
    }
    void TearDown() override
    {
        // The presenter and the resource path are put back before the base class removes the panel
        // and calls resetState().
        OSXServices::setOpenPanelPresenter(previousPanel);
        commonFolders::customViewerResourcesPath = savedResources;
        MeasViewer::TearDown();
    }
    // Runs twice per test: at the end of SetUp, and from the base class's TearDown once the panel
    // is removed. The fresh media set also drops the panel stored in it. The tests count on
    // starting in Certification mode, with no sensor and with all three factors at 1, the value at
    // which a sensor's fixed factor is used.
    void resetState() override
    {
        qorMeasurementState& state = measurement();
        state.mMediaSet = mediaWedgeDesc{};
        state.mCertificationSelected = 1;
        state.mSensor.reset();
        state.mSensorSelection.clear();
        state._XF = state._YF = state._ZF = 1.0f;
    }
    std::shared_ptr<qorMeasPanel> openPanel()
    {
        viewer->togglePanel("meas", true);
        auto panel = viewer->getMeasPanel();
        // ASSERT macros need a function that returns void, so a missing panel is only reported
        // here. Each caller therefore checks the returned pointer with ASSERT_TRUE before using
        // it.
        EXPECT_TRUE(panel);
        return panel;
    }
    // One action as the main loop runs it.
    void act(const std::string& action) { uiObjectAction4Viewer_Callback(viewer, action, nullptr, 0); }
    static std::shared_ptr<qorUIObjectComboBox> combo(qorMeasPanel& panel, const std::string& id)
    {
        // Gives null both when the id is unknown and when the object is not a combo box, so
        // callers test a single pointer.
        return std::dynamic_pointer_cast<qorUIObjectComboBox>(panel.findUIObject(id));
    }
    // The set list as "text=value" with values decoded; the separator as "-".
    static std::vector<std::string> setList(qorMeasPanel& panel)
    {
        // A missing combo gives an empty list, which cannot be mistaken for a panel without sets:
        // that one still has "None", the separator and "Add Set...".
        std::vector<std::string> out;
        auto list = combo(panel, "mediaSetsCombo");
        if (!list)
            return out;
        for (const auto& item : list->mItems) {
            if (!item || item->mData.empty())
                out.push_back("-");
            else
                out.push_back(item->getText() + "=" + Base64::decode(item->mData));
        }
        return out;
    }
    static std::string setValue(const std::string& path)
    {
        // The path is encoded because commas and parentheses belong to the syntax of an action. A
        // set named "Mine, (one)" would otherwise be split into several arguments.
        return "mediaSetCombo.changedTo(" + Base64::encode(path) + ")";
    }
    std::string label(qorMeasPanel& panel, const std::string& id)
    {
        auto button = panel.findButton(id);
        auto field = button ? button->findTextField("text") : nullptr;
        return field ? field->text() : "<none>";
    }
    fs::path builtIn(const std::string& name) { return resources.path() / "Verification" / (name + ".cie"); }
    fs::path userSet(const std::string& name) { return fs::path(measUserSetsFolder()) / (name + ".cie"); }

    TempDir resources, elsewhere;
    std::string savedResources;
    std::vector<std::string> chosen;
    bool confirm = true;
    OSXServices::OpenPanelPresenter previousPanel;
};

TEST_F(MeasPanel, OpensFromTheToggleWithItsHeaderAndBothModesShowTheirObjects)
{
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(viewer->panelSelected(), "meas");
    ASSERT_TRUE(panel->getToolbar());
    EXPECT_TRUE(std::dynamic_pointer_cast<qorMeasHeader>(panel->getToolbar()));
    EXPECT_TRUE(panel->getToolbar()->findUIObject("channels"));
    EXPECT_EQ(measurement().mMediaSet.mPanel, panel);
    EXPECT_EQ(viewer->mImgMouseMovedCallback, &imgMouseMoved4Meas_Callback);

    const std::vector<std::string> certificationOnly = {"certifyLabel", "certifyButton", "mediaSetsCombo",
                                                        "mediaSetsToleranceCombo"};
    const std::vector<std::string> spotsOnly = {"adaptAndApplyButton", "adaptedBox", "spotColorsCombo"};
    const std::vector<std::string> never = {"checkButton", "measureAdaptButton", "cancelMeasureButton",
                                            "cancelAdaptButton", "cancelCertifyButton"};
    // The panel starts in Certification mode, so each of the three steps is a real change. Going
    // back to the first mode shows that objects hidden by the switch come back.
    for (bool certification : {false, true, false}) {
        SCOPED_TRACE(certification ? "Certification" : "Spots Adjustment");
        act(std::string("measTypeOption(") + (certification ? "Certification" : "Spots Adjustment") + ")");
        EXPECT_EQ(measurement().mCertificationSelected, certification ? 1 : 0);
        for (const auto& id : certificationOnly)
            EXPECT_EQ(visible(*panel, id), certification) << id;
        for (const auto& id : spotsOnly)
            EXPECT_EQ(visible(*panel, id), !certification) << id;
        for (const auto& id : never)
            EXPECT_FALSE(visible(*panel, id)) << id;
        EXPECT_TRUE(visible(*panel, "sensorsCombo"));
        EXPECT_TRUE(visible(*panel, "measuredBox"));
        EXPECT_TRUE(visible(*panel, "labInfo"));
    }
    // Without the right the toggle shows the info panel.
    viewer->removeGroup("meas");
    params->permissions.slots[qorPermissions::kEditSourceProfile] = false;
    viewer->togglePanel("meas", true);
    EXPECT_EQ(viewer->panelSelected(), "infos");
    EXPECT_FALSE(viewer->getMeasPanel());
}

TEST_F(MeasPanel, SetListsAddAndRemove)
{
    {
        // The block releases this panel pointer before the files are written. The second opening
        // has to list them, so the sets must be read again and not remembered from the first time.
        auto panel = openPanel();
        ASSERT_TRUE(panel);
        EXPECT_EQ(setList(*panel), (std::vector<std::string>{"None=None", "-", "Add Set...=Add Set..."}));
    }
    writeSet(builtIn("Fogra Media"), 8);
    writeSet(userSet("Mine, (one)"), 9);
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    const std::string mine = userSet("Mine, (one)").string(), fogra = builtIn("Fogra Media").string();
    // The order is part of the expectation: "None", built-in sets, the user's sets, the separator,
    // then the command entry, which later checks find with back().
    EXPECT_EQ(setList(*panel), (std::vector<std::string>{"None=None", "Fogra Media=" + fogra, "Mine, (one)=" + mine,
                                                         "-", "Add Set...=Add Set..."}));

    // A user's set, whose path holds commas and parentheses, is chosen whole and offers
    // "Remove Set..."; a built-in one does not.
    act(setValue(mine));
    EXPECT_EQ(measurement().mMediaSet.mSetPath, mine);
    // The patches come first and the spots after them, so the index of the first spot equals the
    // number of patches in the file, 9 here and 8 for the built-in set.
    EXPECT_EQ(measurement().mMediaSet.mFirstSpotIndex, 9);
    EXPECT_TRUE(panel->findUIObject("mediaSetStrip"));
    EXPECT_EQ(setList(*panel).back(), "Remove Set...=Remove Set...");
    act(setValue(fogra));
    EXPECT_EQ(measurement().mMediaSet.mFirstSpotIndex, 8);
    EXPECT_EQ(setList(*panel).back(), "Add Set...=Add Set...");

    // "Remove Set..." on a built-in set (or any path outside the user's folder) deletes nothing.
    act(setValue("Remove Set..."));
    EXPECT_TRUE(fs::exists(fogra));
    const fs::path outside = elsewhere.path() / "Stray.cie";
    writeSet(outside, 3);
    // "Remove Set..." carries no path and acts on the set held in the state. The path is planted
    // there directly because the list would not offer a file from this folder.
    measurement().mMediaSet.mSetPath = outside.string();
    act(setValue("Remove Set..."));
    EXPECT_TRUE(fs::exists(outside));
    measurement().mMediaSet.mSetPath =
        (fs::path(measUserSetsFolder()) / ".." / "Verification" / "Mine, (one).cie").string();
    act(setValue(mine));
    // The user's set has just been selected again, so this time the removal meets a file inside
    // the user's folder and deletes it.
    act(setValue("Remove Set..."));
    EXPECT_FALSE(fs::exists(mine));

    // "Add Set...": exactly one existing file is copied; a cancel, two files or a missing
    // path copy nothing.
    const fs::path candidate = elsewhere.path() / "Added.cie";
    writeSet(candidate, 4);
    // The successful case has to stay last: once Added.cie has been copied it remains in the
    // user's folder, and any later case that expects no copy would fail.
    struct Add {
        const char* what;
        bool confirm;
        std::vector<std::string> chosen;
        bool copied;
    } adds[] = {
        {"cancelled", false, {candidate.string()}, false},
        {"two files", true, {candidate.string(), outside.string()}, false},
        {"a missing path", true, {(elsewhere.path() / "Gone.cie").string()}, false},
        {"one file", true, {candidate.string()}, true},
    };
    for (const Add& a : adds) {
        SCOPED_TRACE(a.what);
        confirm = a.confirm;
        chosen = a.chosen;
        act(setValue("Add Set..."));
        EXPECT_EQ(fs::exists(userSet("Added")), a.copied);
        EXPECT_EQ(fs::exists(userSet("Gone")), false);
    }
    // The panel has not been reopened since the copy, so this also shows that adding a set
    // refreshes the open list.
    const auto list = setList(*panel);
    EXPECT_NE(std::find(list.begin(), list.end(), "Added=" + userSet("Added").string()), list.end());
}

TEST_F(MeasPanel, TheShippedSetIsListedAndLoads)
{
    const fs::path shipped = binDir().parent_path() / "resources";
    ASSERT_TRUE(fs::exists(shipped / "Verification" / "KXS Proof Check.cie"));
    // Replaces the empty temporary folder chosen in SetUp; TearDown restores the path that was set
    // before the test.
    commonFolders::customViewerResourcesPath = shipped.string();
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    const std::string path = (shipped / "Verification" / "KXS Proof Check.cie").string();
    const auto list = setList(*panel);
    EXPECT_NE(std::find(list.begin(), list.end(), "KXS Proof Check=" + path), list.end());
    act(setValue(path));
    EXPECT_EQ(measurement().mMediaSet.mSetName, "KXS Proof Check");
    // Fatal because the first reference patch is read next, which needs a list that is not empty.
    ASSERT_EQ(measurement().mMediaSet.mFirstSpotIndex, 30);
    // Paper first, near the profile's white.
    EXPECT_NEAR(measurement().mMediaSet.mReferenceLab[0].L, 95, 2);
    EXPECT_TRUE(panel->findUIObject("mediaSetStrip"));
    // Built-in sets are never offered for removal, and never deleted.
    EXPECT_NE(list.back(), "Remove Set...=Remove Set...");
    // This acts on the resource file itself and not on a temporary copy. If the protection of
    // built-in sets broke, the file would be gone for later runs too.
    act(setValue("Remove Set..."));
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(MeasPanel, NoneAndASetWithoutPatchesLeaveNoStripAndNoCertify)
{
    writeSet(builtIn("Full"), 9);
    writeSet(builtIn("Empty"), 0);
    // A sensor that is connected and needs no calibration, so only the set decides.
    simColorimeter& sim = simsdk::useColorimeter(datacolorSdk::spyderX());
    (void)sim;
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    act("sensorsCombo.changedTo(SpyderX)");
    ASSERT_TRUE(measurement().mSensor && measurement().mSensor->connected()) << (alerts.empty() ? "" : alerts.back());
    act(setValue(builtIn("Full").string()));
    EXPECT_TRUE(panel->findUIObject("mediaSetStrip"));
    // Certify needs both a ready sensor and a set with patches. Seeing it enabled first proves
    // that the sensor is no obstacle, so the disabled states below come from the set alone.
    EXPECT_TRUE(enabled(*panel, "certifyButton"));

    act(setValue("None"));
    EXPECT_FALSE(panel->findUIObject("mediaSetStrip"));
    EXPECT_FALSE(enabled(*panel, "certifyButton"));
    // Since the old patches stay in memory, the size of this list does not tell whether a set is
    // selected.
    EXPECT_EQ(measurement().mMediaSet.mReferenceLab.size(), 9u) << "the patches of the previous set stay";

    act(setValue(builtIn("Empty").string()));
    EXPECT_FALSE(panel->findUIObject("mediaSetStrip"));
    EXPECT_FALSE(enabled(*panel, "certifyButton"));
    // An empty string is how the strip builder reports that there is nothing to show.
    EXPECT_EQ(panel->buildWedgeStrip(), "");
    act("sensorsCombo.changedTo(None)");
}

TEST_F(MeasPanel, ToleranceSurvivesModesAndReopening)
{
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    act("mediaSetToleranceCombo.changedTo(1.0)");
    EXPECT_FLOAT_EQ(measurement().mMediaSet.mTolerance, 1.0f);
    act("measTypeOption(Spots Adjustment)");
    act("measTypeOption(Certification)");
    auto selected = [&](qorMeasPanel& p) {
        // The object's id is "mediaSetsToleranceCombo", while the command it sends starts with
        // "mediaSetToleranceCombo", without the s. The set list differs in the same way, so the
        // two spellings are not interchangeable.
        auto c = combo(p, "mediaSetsToleranceCombo");
        auto item = c ? c->getSelectedItem() : nullptr;
        return item ? item->mData : std::string("<none>");
    };
    EXPECT_EQ(selected(*panel), "1.0");
    viewer->togglePanel("infos", true);
    // With the panel closed the tolerance still acts.
    act("mediaSetToleranceCombo.changedTo(2.0)");
    EXPECT_FLOAT_EQ(measurement().mMediaSet.mTolerance, 2.0f);
    // Also sent while the panel is closed, so the reopened combo can get its selection only from
    // the stored tolerance.
    act("mediaSetToleranceCombo.changedTo(1.0)");
    panel = openPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(selected(*panel), "1.0");
}

TEST_F(MeasPanel, CommandsAndTheirAnswers)
{
    // Closed: nothing acts but the tolerance and the report.
    struct Closed {
        const char* action;
    } closed[] = {{"measTypeOption(Spots Adjustment)"},
                  {"labColorsCombo.changedTo(50, 10, -20)"},
                  {"sensorsCombo.changedTo(SpyderX)"}};
    for (const Closed& c : closed)
        act(c.action);
    // These are the starting values from resetState(), so any closed-panel command that got
    // through would show up here.
    EXPECT_EQ(measurement().mCertificationSelected, 1);
    EXPECT_FALSE(viewer->hasLabPatchValue());
    EXPECT_EQ(measurement().mSensorSelection, "");

    auto panel = openPanel();
    ASSERT_TRUE(panel);
    // (-1, -1, -1) stands for no patch. Valid and clearing choices alternate so that each clearing
    // starts from a patch that is set: the last entry, with two numbers instead of three, must
    // wipe 60, 5, 5 and not leave it in place.
    struct Lab {
        const char* action;
        qorVector3 lab;
    } labs[] = {
        {"labColorsCombo.changedTo(50, 10, -20)", {50, 10, -20}},
        {"labColorsCombo.changedTo(SHOW PROOF)", {-1, -1, -1}},
        {"labColorsCombo.changedTo(60, 5, 5)", {60, 5, 5}},
        {"labColorsCombo.changedTo(50, 10)", {-1, -1, -1}},
    };
    for (const Lab& l : labs) {
        SCOPED_TRACE(l.action);
        act(l.action);
        EXPECT_FLOAT_EQ(viewer->mPatchLab.x, l.lab.x);
        EXPECT_FLOAT_EQ(viewer->mPatchLab.y, l.lab.y);
        EXPECT_FLOAT_EQ(viewer->mPatchLab.z, l.lab.z);
        EXPECT_EQ(viewer->mPatchSpot, "");
    }

    // Only the report ends the dispatch.
    const std::pair<const char*, std::vector<std::string>> commands[] = {
        {"measTypeOption", {"Certification"}},
        {"labColorsCombo.changedTo", {"SHOW PROOF"}},
        {"mediaSetCombo.changedTo", {Base64::encode("None")}},
        {"mediaSetToleranceCombo.changedTo", {"4.0"}},
        {"sensorsCombo.changedTo", {"None"}},
        {"measureColorMeasPanel", {"true"}},
        {"cancelMeasureColorMeasPanel", {}},
        {"cancelCertifyMeasPanel", {}},
        {"measTypeOption", {}},
        {"noSuchCommand", {}},
    };
    // A false result does not mean that the command was ignored: the entries with arguments take
    // effect, and the tolerance of 4.0 set here is still expected at the end of the test.
    for (const auto& [command, args] : commands)
        EXPECT_FALSE(viewer->measPanelCheck(command, args)) << command;
    EXPECT_TRUE(viewer->measPanelCheck("showCertificationDetails", {}));
    viewer->togglePanel("infos", true);
    EXPECT_TRUE(viewer->measPanelCheck("showCertificationDetails", {}));

    // Too few arguments: the missing-arguments line and nothing done.
    panel = openPanel();
    ASSERT_TRUE(panel);
    testing::internal::CaptureStderr();
    act("measTypeOption()");
    act("mediaSetToleranceCombo.changedTo()");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("missing arguments"), std::string::npos) << err;
    EXPECT_EQ(measurement().mCertificationSelected, 1);
    // 4.0 comes from the command table above and has survived the closing and reopening of the
    // panel; the call without an argument must not replace it.
    EXPECT_FLOAT_EQ(measurement().mMediaSet.mTolerance, 4.0f);
}

TEST_F(MeasPanel, MousePressOnEmptyAreaIsTakenAndALockedImageSaysSo)
{
    // The overlay needs a size before the panel can be aligned, and the points below are computed
    // from the aligned rectangle.
    viewertest::overlayOverView(*viewer, *viewer->layerMaster(), 800, 600);
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    panel->onAlignObjects();
    const qorRect r = panel->getRect();
    ASSERT_LT(r.left, r.right);
    // Ten units in from the right edge and five up from the bottom is a spot inside the panel
    // where no control lies.
    const qorTransformVector empty(static_cast<float>(r.right - 10), static_cast<float>(r.bottom - 5), false, false,
                                   viewer->layerMaster());
    EXPECT_TRUE(panel->mousePressed(true, empty));
    // Compare this with the locked case below: the same call at the same point is then taken, and
    // adds exactly one notification.
    EXPECT_FALSE(panel->mousePressed(false, empty));
    const qorTransformVector outside(5, static_cast<float>(r.bottom - 5), false, false, viewer->layerMaster());
    EXPECT_FALSE(panel->mousePressed(true, outside));

    proof->locked = true;
    const size_t before = viewer->mQuickNotifications.size();
    EXPECT_TRUE(panel->mousePressed(false, empty));
    EXPECT_EQ(viewer->mQuickNotifications.size(), before + 1);
}

TEST_F(MeasPanel, LiveReferenceFollowsTheTileWhileItIsShown)
{
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    auto& store = viewer->mLiveLABs[1];
    ASSERT_TRUE(store);
    // The patch value set here is what the move has to copy into the store as its reference,
    // component by component.
    viewer->setLAB_PatchRenderValue({55, 12, -8}, {-1, -1, -1, -1}, "");
    imgMouseMoved4Meas_Callback(panel, img, 10, 10);
    EXPECT_TRUE(store->mShowDelta);
    EXPECT_FLOAT_EQ(store->mReference[0], 55);
    EXPECT_FLOAT_EQ(store->mReference[1], 12);
    EXPECT_FLOAT_EQ(store->mReference[2], -8);
    // One move leaves exactly one point to be read.
    EXPECT_EQ(store->mPoints.size(), 1u);
    // The panel's read-out carries the store's text.
    auto field = panel->findTextField("lab");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text().rfind("Lab:", 0), 0u);
}

// One move over the image and the frame after it: the Lab line shows the colour that frame
// read under the pointer, not the reading of an earlier move (nor nothing after the first).
TEST_F(MeasPanel, OneMoveAndItsFrameShowTheLabUnderThePointer)
{
    constexpr int kWidth = 800, kHeight = 600;
    lumivane_test::EglOffscreenContext ctx{kWidth, kHeight};
    if (!ctx.ok())
        LUMIVANE_SKIP_UNLESS_CI() << "no offscreen GL context: " << ctx.error();
    viewertest::overlayOverView(*viewer, *viewer->layerMaster(), kWidth, kHeight);
    // The height goes in before the width, as the rectangle lists its bottom before its right
    // side.
    viewer->mViewRect = {0, 0, double(kHeight), double(kWidth)};
    // A window handle: the frames are painted into the offscreen context.
    viewer->setHandle(1);
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    auto field = panel->findTextField("lab");
    ASSERT_TRUE(field);
    // The move has to reach the panel through this callback, so a wrong one is reported here and
    // not as a puzzling reading later.
    ASSERT_EQ(viewer->mImgMouseMovedCallback, &imgMouseMoved4Meas_Callback);
    EXPECT_TRUE(viewertest::oneMoveShowsItsFramesReading(*viewer, panel, img, *field, 1));
}

TEST_F(MeasPanel, TheLiveReadOutShowsItsWidestTextWholeOnItsOneRow)
{
    // Painting needs a current context. It is declared first so that, with locals destroyed in
    // reverse order, it outlives the panel pointer.
    EglOffscreenContext context(1000, 700);
    ASSERT_TRUE(context.ok()) << context.error();
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    auto& store = viewer->mLiveLABs[1];
    ASSERT_TRUE(store);
    auto field = panel->findTextField("lab");
    ASSERT_TRUE(field);
    // Readings with the difference to the patch a certification shows, as a frame leaves
    // them in the store: one seen on screen and the widest.
    const std::string readings[] = {liveLABs::formatInfo({94.13f, -10.21f, 89.68f}, true, 12.34f),
                                    liveLABs::formatInfo({-99.99f, -127.99f, -127.99f}, true, 199.99f)};
    for (const std::string& reading : readings) {
        SCOPED_TRACE(reading);
        // The reading is put straight into the store, so the test depends on neither an image nor
        // the pointer.
        store->mInfos = {reading};
        // The frame that has read the store hands the reading to the panel, and paints.
        imgReading4Meas_Callback(panel, *viewer, 1);
        viewer->layerMaster()->containerPaint();
        ASSERT_EQ(field->text(), "Lab: " + reading);
        // The field's text alone would not reveal a wrapped line; the cells hold what the paint
        // just done laid out, one per row of text.
        const auto& cells = field->renderCache().cells;
        ASSERT_FALSE(cells.empty()) << "nothing drawn";
        // A text wrapped onto a second row is cut off by the one-row field: the difference was.
        EXPECT_EQ(cells.front().text, "Lab: " + reading);
        EXPECT_EQ(cells.size(), 1u);
    }
}

// ---- sensors over the simulated colorimeter ----

TEST_F(MeasPanel, SensorChoiceCalibrationAndReopening)
{
    simColorimeter* sim = &simsdk::useColorimeter(i1d3Sdk::shared());
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    // The panel was opened before this file existed. The command names the path itself, so the
    // choice does not rely on a listed entry.
    writeSet(builtIn("Full"), 9);
    act(setValue(builtIn("Full").string()));

    // A sensor that needs calibration: CALIBRATE shows even in Certification mode, certify
    // stays off.
    act("sensorsCombo.changedTo(i1Display Pro)");
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    ASSERT_TRUE(alerts.empty()) << alerts.front();
    EXPECT_EQ(label(*panel, "measureButton"), "CALIBRATE");
    EXPECT_TRUE(visible(*panel, "measureButton"));
    EXPECT_TRUE(enabled(*panel, "measureButton"));
    EXPECT_FALSE(enabled(*panel, "certifyButton"));
    EXPECT_FALSE(enabled(*panel, "measureAdaptButton"));

    // The click calibrates and measures nothing; in Certification mode MEASURE is then
    // hidden, and certify is on.
    const int readings = sim->count("i1d3MeasureXYZ");
    act("measureColorMeasPanel(true)");
    // The count is compared with the one taken just before the click, so readings made while
    // connecting do not matter. The fixture answers the prompt with 0, and the calibration goes
    // ahead on that answer.
    EXPECT_EQ(sim->count("i1d3MeasureXYZ"), readings);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Calibrate Sensor|Place sensor on Calibration tile");
    EXPECT_FALSE(visible(*panel, "measureButton"));
    EXPECT_TRUE(enabled(*panel, "certifyButton"));
    act("measTypeOption(Spots Adjustment)");
    EXPECT_TRUE(visible(*panel, "measureButton"));
    EXPECT_EQ(label(*panel, "measureButton"), "MEASURE");
    EXPECT_FALSE(enabled(*panel, "measureAdaptButton"));

    // Reopening keeps the buttons without touching the device.
    const int connects = sim->count("i1d3DeviceOpen");
    viewer->togglePanel("infos", true);
    panel = openPanel();
    ASSERT_TRUE(panel);
    // An unchanged open count shows that the button states come from the sensor kept in the
    // measurement state, not from a new connection.
    EXPECT_EQ(sim->count("i1d3DeviceOpen"), connects);
    EXPECT_TRUE(enabled(*panel, "measureButton"));
    EXPECT_EQ(measurement().mSensorSelection, "i1Display Pro");
    auto sensors = combo(*panel, "sensorsCombo");
    ASSERT_TRUE(sensors && sensors->getSelectedItem());
    EXPECT_EQ(sensors->getSelectedItem()->mData, "i1Display Pro");

    // "None" disconnects and disables everything.
    act("sensorsCombo.changedTo(None)");
    EXPECT_FALSE(sim->open);
    EXPECT_EQ(measurement().mSensorSelection, "");
    for (const char* id : {"measureButton", "certifyButton", "cancelMeasureButton"})
        EXPECT_FALSE(enabled(*panel, id)) << id;
    // The tool bar's unselect does the same, and nothing with the panel closed.
    act("sensorsCombo.changedTo(i1Display Pro)");
    EXPECT_TRUE(sim->open);
    viewer->unselectSensorInMeasPanel();
    EXPECT_FALSE(sim->open);
    act("sensorsCombo.changedTo(i1Display Pro)");
    viewer->togglePanel("infos", true);
    viewer->unselectSensorInMeasPanel();
    // With the panel closed the call leaves the selection alone; the sensor is let go later by
    // resetState().
    EXPECT_EQ(measurement().mSensorSelection, "i1Display Pro");
}

TEST_F(MeasPanel, MeasuringShowsReadoutsAndFailuresReturnToIdle)
{
    simColorimeter* sim = &simsdk::useColorimeter(i1d3Sdk::shared());
    viewer->mConfig.lastCorrelationFactor = 1.0f;
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    act("measTypeOption(Spots Adjustment)");

    // A connection failure: its message, and the buttons stay off.
    sim->devices = 0;
    act("sensorsCombo.changedTo(i1Display Pro)");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Sensor connection error|Connect the sensor properly\nand select it again.");
    EXPECT_FALSE(enabled(*panel, "measureButton"));
    // The choice is recorded even though the connection failed, which is why "None" is sent below
    // before the sensor is chosen a second time.
    EXPECT_EQ(measurement().mSensorSelection, "i1Display Pro");

    sim->devices = 1;
    alerts.clear();
    act("sensorsCombo.changedTo(None)");
    act("sensorsCombo.changedTo(i1Display Pro)");
    ASSERT_TRUE(alerts.empty()) << alerts.front();
    act("measureColorMeasPanel(true)"); // calibrates
    // Drops the calibration prompt so that the checks below can demand an empty list or exactly
    // one alert.
    alerts.clear();

    // With all factors 1 the i1Display Pro's readings are taken at 0.59.
    sim->xyz = {{0, 100, 50, 20}};
    act("measureColorMeasPanel(true)");
    ASSERT_TRUE(alerts.empty()) << alerts.front();
    EXPECT_TRUE(panel->mHasMeasurement);
    // 100 * 0.59 = 59 for X, and 50 * 0.59 = 29.5 for Y. The first number of a simulated reading
    // is its status, with 0 for success, followed by X, Y and Z.
    EXPECT_NEAR(panel->mSensorXYZ.X, 59, 1e-3);
    EXPECT_NEAR(panel->mSensorXYZ.Y, 29.5, 1e-3);
    // Other factors apply as they are; the read-outs are cut to hundredths.
    sim->xyz = {{0, 100, 50, 20.2}};
    // Factors other than 1 take the place of the sensor's 0.59 and are not multiplied with it: 100
    // * 0.5 = 50, 50 * 0.5 = 25 and 20.2 * 0.5 = 10.1.
    measurement()._XF = measurement()._YF = measurement()._ZF = 0.5f;
    act("measureColorMeasPanel(true)");
    EXPECT_EQ(panel->findTextField("measuredXYZ")->text(), "X (50) Y (25) Z (10.1)");
    EXPECT_EQ(panel->findTextField("measuredLAB")->text().rfind("L (", 0), 0u);
    EXPECT_EQ(panel->findTextField("measuredDeltaE")->text(), "") << "no target";
    EXPECT_TRUE(enabled(*panel, "measureButton"));
    EXPECT_FALSE(visible(*panel, "cancelMeasureButton"));

    // With a target the difference is shown.
    panel->mTargetLAB = {50, 0, 0};
    act("measureColorMeasPanel(true)");
    EXPECT_EQ(panel->findTextField("measuredDeltaE")->text().rfind("dE: ", 0), 0u);

    // The display's self-calibration gives the factors, over those set before: at 200 cd/m2
    // a reading is taken at 0.5.
    measurement()._XF = measurement()._YF = measurement()._ZF = 1.0f;
    viewer->mConfig.eizoSelfCalibration.enabled = true;
    viewer->mConfig.eizoSelfCalibration.luminance = 200;
    sim->xyz = {{0, 100, 50, 20}};
    act("measureColorMeasPanel(true)");
    // The factor is written into the measurement state and not just used for this one reading, so
    // it replaces the 1 set a few steps earlier.
    EXPECT_FLOAT_EQ(measurement()._XF, 0.5f);
    EXPECT_EQ(panel->findTextField("measuredXYZ")->text(), "X (50) Y (25) Z (10)");
    viewer->mConfig.eizoSelfCalibration.enabled = false;

    // A failed reading says so and leaves the buttons idle, not measuring.
    // Every check of the driver fails, up to its own limit.
    sim->xyz.assign(40, simColorimeter::Reading{7, 0, 0, 0});
    act("measureColorMeasPanel(true)");
    // However often the driver tries, the user gets a single alert. The size check after it makes
    // sure that a reason follows the title.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("Measurement failed|", 0), 0u) << alerts[0];
    EXPECT_GT(alerts[0].size(), std::string("Measurement failed|").size());
    // The flag was true after the earlier readings, so a failure has to clear it; otherwise the
    // old values would still pass for a current measurement.
    EXPECT_FALSE(panel->mHasMeasurement);
    EXPECT_TRUE(enabled(*panel, "measureButton"));
    EXPECT_FALSE(visible(*panel, "cancelMeasureButton"));
    EXPECT_FALSE(enabled(*panel, "cancelMeasureButton"));
    act("sensorsCombo.changedTo(None)");
}

TEST_F(MeasPanel, IPro2IsDrivenByTheI1ProDriver)
{
    std::string picture;
    auto driver = measMakeSensorDriver("i1Pro 2", &picture);
    ASSERT_TRUE(driver);
    // dynamic_cast also accepts classes derived from its target, so this check alone would not
    // exclude a more specific driver; the next one rules out the i1Pro 3's.
    EXPECT_TRUE(dynamic_cast<i1Pro*>(driver.get()));
    EXPECT_FALSE(dynamic_cast<i1Pro3*>(driver.get()));
}

} // namespace
