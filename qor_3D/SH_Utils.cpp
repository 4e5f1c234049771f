/*
 * Renders reflection previews of an environment and writes one TIFF per call. Both producers work
 * on a local manager of their own: they see to it that light coefficients and an SHRM exist, add
 * the SHRM as a map, set exposure and gamma, render the map into its slot of the output bitmap,
 * remove the map and finally write the bitmap. Settings reach the manager through its fields, so
 * they are assigned before the build or load that follows them. A failed build returns before the
 * image is written.
 */
#include "qor_3D/SH_Utils.h"

#include <cstdio>
#include <memory>

#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_3D/SHRMManagerBase.h"
#include "qor_3D/fxDatabase.h"
#include "qor_3D/qorMap.h"
#include "qor_3D/shrmText.h"

namespace {
constexpr float kGamma = 0.45454544f; // 1/2.2

void makeOutput(Bitmap& image, int width, int height)
{
    // Zero filling matters because paste covers only the slots that get an image; a slot whose map
    // could not be added stays zero, alpha included.
    image.setData(width, height, 4, 8, nullptr, true);
    image.setColorType(Bitmap::kColorRGB);
    image.setChannelCount(4);
    if (image.getData())
        image.fill(0);
}

// The numbers of a small text file of the environment; empty when it cannot be read.
std::vector<double> environmentNumbers(const SHRMManagerBase& manager, const std::string& environment,
                                       const std::string& file, size_t count)
{
    const std::string path = manager.m_folders.find("Environments/" + environment + "/" + file);
    if (path.empty())
        return {};
    return SHRMTextReader::readNumbersFromFile(path, count);
}

bool ensureLight(SHRMManagerBase& manager, const std::string& environment)
{
    // An existing light file ends the work here and leaves the order and gains of the manager
    // untouched; they are set only for a fresh computation.
    if (!manager.m_folders.find(fxdb::kEnvironments + environment + "/" + fxdb::kLightFile).empty())
        return true;
    manager.m_nLightOrder = 100;
    manager.m_dEnvGain1 = manager.m_dEnvGain2 = 1.0;
    return manager.Environment2SHCoeffs(environment);
}

// Renders the map for the identity view and pastes its image at (x, y).
void paste(qorMap& map, bool longLat, Bitmap& output, int x, int y)
{
    map.Update(glh::matrix4(), true);
    // The flag and the class of the map must agree: on a mismatch the cast gives null and nothing
    // is pasted. The returned bitmap is owned here and freed on return.
    auto* strip = dynamic_cast<SHRMLongLatMap*>(&map);
    auto* cube = dynamic_cast<SHRMCubeMap*>(&map);
    std::unique_ptr<Bitmap> image(longLat ? (strip ? strip->GetLongLatForSHRM() : nullptr)
                                          : (cube ? cube->GetCubeCrossForSHRM() : nullptr));
    if (image && output.getData())
        output.copy(x, y, *image, 0, 0, image->getWidth(), image->getHeight());
}

bool write(const SHRMManagerBase& manager, const Bitmap& image, const std::string& output)
{
    // The emptiness test has to come first, since front() is undefined on an empty string.
    std::string path = !output.empty() && output.front() == '/' ? output : manager.m_folders.writePath(output);
    if (path.empty() || !TIFFOutput(path).writeBitmapToFile(image, 1, 72.0f, false)) {
        std::printf("Cannot write %s\n", output.c_str());
        return false;
    }
    return true;
}
} // namespace

void SH_Utils::sequenceSize(int count, int size, bool longLat, int& width, int& height)
{
    // Three exponents at size 64 give 576 x 256 for crosses and 100 x 300 for long-lat slots,
    // where size plays no part.
    width = longLat ? 100 : 3 * size * count;
    height = longLat ? 100 * count : 4 * size;
}

