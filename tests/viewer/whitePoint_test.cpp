// The paper-white simulation and the switch of the proof's target: the scale blended from
// the video-table ends of display profiles written here with Little CMS, the built-in ends
// when a profile has none, the alert that offers the calibration when the other profile is
// missing, and the switch between D50 and D65 from the menu's actions.
#include "viewerMenuSupport.h"

#include "Profiling/DisplayServices.h"
#include "app/qorViewerInstance.h"
#include "platform/x11screens/x11Screens.h"
#include "support/screenInfo.h"
#include "qor_overdraw/qor_uitext.h"
#include "viewer/calibration/viewerCalibration.h"
#include "viewer/calibration/qorCalibrationState.h"

#include <lcms2.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace menutest;

namespace {

namespace fs = std::filesystem;
using Ends = std::array<float, 3>;

// Profiles written with these ends and profiles without a video table must give the same scale.
// Per channel that scale is (own + factor * (other - own)) / own. A D50 proof's green at factor
// 0.5 gives (0.932 + 0.5 * 0.048) / 0.932 = 1.0258.
constexpr Ends kBuiltInD50 = {1.0f, 0.932f, 0.788f};
constexpr Ends kBuiltInD65 = {0.994f, 0.980f, 0.945f};

// What sits at a display profile's path.
enum class Profile { None, Garbage, NoVideoTable, VideoTable };

// An sRGB display profile; with a video table whose red, green and blue curves rise
// linearly to the given ends.
void writeProfile(const std::string& path, Profile kind, const Ends& ends = {})
{
    // Removing first clears what an earlier case left at this path, and it is all that
    // Profile::None needs. A path with no file is no error here.
    fs::remove(path);
    if (kind == Profile::None)
        return;
    // Unlike None, the file exists but cannot be opened as a profile, so the reader gets past a
    // plain existence check.
    if (kind == Profile::Garbage) {
        std::ofstream(path) << "not a profile";
        return;
    }
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    // A failed ASSERT leaves only this helper, which must return void for it; the calling test
    // runs on.
    ASSERT_TRUE(profile);
    if (kind == Profile::VideoTable) {
        cmsToneCurve* curves[3];
        for (int c = 0; c < 3; ++c) {
            // The last entry carries the end: 0.932 * 65535 rounds to 61079, which reads back as
            // 0.932006. Ends must lie between 0 and 1, or the value no longer fits 16 bits.
            std::vector<cmsUInt16Number> table(256);
            for (int i = 0; i < 256; ++i)
                table[size_t(i)] = cmsUInt16Number(std::lround(i / 255.0 * ends[size_t(c)] * 65535.0));
            curves[c] = cmsBuildTabulatedToneCurve16(nullptr, 256, table.data());
        }
        // The tag takes an array of three curves in the order red, green, blue. Little CMS keeps
        // its own copy, so the curves can be freed before the profile is saved.
        EXPECT_TRUE(cmsWriteTag(profile, cmsSigVcgtTag, curves));
        for (cmsToneCurve* curve : curves)
            cmsFreeToneCurve(curve);
    }
    EXPECT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
    cmsCloseProfile(profile);
}

// Adds to the menu fixture one fixed display, one selected image that records its scales, and
// profiles at the paths the viewer itself computes. The display source and the simulation factor
// are global, so both are put back after each test.
class WhitePoint : public MenuViewerFixture {
protected:
    void SetUp() override
    {
        // One display, whatever the machine has: its name goes into the profiles' names.
        DisplayServices::setSource([] {
            // The source must be in place before the base SetUp opens the viewer, so that the
            // viewer never sees the machine's real screens.
            return std::vector<x11screens::ScreenInfo>{
                lumivane_test::screenInfo(0, "NEC PA271", 0, 0, 1920, 1200, true)};
        });
        MenuViewerFixture::SetUp();
        savedFactor = qorViewerInstance::sSimulationFactor;
        img = addImage(501);
        // The dispatched actions carry no image argument, so an image is selected before any of
        // them runs.
        viewer->mSelectedImg = img;
    }
    void TearDown() override
    {
        qorViewerInstance::sSimulationFactor = savedFactor;
        // Tests that expect a missing profile rely on nothing being left over. This has to come
        // before the base TearDown, because pathFor asks the viewer, and before the display source
        // is reset, because the display's name is part of the path.
        for (const auto& path : {pathFor(4), pathFor(6)})
            fs::remove(path);
        MenuViewerFixture::TearDown();
        DisplayServices::setSource(nullptr);
    }

