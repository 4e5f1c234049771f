// Quick notifications (drawn over the layout in the order added, each ended by its own
// timer, seconds 0 staying, clicks passing through), alerts (the groups and objects their
// descriptions make, centring, the closing actions, one alert per id) and tooltips (placed
// at the container's edges, replacing notifications), on a viewer drawing into an
// offscreen EGL context.
#include "app/runtime/qorTimer.h"
#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "platform/webkit/cefLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUITitleBar.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "viewer/core/qorAlertDialog.h"
#include "viewer/core/qorQuickNotification.h"
#include "viewer/core/qorViewer.h"
#include "overlayViewerFixture.h"
#include "viewer/core/qorViewerConfig.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

using namespace lumivane_test;

namespace {

// Runs while the program's globals are initialised, before any test body, so a viewer made by the
// fixture already finds its resource folder under the private root.
const auto* gFolders = usePrivateFolders({"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME", "HOME"}, [](const TempDir& root) {
    commonFolders::customViewerResourcesPath = (root.path() / "resources").string();
    commonFolders::customCalibratorResourcesPath = "";
    std::filesystem::create_directories(root.path() / "resources");
    qorFont::sKXClient = true;
});

// Expected positions below follow from this view size, and several tests spell it out as plain
// numbers (centres at 500 and 300, probes at 900, 550). A change here means working those out
// again.
constexpr int kWidth = 1000, kHeight = 600;
const qorVector4 kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kWhite{1, 1, 1, 1};

using Notes = std::vector<std::shared_ptr<qorQuickNotification>>;

// The main loop until the condition holds, for at most the given time.
bool pumpUntil(const std::function<bool()>& condition, int maxMs = 5000)
{
    // The condition is checked before the first pass, so one that already holds costs no turn of
    // the loop. One that never holds simply runs the loop for `maxMs`.
    return lumivane_test::waitUntil(condition, std::chrono::milliseconds(maxMs), [] {
        CefDoMessageLoopWork();
        ApplicationServices::sleep(1);
    });
}

// A notification's timer firing, as the main loop would run it.
void fire(const std::shared_ptr<qorQuickNotification>& notification)
{
    // Calls the timer's callback directly, so a test need not wait for real time. A failed
    // assertion here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(notification->timer());
    qorTimer::layerTimerProc(notification->timer()->mTimerRef, 0);
}

// Tests act through the viewer and judge the outcome in two ways: by the state of the notification
// list, layer and master, and by pixels read back after painting.
class AlertsTest : public viewertest::OverlayViewerTest {
protected:
    AlertsTest() : OverlayViewerTest("alertsTest", kWidth, kHeight) {}

    // This is the live list, not a copy. It shrinks as notifications end, so a test that still
    // needs an entry afterwards must copy its pointer first.
    Notes& notes() { return viewer->mQuickNotifications; }

    // A frame of black with the notifications over it.
    void paintNotifications()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        viewer->renderQuickNotifications();
        // Drawing has to be complete before at() reads pixels back.
        glFinish();
    }

    // A pixel by view coordinates (y downwards).
    static Rgba8 at(int x, int y)
    {
        // OpenGL counts rows from the bottom: y 0 in the view is row 599. Alpha is then set to
        // 255, so comparisons judge the colour alone.
        Rgba8 p = readPixel(x, kHeight - 1 - y);
        p.a = 255;
        return p;
    }

    // An object of any group of the layer, by id.
    std::shared_ptr<qorUIObjectRect> object(const std::string& id)
    {
        // The first group holding the id decides. If what it finds is not a rectangle object the
        // cast gives null, and later groups are not asked.
        for (const auto& group : layer->groups())
            if (auto found = group->findUIObject(id))
                return std::dynamic_pointer_cast<qorUIObjectRect>(found);
        return nullptr;
    }

    // The text an alert box shows; nullopt when the box does not exist or shows none.
    std::optional<std::string> shownText(const std::string& id)
    {
        // Only the first text field is read. A missing box and a box without text both give
        // nullopt, so a test that must tell them apart also calls object().
        auto box = object(id);
        if (!box || box->textFields().empty())
            return std::nullopt;
        return box->textFields().front()->text();
    }
};

const Rgba8 kBlack{0, 0, 0, 255}, kRedPixel{255, 0, 0, 255}, kBluePixel{0, 0, 255, 255};

// ---- Quick notifications ----------------------------------------------------------------

