// The object view's decal: the proof image turned into a folder of layer files (one file per
// paint, reused the next time the image is shown in 3-D), the decal built from such a folder
// (colour table, spots, masks), blank paper for the back of a label, the channel records read
// from the image's properties and the choice of the channels the decal shows.
#define GL_GLEXT_PROTOTYPES 1
#include "viewer/core/qorObjectView.h"

#include "app/qorHostedViewer.h"
#include "app/qorViewerInstance.h"
#include "foundation/qorGeometry.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFInput.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_3D/GLHelperFuncs.h"
#include "qor_3D/fxDatabase.h"
#include "qor_tile/TileRenderer.h"
#include "qor_viewer/QORImageProvider.h"
#include "qor_viewer/TIFFTOFProvider.h"
#include "server/qorProofImage.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/tilesCaching.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <lcms2.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

bool readable(const std::string& path) { return !path.empty() && ::access(path.c_str(), R_OK) == 0; }

// Failure comes back as null whether the file can't be read or TIFFInput throws on it, so callers
// test one thing. A caller that passes keep opens it on the same path and can read its fields
// afterwards, as setDecalMap does with inkNames.
std::unique_ptr<Bitmap> readBitmap(const std::string& path, TIFFInput* keep = nullptr)
{
    if (!readable(path))
        return nullptr;
    TIFFInput local(path);
    TIFFInput& input = keep ? *keep : local;
    try {
        return std::unique_ptr<Bitmap>(input.newBitmapRaw(0));
    } catch (const TIFFInputException&) {
        return nullptr;
    }
}

bool writeLayer(const std::string& path, const Bitmap& bitmap)
{
    // The writer replaces the file in one step: a file of the final name is always whole.
    return TIFFOutput(path).writeBitmapToFile(bitmap, 1, 72.0f, false);
}

// Keeps empty parts, because parseDecalChannelsFromText matches its lists by position. "a,,b"
// gives three parts and an empty text gives none.
std::vector<std::string> splitAtCommas(const std::string& text)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ','))
        parts.push_back(part);
    // std::getline reports no last part after a closing comma: "a,b," yields "a" and "b" in the
    // loop, and the empty third part is added here.
    if (!text.empty() && text.back() == ',')
        parts.emplace_back();
    return parts;
}

// The value of NAME="…" in the text; false when the attribute or its closing quote is missing.
bool attribute(const std::string& text, const std::string& name, std::string& value)
{
    const std::string key = name + "=\"";
    const size_t start = text.find(key);
    if (start == std::string::npos)
        return false;
    const size_t from = start + key.size();
    const size_t end = text.find('"', from);
    if (end == std::string::npos)
        return false;
    // For CHANNELFXS="a,b" at the start of the text the key is 12 characters long, so from is 12,
    // end is 15 and the value is a,b. On the failing returns value keeps what it held before.
    value = text.substr(from, end - from);
    return true;
}

// The decal-loading flag is down again however the set-up ends: the painter draws nothing
// while it is up.
struct DecalLoading {
    explicit DecalLoading(uint8_t& flag) : flag(flag) { flag = 1; }
    ~DecalLoading() { flag = 0; }
    uint8_t& flag;
};

} // namespace

// When set, it replaces the choice of provider in newLayerSource, and checkIfLayersExistAlready
// then takes the source as already opened.
std::function<QORImageProvider*(const std::string&)> qorObjectView::sLayerSourceFactory;

// ---- names

std::string qorObjectView::firstWordOf(const std::string& path)
{
    // A missing file and a blank one both give an empty word, so setDecalMap can compare the
    // result without a separate test.
    std::ifstream in(path);
    std::string word;
    if (!(in >> word))
        word.clear();
    return word;
}

std::string qorObjectView::lutIDFor(const std::string& labelFolder)
{
    // One flat file name: the folder's path must not make folders inside the cache.
    return TileRenderer::safeFileNamePart(labelFolder + fxdb::kLutSuffix);
}

