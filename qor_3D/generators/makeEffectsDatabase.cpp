// Build-time generator of the shipped effects database of the 3-D preview, all our own content:
// - "Objects/Bottle/model.obj" and "model.mtl": a lathe bottle (body, shoulder, neck) with texture
//   coordinates and normals, in two groups ("Glass" and the label band "Label") sharing the
//   material "bottle";
// - "Environments/Office" and "Environments/Studio": 1024 x 512 panoramas ("Environment.tiff",
//   16-bit RGB) of a dim room with a few bright windows or soft boxes, with "tunefx.txt" and the
//   maps made from them with the preview's own producers: the light file "AngularMap.lsh", the
//   diffuse cube cross "DiffuseCrosses.tiff" and the glossy strips "Specular.tif", so that a
//   first opening builds nothing;
// - "Finishes/Foil/params.txt", "Finishes/Gloss/params.txt";
// - "Papers/Default_Paper/special.tif": the paper's intensity map;
// - "Labels/FxLabel": a small CMYK label "Image.tif" with "texscale.txt" (the build copies the
//   press profile beside it as "PrinterProfile.icc").
// The radial rotation table "Cache/dphongmat.out" must already be in the database; the
// reflection maps built on the way go to the scratch folder, which is removed.
// Usage: makeEffectsDatabase <database folder> <scratch folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_3D/SHRMManagerBase.h"
#include "qor_3D/SH_Utils.h"
#include "qor_3D/fxDatabase.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The order of the shipped light files. The work of the light analysis and of every reflection
// map grows with its square; 40 keeps the sharpest shipped highlight (Phong 3000) crisp enough
// for the preview's 100 x 100 strips at a small part of the build time of order 100.
constexpr int kLightOrder = 40;

bool writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "makeEffectsDatabase: cannot write %s\n", path.c_str());
    return ok;
}

bool writeTIFF(const fs::path& path, const Bitmap& image)
{
    fs::create_directories(path.parent_path());
    if (TIFFOutput(path.string()).writeBitmapToFile(image, 5, 72.0f, false))
        return true;
    std::fprintf(stderr, "makeEffectsDatabase: cannot write %s\n", path.c_str());
    return false;
}

// A new image of the given size, samples, depth and colour type, its rows for the caller
// to fill.
void shapeImage(Bitmap& image, int width, int height, int samples, uint32_t bits, uint32_t colorType)
{
    image.setData(width, height, samples, bits, nullptr, true);
    image.setColorType(colorType);
    image.setChannelCount(samples);
}

uint8_t* rowOf(Bitmap& image, int y) { return image.getData() + size_t(y) * size_t(image.getRowBytes()); }

// ---- the bottle

// The bottle's radius at height y (-1 at the foot, 1 at the mouth).
double bottleRadius(double y)
{
    if (y < 0.25)
        return 0.42;
    if (y < 0.65) {
        const double s = (y - 0.25) / 0.4;
        return 0.42 + (0.14 - 0.42) * (0.5 - 0.5 * std::cos(kPi * s));
    }
    return 0.14;
}

