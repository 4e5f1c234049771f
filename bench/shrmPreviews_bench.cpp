// The first opening of a new environment that has only its panorama: the light projected to
// order 100, the seven Phong SHRMs built and the two previews rendered ("DiffuseCrosses.tif",
// one cube cross of size 128; "Specular.tif", six long-lat slots), all on the main thread as
// the 3-D view does it (the aim is under 2 s). Printed beside a reference run: the light
// projection alone, which every first opening needs whatever the maps cost.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "panoramaBench.h"
#include "qor_3D/SHRMManagerBase.h"
#include "qor_3D/SH_Utils.h"
#include "glBenchSupport.h"

#include <unistd.h>

namespace {
constexpr int kWidth = 1024;
constexpr int kHeight = 512;
constexpr int kRounds = 7;

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() const
    {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    }
    double min() const { return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end()); }
};
} // namespace

int main()
{
    lumivane_test::EglOffscreenContext context(16, 16);
    if (!bench::contextReady(context))
        return 1;
    char pattern[] = "/tmp/lumivane_shrmpreviews_benchXXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::filesystem::path root = pattern, database = root / "database";
    if (!bench::writePanorama(database / "Environments" / "bench", kWidth, kHeight)) {
        std::fprintf(stderr, "cannot write the panorama\n");
        return 1;
    }
    // The shipped database carries the radial rotation table.
    std::filesystem::create_directories(database / "Cache");
    if (!DMatrix::MakeRadialDMatrix(100, 100, (database / "Cache" / "dphongmat.out").string()))
        return 1;
    Figures total, light, diffuse, specular;
    for (int r = 0; r < kRounds; ++r) {
        // Each round is a first opening: an empty cache root.
        const std::filesystem::path cache = root / ("cache" + std::to_string(r));
        SHRMFolders::setDefault({database.string(), cache.string()});
        auto start = Clock::now();
        bool ok = SH_Utils::producePhongImageSequence({1}, "bench", 128, (cache / "DiffuseCrosses.tif").string(), false,
                                                      1.0f);
        auto middle = Clock::now();
        ok = ok && SH_Utils::producePhongImageSequence({3000, 1000, 270, 90, 30, 10}, "bench", 256,
                                                       (cache / "Specular.tif").string(), true, 1.0f);
        auto end = Clock::now();
        if (!ok) {
            std::fprintf(stderr, "the previews failed\n");
            return 1;
        }
        total.add(seconds(start, end));
        diffuse.add(seconds(start, middle));
        specular.add(seconds(middle, end));

        const std::filesystem::path reference = root / ("reference" + std::to_string(r));
        SHRMFolders::setDefault({database.string(), reference.string()});
        SHRMManagerBase manager;
        manager.m_nLightOrder = 100;
        start = Clock::now();
        ok = manager.Environment2SHCoeffs("bench");
        light.add(seconds(start, Clock::now()));
        if (!ok)
            return 1;
    }
    std::printf("first opening of a %d x %d environment, %d rounds (seconds)\n", kWidth, kHeight, kRounds);
    std::printf("%-44s %10s %10s\n", "", "median", "min");
    std::printf("%-44s %10.3f %10.3f\n", "all: light, 7 Phong SHRMs, 2 previews", total.median(), total.min());
    std::printf("%-44s %10.3f %10.3f\n", "  of which DiffuseCrosses.tif (with light)", diffuse.median(), diffuse.min());
    std::printf("%-44s %10.3f %10.3f\n", "  of which Specular.tif", specular.median(), specular.min());
    std::printf("%-44s %10.3f %10.3f\n", "reference: light projection alone", light.median(), light.min());
    std::printf("%-44s %10.2f %10.2f\n", "ratio all / reference", total.median() / light.median(),
                total.min() / light.min());
    // Later rounds reuse the rotation table the first one parsed, as later openings of a session do.
    std::printf("%-44s %10.3f\n", "first round alone (parses the rotation table)", total.values.front());
    std::printf("goal: all under 2 s: %s\n", total.median() < 2.0 ? "met" : "missed");
    std::filesystem::remove_all(root);
    return 0;
}
