// The colour services of the GL image view: source and simulation profiles, the paper-white
// copy of the source profile, transfer curves, the gamut and ink-coverage checks, channel
// colours, the pixel read-out and rendering with the overlay into a file for printing.
#include "qor_viewer/QORImageViewGL.h"

#include "Profiling/lcms_direct.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/OSXServices.h"
#include "foundation/logz.h"
#include "foundation/myXmlDoc.h"
#include "qor_2D/Bitmap.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_tile/DeepFloatPixel.h"
#include "qor_tile/TileRenderer.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageProvider.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

logz& colourLog()
{
    // The log is a function-local static, built at the first call, so it does not depend on the
    // order in which global objects of different files are initialised.
    static logz log("QORImageViewGLColour");
    return log;
}

// The print process's tables hold a curve's levels times 256, full ink at 255 x 256; the
// renderers read a table's 16-bit samples as device values, full ink at 65535. Without the
// rescaling every image drawn through a print process lost 0.4 % of each full ink, which
// lightens the shadows of a profile whose black falls steeply towards full ink.
Bitmap fullScaleProcessTable(const Bitmap& table)
{
    Bitmap scaled(table);
    // Tables with another sample size, or without data, go back unscaled, because the loop below
    // reads 16-bit samples.
    if (scaled.bitsPerSample != 16 || !scaled.data)
        return scaled;
    for (int32_t y = 0; y < scaled.height; ++y) {
        // Rows are found through rowBytes, which may be larger than the samples of a row take up.
        auto* row = reinterpret_cast<uint16_t*>(scaled.data + size_t(y) * size_t(scaled.rowBytes));
        // Adding 32640, half of the divisor 65280 (255 x 256), rounds to nearest: 65280 becomes
        // 65535 and 32640 becomes 32768. The largest input, 65535, still fits 32 bits before the
        // division and gives 65790, which the minimum brings down to 65535.
        for (int32_t i = 0; i < scaled.width * scaled.samplesPerPixel; ++i)
            row[i] = uint16_t(std::min<uint32_t>(65535u, (uint32_t(row[i]) * 65535u + 32640u) / 65280u));
    }
    return scaled;
}

// What the renderer calls while it renders tiles for print: the view's overlay hook, with
// the view handed back as the owner.
void overdrawIntoTile(const std::shared_ptr<void>& object, bool flag, int32_t x, int32_t y, int32_t width,
                      int32_t height, bool offscreen, const float values[6], const float matrix[16])
{
    // A cast back from void is valid only for the pointer type that was put in, so this must stay
    // in step with what renderIntoFile stores in mOverdrawObject. The dynamic_cast then turns away
    // an owner that is not a GL view.
    auto owner = std::static_pointer_cast<qorViewerObject>(object);
    auto* view = dynamic_cast<QORImageViewGL*>(owner.get());
    if (!view || !view->mOverdrawCallback)
        return;
    qorMatrix4 rotation;
    for (int i = 0; i < 16; ++i)
        rotation[size_t(i)] = matrix[i];
    // The six values are, in order, the centring offset x and y, the origin x and y, the zoom and
    // the resolution, as OverdrawCallback takes them.
    view->mOverdrawCallback(owner, flag, x, y, width, height, offscreen, values[0], values[1], values[2], values[3],
                            values[4], values[5], rotation);
}

// The comparison is exact, so "cyan" in lower case does not count as a process name. The read-out
// uses this to decide which channels keep their row at zero.
bool isProcessName(const std::string& name)
{
    static const char* const names[] = {"Cyan",  "CYAN", "Magenta", "MAGENTA", "Yellow", "YELLOW", "Black",
                                        "BLACK", "RED",  "Red",     "GREEN",   "Green",  "BLUE",   "Blue"};
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

} // namespace

// --- Profiles ---

