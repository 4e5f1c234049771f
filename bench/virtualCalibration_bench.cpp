// The virtual calibration on simulated displays of several gammas, whites and gamuts, with
// and without noise: the device layer calibrates each to D50, 120 cd/m2, gamma 2.2 with
// the generic monitor plug-in's video table in memory (no X server), builds the profile
// and validates it. Printed per display: the readings by phase and in total, the wall
// time, and the CIEDE2000 average, 95th percentile and maximum of the profile against the
// display (noise-free, through the table it ended with) over an independent test set:
// from the profile's colorants and curves (what the calibrator's default matrix profile
// holds), and through the tables the device layer adds when asked for them, with an XYZ
// and with a Lab connection space, all three from the same readings.
// With a folder argument the profiles stay there, each beside a CGATS .ti3 of the test
// set as the display shows it (D50-relative XYZ), for a check by other tools (ArgyllCMS
// profcheck data.ti3 profile.icc).
// Beside it, ArgyllCMS's shaper+matrix route on the same simulated display (its native
// state, the same noise): targen patch sets of growing size, read from the display, made
// a profile by colprof, judged on the same test set; printed is the smallest set that
// reaches the same goal. Without ArgyllCMS (the Debian package "argyll") that column is
// left out with a message.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <lcms2.h>

#include "QOR_CalSDK/deviceLayerSupport.h"
#include "QOR_CalSDK/profileAccuracy.h"
#include "support/testSupport.h"

