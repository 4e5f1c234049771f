// The measurement panel in the real program: the sample proof opened from the sample link,
// the side panel header's measurement button pressed (it sends "togglePanel(meas)"), and
// the panel read from the screen: its live Lab read-out band under the header (over C100, the
// Lab of the colour shown there) and its Measured box in the left column. Then a certification run: the program loads the
// simulated colorimeter in place of the vendor's library, which reads the measuring tile
// off the screen through the simulated display whose profile is on the root window; the
// sensor and the built-in set are chosen in the panel's lists, the sensor calibrated, the
// set (alone, and with the spot of the proof's five-channel sample appended) certified, and
// the report and the result pane read. In Spots Adjustment, the spot picked in the panel's
// list fills the tile and MEASURE reads it.
#include "app/programScreen.h"
#include "support/simulatedDisplay.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;
using namespace screen_test::meas;

namespace {

constexpr auto kCaseLimit = 240s;

TEST(MeasPanelEndToEnd, TheHeaderButtonOpensThePanel)
{
    CaseClock clock{kCaseLimit};
    ProgramSession session{"measPanel"};
    ScreenPointer pointer;
    ProgramStart how;
    how.displayProfile = wideGamutDisplayProfile();
    ASSERT_TRUE(prepareWithPointer(session, pointer, how));
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining())) << session.clientErrors();

    std::optional<Screenshot> shot;
    const auto screenShows = [&](auto condition) {
        return screenShowsWithin(session, shot, condition, std::min<std::chrono::milliseconds>(60s, clock.remaining()));
    };
    // The picture is up (its black frame on the canvas) before the panel is switched.
    const SampleLayout sample = sampleLayout();
    ASSERT_FALSE(sample.patches.empty()) << "tests/proofserver/sample.py did not describe its patches";
    ASSERT_TRUE(screenShows([&](const Screenshot& s) { return sampleFrameOn(s, sample).has_value(); }))
        << "no picture\n"
        << session.clientErrors();
    EXPECT_FALSE(measPanelShown(*shot)) << "the measurement panel before it was asked for";

    ASSERT_TRUE(pointer.click(viewerWindow(), shot->width - kMeasureButtonFromRight, kMeasureButtonY));
    ASSERT_TRUE(screenShows(measPanelShown)) << session.clientErrors();
    // The mode choice's labels are written inside its bar in the panel, not where the bar
    // would lie at the window's left.
    const int left = shot->width - kPanelWidth;
    int light = 0;
    for (int y = 132; y < 157; ++y)
        for (int x = left + 20; x < left + 430; ++x)
            light += shot->at(x, y).g > 200 ? 1 : 0;
    EXPECT_GT(light, 40) << "no mode labels in the panel";

    // The live Lab read-out under the pointer over the C100 patch: the Lab of the colour the
    // screen shows there (the shown pixel through the display profile), shown after one move.
    const ShownText font(kInterfaceFace, 13);
    ASSERT_TRUE(font.ok()) << "the interface's face did not load";
    const Colorimetry colours(session.proofProfilePath(), how.displayProfile);
    ASSERT_TRUE(colours.ok());
    const auto frame = sampleFrameOn(*shot, sample);
    ASSERT_TRUE(frame) << "no picture beside the panel";
    const auto cyan = std::find_if(sample.patches.begin(), sample.patches.end(),
                                   [](const SamplePatch& p) { return p.name == "C100"; });
    ASSERT_NE(cyan, sample.patches.end());
    const Box patch = patchBox(*frame, sample.width, cyan->x, cyan->y, cyan->width, cyan->height);
    const Sample shown = sampleMiddle(*shot, patch);
    ASSERT_TRUE(shown.flat) << "the patch is not flat on the screen";
    const cmsCIELab want = colours.lab(shown.r, shown.g, shown.b);
    const Box readOut{left + kReadOutBox.left, kReadOutBox.top, left + kReadOutBox.right, kReadOutBox.bottom};
    ASSERT_TRUE(pointer.moveTo(viewerWindow(), (patch.left + patch.right) / 2, (patch.top + patch.bottom) / 2));
    std::string line;
    const bool close = screenShows([&](const Screenshot& s) {
        const auto bands = inkBands(s, readOut, readOut.right);
        line = bands.size() == 1 ? font.read(s, {readOut.left, bands[0].first - 1, readOut.right, bands[0].second + 1},
                                             kLabLineAlphabet, kReadOutGround, kReadOutInk)
                                 : std::string();
        const std::optional<cmsCIELab> read = labOfLine(line);
        return read && lumivane_test::deltaE2000(*read, want) <= 2.0;
    });
    EXPECT_TRUE(close) << "the Lab line shows \"" << line << "\" over C100 shown as L " << want.L << " a " << want.a
                       << " b " << want.b;
}

