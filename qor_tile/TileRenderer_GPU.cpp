// The GPU tile renderer: texture caches of source and converted tiles, the look-up-table,
// modulation and paper textures, off-screen conversion through a frame-buffer object, and
// the single-channel profile and the 10-bit dithering frames.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_tile/TileRenderer_GPU.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFInput.h"
#include "qor_3D/GLHelperFuncs.h"
#include "qor_tile/SpectralWeightsLUT.h"
#include "qor_tile/SpotColor.h"
#include "qor_tile/shaderEffect.h"

// Keeps source and converted tiles as GL textures and turns the first into the second by drawing a
// quad through a shader effect into a frame-buffer texture. A source tile enters by
// setBitmapForTileWithID, renderTileWithIDIntoBitmap converts it, and drawTileWithID shows the
// converted texture or, where there is none, draws the source through the effect its profile kind
// calls for. Each tile cache is a map, a use order with the newest key in front and a byte total,
// which takeOut and putIn change together. The set-up calls (profile, spots, transfer maps,
// modulation, paper) make the table textures that the draw methods bind, so they come before
// drawing. The calls work on the current GL context and on state they save and put back around a
// conversion.
int32_t TileRenderer_GPU::desiredTextureBps = -1;

namespace {

// Shared by every renderer: the frame count of the 10-bit dithering.
int32_t gV10FrameCounter = 0;
// A frame's offset is 0, 1 or 2 of these steps. The largest, 2/768, stays below one step of an
// 8-bit sample (1/255), so the dithering shifts a value by less than one displayed level.
constexpr float kDitherStep = 0.0013020834f; // 1/768

// GLU answers null for a code it has no text for, and a null must not reach the %s of the messages
// that print this result.
const char* gluText(uint32_t error)
{
    const GLubyte* text = gluErrorString(error);
    return text ? reinterpret_cast<const char*>(text) : "unknown error";
}

bool hasExtension(const char* name)
{
    // GL answers null here when no context is current, which then reads as the extension being
    // absent.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions && std::strstr(extensions, name) != nullptr;
}

// A 4-sample copy of a table at the given depth.
std::unique_ptr<Bitmap> copyInto4Samples(const Bitmap& source, uint32_t depth)
{
    auto copy = std::make_unique<Bitmap>();
    copy->setData(source.width, source.height, 4, depth, nullptr, true);
    // Cleared before the copy, so that a sample the copy leaves unwritten, such as the fourth of a
    // 3-sample source, is zero and not whatever the memory held.
    std::memset(copy->data, 0, size_t(copy->byteCount));
    copy->copy(source);
    copy->colorType = source.colorType;
    // The copy has 4 samples a pixel whatever the source had, so the source's own channel count
    // has to be carried over by hand for channelsOf to go on giving the right answer.
    copy->channelCount = source.channelCount;
    return copy;
}

// An identity transfer table: `rows` rows of 256 pixels of 8 bits where pixel i holds i
// in all four samples.
Bitmap identityTransferMap(int32_t rows)
{
    // Pixel 37 of each row holds 37, 37, 37, 37, so a look-up by any of the four samples gives
    // back the value it was asked with. The constructor uses one row for the process inks and two
    // for the spots, one row for each group of four.
    Bitmap map;
    map.setData(256, rows, 4, 8, nullptr, true);
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* row = map.data + size_t(y) * size_t(map.rowBytes);
        for (int32_t i = 0; i < 256; ++i)
            for (int c = 0; c < 4; ++c)
                row[4 * i + c] = uint8_t(i);
    }
    return map;
}

// A tile whose channels are stacked in planes has 4 samples a pixel but more channels, so the
// explicit count goes first. A count of zero means that it was not set, and the samples stand for
// the channels.
int32_t channelsOf(const Bitmap& bitmap)
{
    return bitmap.channelCount > 0 ? bitmap.channelCount : bitmap.samplesPerPixel;
}

using TextureCache = std::map<std::string, std::unique_ptr<glh::tex_object>>;

// Every texture counts 4 bytes a texel against its cache, whatever its depth.
uint64_t bytesOf(const glh::tex_object& texture) { return uint64_t(texture.width) * uint64_t(texture.height) * 4; }

// Takes the entry of the key out of the cache, its use order and its byte total; null when
// the cache has none.
std::unique_ptr<glh::tex_object> takeOut(TextureCache& cache, std::deque<std::string>& order, uint64_t& bytes,
                                         std::string key)
{
    // The key is taken by value for a reason: callers pass order.back(), a reference into the
    // deque, and the erase below destroys that string while the search of the map still needs it.
    auto position = std::find(order.begin(), order.end(), key);
    if (position != order.end())
        order.erase(position);
    auto it = cache.find(key);
    if (it == cache.end())
        return nullptr;
    std::unique_ptr<glh::tex_object> texture = std::move(it->second);
    cache.erase(it);
    const uint64_t size = bytesOf(*texture);
    // The total is unsigned, so it stops at zero and does not wrap round. The size is worked out
    // again from the texture's width and height, which therefore must not change while the texture
    // is in a cache.
    bytes = bytes > size ? bytes - size : 0;
    return texture;
}

// Makes room for a texture of `incoming` bytes: the least recently used textures are taken
// out until it fits within both limits (one larger than the whole byte limit is held
// alone). The last one taken out is handed back for reuse; null when none was.
std::unique_ptr<glh::tex_object> takeOldestUntilRoom(TextureCache& cache, std::deque<std::string>& order,
                                                     uint64_t& bytes, int32_t maxTiles, uint64_t maxBytes,
                                                     uint64_t incoming)
{
    std::unique_ptr<glh::tex_object> last;
    // The tile count is tested with >= because one more texture is about to be added. With a limit
    // of 100 bytes, two tiles of 40 held and 40 coming in, 120 is too much, one tile goes, and 40
    // + 40 fits. Each pass shortens the use order even when its key names no texture, so the loop
    // ends.
    while (!cache.empty() && !order.empty() && (int64_t(cache.size()) >= maxTiles || bytes + incoming > maxBytes)) {
        std::unique_ptr<glh::tex_object> taken = takeOut(cache, order, bytes, order.back());
        if (taken)
            last = std::move(taken);
    }
    // The texture handed back still has the size and contents of its old tile, and its bytes are
    // already off the total. The caller sets the new width and height before it puts the texture
    // in again.
    return last;
}

// Drops the least recently used texture of a cache; false when there was none to drop (an
// order that names textures the cache no longer holds is reported on the way).
bool dropOldest(TextureCache& cache, std::deque<std::string>& order, uint64_t& bytes, const char* who)
{
    if (order.empty())
        return false;
    if (cache.empty()) {
        std::fprintf(stderr, "*****%s  END reached!", who);
        return false;
    }
    takeOut(cache, order, bytes, order.back());
    // True even when the key named no texture: the use order became shorter, so callers that loop
    // until false still come to an end.
    return true;
}

// The texture's width and height must be set before this call, since the byte total is taken from
// them. The key must not be in the cache: a second entry would name it twice in the use order and
// leave the replaced texture's bytes in the total. The callers refuse a known tile, return early
// for it, or delete its entry first.
void putIn(TextureCache& cache, std::deque<std::string>& order, uint64_t& bytes, const std::string& key,
           std::unique_ptr<glh::tex_object> texture)
{
    bytes += bytesOf(*texture);
    cache[key] = std::move(texture);
    order.push_front(key);
}

// Tiles are read between texels at their edges, never past them.
void setTileParameters(uint32_t target)
{
    // The texture must be bound. GL's default minifying filter for 2D textures reads mipmaps, and
    // a texture with a single level would be incomplete under it. The magnifying filter is left to
    // the drawing, where it follows the view's setting.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Whether a converted tile's pixels are 8-bit samples with a full alpha (none stands for
// full), as a copy of them must be to match their draw.
bool isOpaque8Bit(const Bitmap& bitmap)
{
    // One pixel with an alpha below 255 is enough for false. The answer is kept with the texture,
    // so the scan is made once when the tile is stored and not at each redraw.
    if (bitmap.bitsPerSample != 8 || !bitmap.data || (bitmap.samplesPerPixel != 3 && bitmap.samplesPerPixel != 4))
        return false;
    if (bitmap.samplesPerPixel == 3)
        return true;
    for (int32_t y = 0; y < bitmap.height; ++y) {
        const uint8_t* row = bitmap.data + size_t(y) * size_t(bitmap.rowBytes);
        for (int32_t x = 0; x < bitmap.width; ++x)
            if (row[size_t(x) * 4 + 3] != 0xFF)
                return false;
    }
    return true;
}

// The assembler-program calls, which the GL library does not export.
struct ARBPrograms {
    PFNGLDELETEPROGRAMSARBPROC deletePrograms;
    PFNGLGETPROGRAMIVARBPROC getProgramiv;
    PFNGLPROGRAMENVPARAMETER4FARBPROC envParameter;
};

const ARBPrograms& arb()
{
    static const ARBPrograms calls = [] {
        ARBPrograms c{};
        c.deletePrograms = reinterpret_cast<PFNGLDELETEPROGRAMSARBPROC>(glh::procAddress("glDeleteProgramsARB"));
        c.getProgramiv = reinterpret_cast<PFNGLGETPROGRAMIVARBPROC>(glh::procAddress("glGetProgramivARB"));
        c.envParameter =
            reinterpret_cast<PFNGLPROGRAMENVPARAMETER4FARBPROC>(glh::procAddress("glProgramEnvParameter4fARB"));
        if (!c.deletePrograms || !c.getProgramiv || !c.envParameter)
            c = {[](GLsizei, const GLuint*) {}, [](GLenum, GLenum, GLint* v) { *v = 0; },
                 [](GLenum, GLuint, GLfloat, GLfloat, GLfloat, GLfloat) {}};
        return c;
    }();
    return calls;
}

} // namespace

// --- Texture objects ---

namespace glh {

// The qualified name makes the call direct, as virtual dispatch in a destructor would not reach a
// derived class anyway. The context that owns the texture has to be current.
tex_object::~tex_object() { tex_object::del(); }

// May be called twice: the second call finds the object invalid and deletes nothing. A later bind
// makes a new texture name, while code that tests `valid` sees a deleted table as missing.
void tex_object::del()
{
    if (valid)
        glDeleteTextures(1, &texture);
    valid = false;
    texture = 0;
}

void tex_object::gen()
{
    glGenTextures(1, &texture);
    valid = true;
}

// The texture name is made at the first bind, so an object can be created and sized before GL is
// touched. GL fixes a name's target at its first binding, which is why the object carries its
// target from construction.
void tex_object::bind()
{
    if (!valid)
        gen();
    glBindTexture(target, texture);
}

tex_object_rectangle::tex_object_rectangle() : tex_object(GL_TEXTURE_RECTANGLE_ARB) {}
tex_object_2D::tex_object_2D() : tex_object(GL_TEXTURE_2D) {}

ns_float::matrix4 ns_float::matrix4::identity()
{
    static const matrix4 shared = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    return shared;
}

} // namespace glh

// --- Construction ---

TileRenderer_GPU::TileRenderer_GPU(bool useGLSL) : mUseGLSL(useGLSL)
{
    GLint maxSize = 0;
    if (useGLSL) {
        mNoShaders = sForceNoShaders;
        m16BitTables = true;
        // This depth is a static member, so the choice made here holds for the other renderers as
        // well. With 16, source tiles of 8 bits are uploaded as 16 and the profile maps as 16-bit
        // integers.
        desiredTextureBps = 16;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        if (maxSize > 0)
            SpotColor::maxSizePerLUTDimension = maxSize;
    } else {
        GLint instructions = 0;
        arb().getProgramiv(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB, &instructions);
        glGetError(); // a driver without the assembler programs answers an error here
        const bool rectangles = hasExtension("GL_ARB_texture_rectangle") || hasExtension("GL_NV_texture_rectangle") ||
                                hasExtension("GL_EXT_texture_rectangle");
        // The assembler path needs at least 64 native instructions and rectangle textures. Without
        // them the renderer only shows converted tiles by fixed-function texturing, and setEffect
        // then accepts the cache effect alone.
        mNoShaders = instructions < 64 || !rectangles || sForceNoShaders;
        if (!mNoShaders) {
            const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            const std::string name = renderer ? renderer : "";
            const bool oldGeForce =
                name.find("GeForce 6") != std::string::npos || name.find("GeForce 7") != std::string::npos;
            // False makes the spectral and spot tables half floats instead of 16-bit integers, and
            // makes loadLegacyPrograms try the assembler fragment program before the GLSL one.
            m16BitTables = !(hasExtension("GL_NV_fragment_program2") && oldGeForce);
            glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE_ARB, &maxSize);
            if (maxSize == 0)
                glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
            if (maxSize > 0)
                SpotColor::maxSizePerLUTDimension = maxSize;
            // Tested before the plain "GeForce" name, which this card's name also contains. In the
            // other order the 2048 limit would not be reached.
            if (name.find("GeForce 7300 GT") != std::string::npos) {
                SpotColor::maxSizePerLUTDimension = 2048;
                desiredTextureBps = 10;
            } else if (name.find("GeForce") != std::string::npos) {
                // A depth of 10 stands for two things further on: profile maps are converted to
                // half floats (createXYZTexture), and source tiles with up to four channels are
                // uploaded with at least 8 bits (setBitmapForTileWithID).
                desiredTextureBps = 10;
            }
        }
    }
    if (!mNoShaders) {
        // One white pixel serves as the neutral modulation map. Off-screen conversions and views
        // without a map of their own bind it, because the effects refuse to draw without a
        // modulation texture.
        Bitmap white;
        white.setData(1, 1, 4, 8, nullptr, true);
        std::memset(white.data, 255, 4);
        setModulationBitmapWithID(&white, "DefaultModMap");
        if (!mModulationTexturePool.peek("DefaultModMap"))
            std::fprintf(stderr, "*** Tile Engine: Warning: Cannot construct default modulation texture\n");
        // Identity tables leave the ink values as they are until real curves are set. During
        // construction these calls run this class's versions, which also make the textures, so GL
        // must be ready by now.
        setCMYKTransformMap(identityTransferMap(1));
        setSpotTransformMap(identityTransferMap(2));
    }
}