    // The display profile the viewer looks for when the proof's illuminant has this code.
    std::string pathFor(int32_t illuminantCode)
    {
        // The path is derived from the current parameters, so the code is swapped in for one call
        // and restored. Callers can ask for either profile without changing the proof's target. A
        // viewing booth set in the parameters also affects the name.
        const int32_t saved = viewer->mViewerParams->illuminantCode;
        viewer->mViewerParams->illuminantCode = illuminantCode;
        const std::string path = viewer->makeDisplayProfilePath(viewer->getConfig()->lastSelectedDisplayIndex);
        viewer->mViewerParams->illuminantCode = saved;
        return path;
    }

    // Null while no such alert is open, which the tests use as their check for its absence.
    std::shared_ptr<qorUIGroup> alert() const { return viewer->findGroup("alertDialogMissingProfile"); }

    // The text shown by an object of the alert; empty when the object or its text is missing.
    std::string alertText(const std::string& object) const
    {
        // Each step may yield null and falls through to the empty string, so an expected "" does
        // not tell a missing object from an empty text.
        auto group = alert();
        auto rect = group ? group->findUIObjectRect(object) : nullptr;
        auto field = rect ? rect->getTextField(0) : nullptr;
        return field ? field->text() : std::string();
    }
    // The action of one of the alert's buttons; "(none)" keeps a missing button apart from one
    // whose action is empty.
    std::string alertAction(const std::string& object) const
    {
        auto group = alert();
        auto rect = group ? group->findUIObjectRect(object) : nullptr;
        return rect ? rect->mOnClick : std::string("(none)");
    }

    std::shared_ptr<ScaleProbeImg> img;
    float savedFactor = 0.5f;
};

} // namespace

