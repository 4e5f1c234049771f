// The README's run command end to end: the program, the local test proof server and the
// sample session link, on an X display whose root window carries a wide-gamut display
// profile. The viewer's window must show the sample proof with its thumbnail bar, and the
// sample's flat patches, read back from a screenshot (xwd) through the display profile,
// must match Little CMS's conversion of their CMYK through the proof's profile and the
// display profile. Once with the renderer the program chooses, once with the CPU
// renderer forced by the marker file "CPU.txt".
#include "app/shellFixtures.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "platform/x11screens/x11Gamma.h"
#include "support/colourOracle.h"
#include "support/testSupport.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The whole run of one case (server start, program start, proof set-up, rendering) must
// end within this time.
constexpr auto kCaseLimit = 120s;

// ---- the sample, as the proof server's generator describes it ----

struct SamplePatch {
    std::string name;
    uint8_t cmyk[4] = {0, 0, 0, 0};
    int x = 0, y = 0, width = 0, height = 0; // in the image's full-size pixels
};

struct SampleLayout {
    int width = 0, height = 0;
    std::vector<SamplePatch> patches;
};

// Asks tests/proofserver/sample.py for the picture's size and its patch row, so the test
// and the generator share one description of the sample.
SampleLayout sampleLayout()
{
    const std::string folder = (lumivane_test::testDataDir().parent_path() / "proofserver").string();
    const std::string script = "import sys; sys.dont_write_bytecode = True; sys.path.insert(0, sys.argv[1]);"
                               "import sample;"
                               "print(sample.IMAGE_WIDTH, sample.IMAGE_HEIGHT);"
                               "[print(n.replace(' ', '_'), *c, *r) for n, c, r in sample.patch_rects()]";
    const auto run = lumivane_test::runProcess({"/usr/bin/python3", "-c", script, folder});
    SampleLayout layout;
    std::istringstream in(run.out);
    in >> layout.width >> layout.height;
    SamplePatch patch;
    int c, m, y, k;
    while (in >> patch.name >> c >> m >> y >> k >> patch.x >> patch.y >> patch.width >> patch.height) {
        const int inks[4] = {c, m, y, k};
        for (int i = 0; i < 4; ++i)
            patch.cmyk[i] = static_cast<uint8_t>(inks[i]);
        layout.patches.push_back(patch);
    }
    return layout;
}

// ---- the display profile ----

// A wide-gamut display: Adobe RGB (1998) primaries, D65 white, gamma 2.2, ICC version 2.
std::vector<uint8_t> wideGamutDisplayProfile()
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    std::vector<uint8_t> bytes;
    if (!profile)
        return bytes;
    cmsSetProfileVersion(profile, 2.1);
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", "Wide gamut test display");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    cmsUInt32Number size = 0;
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    cmsCloseProfile(profile);
    return bytes;
}

// ---- screenshots ----

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

