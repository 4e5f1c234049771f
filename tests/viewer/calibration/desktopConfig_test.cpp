// The desktop configuration dialog driven through the overlay as the user drives it: the
// displays drawn to scale at several UI scales, the selection of one display or of
// displays of equal size with the identification icons, APPLY storing the displays and
// queuing the restart, the managed toggles and CANCEL restoring the unmanaged list.
#include "calibrationViewerSupport.h"

#include "foundation/ApplicationServices.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "viewer/calibration/qorDesktopConfig.h"
#include "viewer/core/qorViewerConfig.h"

#include <algorithm>
#include <cmath>

using namespace calibui;

namespace {

// The desktop the dialog is shown: display rectangles (top, left, bottom, right) in order.
desktopConfiguration gDesktop;

// Returns a copy of gDesktop as it stands at the call, so a test must fill gDesktop before the
// dialog asks for its displays. The signature matches the static pointer sDesktopConfiguration,
// which arrange() points here.
desktopConfiguration shownDesktop() { return gDesktop; }

// Rebuilds gDesktop from scratch. The position in the list becomes the display's index, the first
// display is the main one and names count from 1. The bounds end as the union of the rectangles:
// kThree gives top 0, left 0, bottom 1080, right 5760.
void setDesktop(const std::vector<qorRect>& rects)
{
    gDesktop = {};
    for (size_t i = 0; i < rects.size(); ++i) {
        displayConfiguration d;
        d.index = static_cast<int32_t>(i);
        d.rect = rects[i];
        d.name = "Display " + std::to_string(i + 1);
        d.isMain = i == 0;
        gDesktop.displays.push_back(d);
        // The bounds start from the first rectangle rather than from zeros; otherwise a desktop
        // lying wholly to the right of or below the origin would have bounds stretched back to 0.
        if (i == 0)
            gDesktop.bounds = rects[i];
        gDesktop.bounds.top = std::min(gDesktop.bounds.top, rects[i].top);
        gDesktop.bounds.left = std::min(gDesktop.bounds.left, rects[i].left);
        gDesktop.bounds.bottom = std::max(gDesktop.bounds.bottom, rects[i].bottom);
        gDesktop.bounds.right = std::max(gDesktop.bounds.right, rects[i].right);
    }
}

// Desktops of the cases.
const std::vector<qorRect> kOneWide = {{0, 0, 1080, 1920}};
// 5:4 is narrower than the 500 by 300 dialog, so this display fills the height and leaves room at
// the sides, while the 16:9 one above fills the width.
const std::vector<qorRect> kOneSquarish = {{0, 0, 1024, 1280}};
const std::vector<qorRect> kTwoEqual = {{0, 0, 1080, 1920}, {0, 1920, 1080, 3840}};
// 1920 by 1200 beside 1280 by 1024: the sizes differ, so a press here replaces the selection
// instead of adding to it.
const std::vector<qorRect> kTwoDifferent = {{0, 0, 1200, 1920}, {0, 1920, 1024, 3200}};
const std::vector<qorRect> kThree = {{0, 0, 1080, 1920}, {0, 1920, 1080, 3840}, {0, 3840, 1080, 5760}};

class DesktopConfig : public CalibrationViewer {
protected:
    // The dialog takes its desktop from a static function pointer. It is saved before being
    // replaced, so that TearDown can put it back, and both happen before any test opens the
    // dialog. The topLevel group covers the whole view and starts without objects; the dialog is
    // later found in it.
    void arrange() override
    {
        savedSource = qorDesktopConfigDialog::sDesktopConfiguration;
        qorDesktopConfigDialog::sDesktopConfiguration = &shownDesktop;
        ASSERT_TRUE(
            viewer->createGroup(groupDocument("topLevel", "strip",
                                              "<root><HBox x='0' y='0' width='" + std::to_string(kWidth) +
                                                  "' height='" + std::to_string(kHeight) + "' visible='true'/></root>"),
                                true));
    }
    void TearDown() override
    {
        // The pointer is static and outlives the fixture, so without this a later test would still
        // be shown gDesktop.
        qorDesktopConfigDialog::sDesktopConfiguration = savedSource;
        CalibrationViewer::TearDown();
    }