// Layer 0 is the image itself, 1 to 4 are the process inks and 5 onwards the spots counted from
// s0, so k = 7 gives Image.s2.tif. setDecalMap and createPaperLayers spell out the same names, so
// a change here has to be made there too.
std::string qorObjectView::layerFilePath(int k) const
{
    static const char* const kProcess[] = {"Cyan", "Magenta", "Yellow", "Black"};
    if (k <= 0)
        return mLayerFolder + "/Image.tif";
    const std::string suffix = k <= 4 ? std::string(kProcess[k - 1]) : "s" + std::to_string(k - 5);
    return mLayerFolder + "/Image." + suffix + ".tif";
}

// ---- the decal

bool qorObjectView::setDecalMap(const std::string& folder)
{
    // The textures deleted and created below belong to this GL context, so it has to be current
    // first.
    makeCurrentContextGL();
    if (!mTileRenderer) {
        std::fputs("No renderer in qorObjectView::setDecalMap\n", stderr);
        return false;
    }
    // The renderer finds the old decal's cache by its ID, so this comes before the ID is cleared.
    // All of the old decal's state goes before the new folder is looked at: "None" thus simply
    // removes the decal, and a folder that can't be read leaves none shown.
    if (!mDecalTileID.empty())
        mTileRenderer->deleteCacheForTileWithID(mDecalTileID.c_str());
    mDecalTileID.clear();
    for (auto* texture : mDecalMasks)
        delete texture;
    mDecalMasks.clear();
    mMaskCoverage.clear();
    mMaskInked.clear();
    mMaskChannels.clear();
    mMaskNames.clear();
    mViewChannels2.clear();
    if (folder == "None")
        return true;
    if (!readable(folder)) {
        std::fprintf(stderr, "No label folder found for %s", folder.c_str());
        return false;
    }
    const std::string imagePath = folder + "/" + fxdb::kLabelImage;
    TIFFInput imageInput(imagePath);
    std::unique_ptr<Bitmap> decal = readBitmap(imagePath, &imageInput);
    if (!decal) {
        std::fprintf(stderr, "Error loading image %s\n", imagePath.c_str());
        return false;
    }
    // Raised once the image has been read, and held through the later returns, including the one
    // for a mask texture that fails.
    const DecalLoading loading(mDecalLoading);

    fxdb::TexScale scale;
    if (!fxdb::readTexScale(folder + "/" + fxdb::kTexScaleFile, scale))
        scale = fxdb::TexScale{};
    mLabelTransform[0] = scale.scaleX, mLabelTransform[1] = scale.scaleY;
    mLabelTransform[2] = scale.offsetX, mLabelTransform[3] = scale.offsetY;

    // The image gives the label its size only while both sides are still 0; a size set earlier
    // stays. A 2000 by 1000 image then gives a ratio of 2, and a height of 0 gives 1 instead of a
    // division by zero.
    if (mLabelSize[0] == 0 && mLabelSize[1] == 0)
        mLabelSize[0] = decal->width, mLabelSize[1] = decal->height;
    const float ratio = mLabelSize[1] ? float(mLabelSize[0]) / float(mLabelSize[1]) : 1.0f;
    forChain([ratio](qorObjectView& v) {
        v.mShapeParams[0] = ratio;
        v.mShapeParams[1] = v.mShapeParams[2] = 1;
    });

    const std::string profile =
        mPrinterProfilePath.empty() ? folder + "/" + fxdb::kPrinterProfile : mPrinterProfilePath;
    const std::string id = lutIDFor(folder);
    const std::string key = TileRenderer::profileMapKey(id, profile, "");
    // The path of the cached colour table. Without a profile map key the label's own ID names the
    // file.
    const std::string table = makeFxCachePath() + "/" + (key.empty() ? id : key) + ".tif";
    const std::string word = fxdb::readProfileWord(folder + "/" + fxdb::kPrinterProfileMd5);
    const int intent = fxdb::isRelativeIntent(word) ? INTENT_RELATIVE_COLORIMETRIC : INTENT_ABSOLUTE_COLORIMETRIC;
    mDecalIntent = intent;
    const std::string lutMd5 = folder + "/" + fxdb::kCmykLutMd5;
    // The word beside the table tells which profile it was made for. When it differs from the
    // folder's present word, both files go before the profile is set below, so that a table of
    // another profile isn't reused.
    if (readable(table) && readable(lutMd5) && firstWordOf(lutMd5) != word) {
        std::remove(table.c_str());
        std::remove(lutMd5.c_str());
    }

    // Four samples are the process inks; a fifth means at least one spot, and then the spots have
    // to be set as well.
    const bool cmykOnly = decal->samplesPerPixel < 5;
    // The word is recorded only when the folder's own profile was accepted. With the default
    // profile it isn't, since that table has nothing to do with this folder. If both fail, the
    // set-up still goes on.
    if (mTileRenderer->setProfileWithPathAndID(profile, intent, id, cmykOnly, nullptr)) {
        fxdb::writeCmykLutMd5(folder, word);
    } else if (!mTileRenderer->setProfileWithPathAndID(mDefaultProfilePath, intent, "Default_XYZ_LUT", cmykOnly,
                                                       nullptr)) {
        std::fputs("Problem setting source profile; even default failed. Won't be able to render.\n", stderr);
    }
    if (!cmykOnly) {
        std::vector<std::string> spots;
        // The first four ink names are the process inks. With Cyan, Magenta, Yellow, Black and
        // Gold, the list holds Gold alone.
        for (size_t i = 4; i < imageInput.inkNames.size(); ++i)
            spots.push_back(imageInput.inkNames[i]);
        const std::string definitions = folder + "/" + fxdb::kSpotDefinitions;
        if (!mTileRenderer->setSpots(definitions, spots, false))
            std::fprintf(stderr, "Problem setting spots using definitions in %s\n", definitions.c_str());
    }
    mTileRenderer->setBitmapForTileWithID(*decal, mLayerName.c_str());

    std::vector<std::unique_ptr<Bitmap>> masks;
    std::vector<int> layers;
    std::vector<std::string> maskNames;
    // Numbers may be missing, so layers keeps the file's number for each entry. With only s0 and
    // s2 present there are two masks, layers is {0, 2}, and their channels are mFirstSpotChannel
    // and mFirstSpotChannel + 2.
    for (int n = 0; n < 16; ++n) {
        std::unique_ptr<Bitmap> mask = readBitmap(folder + "/Image.s" + std::to_string(n) + ".tif");
        if (!mask)
            continue;
        masks.push_back(std::move(mask));
        layers.push_back(n);
        maskNames.push_back(n == 0 ? "&CL 4713 SILVER" : "&s" + std::to_string(n));
        mMaskChannels.push_back(mFirstSpotChannel + n);
    }
    for (size_t i = 0; i < masks.size(); ++i) {
        std::unique_ptr<Bitmap> resized;
        if (i == 0) {
            // A mask file holds its layer alone: its one channel is the layer's.
            const int channel = std::min(layers[i], masks[i]->samplesPerPixel - 1);
            resized.reset(GLHelperFuncs::newBitmapPowerOf2(*masks[i], 8, 1, channel, false));
        }
        // Masks after the first, and a first one for which no resized bitmap came back, are used
        // as read.
        const Bitmap& source = resized ? *resized : *masks[i];
        auto* texture = new glh::tex_object_2D;
        // The texture joins mDecalMasks before it is filled, so on the failing return below it
        // still has an owner and the next call deletes it. The two coverage lists grow in the same
        // step and share its index.
        mDecalMasks.push_back(texture);
        mMaskCoverage.push_back(maskCoverage(source));
        mMaskInked.push_back(maskCoverage(source, 0));
        texture->bind();
        if (GLHelperFuncs::create_texture_from(source, GL_TEXTURE_2D, true, 16) != GL_NO_ERROR) {
            std::fprintf(stderr, "Problem creating texture for mask %s", imagePath.c_str());
            return false;
        }
        texture->parameter(GL_TEXTURE_MIN_FILTER, GLint(GL_LINEAR_MIPMAP_LINEAR));
        texture->parameter(GL_TEXTURE_MAG_FILTER, GLint(GL_LINEAR));
        setAnisotropy(*texture, 8.0f);
        texture->bind();
        texture->parameter(GL_TEXTURE_WRAP_S, GLint(GL_CLAMP_TO_EDGE));
        texture->parameter(GL_TEXTURE_WRAP_T, GLint(GL_CLAMP_TO_EDGE));
    }
    masks.clear();
    decal.reset();
    mMaskNames = maskNames;
    // Needs mDecalMasks filled: with no masks it makes no bump maps.
    setBRDFLayers(folder, maskNames);
    // Set last, because a non-empty ID is what tells setDecalViewChannels that there is a decal to
    // ask the renderer about.
    mDecalTileID = mLayerName;
    return true;
}