TileRenderer_GPU::~TileRenderer_GPU()
{
    mModulationTexturePool.release("DefaultModMap");
    if (!mProfileMapKey.empty()) {
        mCMYK2SpectralTexturePool.release(mProfileMapKey);
        mXYZTexturePool.release(mProfileMapKey);
    }
    // The qualified calls state which version runs: in a destructor the overrides of a derived
    // class are no longer reached.
    TileRenderer_GPU::cleanupPools();
    mModulationTexturePool.cleanUp();
    for (auto& spot : mSpotTexture)
        spot.reset();
    mRGB2RGBTexture.reset();
    mSpectralWeightsTexture.reset();
    mCMYK2CMYKTexture.reset();
    mSpot2SpotTexture.reset();
    TileRenderer_GPU::deleteAllCaches();
    forgetLegacyPrograms();
    TileRenderer_GPU::clearSubstrateCache();
    if (mFramebuffer != 0)
        glDeleteFramebuffers(1, &mFramebuffer);
    mFramebuffer = 0;
    // This pointer owns nothing. It points at the cache effect or at the other effect, so it is
    // cleared before the two are freed.
    mCurrentEffect = nullptr;
    mOtherEffect.reset();
    mCacheEffect.reset();
    releaseMesh();
}

// Turns the "not chosen yet" value -1 into 16 and leaves a depth chosen by a constructor alone.
// createXYZTexture calls it before comparing depths, where -1 would match no map.
bool TileRenderer_GPU::findDesiredTextureBps()
{
    if (desiredTextureBps == -1)
        desiredTextureBps = 16;
    return true;
}

// Takes one pending error from GL, which reading clears. The error may stem from any call since
// the last check, so the step named in the message is the latest possible place, not the exact
// one. A code without a text counts as no error.
bool TileRenderer_GPU::OGLErrorCheck(const char* step)
{
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return true;
    const GLubyte* text = gluErrorString(error);
    if (text && *text) {
        std::fprintf(stderr, "*** Tile Engine: Error after %s: %s\n", step, reinterpret_cast<const char*>(text));
        return false;
    }
    return true;
}

bool TileRenderer_GPU::init(uint32_t displayID)
{
    if (!TileRenderer::init(displayID))
        return false;
    // The generation is part of keptCopySettings, so raising it makes the converted copies made
    // with the earlier display table stale. They are dropped at the next check.
    ++mTableGeneration;
    // The renderer's memory figure: what GL reports of dedicated video memory, where the
    // driver tells it (kilobytes), else nothing.
    mTextureMemory = 0;
    Bitmap* table = getRGB2RGBLut();
    if (!table)
        return false;
    std::unique_ptr<Bitmap> copy;
    if (m8BitTableCopies) {
        copy = copyInto4Samples(*table, 8);
        // From here on `table` points into `copy`, which therefore has to live until the upload is
        // done.
        table = copy.get();
    }
    mRGB2RGBTexture = std::make_unique<glh::tex_object_2D>();
    mRGB2RGBTexture->bind();
    const uint32_t error = GLHelperFuncs::create_texture_from(*table, GL_TEXTURE_2D, false, 16);
    if (error != GL_NO_ERROR)
        std::fprintf(stderr, "*** RGB2RGB texture creation: Problem creating texture: %s\n", gluText(error));
    // The correction table is read entry by entry, so neither filter may blend neighbouring
    // entries.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    mRGB2RGBTexture->width = table->width;
    mRGB2RGBTexture->height = table->height;
    return true;
}

std::string TileRenderer_GPU::internalModeDescription() { return mNoShaders ? "CPU-V10,MM" : "GPU"; }

// --- Source tiles ---

bool TileRenderer_GPU::setBitmapForTileWithID(const Bitmap& bitmap, const char* tileID)
{
    // A tile that is already cached is refused, not replaced: the caller deletes it first to
    // upload new pixels. A null ID and a bitmap without pixels give false too.
    if (!tileID || mInputTextures.count(tileID) || !bitmap.data)
        return false;
    const int32_t channels = channelsOf(bitmap);
    std::unique_ptr<Bitmap> upload;
    int32_t planes = 1;
    if (bitmap.samplesPerPixel >= 5) {
        // Groups of four channels stacked vertically: one texture holds every channel.
        planes = (bitmap.samplesPerPixel + 3) / 4;
        // A tile of 100 x 50 pixels with 6 samples needs (6 + 3) / 4 = 2 planes and is uploaded as
        // 100 x 100 with 4 samples. The rows of the second plane hold channels 4 and 5, and its
        // unused samples stay zero from the clear.
        upload = std::make_unique<Bitmap>();
        upload->setData(bitmap.width, bitmap.height * planes, 4, 16, nullptr, true);
        std::memset(upload->data, 0, size_t(upload->byteCount));
        if (!GLHelperFuncs::convertBitmapInto4PlanarBitmap(bitmap, upload.get()))
            return false;
        upload->channelCount = bitmap.samplesPerPixel;
    } else {
        // The depth is raised to the target and is not lowered. On the GLSL path (16) an 8-bit
        // tile becomes 16-bit and a 32-bit one stays 32. A setting of 10 asks for 8, and so does
        // the -1 of a depth not chosen yet.
        uint32_t target = desiredTextureBps == 10 ? 8u : uint32_t(std::max(desiredTextureBps, 8));
        if (channels >= 5)
            target = uint32_t(mMultiChannelInputDepth);
        const uint32_t depth = bitmap.bitsPerSample < target ? target : bitmap.bitsPerSample;
        upload = copyInto4Samples(bitmap, depth);
        upload->channelCount = bitmap.channelCount;
    }

    // Reuse the least recently used texture object instead of making a new one.
    std::unique_ptr<glh::tex_object> texture =
        takeOldestUntilRoom(mInputTextures, mInputTextureLRU, mInputBytes, mMaxInputTiles, mMaxInputBytes,
                            uint64_t(bitmap.width) * uint64_t(upload->height / planes) * 4);
    if (!texture)
        texture = std::make_unique<glh::tex_object_rectangle>();
    texture->width = bitmap.width;
    // The height of one plane, not of the whole texture. The draw step multiplies it by the plane
    // number to find a channel's rows, and the byte total counts one plane as well.
    texture->height = upload->height / planes;
    texture->channels = channels;
    texture->bind();
    const uint32_t error = GLHelperFuncs::create_texture_from(*upload, texture->target, false, 16);
    // The tile is then not cached, and the textures taken out to make room do not come back.
    if (error != GL_NO_ERROR) {
        std::fprintf(stderr, "*** TileRenderer_GPU::setBitmapForTileWithID(): Problem creating texture: %s\n",
                     gluText(error));
        return false;
    }
    setTileParameters(texture->target);
    putIn(mInputTextures, mInputTextureLRU, mInputBytes, tileID, std::move(texture));
    // With 6 channels the mask is binary 111111, so channels from 6 upwards stop counting as
    // available. The mask is only narrowed here. The bound of 32 is needed because shifting a
    // 32-bit one by 32 is undefined.
    if (channels > 4 && channels < 32)
        mAvailableChannels &= (1u << channels) - 1u;
    return true;
}

bool TileRenderer_GPU::setBitmapToDisplayForTileWithID(const Bitmap& bitmap, const char* tileID)
{
    if (!tileID || !bitmap.data)
        return false;
    const std::string key = outputKey(tileID);
    std::unique_ptr<glh::tex_object> texture =
        takeOldestUntilRoom(mOutputTextures, mOutputTextureLRU, mOutputBytes, mMaxOutputTiles, mMaxOutputBytes,
                            uint64_t(bitmap.width) * uint64_t(bitmap.height) * 4);
    std::unique_ptr<Bitmap> resampled;
    const Bitmap* source = &bitmap;
    if (!texture) {
        if (mNoShaders) {
            texture = std::make_unique<glh::tex_object_2D>();
            static const bool nonPowerOfTwo = hasExtension("GL_ARB_texture_non_power_of_two");
            // A driver without free texture sizes gets a copy stretched to powers of two. The
            // static flag asks for the extension once and holds for the later tiles.
            if (!nonPowerOfTwo && bitmap.width >= 5) {
                resampled.reset(GLHelperFuncs::newBitmapPowerOf2(bitmap, int(bitmap.bitsPerSample),
                                                                 bitmap.samplesPerPixel, 0, false));
                if (resampled)
                    source = resampled.get();
            }
        } else {
            texture = std::make_unique<glh::tex_object_rectangle>();
        }
    }
    texture->bind();
    const uint32_t error = GLHelperFuncs::create_texture_from(*source, texture->target, false, 16);
    if (error != GL_NO_ERROR) {
        std::fprintf(stderr,
                     "*** TileRenderer_GPU::setBitmapToDisplay(): Problem creating texture: %s. Size: (%d, %d); spp: "
                     "%d; bps: %d.\n",
                     gluText(error), bitmap.width, bitmap.height, bitmap.samplesPerPixel, int(bitmap.bitsPerSample));
        return false;
    }
    setTileParameters(texture->target);
    // The tile's own size even when a stretched copy was uploaded, so the cache total counts the
    // tile's pixels.
    texture->width = bitmap.width;
    texture->height = bitmap.height;
    // A stretched copy no longer has one texel for each tile pixel, so it must not count as fit
    // for the pixel copy in copyPlainTexture.
    texture->opaque8Bit = source == &bitmap && isOpaque8Bit(bitmap);
    // The earlier converted tile goes just before the new one is put in, since putIn needs a free
    // key. It stays in place when the upload above fails, unless it was taken out to make room.
    deleteOutputCacheForTileWithID(tileID);
    putIn(mOutputTextures, mOutputTextureLRU, mOutputBytes, key, std::move(texture));
    return true;
}

// --- Cache queries and eviction ---

bool TileRenderer_GPU::isTileWithIDCached(const char* tileID)
{
    // Copies made under settings that have changed are dropped first. Otherwise the caller would
    // be told that the tile is ready and would not have it converted again.
    dropStaleKeptCopies();
    return tileID && mOutputTextures.count(outputKey(tileID));
}

// Whether the tile has to be converted off screen before it can be shown. In the mask test,
// channels 0 to 3 make at most 15, so a larger value means that a spot channel is visible: 31
// (channels 0 to 4) needs a copy, 15 does not. A single-channel view needs none for the profile
// kind, but the 10-bit frames and the display modes other than 0 still do.
bool TileRenderer_GPU::needsConvertedCopy(const glh::tex_object& source) const
{
    if (mV10Offscreen || mDisplayMode != 0)
        return true;
    return !mSingleChannelShown && ((source.channels > 4 && (mAvailableChannels & mViewChannels) > 15) ||
                                    mProfileKind == 6 || mProfileKind == 7);
}

// With a paper chosen by URL, drawTileWithID does not use converted copies at all. With an
// overlay, the copy would have the overlay burnt in, and keptCopySettings has nothing that would
// tell when the overlay's drawing changes.
bool TileRenderer_GPU::keepsConvertedCopies() const
{
    return !mNoShaders && mSubstrateURL.empty() && !mOverdrawCallback;
}

