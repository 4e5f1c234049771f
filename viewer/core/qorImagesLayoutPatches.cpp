// Measurement patches on the layout: the patch value the measurement code sets, its
// display colour (a spot ink or a CMYK mix rendered through the selected image's own tile
// renderer, a Lab colour through the display profile), and the flat patch painted over
// an image cell, published in gPATCH_COLORS for the calibration and sensor code.
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorDesktopViewSetup.h"
#include "viewer/core/qorImg.h"
#include "qor_overdraw/clipSpaceDrawing.h"

#include "Profiling/xyz.h"
#include "QOR_Instruments/measurementsSet.h"
#include "foundation/logz.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/PixelAccess.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_tile/SpotColor.h"
#include "qor_tile/TileRenderer.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageProvider.h"

#include <GL/gl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

logz gPatchLog("layoutPatches");

// The tile id under which a patch pixel is handed to the renderer.
constexpr const char* kPatchTileID = "cmykPatch";

// One pixel of ink values rendered by the selected image's tile renderer, the way that
// image would show the same values: every present channel switched on, the channels in
// their natural order. `fill` writes the input raster for the channel count n and answers
// false when there is nothing to render. Zeros without a selected image, view, proof image
// or renderer.
qorVector3 renderInkPixel(const std::shared_ptr<qorImg>& img,
                          const std::function<bool(TileRenderer&, int32_t, Bitmap&)>& fill)
{
    QORImage* image = img && img->mView ? img->getImage() : nullptr;
    TileRenderer* renderer = image ? image->renderer() : nullptr;
    if (!renderer)
        return {0, 0, 0};
    const std::string savedPattern = renderer->mChannelLayout;
    const std::string savedPatternCopy = renderer->mChannelLayoutCopy;
    const int32_t n = !savedPattern.empty()          ? int32_t(savedPattern.size())
                      : image->provider() != nullptr ? image->provider()->spp()
                                                     : 0;
    Bitmap input;
    if (n <= 0 || !fill(*renderer, n, input))
        return {0, 0, 0};

    // The channel state the patch changes is put back afterwards, so the image renders as
    // before once measuring is over.
    const uint32_t savedMask = renderer->mViewChannels;
    const std::vector<int32_t> savedIndices = renderer->mChannelIndices;
    for (size_t i = 0; i < renderer->mChannelIndices.size(); ++i)
        renderer->mChannelIndices[i] = int32_t(i);
    renderer->setViewChannels(0xFFFFFFFFu);

    renderer->deleteCacheForTileWithID(kPatchTileID);
    renderer->setBitmapForTileWithID(input, kPatchTileID);

    auto output = std::make_unique<Bitmap>();
    output->setData(1, 1, 3, 8, nullptr, true);
    std::fill(output->data, output->data + output->byteCount, uint8_t(0));
    output->colorType = 2;

    std::string allOn = savedPattern;
    char next = 'a';
    for (char& c : allOn)
        if (c != '.')
            c = next++;
    renderer->mChannelLayout = allOn;
    renderer->mChannelLayoutCopy = allOn;
    Bitmap* rendered = output.get();
    if (!renderer->renderTileWithIDIntoBitmap(kPatchTileID, &rendered, false))
        gPatchLog.printf("patch pixel not rendered\n");
    if (rendered != output.get())
        output.reset(rendered);
    // Dropped while the view is still the one it was rendered under: converted copies are
    // kept under the tile id and the shown channels.
    renderer->deleteCacheForTileWithID(kPatchTileID);
    renderer->mChannelLayout = savedPattern;
    renderer->mChannelLayoutCopy = savedPatternCopy;
    renderer->mChannelIndices = savedIndices;
    renderer->setViewChannels(savedMask);

    const uint8_t* p = output->data;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

bool isSet(float component) { return component != -1.0f; }

} // namespace

void qorImagesLayout::setLAB_PatchRenderValue(const qorVector3& lab, const qorVector4& cmyk, const std::string& name)
{
    mPatchLab = lab;
    mPatchCMYK = cmyk;
    mPatchSpot = name;
}

bool qorImagesLayout::hasLabPatchValue() const
{
    return isSet(mPatchLab.x) || isSet(mPatchLab.y) || isSet(mPatchLab.z);
}

qorVector3 qorImagesLayout::transform_Spot_Patch()
{
    const std::string spot = mPatchSpot;
    return renderInkPixel(selectedImg(), [&spot](TileRenderer& renderer, int32_t n, Bitmap& input) {
        const auto& names = renderer.mChannelNames;
        const auto found = std::find(names.begin(), names.end(), spot);
        const int32_t channel = int32_t(found - names.begin());
        // A name past the pixel's channels has no ink to show either.
        if (found == names.end() || channel >= n)
            return false;
        input.setData(1, 1, n, 8, nullptr, true);
        std::fill(input.data, input.data + input.byteCount, uint8_t(0));
        input.data[channel] = 255;
        input.colorType = 6;
        return true;
    });
}

qorVector3 qorImagesLayout::transform_CMYK_Patch()
{
    const qorVector4 cmyk = mPatchCMYK;
    return renderInkPixel(selectedImg(), [&cmyk](TileRenderer&, int32_t n, Bitmap& input) {
        // Fewer than four channels: an RGB or grey proof has no inks to mix.
        if (n <= 3)
            return false;
        input.setData(1, 1, 4, 8, nullptr, true);
        const float percent[4] = {cmyk.x, cmyk.y, cmyk.z, cmyk.w};
        for (int i = 0; i < 4; ++i)
            input.data[i] = uint8_t(std::clamp(percent[i] * 2.55f, 0.0f, 255.0f));
        input.colorType = 5;
        return true;
    });
}

bool qorImagesLayout::Utils_LAB2RGB(const qorVector3& lab, qorVector3& rgb)
{
    XYZCol xyz{};
    Lab2XYZ(LABCol{lab.x, lab.y, lab.z}, &xyz);
    std::unique_ptr<SpotColor> engine;
    try {
        engine = std::make_unique<SpotColor>();
    } catch (const CannotInitializeCMMException&) {
        gPatchLog.printf("no colour engine for the Lab patch\n");
        return false;
    }
    Bitmap* table = engine->getRGB2RGBLut(nullptr);
    const float* matrix = engine->getXYZ2RGBMatrix(nullptr);
    if (!table || !matrix)
        return false;
    PixelAccessNearestNeighbor access(*table, 0);
    const float values[3] = {xyz.X, xyz.Y, xyz.Z};
    return SpotColor_getDeviceRGBForXYZ(engine.get(), matrix, &access, values, rgb.x, rgb.y, rgb.z);
}

void qorImagesLayout::paintGL_LAB_Patch()
{
    qorVector3 rgb{0, 0, 0};
    if (!mPatchSpot.empty())
        rgb = transform_Spot_Patch();
    else if (isSet(mPatchCMYK.x) || isSet(mPatchCMYK.y) || isSet(mPatchCMYK.z) || isSet(mPatchCMYK.w))
        rgb = transform_CMYK_Patch();
    else
        Utils_LAB2RGB(mPatchLab, rgb);
    gPATCH_COLORS[0] = rgb.x * 255.0f;
    gPATCH_COLORS[1] = rgb.y * 255.0f;
    gPATCH_COLORS[2] = rgb.z * 255.0f;

    // One quad over the current viewport, whatever the view left in the matrices.
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    GLCOLOR3(rgb.x, rgb.y, rgb.z);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    coverViewport();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();

    paintOverdraw();
}