TEST_F(WhitePoint, TheScaleBlendsTheVideoTableEndsOfBothProfiles)
{
    struct Case {
        const char* name;
        int32_t illuminantCode;
        Profile d50, d65;
        // The ends matter only for Profile::VideoTable; writeProfile ignores them for the other
        // kinds.
        Ends d50Ends, d65Ends;
        // 0 keeps the proof's own white, 1 goes all the way to the other one.
        float factor;
        Ends expected;
        // The written ends pass through 16-bit tables: 1e-4 covers that, while the built-in
        // ends must give the rounded value itself.
        double tolerance;
    };
    const Ends s = kBuiltInD50, d = kBuiltInD65;
    const Case cases[] = {
        {"D50 proof, ends read from both video tables",
         4,
         Profile::VideoTable,
         Profile::VideoTable,
         s,
         d,
         0.5f,
         {0.997f, 1.0258f, 1.0996f},
         1e-4},
        {"D50 proof, profiles without video tables use the built-in ends",
         4,
         Profile::NoVideoTable,
         Profile::NoVideoTable,
         {},
         {},
         0.5f,
         {0.997f, 1.0258f, 1.0996f},
         0},
        {"an unreadable D50 profile is replaced by the built-in ends",
         4,
         Profile::Garbage,
         Profile::NoVideoTable,
         {},
         {},
         0.5f,
         {0.997f, 1.0258f, 1.0996f},
         0},
        {"factor 0: no change", 4, Profile::VideoTable, Profile::VideoTable, s, d, 0.0f, {1, 1, 1}, 0},
        {"factor 1: the other white",
         4,
         Profile::NoVideoTable,
         Profile::NoVideoTable,
         {},
         {},
         1.0f,
         {d[0] / s[0], d[1] / s[1], d[2] / s[2]},
         1e-6},
        {"other ends than the built-in ones",
         4,
         Profile::VideoTable,
         Profile::VideoTable,
         {0.9f, 0.8f, 0.7f},
         {0.95f, 0.9f, 0.85f},
         0.5f,
         {0.925f / 0.9f, 0.85f / 0.8f, 0.775f / 0.7f},
         1e-4},
        {"D65 proof: from D65 towards D50",
         6,
         Profile::VideoTable,
         Profile::VideoTable,
         {0.9f, 0.8f, 0.7f},
         {0.95f, 0.9f, 0.85f},
         1.0f,
         {0.9f / 0.95f, 0.8f / 0.9f, 0.7f / 0.85f},
         1e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The code decides which profile is the proof's own and which is the other, and so the
        // direction of the blend: red ends of 0.9 and 0.95 at factor 1 give 0.95 / 0.9 for a D50
        // proof and 0.9 / 0.95 for a D65 proof.
        viewer->mViewerParams->illuminantCode = c.illuminantCode;
        writeProfile(pathFor(4), c.d50, c.d50Ends);
        writeProfile(pathFor(6), c.d65, c.d65Ends);
        qorViewerInstance::sSimulationFactor = c.factor;
        // With the record emptied, the size checks below prove that each switch hands over exactly
        // one scale.
        img->scales.clear();

        img->setSimulateOtherWhitePoint(true);
        EXPECT_TRUE(img->simulateOtherWhitePoint());
        // Even an unreadable profile of the proof's own white raises no alert; only the other
        // white's profile is indispensable.
        EXPECT_FALSE(alert());
        ASSERT_EQ(img->scales.size(), 1u);
        for (size_t ch = 0; ch < 3; ++ch) {
            const double got = img->scales[0][ch];
            // A tolerance of 0 means equality after rounding both sides to four decimals, so 0.956
            // / 0.932 = 1.02575 matches 1.0258. Factor 0 goes to the other branch, where the zero
            // tolerance demands exactly 1.
            if (c.tolerance == 0 && c.factor != 0) {
                EXPECT_EQ(std::round(got * 1e4) / 1e4, std::round(double(c.expected[ch]) * 1e4) / 1e4) << ch;
            } else {
                EXPECT_NEAR(got, c.expected[ch], c.tolerance) << ch;
            }
        }

        // Off again: the proof's own white.
        img->setSimulateOtherWhitePoint(false);
        ASSERT_EQ(img->scales.size(), 2u);
        EXPECT_EQ(img->scales[1], (Ends{1, 1, 1}));
    }
}

TEST_F(WhitePoint, AViewingBoothsD50LightIsSimulatedAgainstItsD65Sibling)
{
    viewer->mViewerParams->viewBooth = "JUST LED Lighting D50";
    const std::string path = viewer->makeDisplayProfilePath(0);
    // Fixes the naming that the sibling's path below is built from, and makes sure the search for
    // "D50_JLD" finds something.
    ASSERT_NE(path.find("PA271 1_D50_JLD_L160.icc"), std::string::npos) << path;
    std::string sibling = path;
    // Only the three characters of "D50" are replaced, giving "D65_JLD". Searching for the longer
    // text avoids a "D50" elsewhere in the path.
    sibling.replace(path.find("D50_JLD"), 3, "D65");
    writeProfile(path, Profile::VideoTable, {0.9f, 0.8f, 0.7f});
    writeProfile(sibling, Profile::VideoTable, {0.95f, 0.9f, 0.85f});
    qorViewerInstance::sSimulationFactor = 1.0f;

    img->setSimulateOtherWhitePoint(true);
    ASSERT_EQ(img->scales.size(), 1u);
    // The ends differ from the built-in ones, so these ratios show that both booth files were
    // read: blue gives 0.85 / 0.7 = 1.214, where the built-in ends would give 0.945 / 0.788 =
    // 1.199.
    EXPECT_NEAR(img->scales[0][0], 0.95 / 0.9, 1e-4);
    EXPECT_NEAR(img->scales[0][2], 0.85 / 0.7, 1e-4);
    // TearDown removes just the two paths pathFor builds, so the test clears away its own files.
    fs::remove(path);
    fs::remove(sibling);
}

TEST_F(WhitePoint, AMissingProfileTurnsTheSimulationOffAndOffersTheCalibration)
{
    struct Case {
        const char* name;
        int32_t illuminantCode;
        Profile d50, d65;
        const char* firstLine;
        const char* secondLine;
        const char* okAction;
    };
    // The first line's text ends in a line feed; the alert shows it as a line of its own,
    // without a character for the feed.
    const Case cases[] = {
        {"D50 proof without a D65 profile", 4, Profile::VideoTable, Profile::None,
         "A D65 profile is needed for this operation.", "Would you like to create this profile now ?",
         "toggleSwitchProofWhitePointAndStartCalibration()"},
        {"D65 proof without a D50 profile", 6, Profile::None, Profile::NoVideoTable,
         "A D50 profile is needed for this operation.", "Would you like to create this profile now ?",
         "toggleSwitchProofWhitePointAndStartCalibration()"},
        {"an unreadable other profile", 4, Profile::NoVideoTable, Profile::Garbage,
         "A D65 profile is needed for this operation.", "Would you like to create this profile now ?",
         "toggleSwitchProofWhitePointAndStartCalibration()"},
        // The profile of a kelvin target is not named after the illuminant: nothing to offer.
        {"kelvin target", 7, Profile::VideoTable, Profile::VideoTable, "", "",
         "cancelAlert(alertDialogMissingProfile)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewer->mViewerParams->illuminantCode = c.illuminantCode;
        writeProfile(pathFor(4), c.d50, kBuiltInD50);
        writeProfile(pathFor(6), c.d65, kBuiltInD65);
        // The menu is opened so that the check below can show that the refused action closes it.
        viewer->createContextMenu(img, 10, 10);
        ASSERT_TRUE(menu());
        img->scales.clear();

        dispatch("toggleSimulateOtherWhitePoint()");
        EXPECT_FALSE(img->simulateOtherWhitePoint());
        // The refused attempt still hands the view the neutral scale, once, so no earlier tint can
        // remain.
        EXPECT_EQ(img->scales, (std::vector<Ends>{{1, 1, 1}}));
        EXPECT_FALSE(menu());
        ASSERT_TRUE(alert());
        EXPECT_EQ(alertText("msgBox_alertDialogMissingProfile"), c.firstLine);
        EXPECT_EQ(alertText("msgBoxAlt_alertDialogMissingProfile"), c.secondLine);
        EXPECT_EQ(alertAction("msgOKButton_alertDialogMissingProfile"), c.okAction);
        EXPECT_EQ(alertAction("msgCancelButton_alertDialogMissingProfile"), "cancelAlert(alertDialogMissingProfile)");
        EXPECT_EQ(alertText("msgOKButton_alertDialogMissingProfile"), "OK");
        // Without this the next case would find the old alert and could pass on it.
        viewer->removeGroup("alertDialogMissingProfile");
    }
}

TEST_F(WhitePoint, AcceptingTheOfferSwitchesTheTargetAndStartsTheCalibration)
{
    // Only the D50 profile is written, and the target is left as SetUp made it. The test relies on
    // that being D50, so that D65 is the missing one.
    writeProfile(pathFor(4), Profile::VideoTable, kBuiltInD50);
    img->setSimulateOtherWhitePoint(true);
    ASSERT_TRUE(alert());
    // Drops whatever is queued so far, so that the list compared below holds only what accepting
    // the offer adds.
    viewer->layerMaster()->clearDelayedActions();

    // Runs the action stored in the button itself, which ties the alert's offer to the handler.
    dispatch(alertAction("msgOKButton_alertDialogMissingProfile"));
    EXPECT_EQ(viewer->mViewerParams->getIlluminantStandard(), "dStandard: D65");
    EXPECT_TRUE(viewer->mCalibration->mCalibrateAfterWhitePointSwitch);
    // The order counts: the alert is to be gone before the calibration starts. The calibration is
    // only queued here, not run.
    EXPECT_EQ(queued(),
              (std::vector<std::string>{"removeGroup(alertDialogMissingProfile)", "calibrateSelectedMonitor()"}));

    // A target that is neither D50 nor D65 is left alone and no calibration starts.
    viewer->mCalibration->mCalibrateAfterWhitePointSwitch = false;
    // Flag and queue still hold the first half's results and would hide a wrong start. The action
    // is then dispatched by name, since the alert for a kelvin target does not offer it.
    viewer->layerMaster()->clearDelayedActions();
    viewer->mViewerParams->illuminantCode = 7;
    dispatch("toggleSwitchProofWhitePointAndStartCalibration()");
    EXPECT_EQ(viewer->mViewerParams->getIlluminantStandard(), "kelvin: 5400");
    EXPECT_FALSE(viewer->mCalibration->mCalibrateAfterWhitePointSwitch);
    // The alert's removal is queued even when the target stays as it is.
    EXPECT_EQ(queued(), (std::vector<std::string>{"removeGroup(alertDialogMissingProfile)"}));
}

TEST_F(WhitePoint, TheMenuEntryFollowsTheSimulation)
{
    writeProfile(pathFor(4), Profile::VideoTable, kBuiltInD50);
    writeProfile(pathFor(6), Profile::VideoTable, kBuiltInD65);
    viewer->createContextMenu(img, 10, 10);
    // An empty optional means the row or the menu is missing, and it equals neither true nor
    // false. The rows are kept in a local because rowById returns a pointer into them.
    const auto entry = [this] {
        const auto shown = rows();
        const MenuRow* row = rowById(shown, "menuD65");
        return row ? std::optional<bool>(row->toggleOn) : std::nullopt;
    };
    ASSERT_EQ(entry(), false);
    dispatch("toggleSimulateOtherWhitePoint()");
    EXPECT_TRUE(img->simulateOtherWhitePoint());
    // After a successful toggle the menu stays open and its row shows the new state, whereas a
    // missing profile closes it.
    EXPECT_EQ(entry(), true);
    ASSERT_EQ(img->scales.size(), 1u);
    // Holds only with a simulation factor other than 0, because factor 0 yields this neutral scale
    // too.
    EXPECT_NE(img->scales[0], (Ends{1, 1, 1}));

    // Off, with the profiles gone meanwhile: the proof's own white all the same.
    writeProfile(pathFor(4), Profile::None);
    // Switching off must not look for profiles, or it would end in the missing-profile alert.
    writeProfile(pathFor(6), Profile::None);
    dispatch("toggleSimulateOtherWhitePoint()");
    EXPECT_FALSE(img->simulateOtherWhitePoint());
    EXPECT_EQ(entry(), false);
    EXPECT_EQ(img->scales.back(), (Ends{1, 1, 1}));
    EXPECT_FALSE(alert());
}

TEST_F(WhitePoint, SwitchingTheProofTargetBetweenD50AndD65)
{
    struct Case {
        const char* name;
        int32_t illuminantCode;
        std::string booth;
        const char* standardAfter;
        bool switched;
    };
    const Case cases[] = {
        {"D50 to D65", 4, "", "dStandard: D65", true},
        {"D65 to D50", 6, "", "dStandard: D50", true},
        {"a booth's D50 light to its D65 light", 4, "JUST LED Lighting D50", "dStandard: D65", true},
        {"kelvin: no change", 7, "", "kelvin: 5400", false},
        {"a booth of one light: no change", 6, "JUST LED Lighting", "dStandard: JLD", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewer->mViewerParams->illuminantCode = c.illuminantCode;
        viewer->mViewerParams->viewBooth = c.booth;
        // Cleared beforehand, so a flag seen during loading can only come from this case's action.
        viewer->mCalibration->mProofWhitePointSwitched = false;
        viewer->mProgressObject.reset();
        viewer->createContextMenu(img, 10, 10);

        // A switch reloads the display profiles with the switch flagged: the loading
        // consumes the flag and ends the progress the switch opened.
        bool switchedWhileLoading = false;
        // Records the flag at the moment of loading, since it is cleared again by the time the
        // dispatch returns. Once seen it stays recorded, even if a later loading finds it cleared.
        setCalibrationUIObserver([&](const std::string& operation, const std::string&) {
            if (operation == "profileLoadingMask")
                switchedWhileLoading = switchedWhileLoading || viewer->mCalibration->mProofWhitePointSwitched;
        });
        dispatch("toggleSwitchProofWhitePoint()");
        // The observer refers to locals of this loop pass and must be gone before they are.
        setCalibrationUIObserver(nullptr);
        EXPECT_EQ(viewer->mViewerParams->getIlluminantStandard(), c.standardAfter);
        EXPECT_FALSE(menu());
        EXPECT_EQ(switchedWhileLoading, c.switched);
        EXPECT_FALSE(viewer->mCalibration->mProofWhitePointSwitched);
        EXPECT_EQ(viewer->mProgressObject, nullptr);

        // The menu built afterwards names the other target.
        viewer->createContextMenu(img, 10, 10);
        // Every target other than D50 is offered D50, so the kelvin and single-light booth cases
        // expect the same labels as D65.
        const bool d50 = std::string(c.standardAfter) == "dStandard: D50";
        const auto shown = rows();
        ASSERT_TRUE(rowById(shown, "menuSwitchWP"));
        EXPECT_EQ(rowById(shown, "menuSwitchWP")->label, d50 ? "Set Proof Target to D65" : "Set Proof Target to D50");
        EXPECT_EQ(rowById(shown, "menuD65")->label, d50 ? "Simulate D65" : "Simulate D50");
        // Each case starts without an open menu, so the check that the action closes it concerns
        // the case's own menu.
        viewer->closeContextMenu();
    }
}