    // Opens the dialog through its action, as the monitor status dialog's button does.
    void open(const std::vector<qorRect>& desktop)
    {
        // The desktop has to be in place before the queue runs the action. The paint afterwards
        // lets tests read pixels and click at once.
        setDesktop(desktop);
        master->addDelayedAction("openDesktopConfig()");
        runQueue();
        paint();
    }

    std::shared_ptr<qorUIGroup> topLevel() { return viewer->findGroup("topLevel"); }
    std::shared_ptr<qorDesktopConfigDialog> dialog()
    {
        // Null both when the group is missing and when the dialog is not in it. Tests use the null
        // result as the sign that the dialog has closed, so it is looked up afresh each time
        // instead of being kept.
        auto group = topLevel();
        return group ? std::dynamic_pointer_cast<qorDesktopConfigDialog>(group->findUIObject("desktopConfig"))
                     : nullptr;
    }
    std::shared_ptr<qorUIObjectRect> object(const std::string& id)
    {
        // Needs the topLevel group to exist. An unknown id, or an object that is not a
        // qorUIObjectRect, gives null.
        return std::dynamic_pointer_cast<qorUIObjectRect>(topLevel()->findUIObject(id));
    }
    // Needs an open dialog; an n beyond the displays throws from at() instead of reading past the
    // end.
    std::shared_ptr<qorDesktopDisplay> swatch(size_t n) { return dialog()->displays().at(n); }

    static qorVector2 centre(const qorRect& r)
    {
        return {float((r.left + r.right) / 2), float((r.top + r.bottom) / 2)};
    }
    // Press and release are separate steps because the dialog reacts to each differently: the
    // press selects, the release takes the identification away.
    void pressSwatch(size_t n)
    {
        const qorVector2 c = centre(swatch(n)->mBox.mAbsolute);
        press(c.x, c.y);
    }
    void releaseSwatch(size_t n)
    {
        const qorVector2 c = centre(swatch(n)->mBox.mAbsolute);
        release(c.x, c.y);
    }
    void clickObject(const std::shared_ptr<qorUIObject>& o)
    {
        // A missing object fails the test and skips the click, but the assertion returns from this
        // helper only; the calling test carries on.
        ASSERT_TRUE(o);
        const qorVector2 c = centre(o->getRect(false));
        click(c.x, c.y);
    }

    std::vector<int32_t> selected() { return dialog()->selectedDisplays(); }

    // Null until arrange() has stored the dialog's own source here.
    desktopConfiguration (*savedSource)() = nullptr;
};

} // namespace

// The margin depends on the highest display alone, measured against a height of 300 units. A top
// of 0.05 lies at 15 units, under the title bar, and gets a margin; 0.2 lies at 60 and gets none.
// The limit is 34 units, and exactly 34 counts as clear.
TEST(DesktopSwatchLayout, TheTopMarginKeepsDisplaysClearOfTheTitleBar)
{
    const struct {
        const char* what;
        std::vector<qorRect> normalized;
        qorDesktopSwatchLayout expected;
    } cases[] = {
        {"a display at the very top", {{0, 0, 1, 1}}, {35, 230, 39, 39, 412, 210}},
        {"a display just below the top", {{0.05, 0, 0.95, 1}}, {34, 231, 38, 38, 414, 211}},
        {"the highest of several decides", {{0.05, 0, 0.5, 0.5}, {0, 0.5, 1, 1}}, {35, 230, 39, 39, 412, 210}},
        {"every display below the title bar's height",
         {{0.2, 0, 0.8, 0.5}, {0.2, 0.5, 0.8, 1}},
         {0, 300, 10, 4, 470, 280}},
        {"a top exactly at 34 units is clear of it", {{34.0 / 300, 0, 1, 1}}, {0, 300, 10, 4, 470, 280}},
        {"no displays", {}, {0, 300, 10, 4, 470, 280}},
    };
    for (const auto& c : cases) {
        const qorDesktopSwatchLayout got = desktopSwatchLayout(c.normalized);
        // Comparing the six numbers as one vector makes a failure print the whole layout, not just
        // the first value that differs.
        EXPECT_EQ(std::vector<int>(
                      {got.topMargin, got.heightScale, got.xOffset, got.yOffset, got.widthFactor, got.heightFactor}),
                  std::vector<int>({c.expected.topMargin, c.expected.heightScale, c.expected.xOffset,
                                    c.expected.yOffset, c.expected.widthFactor, c.expected.heightFactor}))
            << c.what;
    }
}