struct Screenshot {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    const Rgb& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

uint32_t bigEndian32(const std::string& bytes, size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

int maskShift(uint32_t mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Reads an X window dump of a true-colour screen (ZPixmap, 32 bits a pixel), as xwd
// writes it; nullopt when the file is not one.
std::optional<Screenshot> readXwd(const std::string& bytes)
{
    if (bytes.size() < 100)
        return std::nullopt;
    const uint32_t headerSize = bigEndian32(bytes, 0), version = bigEndian32(bytes, 4), format = bigEndian32(bytes, 8);
    const uint32_t width = bigEndian32(bytes, 16), height = bigEndian32(bytes, 20);
    const uint32_t byteOrder = bigEndian32(bytes, 28), bitsPerPixel = bigEndian32(bytes, 44);
    const uint32_t bytesPerLine = bigEndian32(bytes, 48);
    const uint32_t masks[3] = {bigEndian32(bytes, 56), bigEndian32(bytes, 60), bigEndian32(bytes, 64)};
    const uint32_t colours = bigEndian32(bytes, 76);
    // A depth-24 screen keeps its pixels in 32-bit units whatever the header's bits per
    // pixel say (Xvfb writes 24 there): the line length tells.
    if (version != 7 || format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 || height == 0 ||
        width > 16384 || height > 16384 || bytesPerLine < width * 4)
        return std::nullopt;
    const size_t start = size_t(headerSize) + size_t(colours) * 12;
    if (bytes.size() < start + size_t(bytesPerLine) * height)
        return std::nullopt;
    Screenshot shot;
    shot.width = int(width);
    shot.height = int(height);
    shot.pixels.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const auto* p =
                reinterpret_cast<const unsigned char*>(bytes.data() + start + size_t(y) * bytesPerLine + size_t(x) * 4);
            const uint32_t v =
                byteOrder == 0
                    ? uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24)
                    : (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
            uint8_t c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = static_cast<uint8_t>((v & masks[i]) >> maskShift(masks[i]));
            shot.pixels[size_t(y) * width + x] = {c[0], c[1], c[2]};
        }
    }
    return shot;
}

// The identifier of the viewer's window ("Lumivane"), empty while there is none.
std::string viewerWindow()
{
    std::string window;
    const auto tree = lumivane_test::runProcess({"/usr/bin/xwininfo", "-root", "-tree"});
    std::istringstream lines(tree.out);
    for (std::string line; std::getline(lines, line);)
        if (line.find("\"Lumivane\":") != std::string::npos) {
            std::istringstream words(line);
            words >> window;
            break;
        }
    return window;
}

// The viewer's window alone, taken with xwd; the whole screen while there is no such
// window yet. The root around the window is black, like the picture's frame.
std::optional<Screenshot> takeScreenshot(const fs::path& file)
{
    const std::string window = viewerWindow();
    const auto run = lumivane_test::runProcess(
        window.empty() ? std::vector<std::string>{"/usr/bin/xwd", "-root", "-silent", "-out", file.string()}
                       : std::vector<std::string>{"/usr/bin/xwd", "-id", window, "-silent", "-out", file.string()});
    if (run.exitStatus != 0)
        return std::nullopt;
    return readXwd(lumivane_test::readFile(file));
}

// ---- finding a picture on the screen by its frame ----

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

// The largest rectangle of frame-coloured pixels (closed on all four sides) whose width
// lies in [minWidth, maxWidth] and whose proportions are those of the picture, outside
// the excluded box; nullopt when there is none.
template <class IsFrame>
std::optional<Box> findFrame(const Screenshot& shot, IsFrame isFrame, double aspect, int minWidth, int maxWidth,
                             const std::optional<Box>& excluded = std::nullopt)
{
    std::optional<Box> best;
    const auto frameRun = [&](int y, int x0, int x1) {
        int hits = 0;
        for (int x = x0; x < x1; ++x)
            hits += isFrame(shot.at(x, y)) ? 1 : 0;
        return hits >= (x1 - x0) * 95 / 100;
    };
    for (int y = 0; y + 1 < shot.height; ++y) {
        for (int x = 0; x < shot.width;) {
            if (!isFrame(shot.at(x, y))) {
                ++x;
                continue;
            }
            int end = x;
            while (end < shot.width && isFrame(shot.at(end, y)))
                ++end;
            const int length = end - x;
            const bool topEdge = y == 0 || !frameRun(y - 1, x, end);
            if (length >= minWidth && length <= maxWidth && topEdge) {
                // Down the left edge as far as it goes.
                int bottom = y;
                while (bottom < shot.height && isFrame(shot.at(x, bottom)) && isFrame(shot.at(end - 1, bottom)))
                    ++bottom;
                const Box box{x, y, end, bottom};
                const double ratio = double(box.width()) / std::max(1, box.height());
                if (std::abs(ratio / aspect - 1) < 0.04 && frameRun(bottom - 1, x, end) &&
                    !(excluded && box.overlaps(*excluded)) && (!best || box.width() > best->width()))
                    best = box;
            }
            x = end;
        }
    }
    return best;
}

// The mean colour of a box's middle half, and whether the box is flat (every pixel
// within a few levels of the mean).
struct Sample {
    double r = 0, g = 0, b = 0;
    bool flat = false;
};

Sample sampleMiddle(const Screenshot& shot, const Box& box)
{
    const int left = box.left + box.width() / 4, right = box.right - box.width() / 4;
    const int top = box.top + box.height() / 4, bottom = box.bottom - box.height() / 4;
    Sample s;
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb& p = shot.at(x, y);
            s.r += p.r;
            s.g += p.g;
            s.b += p.b;
            ++n;
        }
    if (n == 0)
        return s;
    s.r /= n;
    s.g /= n;
    s.b /= n;
    s.flat = true;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb& p = shot.at(x, y);
            if (std::abs(p.r - s.r) > 4 || std::abs(p.g - s.g) > 4 || std::abs(p.b - s.b) > 4)
                s.flat = false;
        }
    return s;
}

