// The real program calibrates as shipped: the tool bar's calibrate button opens the monitor
// status dialog, its CALIBRATE the set-up dialog "Monitor Calibration: <display>", and that
// dialog offers the display drivers and sensors of the catalogues the build ships (the
// calibrator's own list names "Generic LCD Monitor"), without the line that asks the user to
// restart the program; each combo opens a list of its drivers. Without the catalogues both
// combos stayed empty under that line.
#include "app/programScreen.h"

#include "foundation/HandyServices.h"
#include "support/waitUntil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

constexpr auto kCaseLimit = 240s;
// A combo's items are 22 pixels high.
constexpr int kItemHeight = 22;

} // namespace

TEST(CalibrationDialogOnScreen, TheSetUpDialogOffersTheShippedDisplayDriversAndSensors)
{
    const CaseClock clock(kCaseLimit);
    ProgramSession session("calibrationDialog");
    ProgramStart how;
    how.displayProfile = wideGamutDisplayProfile();
    ASSERT_TRUE(session.prepare(how));
    // The virtual instrument is offered where its marker is, as on a machine set up to try
    // a calibration without hardware.
    std::ofstream(commonFolders::getSharedSupportPath("VIRTUAL.txt", true)) << "";
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining()));
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok()) << "no X display with XTest";

    std::string why;
    const std::optional<Screenshot> setup = calib::openSetupDialog(session, pointer, clock, why);
    ASSERT_TRUE(setup) << why << "\n" << session.clientErrors();
    EXPECT_FALSE(calib::warningShown(*setup)) << "the set-up dialog asks to restart the program";
    const std::string errors = shell_test::readText((session.root() / "client.err").string());
    EXPECT_NE(errors.find("monitor plugin found: Generic LCD Monitor"), std::string::npos)
        << "the calibrator did not list the generic monitor";

    // Each combo opens a list of at least this many items: the five monitor plug-ins; the
    // sensors that are or may be there (the plug-ins whose device cannot be told, the virtual
    // one among them; a direct driver without its library and without a colord sensor of its
    // kind is left out).
    const calib::Layout layout(*setup);
    struct ComboCase {
        const char* name;
        Box combo;
        int minimumItems;
    };
    const ComboCase combos[] = {{"display driver", layout.displayCombo(), 5}, {"sensor", layout.sensorCombo(), 6}};
    std::optional<Screenshot> closed = setup;
    for (const ComboCase& c : combos) {
        SCOPED_TRACE(c.name);
        const std::optional<Screenshot> open = calib::openCombo(session, pointer, clock, *closed, c.combo);
        ASSERT_TRUE(open) << "no list opened under the combo\n" << session.clientErrors();
        // The items are drawn into the opened box.
        std::optional<Screenshot> shown = open;
        int items = 0;
        shell_test::waitUntil(
            [&] {
                shown = session.screenshot();
                items = shown ? calib::listItems(*shown, c.combo) : 0;
                return items >= c.minimumItems || !session.clientRunning();
            },
            std::min(clock.remaining(), std::chrono::milliseconds(30s)));
        EXPECT_GE(items, c.minimumItems);
        // The first item chosen closes the list again: the list's place is drawn anew.
        ASSERT_TRUE(pointer.click(viewerWindow(), c.combo.left + 60, c.combo.bottom + kItemHeight / 2));
        ASSERT_TRUE(shell_test::waitUntil(
            [&] {
                closed = session.screenshot();
                return !session.clientRunning() ||
                       (closed && calib::setupDialogShown(*closed) && calib::listDepth(*shown, *closed, c.combo) >= 20);
            },
            clock.remaining()))
            << "the list did not close";
    }
}