TEST_F(DesktopConfig, DrawsTheDisplaysToScaleInTheDialogAtEachUIScale)
{
    struct Box {
        int x, y, width, height;
    };
    const struct {
        const char* what;
        std::vector<qorRect> desktop;
        // The displays stored in the configuration before opening. They decide the anchor: with
        // both halves of a two-display desktop configured the dialog is centred at a quarter of
        // the view, which is the middle of the first display; with one configured it is centred in
        // the view.
        std::vector<int32_t> configured;
        double anchor;             // the dialog's horizontal anchor as a share of the view
        // The numbers agree with the layouts tested above, fractions cut off. For two equal
        // displays the desktop is 0.469 of the dialog's height and starts at 0.266, about 80
        // units, so no margin applies: y is 4 + 0.266 * 300 = 83, the height 0.469 * 280 = 131,
        // the width 0.5 * 470 = 235 and the second x 10 + 0.5 * 500 = 260.
        std::vector<Box> swatches; // in dialog units
    } cases[] = {
        {"one wide display", kOneWide, {0}, 0.5, {{38, 45, 414, 197}}},
        {"one display touching the top", kOneSquarish, {0}, 0.5, {{101, 39, 309, 210}}},
        {"two equal displays side by side", kTwoEqual, {0, 1}, 0.25, {{10, 83, 235, 131}, {260, 83, 235, 131}}},
        {"three displays, one configured",
         kThree,
         {2},
         0.5,
         {{10, 107, 156, 87}, {176, 107, 156, 87}, {343, 107, 156, 87}}},
    };
    for (const float scale : {1.0f, 1.5f, 2.0f}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at scale " + std::to_string(scale));
            // Scale and configured displays are set before opening, so that the dialog is built
            // with them.
            uiScaler::mScale = scale;
            viewer->mConfig.displays = c.configured;
            open(c.desktop);
            auto d = dialog();
            ASSERT_TRUE(d);
            const qorRect box = d->getRect(false);
            // The dialog is 500 by 300 units and centred on its anchor, hence half of each is
            // taken off. At scale 2 its left edge lies 500 pixels left of the anchor and its top
            // 300 pixels above the middle.
            EXPECT_NEAR(box.left, kWidth * c.anchor - 250 * scale, 1.0);
            EXPECT_NEAR(box.top, kHeight * 0.5 - 150 * scale, 1.0);
            EXPECT_NEAR(box.right - box.left, 500 * scale, 1.0);
            EXPECT_NEAR(box.bottom - box.top, 300 * scale, 1.0);
            // Fatal, because the loop below indexes the dialog's swatches by the expected count.
            ASSERT_EQ(d->displays().size(), c.swatches.size());
            for (size_t i = 0; i < c.swatches.size(); ++i) {
                const Box& e = c.swatches[i];
                auto s = swatch(i);
                EXPECT_EQ(s->displayIndex(), static_cast<int>(i));
                // The box's strings keep unscaled dialog units and must be the same at each scale;
                // only mAbsolute, checked next, is in pixels.
                EXPECT_EQ(std::vector<std::string>({s->mBox.mX, s->mBox.mY, s->mBox.mW, s->mBox.mH}),
                          std::vector<std::string>({std::to_string(e.x), std::to_string(e.y), std::to_string(e.width),
                                                    std::to_string(e.height)}))
                    << "swatch " << i;
                const qorRect& r = s->mBox.mAbsolute;
                EXPECT_NEAR(r.left, box.left + e.x * scale, 1.0);
                EXPECT_NEAR(r.top, box.top + e.y * scale, 1.0);
                EXPECT_NEAR(r.right - r.left, e.width * scale, 1.0);
                EXPECT_NEAR(r.bottom - r.top, e.height * scale, 1.0);
                ASSERT_TRUE(s->toggle());
                const qorRect t = s->toggle()->getRect(false);
                // The toggle sits 5 units right of and 3 below its swatch's corner. At scale 2 the
                // second of two equal displays has its toggle (260 + 5) * 2 = 530 pixels from the
                // dialog's left edge. The tolerance is wider since the offsets of two nested boxes
                // are rounded.
                EXPECT_NEAR(t.left, box.left + (e.x + 5) * scale, 1.5);
                EXPECT_NEAR(t.top, box.top + (e.y + 3) * scale, 1.5);
            }
            // The dialog, the strip below it and the two buttons, in that order.
            std::vector<std::string> ids;
            // The full list is compared, so an extra object fails as well as a wrong order.
            for (const auto& o : topLevel()->objects())
                ids.push_back(o->mId);
            EXPECT_EQ(ids, std::vector<std::string>({"desktopConfig", "desktopConfigLowBorder", "desktopConfigCancel",
                                                     "desktopConfigSave"}));
            // Cancelling must take away the strip and the buttons along with the dialog; the next
            // case opens into the same group and would otherwise find leftovers.
            viewer->cancelDesktopConfig();
            EXPECT_TRUE(topLevel()->objects().empty());
        }
    }
}

