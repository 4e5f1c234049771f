// Cost of the colour-management layer: an 8-bit CMYK image converted to display RGB
// through the forwarding functions against Little CMS called directly with the same
// transform on the same buffer. Prints both times and their ratio.
#include <lcms2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "Profiling/commonCMS.h"
#include "foundation/logz.h"

extern logz gLcmsLog;

namespace {

constexpr size_t kPixels = 2'000'000;
constexpr int kRounds = 10;
const char* const kCMYKProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

} // namespace

int main()
{
    gLcmsLog.mEnabled = false;
    // The image: 8-bit CMYK pixels, widened to the layer's colour slots.
    std::mt19937 random(1234);
    std::vector<uint8_t> image(kPixels * 4);
    for (uint8_t& v : image)
        v = static_cast<uint8_t>(random());
    std::vector<CMColor> source(kPixels);
    for (size_t i = 0; i < kPixels; ++i)
        for (int c = 0; c < 4; ++c)
            source[i].w[c] = static_cast<uint16_t>(image[4 * i + c] * 257);

    CMProfileRef cmyk = nullptr;
    if (commonOpenProfilePath(kCMYKProfile, &cmyk) != 0) {
        std::fprintf(stderr, "cannot open %s\n", kCMYKProfile);
        return 1;
    }
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    CMProfileRef display = gCMS.lcms_WrapProfile(srgb);
    cmsCloseProfile(srgb);
    const NCMConcatProfilePair set(cmyk, display);
    CMWorldRef world = nullptr;
    if (commonNCWConcatColorWorld(&world, &set.head, nullptr, nullptr) != 0 || !world) {
        std::fprintf(stderr, "no colour world\n");
        return 1;
    }

    // Alternating rounds, best of each, so that both see the same machine state.
    std::vector<CMColor> buffer(kPixels);
    double layer = 1e9, direct = 1e9;
    auto timeLayer = [&] {
        buffer = source;
        const auto t0 = std::chrono::steady_clock::now();
        commonCWMatchColors(world, buffer.data(), static_cast<uint32_t>(kPixels));
        layer = std::min(layer, seconds(std::chrono::steady_clock::now() - t0));
    };
    auto timeDirect = [&] {
        buffer = source;
        const auto t0 = std::chrono::steady_clock::now();
        cmsDoTransform(world, buffer.data(), buffer.data(), static_cast<cmsUInt32Number>(kPixels));
        direct = std::min(direct, seconds(std::chrono::steady_clock::now() - t0));
    };
    for (int round = 0; round < kRounds; ++round) {
        // Each goes first in half of the rounds.
        if (round % 2) {
            timeLayer();
            timeDirect();
        } else {
            timeDirect();
            timeLayer();
        }
    }
    std::printf("CMYK -> display RGB, %zu pixels (best of %d)\n", kPixels, kRounds);
    std::printf("  through the layer (commonCWMatchColors): %8.2f ms\n", layer * 1e3);
    std::printf("  direct cmsDoTransform, same transform:   %8.2f ms\n", direct * 1e3);
    std::printf("  ratio layer / direct: %.3f (%+.1f %%)\n", layer / direct, (layer / direct - 1.0) * 100.0);

    commonCWDisposeColorWorld(world);
    commonCMCloseProfile(cmyk);
    commonCMCloseProfile(display);
    return 0;
}