// ---- certifying over the simulated colorimeter ----

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The certification reports written under the session's root.
std::vector<std::filesystem::path> reportsUnder(const std::filesystem::path& root)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->path().extension() == ".htm" && it->path().parent_path().filename() == "KX Certification Report")
            found.push_back(it->path());
    return found;
}

// What the proof shows for the five-channel sample's spot "Lumi Orange 60 62 62": the Lab in
// its name is its solid as measured on the press's own paper (94.76, 0.35, -1.11, the
// definitions' bare-paper row, the media white of the profile the proof is separated for),
// and the proof lays the spot's reflectance over the press's paper, band by band in the ratio
// of the two papers. Worked out here from the name and the two papers' white points alone: the
// solid's XYZ scaled by the ratio of the press paper's XYZ (the profile's media white) to the
// definitions' paper. The two papers being one, that is the name itself, within the rounding.
std::optional<cmsCIELab> spotOnPressPaper(const std::filesystem::path& pressProfile)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(pressProfile.string().c_str(), "r");
    if (!profile)
        return std::nullopt;
    std::optional<cmsCIELab> shown;
    if (const auto* press = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigMediaWhitePointTag))) {
        const cmsCIELab named{60, 62, 62}, libraryPaper{94.7647, 0.3545, -1.1061};
        cmsCIEXYZ solid, library;
        cmsLab2XYZ(cmsD50_XYZ(), &solid, &named);
        cmsLab2XYZ(cmsD50_XYZ(), &library, &libraryPaper);
        // The media white tag holds the paper relative to a Y of 1.
        const cmsCIEXYZ onPress{solid.X * press->X / library.X, solid.Y * press->Y / library.Y,
                                solid.Z * press->Z / library.Z};
        cmsCIELab lab;
        cmsXYZ2Lab(cmsD50_XYZ(), &lab, &onPress);
        shown = lab;
    }
    cmsCloseProfile(profile);
    return shown;
}

// The built-in set alone (the CMYK sample), or with the spot of the proof's first image
// appended (the five-channel sample whose spot is named after its solid's Lab).
struct CertifyCase {
    const char* name;
    bool spot;
};
void PrintTo(const CertifyCase& c, std::ostream* out) { *out << c.name; }

class MeasCertifyEndToEnd : public ::testing::TestWithParam<CertifyCase> {};