// Packs the raw bytes of the settings that shape a converted tile into a string made for
// comparison only. A new setting that changes converted pixels has to be added here, or redraws go
// on showing old copies. Modulation, dithering and the white-point scale are left out because they
// are applied when the copy is shown.
std::string TileRenderer_GPU::keptCopySettings() const
{
    std::string settings;
    const auto add = [&settings](const auto& value) {
        settings.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    add(mGamutCheck);
    add(mTotalInkCheck);
    add(mMaxTotalInk);
    add(mSingleChannelShown);
    add(mViewChannels);
    add(mAvailableChannels);
    add(mLinearFiltering);
    add(mSpotTintParameter);
    // Stands for the contents of the transfer and display tables: each time one is set the number
    // goes up, so the tables themselves need no comparing.
    add(mTableGeneration);
    add(mSpotColor);
    add(mProfileKind);
    settings.append(reinterpret_cast<const char*>(mChannelOpacities.data()), mChannelOpacities.size() * sizeof(float));
    settings += mProfileMapKey;
    // The separator keeps two pairs of keys apart that would join to the same text, such as "ab"
    // with "c" and "a" with "bc".
    settings += '\n';
    settings += mSingleMapKey;
    return settings;
}

// Drops the copies that were kept for redraws when a setting they depend on has changed. Converted
// tiles that came in another way are not in the key set and stay. A key whose texture was already
// evicted does no harm, as takeOut finds nothing for it.
void TileRenderer_GPU::dropStaleKeptCopies()
{
    if (mKeptCopyKeys.empty())
        return;
    std::string settings = keptCopySettings();
    if (settings == mKeptCopySettings)
        return;
    for (const std::string& key : mKeptCopyKeys)
        takeOut(mOutputTextures, mOutputTextureLRU, mOutputBytes, key);
    // The stored settings need no update here: the next copy kept finds the set empty and records
    // the settings it was made with.
    mKeptCopyKeys.clear();
}

// Makes the kept copy that the first on-screen drawing of a tile then shows. False for a tile that
// needs an explicit conversion and for one without a source texture; the caller then goes on with
// what it has.
bool TileRenderer_GPU::convertForRedraw(const char* tileID)
{
    auto input = mInputTextures.find(tileID);
    if (input == mInputTextures.end() || needsConvertedCopy(*input->second))
        return false;
    // The tile is drawn inside the view's clip and with its blending: the conversion covers
    // the whole tile, and the view's state is back once it is done.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    // The conversion also sets the polygon mode to filled, which is why the attributes saved above
    // include the polygon state.
    const bool converted = renderTileWithIDIntoBitmap(tileID, nullptr, false);
    glPopAttrib();
    return converted && mOutputTextures.count(outputKey(tileID));
}

// True when the tile can be shown without a converted copy. It uses the same test as the
// conversion, so the two agree on which tiles these are.
bool TileRenderer_GPU::drawsTileStraightFromInput(const char* tileID)
{
    if (!tileID)
        return false;
    auto input = mInputTextures.find(tileID);
    return input != mInputTextures.end() && !needsConvertedCopy(*input->second);
}

bool TileRenderer_GPU::isInputTileWithIDCached(const char* tileID) { return tileID && mInputTextures.count(tileID); }

// The pointer is a glh::tex_object that the cache goes on owning. It is valid until the tile is
// evicted or deleted, so it should be used at once and not kept.
void* TileRenderer_GPU::getTextureObjForInputCacheWithTileID(const char* tileID)
{
    if (!tileID)
        return nullptr;
    auto it = mInputTextures.find(tileID);
    return it == mInputTextures.end() ? nullptr : it->second.get();
}

uint32_t TileRenderer_GPU::getTextureIDForInputCacheWithTileID(const char* tileID)
{
    auto* texture = static_cast<glh::tex_object*>(getTextureObjForInputCacheWithTileID(tileID));
    return texture ? texture->texture : 0;
}

// Converted tiles are filed under outputKey(tileID), not under the bare ID as source tiles are.
// The cache keeps ownership here too.
void* TileRenderer_GPU::getTextureObjForOutputCacheWithTileID(const char* tileID)
{
    if (!tileID)
        return nullptr;
    auto it = mOutputTextures.find(outputKey(tileID));
    return it == mOutputTextures.end() ? nullptr : it->second.get();
}

uint32_t TileRenderer_GPU::getTextureIDForOutputCacheWithTileID(const char* tileID)
{
    auto* texture = static_cast<glh::tex_object*>(getTextureObjForOutputCacheWithTileID(tileID));
    return texture ? texture->texture : 0;
}

// Moves the tile to the front of the use orders, which is what keeps it from being evicted next. A
// key moves only if its texture is held: adding others would fill the order with names that have
// no texture.
bool TileRenderer_GPU::registerTileAccessForTileWithID(const char* tileID)
{
    TileRenderer::registerTileAccessForTileWithID(tileID);
    if (!tileID)
        return true;
    const auto toFront = [](std::deque<std::string>& order, const std::string& key) {
        auto it = std::find(order.begin(), order.end(), key);
        if (it != order.end())
            order.erase(it);
        order.push_front(key);
    };
    if (mInputTextures.count(tileID))
        toFront(mInputTextureLRU, tileID);
    const std::string key = outputKey(tileID);
    if (mOutputTextures.count(key))
        toFront(mOutputTextureLRU, key);
    return true;
}

void TileRenderer_GPU::setNumberOfInputTilesToCache(int32_t tiles, uint32_t bytes)
{
    TileRenderer::setNumberOfInputTilesToCache(tiles, bytes);
    // The limits are read after the base has taken the new ones. The count is tested with > and
    // not with >= as in takeOldestUntilRoom, because no texture is about to be added and a cache
    // that is exactly full may stay.
    while (!mInputTextures.empty() && (int64_t(mInputTextures.size()) > mMaxInputTiles || mInputBytes > mMaxInputBytes))
        if (!deleteLRUInputCache())
            break;
}

void TileRenderer_GPU::setNumberOfTilesToCache(int32_t tiles, uint32_t bytes)
{
    TileRenderer::setNumberOfTilesToCache(tiles, bytes);
    while (!mOutputTextures.empty() &&
           (int64_t(mOutputTextures.size()) > mMaxOutputTiles || mOutputBytes > mMaxOutputBytes))
        if (!deleteLRUOutputCache())
            break;
}

// The base's own oldest source tile goes as well, but its result is ignored. The answer is about
// the textures alone, and the loops that call this end when there are none left.
bool TileRenderer_GPU::deleteLRUInputCache()
{
    TileRenderer::deleteLRUInputCache();
    return dropOldest(mInputTextures, mInputTextureLRU, mInputBytes, "deleteLRUInputCache");
}

bool TileRenderer_GPU::deleteLRUOutputCache()
{
    return dropOldest(mOutputTextures, mOutputTextureLRU, mOutputBytes, "deleteLRUOutputCache");
}

// Frees one texture a call. Source tiles go first, and a converted tile is dropped only when there
// is no source texture to drop.
bool TileRenderer_GPU::deleteLRUCaches() { return deleteLRUInputCache() || deleteLRUOutputCache(); }

void TileRenderer_GPU::deleteInputCaches()
{
    while (deleteLRUInputCache()) {}
}

void TileRenderer_GPU::deleteOutputCaches()
{
    while (deleteLRUOutputCache()) {}
}

void TileRenderer_GPU::deleteAllCaches()
{
    deleteInputCaches();
    deleteOutputCaches();
}

bool TileRenderer_GPU::deleteCacheForTileWithID(const char* tileID)
{
    if (!tileID)
        return false;
    TileRenderer::deleteCacheForTileWithID(tileID);
    // The result is stored first and comes last in the expression below, so that || cannot skip
    // the removal of the converted tile.
    const bool existed = takeOut(mInputTextures, mInputTextureLRU, mInputBytes, tileID) != nullptr;
    return deleteOutputCacheForTileWithID(tileID) || existed;
}

bool TileRenderer_GPU::deleteOutputCacheForTileWithID(const char* tileID)
{
    if (!tileID)
        return false;
    return takeOut(mOutputTextures, mOutputTextureLRU, mOutputBytes, outputKey(tileID)) != nullptr;
}

void TileRenderer_GPU::cleanupPools()
{
    mCMYK2SpectralTexturePool.cleanUp();
    mXYZTexturePool.cleanUp();
}

// --- Look-up tables ---

bool TileRenderer_GPU::makeTableTexture(glh::tex_object& texture, const Bitmap& bitmap, int32_t filter, int32_t wrap,
                                        const char* message)
{
    // A filter or wrap of 0 leaves that parameter as GL has it. After a refused upload the texture
    // is deleted, so its `valid` flag is false and the draw methods treat the table as missing.
    // Width and height are set on success only.
    texture.bind();
    const uint32_t error = GLHelperFuncs::create_texture_from(bitmap, texture.target, false, 16);
    if (error != GL_NO_ERROR) {
        std::fprintf(stderr, "%s: Problem creating texture: %s\n", message, gluText(error));
        texture.del();
        return false;
    }
    if (filter != 0) {
        glTexParameteri(texture.target, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(texture.target, GL_TEXTURE_MAG_FILTER, filter);
    }
    if (wrap != 0) {
        glTexParameteri(texture.target, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(texture.target, GL_TEXTURE_WRAP_T, wrap);
    }
    texture.width = bitmap.width;
    texture.height = bitmap.height;
    return true;
}

// Uploads the profile's XYZ map once for each key: a texture already in the pool is used as it
// stands. The base must have set the key and filled its bitmap pool before.
bool TileRenderer_GPU::createXYZTexture()
{
    if (mProfileMapKey.empty())
        return false;
    if (mXYZTexturePool.peek(mProfileMapKey))
        return true;
    Bitmap* map = XYZ_BitmapPool.peek(mProfileMapKey);
    if (!map || !map->data)
        return false;
    findDesiredTextureBps();
    std::unique_ptr<Bitmap> converted;
    const Bitmap* source = map;
    // The second test is for half-float maps. They have 16 bits already, so the depth alone would
    // let them pass as 16-bit integers.
    if (int32_t(map->bitsPerSample) != desiredTextureBps || (desiredTextureBps == 16 && map->isFloat)) {
        Bitmap* copy = new Bitmap(*map);
        converted.reset(desiredTextureBps == 10 ? GLHelperFuncs::convertBitmapToHalf(copy)
                                                : GLHelperFuncs::convertBitmapTo16bps(copy));
        if (converted)
            source = converted.get();
    }
    glh::tex_object_rectangle* texture = mXYZTexturePool.acquire(mProfileMapKey, false);
    if (!makeTableTexture(*texture, *source, GL_LINEAR, GL_CLAMP_TO_EDGE, "*** CMYK -> XYZ texture creation")) {
        // The pool entry was made for the upload, so its reference is given back when the upload
        // fails. Otherwise the next call would find the empty texture and take it for the map.
        mXYZTexturePool.release(mProfileMapKey);
        return false;
    }
    return true;
}

bool TileRenderer_GPU::setProfileWithPathAndID(const std::string& path, int32_t intent, const std::string& profileID,
                                               bool skipSpectral, const char* simulationPath)
{
    if (!TileRenderer::setProfileWithPathAndID(path, intent, profileID, skipSpectral, simulationPath))
        return false;
    if (!createXYZTexture())
        return false;
    // The spectral map is optional. A profile without one still succeeds here, and drawGLSL
    // reports the missing map when a spot-colour drawing asks for it. A map that is there but
    // cannot be uploaded makes the whole call fail.
    if (!mCMYK2SpectralTexturePool.peek(mProfileMapKey)) {
        if (Bitmap* spectral = CMYK2Spectral_BitmapPool.peek(mProfileMapKey); spectral && spectral->data) {
            Bitmap* copy = new Bitmap(*spectral);
            std::unique_ptr<Bitmap> converted(m16BitTables ? GLHelperFuncs::convertBitmapTo16bps(copy)
                                                           : GLHelperFuncs::convertBitmapToHalf(copy));
            glh::tex_object_rectangle* texture = mCMYK2SpectralTexturePool.acquire(mProfileMapKey, false);
            const int32_t filter = mProfileKind == 6 ? GL_NEAREST : GL_LINEAR;
            if (!converted ||
                !makeTableTexture(*texture, *converted, filter, GL_CLAMP, "*** CMYK -> Spectral texture creation")) {
                mCMYK2SpectralTexturePool.release(mProfileMapKey);
                return false;
            }
        }
    }
    // A failure here does not fail the profile. The slot is left empty, and the spot-colour effect
    // then refuses to draw and names the missing map.
    if (mSpectralWeights && mSpectralWeights->mWeights) {
        mSpectralWeightsTexture = std::make_unique<glh::tex_object_rectangle>();
        if (!makeTableTexture(*mSpectralWeightsTexture, *mSpectralWeights->mWeights, GL_NEAREST, GL_CLAMP,
                              "*** spectral weights texture creation"))
            mSpectralWeightsTexture.reset();
    }
    return true;
}

bool TileRenderer_GPU::setSpots(const std::string& definitionsPath, const std::vector<std::string>& spotNames,
                                bool opacityVariant)
{
    if (!TileRenderer::setSpots(definitionsPath, spotNames, opacityVariant))
        return false;
    // Slot 0 holds the tables the spot-colour effect cannot do without, slot 1 the opacity
    // variant, which it binds only when present.
    const int set = opacityVariant ? 1 : 0;
    std::unique_ptr<Bitmap>& spots = opacityVariant ? mSpotOpacityBitmap : mSpotBitmap;
    if (!spots)
        return true;
    // Fewer than 4 bytes is less than one float sample, so it counts as no spot inks and not as an
    // error.
    if (spots->byteCount < 4) {
        spots.reset();
        return true;
    }
    std::unique_ptr<Bitmap> table;
    if (m16BitTables) {
        table = std::make_unique<Bitmap>();
        table->setData(spots->width, spots->height, spots->samplesPerPixel, 16, nullptr, true);
        const size_t count = size_t(spots->byteCount / 4);
        const auto* in = reinterpret_cast<const float*>(spots->data);
        auto* out = reinterpret_cast<uint16_t*>(table->data);
        // Values are stored at half scale to leave room above 1: 1.0 is stored as 32767, and 2.0
        // as 65534. The sampler gives back 32767/65535, and the factor 65535/32767 that drawGLSL
        // sends brings it to 1.0 again. The two numbers must change together. The second loop
        // condition keeps the writes inside the table.
        for (size_t i = 0; i < count && i * 2 < table->byteCount; ++i)
            out[i] = uint16_t(std::clamp(in[i] * 32767.0f + 0.5f, 0.0f, 65535.0f));
        table->colorType = spots->colorType;
    } else {
        table.reset(GLHelperFuncs::convertBitmapToHalf(new Bitmap(*spots)));
    }
    mSpotTexture[set] = std::make_unique<glh::tex_object_rectangle>();
    const bool made = table && makeTableTexture(*mSpotTexture[set], *table, 0, 0, "*** Spot texture creation");
    if (!made)
        mSpotTexture[set].reset();
    // The float table is not needed once its texture exists, and it is freed after a failed upload
    // too.
    spots.reset();
    return made;
}

// A transfer table as a texture: each entry read exactly.
bool TileRenderer_GPU::takeTransferTable(std::unique_ptr<glh::tex_object_2D>& slot, const Bitmap& map,
                                         const char* message)
{
    // If the upload fails the slot is left empty and the call still succeeds. drawGLSL then tells
    // the program that there is no table.
    slot = std::make_unique<glh::tex_object_2D>();
    if (!makeTableTexture(*slot, map, GL_NEAREST, GL_CLAMP_TO_EDGE, message))
        slot.reset();
    // Converted copies contain the effect of this table, so a new one has to make them stale.
    ++mTableGeneration;
    return true;
}

// The texture is made only once the base has accepted the map, so a refused map leaves the earlier
// texture and the earlier copies in use.
bool TileRenderer_GPU::setCMYKTransformMap(const Bitmap& map)
{
    return TileRenderer::setCMYKTransformMap(map) &&
           takeTransferTable(mCMYK2CMYKTexture, map, "*** CMYK2CMYKLUT texture creation");
}

bool TileRenderer_GPU::setSpotTransformMap(const Bitmap& map)
{
    return TileRenderer::setSpotTransformMap(map) &&
           takeTransferTable(mSpot2SpotTexture, map, "*** Spot2Spot texture creation");
}

bool TileRenderer_GPU::setModulationBitmapWithID(const Bitmap* bitmap, const char* modulationID)
{
    // Null for both arguments clears the modulation. The texture is released before the base call
    // because that call may change mModulationID, the only record of which one it was. The default
    // map stays, since drawing needs it.
    if (!bitmap && !modulationID && !mModulationID.empty() && mModulationID != "DefaultModMap")
        mModulationTexturePool.release(mModulationID);
    const bool base = TileRenderer::setModulationBitmapWithID(bitmap, modulationID);
    if (!bitmap || !base)
        return base;
    Bitmap* pooled = modulationBitmapPool.acquire(mModulationID, true);
    if (!pooled)
        return true;
    // A texture already filed under this ID shows the earlier bitmap. The first release undoes the
    // acquire in the condition, the second gives up the reference held since the earlier call, and
    // the texture is then acquired anew for the new pixels.
    if (mModulationTexturePool.acquire(mModulationID, true)) {
        mModulationTexturePool.release(mModulationID);
        mModulationTexturePool.release(mModulationID);
    }
    std::unique_ptr<Bitmap> copy;
    const Bitmap* source = pooled;
    if (m8BitTableCopies) {
        copy = copyInto4Samples(*pooled, 8);
        source = copy.get();
    }
    glh::tex_object_rectangle* texture = mModulationTexturePool.acquire(mModulationID, false);
    const bool made =
        makeTableTexture(*texture, *source, GL_NEAREST, GL_CLAMP_TO_EDGE, "*** Modulation texture creation");
    if (!made)
        mModulationTexturePool.release(mModulationID);
    // Balances the acquire of the bitmap above. It comes after the upload because `source` may
    // point straight at the pooled bitmap.
    modulationBitmapPool.release(mModulationID);
    return made;
}

bool TileRenderer_GPU::setSingleChannelProfileWithPath(const std::string& path)
{
    if (!TileRenderer::setSingleChannelProfileWithPath(path))
        return false;
    // One more reference, so that the single-channel table outlives the next chain.
    mXYZTexturePool.acquire(mSingleMapKey, false);
    mSingleChannelDetection = true;
    return true;
}

// --- Paper ---

namespace {

// A paper texture of the bitmap, sampled linearly and clamped at its edges; null, with a word
// naming `what`, when there is no bitmap or GL refused it.
std::unique_ptr<glh::tex_object_2D> makePaperTexture(const Bitmap* bitmap, const char* what)
{
    auto texture = std::make_unique<glh::tex_object_2D>();
    // Starting from an error sends a missing bitmap down the same path as one that GL refuses.
    uint32_t error = GL_INVALID_VALUE;
    if (bitmap) {
        texture->bind();
        error = GLHelperFuncs::create_texture_from(*bitmap, GL_TEXTURE_2D, true, 16);
    }
    if (error != GL_NO_ERROR) {
        std::fprintf(stderr, "unable to load paper texture: %s\n", what);
        return nullptr;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    texture->width = bitmap->width;
    texture->height = bitmap->height;
    texture->channels = bitmap->samplesPerPixel;
    return texture;
}

} // namespace

bool TileRenderer_GPU::loadPaperTexture(const std::string& path)
{
    // Cleared first because the selection may point at the loaded paper, which is replaced below.
    // When loading fails, an earlier loaded paper stays, and paperTexture falls back on it.
    mSelectedPaperTexture = nullptr;
    std::unique_ptr<Bitmap> bitmap;
    try {
        TIFFInput input(path);
        bitmap.reset(input.newBitmapRaw(0));
    } catch (const TIFFInputException&) {
        bitmap.reset();
    }
    auto texture = makePaperTexture(bitmap.get(), path.c_str());
    if (!texture)
        return false;
    mLoadedPaperTexture = std::move(texture);
    mLoadedPaperIsWhite = false;
    // Other depths are not examined and count as not white, which costs speed but no correctness:
    // screenStepsAreNeutral then says no and the tile goes through the full cache effect.
    if (!bitmap->isFloat && (bitmap->bitsPerSample == 8 || bitmap->bitsPerSample == 16)) {
        const size_t rowSamples = size_t(bitmap->width) * size_t(bitmap->samplesPerPixel);
        bool white = true;
        for (int32_t y = 0; y < bitmap->height && white; ++y) {
            const uint8_t* row = bitmap->data + size_t(y) * size_t(bitmap->rowBytes);
            // A single sample below full, alpha included, makes the paper not white. For 16 bits
            // both bytes must be 255, so their order does not matter.
            for (size_t i = 0; i < rowSamples && white; ++i)
                white = bitmap->bitsPerSample == 8 ? row[i] == 0xff : (row[2 * i] & row[2 * i + 1]) == 0xff;
        }
        mLoadedPaperIsWhite = white;
    }
    return true;
}

bool TileRenderer_GPU::generateAndSelectSubstrateTile(const char* key, Bitmap* bitmap)
{
    mSelectedPaperTexture = nullptr;
    if (!key || !bitmap || !bitmap->data)
        return false;
    auto texture = makePaperTexture(bitmap, key);
    if (!texture)
        return false;
    // The pointer is taken before the move empties `texture`. An entry with the same key is freed
    // by the assignment below, and nothing selected can point at it any more since the selection
    // was cleared at the top.
    mSelectedPaperTexture = texture.get();
    mSubstrateCache[key] = std::move(texture);
    return true;
}

// An unknown key leaves no selection, so the next drawing falls back on the loaded paper and does
// not keep the one chosen before.
bool TileRenderer_GPU::selectSubstrateTileFromCache(const char* key)
{
    mSelectedPaperTexture = nullptr;
    if (!key)
        return false;
    auto it = mSubstrateCache.find(key);
    if (it == mSubstrateCache.end())
        return false;
    mSelectedPaperTexture = it->second.get();
    return true;
}

void TileRenderer_GPU::clearSubstrateCache()
{
    mSelectedPaperTexture = nullptr;
    mSubstrateCache.clear();
    mLoadedPaperTexture.reset();
}

// Gives the selected paper, else the loaded one, else the file for no substrate, else one white
// pixel. Whatever is found is kept as the selection, so the file is looked for once and not at
// each drawing. Null only when GL refuses even the white pixel. The caller does not own the
// result.
glh::tex_object* TileRenderer_GPU::paperTexture()
{
    if (mSelectedPaperTexture)
        return mSelectedPaperTexture;
    if (!mLoadedPaperTexture && !loadPaperTexture(mResourceLocation + "/nosubstrate.tif")) {
        // Without the white paper file the proof is drawn on plain white.
        Bitmap white;
        white.setData(1, 1, 4, 8, nullptr, true);
        std::memset(white.data, 255, 4);
        auto texture = std::make_unique<glh::tex_object_2D>();
        if (!makeTableTexture(*texture, white, GL_NEAREST, GL_CLAMP_TO_EDGE, "*** Paper texture creation"))
            return nullptr;
        mLoadedPaperTexture = std::move(texture);
        mLoadedPaperIsWhite = true;
    }
    mSelectedPaperTexture = mLoadedPaperTexture.get();
    return mSelectedPaperTexture;
}

// --- Frames ---

void TileRenderer_GPU::startNewV10Frame(bool reset)
{
    // A reset ends the 10-bit mode and puts the offset back to 0. Otherwise tiles are converted at
    // 16 bits, and the offset repeats after three frames: count 4 gives 4 % 3 = 1 and thus 1/768.
    mV10Offscreen = !reset;
    gV10FrameCounter = reset ? 0 : gV10FrameCounter + 1;
    mDitherOffset = float(gV10FrameCounter % 3) * kDitherStep;
}

// --- Off-screen conversion ---

void TileRenderer_GPU::readBack(Bitmap& bitmap, bool lab)
{
    const GLenum type = bitmap.bitsPerSample == 32   ? GL_FLOAT
                        : bitmap.bitsPerSample == 16 ? GL_UNSIGNED_SHORT
                                                     : GL_UNSIGNED_BYTE;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The row length is given in pixels and is needed when the bitmap's rows are longer than its
    // width; 0 means that they are equal. It is set back to 0 afterwards so that later reads into
    // tight bitmaps are not spread out.
    glPixelStorei(GL_PACK_ROW_LENGTH, bitmap.pixelsPerRow != bitmap.width ? bitmap.pixelsPerRow : 0);
    // GL reads from the lowest row up. The off-screen quad puts the tile's first row at the bottom
    // of the target, so the rows arrive in the bitmap's order and need no flipping.
    glReadPixels(0, 0, bitmap.width, bitmap.height, bitmap.samplesPerPixel == 4 ? GL_RGBA : GL_RGB, type, bitmap.data);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    OGLErrorCheck("glReadPixels");
    bitmap.colorType = lab ? Bitmap::kColorCIELab : Bitmap::kColorRGB;
}

bool TileRenderer_GPU::offscreenTarget(glh::tex_object*& target, int32_t width, int32_t height, int32_t depth,
                                       bool windowOrder, std::unique_ptr<glh::tex_object>& owner)
{
    windowOrder = windowOrder && depth == 8;
    // An evicted texture of the same size and texel order is drawn over as it is, which saves
    // making and clearing a new one.
    if (owner && owner->width == width && owner->height == height && owner->windowOrder == windowOrder) {
        target = owner.get();
        return true;
    }
    owner = std::make_unique<glh::tex_object_rectangle>();
    Bitmap empty;
    empty.setData(width, height, 4, uint32_t(depth), nullptr, true);
    std::memset(empty.data, 0, size_t(empty.byteCount));
    owner->bind();
    uint32_t error = GL_NO_ERROR;
    if (windowOrder) {
        // An unsized format lets the driver keep the texels in the order they are given
        // in; a sized GL_RGBA8 is held red first whatever the upload's order.
        glTexImage2D(owner->target, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, empty.data);
        error = glGetError();
        GLint red = 0, alpha = 0;
        glGetTexLevelParameteriv(owner->target, 0, GL_TEXTURE_RED_SIZE, &red);
        glGetTexLevelParameteriv(owner->target, 0, GL_TEXTURE_ALPHA_SIZE, &alpha);
        // The driver is free in its choice for an unsized format. Unless it really gave 8 bits to
        // red and alpha, the attempt is dropped and the texture is made again below with the usual
        // format, whose error then replaces this one.
        windowOrder = error == GL_NO_ERROR && red == 8 && alpha == 8;
    }
    if (!windowOrder)
        error = GLHelperFuncs::create_texture_from(empty, owner->target, false, 16);
    owner->windowOrder = windowOrder;
    if (error != GL_NO_ERROR) {
        std::fprintf(stderr, "*** Offscreen texture creation: Problem creating texture: %s\n", gluText(error));
        owner.reset();
        target = nullptr;
        return false;
    }
    setTileParameters(owner->target);
    owner->width = width;
    owner->height = height;
    target = owner.get();
    return true;
}

namespace {

// The frame buffers bound when an off-screen conversion starts: drawing goes on into them
// afterwards (the view's own frame buffer, or the window's).
struct BoundFramebuffers {
    GLint draw = 0, read = 0;
    // Has to be constructed before the renderer binds its own frame buffer. Draw and read bindings
    // are saved apart because the view may have them on different objects, while binding
    // GL_FRAMEBUFFER changes both at once.
    BoundFramebuffers()
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    }
    void restore() const
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    }
};

bool reportFramebufferStatus(GLenum status)
{
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT)
        return true;
    static const struct {
        GLenum status;
        const char* text;
    } kStatusTexts[] = {
        {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT, "Framebuffer incomplete, incomplete attachment"},
        {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT, "Framebuffer incomplete, missing attachment"},
        {GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT, "Framebuffer incomplete, attached images must have same dimensions"},
        {GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT, "Framebuffer incomplete, attached images must have same format"},
        {GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT, "Framebuffer incomplete, missing draw buffer"},
        {GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT, "Framebuffer incomplete, missing read buffer"},
        {GL_FRAMEBUFFER_UNSUPPORTED_EXT, "Unsupported framebuffer format"},
    };
    const char* text = "Framebuffer incomplete, unknown status";
    // A status that is not in the table keeps the text for an unknown one, so something is printed
    // for each failure.
    for (const auto& known : kStatusTexts)
        if (known.status == status)
            text = known.text;
    std::fprintf(stderr, "%s\n", text);
    return false;
}

} // namespace

// Draws the tile, then the overlay, over the whole target, and reads the result back if a bitmap
// with pixels is given. The target must be attached to the bound frame buffer. Viewport and
// matrices are saved and restored, so the caller's view is not disturbed.
void TileRenderer_GPU::drawIntoTarget(const char* tileID, bool lab, const glh::tex_object& target, bool converting,
                                      Bitmap* readInto)
{
    glPushAttrib(GL_VIEWPORT_BIT);
    glViewport(0, 0, target.width, target.height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The list number 1000 stands for "no display list, draw the quad". The off-screen flag keeps
    // the screen-only steps out of the converted pixels and stops drawTileWithID from starting
    // another conversion.
    drawTileWithID(tileID, lab, 1000, true);
    // The overlay is drawn with y downwards, as on screen.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, 1, -1, -1, 1);
    if (mOverdrawCallback) {
        const float values[6] = {-float(mOffscreenTileOrigin[0]),
                                 float(mOffscreenTileOrigin[1]),
                                 0,
                                 0,
                                 mOffscreenScale,
                                 mOffscreenEighthWidth};
        mOverdrawCallback(mOverdrawObject, converting, 0, 0, target.width, target.height, false, values,
                          glh::ns_float::matrix4::identity().m);
        if (!converting)
            glViewport(0, 0, target.width, target.height);
    }
    // Pops the projection matrix, which is the current mode since the overlay's set-up. The
    // overlay callback therefore has to leave the matrix mode as it found it, or the two pops
    // would go to the wrong stacks.
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    if (readInto && readInto->data)
        readBack(*readInto, lab);
    glPopAttrib();
}

// What happens to the result depends on `output`. Null keeps the converted tile in the cache, a
// bitmap with pixels is filled and nothing is cached, and a null or empty bitmap caches the tile
// after removing an earlier copy. False means that the tile has no source texture, needs no
// converted copy, or GL refused the target.
bool TileRenderer_GPU::renderTileWithIDIntoBitmap(const char* tileID, Bitmap** output, bool lab)
{
    if (!tileID)
        return false;
    auto input = mInputTextures.find(tileID);
    if (input == mInputTextures.end())
        return false;
    // A view in wireframe mode would otherwise have the outline of the quad converted and not its
    // area.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glh::tex_object& source = *input->second;

    // A tile that could be drawn straight from its input texture is kept converted where
    // the renderer can: its redraws then only read the converted texture.
    const bool keptCopy = !output && !needsConvertedCopy(source);
    if (keptCopy && !keepsConvertedCopies())
        return false; // drawn straight from its input texture
    // Must come before the look-up below, which would take a copy made under earlier settings for
    // a finished conversion.
    if (keptCopy)
        dropStaleKeptCopies();
    const std::string key = outputKey(tileID);
    if (!output && mOutputTextures.count(key))
        return true;

    // The texture stays outside the cache until the drawing has succeeded. On a failure it is
    // simply freed, and the cache does not get a half-made tile.
    std::unique_ptr<glh::tex_object> candidate =
        takeOldestUntilRoom(mOutputTextures, mOutputTextureLRU, mOutputBytes, mMaxOutputTiles, mMaxOutputBytes,
                            uint64_t(source.width) * uint64_t(source.height) * 4);

    const BoundFramebuffers bound;
    if (mFramebuffer == 0)
        glGenFramebuffers(1, &mFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER_EXT, mFramebuffer);

    Bitmap* into = output ? *output : nullptr;
    const int32_t depth = mV10Offscreen || (into && into->bitsPerSample == 16) ? 16 : 8;
    // A tile kept for a view drawn into the window's frame buffer (0) holds its texels in
    // the window's order: X11's true-colour windows keep their pixels blue first, and a
    // copy between textures and frame buffers of different orders is no memory copy but a
    // draw through the driver's shading. The driver does not tell the window's order (it
    // answers RGBA as the read format whatever it holds). One read back keeps GL's RGBA.
    const bool windowOrder = !(into && into->data) && bound.draw == 0;
    glh::tex_object* target = nullptr;
    if (!offscreenTarget(target, source.width, source.height, depth, windowOrder, candidate)) {
        bound.restore();
        return false;
    }
    if (output)
        deleteOutputCacheForTileWithID(tileID);

    glFramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, target->target, target->texture, 0);
    const bool complete = reportFramebufferStatus(glCheckFramebufferStatus(GL_FRAMEBUFFER_EXT));
    if (complete)
        drawIntoTarget(tileID, lab, *target, true, into);
    // The programs write a full alpha; an overlay burnt in may not.
    target->opaque8Bit = depth == 8 && mUseGLSL && !mNoShaders && !mOverdrawCallback;
    // Detached before the texture is used for drawing, since reading a texture that is attached to
    // the frame buffer being drawn has undefined results.
    glFramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, target->target, 0, 0);
    bound.restore();
    glDeleteFramebuffers(1, &mFramebuffer);
    mFramebuffer = 0;

    // A frame buffer that was not complete left the texture undefined: it never enters
    // the output cache, where it would be drawn as the converted tile.
    if (!complete || (into && into->data))
        return complete;
    putIn(mOutputTextures, mOutputTextureLRU, mOutputBytes, key, std::move(candidate));
    if (keptCopy) {
        // Recorded for the first copy only. The later ones have the same settings, because stale
        // copies were dropped above, before this conversion, and dropping them empties the set.
        if (mKeptCopyKeys.empty())
            mKeptCopySettings = keptCopySettings();
        mKeptCopyKeys.insert(key);
    }
    return true;
}