bool QORImageViewGL::setProfileAndSimulationProfile(const std::string& sourcePath, const char* simulationPath,
                                                    int intent)
{
    if (!mImage)
        return false;
    // Simulation path and intent are stored before the context is tried, so they are kept even
    // when this call fails, and setPaperWhite passes them on later.
    mSimulationProfilePath = simulationPath ? simulationPath : "";
    mIntent = intent;
    colourLog().printf("SET PROFILE new=%s\n OLD=%s\n", sourcePath.c_str(), mImage->mProfilePath.c_str());
    if (!makeCurrentFor("setProfileAndSimulationProfile"))
        return false;
    const char* simulation = mSimulationProfilePath.empty() ? nullptr : mSimulationProfilePath.c_str();
    if (!mImage->setProfile(sourcePath, simulation, TileRenderer::rendering_intent(intent))) {
        // A pair the image refuses falls back to the default CMYK profile, absolute.
        const std::string fallback = profileServices::getDefaultCMYKProfilePath();
        // The simulation is dropped here, since it belonged to the refused pair. If the default is
        // refused too, the call fails without asking for a repaint.
        if (!mImage->setProfile(fallback, nullptr, TileRenderer::kAbsoluteColorimetric))
            return false;
    }
    determineScreenToTileResolutionRatio();
    // The background is kept as text, so setting it again lets its colour be worked out under the
    // new profile.
    if (!mBackgroundName.empty())
        setBackground(mBackgroundName);
    setNeedsDisplay();
    return true;
}

// --- Paper white ---

bool QORImageViewGL::hasPaperWhite() const { return !mPaperWhite.mName.empty() && mPaperWhite.mName != "None"; }

// With `apply`, the profile is set again from mSourceProfilePath. The path of the copy is not
// stored there by this class, so a second paper white starts from the same source instead of a
// copy of a copy, and the name "None" brings the plain source back.
void QORImageViewGL::setPaperWhite(const customPaperWhite& paperWhite, bool apply)
{
    mPaperWhite = paperWhite;
    if (apply && mImage && !mSourceProfilePath.empty()) {
        const std::string source = duplicateProfileIfPaper(mSourceProfilePath);
        setProfileAndSimulationProfile(
            source, mSimulationProfilePath.empty() ? nullptr : mSimulationProfilePath.c_str(), mIntent);
    }
}

std::string QORImageViewGL::safeProfileNamePart(const std::string& name)
{
    std::string safe = name;
    for (char& c : safe) {
        // The test works on bytes with fixed ranges, independent of the locale. "../x" becomes
        // "___x", and a character of two UTF-8 bytes becomes two underscores.
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!keep)
            c = '_';
    }
    return safe;
}

std::string QORImageViewGL::duplicateProfileIfPaper(const std::string& path)
{
    // Without a paper white the caller gets its own path back, and likewise when the copy cannot
    // be written, so the result can be handed to the image either way.
    if (!hasPaperWhite())
        return path;
    // The name comes from the server: it must not lead the copy out of the profile's folder.
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot counts as the start of the extension only inside the file name. "/p/Coated.icc" with
    // the name "Warm 1" gives "/p/Coated_Warm_1.icc", while "/p.d/Coated" has its dot in the
    // folder and gives "/p.d/Coated_Warm_1".
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart)
        dot = path.size();
    const std::string copy = path.substr(0, dot) + "_" + safeProfileNamePart(mPaperWhite.mName) + path.substr(dot);
    if (!ApplicationServices::copyFile(copy.c_str(), path.c_str()))
        return path;
    colourLog().printf("PAPER WHITE: duplicating profile to:%s\n", copy.c_str());
    injectPaperWhiteIntoProfile(copy);
    return copy;
}

// This changes the file at `path` itself, so it must be given the private copy and not the shared
// source profile.
void QORImageViewGL::injectPaperWhiteIntoProfile(const std::string& path)
{
    if (!hasPaperWhite())
        return;
    lcms_direct profile;
    if (!profile.read(path.c_str()))
        return;
    if (profile.setWhitePoint(mPaperWhite.mX, mPaperWhite.mY, mPaperWhite.mZ))
        profile.setProfileDesc(path); // writes the profile back to its file
}

// --- Transfer curves and checks ---