// Writes the same file names a converted image has, so that setDecalMap can load blank paper like
// any other folder. The image has four channels without ink, and s0 is the one spot layer.
bool qorObjectView::createPaperLayers()
{
    std::error_code error;
    std::filesystem::create_directories(mLayerFolder, error);
    Bitmap image;
    image.setData(512, 512, 4, 8, nullptr, true);
    image.fill(0);
    writeLayer(mLayerFolder + "/Image.tif", image);
    Bitmap layer;
    layer.setData(512, 512, 1, 8, nullptr, true);
    for (const char* name : {"Cyan", "Magenta", "Yellow", "Black", "s0"}) {
        // The process layers carry no ink while s0 is full everywhere, so its mask covers the
        // whole sheet.
        layer.fill(std::string(name) == "s0" ? 255 : 0);
        writeLayer(mLayerFolder + "/Image." + name + ".tif", layer);
    }
    return true;
}

// ---- the layer files

QORImageProvider* qorObjectView::newLayerSource() const
{
    // The caller owns the provider. The factory comes first, then a provider that recognises the
    // file, and last the tile folder of the selected image, whose name is set only while the
    // layout still exists and has a selection.
    if (sLayerSourceFactory)
        return sLayerSourceFactory(mImageFolder);
    if (QORImageProvider* source = QORImageProvider::newBestProviderForFile(mImageFolder))
        return source;
    // The image item's tile folder, read as the conversion's tiler reads it.
    auto* tiles = new TIFFTOFProvider();
    auto layout = mLayout.lock();
    if (auto image = layout ? layout->selectedImg() : nullptr)
        tiles->setTIFFFolderName(image->mTIFFFolderName);
    return tiles;
}