// Draws the tile with its overlay into a texture of its own that is freed on return, so the cache
// of converted tiles is not touched. Without an overlay there is nothing to do, and the answer is
// true with the bitmap unchanged.
bool TileRenderer_GPU::renderOverdrawIntoBitmap(const char* tileID, Bitmap* bitmap, bool lab)
{
    if (!mOverdrawCallback)
        return true;
    Bitmap* input = getInputTileWithID(tileID);
    if (!input)
        return false;
    // A bitmap with 6 channels in 4 samples holds (6 + 3) / 4 = 2 planes one below the other, so
    // the tile itself is half as high as the bitmap.
    const int32_t planes = input->channelCount > 0 && input->channelCount != input->samplesPerPixel
                               ? std::max(1, (input->channelCount + 3) / 4)
                               : 1;
    const int32_t depth = mV10Offscreen || (bitmap && bitmap->bitsPerSample == 16) ? 16 : 8;
    std::unique_ptr<glh::tex_object> owner;
    glh::tex_object* target = nullptr;
    const BoundFramebuffers bound;
    if (mFramebuffer == 0)
        glGenFramebuffers(1, &mFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER_EXT, mFramebuffer);
    if (!offscreenTarget(target, input->width, input->height / planes, depth, false, owner)) {
        bound.restore();
        return false;
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, target->target, target->texture, 0);
    if (reportFramebufferStatus(glCheckFramebufferStatus(GL_FRAMEBUFFER_EXT)))
        drawIntoTarget(tileID, lab, *target, false, bitmap);
    glFramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, target->target, 0, 0);
    bound.restore();
    return true;
}

