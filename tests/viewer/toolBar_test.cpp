// The tool bar: which objects the user's rights and the viewer's mode put on it and in
// what order, its start state and setters, and its commands (zoom, page field, compare
// effects, booth, measure units) as the dispatcher runs them.
#include "navFixture.h"

#include "app/runtime/qorRunFlags.h"
#include "app/runtime/qorTimer.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "server/DODizIdivaviv.h"
#include "server/qorPermissions.h"
#include "server/qorServiceInstance.h"
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "viewer/calibration/qorCalibrationState.h"
#include "viewer/notes/qorNotesState.h"
#include "viewer/toolbar/qorToolbarState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

using namespace navtest;

namespace {

class ToolBar : public ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        sent.clear();
        qorViewerInstance::sCallCalibratorFunctionCallback = [](const std::string& command) {
            sent.push_back(command);
            return true;
        };
    }
    void TearDown() override
    {
        qorViewerInstance::sCallCalibratorFunctionCallback = nullptr;
        ViewerFixture::TearDown();
    }

    // Only these rights are granted.
    void grant(std::initializer_list<int> rights)
    {
        auto& p = viewer->mViewerParams->permissions;
        p.slots.fill(false);
        for (int r : rights)
            p.slots[static_cast<size_t>(r)] = true;
    }

    // The bar's object ids in order, a spacer as "~" (flexible) or "." (fixed).
    std::vector<std::string> ids() const
    {
        std::vector<std::string> out;
        auto bar = viewer->findGroup("toolbar");
        if (!bar)
            return out;
        for (const auto& object : bar->objects()) {
            // The bar's background strip is not one of its controls.
            if (object->mId.rfind("strip", 0) == 0)
                continue;
            if (auto spacer = std::dynamic_pointer_cast<qorUIObjectSpacer>(object))
                out.push_back(spacer->mDynamic ? "~" : ".");
            else
                out.push_back(object->mId);
        }
        return out;
    }
    std::string visible(const std::string& id) const { return viewer->getObjectProperty(id, "visible"); }
    std::shared_ptr<qorUIObjectRect> object(const std::string& id) const
    {
        auto bar = viewer->findGroup("toolbar");
        return bar ? bar->findUIObjectRect(id) : nullptr;
    }
    std::string fieldText(const std::string& box, const std::string& field = "") const
    {
        auto o = object(box);
        if (!o)
            return "<no object>";
        auto text =
            field.empty() ? (o->textFields().empty() ? nullptr : o->textFields().front()) : o->findTextField(field);
        return text ? text->text() : "<no field>";
    }
    std::string dispatchNamed(const std::string& command, const std::vector<std::string>& args, bool* answer)
    {
        ::testing::internal::CaptureStderr();
        *answer = viewer->toolbarCheck(command, args, nullptr, 0);
        return ::testing::internal::GetCapturedStderr();
    }

    static inline std::vector<std::string> sent;
};

const std::vector<std::string> kCommon = {
    "dockLock",     "refresh",  "~",          "GPU", "CPU",      "~",        "linkImages", "firstPage", "previousFile",
    "previousPage", ".",        "gotoBox",    ".",   "nextPage", "nextFile", "lastPage",   "~",         "rotate",
    "fit",          "lifeSize", "zoomSlider", "~"};

std::vector<std::string> withCommon(std::initializer_list<const char*> rest)
{
    std::vector<std::string> all = kCommon;
    for (const char* id : rest)
        all.push_back(id);
    return all;
}

TEST_F(ToolBar, RightsAndModeDecideTheObjectsInTheirOrder)
{
    struct Case {
        const char* name;
        bool compare;
        std::initializer_list<int> rights;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"compare, e-mail and booth",
         true,
         {7, 21, 15, 17, 18, 44, 6},
         withCommon({"~", "email", "compareFlash", "compareDifferent", "colorDiffPicker", "compareSimilar",
                     "colorSimilarPicker", "~", "boothBright", "boothDim", "boothProof", "boothUV", "~", "goBack"})},
        {"normal, no rights", false, {}, withCommon({"calibrate", "measureButton", "measureUnits", "~"})},
        {"normal, compare right",
         false,
         {15},
         withCommon({"calibrate", "measureButton", "measureUnits", "compareBut"})},
        {"normal, every bar right",
         false,
         {6, 7, 15, 17, 18, 21, 44},
         withCommon({"calibrate", "tic", "gamut", "measureButton", "measureUnits", "compareBut", "print",
                     "download4Print", "email", "~", "boothBright", "boothDim", "boothProof", "boothUV"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        grant(c.rights);
        viewer->mViewMode = c.compare ? "compare" : "";
        ::testing::internal::CaptureStderr();
        viewer->createToolBar();
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(ids(), c.expected);
        const bool booth = std::find(c.expected.begin(), c.expected.end(), "boothUV") != c.expected.end();
        EXPECT_NE(log.find(std::string("showBooth=") + (booth ? "1" : "0")), std::string::npos) << log;

        // The start state: CPU and the life-size button hidden, the proofing booth button
        // the one shown, compare hidden until the layout allows it.
        EXPECT_EQ(visible("CPU"), "false");
        EXPECT_EQ(visible("fit"), "true");
        EXPECT_EQ(visible("lifeSize"), "false");
        if (booth) {
            EXPECT_EQ(visible("boothBright"), "false");
            EXPECT_EQ(visible("boothDim"), "false");
            EXPECT_EQ(visible("boothProof"), "true");
        }
        if (object("compareBut"))
            EXPECT_EQ(visible("compareBut"), "false");
        // No display is managed here: the information picture, no indicators.
        if (auto calibrate = object("calibrate")) {
            ASSERT_FALSE(calibrate->mImages.empty());
            EXPECT_EQ(calibrate->mImages.front()->mSource, "toolbar/but_calib_info.png");
            EXPECT_EQ(object("loadingProfileButton"), nullptr);
            EXPECT_EQ(object("OMIenabled"), nullptr);
        }
        EXPECT_EQ(fieldText("gotoBox", "goto"), "1");
    }
}

// The effects button is offered only to a user with the effects right on an installation
// that has the effects database; either missing, the bar goes without it.
TEST_F(ToolBar, TheEffectsButtonNeedsTheRightAndTheEffectsDatabase)
{
    const std::string savedResources = qorViewerInstance::sResourcesFolder;
    struct Case {
        bool right;
        bool database;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.right ? "right" : "no right") + ", " + (c.database ? "database" : "no database"));
        restart();
        lumivane_test::TempDir resources;
        if (c.database)
            std::filesystem::create_directories(resources.path() / "FX" / "Database");
        qorViewerInstance::sResourcesFolder = resources.str();
        if (c.right)
            grant({qorPermissions::kUseFx});
        else
            grant({});
        const bool offered = c.right && c.database;
        EXPECT_EQ(viewer->FXenabled4User(), offered);
        ::testing::internal::CaptureStderr();
        viewer->createToolBar();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(object("fxtoggle") != nullptr, offered);
    }
    qorViewerInstance::sResourcesFolder = savedResources;
}