bool SH_Utils::producePhongImageSequence(const std::vector<int>& exponents, const std::string& environment, int size,
                                         const std::string& output, bool longLat, float exposureScale)
{
    SHRMManagerBase manager;
    manager.m_strEnvironment = environment;
    const int count = int(exponents.size());
    int width, height;
    sequenceSize(count, size, longLat, width, height);
    if (width <= 0 || height <= 0) {
        std::printf("Cannot write %s: no exponents to render\n", output.c_str());
        return false;
    }
    Bitmap image;
    makeOutput(image, width, height);
    const int step = longLat ? 100 : 3 * size;
    int offset = 0;
    for (int exponent : exponents) {
        char prefix[32];
        // An int takes at most 11 characters with its sign, so the prefix needs no more than 18
        // bytes including the terminator.
        std::snprintf(prefix, sizeof prefix, "Phong%d_", exponent);
        const std::string name = prefix + environment;
        // An SHRM already found under this name is reused; light and SHRM are built only when it
        // is absent.
        if (manager.m_folders.find("SHRMs/" + name).empty()) {
            if (!ensureLight(manager, environment))
                return false;
            manager.m_bRadialLobe = manager.m_bPhong = manager.m_bLobeCoefficients = true;
            manager.m_nPhongExponent = exponent;
            manager.m_nCubeSize = size;
            if (!manager.BuildSHRM(environment, "", name, !longLat)) {
                std::printf("Cannot create SHRM for Phong BRDF and %s\n", environment.c_str());
                return false;
            }
        }
        manager.m_bLongLat = longLat;
        if (qorMap* map = manager.m_pShrmList->AddMap(name)) {
            std::vector<double> params = environmentNumbers(manager, environment, "crossparams.txt", 2);
            // The file counts only when it yields both numbers, exposure then gamma; otherwise
            // both defaults apply together.
            const float exposure = params.size() == 2 ? float(params[0]) : 5.0f;
            const float gamma = params.size() == 2 ? float(params[1]) : kGamma;
            map->m_dExposure = double(exposure * exposureScale);
            map->m_dGamma = double(gamma);
            paste(*map, longLat, image, longLat ? 0 : offset, longLat ? offset : 0);
            manager.m_pShrmList->RemoveMap(name);
        }
        // Advances even when no map was added, so later exponents keep their places: at size 64
        // the third cross starts at x = 384.
        offset += step;
    }
    return write(manager, image, output);
}

bool SH_Utils::produceEnvFrom1DBRDF(const Bitmap& profile, const std::string& environment, int size,
                                    const std::string& output, bool longLat, float phongExponent, float exposureScale)
{
    SHRMManagerBase manager;
    manager.m_strEnvironment = environment;
    Bitmap image;
    if (longLat)
        makeOutput(image, 100, 100);
    else
        makeOutput(image, 3 * size, 4 * size);
    if (!ensureLight(manager, environment)) {
        std::printf("Need an AngularMap.lsh for the environment %s in order to make 1-D BRDF. Aborting.\n",
                    environment.c_str());
        return false;
    }
    manager.m_bRadialLobe = manager.m_bLobeCoefficients = true;
    manager.m_bPhong = false;
    manager.Set1BRDF(&profile);
    // The cast drops the fraction, so 12.9 becomes 12.
    manager.m_nPhongExponent = int(phongExponent);
    manager.m_nCubeSize = size;
    if (!manager.BuildSHRM(environment, "", "tmp", !longLat)) {
        std::printf("Cannot create SHRM for 1-D BRDF and %s\n", environment.c_str());
        return false;
    }
    manager.m_bLongLat = longLat;
    if (qorMap* map = manager.m_pShrmList->AddMap("tmp")) {
        std::vector<double> params = environmentNumbers(manager, environment, "1D_BRDF_params.txt", 1);
        // This file supplies the exposure alone; gamma is fixed below.
        const float exposure = params.empty() ? 1.0f : float(params[0]);
        map->m_dExposure = double(exposure * exposureScale);
        map->m_dGamma = 0.45454543828964233;
        paste(*map, longLat, image, 0, 0);
        manager.m_pShrmList->RemoveMap("tmp");
    }
    return write(manager, image, output);
}