// --- Effects ---

namespace {

// Legacy program names by effect number.
const char* const kLegacyNames[8] = {"", "cache", "rgb", "cmyk", "spotcolor", "onechannel", "ncolor", "compare"};

GLint uniformLocation(const shaderEffectGLSL& effect, const char* name)
{
    return glGetUniformLocation(effect.program(), name);
}

} // namespace

void TileRenderer_GPU::releaseMesh()
{
    if (!mMesh)
        return;
    // A name of 0xffffffff marks a buffer that is not there, and GL is not asked to delete it.
    if (mMesh->vb != 0xffffffffu)
        glDeleteBuffers(1, &mMesh->vb);
    if (mMesh->ib != 0xffffffffu)
        glDeleteBuffers(1, &mMesh->ib);
    mMesh.reset();
}

// Makes the effect current, building it only if neither of the two kept ones matches. The cache
// effect has its own slot, so going back and forth between converting tiles and showing them does
// not rebuild a program each time; the other effects share the second slot. Without shaders only
// the cache effect is accepted.
bool TileRenderer_GPU::setEffect(uint32_t effectNumber)
{
    mEffect = effectNumber;
    if (!mUseGLSL) {
        if (mNoShaders)
            return effectNumber == kCache;
        if (effectNumber == 0)
            return true;
        return loadLegacyPrograms(effectNumber);
    }
    if (mCurrentEffect && uint32_t(mCurrentEffect->id()) == effectNumber)
        return true;
    for (auto* kept : {mCacheEffect.get(), mOtherEffect.get()})
        if (kept && uint32_t(kept->id()) == effectNumber) {
            mCurrentEffect = kept;
            return true;
        }
    std::unique_ptr<shaderEffectGLSL> made;
    switch (effectNumber) {
    case kCache: made = std::make_unique<cacheEffect>(); break;
    case kRGB: made = std::make_unique<rgbEffect>(); break;
    case kCMYK: made = std::make_unique<cmykEffect>(); break;
    case kCMYKHiddenSpots: made = std::make_unique<cmykEffect>(true); break;
    case kSpotColor: made = std::make_unique<spotColorEffect>(); break;
    case kOneChannel: made = std::make_unique<onechannelEffect>(); break;
    case kCompare: made = std::make_unique<compareEffect>(); break;
    default:
        // A number without an effect of its own falls back on the current effect, which is
        // initialised again, and fails when there is none.
        if (!mCurrentEffect)
            return false;
        break;
    }
    shaderEffectGLSL* effect = made ? made.get() : mCurrentEffect;
    releaseMesh();
    mMesh = std::make_unique<meshEntry>();
    mMesh->generateBuffers();
    OGLErrorCheck("generateBuffers");
    const bool ready = effect->init();
    OGLErrorCheck("init");
    if (made) {
        if (effectNumber == kCache) {
            mCacheEffect = std::move(made);
            effect = mCacheEffect.get();
        } else {
            // Storing the new effect destroys the one in this slot. If that is the current one,
            // the pointer is cleared first so that it does not point at freed memory.
            if (mCurrentEffect == mOtherEffect.get())
                mCurrentEffect = nullptr;
            mOtherEffect = std::move(made);
            effect = mOtherEffect.get();
        }
    }
    if (!ready) {
        // A program that does not build is not kept: the next call tries the files again.
        if (effect == mCacheEffect.get())
            mCacheEffect.reset();
        else if (effect == mOtherEffect.get())
            mOtherEffect.reset();
        mCurrentEffect = nullptr;
        return false;
    }
    mCurrentEffect = effect;
    // The attribute positions come from the built program, so they can be read only after a
    // successful init.
    mMesh->positionIndex = effect->positionIndex();
    mMesh->texCoordIndex = effect->texCoordIndex();
    return true;
}

// Deletes the programs of all eight effects and puts each slot back to "not loaded", so that a
// later setEffect loads it from its files again. A second call finds nothing to delete.
void TileRenderer_GPU::forgetLegacyPrograms()
{
    for (int i = 0; i < 8; ++i) {
        if (mVertexPrograms[i].generated)
            arb().deletePrograms(1, &mVertexPrograms[i].program);
        if (mFragmentPrograms[i].generated)
            arb().deletePrograms(1, &mFragmentPrograms[i].program);
        if (mGLSLPrograms[i].created)
            glDeleteProgram(mGLSLPrograms[i].handle);
        mVertexPrograms[i].generated = false;
        mVertexPrograms[i].program = 0;
        mFragmentPrograms[i].generated = false;
        mFragmentPrograms[i].program = 0;
        mGLSLPrograms[i].created = false;
        mGLSLPrograms[i].handle = 0;
        mLegacyLoaded[i] = false;
        mLegacyUsesGLSL[i] = false;
    }
}

void TileRenderer_GPU::disableShaders()
{
    if (mNoShaders)
        return;
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    forgetLegacyPrograms();
}

bool TileRenderer_GPU::loadLegacyPrograms(uint32_t effectNumber)
{
    // The program tables have eight slots, and this check comes before any of them is indexed.
    if (effectNumber >= 8)
        return false;
    if (mLegacyLoaded[effectNumber])
        return true;
    const std::string path = shaderEffect::mShadersPath + "/" + kLegacyNames[effectNumber];
    if (!GLHelperFuncs::load_vertex_program(path, mVertexPrograms[effectNumber], nullptr)) {
        std::fprintf(stderr, "Error loading vertex program %s!\n", path.c_str());
        return false;
    }
    if (const GLenum pending = glGetError(); pending != GL_NO_ERROR)
        std::fprintf(stderr, "Error before loading program: %s\n", gluText(pending));
    // The GLSL source or the assembler one; a source that is there but does not load has
    // its log printed.
    const auto tryFragment = [&](bool glsl) {
        if (GLHelperFuncs::load_fragment_program(path, mFragmentPrograms[effectNumber],
                                                 glsl ? &mGLSLPrograms[effectNumber] : nullptr)) {
            mLegacyUsesGLSL[effectNumber] = glsl;
            return true;
        }
        const std::string source = path + (glsl ? "_fragment.glsl" : ".fp");
        // The message is printed only when the source file can be opened. An effect that comes in
        // one of the two forms is normal, and the absent form should not look like an error.
        if (std::FILE* f = std::fopen(source.c_str(), "r")) {
            std::fclose(f);
            std::fprintf(stderr, "Error loading fragment program %s!\n", source.c_str());
            std::fprintf(stderr, "%s\n",
                         glsl ? mGLSLPrograms[effectNumber].infoLog : mFragmentPrograms[effectNumber].error);
        }
        return false;
    };
    // The GLSL form goes first with 16-bit tables and the assembler form without them. The other
    // one is the fallback, and mLegacyUsesGLSL records which one drawLegacy has to use.
    const bool loaded = tryFragment(m16BitTables) || tryFragment(!m16BitTables);
    if (!loaded) {
        std::fprintf(stderr, "Error loading fragment program %s!\n", path.c_str());
        if (mVertexPrograms[effectNumber].generated)
            arb().deletePrograms(1, &mVertexPrograms[effectNumber].program);
        if (mFragmentPrograms[effectNumber].generated)
            arb().deletePrograms(1, &mFragmentPrograms[effectNumber].program);
        if (mGLSLPrograms[effectNumber].created)
            glDeleteProgram(mGLSLPrograms[effectNumber].handle);
        // Fresh values clear the names and flags of the programs just deleted, so
        // forgetLegacyPrograms does not delete them again and the next call starts anew.
        mVertexPrograms[effectNumber] = glh::vertex_program();
        mFragmentPrograms[effectNumber] = glh::fragment_program();
        mGLSLPrograms[effectNumber] = glh::GPU_program();
        return false;
    }
    mLegacyLoaded[effectNumber] = true;
    return true;
}