// The calibrate button shows the information picture, without the profile-loading and
// metamerism indicators, unless the user may calibrate and a configured display is managed.
TEST_F(ToolBar, TheCalibrateButtonOffersCalibrationOnlyForAManagedDisplay)
{
    const int calibrateRight = qorPermissions::slotOf("CanCalibrateMonitor");
    struct Case {
        const char* what;
        bool right;
        std::vector<int32_t> displays;
        bool unmanaged;
        bool offered;
    };
    const Case cases[] = {
        {"no right to calibrate", false, {0}, false, false},
        {"the right and a managed display", true, {0}, false, true},
        {"the right, every display unmanaged", true, {0}, true, false},
        {"the right, no configured display", true, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        if (c.right)
            grant({calibrateRight});
        else
            grant({});
        viewer->mConfig.displays = c.displays;
        viewer->mConfig.unmanaged.fill("");
        if (c.unmanaged)
            viewer->mConfig.unmanaged.add(qorViewer::displayUIName(0));
        ::testing::internal::CaptureStderr();
        viewer->createToolBar();
        ::testing::internal::GetCapturedStderr();
        auto calibrate = object("calibrate");
        ASSERT_TRUE(calibrate);
        ASSERT_FALSE(calibrate->mImages.empty());
        EXPECT_EQ(calibrate->mImages.front()->mSource,
                  c.offered ? "toolbar/but_calib_red.png" : "toolbar/but_calib_info.png");
        EXPECT_EQ(object("loadingProfileButton") != nullptr, c.offered);
        EXPECT_EQ(object("OMIenabled") != nullptr, c.offered);
    }
}

// The notes refresh button asks the page again for the notes of the image on screen.
TEST_F(ToolBar, RefreshingTheNotesAsksThePageForTheCurrentImagesNotes)
{
    static std::vector<std::string> scripts;
    scripts.clear();
    qorViewerInstance::sCallJavascriptV6Callback = [](const std::string& script) {
        scripts.push_back(script);
        return true;
    };
    viewer->mCurrentProofImage = viewer->mViewerParams->images[3];
    bool answer = false;
    dispatchNamed("refreshNotesCurrentImage", {}, &answer);
    EXPECT_TRUE(answer);
    qorViewerInstance::sCallJavascriptV6Callback = nullptr;
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_NE(scripts[0].find("refreshImageNotes(103)"), std::string::npos) << scripts[0];
}

TEST_F(ToolBar, EveryPictureTheBarNamesIsDrawnByTheBuild)
{
    const std::filesystem::path assets = lumivane_test::binDir().parent_path() / "resources/assets";
    for (bool compare : {false, true}) {
        SCOPED_TRACE(compare ? "compare" : "normal");
        grant({6, 7, 15, 17, 18, 21, 44});
        viewer->mViewMode = compare ? "compare" : "";
        viewer->createToolBar();
        size_t named = 0;
        for (const auto& o : viewer->findGroup("toolbar")->objects()) {
            auto rect = std::dynamic_pointer_cast<qorUIObjectRect>(o);
            if (!rect)
                continue;
            for (const auto& image : rect->mImages)
                for (const std::string& name : {image->mSource, image->mDownImage, image->mDisabledImage})
                    if (!name.empty()) {
                        ++named;
                        EXPECT_TRUE(std::filesystem::is_regular_file(assets / name)) << o->mId << ": " << name;
                    }
        }
        EXPECT_GT(named, 40u);
    }
}

// A bar built anew (a proof update rebuilds it over the same view) shows its switches as the
// view has them: the warnings lit while they are on the picture, and the one of the two scale
// buttons that would change the view. A switch drawn off over a warning that is on would turn
// it off at the click that lights it.
TEST_F(ToolBar, ABarBuiltAnewShowsTheWarningsAndTheScaleButtonAsTheViewHasThem)
{
    struct Case {
        const char* what;
        std::vector<const char*> commands;
        const char *tic, *gamut, *fit, *lifeSize;
    };
    const Case cases[] = {
        {"as built first", {}, "false", "false", "true", "false"},
        {"both warnings on, fitted", {"tic", "gamut", "fit"}, "true", "true", "false", "true"},
        {"total ink on, at life size", {"tic", "fit", "lifeSize"}, "true", "false", "true", "false"},
        {"gamut switched on and off again", {"gamut", "gamut", "fit"}, "false", "false", "false", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        grant({17, 18});
        const auto build = [&] {
            ::testing::internal::CaptureStderr();
            viewer->createToolBar();
            ::testing::internal::GetCapturedStderr();
        };
        build();
        for (const char* command : c.commands) {
            bool answer = false;
            dispatchNamed(command, {}, &answer);
            EXPECT_TRUE(answer) << command;
        }
        build();
        ASSERT_TRUE(object("tic") && object("gamut"));
        EXPECT_EQ(viewer->getObjectProperty("tic", "selected"), c.tic);
        EXPECT_EQ(viewer->getObjectProperty("gamut", "selected"), c.gamut);
        EXPECT_EQ(visible("fit"), c.fit);
        EXPECT_EQ(visible("lifeSize"), c.lifeSize);
    }
}

// A click on the floating bar (refresh, compare) rebuilds it while the pointer is on it; the
// bar must not vanish from under the pointer, nor appear when it stood faded out.
TEST_F(ToolBar, ARebuiltBarStaysAsShownOrFadedAsTheOldOne)
{
    struct Case {
        const char* what;
        bool docked, shownBefore, hiddenForDrag;
        bool shownAfter;
    };
    const Case cases[] = {
        {"floating, shown under the pointer", false, true, false, true},
        {"floating, faded out", false, false, false, false},
        {"floating, shown, bars hidden for a drag", false, true, true, false},
        {"docked", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        viewer->mConfig.toolbarLocked = c.docked;
        viewer->createToolBar();
        auto bar = viewer->findGroup("toolbar");
        ASSERT_TRUE(bar);
        ASSERT_EQ(bar->mFadeEffect, !c.docked);
        if (c.shownBefore && !c.docked)
            bar->doFade(true);
        if (c.hiddenForDrag)
            viewer->mDockHidden = true;
        viewer->createToolBar();
        bar = viewer->findGroup("toolbar");
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->mFadeEffect, !c.docked);
        EXPECT_EQ(bar->mOpacity != 0, c.shownAfter);
    }
}

TEST_F(ToolBar, RebuildsLeaveOneBarAndSettersKeepToWhatExists)
{
    grant({21});
    viewer->createToolBar();
    viewer->createToolBar();
    int bars = 0;
    for (const auto& group : viewer->ui()->groups())
        bars += group && group->mId == "toolbar" ? 1 : 0;
    EXPECT_EQ(bars, 1);

    // Mode 3 names no booth state: nothing changes.
    viewer->setButtonBoothBright(3);
    EXPECT_EQ(visible("boothProof"), "true");
    viewer->setButtonBoothBright(1);
    EXPECT_EQ(visible("boothBright"), "true");
    EXPECT_EQ(visible("boothProof"), "false");

    // A bar without booth controls and without a resizer: the setters do nothing.
    grant({});
    viewer->createToolBar();
    const auto before = ids();
    viewer->setButtonBoothBright(1);
    viewer->enableResizer(true);
    EXPECT_EQ(ids(), before);
    EXPECT_EQ(object("resizer"), nullptr);

    viewer->showGPUMode(false);
    EXPECT_EQ(visible("CPU"), "true");
    viewer->showGPUMode(true);
    EXPECT_EQ(visible("CPU"), "false");
}

TEST_F(ToolBar, TheUnitChooserStartsOnTheStoredUnit)
{
    const std::pair<const char*, int> cases[] = {
        {"Pixels", 0}, {"Inches", 1}, {"Millimeters", 2}, {"Centimeters", 3}, {"Furlongs", 0}};
    for (const auto& [unit, index] : cases) {
        SCOPED_TRACE(unit);
        viewer->layerMaster()->setGlobalProperty("measurementsUnit", unit);
        viewer->createToolBar();
        auto chooser = std::dynamic_pointer_cast<qorUIObjectRadioControl>(object("measureUnits"));
        ASSERT_TRUE(chooser);
        EXPECT_EQ(chooser->mSelection, index);
        EXPECT_EQ(visible("measureUnits"), "false");
    }
}

TEST_F(ToolBar, SliderPositionsMapToZoomsBothWays)
{
    struct Case {
        int32_t limit; // 0: no magnification limit right
        float position, zoom;
    };
    const Case cases[] = {
        {0, 0.5f, 1.0f}, {0, 1.0f, 5.5f}, {0, 0.25f, 0.5f}, {0, 0.5f + 1.0f / 9.0f, 2.0f}, {200, 1.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << " position " << c.position);
        auto& p = viewer->mViewerParams->permissions;
        p.slots[qorPermissions::kLimitMagnification] = c.limit != 0;
        p.maxImageZoom = c.limit ? c.limit : 550;
        EXPECT_NEAR(viewer->calcImageZoom(c.position), c.zoom, 1e-5);
        EXPECT_NEAR(viewer->calcSliderZoom(c.zoom), c.position, 1e-5);
    }
}

TEST_F(ToolBar, ZoomNeverFallsBelowTheSlidersFloor)
{
    viewer->createToolBar();
    // Typed magnifications: limited to the maximum, never below 0.1.
    const std::pair<const char*, float> typed[] = {{"100", 1.0f}, {"800", 5.5f}, {"0", 0.1f},
                                                   {"-5", 0.1f},  {"abc", 0.1f}, {"", 0.1f}};
    for (const auto& [text, zoom] : typed) {
        SCOPED_TRACE(text);
        EXPECT_NEAR(viewer->typedMagnificationZoom(Base64::encode(text)), zoom, 1e-5);
    }
    // The slider at its left end: zoom 0.1 and the field shows "10".
    viewer->setObjectProperty("zoomSlider", "value", "0");
    EXPECT_NEAR(viewer->sliderZoom(), 0.1f, 1e-6);
    viewer->zoomSlider();
    EXPECT_EQ(fieldText("zoomSlider"), "10");
}

// A typed magnification is the zoom relative to the picture's actual size, exactly: a
// 600-pixel picture at 150 dots per inch shown on a display of 96 is 4 inches, 384 screen
// pixels, at 100 %, and the field then reads back every percentage as it was typed.
TEST_F(ToolBar, ATypedMagnificationIsExactlyThatShareOfTheActualSize)
{
    viewer->createToolBar();
    auto img = viewertest::readyImageItem(viewer, 100, 600, 400, 800, 600);
    img->mView->mActualSizeRatio = 96.0f / 150.0f;
    viewer->mSelectedImg = img;
    const struct {
        const char* typed;
        double drawnWidth; // screen pixels
    } cases[] = {{"100", 384}, {"50", 192}, {"29", 111.36}, {"200", 768}, {"333", 1278.72}, {"550", 2112}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        viewer->magnificationFieldEdited("zoomSlider", Base64::encode(c.typed));
        EXPECT_NEAR(600 * double(img->mView->getZoomFactor()), c.drawnWidth, 1e-3);
        EXPECT_EQ(fieldText("zoomSlider"), c.typed);
    }
    for (int percent = 10; percent <= 550; ++percent) {
        viewer->magnificationFieldEdited("zoomSlider", Base64::encode(std::to_string(percent)));
        EXPECT_EQ(fieldText("zoomSlider"), std::to_string(percent));
    }
    img->term();
}

// Every magnification up to the user's maximum can be typed in full, and a longer number
// ends at the maximum: the field's input keeps at most its character count and brings a
// value over its largest number down to it at each key, as the input window does.
TEST_F(ToolBar, TheMagnificationFieldTakesEveryZoomUpToTheUsersMaximum)
{
    const auto typeInto = [](const qorUITextField& field, const std::string& keys) {
        std::string text;
        for (const char key : keys) {
            if (static_cast<int>(text.size()) >= field.mMaximumCount)
                continue;
            text += key;
            const int value = std::atoi(text.c_str());
            if (value > field.mNumberMax || value < field.mNumberMin)
                text = std::to_string(std::clamp(value, field.mNumberMin, field.mNumberMax));
        }
        return text;
    };
    struct Case {
        int32_t limit; // 0: no magnification limit right (550)
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {0, "550", "550"},      {0, "1600", "550"},   {0, "600", "550"},
        {1600, "1600", "1600"}, {1600, "999", "999"}, {1600, "16000", "1600"},
        {1600, "2000", "1600"}, {200, "250", "200"},  {12800, "12800", "12800"},
    };
    auto img = viewertest::readyImageItem(viewer, 100);
    viewer->mSelectedImg = img;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << " typed " << c.typed);
        auto& p = viewer->mViewerParams->permissions;
        p.slots[qorPermissions::kLimitMagnification] = c.limit != 0;
        p.maxImageZoom = c.limit ? c.limit : 550;
        viewer->createToolBar();
        auto slider = object("zoomSlider");
        ASSERT_TRUE(slider && !slider->textFields().empty());
        const std::string text = typeInto(*slider->textFields().front(), c.typed);
        viewer->magnificationFieldEdited("zoomSlider", Base64::encode(text));
        EXPECT_EQ(fieldText("zoomSlider"), c.shown) << "the field kept " << text;
    }
    img->term();
}