// ---- colours ----

// Little CMS's view of the sample on this display: CMYK through the proof's profile to the
// display's RGB (relative colorimetric, as the proof asks), and display RGB to CIELAB.
class Colorimetry {
public:
    Colorimetry(const std::string& proofProfile, const std::vector<uint8_t>& display)
    {
        mProof = cmsOpenProfileFromFile(proofProfile.c_str(), "r");
        mDisplay = cmsOpenProfileFromMem(display.data(), static_cast<cmsUInt32Number>(display.size()));
        if (mProof && mDisplay) {
            mToDisplay = cmsCreateTransform(mProof, TYPE_CMYK_8, mDisplay, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
            mToLab = std::make_unique<lumivane_test::LabOracle>(mDisplay, TYPE_RGB_DBL);
        }
    }
    ~Colorimetry()
    {
        if (mToDisplay)
            cmsDeleteTransform(mToDisplay);
        for (cmsHPROFILE p : {mProof, mDisplay})
            if (p)
                cmsCloseProfile(p);
    }
    bool ok() const { return mToDisplay && mToLab && *mToLab; }
    Rgb displayRgb(const uint8_t cmyk[4]) const
    {
        uint8_t out[3] = {0, 0, 0};
        cmsDoTransform(mToDisplay, cmyk, out, 1);
        return {out[0], out[1], out[2]};
    }
    cmsCIELab lab(double r, double g, double b) const
    {
        const double rgb[3] = {r / 255.0, g / 255.0, b / 255.0};
        return mToLab->lab(rgb);
    }

private:
    cmsHPROFILE mProof = nullptr, mDisplay = nullptr;
    cmsHTRANSFORM mToDisplay = nullptr;
    std::unique_ptr<lumivane_test::LabOracle> mToLab;
};

struct PatchReading {
    std::string name;
    Rgb expected;
    Sample shown;
    double deltaE = 1e9;
};

// ---- the cases ----

struct RendererCase {
    const char* name;
    bool forceCPU; // the marker file "CPU.txt" in the shared-support folder
};

void PrintTo(const RendererCase& c, std::ostream* out) { *out << c.name; }

class ProofViewerEndToEnd : public ::testing::TestWithParam<RendererCase> {
protected:
    void SetUp() override
    {
        shell_test::useTemporaryRoots(root.path());
        sample = sampleLayout();
        ASSERT_EQ(sample.patches.size(), 7u) << "tests/proofserver/sample.py did not describe its patches";
        displayProfile = wideGamutDisplayProfile();
        ASSERT_FALSE(displayProfile.empty());
        // As a desktop sets a display's profile: its bytes on the root window, and no file
        // of it among the user's profiles. The connection held open keeps the property: an X
        // server resets, forgetting the root window's properties, when its last client
        // leaves, and the program connects only later.
        keepServer = XOpenDisplay(nullptr);
        ASSERT_NE(keepServer, nullptr) << "no X display";
        ASSERT_TRUE(x11screens::setScreenIccProfile(0, displayProfile)) << "no X display";
        if (GetParam().forceCPU)
            std::ofstream(commonFolders::getSharedSupportPath("CPU.txt", true)) << "1";
        fs::create_directories(root.path() / "server");
        server = std::make_unique<shell_test::ProofServer>((root.path() / "server").string());
        ASSERT_TRUE(server->ready()) << shell_test::readText((root.path() / "server" / "server.log").string());
        // Two images, so that the viewer has a thumbnail strip.
        server->post("/__test/config", R"({"list_rgb_image": true})");
    }
    void TearDown() override
    {
        if (client && client->running()) {
            client->signal(SIGTERM);
            if (client->wait(15s) == -1 && client->running()) {
                client->signal(SIGKILL);
                client->wait(5s);
            }
        }
        client.reset();
        server.reset();
        x11screens::setScreenIccProfile(0, {});
        if (keepServer)
            XCloseDisplay(keepServer);
        for (const auto& [name, value] : shell_test::temporaryRootsEnvironment(root.path()))
            unsetenv(name.c_str());
    }