// The key is worked out at the first call and then kept, so the resource location has to be set
// before the first drawing.
const std::string& TileRenderer_GPU::defaultTableKey()
{
    if (!mDefaultTableKeyKnown) {
        mDefaultTableKey =
            profileMapKey(DEFAULT_CMYK_PROFILE_NAME, mResourceLocation + "/" + DEFAULT_CMYK_PROFILE_NAME, "");
        mDefaultTableKeyKnown = true;
    }
    return mDefaultTableKey;
}

void TileRenderer_GPU::cleanUpUnits()
{
    // Enabled targets are state of each unit. One left on would texture whatever the view draws
    // next by fixed functions. Unit 0 is made active again at the end, as such drawing expects.
    for (int unit = 0; unit < 8; ++unit) {
        if (!mNoShaders)
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glDisable(GL_TEXTURE_CUBE_MAP);
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_3D);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
    }
    if (!mNoShaders)
        glActiveTexture(GL_TEXTURE0);
    OGLErrorCheck("maps disables");
}

// Shows the converted texture when there is one and no paper URL is set, otherwise draws the
// source texture with the effect for its profile kind. False when neither texture is held, the
// kind has no effect, or a table is missing. A conversion comes through here as well, with
// `offscreen` set, and that flag ends the recursion from convertForRedraw.
bool TileRenderer_GPU::drawTileWithID(const char* tileID, bool lab, uint32_t displayList, bool offscreen)
{
    if (!tileID) {
        std::fprintf(stderr, "NULL TILE ID-------------------\n");
        return false;
    }
    const std::string key = outputKey(tileID);
    // On screen, a tile that has no converted copy yet gets one kept for its redraws, and
    // this first drawing already shows that copy, so that a redraw gives the same pixels.
    if (!offscreen && !lab && keepsConvertedCopies()) {
        dropStaleKeptCopies();
        if (!mOutputTextures.count(key))
            convertForRedraw(tileID);
    }
    // Looked up after the step above, which may have dropped a stale copy or added a new one.
    auto cached = mOutputTextures.find(key);
    const bool comparePossible = mDisplayMode >= 2 && mSecondTileSource;
    glh::tex_object* output = nullptr;
    glh::tex_object* input = nullptr;
    uint32_t second = 0;
    uint32_t effectNumber = 0;
    if (mSubstrateURL.empty() && cached != mOutputTextures.end()) {
        output = cached->second.get();
        if (comparePossible)
            second = mSecondTileSource(tileID, mSecondTileSourceImage);
        // A comparison needs a second texture. While the source of the other image has none for
        // this tile, the tile is shown plainly.
        effectNumber = second != 0 ? kCompare : kCache;
    } else {
        auto it = mInputTextures.find(tileID);
        if (it == mInputTextures.end())
            return false;
        input = it->second.get();
        const uint32_t visible = mAvailableChannels & mViewChannels;
        // A tile with spot channels drawn by the CMYK program (its spots all hidden) counts
        // their ink for the total-ink check as the spot-colour program does; other tiles
        // keep the plain program, which reads one plane.
        const uint32_t cmyk = input->channels > 4 && mTotalInkCheck && mUseGLSL ? kCMYKHiddenSpots : kCMYK;
        // The single-channel view comes before the profile kinds because it replaces their effect.
        // For kind 5, visible channels 0 to 3 give 15 and keep the cheaper CMYK program, while
        // channel 4 makes the mask at least 16 and needs the spot-colour one.
        if (mSingleChannelShown)
            effectNumber = kOneChannel;
        else if (mProfileKind == 2 || mProfileKind == 3)
            effectNumber = kRGB;
        else if (mProfileKind == 4)
            effectNumber = kCMYK;
        else if (mProfileKind == 5)
            effectNumber = visible < 16 || input->channels == 4 ? cmyk : kSpotColor;
        else if (mProfileKind == 6)
            effectNumber = mViewChannels != 0 ? kSpotColor : cmyk;
        else
            return false;
    }
    if (effectNumber == kCache && mUseGLSL && !mNoShaders && !offscreen && !lab &&
        output->target == GL_TEXTURE_RECTANGLE_ARB && screenStepsAreNeutral()) {
        // setEffect is passed over here because no program is used, so the effect number is noted
        // by hand.
        mEffect = kCache;
        drawPlainTexture(*output);
        if (mMaxOutputTiles > 1)
            registerTileAccessForTileWithID(tileID);
        return true;
    }
    if (!setEffect(effectNumber))
        return false;
    const bool drawn = mUseGLSL ? drawGLSL(tileID, lab, offscreen, input, output, second)
                                : drawLegacy(tileID, lab, displayList, offscreen, input, output, second);
    cleanUpUnits();
    if (!drawn)
        return false;
    // Keeps a shown tile from being evicted next. With room for a single tile there is no order to
    // maintain.
    if (effectNumber == kCache && mMaxOutputTiles > 1)
        registerTileAccessForTileWithID(tileID);
    return true;
}

// True when each step of the cache effect would leave the colours alone: no dither offset, a
// white-point scale of 1, the default modulation and a loaded paper found to be white. The tile
// can then be copied. A selected substrate counts as not neutral even if it is white, since only
// the loaded paper was examined.
bool TileRenderer_GPU::screenStepsAreNeutral()
{
    if (mDitherOffset != 0 || mWhitePointScale[0] != 1 || mWhitePointScale[1] != 1 || mWhitePointScale[2] != 1)
        return false;
    if (!mModulationID.empty() && mModulationID != "DefaultModMap")
        return false;
    glh::tex_object* paper = paperTexture();
    return paper && paper == mLoadedPaperTexture.get() && mLoadedPaperIsWhite;
}

namespace {

// The quad of the cache effect at the tile's place in normalised coordinates, before the
// matrices: the corner where the texture starts, and the corners along its width and
// along its height.
struct PlainQuad {
    float start[2], alongWidth[2], alongHeight[2], end[2];
};

// Window pixels, y downwards, become coordinates from -1 to 1. In a view of 800 x 600, a tile at
// (100, 50) of 200 x 100 gets x from -0.75 to -0.25 and y from 0.5 to 0.833. The far edges are
// rounded up to whole pixels, so a tile ending at 110.2 reaches 111 and leaves no gap. An empty
// view gives 0 instead of a division by zero.
PlainQuad plainQuad(const float origin[2], const float size[2], const float view[2])
{
    const float x1 = origin[0], y1 = origin[1];
    const float x2 = std::ceil(x1 + size[0]), y2 = std::ceil(y1 + size[1]);
    const float w = view[0], h = view[1];
    const auto nx = [w](float x) { return w != 0 ? 2 * x / w - 1 : 0; };
    const auto ny = [h](float y) { return h != 0 ? 2 * (h - y) / h - 1 : 0; };
    return {{nx(x1), ny(y2)}, {nx(x2), ny(y2)}, {nx(x1), ny(y1)}, {nx(x2), ny(y1)}};
}

// Where points of the quad land in window pixels through the current matrices and
// viewport; false for a projection that is not affine (the quad could then not meet the
// pixels one to one).
struct WindowPlacement {
    float m[16]; // projection x modelview, column-major
    GLint viewport[4] = {0, 0, 0, 0};

    WindowPlacement()
    {
        float modelview[16], projection[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row) {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += projection[k * 4 + row] * modelview[column * 4 + k];
                m[column * 4 + row] = sum;
            }
    }
    // The entry for z, m[11], needs no test, because the quad lies at z = 0 and that entry adds
    // nothing.
    bool affine() const { return m[3] == 0 && m[7] == 0 && m[15] != 0; }
    void at(const float p[2], float window[2]) const
    {
        const float w = m[15];
        // With identity matrices and a viewport 800 wide starting at 0, x = -0.75 lands on (-0.75
        // + 1) * 0.5 * 800 = 100.
        window[0] = float(viewport[0]) + ((m[0] * p[0] + m[4] * p[1] + m[12]) / w + 1) * 0.5f * float(viewport[2]);
        window[1] = float(viewport[1]) + ((m[1] * p[0] + m[5] * p[1] + m[13]) / w + 1) * 0.5f * float(viewport[3]);
    }
};

// Within rounding of the float matrices: far closer than a texel could move a sample.
bool nearly(float a, float b) { return std::fabs(a - b) < 1.0f / 256; }

// Whether the fragment state passes an opaque fragment's colour unchanged, as a copy (which
// skips that state) writes it.
bool fragmentsPassOpaqueColour()
{
    for (GLenum test : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_COLOR_LOGIC_OP, GL_FOG})
        if (glIsEnabled(test))
            return false;
    GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    if (!mask[0] || !mask[1] || !mask[2] || !mask[3])
        return false;
    if (!glIsEnabled(GL_BLEND))
        return true;
    GLint equationRGB = 0, equationAlpha = 0, sourceRGB = 0, sourceAlpha = 0, destinationRGB = 0, destinationAlpha = 0;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equationRGB);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &equationAlpha);
    glGetIntegerv(GL_BLEND_SRC_RGB, &sourceRGB);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &sourceAlpha);
    glGetIntegerv(GL_BLEND_DST_RGB, &destinationRGB);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &destinationAlpha);
    // For a fragment with alpha 1, a source factor of GL_SRC_ALPHA is 1 and a destination factor
    // of GL_ONE_MINUS_SRC_ALPHA is 0, so ordinary blending writes the source as it is. This holds
    // for opaque tiles only, and the caller tests that first.
    const auto keepsSource = [](GLint f) { return f == GL_ONE || f == GL_SRC_ALPHA; };
    const auto dropsDestination = [](GLint f) { return f == GL_ZERO || f == GL_ONE_MINUS_SRC_ALPHA; };
    return equationRGB == GL_FUNC_ADD && equationAlpha == GL_FUNC_ADD && keepsSource(sourceRGB) &&
           keepsSource(sourceAlpha) && dropsDestination(destinationRGB) && dropsDestination(destinationAlpha);
}

// Clips one axis of a copy to the window span [low, high): the source span s0..s1 lands on
// d0..d1 (d1 below d0 when mirrored). False when nothing is left.
bool clipCopyAxis(GLint& s0, GLint& s1, GLint& d0, GLint& d1, GLint low, GLint high)
{
    // What is cut off the window side is cut off the source by the same count, so the copy must be
    // at scale 1. A source span 0..100 landing on -20..80 in a window from 0 becomes 20..100 on
    // 0..80. Mirrored, 0..100 on 850..750 with the window ending at 800 becomes 50..100 on
    // 800..750.
    if (d0 <= d1) {
        const GLint before = std::max(low - d0, 0), after = std::max(d1 - high, 0);
        s0 += before;
        d0 += before;
        s1 -= after;
        d1 -= after;
        return d0 < d1;
    }
    const GLint before = std::max(d0 - high, 0), after = std::max(low - d1, 0);
    s0 += before;
    d0 -= before;
    s1 -= after;
    d1 += after;
    return d1 < d0;
}

} // namespace

// Returns whether the tile is dealt with. When it is not, `unfiltered` tells the caller whether
// texels still meet pixels one to one, so that it can draw without filtering.
bool TileRenderer_GPU::copyPlainTexture(const glh::tex_object& output, bool& unfiltered)
{
    unfiltered = false;
    const WindowPlacement placement;
    if (!placement.affine())
        return false;
    const PlainQuad quad = plainQuad(mTileScreenOrigin, mTileScreenSize, mViewSize);
    float start[2], alongWidth[2], alongHeight[2];
    placement.at(quad.start, start);
    placement.at(quad.alongWidth, alongWidth);
    placement.at(quad.alongHeight, alongHeight);
    const float across[2] = {alongWidth[0] - start[0], alongWidth[1] - start[1]};
    const float down[2] = {alongHeight[0] - start[0], alongHeight[1] - start[1]};
    const float tw = float(output.width), th = float(output.height);
    if (!nearly(start[0], std::round(start[0])) || !nearly(start[1], std::round(start[1])))
        return false;
    // Upright, possibly mirrored, and as large in the window as the texture is. The absolute
    // values let mirrored tiles through, which a frame-buffer copy can do.
    const bool straight = nearly(across[1], 0) && nearly(down[0], 0) && nearly(std::fabs(across[0]), tw) &&
                          nearly(std::fabs(down[1]), th);
    const bool turned = nearly(across[0], 0) && nearly(down[1], 0) && nearly(std::fabs(across[1]), tw) &&
                        nearly(std::fabs(down[0]), th);
    // A tile turned by a quarter also meets the pixels one to one, but a copy cannot turn it. It
    // is therefore left to the caller with the unfiltered flag set.
    unfiltered = straight || turned;
    if (!straight || !output.opaque8Bit || !fragmentsPassOpaqueColour())
        return false;

    // A copy is not clipped to the viewport as the quad is: only its part inside is copied.
    GLint sx0 = 0, sx1 = output.width, sy0 = 0, sy1 = output.height;
    GLint dx0 = GLint(std::lround(start[0])), dy0 = GLint(std::lround(start[1]));
    GLint dx1 = dx0 + GLint(std::lround(across[0])), dy1 = dy0 + GLint(std::lround(down[1]));
    const GLint* v = placement.viewport;
    // True for a tile wholly outside the viewport: there is nothing to copy, and a draw would not
    // show anything either.
    if (!clipCopyAxis(sx0, sx1, dx0, dx1, v[0], v[0] + v[2]) || !clipCopyAxis(sy0, sy1, dy0, dy1, v[1], v[1] + v[3]))
        return true;
    // Frame buffer objects are not shared between contexts: one for this copy only.
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    // Only the read binding changes, so the copy goes into whatever frame buffer the view is
    // drawing into. The earlier read binding is put back below.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, output.target, output.texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete)
        glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    glDeleteFramebuffers(1, &framebuffer);
    return complete;
}