TEST_F(AlertsTest, NotificationsAreDrawnInOrderAndEachEndsAfterItsOwnTime)
{
    // Rectangles are top, left, bottom, right. The red one covers x 100 to 300 and y 100 to 160,
    // the blue one x 200 to 400 and y 130 to 190. So (150, 120) is red only, (350, 180) blue only,
    // and (250, 150) lies in both and shows the drawing order. Empty texts leave plain colour to
    // probe.
    viewer->addQuickNotification({100, 100, 160, 300}, "", 12, kWhite, kRed, kRed, 255, 0.25f, 0);
    viewer->addQuickNotification({130, 200, 190, 400}, "", 12, kWhite, kBlue, kBlue, 255, 1.5f, 0);
    ASSERT_EQ(notes().size(), 2u);
    auto first = notes()[0], second = notes()[1];
    ASSERT_TRUE(first->timer() && second->timer());
    // The interval is the seconds argument in milliseconds: 0.25 gives 250 and 1.5 gives 1500.
    EXPECT_EQ(first->timer()->mIntervalMs, 250);
    EXPECT_EQ(second->timer()->mIntervalMs, 1500);
    EXPECT_TRUE(first->timer()->isRunning());

    paintNotifications();
    EXPECT_TRUE(pixelNear(at(150, 120), kRedPixel, 2));
    EXPECT_TRUE(pixelNear(at(250, 150), kBluePixel, 2)) << "the later one is drawn on top";
    EXPECT_TRUE(pixelNear(at(350, 180), kBluePixel, 2));

    // The first one's time is up: it asks for a repaint and leaves; the second stays.
    master->manageNeedsDisplay();
    fire(first);
    EXPECT_TRUE(master->needsDisplay());
    EXPECT_EQ(notes(), Notes{second});
    EXPECT_FALSE(first->timer()) << "a removed notification never fires again";
    // The weak pointer does not keep the notification alive. Once `first` is dropped too, it can
    // only have expired if neither the list nor a timer still owns the object.
    std::weak_ptr<qorQuickNotification> gone = first;
    first.reset();
    EXPECT_TRUE(gone.expired()) << "the notification is released with its timer";
    paintNotifications();
    EXPECT_TRUE(pixelNear(at(150, 120), kBlack, 2));
    EXPECT_TRUE(pixelNear(at(250, 150), kBluePixel, 2));

    fire(second);
    EXPECT_TRUE(notes().empty());
    paintNotifications();
    EXPECT_TRUE(pixelNear(at(350, 180), kBlack, 2));
}