TEST_F(DesktopConfig, PaintsTheDisplayNumbersInWhiteAndShowsApplyOnlyWithASelection)
{
    viewer->mConfig.displays = {9}; // a display the desktop does not have: nothing selected
    open(kTwoEqual);
    ASSERT_TRUE(dialog());
    EXPECT_TRUE(selected().empty());
    EXPECT_FALSE(object("desktopConfigSave")->isVisible());
    EXPECT_TRUE(object("desktopConfigCancel")->isVisible());

    // The number of each display, from 1, in white on its swatch.
    for (size_t n = 0; n < 2; ++n) {
        // A 40 by 40 square reaching from 15 pixels before the centre to 25 past it. The rows of
        // the box count down from the top and those of the frame buffer up from the bottom, so the
        // square's lower edge, y0 + 40, is subtracted from kHeight.
        const qorRect& r = swatch(n)->mBox.mAbsolute;
        const int x0 = int((r.left + r.right) / 2) - 15, y0 = int((r.top + r.bottom) / 2) - 15;
        const auto pixels = lumivane_test::readPixelsTopDown(x0, kHeight - (y0 + 40), 40, 40);
        const auto white = std::count_if(pixels.begin(), pixels.end(), [](const lumivane_test::Rgba8& p) {
            return p.r > 230 && p.g > 230 && p.b > 230;
        });
        EXPECT_GT(white, 20) << "display " << n + 1;
    }

    pressSwatch(1);
    releaseSwatch(1);
    paint();
    EXPECT_EQ(selected(), std::vector<int32_t>({1}));
    EXPECT_TRUE(object("desktopConfigSave")->isVisible());
    // A selected swatch is painted red.
    const qorRect& r = swatch(1)->mBox.mAbsolute;
    // Three pixels inside the lower left corner keeps clear of the number in the middle and the
    // toggle at the upper left, so the colour read is the swatch's own. The row is flipped for the
    // frame buffer.
    const lumivane_test::Rgba8 p = lumivane_test::readPixel(int(r.left) + 3, kHeight - 1 - (int(r.bottom) - 3));
    EXPECT_GT(p.r, 150);
    EXPECT_LT(p.g, 40);
}