namespace {

using devlayer_test::OpenedCalibrator;
using devlayer_test::SimulatedRig;
using lumivane_test::SimulatedDisplay;

constexpr double kD50[2] = {0.3457, 0.3585};
// The patch counts common open-source display profiling reads: a quick and a thorough set.
constexpr double kSmallSet = 200.0, kLargeSet = 600.0;
// What "good enough" means here: a visual match on average, few patches beyond 2.
constexpr double kAverageBar = 1.0, kP95Bar = 2.0;

struct Scenario {
    const char* name;
    SimulatedDisplay::Params params;
};

SimulatedDisplay::Params with(void (*change)(SimulatedDisplay::Params&))
{
    SimulatedDisplay::Params p;
    change(p);
    return p;
}

std::vector<Scenario> scenarios()
{
    return {
        {"wide 6800K g2.4", with([](SimulatedDisplay::Params&) {})},
        {"wide 6800K g2.4 noise 0.3%", with([](SimulatedDisplay::Params& p) { p.noise = 0.003; })},
        {"wide 6800K g2.4 noise 1%", with([](SimulatedDisplay::Params& p) { p.noise = 0.01; })},
        {"sRGB 6500K g2.2", with(lumivane_test::displays::srgb)},
        {"sRGB 6500K g1.8 uneven", with(lumivane_test::displays::srgbUneven)},
        {"P3 5500K g2.6", with(lumivane_test::displays::p3At5500)},
        {"P3 9300K g2.2 dim noise 0.5%", with([](SimulatedDisplay::Params& p) {
             lumivane_test::displays::dimP3At9300(p);
             p.noise = 0.005;
         })},
    };
}

// Readings by phase: the white of the adjustment loops, greys, colours, then validation.
struct Counts {
    int white = 0, grey = 0, colour = 0, validation = 0;
    int calibration() const { return white + grey + colour; }
};

struct Result {
    bool ok = false;
    std::string failure;
    Counts counts;
    double seconds = 0;
    profile_accuracy::Accuracy accuracy;      // the colorants and curves: the calibrator's default profile type
    profile_accuracy::Accuracy tableAccuracy; // the same profile read through its tables (XYZ)
    profile_accuracy::Accuracy labAccuracy;   // a profile of the same readings with Lab tables
    x11screens::GammaRamp ramp;               // the video table the calibration ended with
};

// Patches as the display shows them, relative to its white and adapted to D50 (the
// profile's connection space), scaled to a white of Y 100: a CGATS .ti3 of a display.
void writeReadings(const std::string& path, SimulatedDisplay& display,
                   const std::vector<profile_accuracy::Rgb>& set = profile_accuracy::independentTestSet())
{
    const float full[3] = {255, 255, 255};
    const XYZCol white = display.measure(full);
    const double sum = double(white.X) + white.Y + white.Z;
    const cmsCIExyY whitexyY{white.X / sum, white.Y / sum, 1.0};
    cmsCIEXYZ whiteXYZ;
    cmsxyY2XYZ(&whiteXYZ, &whitexyY);
    std::ofstream out(path);
    out << "CTI3\n\nDESCRIPTOR \"Independent readings of a simulated display\"\nORIGINATOR \"Lumivane bench\"\n"
           "DEVICE_CLASS \"DISPLAY\"\nCOLOR_REP \"RGB_XYZ\"\n\nNUMBER_OF_FIELDS 7\nBEGIN_DATA_FORMAT\n"
           "SAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS "
        << set.size() << "\nBEGIN_DATA\n";
    int id = 0;
    for (const profile_accuracy::Rgb& p : set) {
        const XYZCol reading = display.measure(p.data());
        const cmsCIEXYZ relative{reading.X / white.Y, reading.Y / white.Y, reading.Z / white.Y};
        cmsCIEXYZ adapted;
        cmsAdaptToIlluminant(&adapted, &whiteXYZ, cmsD50_XYZ(), &relative);
        char line[160];
        std::snprintf(line, sizeof line, "%d %.4f %.4f %.4f %.5f %.5f %.5f\n", ++id, p[0] / 2.55, p[1] / 2.55,
                      p[2] / 2.55, adapted.X * 100.0, adapted.Y * 100.0, adapted.Z * 100.0);
        out << line;
    }
    out << "END_DATA\n";
}

Result calibrate(const Scenario& scenario, const std::string& folder)
{
    Result result;
    const auto start = std::chrono::steady_clock::now();
    SimulatedRig rig;
    rig.display = SimulatedDisplay(scenario.params);
    bool validating = false;
    Counts& counts = result.counts;
    rig.useSource([&](const float rgb[3], XYZCol& xyz) {
        xyz = rig.display.measure(rgb);
        if (validating)
            ++counts.validation;
        else if (rgb[0] >= 254.5f && rgb[1] >= 254.5f && rgb[2] >= 254.5f)
            ++counts.white;
        else if (rgb[0] == rgb[1] && rgb[1] == rgb[2])
            ++counts.grey;
        else
            ++counts.colour;
        return true;
    });

    OpenedCalibrator cal;
    cal->fEngine->fPlugin = &rig.monitor;
    cal->fEngine->mCheckPluginFeatures();
    const std::string name = "Bench.icc";
    if (const int16_t err = cal->DoCalInitialize(name, "Bench", "SN1", kD50[0], kD50[1], 3, 3, 2.2f, false, 120.0, true,
                                                 0.0f, 0, false, false, false, false, false, false, false)) {
        result.failure = "initialisation error " + std::to_string(err);
        return result;
    }
    if (const int16_t err = devlayer_test::runPatchSequence(*cal, false)) {
        result.failure = "calibration error " + std::to_string(err) + " " + cal->fErrorText;
        return result;
    }
    if (const int16_t err = cal->DoBuildProfile(false, true, folder + "/", false)) {
        result.failure = "profile error " + std::to_string(err);
        return result;
    }
    const std::string path = folder + "/" + name;
    cal->fCustomProfilePath = path;
    cal->fProofMode = false;
    validating = true;
    if (cal->DoSetProof_Validate() == 0)
        devlayer_test::runPatchSequence(*cal, true);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The display as it is, without the noise of its readings, through the table it ended with.
    SimulatedDisplay::Params clean = scenario.params;
    clean.noise = 0;
    SimulatedDisplay truth(clean);
    truth.useRamp(rig.monitor.mLastRamp);
    result.ramp = rig.monitor.mLastRamp;
    writeReadings(folder + "/readings.ti3", truth);
    // A second profile of the same readings with 16-bit tables to a Lab connection space.
    cal->fProfileOptions[0] = 1;
    cal->fProfileOptions[2] = 1;
    cal->fProfileFileName = "BenchLab.icc";
    if (const int16_t err = cal->DoBuildProfile(false, false, folder + "/", false)) {
        result.failure = "Lab profile error " + std::to_string(err);
        return result;
    }
    if (cmsHPROFILE lab = cmsOpenProfileFromFile((folder + "/BenchLab.icc").c_str(), "r")) {
        result.labAccuracy = profile_accuracy::accuracy(lab, truth, profile_accuracy::independentTestSet());
        cmsCloseProfile(lab);
    }
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!profile) {
        result.failure = "profile unreadable";
        return result;
    }
    result.tableAccuracy = profile_accuracy::accuracy(profile, truth, profile_accuracy::independentTestSet());
    // Without its tables a CMM reads the profile's colorants and curves, all the
    // calibrator's default (matrix) profile holds.
    for (cmsTagSignature table : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag})
        cmsWriteTag(profile, table, nullptr);
    result.accuracy = profile_accuracy::accuracy(profile, truth, profile_accuracy::independentTestSet());
    cmsCloseProfile(profile);
    result.ok = result.accuracy.count > 0;
    if (!result.ok)
        result.failure = "no transform";
    return result;
}

