// The real program against the test proof server with its two sample images: a click on the
// tool bar's print button opens the print dialog; "All Files and Pages" and PRINT, clicked
// as a user clicks them, write the report "print.html" naming both pages and their JPEG
// pictures into the user's print folder, and the report is handed to the desktop's opener
// (a recording stand-in first in PATH); the tool bar's zoom field and slider read as before. The CMYK sample's picture shows its flat patches in the display's
// colours, as Little CMS converts them.
#include "app/programScreen.h"

#include "support/waitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;
using namespace screen_test::toolbar;
namespace fs = std::filesystem;

namespace {

// Two pages rendered at the sanitizers' pace, on top of the program's start.
constexpr auto kCaseLimit = 300s;


// The tool bar's band from the zoom slider's left end to the calibrate button: the slider
// with its knob, the plus and the magnification field; nullopt while the bar is not drawn.
std::optional<Box> zoomFieldAndSlider(const Screenshot& shot)
{
    const std::vector<GlyphRun> all = glyphRuns(shot, 0, shot.width);
    const auto slider = std::find_if(all.begin(), all.end(), [](const GlyphRun& r) { return r.right - r.left > 100; });
    const std::vector<GlyphRun> right = barButtonsRightOfSlider(shot);
    if (slider == all.end() || right.size() < 7)
        return std::nullopt;
    // Right of the slider: the plus, the field's digits and its "%", then calibrate and the
    // six others.
    const GlyphRun& calibrate = right[right.size() - 7];
    return Box{slider->left, shot.height - kBarHeight, calibrate.left - 2, shot.height};
}

TEST(PrintOnScreen, ThePrintButtonsDialogPrintsBothPagesAndOpensTheReport)
{
    const CaseClock clock(kCaseLimit);
    ProgramSession session("print");
    const SampleLayout sample = sampleLayout();
    ASSERT_EQ(sample.patches.size(), 7u) << "tests/proofserver/sample.py did not describe its patches";
    ProgramStart how;
    how.displayProfile = wideGamutDisplayProfile();
    how.serverConfig = R"({"list_rgb_image": true})";
    ASSERT_TRUE(session.prepare(how));

    // The desktop's opener, replaced by one that records its arguments.
    const RecordingOpener opener(session.root());
    session.startClient({{"PATH", opener.path()}});
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining()));
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok()) << "no X display with XTest";

    // The tool bar's zoom field and slider with the picture fitted, once the page's answer to
    // the viewed mark (it builds the bar again) has been set up and drawn: the bar shows the
    // image's magnification from when the image is ready.
    ASSERT_TRUE(viewedMarkSetUp(session, clock.remaining()));
    std::optional<Screenshot> shot;
    std::optional<Box> zoomBand;
    ASSERT_TRUE(shell_test::waitUntil(
                    [&] {
                        shot = session.screenshot();
                        zoomBand = shot && drawnSamplePicture(*shot, sample) ? zoomFieldAndSlider(*shot) : std::nullopt;
                        return zoomBand || !session.clientRunning();
                    },
                    clock.remaining()) &&
                session.clientRunning())
        << session.clientErrors();
    const Screenshot fitted = *shot;

    fs::path folder;
    ASSERT_TRUE(printAllPages(session, pointer, clock, opener, folder));
    // The page not shown was set up and fitted for printing: the bar still shows the shown
    // picture's magnification, the field's digits and the slider's knob where they were.
    int changed = -1;
    EXPECT_TRUE(shell_test::waitUntil(
                    [&] {
                        if (!session.clientRunning())
                            return true;
                        shot = session.screenshot();
                        changed = shot ? pixelsChanged(fitted, *shot, *zoomBand) : -1;
                        return changed == 0;
                    },
                    clock.remaining()) &&
                changed == 0)
        << changed << " pixels of the zoom field and slider changed after printing\n"
        << session.clientErrors();
    EXPECT_EQ(opener.calls(), std::vector<std::string>{"1\t" + (folder / "print.html").string()});
    // One picture per page, each named in the report. The RGB-delivered page's files are not
    // fetched before printing starts (the viewer shows the first page): its item downloads
    // them itself.
    const std::vector<fs::path> pages = pictures(folder);
    ASSERT_EQ(pages.size(), 2u) << folder;
    std::ifstream reportFile(folder / "print.html");
    const std::string report((std::istreambuf_iterator<char>(reportFile)), std::istreambuf_iterator<char>());
    for (const fs::path& page : pages)
        EXPECT_NE(report.find("src=\"" + page.filename().string() + "?"), std::string::npos) << page;

    // The pictures' patches against Little CMS's conversion of the CMYK sample into the
    // display profile the program found on the screen; the RGB-delivered page takes
    // another path (its scan profile), so the CMYK page is the one that must match.
    Colorimetry colours(session.proofProfilePath(), how.displayProfile);
    ASSERT_TRUE(colours.ok());
    double bestWorst = 1e9;
    for (const fs::path& page : pages) {
        const std::optional<Screenshot> read = jpegPicture(page);
        ASSERT_TRUE(read) << page;
        const Screenshot& picture = *read;
        const Box whole{0, 0, picture.width, picture.height};
        double worst = 0;
        for (const SamplePatch& patch : sample.patches) {
            const AreaReading reading =
                readArea(picture, whole, sample.width, colours, patch.name, colours.displayRgb(patch.cmyk), patch.x,
                         patch.y, patch.width, patch.height);
            std::printf("%s %dx%d %-8s shown %5.1f %5.1f %5.1f expected %3d %3d %3d dE2000 %.2f%s\n",
                        page.filename().c_str(), picture.width, picture.height, patch.name.c_str(), reading.shown.r,
                        reading.shown.g, reading.shown.b, reading.expected.r, reading.expected.g, reading.expected.b,
                        reading.deltaE, reading.shown.flat ? "" : " (not flat)");
            worst = std::max(worst, reading.shown.flat ? reading.deltaE : 1e9);
        }
        bestWorst = std::min(bestWorst, worst);
    }
    EXPECT_LE(bestWorst, 3.0) << "no page shows every patch of the CMYK sample within dE2000 3";
}

