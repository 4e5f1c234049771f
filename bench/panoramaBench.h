// The environment the benchmarks of the 3-D preview open for the first time: a generated
// panorama, as a new environment brings it.
#pragma once

#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFOutput.h"

#include <cmath>
#include <cstddef>
#include <filesystem>

namespace bench {

// The panorama "Environment.tiff" of `width` x `height` in `folder`: a sky over a ground with
// a bright sun, smooth gradients and one sharp feature.
inline bool writePanorama(const std::filesystem::path& folder, int width, int height)
{
    std::filesystem::create_directories(folder);
    Bitmap image;
    image.setData(width, height, 3, 32, nullptr, true);
    image.setColorType(Bitmap::kColorRGB);
    image.setChannelCount(3);
    for (int y = 0; y < height; ++y) {
        float* row = reinterpret_cast<float*>(image.getData() + size_t(y) * image.getRowBytes());
        for (int x = 0; x < width; ++x) {
            double lat = (0.5 - (y + 0.5) / height) * M_PI, lon = ((x + 0.5) / width - 0.5) * 2 * M_PI;
            double sky = lat > 0 ? 0.4 + 0.6 * std::sin(lat) : 0.15;
            double sun = std::exp(-((lat - 0.6) * (lat - 0.6) + (lon - 1.0) * (lon - 1.0)) * 400) * 50;
            row[3 * x] = float(sky * 0.8 + sun);
            row[3 * x + 1] = float(sky * 0.9 + sun);
            row[3 * x + 2] = float(sky + sun * 0.9);
        }
    }
    return TIFFOutput((folder / "Environment.tiff").string()).writeBitmapToFile(image, 1, 72, false);
}

} // namespace bench