TEST_P(MeasCertifyEndToEnd, CertifiesTheBuiltInSetOverTheSimulatedColorimeter)
{
    const bool spot = GetParam().spot;
    const size_t patches = spot ? 31 : 30;
    CaseClock clock{900s};
    const auto stepLimit = [&] { return std::min<std::chrono::milliseconds>(150s, clock.remaining()); };
    ProgramSession session{std::string("measCertify") + GetParam().name};
    ScreenPointer pointer;
    ProgramStart how;
    lumivane_test::SimulatedDisplay display(proofingDisplay());
    how.displayProfile = profileOf(display.params());
    // The proof is separated for the press the built-in set was made from, and shown at the
    // set's absolute intent (its paper white included).
    how.serverConfig = std::string("{") + (spot ? "\"list_lab_spot_image\": \"first\", " : "") +
                       "\"image_intent\": \"Absolute Colorimetric\", \"served_files\": {\"/Profiles/1.icc\": \"" +
                       (lumivane_test::binDir().parent_path() / "resources" / "KXS.icc").string() + "\"}}";
    ASSERT_FALSE(how.displayProfile.empty());
    ASSERT_TRUE(prepareWithPointer(session, pointer, how));

    // The program finds the simulated colorimeter under the vendor's own library name.
    const std::filesystem::path model = session.root() / "screen-model.txt";
    session.startClient(simulatedColorimeterEnvironment(session, model));
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining())) << session.clientErrors();

    fx::ScreenWatch watch(session, clock, 150s);
    std::optional<Screenshot>& shot = watch.shot;
    const auto screenShows = [&](auto condition) { return watch.shows(condition); };
    const SampleLayout sample = sampleLayout();
    ASSERT_FALSE(sample.patches.empty());
    ASSERT_TRUE(screenShows([&](const Screenshot& s) { return sampleFrameOn(s, sample).has_value(); }))
        << "no picture\n"
        << session.clientErrors();

    // The instrument looks at the measuring tile: the canvas left of the panel.
    MeasuringTile tile;
    ASSERT_NO_FATAL_FAILURE(openPanelOnTile(session, pointer, watch, display, model, tile));
    const int left = tile.left;

    // The combos' lists show three rows (24 high) below them; the choice is made once the
    // combo's label shows another text.
    const auto choose = [&](const char* what, int x, int y, int row) {
        chooseRow(session, pointer, shot, left, ComboList{60, 4000, false}, what, x, y, row, stepLimit());
    };
    // The sensors: None, SpyderPro, SpyderX, i1Pro, i1Pro 2, i1Pro 3, i1Display Pro.
    choose("sensors", 20, 165, 6);
    if (HasFatalFailure())
        return;
    // A colorimeter reads its black with the cover closed once it is connected: the measure
    // button reads CALIBRATE (even in the certification mode, which otherwise hides it) until
    // the sensor is calibrated, and certifying waits for it.
    const auto answerAlert = [&](std::initializer_list<const char*> titles) {
        std::string alert;
        EXPECT_TRUE(shell_test::waitUntil(
            [&] {
                for (const char* title : titles)
                    if (!windowNamed(title).empty())
                        alert = windowNamed(title);
                return !alert.empty() || !session.clientRunning();
            },
            stepLimit()))
            << "no alert " << *titles.begin() << "\n"
            << session.clientErrors();
        // The alert's only button sits at its bottom right.
        return !alert.empty() && pointer.click(alert, 420 - 16 - 45, 150 - 16 - 13);
    };
    const Box measureButton{left + 20, 190, left + 220, 210};
    {
        const std::optional<Screenshot> before = session.screenshot();
        ASSERT_TRUE(before);
        ASSERT_TRUE(pointer.click(viewerWindow(), left + 120, 200));
        ASSERT_TRUE(answerAlert({"Calibrate Sensor"}));
        ASSERT_TRUE(screenShows([&](const Screenshot& s) { return pixelsChanged(s, *before, measureButton) > 200; }))
            << "the sensor was not calibrated\n"
            << session.clientErrors();
    }
    // The sets: None, then the built-in set.
    choose("sets", 20, 325, 1);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(screenShows([&](const Screenshot& s) {
        // The set's strip is drawn below CERTIFY.
        return longestGreyRun(s, left + 30, 385, 590, 153) < 150;
    })) << "no strip\n"
        << session.clientErrors();
    ASSERT_TRUE(pointer.click(viewerWindow(), left + 120, 360));

    // The run asks for the sensor once, at its first reading.
    ASSERT_TRUE(answerAlert({"Position Sensor", "Preparing Sensor"}));

    // The run ends in its report; a warning after four patches would say the display does
    // not show the set's colours.
    bool warned = false;
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            warned = !windowNamed("Calibration Warning").empty();
            return warned || !reportsUnder(session.root()).empty() || !session.clientRunning();
        },
        clock.remaining()))
        << "no report\n"
        << session.clientErrors();
    ASSERT_FALSE(warned) << "the first readings are far from the set\n" << session.clientErrors();
    const std::vector<std::filesystem::path> reports = reportsUnder(session.root());
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = fileText(reports[0]);
    EXPECT_NE(report.find(">Passed"), std::string::npos) << report;

    // One cell a patch, each with its ΔE2000, all below 2.
    const std::regex cellPattern("<td title='(\u0394 ([0-9.]+)|\u2013)'");
    std::vector<double> deltas;
    int gaps = 0;
    for (auto it = std::sregex_iterator(report.begin(), report.end(), cellPattern); it != std::sregex_iterator();
         ++it) {
        if ((*it)[2].matched)
            deltas.push_back(std::stod((*it)[2].str()));
        else
            ++gaps;
    }
    EXPECT_EQ(gaps, 0);
    EXPECT_EQ(deltas.size(), patches) << "one cell a patch of the set, and one for the spot";
    // The cells are the patches' colours on the display: paper white, the cyan solid
    // blue-green, the black solid dark (the set's order: paper, C, M, Y, K, ...).
    const std::regex colourPattern("background-color:rgb\\(([0-9]+),([0-9]+),([0-9]+)\\)");
    std::vector<std::array<int, 3>> colours;
    for (auto it = std::sregex_iterator(report.begin(), report.end(), colourPattern); it != std::sregex_iterator();
         ++it)
        colours.push_back({std::stoi((*it)[1].str()), std::stoi((*it)[2].str()), std::stoi((*it)[3].str())});
    ASSERT_GE(colours.size(), 5u);
    EXPECT_GT(colours[0][0] + colours[0][1] + colours[0][2], 3 * 230);
    EXPECT_LT(colours[1][0], colours[1][2] - 60);
    EXPECT_LT(colours[4][0] + colours[4][1] + colours[4][2], 3 * 90);
    EXPECT_GT(colours[4][0] + colours[4][1] + colours[4][2], 0) << "a black solid is not the black of no colour";
    // Every patch within ΔE2000 2, the spot's to the Lab in its name.
    std::printf("the report's ΔE2000 by patch:");
    for (size_t i = 0; i < deltas.size(); ++i) {
        EXPECT_LT(deltas[i], 2.0) << "patch " << i;
        std::printf(" %.2f", deltas[i]);
    }
    std::printf("\n");

    // Each reading was shown with its Lab and its ΔE2000 to the patch (the program notes
    // each on its standard error as it shows it).
    const std::string errors = fileText(session.root() / "client.err");
    const std::regex readingPattern(
        "Measured patch ([0-9]+): Lab \\(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\\), dE ([0-9.]+)");
    int readings = 0;
    double worst = 0, spotDelta = 0;
    std::optional<cmsCIELab> spotRead;
    for (auto it = std::sregex_iterator(errors.begin(), errors.end(), readingPattern); it != std::sregex_iterator();
         ++it, ++readings) {
        const double delta = std::stod((*it)[5].str());
        const bool ofSet = std::stoi((*it)[1].str()) < 30;
        double& slot = ofSet ? worst : spotDelta;
        slot = std::max(slot, delta);
        if (!ofSet)
            spotRead = cmsCIELab{std::stod((*it)[2].str()), std::stod((*it)[3].str()), std::stod((*it)[4].str())};
    }
    EXPECT_EQ(size_t(readings), patches);
    EXPECT_LT(worst, 2.0);
    if (spot)
        EXPECT_LT(spotDelta, 2.0) << "the spot read against the Lab in its name";
    std::printf("%d readings, worst ΔE2000 of the set %.2f", readings, worst);
    if (spot) {
        // The spot as the proof prints it, on the press's paper, worked out from the two papers.
        const std::optional<cmsCIELab> expected =
            spotOnPressPaper(lumivane_test::binDir().parent_path() / "resources" / "KXS.icc");
        ASSERT_TRUE(expected);
        ASSERT_TRUE(spotRead) << "no reading of the spot";
        const double toPress = cmsCIE2000DeltaE(&*spotRead, &*expected, 1, 1, 1);
        EXPECT_LT(toPress, 2.0) << "the spot read (" << spotRead->L << ", " << spotRead->a << ", " << spotRead->b
                                << "), on the press paper (" << expected->L << ", " << expected->a << ", "
                                << expected->b << ")";
        std::printf(", the spot (%.2f, %.2f, %.2f): %.2f to its name's Lab, %.2f to its solid on the press paper "
                    "(%.2f, %.2f, %.2f)",
                    spotRead->L, spotRead->a, spotRead->b, spotDelta, toPress, expected->L, expected->a, expected->b);
    }
    std::printf("\n");

    // The result pane over the viewer, its "(Passed)" in green.
    const auto passedShown = [&](const Screenshot& s) {
        const int paneLeft = s.width / 2 - 250, paneTop = s.height / 2 - 150;
        int green = 0;
        for (int y = paneTop + 71; y < paneTop + 91; ++y)
            for (int x = paneLeft + 310; x < paneLeft + 410; ++x) {
                const Rgb& p = s.at(x, y);
                green += p.g > p.r + 60 && p.g > p.b + 60 ? 1 : 0;
            }
        return green > 30;
    };
    EXPECT_TRUE(screenShows(passedShown)) << "no passed result pane\n" << session.clientErrors();
}

