// The first opening of a new environment: a generated 1024 x 512 panorama projected onto
// spherical harmonics to order 100 and its light file written, as the viewer does on the main
// thread (the aim is under 1 s). Printed beside a reference run: reading the same panorama and
// resampling it into the angular map, the work no projection can avoid.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "panoramaBench.h"
#include "qor_3D/SHRMManagerBase.h"

#include <unistd.h>

namespace {
constexpr int kWidth = 1024;
constexpr int kHeight = 512;
constexpr int kOrder = 100;
constexpr int kRounds = 5;

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

} // namespace

int main()
{
    char pattern[] = "/tmp/lumivane_shrmlight_benchXXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    std::filesystem::path root = pattern;
    if (!bench::writePanorama(root / "database" / "Environments" / "bench", kWidth, kHeight)) {
        std::fprintf(stderr, "cannot write the panorama\n");
        return 1;
    }
    SHRMFolders::setDefault({(root / "database").string(), (root / "cache").string()});
    double project = 1e30, read = 1e30;
    for (int r = 0; r < kRounds; ++r) {
        {
            SHRMManagerBase manager;
            manager.m_nLightOrder = kOrder;
            auto start = Clock::now();
            bool ok = manager.Environment2SHCoeffs("bench");
            project = std::min(project, seconds(start, Clock::now()));
            if (!ok) {
                std::fprintf(stderr, "the projection failed\n");
                return 1;
            }
        }
        {
            SHRMManagerBase manager;
            auto start = Clock::now();
            manager.ReadEnvironment("bench");
            std::vector<double> angular[3];
            manager.CreateAngmapFromLonglat(angular, manager.m_envPlanes, manager.m_nMaxTheta, manager.m_nMaxTheta,
                                            manager.m_nMaxPhi);
            read = std::min(read, seconds(start, Clock::now()));
        }
    }
    std::printf("light projection %dx%d to order %d with its light file: %.3f s (aim: under 1 s)\n", kWidth, kHeight,
                kOrder, project);
    std::printf("reference, panorama read and resampled alone: %.3f s; ratio %.2f\n", read, project / read);
    std::filesystem::remove_all(root);
    return 0;
}