// With equal sizes a press toggles its display, but the last one chosen cannot be removed. With
// different sizes, or a single display, a press chooses that display alone and shows its
// identification. For three equal displays starting from {0}, the presses 1, 2, 0 give {0, 1}, {0,
// 1, 2} and then {1, 2}.
TEST_F(DesktopConfig, SelectsOneDisplayOrSeveralOfEqualSize)
{
    const struct {
        const char* what;
        std::vector<qorRect> desktop;
        std::vector<int32_t> configured;
        std::vector<size_t> presses;
        std::vector<int32_t> selection;
        std::vector<std::pair<int, bool>> icons;
    } cases[] = {
        {"equal displays: a press adds the second", kTwoEqual, {0}, {1}, {0, 1}, {}},
        {"equal displays: with both chosen a press removes one", kTwoEqual, {0, 1}, {0}, {1}, {}},
        {"equal displays: and adds it again", kTwoEqual, {0, 1}, {0, 0}, {0, 1}, {}},
        {"equal displays: pressing the one chosen keeps it", kTwoEqual, {0}, {0}, {0}, {}},
        {"three equal displays", kThree, {0}, {1, 2, 0}, {1, 2}, {}},
        {"different sizes: a press chooses only that display", kTwoDifferent, {0}, {1}, {1}, {{1, true}}},
        {"different sizes: and back", kTwoDifferent, {0}, {1, 0}, {0}, {{1, true}, {0, true}}},
        {"one display", kOneWide, {5}, {0}, {0}, {{0, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        viewer->mConfig.displays = c.configured;
        open(c.desktop);
        // Drops what opening may have recorded, so that shown holds only the identifications of
        // this case's presses.
        master->shown.clear();
        for (const size_t n : c.presses) {
            pressSwatch(n);
            // Only the press chooses; the identification goes on release.
            master->freed = 0;
            // The counter was set to zero after the press, so it counts what the release alone
            // frees. Equal displays show no icons and must free none.
            releaseSwatch(n);
            EXPECT_EQ(master->freed > 0, !c.icons.empty()) << "icons removed after the release";
        }
        EXPECT_EQ(selected(), c.selection);
        EXPECT_EQ(master->shown, c.icons);
        viewer->cancelDesktopConfig();
    }
}

// One chosen display is stored as the last selected and passed to the restart. Several displays in
// a viewer that is not floating give -1 for both. A floating viewer on two displays keeps its last
// selected index and is not restarted.
TEST_F(DesktopConfig, ApplyStoresTheChosenDisplaysAndQueuesTheRestart)
{
    const struct {
        const char* what;
        bool floating;
        std::vector<qorRect> desktop;
        std::vector<int32_t> configured;
        std::vector<size_t> presses;
        std::vector<int32_t> stored;
        int32_t lastSelected;
        // The restart and the calibration after it form one queue entry, so the queue is expected
        // to hold a single string; empty means nothing queued.
        std::string restart;
    } cases[] = {
        {"two equal displays", false, kTwoEqual, {0}, {1}, {0, 1}, -1, "~restartViewer(-1)~calibrate()"},
        {"another single display", false, kTwoDifferent, {0}, {1}, {1}, 1, "~restartViewer(1)~calibrate()"},
        {"floating on one display", true, kTwoDifferent, {1}, {0}, {0}, 0, "~restartViewer(0)~calibrate()"},
        {"floating on two displays: no restart", true, kTwoEqual, {0}, {1}, {0, 1}, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        viewer->mConfig.setFloating(c.floating);
        // Neither desktop here has a display 3, so a 3 left at the end shows that APPLY did not
        // touch the value.
        viewer->mConfig.lastSelectedDisplayIndex = 3;
        viewer->mConfig.displays = c.configured;
        open(c.desktop);
        for (const size_t n : c.presses) {
            pressSwatch(n);
            releaseSwatch(n);
        }
        paint();
        clickObject(object("desktopConfigSave"));
        // The passes up to APPLY's; it queues the restart for the next.
        for (int pass = 0; pass < 5 && dialog(); ++pass)
            master->performDelayedActionsMainThread();

        EXPECT_FALSE(dialog()) << "APPLY closes the dialog";
        EXPECT_EQ(viewer->mConfig.displays, c.stored);
        EXPECT_EQ(viewer->mConfig.lastSelectedDisplayIndex, c.lastSelected);
        EXPECT_EQ(viewer->mConfig.layoutProofID, 4711);
        // The queue is read but not run: the test stops at the request and restarts nothing.
        const auto queued = master->queuedActions();
        EXPECT_EQ(queued, c.restart.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.restart});

        // Stored in the configuration file.
        qorViewerConfig reread;
        // A fresh configuration object holds nothing from the viewer, so matching values must have
        // come from the file.
        reread.load(false, false);
        EXPECT_EQ(reread.displays, c.stored);
        EXPECT_EQ(reread.lastSelectedDisplayIndex, c.lastSelected);
        // Otherwise the queue run that opens the next case's dialog would carry out this case's
        // restart.
        master->clearDelayedActions();
    }
}

TEST_F(DesktopConfig, ApplyWithNoDisplayChosenKeepsTheConfiguredDisplays)
{
    viewer->mConfig.setFloating(false);
    viewer->mConfig.displays = {1};
    viewer->mConfig.lastSelectedDisplayIndex = 1;
    open(kTwoEqual);
    // Display 1 is selected on opening because it is configured; emptying the selection by hand
    // gives a state that presses cannot reach.
    dialog()->setSelection({});

    // The action reaches the viewer while APPLY is hidden (from another caller).
    master->addDelayedAction("saveDesktopConfig()");
    master->performDelayedActionsMainThread();

    EXPECT_FALSE(dialog());
    // An empty selection counts as no change: the dialog closes, but the list is not overwritten
    // with an empty one and no restart is queued.
    EXPECT_EQ(viewer->mConfig.displays, std::vector<int32_t>({1}));
    EXPECT_EQ(viewer->mConfig.lastSelectedDisplayIndex, 1);
    EXPECT_TRUE(master->queuedActions().empty());
    qorViewerConfig reread;
    reread.load(false, false);
    EXPECT_EQ(reread.displays, std::vector<int32_t>({1}));
}

// A selected toggle means a managed display, and the list holds the names of the unmanaged ones,
// separated by | when filled. The first display goes by the name Studio and the second by Side;
// Elsewhere belongs to neither and must survive each change.
TEST_F(DesktopConfig, TogglesMarkDisplaysUnmanagedAndCancelRestoresTheList)
{
    viewer->mConfig.unmanaged.fill("Side|Elsewhere");
    open(kTwoEqual);
    // Both helpers look the toggle up again at each call, so they do not hold on to an object from
    // before a click.
    const auto toggle = [&](size_t n) { return swatch(n)->toggle(); };
    const auto label = [&](size_t n) { return toggle(n)->getTextField(0)->text(); };
    // The expected label passes through the same translation, so the comparison does not depend on
    // the language.
    const std::string unmanagedLabel = ApplicationServices::translate("Unmanaged");

    EXPECT_TRUE(toggle(0)->selected());
    EXPECT_EQ(label(0), "");
    EXPECT_FALSE(toggle(1)->selected());
    EXPECT_EQ(label(1), unmanagedLabel);
    EXPECT_EQ(toggle(1)->mId, "calibrationToggle1");
    EXPECT_EQ(toggle(1)->mImages.front()->mOnClick, "setManageDisplayToggle(1)");

    // Switching the second display on: its label goes and its name leaves the list.
    clickObject(toggle(1));
    runQueue();
    paint();
    EXPECT_TRUE(toggle(1)->selected());
    EXPECT_EQ(label(1), "");
    EXPECT_EQ(std::vector<std::string>(viewer->mConfig.unmanaged), std::vector<std::string>({"Elsewhere"}));
    EXPECT_EQ(selected(), std::vector<int32_t>({0})) << "a toggle does not choose its display";

    // Switching the first off.
    clickObject(toggle(0));
    runQueue();
    paint();
    EXPECT_FALSE(toggle(0)->selected());
    EXPECT_EQ(label(0), unmanagedLabel);
    // A display switched off is added at the end of the list, behind the names already there.
    EXPECT_EQ(std::vector<std::string>(viewer->mConfig.unmanaged), std::vector<std::string>({"Elsewhere", "Studio"}));

    clickObject(object("desktopConfigCancel"));
    runQueue();
    EXPECT_FALSE(dialog());
    // CANCEL brings back the list as it was on opening, in its old order: Side returns and Studio
    // goes, undoing both clicks.
    EXPECT_EQ(std::vector<std::string>(viewer->mConfig.unmanaged), std::vector<std::string>({"Side", "Elsewhere"}));
}

// A display without a name of its own uses index 0 for both its action and its state. With Studio
// and Side for three displays, the third follows Studio and shows as unmanaged with it. With an
// empty name list the name looked up is "unknown".
TEST_F(DesktopConfig, DisplaysTheCalibratorDoesNotNameTakeTheFirstName)
{
    const struct {
        const char* what;
        std::vector<std::string> names; // the calibrator's UI names; none without a calibrator
        bool calibrator;
        std::string unmanaged;
        std::vector<std::string> actions;
        std::vector<bool> managed;
    } cases[] = {
        {"two names for three displays",
         {"Studio", "Side"},
         true,
         "Studio",
         {"setManageDisplayToggle(0)", "setManageDisplayToggle(1)", "setManageDisplayToggle(0)"},
         {false, true, false}},
        {"no names",
         {},
         true,
         "unknown",
         {"setManageDisplayToggle(0)", "setManageDisplayToggle(0)", "setManageDisplayToggle(0)"},
         {false, false, false}},
        {"no calibrator",
         {},
         false,
         "",
         {"setManageDisplayToggle(0)", "setManageDisplayToggle(0)", "setManageDisplayToggle(0)"},
         {true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case without a calibrator has to stay last, since the other cases write their names
        // through this pointer.
        if (!c.calibrator)
            calibrator.reset();
        else
            calibrator->uiNames = c.names;
        viewer->mConfig.unmanaged.fill(c.unmanaged);
        open(kThree);
        ASSERT_EQ(dialog()->displays().size(), 3u);
        for (size_t n = 0; n < 3; ++n) {
            auto t = swatch(n)->toggle();
            ASSERT_TRUE(t);
            EXPECT_EQ(t->mImages.front()->mOnClick, c.actions[n]) << n;
            EXPECT_EQ(t->selected(), c.managed[n]) << n;
        }
        // The toggle of a display beyond the names acts on the first name.
        viewer->setManageDisplayToggle(2);
        // Closing also restores the unmanaged list that the toggle call above may have changed.
        viewer->cancelDesktopConfig();
    }
}

TEST_F(DesktopConfig, WithoutTheOverlayGroupOnlyTheUnmanagedListIsTaken)
{
    viewer->removeGroup("topLevel");
    viewer->mConfig.unmanaged.fill("Side");
    // Without the group no dialog can appear, but the unmanaged list, here Side, is still
    // remembered for a later cancel.
    viewer->openDesktopConfig();
    viewer->mConfig.unmanaged.fill("Studio|Side");
    viewer->setManageDisplayToggle(1); // managed without a dialog: the name goes
    EXPECT_EQ(std::vector<std::string>(viewer->mConfig.unmanaged), std::vector<std::string>({"Studio"}));
    // The list returns to what it was at openDesktopConfig(), not to the value filled in
    // afterwards.
    viewer->cancelDesktopConfig();
    EXPECT_EQ(std::vector<std::string>(viewer->mConfig.unmanaged), std::vector<std::string>({"Side"}));

    viewer->mConfig.displays = {1};
    // With no dialog there is no selection to store, so the configured display stays and no
    // restart is queued.
    viewer->saveDesktopConfig();
    EXPECT_EQ(viewer->mConfig.displays, std::vector<int32_t>({1}));
    EXPECT_TRUE(master->queuedActions().empty());
}
