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

#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_3D/SHRMManagerBase.h"

#include <unistd.h>

namespace {
constexpr int kWidth = 1024;
constexpr int kHeight = 512;
constexpr int kOrder = 100;
constexpr int kRounds = 5;

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// A sky over a ground with a bright sun: smooth gradients and one sharp feature.
bool writePanorama(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    Bitmap image;
    image.setData(kWidth, kHeight, 3, 32, nullptr, true);
    image.setColorType(Bitmap::kColorRGB);
    image.setChannelCount(3);
    for (int y = 0; y < kHeight; ++y) {
        float* row = reinterpret_cast<float*>(image.getData() + size_t(y) * image.getRowBytes());
        for (int x = 0; x < kWidth; ++x) {
            double lat = (0.5 - (y + 0.5) / kHeight) * M_PI, lon = ((x + 0.5) / kWidth - 0.5) * 2 * M_PI;
            double sky = lat > 0 ? 0.4 + 0.6 * std::sin(lat) : 0.15;
            double sun = std::exp(-((lat - 0.6) * (lat - 0.6) + (lon - 1.0) * (lon - 1.0)) * 400) * 50;
            row[3 * x] = float(sky * 0.8 + sun);
            row[3 * x + 1] = float(sky * 0.9 + sun);
            row[3 * x + 2] = float(sky + sun * 0.9);
        }
    }
    return TIFFOutput((folder / "Environment.tiff").string()).writeBitmapToFile(image, 1, 72, false);
}
} // namespace

int main()
{
    char pattern[] = "/tmp/lumivane_shrmlight_benchXXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    std::filesystem::path root = pattern;
    if (!writePanorama(root / "database" / "Environments" / "bench")) {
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