// The real program on the test proof server, which has the page's file for print ready at the
// second check: the tool bar's download-for-print button opens its dialog with its profile
// combo in its row, DOWNLOAD asks the page, the program asks again from its timer until the
// address comes, keeps the file under its name in "Lumivane" in the downloads folder, and
// hands the folder and then the file to the desktop's opener.
TEST(PrintOnScreen, DownloadForPrintKeepsThePreparedFileAndOpensIt)
{
    const CaseClock clock(kCaseLimit);
    ProgramSession session("download4print");
    ASSERT_TRUE(session.prepare(ProgramStart{}));
    const RecordingOpener opener(session.root());
    session.startClient({{"PATH", opener.path()}});
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining()));
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok()) << "no X display with XTest";

    // The bar's buttons right of the zoom slider; download for print is the fourth from
    // the end (before e-mail and the booth's two).
    std::optional<Screenshot> shot;
    const std::vector<GlyphRun> right = waitForBarButtons(session, clock, shot);
    ASSERT_TRUE(right.size() >= 7 && session.clientRunning())
        << right.size() << " button glyphs right of the zoom slider\n"
        << session.clientErrors();
    const GlyphRun download = right[right.size() - 4];

    int presses = 0;
    const std::optional<DialogOrigin> dialog =
        openBarDialog(session, pointer, clock, download, kDownloadStripTop, shot, presses);
    ASSERT_TRUE(dialog && session.clientRunning())
        << presses << " presses on download for print at x " << download.middle() << "\n"
        << session.clientErrors();

    // The profile combo stands in its row, right of "ICC Profile:", in its grey; nothing of
    // it is left at the window's top left, over the thumbnail strip.
    struct Spot {
        const char* what;
        int x, y;
        bool comboGrey;
    };
    const Spot spots[] = {{"the combo's left end", dialog->x + 133, dialog->y + 48, true},
                          {"the combo's lower left", dialog->x + 133, dialog->y + 64, true},
                          {"the combo's right part", dialog->x + 300, dialog->y + 48, true},
                          {"the window's top left", 5, 5, false},
                          {"the strip right of it", 120, 12, false}};
    const auto grey = [](const Rgb& p) {
        return std::abs(p.r - 128) < 8 && std::abs(p.g - 128) < 8 && std::abs(p.b - 128) < 8;
    };
    const auto comboInItsRow = [&](const Screenshot& s) {
        return std::all_of(std::begin(spots), std::end(spots),
                           [&](const Spot& spot) { return grey(s.at(spot.x, spot.y)) == spot.comboGrey; });
    };
    shell_test::waitUntil(
        [&] {
            shot = session.screenshot();
            return !session.clientRunning() || (shot && comboInItsRow(*shot));
        },
        std::min<std::chrono::milliseconds>(30s, clock.remaining()));
    ASSERT_TRUE(shot && session.clientRunning()) << session.clientErrors();
    for (const Spot& spot : spots) {
        const Rgb p = shot->at(spot.x, spot.y);
        EXPECT_EQ(grey(p), spot.comboGrey) << spot.what << " at " << spot.x << "," << spot.y << " is rgb(" << int(p.r)
                                           << "," << int(p.g) << "," << int(p.b) << ")";
    }

    // DOWNLOAD; the page has the file at its second check, 4 s after the first.
    ASSERT_TRUE(pointer.click(viewerWindow(), dialog->x + 415, dialog->y + 104));
    const bool done = shell_test::waitUntil([&] { return opener.calls().size() >= 2 || !session.clientRunning(); },
                                            clock.remaining());
    session.screenshot();
    ASSERT_TRUE(done && session.clientRunning()) << opener.calls().size() << " opener calls\n"
                                                 << session.clientErrors();

    const fs::path folder = session.root() / "Downloads" / "Lumivane";
    const fs::path kept = folder / "L00_Q0_Y00000_X00000.tif";
    // The folder and the file each go to an opener of their own, started one after the other
    // but recording in whichever order they run.
    std::vector<std::string> opened = opener.calls();
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{"1\t" + folder.string() + "/", "1\t" + kept.string()}));
    const fs::path served =
        fs::path(session.server().dataDir()) / "root/ProofImages/101/sample_cmyk.tiles/TIF/L00_Q0_Y00000_X00000.tif";
    const std::string bytes = lumivane_test::readFile(kept);
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, lumivane_test::readFile(served)) << "the kept file is not the one the server prepared";

    // One request, then checks from the timer until the address came: the second.
    const std::string calls = session.server().get("/__test/calls?kind=page");
    const auto count = [&](const std::string& name) {
        int n = 0;
        for (size_t at = calls.find("\"name\": \"" + name + "\""); at != std::string::npos;
             at = calls.find("\"name\": \"" + name + "\"", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("download4Print3"), 1) << calls;
    EXPECT_EQ(count("checkDownload4PrintCompleted"), 2) << calls;
}

} // namespace
