// The white-point wheel's plane at 512 x 512: a full update (the grid and every disc pixel
// converted through the display's profile, as after a range or L* change) and the ring-only
// update every frame makes. Beside them, references: Little CMS converting the same
// 262,144 Lab values through the same profile in one call, and copying the plane's bytes
// once (what handing a frame's picture over costs at least). Prints the median and the
// minimum of several runs in milliseconds, the goals and the ratios to the references.
#include "Profiling/lcms.h"
#include "foundation/HandyServices.h"
#include "qor_2D/Bitmap.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "widgets/whitePointWheel.h"

#include <lcms2.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 15;

struct Figures {
    double median = 0, minimum = 0;
};

Figures measure(int repeats, const std::function<void()>& work)
{
    work(); // warm
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < repeats; ++i)
            work();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        runs.push_back(elapsed.count() / repeats);
    }
    std::sort(runs.begin(), runs.end());
    return {runs[runs.size() / 2], runs.front()};
}

std::string writeProfile(const std::filesystem::path& folder)
{
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsSetProfileVersion(profile, 2.1);
    const std::string path = (folder / "display.icc").string();
    cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
    return path;
}

void report(const char* what, const Figures& f, double goal, const char* reference, const Figures& r)
{
    std::printf("%-34s median %8.3f ms  min %8.3f ms  (goal < %g ms: %s)\n", what, f.median, f.minimum, goal,
                f.median < goal ? "met" : "MISSED");
    std::printf("  %-32s median %8.3f ms  min %8.3f ms  ratio %.2f\n", reference, r.median, r.minimum,
                r.median > 0 ? f.median / r.median : 0.0);
}

} // namespace

int main()
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("whitePointWheel_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    commonFolders::customCalibratorResourcesPath = (folder / "resources").string();
    const std::string path = writeProfile(folder);
    gCMS.mIgnoreSystemProfile = true;
    gCMS.mDisplayProfilePath[0] = path;

    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    auto wheel = std::make_shared<qorUIObjectWhitePointWheel>(master, nullptr);
    wheel->mRange = 5.0f;
    wheel->mLab[0] = 60.0f;

    const Figures full = measure(2, [&] { wheel->updateBitmap(false); });
    const Figures ring = measure(50, [&] { wheel->updateBitmap(true); });

    // References: the same grid through Little CMS, and one copy of the plane.
    std::vector<cmsCIELab> grid(size_t(512) * 512);
    const float step = 2.0f * wheel->mRange / 512.0f;
    for (int r = 0; r < 512; ++r)
        for (int c = 0; c < 512; ++c)
            grid[size_t(r) * 512 + size_t(c)] = {60.0, (c - 256) * step, (r - 256) * step};
    std::vector<uint8_t> rgb(grid.size() * 3);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE display = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHTRANSFORM t = cmsCreateTransform(lab, TYPE_Lab_DBL, display, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    const Figures lcms = measure(2, [&] { cmsDoTransform(t, grid.data(), rgb.data(), cmsUInt32Number(grid.size())); });
    cmsDeleteTransform(t);
    cmsCloseProfile(display);
    cmsCloseProfile(lab);
    std::vector<uint8_t> copy(size_t(512) * 512 * 4);
    const Figures copied = measure(50, [&] {
        std::memcpy(copy.data(), wheel->wheelBitmap()->data, copy.size());
        asm volatile("" : : "r"(copy.data()) : "memory");
    });

    std::printf("white-point wheel plane, 512 x 512 (262,144 grid points), %d runs\n", kRuns);
    report("full plane update", full, 60.0, "Little CMS, same 262,144 Lab", lcms);
    report("ring-only frame update", ring, 2.0, "one copy of the plane's bytes", copied);
    std::printf("conversions made: %lld\n", static_cast<long long>(wheel->conversionCount()));

    wheel->term();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