bool writeBottle(const fs::path& folder)
{
    constexpr int kSegments = 32, kRows = 24;
    constexpr double kLabelBottom = -0.7, kLabelTop = 0.1;
    std::string obj = "# Lathe bottle of the 3-D preview\nmtllib model.mtl\n";
    char line[160];
    std::vector<double> heights;
    for (int i = 0; i <= kRows; ++i)
        heights.push_back(-1.0 + 2.0 * i / kRows);
    // The label band's edges are rows of their own.
    heights.push_back(kLabelBottom);
    heights.push_back(kLabelTop);
    std::sort(heights.begin(), heights.end());
    heights.erase(
        std::unique(heights.begin(), heights.end(), [](double a, double b) { return std::fabs(a - b) < 1e-9; }),
        heights.end());
    const int rows = int(heights.size());
    for (double y : heights)
        for (int j = 0; j <= kSegments; ++j) {
            const double a = 2.0 * kPi * j / kSegments, r = bottleRadius(y);
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", r * std::cos(a), y, -r * std::sin(a));
            obj += line;
        }
    for (double y : heights)
        for (int j = 0; j <= kSegments; ++j) {
            std::snprintf(line, sizeof line, "vt %.6f %.6f\n", double(j) / kSegments, (y + 1.0) / 2.0);
            obj += line;
        }
    for (double y : heights)
        for (int j = 0; j <= kSegments; ++j) {
            const double a = 2.0 * kPi * j / kSegments, h = 1e-3;
            const double slope = (bottleRadius(y + h) - bottleRadius(y - h)) / (2 * h);
            const double ny = -slope, length = std::sqrt(1.0 + ny * ny);
            std::snprintf(line, sizeof line, "vn %.6f %.6f %.6f\n", std::cos(a) / length, ny / length,
                          -std::sin(a) / length);
            obj += line;
        }
    auto index = [&](int row, int column) { return row * (kSegments + 1) + column + 1; };
    auto faces = [&](bool label) {
        for (int i = 0; i + 1 < rows; ++i) {
            const double middle = (heights[size_t(i)] + heights[size_t(i) + 1]) / 2.0;
            if ((middle > kLabelBottom && middle < kLabelTop) != label)
                continue;
            for (int j = 0; j < kSegments; ++j) {
                const int a = index(i, j), b = index(i, j + 1), c = index(i + 1, j + 1), d = index(i + 1, j);
                std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c,
                              d, d, d);
                obj += line;
            }
        }
    };
    obj += "g Glass\nusemtl bottle\n";
    faces(false);
    obj += "g Label\nusemtl bottle\n";
    faces(true);
    const std::string mtl = "# Material of the lathe bottle\nnewmtl bottle\nNs 256\nKa 0.2 0.2 0.2\n"
                            "Kd 0.8 0.8 0.8\nKs 0.5 0.5 0.5\n";
    return writeText(folder / "model.obj", obj) && writeText(folder / "model.mtl", mtl);
}

// ---- environments

struct Window {
    double u0, u1, v0, v1; // longitude and latitude span, fractions of the panorama
    double r, g, b;
};

bool writeEnvironment(const fs::path& folder, double floor, double ceiling, const std::vector<Window>& windows)
{
    constexpr int kWidth = 1024, kHeight = 512;
    Bitmap image;
    shapeImage(image, kWidth, kHeight, 3, 16, Bitmap::kColorRGB);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(rowOf(image, y));
        const double v = (y + 0.5) / kHeight;
        for (int x = 0; x < kWidth; ++x) {
            const double u = (x + 0.5) / kWidth;
            double rgb[3];
            const double base = ceiling + (floor - ceiling) * v;
            rgb[0] = base * 1.02;
            rgb[1] = base;
            rgb[2] = base * 0.95;
            for (const Window& w : windows)
                if (u >= w.u0 && u < w.u1 && v >= w.v0 && v < w.v1) {
                    rgb[0] = w.r;
                    rgb[1] = w.g;
                    rgb[2] = w.b;
                }
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = uint16_t(std::lround(std::clamp(rgb[c], 0.0, 1.0) * 65535.0));
        }
    }
    return writeTIFF(folder / fxdb::kEnvironmentImage, image);
}

// The light file and the two maps of an environment, made with the preview's producers. The
// light file is written below the scratch (cache) root and moved into the environment folder.
bool makeEnvironmentMaps(const fs::path& database, const fs::path& scratch, const std::string& name)
{
    const fs::path folder = database / fxdb::kEnvironments / name;
    {
        SHRMManagerBase manager;
        manager.m_nLightOrder = kLightOrder;
        manager.m_dEnvGain1 = manager.m_dEnvGain2 = 1.0;
        if (!manager.Environment2SHCoeffs(name)) {
            std::fprintf(stderr, "makeEffectsDatabase: no light file for %s\n", name.c_str());
            return false;
        }
    }
    const fs::path made = scratch / fxdb::kEnvironments / name / fxdb::kLightFile;
    std::error_code error;
    fs::copy_file(made, folder / fxdb::kLightFile, fs::copy_options::overwrite_existing, error);
    if (error) {
        std::fprintf(stderr, "makeEffectsDatabase: cannot copy %s\n", made.c_str());
        return false;
    }
    return SH_Utils::producePhongImageSequence({1}, name, 128, (folder / fxdb::kDiffuseCrosses).string(), false,
                                               1.0f) &&
           SH_Utils::producePhongImageSequence({3000, 1000, 270, 90, 30, 10}, name, 256,
                                               (folder / fxdb::kSpecularMap).string(), true, 1.0f);
}