bool QORImageViewGL::setTransferCurves(const Bitmap& curves, bool spot)
{
    if (SystemServices::checkOutOfMemory(osWindow()) != 0)
        return false;
    colourLog().printf("setTransferCurves height=%d\n", curves.height);
    TileRenderer* renderer = mImage ? mImage->renderer() : nullptr;
    if (!renderer)
        return false;
    if (!makeCurrentFor("setCMYKTransformMap"))
        return false;
    bool result;
    // Spot curves are passed on as they are and the converted tiles are dropped with them. Process
    // curves are first rescaled to the full 16-bit range.
    if (spot) {
        result = renderer->setSpotTransformMap(curves);
        renderer->deleteOutputCaches();
    } else {
        result = renderer->setCMYKTransformMap(fullScaleProcessTable(curves));
    }
    setNeedsDisplay();
    return result;
}

bool QORImageViewGL::prepareCheckChange(TileRenderer& renderer, const char* operation)
{
    if (!makeCurrentFor(operation))
        return false;
    // Callers test for the image before they come here, since it is used without a check. The
    // caches are dropped with the context already current.
    if (mImage->provider() && mImage->provider()->spp() > 4)
        renderer.deleteOutputCaches();
    return true;
}

void QORImageViewGL::setGamutCheckEnabled(bool enabled)
{
    TileRenderer* renderer = mImage ? mImage->renderer() : nullptr;
    // The order matters: an unchanged setting returns before any cached tile is dropped. The flag
    // is written after the preparation has succeeded, so a call that failed for want of a context
    // can be repeated and is not taken for unchanged.
    if (!renderer || renderer->mGamutCheck == enabled || !prepareCheckChange(*renderer, "setGamutCheckEnabled"))
        return;
    renderer->mGamutCheck = enabled;
    setNeedsDisplay();
}

void QORImageViewGL::setTotalInkCoverageCheckEnabled(bool enabled, float limit)
{
    TileRenderer* renderer = mImage ? mImage->renderer() : nullptr;
    // A new limit counts as a change even while the check stays off, so the stored limit follows
    // the caller.
    if (!renderer || (renderer->mTotalInkCheck == enabled && renderer->mMaxTotalInk == limit) ||
        !prepareCheckChange(*renderer, "setTotalInkCoverageCheckEnabled"))
        return;
    renderer->mTotalInkCheck = enabled;
    renderer->mMaxTotalInk = limit;
    setNeedsDisplay();
}

// --- Channel colours ---