    // The program on the sample link, as scripts/run.sh starts it.
    void startClient()
    {
        auto env = shell_test::clientProgramEnvironment(root.path());
        env["LUMIVANE_TRUST_CA_FILE"] = server->info("ca");
        // The program draws with the machine's own OpenGL, as a user's would: the slow
        // reference rasteriser some tests pick for themselves would keep its main loop busy
        // painting and the tile downloads waiting.
        env["GALLIUM_DRIVER"] = "";
        env["DRAW_USE_LLVM"] = "";
        // Under AddressSanitizer, unwinding every allocation the slow way deadlocks with
        // that renderer's code generator, which allocates while it holds the unwinder's lock
        // to register its frames; this test reads the screen, not the program's leaks.
        env["ASAN_OPTIONS"] = "fast_unwind_on_malloc=1:detect_leaks=0";
        client = std::make_unique<shell_test::BackgroundProcess>(
            std::vector<std::string>{(lumivane_test::binDir() / "lumivane-client").string(),
                                     server->info("session_links_parameter")},
            env, (root.path() / "client.err").string());
    }
    std::string clientErrors() const
    {
        const std::string text = shell_test::readText((root.path() / "client.err").string());
        return text.size() > 6000 ? "…" + text.substr(text.size() - 6000) : text;
    }

    lumivane_test::TempDir root;
    SampleLayout sample;
    std::vector<uint8_t> displayProfile;
    Display* keepServer = nullptr;
    std::unique_ptr<shell_test::ProofServer> server;
    std::unique_ptr<shell_test::BackgroundProcess> client;
};

// A failed case keeps its last screenshot and the program's standard error.
TEST_P(ProofViewerEndToEnd, TheSampleProofShowsColourManagedInTheViewerWindow)
{
    const auto deadline = std::chrono::steady_clock::now() + kCaseLimit;
    const auto remaining = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    };
    startClient();

    // The viewer's window is open.
    ASSERT_TRUE(shell_test::waitUntil([&] { return !viewerWindow().empty() || !client->running(); }, remaining()))
        << "no viewer window\n"
        << clientErrors();
    ASSERT_TRUE(client->running()) << clientErrors();

    const std::string proofProfile = server->dataDir() + "/root/Profiles/1.icc";
    Colorimetry colours(proofProfile, displayProfile);
    ASSERT_TRUE(colours.ok()) << proofProfile;
    // The frame is the sample's black (K100): a dark neutral line around the picture,
    // whatever its exact colour (the patches judge the colours).
    const auto isFrame = [](const Rgb& p) {
        const int high = std::max({p.r, p.g, p.b}), low = std::min({p.r, p.g, p.b});
        return high < 110 && high - low < 30;
    };
    const double aspect = double(sample.width) / sample.height;

