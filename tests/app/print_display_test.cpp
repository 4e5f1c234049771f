// The real program against the test proof server with its two sample images: a click on the
// tool bar's print button opens the print dialog; "All Files and Pages" and PRINT, clicked
// as a user clicks them, write the report "print.html" naming both pages and their JPEG
// pictures into the user's print folder, and the report is handed to the desktop's opener
// (a recording stand-in first in PATH). The CMYK sample's picture shows its flat patches in the display's
// colours, as Little CMS converts them.
#include "app/programScreen.h"

#include "qor_2D/Bitmap.h"
#include "qor_viewer/QORImageProvider.h"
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
namespace fs = std::filesystem;

namespace {

// Two pages rendered at the sanitizers' pace, on top of the program's start.
constexpr auto kCaseLimit = 300s;
constexpr int kBarHeight = 40;

int brightest(const Rgb& p) { return std::max({p.r, p.g, p.b}); }

// The horizontal runs of the bar's row band that hold a button's light glyph, left to right.
struct GlyphRun {
    int left, right;
    int middle() const { return (left + right) / 2; }
};

std::vector<GlyphRun> glyphRuns(const Screenshot& shot, int fromX, int toX)
{
    std::vector<GlyphRun> runs;
    const int top = shot.height - kBarHeight + 4, bottom = shot.height - 4;
    int lastLit = -10;
    for (int x = fromX; x < toX; ++x) {
        bool lit = false;
        for (int y = top; y < bottom && !lit; ++y)
            lit = brightest(shot.at(x, y)) > 120;
        if (!lit)
            continue;
        if (runs.empty() || x - lastLit > 3)
            runs.push_back({x, x});
        else
            runs.back().right = x;
        lastLit = x;
    }
    return runs;
}

// A dialog's bottom strip is an opaque 15 % grey; the dialog itself is found by the strip's
// left part (left of its two buttons): 250 pixels by 30 rows of that grey, whose top edge
// lies a known distance below the dialog's top (388 pixels in the print dialog, 89 in the
// download dialog).
bool stripGrey(const Rgb& p)
{
    const int high = brightest(p), low = std::min({p.r, p.g, p.b});
    return high - low <= 4 && std::abs(high - 38) <= 5;
}

struct DialogOrigin {
    int x = 0, y = 0;
};

constexpr int kPrintStripTop = 388, kDownloadStripTop = 89;

std::optional<DialogOrigin> findDialog(const Screenshot& shot, int stripTop)
{
    const int kStripTop = stripTop;
    constexpr int kWidth = 250, kRows = 30;
    const auto stripRun = [&](int x, int y) {
        for (int dx = 0; dx < kWidth; dx += 2)
            if (!stripGrey(shot.at(x + dx, y)))
                return false;
        return true;
    };
    for (int y = kStripTop; y + kRows < shot.height; ++y)
        for (int x = 0; x + kWidth < shot.width; ++x) {
            if (!stripGrey(shot.at(x, y)) || (x > 0 && stripGrey(shot.at(x - 1, y))))
                continue;
            if (stripRun(x, y) && stripRun(x, y + kRows) && !stripRun(x, y - 1))
                return DialogOrigin{x, y - kStripTop};
        }
    return std::nullopt;
}

// The mean brightness of a small square, to see a control change its picture.
int squareLevel(const Screenshot& shot, int cx, int cy)
{
    int sum = 0;
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
            sum += brightest(shot.at(cx + dx, cy + dy));
    return sum / 81;
}

std::vector<std::string> fileLines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The folder under the session's root that holds the report, empty while there is none.
fs::path reportFolder(const fs::path& root)
{
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        if (it->path().filename() == "print.html" && it->path().parent_path().filename() == "print")
            return it->path().parent_path();
    return {};
}

std::vector<fs::path> pictures(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".jpg")
            found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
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
    const fs::path bin = session.root() / "bin", opened = session.root() / "opened.txt";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\t%s\\n' \"$#\" \"$1\" >> '" << opened.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    session.startClient({{"PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin")}});
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining()));
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok()) << "no X display with XTest";

    // The bar's right end, from the zoom slider (its long glyph) on: the magnification,
    // calibrate, effects, the two warnings, measure, then print, download for print and
    // e-mail, and last the booth's mode and UV buttons.
    std::optional<Screenshot> shot;
    std::vector<GlyphRun> right;
    const auto readBar = [&] {
        shot = session.screenshot();
        if (!shot || shot->height <= kBarHeight)
            return false;
        const std::vector<GlyphRun> all = glyphRuns(*shot, 0, shot->width);
        const auto slider =
            std::find_if(all.begin(), all.end(), [](const GlyphRun& r) { return r.right - r.left > 100; });
        if (slider == all.end())
            return false;
        right.assign(slider + 1, all.end());
        return right.size() >= 7;
    };
    ASSERT_TRUE(lumivane_test::waitUntil([&] { return readBar() || !session.clientRunning(); }, clock.remaining()) &&
                session.clientRunning())
        << right.size() << " button glyphs right of the zoom slider\n"
        << session.clientErrors();
    const GlyphRun print = right[right.size() - 5];

    // The print button opens the dialog.
    std::optional<DialogOrigin> dialog;
    int presses = 0;
    ASSERT_TRUE(lumivane_test::waitUntil(
        [&] {
            shot = session.screenshot();
            if (!shot || !session.clientRunning())
                return !session.clientRunning();
            if ((dialog = findDialog(*shot, kPrintStripTop)))
                return true;
            if (presses == 0)
                presses += pointer.click(viewerWindow(), print.middle(), shot->height - kBarHeight / 2) ? 1 : 0;
            return false;
        },
        clock.remaining()));
    ASSERT_TRUE(dialog && session.clientRunning()) << presses << " presses on print at x " << print.middle() << "\n"
                                                   << session.clientErrors();

    // "All Files and Pages": its radio picture turns on.
    const int radioX = dialog->x + 125 + 12, radioY = dialog->y + 194 + 13;
    const int offLevel = squareLevel(*shot, radioX, radioY);
    presses = 0;
    EXPECT_TRUE(lumivane_test::waitUntil(
        [&] {
            shot = session.screenshot();
            if (!shot || !session.clientRunning())
                return !session.clientRunning();
            if (std::abs(squareLevel(*shot, radioX, radioY) - offLevel) > 20)
                return true;
            if (presses == 0)
                presses += pointer.click(viewerWindow(), radioX, radioY) ? 1 : 0;
            return false;
        },
        clock.remaining()))
        << "the all-pages choice did not change at " << radioX << ", " << radioY;

    // PRINT: the report and a picture per page, then the opener with the report.
    ASSERT_TRUE(pointer.click(viewerWindow(), dialog->x + 415, dialog->y + 403));
    fs::path folder;
    const bool done = lumivane_test::waitUntil(
        [&] {
            folder = reportFolder(session.root());
            return (!folder.empty() && !fileLines(opened).empty()) || !session.clientRunning();
        },
        clock.remaining());
    session.screenshot();
    ASSERT_TRUE(done && session.clientRunning()) << "report folder " << folder << "\n" << session.clientErrors();
    EXPECT_EQ(fileLines(opened), std::vector<std::string>{"1\t" + (folder / "print.html").string()});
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
        std::unique_ptr<QORImageProvider> jpeg(QORImageProvider::newBestProviderForFile(page.string()));
        ASSERT_TRUE(jpeg && jpeg->initWithContentsOfFile(page.string(), 0, 0)) << page;
        Bitmap pixels;
        pixels.setData(jpeg->imageWidth(), jpeg->imageHeight(), jpeg->spp(), 8, nullptr, true);
        ASSERT_TRUE(jpeg->readDataForImageInto(pixels, 0, uint32_t(jpeg->imageHeight())));
        ASSERT_EQ(pixels.samplesPerPixel, 3);
        Screenshot picture;
        picture.width = int(pixels.width);
        picture.height = int(pixels.height);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t* p = &pixels.data[size_t(y) * size_t(pixels.rowBytes) + size_t(x) * 3];
                picture.pixels.push_back({p[0], p[1], p[2]});
            }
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
// second check: the tool bar's download-for-print button opens its dialog, DOWNLOAD asks the
// page, the program asks again from its timer until the address comes, keeps the file under
// its name in "Lumivane" in the downloads folder, and hands the folder and then the file to
// the desktop's opener.
TEST(PrintOnScreen, DownloadForPrintKeepsThePreparedFileAndOpensIt)
{
    const CaseClock clock(kCaseLimit);
    ProgramSession session("download4print");
    ASSERT_TRUE(session.prepare(ProgramStart{}));
    const fs::path bin = session.root() / "bin", opened = session.root() / "opened.txt";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\t%s\\n' \"$#\" \"$1\" >> '" << opened.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    session.startClient({{"PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin")}});
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining()));
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok()) << "no X display with XTest";

    // The bar's buttons right of the zoom slider; download for print is the fourth from
    // the end (before e-mail and the booth's two).
    std::optional<Screenshot> shot;
    std::vector<GlyphRun> right;
    ASSERT_TRUE(lumivane_test::waitUntil(
                    [&] {
                        shot = session.screenshot();
                        if (!session.clientRunning())
                            return true;
                        if (!shot || shot->height <= kBarHeight)
                            return false;
                        const std::vector<GlyphRun> all = glyphRuns(*shot, 0, shot->width);
                        const auto slider = std::find_if(all.begin(), all.end(),
                                                         [](const GlyphRun& r) { return r.right - r.left > 100; });
                        if (slider == all.end())
                            return false;
                        right.assign(slider + 1, all.end());
                        return right.size() >= 7;
                    },
                    clock.remaining()) &&
                session.clientRunning())
        << right.size() << " button glyphs right of the zoom slider\n"
        << session.clientErrors();
    const GlyphRun download = right[right.size() - 4];

    std::optional<DialogOrigin> dialog;
    int presses = 0;
    ASSERT_TRUE(lumivane_test::waitUntil(
        [&] {
            shot = session.screenshot();
            if (!shot || !session.clientRunning())
                return !session.clientRunning();
            if ((dialog = findDialog(*shot, kDownloadStripTop)))
                return true;
            if (presses == 0)
                presses += pointer.click(viewerWindow(), download.middle(), shot->height - kBarHeight / 2) ? 1 : 0;
            return false;
        },
        clock.remaining()));
    ASSERT_TRUE(dialog && session.clientRunning())
        << presses << " presses on download for print at x " << download.middle() << "\n"
        << session.clientErrors();

    // DOWNLOAD; the page has the file at its second check, 4 s after the first.
    ASSERT_TRUE(pointer.click(viewerWindow(), dialog->x + 415, dialog->y + 104));
    const bool done = lumivane_test::waitUntil(
        [&] { return fileLines(opened).size() >= 2 || !session.clientRunning(); }, clock.remaining());
    session.screenshot();
    ASSERT_TRUE(done && session.clientRunning()) << fileLines(opened).size() << " opener calls\n"
                                                 << session.clientErrors();

    const fs::path folder = session.root() / "Downloads" / "Lumivane";
    const fs::path kept = folder / "L00_Q0_Y00000_X00000.tif";
    EXPECT_EQ(fileLines(opened), (std::vector<std::string>{"1\t" + folder.string() + "/", "1\t" + kept.string()}));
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