std::vector<QORImageViewGL::ChannelColor> QORImageViewGL::getChannelColors()
{
    std::vector<ChannelColor> colours;
    TileRenderer* renderer = mImage ? mImage->renderer() : nullptr;
    QORImageProvider* provider = mImage ? mImage->provider() : nullptr;
    if (!renderer || !provider)
        return colours;
    if (!makeCurrentContextGL()) {
        std::fprintf(stderr, "*****Cannot Set Current context: getChannelColors\n");
        return colours;
    }
    // The renderer's layout, mask and indices are borrowed for the probes and put back at the end.
    // A return added between the changes and the restoring lines would leave the view showing
    // wrong channels.
    const std::string savedOrder = renderer->mChannelLayout;
    const uint32_t savedMask = renderer->mViewChannels;
    const std::vector<int32_t> savedIndices = renderer->mChannelIndices;
    // The layout's length includes the channels marked ".", so those get a colour entry too and
    // the result stays in step with the layout's positions.
    const int n = savedOrder.empty() ? provider->spp() : int(savedOrder.size());
    if (n <= 0)
        return colours;
    for (size_t i = 0; i < renderer->mChannelIndices.size(); ++i)
        renderer->mChannelIndices[i] = int32_t(i);
    // A channel's colour does not depend on whether it is shown at the moment.
    renderer->setViewChannels(0xFFFFFFFFu);

    // The order the renderer sees while it renders the probe: channels left out stay out,
    // every other one takes the next position.
    std::string neutralOrder = savedOrder;
    // For example, the layout "y.xz" becomes "a.bc".
    char next = 'a';
    for (char& c : neutralOrder)
        if (c != '.')
            c = next++;

    for (int c = 0; c < n; ++c) {
        Bitmap probe;
        probe.setData(n, 1, n, 8, nullptr, true);
        std::fill(probe.data, probe.data + probe.byteCount, uint8_t(0));
        // The probe is one row of n pixels in which pixel c has full ink in channel c and nothing
        // else. With n = 4 and c = 2 the byte set is 2 x 4 + 2 = 10.
        probe.data[size_t(c) * size_t(n) + size_t(c)] = 255;
        probe.colorType = QORImage::colorTypeForSamples(n);
        renderer->setBitmapForTileWithID(probe, "channels");
        renderer->mChannelLayout = neutralOrder;

        auto rgb = std::make_unique<Bitmap>();
        rgb->setData(n, 1, 3, 8, nullptr, true);
        rgb->colorType = n == 4 ? 5 : n > 4 ? 6 : n == 1 ? 1 : 2;
        Bitmap* out = rgb.get();
        renderer->renderTileWithIDIntoBitmap("channels", &out, false);
        renderer->mChannelLayout = savedOrder;
        // The renderer takes the address of the pointer and may put another bitmap there. That one
        // is then owned here and the first is freed.
        if (out != rgb.get())
            rgb.reset(out);

        const int px = n == 1 ? 0 : c;
        const uint8_t* p = rgb->data + size_t(px) * size_t(rgb->bytesPerPixel);
        char css[16], r[32], g[32], b[32];
        std::snprintf(css, sizeof css, "#%02X%02X%02X", p[0], p[1], p[2]);
        std::snprintf(r, sizeof r, "%f", p[0] / 255.0);
        std::snprintf(g, sizeof g, "%f", p[1] / 255.0);
        std::snprintf(b, sizeof b, "%f", p[2] / 255.0);
        colours.push_back({{"CSSColor", css}, {"R", r}, {"G", g}, {"B", b}});
        // Each round uses the same tile name, so the tile is removed before the next channel's
        // probe is set under it.
        renderer->deleteCacheForTileWithID("channels");
    }
    renderer->mChannelIndices = savedIndices;
    renderer->setViewChannels(savedMask);
    return colours;
}

// --- Pixel read-out ---

std::string QORImageViewGL::pixelDataString(const std::vector<std::string>& channelNames,
                                            const std::vector<float>* values, bool described)
{
    std::string ui, lines;
    int width = 0, height = 0;
    // The two lists can differ in length, and the shorter one sets the number of rows.
    const size_t count = values ? std::min(channelNames.size(), values->size()) : 0;
    if (!values) {
        ui = "<textField width='140' text='no pixel data'/>";
        width = 130;
        height = 30;
    } else if (count == 0) {
        ui = "<textField width='140' text='  no channels'/>";
        width = 140;
        height = 30;
    } else {
        width = 120;
        height = 16;
        // The first channel's name decides for the whole pixel whether values are shown as 0..255
        // or as percentages.
        const bool bytes = channelNames[0] == "RED" || channelNames[0] == "Red";
        for (size_t i = 0; i < count; ++i) {
            const float v = (*values)[i];
            // Byte values are cut off, so 0.5 gives 127. Percentages are rounded by the added half
            // percent: 0.376 gives 38 and 0.004 gives 0.
            const int shown = bytes ? int(std::trunc(v * 255)) : int(std::trunc((v + 0.005f) * 100));
            const std::string& name = channelNames[i];
            // A spot channel without ink is left out, which keeps the box short for images with
            // many spots. Process channels stay at zero.
            if (shown == 0 && !isProcessName(name))
                continue;
            const std::string number = std::to_string(shown);
            // Channel names come from files and the server: escaped, they stay attribute text.
            ui += "<textField align='right' width='50' text='" + number + "%'/>";
            ui += "<textField endl='true' text=' " + xmlEscape(name) + "'/>";
            lines += name + "=" + number + "\n";
            height += 12;
            // The box grows with the longest name: 10 characters need 151, while "Cyan" needs 109
            // and leaves the minimum of 120.
            width = std::max(width, int(name.size()) * 7 + 81);
        }
    }
    // The plain form has no text for an unreadable pixel or missing channels; it is simply empty.
    if (!described)
        return lines;
    return "<pixelDesc boxWidth='" + std::to_string(width) + "' boxHeight='" + std::to_string(height) + "'>" + ui +
           "</pixelDesc>";
}