TEST_F(ToolBar, TheMagnificationFollowsTheSelectedFittedPictureWhenItsCellChangesSize)
{
    viewer->createToolBar();
    // Pictures of 2000 x 1000 fitted to cells of 400 x 300: 0.2 of their actual size.
    std::vector<std::shared_ptr<qorImg>> made;
    const auto fitted = [&](int32_t id) {
        auto img = std::make_shared<qorImg>(std::weak_ptr<qorImagesLayout>(viewer));
        img->setProofImageId(id);
        img->mSetupState = qorImg::kSetupReady;
        img->mView = std::make_shared<viewertest::BareView>();
        img->mView->mImage = std::make_unique<QORImage>();
        img->mView->mImage->mWidth = 2000;
        img->mView->mImage->mHeight = 1000;
        img->resize({0, 0, 300, 400});
        img->mView->setZoomFactor(-1);
        made.push_back(img);
        return img;
    };
    auto selected = fitted(100);
    auto other = fitted(101);
    viewer->mSelectedImg = selected;
    viewer->updateZoomSlider();
    ASSERT_EQ(fieldText("zoomSlider"), "20");

    const struct {
        const char* what;
        bool selectedCell; // the selected picture's cell changes, else the other's
        qorRect cell;
        const char* shown;
    } cases[] = {
        {"the window made larger", true, {0, 0, 600, 800}, "40"},
        {"a side panel opened over the cell", true, {0, 0, 600, 300}, "15"},
        {"another picture's cell only", false, {0, 0, 300, 1000}, "15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        (c.selectedCell ? selected : other)->resize(c.cell);
        EXPECT_EQ(fieldText("zoomSlider"), c.shown);
    }
    for (auto& img : made)
        img->term();
}

TEST_F(ToolBar, ThePageFieldShowsThePageActuallyUsed)
{
    // File 1 has five pages; page 2 is on screen.
    useProof({{1, 1, 5}, {1, 2, 5}, {1, 3, 5}, {1, 4, 5}, {1, 5, 5}});
    viewer->createToolBar();
    ASSERT_TRUE(viewer->createThumbnailsBar());
    viewer->mCurrentProofImage = viewer->mViewerParams->images[1];
    takeQueued();
    const struct {
        const char* typed;
        const char* shown;
        bool clicked; // the page's thumbnail is clicked: another page than the one on screen
    } cases[] = {{"0", "1", true}, {"9", "5", true}, {"2", "2", false}, {"x", "1", true}, {"4", "4", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        viewer->setGoToPageValue(77);
        bool answer = false;
        dispatchNamed("goToPage", {Base64::encode(c.typed)}, &answer);
        EXPECT_TRUE(answer);
        EXPECT_EQ(fieldText("gotoBox", "goto"), c.shown);
        EXPECT_EQ(takeQueued().size(), c.clicked ? 1u : 0u);
    }
}

TEST_F(ToolBar, CompareEffectsStartAndStopTheFlash)
{
    grant({15});
    viewer->mViewMode = "compare";
    viewer->createToolBar();
    viewer->setObjectProperty("compareFlash", "selected", "true");
    bool answer = false;
    dispatchNamed("compareFlash", {}, &answer);
    EXPECT_TRUE(answer);
    ASSERT_TRUE(viewer->flashRunning());
    EXPECT_EQ(viewer->mToolbar->mCompareFlashTimer->mIntervalMs, 1200);
    // The ticks alternate, the second image first.
    EXPECT_FALSE(viewer->mToolbar->mCompareFlashState);
    viewer->flashTick();
    EXPECT_TRUE(viewer->mToolbar->mCompareFlashState);
    viewer->flashTick();
    EXPECT_FALSE(viewer->mToolbar->mCompareFlashState);

    // Another effect stops it and unselects the flash button.
    viewer->setObjectProperty("compareDifferent", "selected", "true");
    dispatchNamed("compareDiff", {}, &answer);
    EXPECT_FALSE(viewer->flashRunning());
    EXPECT_EQ(viewer->getObjectProperty("compareFlash", "selected"), "false");

    // The flash again, then leaving compare mode.
    viewer->setObjectProperty("compareFlash", "selected", "true");
    dispatchNamed("compareFlash", {}, &answer);
    ASSERT_TRUE(viewer->flashRunning());
    dispatchNamed("goBack", {}, &answer);
    EXPECT_FALSE(viewer->flashRunning());
    EXPECT_NE(viewer->mViewMode, "compare");
}

// The picture compared against the first: it records the display mode the viewer sets.
struct ModeRecordingImg : qorImg {
    using qorImg::qorImg;
    bool setDisplayTo(const std::string& m) override
    {
        mode = m;
        return true;
    }
    std::string mode;
};

// A press of a mask button acts at once, as the toggle flips; when the press becomes a hold
// (to choose the mask's colour) the colours open and the effect from before the press is back,
// whichever it was. A colour picked then shows its mask with the button on.
TEST_F(ToolBar, HoldingAMaskButtonOpensItsColoursAndKeepsTheEffectFromBeforeThePress)
{
    grant({15});
    auto first = viewertest::readyImageItem(viewer, 100);
    auto second = std::make_shared<ModeRecordingImg>(std::weak_ptr<qorImagesLayout>(viewer));
    ASSERT_TRUE(viewer->insertImgAt(first, 0, 0, 0));
    ASSERT_TRUE(viewer->insertImgAt(second, 1, 1, 0));
    viewer->mViewMode = "compare";
    viewer->createToolBar();

    // Each effect by its toggle: the command its press sends and the mode the second picture
    // gets ("" is no effect).
    const struct Effect {
        const char* toggle;
        const char* command;
        const char* mode;
    } effects[] = {{"", "", "showImage"},
                   {"compareFlash", "compareFlash", "flash"},
                   {"compareDifferent", "compareDiff", "showDifferencesToSecondSource"},
                   {"compareSimilar", "compareSimilar", "showSimilaritiesWithSecondSource"}};
    // The mask buttons: the hold's command, the colour chooser it opens and the command of a
    // colour picked there.
    const struct Mask {
        const Effect& effect;
        const char* hold;
        const char* picker;
        const char* picked;
    } masks[] = {{effects[2], "showCompareDiffColorPicker", "colorDiffPicker", "colorDiffPicked"},
                 {effects[3], "showCompareSimilarColorPicker", "colorSimilarPicker", "colorSimilarPicked"}};
    bool answer = false;
    auto press = [&](const Effect& effect) {
        const bool on = viewer->getObjectProperty(effect.toggle, "selected") == "true";
        viewer->setObjectProperty(effect.toggle, "selected", on ? "false" : "true");
        dispatchNamed(effect.command, {}, &answer);
    };
    auto expectShown = [&](const Effect& effect) {
        EXPECT_EQ(second->mode, effect.mode);
        EXPECT_EQ(viewer->flashRunning(), effect.toggle == std::string("compareFlash"));
        for (const Effect& other : effects) {
            if (!*other.toggle)
                continue;
            EXPECT_EQ(viewer->getObjectProperty(other.toggle, "selected"),
                      other.toggle == std::string(effect.toggle) ? "true" : "false")
                << other.toggle;
        }
    };

    for (const Mask& mask : masks)
        for (const Effect& before : effects) {
            SCOPED_TRACE(std::string(mask.effect.toggle) + " held with " + (*before.toggle ? before.toggle : "none") +
                         " on");
            viewer->resetCompareEffects();
            viewer->setObjectProperty(mask.picker, "visible", "false");
            if (*before.toggle)
                press(before);
            expectShown(before);

            press(mask.effect);
            expectShown(&before == &mask.effect ? effects[0] : mask.effect);
            dispatchNamed(mask.hold, {}, &answer);
            EXPECT_TRUE(answer);
            EXPECT_EQ(visible(mask.picker), "true");
            expectShown(before);

            dispatchNamed(mask.picked, {"100%", "0%", "0%"}, &answer);
            expectShown(mask.effect);
        }
    viewer->resetCompareEffects();
    first->term();
    second->term();
}

// Entering and leaving compare mode build the bar anew: it shows the magnification of the
// picture, and its zoom buttons step from there (a slider left at its start made the zoom-in
// button shrink the picture to 20 %).
TEST_F(ToolBar, EnteringAndLeavingCompareKeepTheMagnificationOnTheBar)
{
    grant({15});
    std::vector<std::shared_ptr<qorImg>> pair;
    for (int32_t i = 0; i < 2; ++i) {
        pair.push_back(viewertest::readyImageItem(viewer, 100 + i));
        ASSERT_TRUE(viewer->insertImgAt(pair.back(), i, i, 0));
    }
    viewer->mSelectedImg = pair.front();
    viewer->createToolBar();
    viewer->setZoomFactorRelativeToActualSize(1.5f);
    viewer->updateZoomSlider();
    ASSERT_EQ(fieldText("zoomSlider"), "150");

    const struct {
        const char* what;
        void (qorViewer::*run)();
        const char* mode;
    } steps[] = {{"entering compare", &qorViewer::startCompareMode, "compare"},
                 {"leaving compare", &qorViewer::endCompareMode, ""}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        (viewer.get()->*step.run)();
        ASSERT_EQ(viewer->mViewMode, step.mode);
        EXPECT_EQ(fieldText("zoomSlider"), "150");
        EXPECT_NEAR(viewer->sliderZoom(), 1.5f, 1e-4);
        EXPECT_NEAR(viewer->getZoomFactorRelativeToActualSize(), 1.5f, 1e-4);
    }
    viewer->mSelectedImg.reset();
    for (auto& img : pair)
        img->term();
}

TEST_F(ToolBar, TheFlashTimerDoesNotKeepAClosedViewerAlive)
{
    grant({});
    viewer->mViewMode = "compare";
    viewer->createToolBar();
    viewer->compareFlash();
    ASSERT_TRUE(viewer->flashRunning());
    std::weak_ptr<qorViewer> watched = viewer;
    TearDown();
    EXPECT_TRUE(watched.expired());
    SetUp();
}

// Compare stays possible only while the layout shows two images of one size, outside the
// effects view; otherwise compare mode ends (or, without the proof's image, the effects stop).
TEST_F(ToolBar, CompareStaysPossibleOnlyForTwoShownImagesOfOneSize)
{
    enum class Change { none, otherSize, oneImage, effects, proofImageGone };
    const struct {
        const char* what;
        Change change;
        bool possible, staysInCompare;
    } cases[] = {
        {"two images of one size", Change::none, true, true},
        {"the second image of another size", Change::otherSize, false, false},
        {"one image shown", Change::oneImage, false, false},
        {"the effects view", Change::effects, false, false},
        {"the proof no longer holds the second image", Change::proofImageGone, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        grant({15});
        for (const auto& image : viewer->mViewerParams->images) {
            image->width = 300;
            image->height = 200;
        }
        viewer->navigateToImage(0, 0, c.change == Change::oneImage ? 1 : 2, 1);
        ASSERT_EQ(shown().size(), c.change == Change::oneImage ? 1u : 2u);
        if (c.change == Change::otherSize)
            viewer->mViewerParams->images[1]->height = 201;
        if (c.change == Change::proofImageGone)
            viewer->mViewerParams->images.erase(viewer->mViewerParams->images.begin() + 1);
        viewer->mFxMode = c.change == Change::effects;

        // Normal mode: the compare button shows when compare is possible.
        viewer->createToolBar();
        viewer->checkEnableCompareFunctions();
        EXPECT_EQ(visible("compareBut"), c.possible ? "true" : "false");

        // In compare mode with the flash running.
        viewer->mViewMode = "compare";
        viewer->compareFlash();
        ASSERT_TRUE(viewer->flashRunning());
        viewer->checkEnableCompareFunctions();
        EXPECT_EQ(viewer->mViewMode == "compare", c.staysInCompare);
        EXPECT_EQ(viewer->flashRunning(), c.possible);
    }
}

TEST_F(ToolBar, TheVisibleBoothButtonAdvancesTheBoothAndUVFollowsItsSwitch)
{
    grant({21});
    viewer->createToolBar();
    // The booth's selection was reported back as a success.
    viewer->mCalibration->mViewboothConnected = true;
    viewer->setButtonBoothBright(1);
    // Each click goes to the one visible button's action.
    for (int i = 0; i < 3; ++i) {
        std::string action;
        for (const char* id : {"boothBright", "boothDim", "boothProof"})
            if (visible(id) == "true")
                action = id == std::string("boothBright") ? "boothDim"
                         : id == std::string("boothDim")  ? "boothProof"
                                                          : "boothBright";
        bool answer = false;
        dispatchNamed(action, {}, &answer);
        EXPECT_TRUE(answer);
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"turnViewBoothOff()", "selectViewBoothHardcopyMode(false)",
                                              "selectViewBoothHardcopyMode(true)"}));
    EXPECT_EQ(visible("boothBright"), "true");

    sent.clear();
    bool answer = false;
    viewer->setObjectProperty("boothUV", "selected", "false");
    dispatchNamed("toggleUV", {}, &answer);
    viewer->setObjectProperty("boothUV", "selected", "true");
    dispatchNamed("toggleUV", {}, &answer);
    EXPECT_EQ(sent, (std::vector<std::string>{"enableViewBoothUVMode(0)", "enableViewBoothUVMode(1)"}));
    EXPECT_TRUE(viewer->mConfig.uvOn);

    // A bar without the switch has no UV state to send.
    sent.clear();
    grant({});
    viewer->createToolBar();
    dispatchNamed("toggleUV", {}, &answer);
    EXPECT_TRUE(answer);
    EXPECT_TRUE(sent.empty());
}

// Without a connected booth (none selected, or its selection failed) a click on whichever
// booth button shows sends nothing to the booth, leaves the button at monitor proofing, where
// no booth light is claimed, and tells the user with the booth alert, whose RETRY connects.
TEST_F(ToolBar, WithoutAConnectedBoothTheBoothButtonStaysAtMonitorProofingAndSaysSo)
{
    grant({21});
    const struct {
        const char* shown;   // the button the bar shows when the click comes
        const char* command; // that button's action
        int state;           // the state the bar stands in
    } clicks[] = {
        {"boothProof", "boothBright", 2},
        {"boothBright", "boothDim", 1},
        {"boothDim", "boothProof", 0},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.shown);
        viewer->createToolBar();
        viewer->mCalibration->mViewboothConnected = false;
        viewer->setButtonBoothBright(click.state);
        viewer->cancelAlert("viewBoothAlert");
        sent.clear();
        bool answer = false;
        dispatchNamed(click.command, {}, &answer);
        EXPECT_TRUE(answer);
        EXPECT_TRUE(sent.empty()) << sent.front();
        EXPECT_EQ(visible("boothProof"), "true");
        EXPECT_EQ(visible("boothBright"), "false");
        EXPECT_EQ(visible("boothDim"), "false");
        EXPECT_NE(viewer->findGroup("viewBoothAlert"), nullptr);
    }
}