// A notice put at the pointer near the view's right or bottom edge (the sign-off form's Done
// lies 55 pixels in from the right) is drawn whole inside the view, its width and height kept:
// cut off at the edge, its text could not be read.
TEST_F(AlertsTest, ANoticeAtThePointerNearAnEdgeIsDrawnWholeInsideTheView)
{
    // In the first case the left edge is at 945 and the width 300, so the notice would end at
    // 1245. Moved inside it covers x 700 to 1000, and the probe at 705 is red only if the full
    // width was kept. The bottom case moves from y 590 to 614 up to 576 to 600, with its probe at
    // 578.
    struct Case {
        const char* what;
        qorRect rect;         // top, left, bottom, right
        int insideX, insideY; // a point the notice must cover in the view
    } cases[] = {
        {"near the right edge", {100, kWidth - 55, 124, kWidth - 55 + 300}, kWidth - 300 + 5, 112},
        {"near the bottom edge", {kHeight - 10, 100, kHeight + 14, 400}, 250, kHeight - 22},
        {"in the corner", {kHeight - 10, kWidth - 20, kHeight + 14, kWidth + 280}, kWidth - 295, kHeight - 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty list; otherwise a red notice from the case before could
        // answer for this one.
        viewer->removeAllQuickNotifications();
        viewer->addQuickNotification(c.rect, "", 12, kWhite, kRed, kRed, 255, 0, 0);
        paintNotifications();
        EXPECT_TRUE(pixelNear(at(c.insideX, c.insideY), kRedPixel, 2)) << "the notice is cut off at the edge";
        // Two pixels in from an edge must still be red, which shows the notice was moved only as
        // far as needed. One edge is enough, as the first two cases move along one axis only.
        EXPECT_TRUE(pixelNear(at(kWidth - 2, c.insideY), kRedPixel, 2) ||
                    pixelNear(at(c.insideX, kHeight - 2), kRedPixel, 2))
            << "moved further than the edge";
    }
    // One inside the view stays where it was put.
    viewer->removeAllQuickNotifications();
    // The counter-check: this notice ends at x 300, so (305, 105) must stay black. A rule that
    // moved every notice towards an edge would fail here.
    viewer->addQuickNotification({100, 100, 160, 300}, "", 12, kWhite, kRed, kRed, 255, 0, 0);
    paintNotifications();
    EXPECT_TRUE(pixelNear(at(105, 105), kRedPixel, 2));
    EXPECT_TRUE(pixelNear(at(305, 105), kBlack, 2));
    viewer->removeAllQuickNotifications();
}

TEST_F(AlertsTest, NotificationTimersRunOnTheMainLoop)
{
    // The wide gap between 50 and 400 ms makes it unlikely that both end between two checks of the
    // condition, which would leave the list empty where the test expects the second one.
    viewer->addQuickNotification({10, 10, 40, 200}, "Image Locked", 12, kWhite, kRed, kRed, 255, 0.05f, 0);
    viewer->addQuickNotification({50, 10, 80, 200}, "Not Calibrated", 12, kWhite, kBlue, kBlue, 255, 0.4f, 0);
    auto later = notes()[1];
    ASSERT_TRUE(pumpUntil([&] { return notes().size() < 2; }));
    EXPECT_EQ(notes(), Notes{later}) << "the shorter one goes first";
    ASSERT_TRUE(pumpUntil([&] { return notes().empty(); }));
}

// Zero seconds means no timer at all, so only an explicit removal ends the notification. Both ways
// of removing are put through the same steps.
TEST_F(AlertsTest, ANotificationWithoutSecondsStaysUntilAllAreRemoved)
{
    struct Case {
        const char* name;
        std::function<void(qorViewer&)> remove;
    };
    const Case cases[] = {
        {"removeAllQuickNotifications", [](qorViewer& v) { v.removeAllQuickNotifications(); }},
        {"the layout's content deleted", [](qorViewer& v) { v.deleteAll(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewer->addQuickNotification({100, 100, 160, 300}, "Press ESC", 12, kWhite, kRed, kRed, 255, 0, 0);
        viewer->addQuickNotification({300, 100, 360, 300}, "", 12, kWhite, kBlue, kBlue, 255, 0, 0);
        ASSERT_EQ(notes().size(), 2u);
        // Held by the test so that the object outlives its place in the list: after the removal it
        // must have let go of its layer master, which can only be asked of a living object.
        auto kept = notes()[0];
        EXPECT_FALSE(kept->timer());
        EXPECT_EQ(kept->text(), "Press ESC");
        // The main loop runs on without ending it.
        pumpUntil([] { return false; }, 30);
        // Painted after the loop has run for 30 ms, so the pixel shows that the notification is
        // still drawn and not merely still listed.
        paintNotifications();
        EXPECT_EQ(notes().size(), 2u);
        EXPECT_TRUE(pixelNear(at(110, 110), kRedPixel, 2));

        c.remove(*viewer);
        EXPECT_TRUE(notes().empty());
        EXPECT_FALSE(kept->layerMaster()) << "removed notifications are ended";
        paintNotifications();
        EXPECT_TRUE(pixelNear(at(110, 110), kBlack, 2));
    }
}

TEST_F(AlertsTest, ClicksOnANotificationAreNotConsumed)
{
    viewer->addQuickNotification({100, 100, 160, 300}, "Image Locked", 12, kWhite, kRed, kRed, 255, 0, 0);
    auto notification = notes().front();
    // Inside the notification, which covers x 100 to 300 and y 100 to 160. Outside it, an
    // unconsumed click would prove nothing.
    const qorViewPoint inside{200, 130};
    EXPECT_FALSE(notification->onClick(inside, true));
    EXPECT_FALSE(notification->mousePressed(true, inside));
    // The master is asked as well as the notification, because it decides whether a click goes on
    // to what lies underneath. Events 0 and 1 are the press and release that a later test uses to
    // work an alert's button.
    EXPECT_FALSE(master->manageMouseEvent(0, 200, 130));
    EXPECT_FALSE(master->manageMouseEvent(1, 200, 130));
    EXPECT_EQ(notes().size(), 1u);
}

TEST_F(AlertsTest, RemovingANotificationNotInTheListChangesNothing)
{
    viewer->addQuickNotification({10, 10, 40, 200}, "a", 12, kWhite, kRed, kRed, 255, 0, 0);
    viewer->addQuickNotification({50, 10, 80, 200}, "b", 12, kWhite, kRed, kRed, 255, 0, 0);
    const Notes before = notes();
    // Made on the same master and shown, but never added to the viewer's list. Only the list,
    // therefore, sets it apart from the other two.
    auto stranger = std::make_shared<qorQuickNotification>(master);
    stranger->show({90, 10, 120, 200}, "c", 12, kWhite, kRed, kRed, 255, 0, 0);

    viewer->removeQuickNotification(stranger);
    viewer->removeQuickNotification(nullptr);
    EXPECT_EQ(notes(), before);
    EXPECT_TRUE(stranger->layerMaster()) << "one that is not in the list is left alone";

    // The second call gets a pointer that has already left the list. It must not take the
    // remaining entry with it.
    viewer->removeQuickNotification(before[0]);
    viewer->removeQuickNotification(before[0]);
    EXPECT_EQ(notes(), Notes{before[1]});
}

TEST_F(AlertsTest, ALayoutWithoutOverlayShowsNoNotification)
{
    // The weak pointer is empty, so this layout has no viewer instance through which to reach an
    // overlay. Each call must then return without adding anything, and the alert call answers 0.
    auto bare = std::make_shared<qorImagesLayout>(std::weak_ptr<qorViewerInstance>());
    bare->addQuickNotification({10, 10, 40, 200}, "a", 12, kWhite, kRed, kRed, 255, 1, 0);
    bare->createTooltip(100, 100, "tip", "");
    EXPECT_TRUE(bare->mQuickNotifications.empty());
    EXPECT_EQ(bare->createOKCancelAlert("a1", "message", "", "", "Title", 300, 120, 10, 10, "OK"), 0);
}

TEST_F(AlertsTest, ATimerFiringAfterTheOverlayWentDoesNothing)
{
    // A second master, made just for this test, can be dropped without disturbing the fixture's
    // own.
    auto own = std::make_shared<qorLayerMaster>(instance, nullptr);
    auto notification = std::make_shared<qorQuickNotification>(own);
    notification->show({10, 10, 40, 200}, "a", 12, kWhite, kRed, kRed, 255, 1, 0);
    ASSERT_TRUE(notification->timer());
    own.reset();
    // The callback runs with its master already gone. It must neither crash nor clear the timer.
    fire(notification);
    EXPECT_TRUE(notification->timer()) << "nothing removed it";
}

// ---- Alerts -------------------------------------------------------------------------------

struct AlertCase {
    const char* name;
    // Opens the alert on the viewer it is given; the remaining fields say what must then be found
    // in the layer.
    std::function<void(qorViewer&)> create;
    std::string id;
    qorRect box;                                   // x, y, width, height as top, left, bottom, right of the main box
    // nullopt means the line box must not exist, while an empty string means a box that shows no
    // text.
    std::vector<std::optional<std::string>> lines; // msgBox, msgBoxAlt, msgBoxThird
    std::string okAction, okLabel;
    // nullopt means the alert must have no cancel button.
    std::optional<std::string> cancelAction;
    std::string title;
};

// Each row opens an alert, goes through the same checks and removes its group again. The removal
// matters: two rows share the id alertDialogLast, and an alert whose id is still open is dropped.
TEST_F(AlertsTest, AlertDescriptionsMakeTheirGroupAndObjects)
{
    using Lines = std::vector<std::optional<std::string>>;
    const std::string none;
    // The calls take width, height, x, y, while the box is written as y, x, y + height, x + width.
    // An OK alert grows by 20 for each line feed and 20 more: height 80 with one feed gives 120,
    // with three feeds 160, even though the fourth line is not shown.
    const AlertCase cases[] = {
        {"an OK alert of two lines: 20 more for the line feed and 20 more",
         [](qorViewer& v) { v.createOKAlert("first line\nsecond line", "Notice", 300, 80, 40, 30, "OK", ""); },
         "alertDialogLast",
         {30, 40, 30 + 120, 40 + 300},
         Lines{"first line", "second line", std::nullopt},
         "cancelAlert(alertDialogLast)",
         "OK",
         std::nullopt,
         "Notice"},
        {"four lines show the first three",
         [](qorViewer& v) { v.createOKAlert("one\ntwo\nthree\nfour", "Four", 300, 80, 40, 30, "Close", "quit()"); },
         "alertDialogLast",
         {30, 40, 30 + 160, 40 + 300},
         Lines{"one", "two", "three"},
         "quit()",
         "Close",
         std::nullopt,
         "Four"},
        {"an empty cancel action closes the alert",
         [](qorViewer& v) {
             // Height 140 stays 140 here: this kind of alert does not grow with its text. A single
             // message still gets a second line box, which stays empty.
             v.createOKCancelAlert("a1", "Proceed?", "proceed()", "", "Question", 320, 140, 100, 50, "YES");
         },
         "a1",
         {50, 100, 190, 420},
         Lines{"Proceed?", std::string(), std::nullopt},
         "proceed()",
         "YES",
         std::string("cancelAlert(a1)"),
         "Question"},
        {"an empty OK action closes it too; \"?\" gives no cancel button",
         [](qorViewer& v) { v.createOKCancelAlert("a2", "Done", "", "?", "T", 300, 100, 0, 0, "OK"); },
         "a2",
         {0, 0, 100, 300},
         Lines{"Done", std::string(), std::nullopt},
         "cancelAlert(a2)",
         "OK",
         std::nullopt,
         "T"},
        {"x -1 with y 100 is a position",
         [](qorViewer& v) { v.createOKCancelAlert("a3", "m", "ok()", "no()", "T", 300, 100, -1, 100, "OK"); },
         "a3",
         {100, -1, 200, 299},
         Lines{"m", std::string(), std::nullopt},
         "ok()",
         "OK",
         std::string("no()"),
         "T"},
        {"x and y -1 centre the alert",
         [](qorViewer& v) { v.createOKCancelAlert("a4", "m", "ok()", "?", "T", 300, 151, -1, -1, "OK"); },
         "a4",
         {225, 350, 376, 650},
         Lines{"m", std::string(), std::nullopt},
         "ok()",
         "OK",
         std::nullopt,
         "T"},
        {"a message's line feeds give it a line box each, as an OK alert's do",
         [](qorViewer& v) {
             // Two line feeds make three lines, which fill the three boxes; the height of 180 is
             // kept all the same.
             v.createOKCancelAlert("a6", "could not be initialized.\nCheck the cable.\nOr choose None.", "retry()", "",
                                   "T", 350, 180, 10, 10, "RETRY");
         },
         "a6",
         {10, 10, 190, 360},
         Lines{"could not be initialized.", "Check the cable.", "Or choose None."},
         "retry()",
         "RETRY",
         std::string("cancelAlert(a6)"),
         "T"},
        {"a line feed inside a given line breaks it; one ending a line starts no empty line",
         [](qorViewer& v) {
             // Two given strings become three lines. The feed at the end of the first adds
             // nothing, and the one inside the second splits it.
             v.createOKCancelAlert("a7",
                                   std::vector<std::string>{"A D65 profile is needed for this operation.\n",
                                                            "Would you like to create\nthis profile now ?"},
                                   "calibrate()", "", "T", 300, 150, 10, 10, "OK");
         },
         "a7",
         {10, 10, 160, 310},
         Lines{"A D65 profile is needed for this operation.", "Would you like to create", "this profile now ?"},
         "calibrate()",
         "OK",
         std::string("cancelAlert(a7)"),
         "T"},
        {"texts holding markup characters are shown as they are",
         [](qorViewer& v) {
             // Tags, quotes and ampersands stand in the message, title, label and action at once,
             // so a place that escaped or parsed any of them would show a different text.
             v.createOKCancelAlert("a5", std::vector<std::string>{"<b>\"Tom\" & 'Jerry'</b>", "a < b"}, "say('hi')",
                                   "?", "R&D <Lab>", 300, 120, 10, 10, "\"OK\"");
         },
         "a5",
         {10, 10, 130, 310},
         Lines{"<b>\"Tom\" & 'Jerry'</b>", "a < b", std::nullopt},
         "say('hi')",
         "\"OK\"",
         std::nullopt,
         "R&D <Lab>"},
    };
    for (const AlertCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.create(*viewer);
        auto group = layer->findUIGroup(c.id);
        ASSERT_TRUE(group);
        EXPECT_TRUE(std::dynamic_pointer_cast<qorAlertDialog>(group));
        EXPECT_EQ(group->mType, "alertDialog");
        EXPECT_EQ(group->mPriority, 10);

        // The lookup gives the rectangle base type. The cast also checks that the main box is a
        // title object, which is needed to reach its caption.
        auto main = std::dynamic_pointer_cast<qorUIObjectTitle>(object("mainBox_" + c.id));
        ASSERT_TRUE(main);
        const qorRect r = main->getRect(false);
        // Position and size are compared apart, so a failure tells a moved box from a resized one.
        // In the centred row, 300 wide in 1000 gives left 350, and 151 high in 600 gives top 300 -
        // 75 = 225, the half of 151 rounded down.
        EXPECT_DOUBLE_EQ(r.left, c.box.left);
        EXPECT_DOUBLE_EQ(r.top, c.box.top);
        EXPECT_DOUBLE_EQ(r.right - r.left, c.box.right - c.box.left);
        EXPECT_DOUBLE_EQ(r.bottom - r.top, c.box.bottom - c.box.top);
        ASSERT_TRUE(main->titleBar() && main->titleBar()->mCaption);
        EXPECT_EQ(main->titleBar()->mCaption->text(), c.title);

        const char* boxes[] = {"msgBox_", "msgBoxAlt_", "msgBoxThird_"};
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(boxes[i]);
            const std::optional<std::string> shown = shownText(boxes[i] + c.id);
            // A line that is not expected must have no box at all. For an expected one, a box
            // without a text field counts as showing the empty string.
            if (!c.lines[i])
                EXPECT_FALSE(object(boxes[i] + c.id));
            else
                EXPECT_EQ(shown.value_or(""), *c.lines[i]);
        }
        EXPECT_TRUE(object("msgLowButton_" + c.id));

        auto ok = object("msgOKButton_" + c.id);
        ASSERT_TRUE(ok);
        EXPECT_EQ(ok->mOnClick, c.okAction);
        EXPECT_EQ(shownText("msgOKButton_" + c.id).value_or(""), c.okLabel);
        const qorRect okRect = ok->getRect(false);
        // The buttons hang on the bottom right corner of the main box. For the alert a1, which
        // ends at x 420 and y 190, OK starts at (320, 159) and CANCEL 100 further left, at 220.
        EXPECT_DOUBLE_EQ(okRect.left, r.right - 100);
        EXPECT_DOUBLE_EQ(okRect.top, r.bottom - 31);

        auto cancel = object("msgCancelButton_" + c.id);
        // The button must exist exactly when the row names an action for it. This check does not
        // stop the test, so the next condition guards against using a missing button.
        EXPECT_EQ(bool(cancel), bool(c.cancelAction));
        if (cancel && c.cancelAction) {
            EXPECT_EQ(cancel->mOnClick, *c.cancelAction);
            EXPECT_EQ(shownText("msgCancelButton_" + c.id).value_or(""), "CANCEL");
            EXPECT_DOUBLE_EQ(cancel->getRect(false).left, r.right - 200);
        }
        viewer->removeGroup(c.id);
    }
}

TEST_F(AlertsTest, AnAlertIsDrawnByTheOverlay)
{
    // With x and y 100 and a size of 300x120 the box ends at (400, 220), so OK starts at (300,
    // 189). The spot at (700, 400) is well outside.
    viewer->createOKCancelAlert("d", "Saved", "ok()", "", "Title", 300, 120, 100, 100, "OK");
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    master->containerPaint();
    glFinish();
    const qorRect ok = object("msgOKButton_d")->getRect(false);
    const qorRect strip = object("msgLowButton_d")->getRect(false);
    const auto grey = [](int v) { return Rgba8{uint8_t(v), uint8_t(v), uint8_t(v), 255}; };
    struct Spot {
        const char* name;
        int x, y;
        Rgba8 want;
    };
    // Grey levels are shares of 255: 15% is 38 and 10% is 26. The two blended spots agree on a
    // main box of about 61: 0.9 * 51 + 0.1 * 61 gives 52, and 0.9 * 25.5 + 0.1 * 61 gives 29.
    const Spot spots[] = {
        {"the OK button, 15% grey", int(ok.left) + 3, int(ok.top) + 3, grey(38)},
        {"the button strip, 10% grey", int(strip.left) + 5, int(strip.top) + 2, grey(26)},
        {"the message box, 20% at 90% over the box", 150, 135, grey(52)},
        {"the title bar, 10% at 90% over the box", 120, 105, grey(29)},
        {"outside: the full-view box is transparent", 700, 400, grey(0)},
    };
    // Four levels of tolerance leave room for rounding in the blending, yet still tell 26, 38 and
    // 52 from one another.
    for (const Spot& s : spots)
        EXPECT_TRUE(pixelNear(at(s.x, s.y), s.want, 4)) << s.name;
}

TEST_F(AlertsTest, AnAlertWithAnOpenIdIsDropped)
{
    // The second alert differs in message, action and position. The first one's text and action
    // must both survive, so a partial overwrite would be noticed too.
    viewer->createOKCancelAlert("dup", "first", "a()", "?", "T", 300, 100, 10, 10, "OK");
    viewer->createOKCancelAlert("dup", "second", "b()", "?", "T", 300, 100, 200, 200, "OK");
    EXPECT_EQ(shownText("msgBox_dup").value_or(""), "first");
    EXPECT_EQ(object("msgOKButton_dup")->mOnClick, "a()");

    // An OK alert takes no id from its caller; both go by alertDialogLast, so the same rule lets
    // only the first one open.
    viewer->createOKAlert("one", "T", 300, 80, 10, 10, "OK", "");
    viewer->createOKAlert("two", "T", 300, 80, 10, 10, "OK", "");
    EXPECT_EQ(shownText("msgBox_alertDialogLast").value_or(""), "one") << "one OK alert at a time";
}

TEST_F(AlertsTest, AWindowOverTwoDisplaysCentresTheAlertOnTheLeftOne)
{
    ASSERT_TRUE(viewer->getConfig());
    // Two displays share the width of the view, so the left one covers x 0 to 500.
    viewer->getConfig()->displays = {0, 1};
    viewer->createOKCancelAlert("c2", "m", "ok()", "?", "T", 300, 150, -1, -1, "OK");
    auto main = object("mainBox_c2");
    ASSERT_TRUE(main);
    // The centre moves left by a quarter of the view, from 500 to 250, and half the alert's width
    // comes off: 250 - 150 = 100. The vertical position stays that of a single display, 300 - 75 =
    // 225.
    EXPECT_DOUBLE_EQ(main->getRect(false).left, 1000 / 2 - 150 - 1000 / 4);
    EXPECT_DOUBLE_EQ(main->getRect(false).top, 600 / 2 - 75);
}

TEST_F(AlertsTest, TheAlertTakesThePointerAndItsButtonsCloseItOnTheNextPass)
{
    viewer->createOKCancelAlert("q", "Delete the note?", "deleteNote()", "", "Question", 300, 120, 100, 100, "OK");
    ASSERT_TRUE(layer->findUIGroup("q"));
    // Far from the box, the full-view box takes the presses of either button and the moves:
    // nothing under a modal alert answers the mouse.
    for (const int event : {0, 1, 2, 4})
        EXPECT_TRUE(master->manageMouseEvent(event, 900, 550)) << "event " << event;
    // The probing above may have queued actions of its own. Emptying the queue lets the count
    // further down stand for the click on CANCEL alone.
    master->clearDelayedActions();

    const qorRect cancel = object("msgCancelButton_q")->getRect(false);
    // The middle of the button, so the click lands on it whatever its exact size.
    const int cx = int((cancel.left + cancel.right) / 2), cy = int((cancel.top + cancel.bottom) / 2);
    master->manageMouseEvent(0, cx, cy);
    master->manageMouseEvent(1, cx, cy);
    const std::vector<std::string> queued = master->queuedActions();
    ASSERT_EQ(queued.size(), 1u);
    // Only the end is compared, because the queued text may carry something in front of the
    // action.
    EXPECT_TRUE(queued[0].ends_with("cancelAlert(q)")) << queued[0];

    // The viewer answers with the group's removal, queued for the pass after the one
    // that runs the closing action.
    auto removalQueued = [&] {
        // Reads the queue afresh each time, as every pass changes it.
        const auto actions = master->queuedActions();
        return std::find(actions.begin(), actions.end(), "removeGroup(q)") != actions.end();
    };
    // Stops as soon as the removal is queued and before it runs, so that the test can still see
    // the alert open. The limit of four passes turns an answer that never comes into a failure
    // instead of an endless loop.
    for (int pass = 0; pass < 4 && !removalQueued(); ++pass)
        master->performDelayedActionsMainThread();
    ASSERT_TRUE(removalQueued());
    EXPECT_TRUE(layer->findUIGroup("q")) << "still open while the closing action runs";
    // One further pass runs the queued removal, and only then may the group be gone.
    master->performDelayedActionsMainThread();
    EXPECT_FALSE(layer->findUIGroup("q"));
    // The same point that the alert covered before. Now nothing may consume the events, which
    // shows that the full-view box went together with the rest of the group.
    for (const int event : {0, 2, 4})
        EXPECT_FALSE(master->manageMouseEvent(event, 900, 550)) << "the pointer is free again, event " << event;
}

// ---- Tooltips -----------------------------------------------------------------------------

TEST_F(AlertsTest, TooltipsArePlacedAroundThePointAndKeptInsideTheContainer)
{
    const std::string text = "Zoom to fit";
    const float f = 10;
    // The width depends on the installed font, so it is measured here with the size a tooltip
    // uses, plus 6 for the space around the text.
    const float tw = getStringLengthW(qorFont::selectFont(10, false, false), text, false) + 6;
    // Without a usable font the text would measure zero, and the width checks below would say
    // nothing about it.
    ASSERT_GT(tw, 6);
    struct Case {
        const char* name;
        qorRect container;
        float x, y;
        std::string placement;
        float left, top;
    };
    // Top, left, bottom, right: the whole view. Its quarter line lies at y 150, which is why one
    // case asks for exactly that height.
    const qorRect full{0, 0, double(kHeight), double(kWidth)};
    // With no placement the point's height decides: y 50 gives 50 + 17 + 2 = 69, and y 400 gives
    // 400 - 10 - 16 + 2 = 376. In the container 80 high the quarter is 20, so y 22 opens above at
    // -4, is raised to 0 and ends at 2. The named placements go without the last 2: "top" at y 300
    // gives 274.
    const Case cases[] = {
        {"top quarter: 17 below the point, then 2 more", full, 100, 50, "", 100, 50 + 17 + 2},
        {"lower three quarters: above the point", full, 100, 400, "", 100, 400 - f - 16 + 2},
        {"just below the quarter line opens above", full, 100, 150, "", 100, 150 - f - 16 + 2},
        {"near the right edge: pulled left to touch it", full, 990, 400, "", kWidth - tw, 400 - f - 16 + 2},
        {"above the container's top: raised to it", {0, 0, 80, double(kWidth)}, 100, 22, "", 100, 0 + 2},
        {"left", full, 500, 300, "left", 500 - tw, 300},
        {"right", full, 500, 300, "right", 500 + tw, 300},
        {"top", full, 500, 300, "top", 500, 300 - f - 16},
        {"bottom", full, 500, 300, "bottom", 500, 300 + 10},
        {"another placement keeps the point", full, 500, 300, "middle", 500, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the call, since the placement is worked out from the container when the
        // tooltip is created. No clearing is needed between cases, because each tooltip replaces
        // the one before.
        viewer->viewport().mContainer = c.container;
        viewer->createTooltip(c.x, c.y, text, c.placement);
        ASSERT_EQ(notes().size(), 1u);
        const qorRect r = notes().front()->mBox.mAbsolute;
        EXPECT_FLOAT_EQ(float(r.left), c.left);
        EXPECT_FLOAT_EQ(float(r.top), c.top);
        EXPECT_FLOAT_EQ(float(r.right - r.left), tw);
        EXPECT_FLOAT_EQ(float(r.bottom - r.top), f + 6);
    }
}

TEST_F(AlertsTest, ATooltipReplacesTheNotifications)
{
    // One notification without a timer and one with five seconds left: neither would go by itself
    // this soon, so the tooltip must have removed them.
    viewer->addQuickNotification({10, 10, 40, 200}, "Image Locked", 12, kWhite, kRed, kRed, 255, 0, 0);
    viewer->addQuickNotification({50, 10, 80, 200}, "Not Calibrated", 12, kWhite, kRed, kRed, 255, 5, 0);
    // As render elements ask for it once the pointer has rested.
    ASSERT_TRUE(qorUIRender::sShowTooltip);
    // Goes through the hook with only the master and a point, so this also checks that the hook
    // finds its way to the viewer's list.
    qorUIRender::sShowTooltip(master.get(), 300, 300, "Fit", "");
    ASSERT_EQ(notes().size(), 1u);
    auto tip = notes().front();
    EXPECT_EQ(tip->text(), "Fit");
    EXPECT_EQ(tip->mFontSize, 10);
    EXPECT_EQ(tip->mOpacity, 242);
    // One component of each colour is sampled, enough to notice the background, text and border
    // colours being swapped.
    EXPECT_FLOAT_EQ(tip->mBackgroundColor.z, 0.6f);
    EXPECT_FLOAT_EQ(tip->mColor.x, 0.1f);
    EXPECT_FLOAT_EQ(tip->mBorderColor.x, 0.5f);
    ASSERT_TRUE(tip->timer());
    EXPECT_EQ(tip->timer()->mIntervalMs, 3000);

    // A tooltip also gives way to the next one, though its own three seconds are not over.
    viewer->createTooltip(10, 10, "Next", "");
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes().front()->text(), "Next");
}

} // namespace

// The sentences an alert tells or asks (a missing effects environment, the note delete
// question) show whole on their line, inside their line box, in the size the boxes are
// laid out for.
TEST_F(AlertsTest, MessageLinesShowWholeInsideTheirBoxes)
{
    // `id` ends the name of the line box to look up. An OK alert has a fixed one, so the first
    // case has to use alertDialogLast.
    struct Case {
        std::string id, text;
        std::function<void(const std::string&)> open;
    };
    const Case cases[] = {
        {"alertDialogLast", "Missing Environment:\"Studio\". Using Default instead",
         [&](const std::string& text) { viewer->createOKAlert(text, "Lumivane", 280, 120, -1, -1, "OK", ""); }},
        {"deleteNoteQuestion", "Delete this note and its replies?",
         [&](const std::string& text) {
             viewer->createOKCancelAlert("deleteNoteQuestion", std::vector<std::string>{text}, "ok()", "", "Lumivane",
                                         320, 140, -1, -1, "OK");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.open(c.text);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The cells read below come from the field's render cache, so the alert has to be painted
        // before they are looked at.
        master->containerPaint();
        auto box = object("msgBox_" + c.id);
        ASSERT_TRUE(box);
        ASSERT_FALSE(box->textFields().empty());
        auto& field = *box->textFields().front();
        const qorRect r = field.getRect();
        // A reference into the field's own cache, so nothing may repaint or change the text while
        // the loop runs.
        const auto& cells = field.renderCache().cells;
        ASSERT_FALSE(cells.empty()) << "nothing drawn";
        std::string shown;
        for (const textRenderCell& cell : cells) {
            ASSERT_TRUE(cell.font);
            // The pieces are joined again with single spaces. The result equals the message only
            // if no piece was dropped, shortened or drawn twice.
            shown += (shown.empty() ? "" : " ") + cell.text;
            EXPECT_GE(cell.penX, r.left) << cell.text;
            // The right edge of a piece is its pen position plus its measured width, using the
            // font it was drawn with. Half a pixel is allowed for rounding.
            EXPECT_LE(cell.penX + getStringLengthW(cell.font, cell.text, false), r.right + 0.5) << cell.text;
            EXPECT_LE(cell.penY + cell.font->Ascender() - cell.font->Descender(), r.bottom + 0.5)
                << cell.text << ": below the line box";
        }
        EXPECT_EQ(shown, c.text);
    }
}