// ---- ArgyllCMS's route ----

// The patch set sizes tried, smallest first.
constexpr int kArgyllSets[] = {30, 50, 75, 100, 150, 200, 300, 400};

bool argyllInstalled()
{
    return std::system("command -v targen >/dev/null 2>&1 && command -v colprof >/dev/null 2>&1") == 0;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The RGB patches of a targen .ti1 (percent), on the 0-255 scale.
std::vector<profile_accuracy::Rgb> readPatches(const std::string& path)
{
    std::vector<profile_accuracy::Rgb> patches;
    std::ifstream in(path);
    std::string line;
    bool data = false;
    while (std::getline(in, line)) {
        if (line.rfind("BEGIN_DATA", 0) == 0 && line.rfind("BEGIN_DATA_FORMAT", 0) != 0) {
            data = true;
            continue;
        }
        if (line.rfind("END_DATA", 0) == 0 && line.rfind("END_DATA_FORMAT", 0) != 0)
            break;
        if (!data)
            continue;
        std::istringstream fields(line);
        int id = 0;
        double r = 0, g = 0, b = 0;
        if (fields >> id >> r >> g >> b)
            patches.push_back({float(r * 2.55), float(g * 2.55), float(b * 2.55)});
    }
    return patches;
}

struct ArgyllResult {
    int needed = 0; // the smallest set that reached the goal; 0 when none did
    int readings = 0;
    profile_accuracy::Accuracy accuracy; // of that set, or of the largest tried
    std::string failure;
};

// Profiles the display (native, with the scenario's noise) the way ArgyllCMS does:
// targen's patches read once each, colprof's shaper+matrix profile, the same judge.
ArgyllResult argyllRoute(const Scenario& scenario, const std::string& folder, const x11screens::GammaRamp* ramp)
{
    ArgyllResult result;
    SimulatedDisplay::Params clean = scenario.params;
    clean.noise = 0;
    SimulatedDisplay truth(clean);
    if (ramp)
        truth.useRamp(*ramp);
    std::filesystem::create_directories(folder);
    for (const int n : kArgyllSets) {
        const std::string base = folder + "/argyll" + std::to_string(n);
        const std::string make = "targen -v0 -d3 -f" + std::to_string(n) + " " + quoted(base) + " >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) {
            result.failure = "targen failed";
            return result;
        }
        const std::vector<profile_accuracy::Rgb> patches = readPatches(base + ".ti1");
        if (patches.empty()) {
            result.failure = "no patches from targen";
            return result;
        }
        SimulatedDisplay display(scenario.params);
        if (ramp)
            display.useRamp(*ramp);
        writeReadings(base + ".ti3", display, patches);
        const std::string profile = "colprof -v0 -qm -as -D " + quoted("ArgyllCMS " + std::to_string(n)) + " " +
                                    quoted(base) + " >/dev/null 2>&1";
        if (std::system(profile.c_str()) != 0) {
            result.failure = "colprof failed";
            return result;
        }
        cmsHPROFILE made = cmsOpenProfileFromFile((base + ".icc").c_str(), "r");
        if (!made) {
            result.failure = "colprof's profile unreadable";
            return result;
        }
        result.accuracy = profile_accuracy::accuracy(made, truth, profile_accuracy::independentTestSet());
        cmsCloseProfile(made);
        result.readings = int(patches.size());
        if (result.accuracy.average <= kAverageBar && result.accuracy.p95 <= kP95Bar) {
            result.needed = result.readings;
            return result;
        }
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    lumivane_test::TempDir temporary;
    const std::filesystem::path root = argc > 1 ? std::filesystem::path(argv[1]) : temporary.path();
    std::printf("Virtual calibration to D50, 120 cd/m2, gamma 2.2 (device layer in memory, no X server)\n");
    std::printf("test set: %zu patches (17 greys and a 5-level cube without greys)\n",
                profile_accuracy::independentTestSet().size());
    std::printf("%-30s %6s %6s %6s %6s %6s %8s %6s %6s %6s %8s %6s %6s   %s\n", "display", "white", "grey", "colour",
                "cal", "valid", "seconds", "avg", "p95", "max", "needed", "/200", "/600",
                "avg/p95/max: XYZ tables    Lab tables");
    struct Row {
        const Scenario* scenario;
        Result ours;
        std::string folder;
    };
    std::vector<Row> rows;
    std::vector<Scenario> all = scenarios();
    int n = 0;
    for (const Scenario& s : all) {
        const std::string folder = (root / std::to_string(n++)).string();
        std::filesystem::create_directories(folder);
        const Result r = calibrate(s, folder);
        rows.push_back({&s, r, folder});
        if (!r.ok) {
            std::printf("%-30s failed: %s\n", s.name, r.failure.c_str());
            continue;
        }
        const int needed = r.counts.calibration();
        const bool reached = r.accuracy.average <= kAverageBar && r.accuracy.p95 <= kP95Bar;
        std::printf("%-30s %6d %6d %6d %6d %6d %8.2f %6.2f %6.2f %6.2f ", s.name, r.counts.white, r.counts.grey,
                    r.counts.colour, needed, r.counts.validation, r.seconds, r.accuracy.average, r.accuracy.p95,
                    r.accuracy.maximum);
        if (reached)
            std::printf("%8d %6.2f %6.2f", needed, needed / kSmallSet, needed / kLargeSet);
        else
            std::printf("%8s %6s %6s", "not met", "-", "-");
        std::printf("   %.2f/%.2f/%.2f    %.2f/%.2f/%.2f\n", r.tableAccuracy.average, r.tableAccuracy.p95,
                    r.tableAccuracy.maximum, r.labAccuracy.average, r.labAccuracy.p95, r.labAccuracy.maximum);
    }
    std::printf("needed: the calibration readings of a run whose profile reaches average <= %.0f with p95 <= %.0f "
                "(validation readings not included)\n",
                kAverageBar, kP95Bar);

    std::printf("\nReadings to reach average <= %.0f and p95 <= %.0f: ours (calibration and profiling, the matrix "
                "profile) beside ArgyllCMS's shaper+matrix route (targen sets of %d to %d patches, colprof -as)\n",
                kAverageBar, kP95Bar, kArgyllSets[0], kArgyllSets[std::size(kArgyllSets) - 1]);
    if (!argyllInstalled()) {
        std::printf("ArgyllCMS (targen, colprof) is not installed: its column is left out (Debian package "
                    "\"argyll\")\n");
        return 0;
    }
    std::printf("%-30s %8s %6s %6s   %9s %6s %6s   %9s %6s %6s   %s\n", "display", "ours", "avg", "p95", "native",
                "avg", "p95", "as ours", "avg", "p95", "ours <= ArgyllCMS");
    for (const Row& row : rows) {
        if (!row.ours.ok)
            continue;
        const Result& r = row.ours;
        const bool reached = r.accuracy.average <= kAverageBar && r.accuracy.p95 <= kP95Bar;
        const int ours = r.counts.calibration();
        // ArgyllCMS's route on the display as it is (no calibration), and on the display
        // as our calibration left it (its video table loaded).
        const ArgyllResult native = argyllRoute(*row.scenario, row.folder + "/native", nullptr);
        const ArgyllResult calibrated = argyllRoute(*row.scenario, row.folder + "/calibrated", &r.ramp);
        for (const ArgyllResult* a : {&native, &calibrated})
            if (!a->failure.empty())
                std::printf("%-30s ArgyllCMS failed: %s\n", row.scenario->name, a->failure.c_str());
        if (!native.failure.empty() || !calibrated.failure.empty())
            continue;
        auto count = [](char(&text)[16], int n, bool met) { std::snprintf(text, sizeof text, met ? "%d" : "(%d)", n); };
        char oursText[16], nativeText[16], calibratedText[16];
        count(oursText, ours, reached);
        count(nativeText, native.readings, native.needed > 0);
        count(calibratedText, calibrated.readings, calibrated.needed > 0);
        const int fewest =
            std::min(native.needed > 0 ? native.needed : 1 << 30, calibrated.needed > 0 ? calibrated.needed : 1 << 30);
        const char* verdict = !reached ? "no (goal missed)" : ours <= fewest ? "yes" : "no";
        std::printf("%-30s %8s %6.2f %6.2f   %9s %6.2f %6.2f   %9s %6.2f %6.2f   %s\n", row.scenario->name, oursText,
                    r.accuracy.average, r.accuracy.p95, nativeText, native.accuracy.average, native.accuracy.p95,
                    calibratedText, calibrated.accuracy.average, calibrated.accuracy.p95, verdict);
    }
    std::printf("(n): the goal not reached with n readings (for ArgyllCMS: with its largest set)\n");
    return 0;
}