bool qorObjectView::checkIfLayersExistAlready(int level)
{
    std::unique_ptr<QORImageProvider> source(newLayerSource());
    if (!source)
        return false;
    source->setResourceLocation(mDataFolder);
    if (!sLayerSourceFactory && !source->initWithContentsOfFile(mImageFolder, 0, 0))
        return false;
    source->setLevelIndex(level);
    const int n = source->spp();
    if (n <= 0)
        return false;
    // Counts up to n inclusive, because file 0 is the whole image: six channels need seven files.
    // The conversion writes them in this order, so one that stopped early in a new folder is
    // noticed by its missing last files. Only their presence is tested, not their content.
    for (int k = 0; k <= n; ++k)
        if (::access(layerFilePath(k).c_str(), F_OK) != 0)
            return false;
    return true;
}

bool qorObjectView::startConvertTile2Layers()
{
    deleteTiler();
    auto layout = mLayout.lock();
    auto image = layout ? layout->selectedImg() : nullptr;
    tilesCachingParameters params(image, 0, 0);
    params.mMaxTiles = 200;
    params.mShowOnThumbnail = false;
    createTiler(&params);
    // Comes before startTiling because it may move the provider and the tiler to a smaller level.
    checkEnoughMemoryAtLevel();
    startTiling();
    mConversionRunning = 1;
    mConversionStep = 0;
    return true;
}