std::string QORImageViewGL::getPixelDataString(int x, int y, bool described)
{
    if (!mImage)
        return {};
    QORImageProvider* provider = mImage->provider();
    const int spp = provider ? provider->spp() : 0;
    std::vector<float> values(size_t(std::max(spp, 0)), 0.0f);
    DeepFloatPixel pixel;
    // The pixel writes into the vector's storage, so the vector must not be resized before the
    // values have been read.
    pixel.values = values.data();
    pixel.count = int32_t(values.size());
    const bool read = spp > 0 && mImage->getPixelAt(x, y, pixel);
    return pixelDataString(mChannelNames, read ? &values : nullptr, described);
}

// --- Rendering for print ---

int QORImageViewGL::failedTilesPercent(int tiles, int done)
{
    if (tiles == 0)
        return 0;
    // Truncation means that 1 undone tile of 200 gives 0, so a result of 0 does not prove that the
    // picture is complete.
    return int(std::trunc(double(tiles - done) / double(tiles) * 100.0));
}

int QORImageViewGL::renderWriteError() const { return mImage ? mImage->renderWriteError() : 0; }

bool QORImageViewGL::renderIntoFile(const std::string& path, int width, int height, int* failedPercent)
{
    TileRenderer* renderer = mImage ? mImage->renderer() : nullptr;
    if (!renderer) {
        colourLog().printf("no image or renderer\n");
        return false;
    }
    // The overlay draws in print geometry only while this rendering runs: whatever way it
    // ends, the viewport is put back.
    struct PrintViewport {
        PrintViewport(int width, int height)
        {
            qorLayerWidget::sRendering4PrintViewport = {0, 0, double(height), double(width)};
        }
        ~PrintViewport() { qorLayerWidget::sRendering4PrintViewport = {0, 0, 0, 0}; }
        PrintViewport(const PrintViewport&) = delete;
        PrintViewport& operator=(const PrintViewport&) = delete;
    } printViewport(width, height);

    if (!makeCurrentFor("renderIntoFile"))
        return false;
    // Clearing the hook also releases the renderer's shared pointer to the view. The view owns the
    // image and its renderer, so keeping it would form a cycle and the view would not be freed.
    struct OverlayHook {
        TileRenderer* renderer;
        ~OverlayHook()
        {
            renderer->mOverdrawCallback = nullptr;
            renderer->mOverdrawObject.reset();
        }
    } hook{renderer};
    if (mOverdrawCallback) {
        // A view that no shared pointer holds yields nothing here, and the file is then rendered
        // without the overlay.
        if (auto self = weak_from_this().lock()) {
            renderer->mOverdrawObject = std::static_pointer_cast<void>(self);
            renderer->mOverdrawCallback = &overdrawIntoTile;
        }
    }

    int32_t tiles = 0, missing = 0;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    const bool rendered = mImage->renderIntoFile(path, width, height, &tiles, &missing);
    glPopAttrib();
    // Without tiles the caller's value is left untouched, so it should be initialised before the
    // call.
    if (failedPercent && tiles != 0)
        *failedPercent = failedTilesPercent(tiles, tiles - missing);

    if (!rendered && mFailedTilesRecovery) {
        if (QORImageProvider* provider = mImage->provider()) {
            if (const auto* failed = provider->getFailedTiles(); failed && !failed->empty()) {
                colourLog().printf("Handling failed tiles in QORImageViewGL::renderIntoFile, left=%d out of %d\n",
                                   int(missing), int(tiles));
                // The owner is held weakly and may be gone by now, in which case the recovery
                // function receives an empty pointer.
                mFailedTilesRecovery(mFailedTilesOwner.lock(), *failed, -1);
            }
        }
    }
    if (qorOSWindow* window = osWindow())
        window->updateNow();
    return rendered;
}