// The fast way to show a converted tile when the screen steps are neutral. The texture has to be a
// rectangle texture, because the quad gives its texture coordinates in texels and not from 0 to 1.
// The method used is noted in mLastPlainDraw.
void TileRenderer_GPU::drawPlainTexture(const glh::tex_object& output)
{
    // Where each texel meets one window pixel (a tile at zoom 1 on whole pixels) the tile is
    // copied, or drawn without filtering: the pixels a filtered draw gives there, for far
    // less work per pixel.
    bool unfiltered = false;
    if (copyPlainTexture(output, unfiltered)) {
        mLastPlainDraw = PlainDraw::copied;
        return;
    }
    mLastPlainDraw = unfiltered ? PlainDraw::unfiltered : PlainDraw::filtered;
    // The quad of the cache effect at the tile's place, through the same matrices; the
    // colour straight from the texture, the alpha opaque as the cache effect writes it.
    const PlainQuad quad = plainQuad(mTileScreenOrigin, mTileScreenSize, mViewSize);
    const float tw = float(output.width), th = float(output.height);
    // The texture stages below are fixed-function state, which has no effect while a fragment
    // program is in use.
    glUseProgram(0);
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(output.target, output.texture);
    glEnable(output.target);
    glTexParameteri(output.target, GL_TEXTURE_MAG_FILTER, mLinearFiltering && !unfiltered ? GL_LINEAR : GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    // The alpha comes from the vertex colour, which is set to 1 below, and not from the texture.
    // The colour is replaced by the texture's and not multiplied.
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(quad.start[0], quad.start[1], 0);
    glTexCoord2f(tw, 0);
    glVertex3f(quad.alongWidth[0], quad.alongWidth[1], 0);
    glTexCoord2f(tw, th);
    glVertex3f(quad.end[0], quad.end[1], 0);
    glTexCoord2f(0, th);
    glVertex3f(quad.alongHeight[0], quad.alongHeight[1], 0);
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(output.target, 0);
    glPopAttrib();
}

namespace {

// Vertex and index data of one quad: off-screen over the whole target, on screen at the
// tile's place in the view (window pixels, y downwards, to normalised coordinates).
void fillQuad(meshEntry& mesh, bool offscreen, const float origin[2], const float size[2], const float view[2])
{
    std::vector<vertexCommon> vertices;
    // Texture row 0 goes to the bottom of the target, which is frame-buffer row 0, so a converted
    // texture has its rows in the same order as its source and can be drawn with the same
    // coordinates.
    if (offscreen) {
        vertices = {{-1, -1, 0, 0, 0}, {1, -1, 0, 1, 0}, {1, 1, 0, 1, 1}, {-1, 1, 0, 0, 1}};
    } else {
        const float x1 = origin[0], y1 = origin[1];
        // Rounded exactly as in plainQuad. If the two differed, a tile would cover other pixels
        // when the fast path shows it than when the effect does.
        const float x2 = std::ceil(x1 + size[0]), y2 = std::ceil(y1 + size[1]);
        const float w = view[0], h = view[1];
        const auto nx = [w](float x) { return w != 0 ? 2 * x / w - 1 : 0; };
        const auto ny = [h](float y) { return h != 0 ? 2 * (h - y) / h - 1 : 0; };
        vertices = {
            {nx(x1), ny(y2), 0, 0, 0}, {nx(x2), ny(y2), 0, 1, 0}, {nx(x2), ny(y1), 0, 1, 1}, {nx(x1), ny(y1), 0, 0, 1}};
    }
    mesh.init(vertices, {0, 1, 2, 3});
}

} // namespace

// Binds the textures and sets the uniforms of the current effect, then draws one quad. setEffect
// must have succeeded before, as it supplies both the effect and the mesh. A missing table leads
// to false with nothing drawn and the effect disabled.
bool TileRenderer_GPU::drawGLSL(const char* tileID, bool lab, bool offscreen, glh::tex_object* input,
                                glh::tex_object* output, uint32_t secondTexture)
{
    (void)lab;
    (void)tileID;
    shaderEffectGLSL& effect = *mCurrentEffect;
    const bool linear = mLinearFiltering;
    effect.enable();
    const auto loc = [&](const char* name) { return uniformLocation(effect, name); };
    const auto set1i = [&](const char* name, int v) {
        // The effects share these helpers but do not have the same uniforms. GL answers -1 for a
        // name the program does not use, and such a name is passed over.
        if (GLint l = loc(name); l != -1)
            glUniform1i(l, v);
    };
    const auto set1f = [&](const char* name, float v) {
        if (GLint l = loc(name); l != -1)
            glUniform1f(l, v);
    };
    const auto set4f = [&](const char* name, float a, float b, float c, float d) {
        if (GLint l = loc(name); l != -1)
            glUniform4f(l, a, b, c, d);
    };
    const auto set4fv = [&](const char* name, const float* v) { set4f(name, v[0], v[1], v[2], v[3]); };
    const auto decal = [&](const glh::tex_object& t) {
        set4f("gDecalScale", float(t.width), float(t.height), 1, 0);
        set4f("gDecalOffset", 0, 0, 1, 0);
    };
    // Fills the selector for a group of four channels: `first` = 4 covers channels 4 to 7, with 1
    // for those shown and 0 for the others.
    const auto channelsOn = [&](int first, float out[4]) {
        for (int i = 0; i < 4; ++i)
            out[i] = isChannelOnIndirect(first + i) ? 1.0f : 0.0f;
    };
    const auto opacities = [&](int first, float out[4]) {
        for (int i = 0; i < 4; ++i)
            out[i] = channelOpacity(first + i);
    };
    // Screen-only steps (modulation, dithering, white-point scale) wait for the converted
    // tile to be drawn with the cache effect, so that none of them applies twice.
    const auto modulation = [&]() -> bool {
        glh::tex_object* mod = nullptr;
        if (!offscreen && !mModulationID.empty()) {
            mod = mModulationTexturePool.peek(mModulationID);
            GLint viewport[4] = {0, 0, 1, 1};
            glGetIntegerv(GL_VIEWPORT, viewport);
            set4f("gModRect", float(mViewportOrigin[0]), float(mViewportOrigin[1]), float(viewport[2]),
                  float(viewport[3]));
        } else {
            mod = mModulationTexturePool.peek("DefaultModMap");
            set4f("gModRect", float(mViewportOrigin[0]), float(mViewportOrigin[1]), 1, 1);
        }
        // Without a valid modulation texture the effect cannot draw, so the caller gives up and
        // does not sample an unbound unit.
        if (!mod || !mod->valid)
            return false;
        effect.setTexture(1, *mod, false);
        set1i("modMap", 1);
        return true;
    };
    const auto dither = [&] {
        const float d = offscreen ? 0.0f : mDitherOffset;
        set4f("bitSpice", d, d, d, d);
    };
    const auto whitePoint = [&] {
        if (offscreen)
            set4f("whitePointScale", 1, 1, 1, 1);
        else
            set4fv("whitePointScale", mWhitePointScale);
    };
    const auto transfer = [&] {
        if (mCMYK2CMYKTexture && mCMYK2CMYKTexture->valid) {
            effect.setTexture(5, *mCMYK2CMYKTexture, false);
            set1i("CMYK2CMYKLUT", 5);
            set1i("wantsTransferLUT", 1);
        } else {
            set1i("wantsTransferLUT", 0);
        }
    };
    const auto displayTable = [&] {
        if (mRGB2RGBTexture && mRGB2RGBTexture->valid) {
            effect.setTexture(6, *mRGB2RGBTexture, false);
            set1i("RGB2RGBLUT", 6);
        }
    };
    const auto matrix = [&] {
        if (!mSpotColor)
            return;
        const float* m = mSpotColor->getXYZ2RGBMatrix(nullptr);
        // GL_TRUE makes GL transpose the matrix, which is stored row by row, while GL takes
        // columns first.
        if (GLint l = loc("XYZtoRGBmatrix"); m && l != -1)
            glUniformMatrix3fv(l, 1, GL_TRUE, m);
    };
    const auto paper = [&](int unit) -> bool {
        glh::tex_object* p = paperTexture();
        if (!p)
            return false;
        effect.setTexture(unit, *p, linear);
        set1i("paperMap", unit);
        return true;
    };

    glh::tex_object* xyz = mProfileMapKey.empty() ? nullptr : mXYZTexturePool.peek(mProfileMapKey);
    // The table that is really sampled. A single-channel view takes the ramp of the single-channel
    // profile in place of the profile's own map, except for kind 1.
    glh::tex_object* xyzCell = xyz;
    if (mSingleChannelShown && mProfileKind != 1)
        xyzCell = mSingleMapKey.empty() ? nullptr : mXYZTexturePool.peek(mSingleMapKey);
    const std::string& defaultKey = defaultTableKey();
    glh::tex_object* xyzDefault = defaultKey.empty() ? nullptr : mXYZTexturePool.peek(defaultKey);
    glh::tex_object* spectral = mProfileMapKey.empty() ? nullptr : mCMYK2SpectralTexturePool.peek(mProfileMapKey);
    glh::tex_object* spectralDefault = defaultKey.empty() ? nullptr : mCMYK2SpectralTexturePool.peek(defaultKey);
    // Without the default profile's tables the profile's own ones stand in, so the units for the
    // default tables are still filled.
    if (!xyzDefault)
        xyzDefault = xyz;
    if (!spectralDefault)
        spectralDefault = spectral;

    bool ok = true;
    float v[4];
    switch (mEffect) {
    case kCache:
        ok = paper(3) && modulation();
        effect.setTexture(0, *output, linear);
        set1i("cacheMap", 0);
        decal(*output);
        dither();
        whitePoint();
        break;
    case kRGB:
    case kCMYK:
    case kCMYKHiddenSpots: {
        if (!input || !xyz || !xyz->valid) {
            ok = false;
            break;
        }
        const bool cmyk = mEffect != kRGB;
        ok = paper(3);
        set1i("wantsGamutCheck", mGamutCheck ? 1 : 0);
        if (cmyk) {
            set1i("wantsTotalInkCoverageCheck", mTotalInkCheck ? 1 : 0);
            set1f("maxTotalInkCoverage", mMaxTotalInk);
        }
        if (mEffect == kCMYKHiddenSpots) {
            // The spots' planes lie under the process plane, one tile height each. Only this
            // variant reads them: on the plain program they would cost every CMYK tile the
            // reads (the software renderer reads a texture a branch leaves out).
            set1i("decalChannelCount", input->channels);
            set1i("decalHeight", input->height);
        }
        channelsOn(0, v);
        set4fv("channelSelector", v);
        if (cmyk) {
            opacities(0, v);
            set4fv("cmykChannelOpacity", v);
        }
        // A full map is as wide as the square of its cell size, so 289 texels give 17. A
        // single-channel ramp has no such cells, and its whole width is passed.
        set1i("XYZLutCellSize", xyzCell == xyz ? int(std::sqrt(double(xyz->width))) : (xyzCell ? xyzCell->width : 0));
        if (!xyzCell) {
            ok = false;
            break;
        }
        // The programs interpolate within a cell by the texture's linear filtering, whatever
        // the view's filtering of tiles.
        effect.setTexture(0, *xyzCell, true);
        set1i("XYZLUT", 0);
        if (cmyk && xyzDefault) {
            effect.setTexture(7, *xyzDefault, linear);
            set1i("XYZLUTDefault", 7);
        }
        effect.setTexture(2, *input, linear);
        set1i("decalMap", 2);
        decal(*input);
        transfer();
        ok = ok && modulation();
        dither();
        whitePoint();
        displayTable();
        matrix();
        break;
    }
    case kSpotColor: {
        // Checked together so that the message shows which of the five is missing (1) and which is
        // there (0), in this order: source tile, XYZ map, spectral map, spot table, spectral
        // weights.
        const bool missing[5] = {!input, !xyz, !spectral, !mSpotTexture[0], !mSpectralWeightsTexture};
        if (std::any_of(missing, missing + 5, [](bool m) { return m; })) {
            std::fprintf(stderr, "*** Tile Engine: don't have required maps for spotcolor: %d, %d, %d, %d, %d\n",
                         int(missing[0]), int(missing[1]), int(missing[2]), int(missing[3]), int(missing[4]));
            ok = false;
            break;
        }
        // The first spot channel. Kind 6 has no process inks in front, so its spots start at
        // channel 0; otherwise they follow the four process channels.
        const int s = mProfileKind == 6 ? 0 : 4;
        ok = paper(10);
        set1i("wantsGamutCheck", mGamutCheck ? 1 : 0);
        set1i("wantsTotalInkCoverageCheck", mTotalInkCheck ? 1 : 0);
        set1f("maxTotalInkCoverage", mMaxTotalInk);
        set1i("decalHeight", input->height);
        set1i("spotSetIndex", mProfileKind == 6 ? 0 : 1);
        set1f("planeSkip", float(spectral->width >> 3));
        // The program interpolates the spectral map and the overprint model by the
        // textures' linear filtering, whatever the view's filtering of tiles.
        effect.setTexture(3, *spectral, true);
        set1i("CMYKSpectralLUT", 3);
        if (spectralDefault)
            effect.setTexture(8, *spectralDefault, linear);
        set1i("CMYKSpectralLUTDefault", 8);
        set1i("CMYKSpectralLUTCount", 1);
        effect.setTexture(4, *mSpectralWeightsTexture, false);
        set1i("spectralWeightsLUT", 4);
        effect.setTexture(1, *mSpotTexture[0], true);
        set1i("spotLUT", 1);
        // 16-bit model tables hold the values at half scale (see setSpots).
        set1f("spotLUTScale", m16BitTables ? 65535.0f / 32767.0f : 1.0f);
        set1i("XYZLutCellSize", int(std::sqrt(double(xyz->width))));
        set1i("decalChannelCount", input->channels);
        {
            const SpotCurveRule spotCurves = spotCurveRule();
            const bool curves = mSpot2SpotTexture && mSpot2SpotTexture->valid && mSpot2SpotTexture->height > 0;
            float curveMask[2][4] = {}, covered[2][4] = {}, curveRow[2] = {0.5f, 0.5f};
            for (int32_t b = 0; b < 2; ++b) {
                // A band past the table's rows reads the row before it.
                int32_t tableRow = -1;
                if (curves)
                    tableRow = b < mSpot2SpotTexture->height ? b : b - 1;
                // The middle of the row, so that the look-up cannot fall between two rows. With
                // two rows the groups read at 0.25 and 0.75. With a single row both read row 0, at
                // 0.5.
                if (tableRow >= 0)
                    curveRow[b] = (float(tableRow) + 0.5f) / float(mSpot2SpotTexture->height);
                for (int32_t l = 0; l < 4; ++l) {
                    // Spots are numbered across the two groups, so entry 2 of the second group is
                    // spot 6.
                    const int32_t spot = 4 * b + l;
                    curveMask[b][l] = tableRow >= 0 && spotCurves.applies(spot) ? 1.0f : 0.0f;
                    // The first four entries of the channel list are skipped. A spot counts as
                    // covered when one of the later entries names it.
                    for (size_t p = 4; p < mChannelIndices.size(); ++p)
                        if (mChannelIndices[p] == spot)
                            covered[b][l] = 1.0f;
                }
            }
            set4fv("spotCurveMask", curveMask[0]);
            set4fv("spotCurveMask2", curveMask[1]);
            set4fv("spotCoveredMask", covered[0]);
            set4fv("spotCoveredMask2", covered[1]);
            if (GLint l = loc("spotCurveRow"); l != -1)
                glUniform2f(l, curveRow[0], curveRow[1]);
        }
        if (mSpotTexture[1]) {
            effect.setTexture(9, *mSpotTexture[1], linear);
            set1i("spotLUTDefault", 9);
        }
        if (mSpot2SpotTexture && mSpot2SpotTexture->valid) {
            effect.setTexture(7, *mSpot2SpotTexture, false);
            set1i("Spot2SpotLUT", 7);
            set1i("wantsSpotTransferLUT", 1);
        } else {
            set1i("wantsSpotTransferLUT", 0);
        }
        // Kind 6 has no process inks, so its selector is zero. Channels 0 to 3 are spots there and
        // must not be counted as CMYK too.
        if (mProfileKind == 6)
            v[0] = v[1] = v[2] = v[3] = 0;
        else
            channelsOn(0, v);
        set4fv("CMYKChannelSelector", v);
        channelsOn(s, v);
        set4fv("spotChannelSelector", v);
        channelsOn(s + 4, v);
        set4fv("spotChannelSelector2", v);
        opacities(0, v);
        set4fv("cmykChannelOpacity", v);
        opacities(s, v);
        set4fv("spotChannelOpacity", v);
        opacities(s + 4, v);
        set4fv("spotChannelOpacity2", v);
        if (GLint l = loc("normalizer"); l != -1 && mSpectralWeights)
            glUniform3fv(l, 1, mSpectralWeights->mNormalizer);
        whitePoint();
        effect.setTexture(0, *xyz, true);
        set1i("XYZLUT", 0);
        if (xyzDefault) {
            effect.setTexture(11, *xyzDefault, linear);
            set1i("XYZLUTDefault", 11);
        }
        effect.setTexture(2, *input, linear);
        set1i("decalMap", 2);
        decal(*input);
        transfer();
        displayTable();
        matrix();
        break;
    }
    case kOneChannel: {
        if (!input || !xyzCell || !xyzCell->valid) {
            ok = false;
            break;
        }
        ok = paper(3);
        set1i("wantsGamutCheck", mGamutCheck ? 1 : 0);
        int shown = -1;
        // The lowest channel that is on is the one shown. The search stops at 32, the number of
        // bits in the channel masks.
        for (int c = 0; c < 32 && shown < 0; ++c)
            if (isChannelOnIndirect(c))
                shown = c;
        v[0] = v[1] = v[2] = v[3] = 0;
        // Channel 6 is sample 6 % 4 = 2 of plane 6 / 4 = 1, so selector entry 2 is set and the
        // offset below moves the reading down by one tile height. A channel the tile does not have
        // leaves the selector at zero.
        if (shown >= 0 && shown < input->channels)
            v[shown % 4] = 1;
        if (shown < 0)
            shown = 0;
        set4fv("channelSelector", v);
        set1f("inversionWeight", mProfileKind == 4 || mProfileKind == 5 ? 1.0f : 0.0f);
        set1i("XYZLutCellSize", xyzCell->width);
        effect.setTexture(0, *xyzCell, linear);
        set1i("XYZLUT", 0);
        effect.setTexture(2, *input, linear);
        set1i("decalMap", 2);
        set4f("gDecalScale", float(input->width), float(input->height), 1, 0);
        set4f("gDecalOffset", 0, float((shown / 4) * input->height), 1, 0);
        ok = ok && modulation();
        dither();
        displayTable();
        matrix();
        break;
    }
    case kCompare: {
        effect.setTexture(2, *output, linear);
        set1i("decalMap", 2);
        // The second tile is a bare GL texture name from the callback, not an object of this
        // cache, so it is bound by number.
        effect.setTexture(1, secondTexture, linear);
        set1i("decalBMap", 1);
        decal(*output);
        const float* colour = mDisplayMode == 2   ? mDifferencesColor
                              : mDisplayMode == 3 ? mSimilaritiesColor
                                                  : mThirdCompareColor;
        set4fv("color", colour);
        set1i("isInvertedColorSpace", 0);
        set1i("mode", mDisplayMode);
        break;
    }
    default: ok = false; break;
    }
    // Textures may already be bound at this point, but the caller's cleanUpUnits runs on a failure
    // as well.
    if (!ok) {
        effect.disable();
        return false;
    }

    effect.validate();
    effect.setDefaultMV();
    fillQuad(*mMesh, offscreen, mTileScreenOrigin, mTileScreenSize, mViewSize);
    mMesh->render();
    effect.disable();
    return true;
}

// The drawing for renderers without GLSL effects. It shows converted tiles and comparisons only.
// The vertex stage is an assembler program, while the fragment stage may be GLSL or assembler, as
// loadLegacyPrograms found, and so each parameter is sent in the form that stage reads.
bool TileRenderer_GPU::drawLegacy(const char* tileID, bool lab, uint32_t displayList, bool offscreen,
                                  glh::tex_object* input, glh::tex_object* output, uint32_t secondTexture)
{
    (void)tileID;
    (void)lab;
    (void)input;
    const uint32_t e = mEffect;
    const auto magFilter = [&](GLenum target) {
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mLinearFiltering ? GL_LINEAR : GL_NEAREST);
    };
    const auto bindUnit = [&](int unit, glh::tex_object& t) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        t.bind();
        glEnable(t.target);
    };
    if (mNoShaders) {
        // Fixed-function texturing of converted tiles only.
        if (e != kCache || !output)
            return false;
        output->bind();
        glEnable(output->target);
        magFilter(output->target);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    } else if (e == kCache || e == kCompare) {
        if (!output)
            return false;
        const bool glsl = mLegacyUsesGLSL[e];
        const GLuint program = mGLSLPrograms[e].handle;
        if (glsl)
            glUseProgram(program);
        // Gives -1 when the fragment stage is an assembler program, a location that GL ignores.
        const auto uniform = [&](const char* name) { return glsl ? glGetUniformLocation(program, name) : -1; };
        arb().envParameter(GL_VERTEX_PROGRAM_ARB, 3, float(output->width), float(output->height), 1, 0);
        arb().envParameter(GL_VERTEX_PROGRAM_ARB, 4, 0, 0, 1, 0);
        if (e == kCache) {
            bindUnit(0, *output);
            magFilter(output->target);
            glh::tex_object* mod = nullptr;
            float scaleX = 1, scaleY = 1;
            if (!offscreen && !mModulationID.empty()) {
                mod = mModulationTexturePool.peek(mModulationID);
                GLint viewport[4] = {0, 0, 1, 1};
                glGetIntegerv(GL_VIEWPORT, viewport);
                scaleX = float(viewport[2]);
                scaleY = float(viewport[3]);
            } else {
                mod = mModulationTexturePool.peek("DefaultModMap");
            }
            if (!mod || !mod->valid) {
                // The program was put in use above, so it has to be taken out again before
                // leaving, or the view's next drawing would run through it.
                if (glsl)
                    glUseProgram(0);
                return false;
            }
            bindUnit(1, *mod);
            arb().envParameter(GL_VERTEX_PROGRAM_ARB, 2, float(mViewportOrigin[0]), float(mViewportOrigin[1]), scaleX,
                               scaleY);
            const float d = offscreen ? 0.0f : mDitherOffset;
            const float* white = mWhitePointScale;
            if (glsl) {
                glUniform1i(uniform("cacheMap"), 0);
                glUniform2f(uniform("cacheMapScaler"), 1, 1);
                glUniform1i(uniform("modMap"), 1);
                glUniform4f(uniform("bitSpice"), d, d, d, d);
                glUniform4f(uniform("whitePointScale"), white[0], white[1], white[2], white[3]);
            } else {
                arb().envParameter(GL_FRAGMENT_PROGRAM_ARB, 1, d, d, d, d);
                arb().envParameter(GL_FRAGMENT_PROGRAM_ARB, 4, white[0], white[1], white[2], white[3]);
            }
        } else {
            bindUnit(2, *output);
            const float* colour = mDisplayMode == 2   ? mDifferencesColor
                                  : mDisplayMode == 3 ? mSimilaritiesColor
                                                      : mThirdCompareColor;
            glActiveTexture(GL_TEXTURE1);
            // The second texture's size is not known here, as only its name is passed. It has to
            // be a rectangle texture for this binding to succeed.
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, secondTexture);
            glEnable(GL_TEXTURE_RECTANGLE_ARB);
            magFilter(GL_TEXTURE_RECTANGLE_ARB);
            if (glsl) {
                glUniform1i(uniform("decalMap"), 2);
                glUniform1i(uniform("decalBMap"), 1);
                glUniform4f(uniform("color"), colour[0], colour[1], colour[2], colour[3]);
                glUniform1i(uniform("isInvertedColorSpace"), 0);
                glUniform1i(uniform("mode"), mDisplayMode);
            } else {
                arb().envParameter(GL_FRAGMENT_PROGRAM_ARB, 1, colour[0], colour[1], colour[2], colour[3]);
                arb().envParameter(GL_FRAGMENT_PROGRAM_ARB, 0, float(mDisplayMode), 0, 0, 0);
            }
        }
        OGLErrorCheck("binds");
        mVertexPrograms[e].bind();
        glEnable(GL_VERTEX_PROGRAM_ARB);
        if (!glsl) {
            mFragmentPrograms[e].bind();
            glEnable(GL_FRAGMENT_PROGRAM_ARB);
        }
        OGLErrorCheck("shader enables");
    } else {
        // The conversion modes draw through the GLSL effects; the legacy path converts on
        // the CPU and only shows converted tiles.
        std::fprintf(stderr, "*** Tile Engine: don't have required maps for cmyk/rgb\n");
        return false;
    }

    // 1000 is the number that drawIntoTarget passes to ask for the quad. Any other number is drawn
    // as a display list of the caller's.
    if (displayList == 1000) {
        if (offscreen)
            GLHelperFuncs::draw_quad();
        else
            GLHelperFuncs::draw_quad2(mTileScreenOrigin[0], mTileScreenOrigin[1],
                                      std::ceil(mTileScreenOrigin[0] + mTileScreenSize[0]),
                                      std::ceil(mTileScreenOrigin[1] + mTileScreenSize[1]), mViewSize[0], mViewSize[1]);
    } else {
        glCallList(displayList);
    }
    // Turns off just what was turned on for this effect, so that the view's own drawing goes on
    // without programs.
    if (!mNoShaders) {
        if (mLegacyUsesGLSL[e])
            glUseProgram(0);
        else
            glDisable(GL_FRAGMENT_PROGRAM_ARB);
        glDisable(GL_VERTEX_PROGRAM_ARB);
        OGLErrorCheck("shader disables");
    }
    return true;
}