    // Tiles arrive and are drawn over several frames after the set-up: screenshots until
    // every patch shows its colour, or the time is up (the last readings are reported).
    const fs::path shotFile = root.path() / "screen.xwd";
    std::optional<Screenshot> shot;
    std::optional<Box> image;
    std::vector<PatchReading> readings;
    const auto patchesShown = [&] {
        shot = takeScreenshot(shotFile);
        image = shot ? findFrame(*shot, isFrame, aspect, sample.width / 4, shot->width) : std::nullopt;
        readings.clear();
        if (!image)
            return !client->running();
        const double scale = double(image->width()) / sample.width;
        bool all = true;
        for (const SamplePatch& patch : sample.patches) {
            const Box box{image->left + int(std::lround(patch.x * scale)),
                          image->top + int(std::lround(patch.y * scale)),
                          image->left + int(std::lround((patch.x + patch.width) * scale)),
                          image->top + int(std::lround((patch.y + patch.height) * scale))};
            PatchReading reading{patch.name, colours.displayRgb(patch.cmyk), sampleMiddle(*shot, box)};
            cmsCIELab want = colours.lab(reading.expected.r, reading.expected.g, reading.expected.b);
            cmsCIELab got = colours.lab(reading.shown.r, reading.shown.g, reading.shown.b);
            reading.deltaE = lumivane_test::deltaE2000(want, got);
            all = all && reading.shown.flat && reading.deltaE <= 2.0;
            readings.push_back(reading);
        }
        return all || !client->running();
    };
    // A failed case leaves its last screenshot beside the test's output, to be looked at.
    struct KeepOnFailure {
        const fs::path& shot;
        const fs::path& root;
        std::string name;
        ~KeepOnFailure()
        {
            if (!::testing::Test::HasFailure())
                return;
            std::error_code error;
            const fs::path kept = fs::current_path() / ("proofViewer-" + name + ".xwd");
            fs::copy_file(shot, kept, fs::copy_options::overwrite_existing, error);
            std::printf("the last screenshot is kept in %s\n", kept.c_str());
            // With the program's own account of what it drew.
            fs::copy_file(root / "client.err", fs::current_path() / ("proofViewer-" + name + "-client.err"),
                          fs::copy_options::overwrite_existing, error);
        }
    } keep{shotFile, root.path(), GetParam().name};
    shell_test::waitUntil(patchesShown, remaining());
    ASSERT_TRUE(shot) << "xwd gave no screenshot";
    ASSERT_TRUE(image) << "no picture with the sample's black frame on the screen\n" << clientErrors();
    std::printf("%s: the image at %d,%d, %d x %d\n", GetParam().name, image->left, image->top, image->width(),
                image->height());
    for (const PatchReading& r : readings) {
        SCOPED_TRACE(r.name);
        std::printf("%-12s expected %3d %3d %3d shown %5.1f %5.1f %5.1f dE2000 %.2f%s\n", r.name.c_str(), r.expected.r,
                    r.expected.g, r.expected.b, r.shown.r, r.shown.g, r.shown.b, r.deltaE,
                    r.shown.flat ? "" : " (not flat)");
        EXPECT_TRUE(r.shown.flat);
        EXPECT_LE(r.deltaE, 2.0);
    }

    // The thumbnail strip, docked along the top above the image: its tiles are dark boxes
    // (the proof's folders at first) at least 24 pixels wide and high.
    const auto isDark = [](const Rgb& p) { return std::max({p.r, p.g, p.b}) < 70; };
    std::optional<Box> tile;
    for (int y = 0; y + 24 <= image->top && !tile; ++y)
        for (int x = 0; x + 24 <= shot->width && !tile; ++x) {
            bool solid = true;
            for (int dy = 0; dy < 24 && solid; dy += 4)
                for (int dx = 0; dx < 24 && solid; dx += 4)
                    solid = isDark(shot->at(x + dx, y + dy));
            if (solid)
                tile = Box{x, y, x + 24, y + 24};
        }
    ASSERT_TRUE(tile) << "no thumbnail strip above the image";
    std::printf("a thumbnail tile at %d,%d\n", tile->left, tile->top);
}

INSTANTIATE_TEST_SUITE_P(Renderers, ProofViewerEndToEnd,
                         ::testing::Values(RendererCase{"ChosenRenderer", false}, RendererCase{"CPURenderer", true}),
                         [](const ::testing::TestParamInfo<RendererCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