// Rounds the width up to a multiple of 4, as writeLayerStep does for its bitmap. 1001 by 1000
// pixels with four 8-bit samples count as 1004 columns, or 4,016,000 bytes. The product is formed
// in 64 bits, since large images exceed 32.
uint64_t qorObjectView::wholeImageBytes(int64_t width, int64_t height, int bitsPerSample, int samplesPerPixel)
{
    const uint64_t rounded = uint64_t((width + 3) / 4 * 4);
    return rounded * uint64_t(height) * uint64_t(bitsPerSample) * uint64_t(samplesPerPixel) / 8u;
}

// Moves source to higher level indexes until the whole image stays below kWholeImageLimit, and
// returns the level reached or -1 when even the last one is too big. Width and height are asked
// again on each round because they follow the level. The tiler is kept on the same level.
int qorObjectView::fitLevelToMemory(QORImageProvider& source, tilesCaching* tiler)
{
    for (;;) {
        if (wholeImageBytes(source.imageWidth(), source.imageHeight(), source.bps(), source.spp()) < kWholeImageLimit)
            return source.levelIndex();
        if (source.levelIndex() >= source.levelCount() - 1)
            return -1;
        const int next = source.levelIndex() + 1;
        source.setLevelIndex(next);
        if (tiler)
            tiler->setTileLevel(next);
    }
}

bool qorObjectView::checkEnoughMemoryAtLevel()
{
    if (!mTiler || !mTiler->mProvider)
        return true;
    return fitLevelToMemory(*mTiler->mProvider, mTiler.get()) >= 0;
}

// Writes one file per call: step 0 the image, step k the channel k - 1. The whole image is read
// anew each time, so its memory is held only during a call. With six channels the progress goes
// 10, 16, 33 and so on to 100; a call after the last step writes nothing and returns 0.
int qorObjectView::writeLayerStep(QORImageProvider& source)
{
    const int n = source.spp();
    const int width = source.imageWidth(), height = source.imageHeight(), bits = source.bps();
    if (mConversionStep > n)
        return 0;
    Bitmap whole;
    whole.setData((width + 3) / 4 * 4, height, n, uint32_t(bits), nullptr, true);
    // The columns past the image's width are written too: no ink there.
    whole.fill(0);
    source.readDataForImageInto(whole, 0, uint32_t(height));
    int progress = 0;
    if (mConversionStep == 0) {
        // For 8-bit images with spots, Image.tif keeps just the process inks, as the spots get
        // files of their own. Other images are written with all their channels.
        if (bits == 8 && n > 4) {
            Bitmap process;
            whole.stripSpotChannels(process);
            writeLayer(layerFilePath(0), process);
        } else {
            writeLayer(layerFilePath(0), whole);
        }
        progress = 10;
    } else {
        Bitmap channel;
        whole.extractChannel(channel, mConversionStep - 1);
        writeLayer(layerFilePath(mConversionStep), channel);
        progress = mConversionStep * 100 / n;
    }
    ++mConversionStep;
    return progress;
}

bool qorObjectView::nextConvertTile2Layers()
{
    QORImageProvider* source = mTiler ? mTiler->mProvider.get() : nullptr;
    if (!source)
        return true;
    const int n = source->spp();
    // One small piece of work per call. At step 0 the tiler advances until its phase reaches
    // kPhaseRendered, and only then is the first file written, which moves the step to 1. Six
    // channels take seven writing calls, and the call after them ends the conversion.
    if (mConversionStep == 0) {
        mTiler->next(true);
        if (mTiler->mPhase >= tilesCaching::kPhaseRendered)
            mTiler->updateProgress(writeLayerStep(*source), true, true);
    } else if (mConversionStep <= n) {
        mTiler->updateProgress(writeLayerStep(*source), true, true);
    } else {
        endConvertTile2Layers();
        mPending[4] = 1;
    }
    setNeedsDisplay();
    return true;
}

void qorObjectView::endConvertTile2Layers()
{
    if (mTiler)
        mTiler->endThread();
    mConversionRunning = 0;
}

// ---- channels

