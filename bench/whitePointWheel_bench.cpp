// The white-point wheel's plane at 512 x 512: a full update (the grid and every disc pixel
// converted through the display's profile, as after a range or L* change) and the ring-only
// update every frame makes. Beside them, references: Little CMS converting the same
// 262,144 Lab values through the same profile in one call, and copying the plane's bytes
// once (what handing a frame's picture over costs at least). Prints the median and the
// minimum of several runs in milliseconds, the goals and the ratios to the references.
#include "benchSupport.h"
#include "tileBenchSupport.h"
#include "Profiling/lcms.h"
#include "foundation/HandyServices.h"
#include "qor_2D/Bitmap.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "widgets/whitePointWheel.h"

#include <lcms2.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 15;

bench::Figures measure(int repeats, const std::function<void()>& work)
{
    work(); // warm
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        runs.push_back(bench::millisecondsOf([&] {
                           for (int i = 0; i < repeats; ++i)
                               work();
                       }) /
                       repeats);
    }
    return bench::figuresOf(runs);
}

void report(const char* what, const bench::Figures& f, double goal, const char* reference, const bench::Figures& r)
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
    const std::string path = bench::writeDisplayProfile((folder / "display.icc").string(), bench::kSrgbPrimaries, 2.1);
    gCMS.mIgnoreSystemProfile = true;
    gCMS.mDisplayProfilePath[0] = path;

    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    auto wheel = std::make_shared<qorUIObjectWhitePointWheel>(master, nullptr);
    wheel->mRange = 5.0f;
    wheel->mLab[0] = 60.0f;

    const bench::Figures full = measure(2, [&] { wheel->updateBitmap(false); });
    const bench::Figures ring = measure(50, [&] { wheel->updateBitmap(true); });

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
    const bench::Figures lcms =
        measure(2, [&] { cmsDoTransform(t, grid.data(), rgb.data(), cmsUInt32Number(grid.size())); });
    cmsDeleteTransform(t);
    cmsCloseProfile(display);
    cmsCloseProfile(lab);
    std::vector<uint8_t> copy(size_t(512) * 512 * 4);
    const bench::Figures copied = measure(50, [&] {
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