// Without a connected booth a click on the UV switch sends nothing, leaves the switch showing
// the UV state last set (its picture flips back) and tells the user with the booth alert.
TEST_F(ToolBar, WithoutAConnectedBoothTheUVSwitchStaysAndSaysSo)
{
    grant({21});
    for (const bool uvOn : {false, true}) {
        SCOPED_TRACE(uvOn ? "UV on" : "UV off");
        viewer->mConfig.uvOn = uvOn;
        viewer->createToolBar();
        viewer->mCalibration->mViewboothConnected = false;
        viewer->cancelAlert("viewBoothAlert");
        sent.clear();
        // The click has flipped the switch when its command arrives.
        viewer->setObjectProperty("boothUV", "selected", uvOn ? "false" : "true");
        bool answer = false;
        dispatchNamed("toggleUV", {}, &answer);
        EXPECT_TRUE(answer);
        EXPECT_TRUE(sent.empty()) << sent.front();
        EXPECT_EQ(viewer->getObjectProperty("boothUV", "selected"), uvOn ? "true" : "false");
        EXPECT_EQ(viewer->mConfig.uvOn, uvOn);
        EXPECT_NE(viewer->findGroup("viewBoothAlert"), nullptr);
    }
}

TEST_F(ToolBar, TheDispatcherTakesItsOwnNamesWithTheirArguments)
{
    viewer->createToolBar();
    struct Case {
        const char* command;
        std::vector<std::string> args;
        bool answer;
        bool missing;
    };
    const Case cases[] = {
        {"noSuchCommand", {}, false, false},
        {"Rotate", {}, false, false},
        {"GOTOPAGE", {"MQ=="}, false, false},
        {"exitViewer", {}, false, false},
        {"goToPage", {}, false, true},
        {"updateProofCallback", {}, false, true},
        {"updateReadOnlyProofCallback", {}, false, true},
        {"updateNotesCallback", {}, false, true},
        {"magnificationFieldEdited", {"zoomSlider"}, false, true},
        {"measureUnitsChanged", {}, false, true},
        {"colorDiffPicked", {"10%", "20%"}, false, true},
        {"colorSimilarPicked", {}, false, true},
        {"mail", {}, true, false},
        {"closeReportPane", {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        bool answer = true;
        const std::string log = dispatchNamed(c.command, c.args, &answer);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(log.find("missing arguments") != std::string::npos, c.missing) << log;
    }
}

// Linking follows the link button's state as the click left it, not a flip of the flag.
TEST_F(ToolBar, LinkingFollowsTheLinkButton)
{
    viewer->createToolBar();
    const std::pair<const char*, bool> clicks[] = {{"true", true}, {"true", true}, {"false", false}, {"", false}};
    for (const auto& [selected, linked] : clicks) {
        SCOPED_TRACE(selected);
        viewer->setObjectProperty("linkImages", "selected", selected);
        bool answer = false;
        dispatchNamed("toggleLinkImages", {}, &answer);
        EXPECT_TRUE(answer);
        EXPECT_EQ(viewer->mConfig.imagesSynchEnabled, linked);
    }
    // Without the bar there is no button to read: linking is off.
    viewer->mConfig.imagesSynchEnabled = true;
    viewer->removeGroup("toolbar");
    bool answer = false;
    dispatchNamed("toggleLinkImages", {}, &answer);
    EXPECT_FALSE(viewer->mConfig.imagesSynchEnabled);
}

TEST_F(ToolBar, MailReleasesTheMeasureToolAndNothingElse)
{
    viewer->createToolBar();
    viewer->setObjectProperty("measureButton", "selected", "true");
    const auto before = ids();
    bool answer = false;
    dispatchNamed("mail", {}, &answer);
    EXPECT_TRUE(answer);
    EXPECT_EQ(viewer->getObjectProperty("measureButton", "selected"), "false");
    EXPECT_EQ(ids(), before);
    EXPECT_EQ(viewer->findGroup("emailDialog"), nullptr);
}

TEST_F(ToolBar, MeasureUnitsAndTheMeasureButton)
{
    viewer->createToolBar();
    viewer->setObjectProperty("measureButton", "selected", "false");
    bool answer = false;
    dispatchNamed("showMeasureUnits", {}, &answer);
    EXPECT_EQ(visible("measureUnits"), "true");
    dispatchNamed("measureUnitsChanged", {"Inches"}, &answer);
    EXPECT_TRUE(answer);
    // The chooser closes and the measure restarts in the new unit.
    EXPECT_EQ(viewer->mUserServerPrefs.mUnits, "Inches");
    EXPECT_EQ(visible("measureUnits"), "false");
    EXPECT_EQ(viewer->getObjectProperty("measureButton", "selected"), "true");
}

// Holding the measure button or a mask button opens its chooser in the bar's row. At the
// window's narrowest width the bar has no room for the units: the chooser then opens over
// the buttons before the measure button, and every button stays on the bar where it was,
// the one under the pointer too. Where the row has room the chooser takes its place in it.
// Either way no button leaves the bar and the chooser does not cover its opener.
TEST_F(ToolBar, AnOpenChooserKeepsEveryButtonOnTheBar)
{
    struct Case {
        const char* name;
        double width;
        bool compare;
        const char* hold;
        const char* chooser;
        const char* opener;
        bool roomInTheRow;
    };
    const Case cases[] = {
        {"units, narrowest window", 1200, false, "showMeasureUnits", "measureUnits", "measureButton", false},
        {"units, wide window", 1900, false, "showMeasureUnits", "measureUnits", "measureButton", true},
        {"difference colours, narrowest window", 1200, true, "showCompareDiffColorPicker", "colorDiffPicker",
         "compareDifferent", true},
        {"similarity colours, narrowest window", 1200, true, "showCompareSimilarColorPicker", "colorSimilarPicker",
         "compareSimilar", true},
    };
    const auto overlap = [](const qorRect& a, const qorRect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        grant({6, 7, 15, 17, 18, 21, 44});
        viewer->mViewMode = c.compare ? "compare" : "";
        viewer->mViewRect = {0, 0, 800, c.width};
        viewer->layerMaster()->mViewportRect = viewer->layerMaster()->mContainerRect = viewer->mViewRect;
        viewer->createToolBar();
        auto bar = viewer->findGroup("toolbar");
        ASSERT_NE(bar, nullptr);
        // The bar's controls as drawn: visible, neither the background strip nor a spacer.
        const auto controls = [&] {
            std::vector<std::pair<std::string, qorRect>> out;
            for (const auto& o : bar->objects())
                if (o->isVisible() && o->mId.rfind("strip", 0) != 0 && !std::dynamic_pointer_cast<qorUIObjectSpacer>(o))
                    out.emplace_back(o->mId, o->getRect(false));
            return out;
        };
        bar->onAlignObjects();
        const auto closed = controls();

        bool answer = false;
        dispatchNamed(c.hold, {}, &answer);
        ASSERT_EQ(visible(c.chooser), "true");
        bar->onAlignObjects();
        const auto open = controls();
        const qorRect barRect = bar->getRect();
        qorRect chooser{}, opener{};
        for (const auto& [id, r] : open) {
            EXPECT_GE(r.left, barRect.left) << id << " starts left of the bar";
            EXPECT_LE(r.right, barRect.right) << id << " ends right of the bar";
            if (id == c.chooser)
                chooser = r;
            if (id == c.opener)
                opener = r;
        }
        ASSERT_GT(chooser.right, chooser.left);
        EXPECT_FALSE(overlap(chooser, opener)) << "the chooser covers " << c.opener;
        if (c.roomInTheRow) {
            // Placed in the row, right after its opener, over no button.
            EXPECT_NEAR(chooser.left, opener.right, 1.0);
            for (const auto& [id, r] : open) {
                if (id != c.chooser) {
                    EXPECT_FALSE(overlap(r, chooser)) << c.chooser << " lies over " << id;
                }
            }
        } else {
            // Nothing moved: the chooser lies over the buttons before the opener.
            ASSERT_EQ(open.size(), closed.size() + 1);
            for (size_t i = 0, j = 0; i < open.size(); ++i) {
                if (open[i].first == c.chooser)
                    continue;
                EXPECT_EQ(open[i].first, closed[j].first);
                EXPECT_DOUBLE_EQ(open[i].second.left, closed[j].second.left) << open[i].first << " moved";
                ++j;
            }
            EXPECT_NEAR(chooser.right, opener.left, 1.0);
        }
    }
}

// A press of the measure button starts or ends the measure at once, as the button flips; when
// the press becomes a hold (to choose the units) the chooser opens and the measure is as it
// was before the press. A unit picked then measures in it with the button on.
TEST_F(ToolBar, HoldingTheMeasureButtonOpensTheUnitsAndKeepsTheMeasureFromBeforeThePress)
{
    auto img = viewertest::readyImageItem(viewer, 100);
    ASSERT_TRUE(viewer->insertImgAt(img, 0, 0, 0));
    viewer->mSelectedImg = img;
    auto master = std::make_shared<qorLayerMaster>(instance, img->mView);
    img->mLayerMaster = master;
    auto markups = master->createAnnotationLayer(0);
    ASSERT_NE(markups, nullptr);
    viewer->createToolBar();

    auto measuring = [&] { return markups->mToolType == "measure" && viewer->mNotes->mDrawingAnnotation; };
    bool answer = false;
    for (const bool onBefore : {false, true}) {
        SCOPED_TRACE(onBefore ? "measuring before" : "not measuring before");
        viewer->setObjectProperty("measureUnits", "visible", "false");
        viewer->setObjectProperty("measureButton", "selected", onBefore ? "true" : "false");
        dispatchNamed("toggleMeasureNote", {}, &answer);
        ASSERT_EQ(measuring(), onBefore);

        // The press flips the button and acts at once.
        viewer->setObjectProperty("measureButton", "selected", onBefore ? "false" : "true");
        dispatchNamed("toggleMeasureNote", {}, &answer);
        EXPECT_EQ(measuring(), !onBefore);

        dispatchNamed("showMeasureUnits", {}, &answer);
        EXPECT_TRUE(answer);
        EXPECT_EQ(visible("measureUnits"), "true");
        EXPECT_EQ(viewer->getObjectProperty("measureButton", "selected"), onBefore ? "true" : "false");
        EXPECT_EQ(measuring(), onBefore);

        dispatchNamed("measureUnitsChanged", {"Inches"}, &answer);
        EXPECT_EQ(visible("measureUnits"), "false");
        EXPECT_EQ(viewer->getObjectProperty("measureButton", "selected"), "true");
        EXPECT_TRUE(measuring());
        EXPECT_EQ(master->getGlobablProperty("measurementsUnit", ""), "Inches");
    }
    viewer->endDrawAnnotation(nullptr);
    viewer->mSelectedImg.reset();
    img->mLayerMaster.reset();
    img->term();
}

TEST_F(ToolBar, TheCurveEditorHoldsBackCalibrationEffectsAndResizing)
{
    viewer->createToolBar();
    ASSERT_TRUE(viewer->createGroup("<root><groupBox id='splineEditor' type='strip' content='" +
                                        Base64::encode("<root><HBox x='0' y='0' width='80' height='40'/></root>") +
                                        "'/></root>",
                                    true));
    for (const char* command : {"calibrate", "toggleFX", "startDragResize"}) {
        SCOPED_TRACE(command);
        bool answer = false;
        dispatchNamed(command, {}, &answer);
        EXPECT_TRUE(answer);
        EXPECT_FALSE(viewer->mFxMode);
        EXPECT_EQ(viewer->findGroup("calibrateStatus"), nullptr);
    }
}

TEST_F(ToolBar, Toggle4kTwiceRestoresTheScale)
{
    const bool highDpi = uiScaler::mHighDPI;
    const float scale = uiScaler::mScale;
    bool answer = false;
    dispatchNamed("toggle4k", {}, &answer);
    EXPECT_TRUE(answer);
    EXPECT_NE(uiScaler::mHighDPI, highDpi);
    dispatchNamed("toggle4k", {}, &answer);
    EXPECT_EQ(uiScaler::mHighDPI, highDpi);
    EXPECT_FLOAT_EQ(uiScaler::mScale, scale);
}

// The page as the test proof server's page behaves for the proof's fetch: it takes each
// program the client sends, and answers the fetch with its failure body (a failed call, or
// an HTML error page in place of the answer: the page's proxy reports both as a failure),
// with nothing (a call held unanswered), or with success and the text it was given.
class ProofFetchPage : public qorServiceInstance {
public:
    enum class Outcome { failure, html, silent, success };
    explicit ProofFetchPage(std::shared_ptr<qorViewerInstance> viewerInstance) : mInstance(std::move(viewerInstance)) {}
    void callJavaScriptV6(const std::string& script) override { programs.push_back(script); }
    void addDelayedAction(const std::string& action, const std::string& target) override
    {
        followUps.push_back(action);
        mInstance->addDelayedAction(action, target);
    }
    // Answers the programs sent so far and those the answers send, one at a time, in order.
    void answer(Outcome outcome, const std::string& text = "")
    {
        static const std::string kFetch = "proxy.S_APIGetCompleteProofXMLString(";
        static const std::string kFailureHead = "S_APIGetCompleteProofXMLString_failure(res, xml, text, _proxy) { \n";
        while (answered < programs.size()) {
            const std::string program = programs[answered++];
            if (program.find(kFetch) == std::string::npos)
                continue;
            ++fetches;
            if (outcome == Outcome::silent)
                continue;
            if (outcome == Outcome::success) {
                DODizIdivaviv::wsGetProofDataReturned(text);
                continue;
            }
            const size_t head = program.find(kFailureHead);
            ASSERT_NE(head, std::string::npos) << program;
            const size_t from = head + kFailureHead.size();
            const std::string body = program.substr(from, program.find(";\n", from) - from);
            if (body == "window.viewer_getProofDataReturned(0)")
                DODizIdivaviv::wsGetProofDataReturned("0");
            else
                alerts.push_back(body);
        }
    }
    std::vector<std::string> programs, followUps, alerts;
    size_t answered = 0;
    int fetches = 0;

private:
    std::shared_ptr<qorViewerInstance> mInstance;
};

TEST_F(ToolBar, ARefreshThePageFailsOrNeverAnswersKeepsTheOpenProof)
{
    using Outcome = ProofFetchPage::Outcome;
    const std::string htmlPage = "<html>\n<head><title>500 Internal Server Error</title></head>\n<body>\n"
                                 "<h1>Internal Server Error</h1>\n</body>\n</html>\n";
    struct Case {
        const char* name;
        Outcome outcome;
        // The text a successful answer carries.
        std::string text;
        int fetches;
        std::vector<std::string> alerts;
        // Whether the fetch's follow-up (stop the work, then update the proof) is queued.
        bool followUp;
    };
    const Case cases[] = {
        // Four failures ask again; the fifth tells the user and asks no more.
        {"failure", Outcome::failure, "", 5, {"alert('get proof data failed')"}, false},
        {"html error page", Outcome::html, "", 5, {"alert('get proof data failed')"}, false},
        // The held call leaves the viewer as it is and waits.
        {"silent", Outcome::silent, "", 1, {}, false},
        // An answer that is an HTML page in place of the description: the work is stopped
        // for the update, the update reads nothing, and the work goes on with the old proof.
        {"success with an HTML page", Outcome::success, htmlPage, 1, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        viewer->createToolBar();
        viewer->setUIAction4ViewerCallback(uiObjectAction4Viewer_Callback);
        DODizIdivaviv::mGetProofData = getProof{};
        qorRunFlags::enableEverything();
        auto page = std::make_shared<ProofFetchPage>(instance);
        DODizIdivaviv::vi = page;
        const auto params = viewer->mViewerParams;
        const size_t images = params->images.size();
        const auto bar = ids();
        // The server's cached spot colours and substrate lists, to be fetched again.
        lumivane_test::TempDir cache;
        params->serverCacheFolder = cache.str();
        for (const char* file :
             {"Spots/2001/spots.xml", "Substrates/manifest.xml", "Substrates/3/manifest.xml", "Substrates/3/paper.icc"})
            cache.write(file, "cached");

        dispatch("refreshProof()");
        EXPECT_EQ(DODizIdivaviv::mGetProofData.proofID, params->proofID);
        EXPECT_FALSE(std::filesystem::exists(cache.path() / "Spots"));
        EXPECT_FALSE(std::filesystem::exists(cache.path() / "Substrates/manifest.xml"));
        EXPECT_FALSE(std::filesystem::exists(cache.path() / "Substrates/3/manifest.xml"));
        EXPECT_TRUE(std::filesystem::exists(cache.path() / "Substrates/3/paper.icc")) << "the substrates stay";
        page->answer(c.outcome, c.text);
        // The follow-up runs in two passes of the main loop, as the program runs it.
        for (int pass = 0; pass < 3; ++pass)
            viewer->layerMaster()->performDelayedActionsMainThread();

        EXPECT_EQ(page->fetches, c.fetches);
        EXPECT_EQ(page->alerts, c.alerts);
        EXPECT_EQ(!page->followUps.empty(), c.followUp);
        if (c.followUp)
            EXPECT_EQ(page->followUps[0].rfind("~stopEverything()~updateProofCallback()(", 0), 0u)
                << page->followUps[0];
        EXPECT_EQ(viewer->mViewerParams, params);
        EXPECT_EQ(viewer->mViewerParams->images.size(), images);
        EXPECT_FALSE(qorRunFlags::sPauseRendering);
        EXPECT_FALSE(qorRunFlags::sPauseDownloading);
        EXPECT_FALSE(qorRunFlags::sCancelMeasuring);
        EXPECT_EQ(ids(), bar);
        // The viewer still takes its commands.
        bool answer = false;
        dispatchNamed("rotate", {}, &answer);
        EXPECT_TRUE(answer);
        DODizIdivaviv::vi.reset();
    }
    DODizIdivaviv::mGetProofData = getProof{};
    viewer->setUIAction4ViewerCallback([](std::shared_ptr<qorViewer>, const std::string&, void*, int64_t) {});
}

} // namespace