// ---- papers, finishes, label

bool writePaper(const fs::path& folder)
{
    constexpr int kSide = 256;
    Bitmap image;
    shapeImage(image, kSide, kSide, 1, 8, Bitmap::kColorGray);
    // A faint, even paper grain around a bright intensity.
    uint32_t state = 12345;
    for (int y = 0; y < kSide; ++y) {
        uint8_t* row = rowOf(image, y);
        for (int x = 0; x < kSide; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = uint8_t(224 + (state >> 28));
        }
    }
    return writeTIFF(folder / fxdb::kSpecialMap, image);
}

bool writeLabel(const fs::path& folder)
{
    constexpr int kWidth = 256, kHeight = 128;
    Bitmap image;
    shapeImage(image, kWidth, kHeight, 4, 8, Bitmap::kColorCMYK);
    // Four process-colour bars over a light tint, and a black rule along the bottom.
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = rowOf(image, y);
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = row + 4 * x;
            p[0] = p[1] = p[2] = 12;
            p[3] = 0;
            if (y >= 24 && y < 88)
                p[x * 4 / kWidth] = 255;
            if (y >= 104 && y < 112)
                p[3] = 255;
        }
    }
    return writeTIFF(folder / fxdb::kLabelImage, image) && writeText(folder / fxdb::kTexScaleFile, "1 1 0 0\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <database folder> <scratch folder>\n", argv[0]);
        return 2;
    }
    const fs::path database = argv[1], scratch = argv[2];
    std::error_code error;
    fs::remove_all(scratch, error);
    fs::create_directories(scratch);
    SHRMFolders::setDefault({database.string(), scratch.string()});

    const fs::path environments = database / fxdb::kEnvironments;
    bool ok = writeBottle(database / fxdb::kObjects / "Bottle");
    ok = ok && writeEnvironment(environments / "Office", 0.18, 0.32,
                                {{0.10, 0.22, 0.28, 0.46, 1.0, 1.0, 0.97},
                                 {0.36, 0.48, 0.28, 0.46, 1.0, 1.0, 0.97},
                                 {0.70, 0.76, 0.05, 0.12, 0.9, 0.92, 1.0}});
    ok = ok && writeText(environments / "Office" / fxdb::kTuneFxFile, "-0.1 2 -0.1 2\n-0.1 2 -0.1 2\n");
    ok = ok && writeEnvironment(environments / "Studio", 0.05, 0.08,
                                {{0.20, 0.30, 0.15, 0.40, 1.0, 0.98, 0.95}, {0.62, 0.70, 0.20, 0.45, 0.8, 0.85, 1.0}});
    ok = ok && writeText(environments / "Studio" / fxdb::kTuneFxFile, "-0.1 2 -0.1 2\n-0.05 2.5 -0.05 2.5\n");
    ok = ok && makeEnvironmentMaps(database, scratch, "Office") && makeEnvironmentMaps(database, scratch, "Studio");
    ok = ok && writeText(database / fxdb::kFinishes / "Foil" / fxdb::kParamsFile, "Foil 1 1\n1 0.6 0.8\n");
    ok = ok && writeText(database / fxdb::kFinishes / "Gloss" / fxdb::kParamsFile, "Gloss 1 1\n1 0.8 0.5\n");
    ok = ok && writePaper(database / fxdb::kPapers / fxdb::kDefaultPaper);
    ok = ok && writeLabel(database / fxdb::kLabels / fxdb::kFrontLabel);
    fs::remove_all(scratch, error);
    return ok ? 0 : 1;
}