bool qorObjectView::parseDecalChannels()
{
    std::ifstream in(mLayerFolder + "/../ImageProperties.xml", std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    return parseDecalChannelsFromText(text.str());
}

bool qorObjectView::parseDecalChannelsFromText(const std::string& text)
{
    std::string value;
    if (!attribute(text, "CHANNELNAMES", value))
        return false;
    const std::vector<std::string> names = splitAtCommas(value);
    // From here the former channels are replaced, so a false return further down still leaves the
    // new names and visibilities in place. Without CHANNELNAMES the old list stays.
    mChannels.assign(names.size(), qorObjectViewChannel{});
    std::shared_ptr<qorProofImage> proof;
    if (auto instance = viewerInstance())
        if (auto hosted = instance->KXGetHostedViewer())
            proof = hosted->currentProofImage();
    for (size_t i = 0; i < names.size(); ++i) {
        mChannels[i].name = names[i];
        if (proof)
            mChannels[i].visible = proof->isChannelHidden(names[i]) ? 0 : 1;
    }
    // The colours in the text serve as a count check only; the values themselves come from
    // mChannelColorSource, and a channel it has none for keeps its default.
    if (!attribute(text, "CHANNELCOLORS", value) || splitAtCommas(value).size() != names.size())
        return false;
    for (size_t i = 0; i < names.size(); ++i)
        if (mChannelColorSource) {
            qorVector3 color{};
            if (mChannelColorSource(int(i), color))
                updateChannelCurrentColor(int(i), color);
        }
    // Effects are optional, so their absence is a success, but a list that is present must have
    // one entry per channel, empty ones included: three channels need two commas.
    if (!attribute(text, "CHANNELFXS", value))
        return true;
    const std::vector<std::string> effects = splitAtCommas(value);
    if (effects.size() != mChannels.size())
        return false;
    for (size_t i = 0; i < effects.size(); ++i)
        mChannels[i].fxName = effects[i];
    return true;
}

// One bit per channel the renderer itself has to show; channels drawn through masks are left out
// unless mViewChannels2 lists them. With mask channel 5, the channels 0, 1 and 5 give 3, and 35
// once 5 is in mViewChannels2. Switching a mask channel alone therefore leaves the key as it was.
uint32_t qorObjectView::decalChannelKey(const std::vector<int>& channels) const
{
    const auto has = [](const std::vector<int>& list, int c) {
        return std::find(list.begin(), list.end(), c) != list.end();
    };
    uint32_t key = 0;
    for (const int c : channels)
        if (!has(mMaskChannels, c) || has(mViewChannels2, c))
            key |= 1u << (unsigned(c) % 32u);
    return key;
}

void qorObjectView::setDecalViewChannels(const std::vector<int>& channels)
{
    if (!mUsesInstanceContext)
        makeCurrentContextGL();
    if (mTileRenderer) {
        const bool held = !mDecalTileID.empty() && mTileRenderer->isTileWithIDCached(mDecalTileID.c_str());
        // An empty list means all channels and has the key ~0. With no decal held the old key is
        // 0, so asking for all channels then reaches the renderer.
        const uint32_t oldKey = held ? (mViewChannels.empty() ? ~0u : decalChannelKey(mViewChannels)) : 0u;
        bool changed = false;
        if (channels.empty()) {
            if (!(oldKey == ~0u && held)) {
                mTileRenderer->setViewChannels(uint32_t(~0u));
                changed = true;
            }
        } else if (decalChannelKey(channels) != oldKey) {
            mTileRenderer->setViewChannels(std::vector<int32_t>(channels.begin(), channels.end()));
            changed = true;
        }
        // Without the suffix, output rendered for other channels is kept under the same ID and
        // would be shown again, so it is dropped.
        if (changed && !mTileRenderer->mViewChannelsSuffixEnabled && !mDecalTileID.empty())
            mTileRenderer->deleteOutputCacheForTileWithID(mDecalTileID.c_str());
    }
    // Stored after the comparison, which needs the former list.
    mViewChannels = channels;
    updateGL();
}