// In Spots Adjustment the spot chosen in the panel's spot list fills the measuring tile;
// MEASURE reads it over the simulated colorimeter, and the Lab it shows is the spot as the
// proof prints it, on the press's paper.
TEST(MeasSpotEndToEnd, MeasureReadsTheChosenSpotInTheTile)
{
    CaseClock clock{600s};
    ProgramSession session{"measSpotMeasure"};
    ScreenPointer pointer;
    ProgramStart how;
    lumivane_test::SimulatedDisplay display(proofingDisplay());
    how.displayProfile = profileOf(display.params());
    const std::filesystem::path press = lumivane_test::binDir().parent_path() / "resources" / "KXS.icc";
    how.serverConfig = "{\"list_lab_spot_image\": \"first\", \"image_intent\": \"Absolute Colorimetric\", "
                       "\"served_files\": {\"/Profiles/1.icc\": \"" +
                       press.string() + "\"}}";
    ASSERT_TRUE(prepareWithPointer(session, pointer, how));
    const std::filesystem::path model = session.root() / "screen-model.txt";
    session.startClient(simulatedColorimeterEnvironment(session, model));
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining())) << session.clientErrors();

    fx::ScreenWatch watch(session, clock, 150s);
    const SampleLayout sample = sampleLayout();
    ASSERT_TRUE(watch.shows([&](const Screenshot& s) { return sampleFrameOn(s, sample).has_value(); }))
        << "no picture\n"
        << session.clientErrors();
    cmsCIELab read{};
    ASSERT_NO_FATAL_FAILURE(measureSpotInTile(session, pointer, clock, display, model, read));
    const std::optional<cmsCIELab> expected = spotOnPressPaper(press);
    ASSERT_TRUE(expected);
    const double delta = cmsCIE2000DeltaE(&read, &*expected, 1, 1, 1);
    EXPECT_LT(delta, 2.0) << "read (" << read.L << ", " << read.a << ", " << read.b << ")";
    std::printf("the spot read (%.2f, %.2f, %.2f), %.2f from its solid on the press paper\n", read.L, read.a, read.b,
                delta);
}

INSTANTIATE_TEST_SUITE_P(Sets, MeasCertifyEndToEnd,
                         ::testing::Values(CertifyCase{"BuiltInSet", false}, CertifyCase{"BuiltInSetAndSpot", true}),
                         [](const ::testing::TestParamInfo<CertifyCase>& info) { return info.param.name; });

} // namespace
