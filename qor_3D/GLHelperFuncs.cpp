// Turns bitmaps into OpenGL textures, loads shader and program texts, and draws simple shapes in
// immediate mode. The loaders read a TIFF, bring its samples into a form the driver takes and pass
// it to create_texture_from, which picks the formats with textureFormatFor and answers with a GL
// error code. Cube maps come from one latitude-longitude picture, one cross or six face files.
// This code itself neither creates nor binds texture names, so the caller needs a current context
// with the wanted texture bound; filters and wrap modes go to that texture too.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_3D/GLHelperFuncs.h"

#include "qor_2D/PixelAccess.h"
#include "qor_2D/TIFFInput.h"
#include "qor_3D/NormalMapHelperFuncs.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <Imath/half.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#ifndef GL_LUMINANCE16F_ARB
#define GL_LUMINANCE16F_ARB 0x881E
#define GL_LUMINANCE_ALPHA16F_ARB 0x881F
#define GL_LUMINANCE32F_ARB 0x8818
#define GL_LUMINANCE_ALPHA32F_ARB 0x8819
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;

// Looks for at least one of the names in a space-separated extension list; a null list has none.
bool hasAny(const char* extensions, std::initializer_list<const char*> names)
{
    if (!extensions)
        return false;
    for (const char* name : names) {
        // Whole names only: one extension's name may begin another's.
        const size_t n = std::strlen(name);
        // After a partial hit the search goes on one character further. GL_EXT_texture is not
        // found in GL_EXT_texture3D, because the character after the match is neither a space nor
        // the end.
        for (const char* p = std::strstr(extensions, name); p; p = std::strstr(p + 1, name))
            if ((p == extensions || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
                return true;
    }
    return false;
}

// Keeps rows of any width packed: bitmaps have no padding between rows.
class PackedRows {
public:
    // Under GL's initial alignment of 4, an RGB row of 5 pixels at 8 bits would be read as 16
    // bytes instead of 15, and each later row would be skewed. The destructor puts the old value
    // back on every way out of the scope.
    PackedRows()
    {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &mAlignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~PackedRows() { glPixelStorei(GL_UNPACK_ALIGNMENT, mAlignment); }

private:
    GLint mAlignment = 4;
};

// Rounds to the nearest whole number within 0 to 65535: 1.4 gives 1 and 1.5 gives 2. The negated
// test sends NaN to 0, and the upper bound is tested before the cast because casting a float that
// does not fit is undefined.
uint16_t clamp16(float v)
{
    const float r = v + 0.5f;
    if (!(r > 0.0f))
        return 0;
    return r >= 65535.0f ? 65535 : uint16_t(r);
}

// Stores a 16-bit-scale value (or a float for 32-bit bitmaps) at a bitmap's depth.
void storeSample(uint8_t* pixel, int channel, uint32_t bits, float value)
{
    // The 8-bit case keeps the high byte, so 32896 is stored as 128. A 32-bit float is stored
    // unchanged, neither clamped nor scaled, and at another depth nothing is written.
    if (bits == 8) {
        pixel[channel] = uint8_t(clamp16(value) >> 8);
    } else if (bits == 16) {
        const uint16_t s = clamp16(value);
        std::memcpy(pixel + 2 * channel, &s, 2);
    } else if (bits == 32) {
        std::memcpy(pixel + 4 * channel, &value, 4);
    }
}

// A sample on the 16-bit scale (floats rounded), for the plane conversion.
float loadSample16(const uint8_t* pixel, int channel, uint32_t bits)
{
    // Multiplying by 257 spreads a byte over the full scale: 255 becomes 65535, and 128 becomes
    // 32896, whose high byte is 128 again. A byte therefore survives the way through storeSample
    // unchanged.
    if (bits == 8)
        return float(pixel[channel]) * 257.0f;
    if (bits == 16) {
        uint16_t s;
        std::memcpy(&s, pixel + 2 * channel, 2);
        return float(s);
    }
    float f;
    std::memcpy(&f, pixel + 4 * channel, 4);
    return float(int64_t(std::clamp(f + 0.5f, -2.0e9f, 2.0e9f)));
}

Bitmap* readTIFF(const std::string& path)
{
    // The caller owns the result. The callers here put it into a unique_ptr at once and take null
    // to mean that there is no picture.
    TIFFInput input(path);
    return input.newBitmapRaw(0);
}

void setFilters(GLenum target, bool mipmaps)
{
    // GL's initial minifying filter needs mipmaps. A texture with only its base level would be
    // incomplete under it, so the plain linear filter has to be set in that case.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

const char* gluText(uint32_t error)
{
    // gluErrorString gives null for a code it does not know, and a null must not reach the %s of
    // the callers' messages.
    const GLubyte* text = gluErrorString(error);
    return text ? reinterpret_cast<const char*>(text) : "unknown error";
}

// The face (x, y, size f) of a cross, cut into a bitmap of the source's samples and depth.
std::unique_ptr<Bitmap> cutFace(const Bitmap& source, int x, int y, int f, bool turn)
{
    auto face = std::make_unique<Bitmap>();
    face->setData(f, f, source.samplesPerPixel, source.bitsPerSample, nullptr, true);
    // Cleared first, so that pixels the copy does not fill are zero and not whatever the memory
    // held.
    std::memset(face->data, 0, size_t(face->byteCount));
    face->isFloat = source.isFloat;
    face->colorType = source.colorType;
    face->copy(0, 0, source, x, y, f, f);
    // Only the -Z face asks for this; it hangs at the foot of the cross, and its rows and columns
    // run against those of the other faces.
    if (turn) {
        face->flip();
        face->flop();
    }
    return face;
}

// Reads a program file, at most the text limit; false when it cannot be opened.
bool readProgramText(const std::string& file, std::vector<char>& text)
{
    FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        return false;
    // The extra byte holds a closing zero, so callers take text.size() - 1 as the length. An empty
    // file leaves just that zero and a length of 0.
    text.assign(GLHelperFuncs::kProgramTextLimit + 1, '\0');
    const size_t n = std::fread(text.data(), 1, GLHelperFuncs::kProgramTextLimit, in);
    std::fclose(in);
    text.resize(n + 1);
    text[n] = '\0';
    return true;
}

} // namespace

// Chooses by sample count and depth. Counts above 4 use the four-sample entry, since such bitmaps
// are uploaded as RGBA planes. Where the depth is unknown or the needed float extension is absent,
// internalFormat keeps the value TextureFormat starts with.
GLHelperFuncs::TextureFormat GLHelperFuncs::textureFormatFor(const Bitmap& bitmap, const char* extensions)
{
    const int samples = std::clamp(bitmap.samplesPerPixel, 1, 4);
    static const GLenum formats[4] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    // The plain 1 and 2 are GL's old component counts, which stand for luminance and luminance
    // with alpha.
    static const GLint internal8[4] = {1, 2, GL_RGB8, GL_RGBA8};
    static const GLint internal16[4] = {GL_LUMINANCE16, GL_LUMINANCE16_ALPHA16, GL_RGB16, GL_RGBA16};
    static const GLint internalHalf[4] = {GL_LUMINANCE16F_ARB, GL_LUMINANCE_ALPHA16F_ARB, GL_RGB16F_ARB,
                                          GL_RGBA16F_ARB};
    static const GLint internal32[4] = {GL_LUMINANCE32F_ARB, GL_LUMINANCE_ALPHA32F_ARB, GL_RGB32F_ARB, GL_RGBA32F_ARB};
    TextureFormat out;
    out.format = formats[samples - 1];
    if (bitmap.bitsPerSample == 8) {
        out.internalFormat = internal8[samples - 1];
        out.type = GL_UNSIGNED_BYTE;
    } else if (bitmap.bitsPerSample == 16 && !bitmap.isFloat) {
        out.internalFormat = internal16[samples - 1];
        out.type = GL_UNSIGNED_SHORT;
    } else if (bitmap.bitsPerSample == 16) {
        // The type says how the samples lie in memory and is set in any case; the extension
        // decides only whether the texture can store them as half floats.
        out.type = GL_HALF_FLOAT;
        if (hasAny(extensions, {"GL_APPLE_float_pixels", "GL_ARB_half_float_pixel"}))
            out.internalFormat = internalHalf[samples - 1];
    } else if (bitmap.bitsPerSample == 32) {
        out.type = GL_FLOAT;
        if (hasAny(extensions, {"GL_APPLE_float_pixels", "GL_ATI_texture_float", "GL_ARB_texture_float"}))
            out.internalFormat = internal32[samples - 1];
    }
    return out;
}

// Uploads to the texture bound at the target, or to a cube map face when the target names one. The
// depth argument matters only for GL_TEXTURE_3D; the other paths ignore it.
uint32_t GLHelperFuncs::create_texture_from(const Bitmap& bitmap, uint32_t target, bool mipmaps, int depth)
{
    // GL keeps an error until it is read. One left by earlier calls would otherwise be returned
    // below as if this upload had caused it.
    if (const GLenum pending = glGetError(); pending != GL_NO_ERROR)
        std::fprintf(stderr, "*** Warning: GLHelperFuncs::create_texture_from(); pre-existing GL error: %d; cleared\n",
                     int(pending));
    const uint32_t bits = bitmap.bitsPerSample;
    if (bits != 8 && bits != 16 && bits != 32)
        return GL_INVALID_VALUE;
    // More than four samples travel as planes of four; a remainder has no texel to go into.
    if (!bitmap.data || bitmap.width <= 0 || bitmap.height <= 0 ||
        (bitmap.samplesPerPixel > 4 && bitmap.samplesPerPixel % 4 != 0))
        return GL_INVALID_VALUE;
    // In a core profile this query yields null and raises an error, which is then the answer.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions)
        return glGetError();
    // Rectangle textures have no mipmap levels, so the request is dropped for them.
    mipmaps = mipmaps && target != GL_TEXTURE_RECTANGLE;
    const TextureFormat tf = textureFormatFor(bitmap, extensions);
    const int w = bitmap.width, h = bitmap.height;
    PackedRows packed;

    if (bitmap.samplesPerPixel == 1) {
        if (mipmaps)
            gluBuild2DMipmaps(target, tf.internalFormat, w, h, tf.format, tf.type, bitmap.data);
        else
            glTexImage2D(target, 0, tf.internalFormat, w, h, 0, tf.format, tf.type, bitmap.data);
        return glGetError();
    }
    if (target == GL_TEXTURE_1D) {
        if (mipmaps)
            gluBuild1DMipmaps(target, tf.internalFormat, w, tf.format, tf.type, bitmap.data);
        else
            glTexImage1D(target, 0, tf.internalFormat, w, 0, tf.format, tf.type, bitmap.data);
    } else if (target == GL_TEXTURE_3D) {
        // The slices of a volume lie one below another in the bitmap, so the height must divide
        // evenly: 16 x 256 pixels with depth 16 make a volume of 16 x 16 x 16.
        if (depth <= 0 || h % depth != 0)
            return GL_INVALID_VALUE;
        if (mipmaps)
            gluBuild3DMipmaps(target, tf.internalFormat, w, h / depth, depth, tf.format, tf.type, bitmap.data);
        else
            glTexImage3D(target, 0, tf.internalFormat, w, h / depth, depth, 0, tf.format, tf.type, bitmap.data);
    } else if (mipmaps) {
        gluBuild2DMipmaps(target, tf.internalFormat, w, h, tf.format, tf.type, bitmap.data);
    } else if (bitmap.samplesPerPixel <= 4) {
        glTexImage2D(target, 0, tf.internalFormat, w, h, 0, tf.format, tf.type, bitmap.data);
    } else {
        // Each pixel gives `planes` RGBA texels in its row; rows too wide for the driver
        // continue over further texture rows.
        const int planes = bitmap.samplesPerPixel / 4;
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        // Finds the largest power of two of planes that fit side by side. With a limit of 4096 and
        // a width of 1000 the quotient is 4, so perRow grows from 1 to 2 to 4.
        int perRow = 1; // 2^k
        while (int64_t(perRow) * 2 <= int64_t(maxSize / w))
            perRow *= 2;
        if (planes <= perRow) {
            glTexImage2D(target, 0, tf.internalFormat, w * planes, h, 0, tf.format, tf.type, bitmap.data);
        } else {
            // With 32 samples there are 8 planes; at 4 per row each bitmap row takes 2 texture
            // rows, and the texture is 4 w wide and 2 h high. A shader reading it has to know this
            // layout.
            const int rowsPerRow = planes / perRow;
            if (rowsPerRow >= maxSize / h)
                return 0;
            glTexImage2D(target, 0, tf.internalFormat, w * perRow, h * rowsPerRow, 0, tf.format, tf.type, bitmap.data);
        }
    }
    return glGetError();
}

// Tries the path itself first. Only when that gives no picture are six files tried, made of the
// path, a face suffix and ".tiff"; there, one missing or refused face ends the load with false.
bool GLHelperFuncs::load_cubemap(const std::string& basePath, bool mipmaps, int level)
{
    if (std::unique_ptr<Bitmap> whole{readTIFF(basePath)}) {
        // Twice as wide as high means a latitude-longitude picture, and one extra column is
        // tolerated: at height 512 both 1024 and 1025 qualify. Other shapes are taken as a cross.
        if (whole->width == 2 * whole->height || whole->width == 2 * whole->height + 1)
            init_cubemap_from_latlong_image(*whole, mipmaps);
        else
            init_cubemap_from_cross_image(*whole, mipmaps, level);
    } else {
        static const char* const suffixes[6] = {"_posx", "_negx", "_posy", "_negy", "_posz", "_negz"};
        static const GLenum faces[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                        GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                        GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
        for (int i = 0; i < 6; ++i) {
            std::unique_ptr<Bitmap> face{readTIFF(basePath + suffixes[i] + ".tiff")};
            if (!face || create_texture_from(*face, faces[i], mipmaps, 16) != GL_NO_ERROR)
                return false;
        }
    }
    setFilters(GL_TEXTURE_CUBE_MAP, mipmaps);
    // Clamping keeps linear filtering at a face's border from mixing in texels of the opposite
    // edge, which would show as seams along the cube's edges.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    return true;
}

// Gives the first power of two above a quarter of the height, and at least 16. A height of 1000
// gives 256, but 1024 gives 512, because a side equal to the quarter is doubled once more.
int GLHelperFuncs::latlongFaceSize(int height)
{
    int c = 16;
    while (c <= height / 4)
        c *= 2;
    return c;
}

// Goes backwards from each texel of each face: the texel's place on the cube gives a longitude L
// and a latitude A, these give a point in the picture, and the sampler reads the colour there.
// Working from the target side leaves no texel unfilled.
void GLHelperFuncs::init_cubemap_from_latlong_image(const Bitmap& bitmap, bool mipmaps)
{
    if (!bitmap.data || bitmap.width <= 0 || bitmap.height <= 0)
        return;
    const int c = latlongFaceSize(bitmap.height);
    // 32-bit sources become 16-bit integer faces. The face's own float flag is not set, so
    // textureFormatFor has to see whole numbers on the scale that storeSample writes.
    const uint32_t bits = bitmap.bitsPerSample == 32 ? 16 : bitmap.bitsPerSample;
    const float fullScale = float((uint64_t(1) << bits) - 1);
    Bitmap& source = const_cast<Bitmap&>(bitmap); // read only
    PixelAccessBilinear sampler(source, 0);
    sampler.setNSamplesToUse(4, -1);
    enum Face { PosZ, NegX, PosX, NegZ, PosY, NegY };
    static const Face order[6] = {PosZ, NegX, PosX, NegZ, PosY, NegY};
    static const GLenum targets[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                      GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                                      GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y};
    const double s = 2.0 / c;
    for (int f = 0; f < 6; ++f) {
        Bitmap face;
        face.setData(c, c, 4, bits, nullptr, true);
        for (int row = 0; row < c; ++row) {
            for (int col = 0; col < c; ++col) {
                // Takes the middle of the texel, with the face spanning -1 to 1. For c = 16 the
                // step is 0.125, and the columns run from -0.9375 to 0.9375. As c is even, no
                // middle falls on 0; the zero cases below only guard the divisions.
                const double x = -1.0 + s / 2 + col * s, y = -1.0 + s / 2 + row * s;
                double L = 0, A = std::atan(y / std::sqrt(x * x + 1));
                switch (order[f]) {
                // The +Z face looks at the middle of the picture: x from -1 to 1 gives longitudes
                // from -45 to 45 degrees around it.
                case PosZ: L = std::atan(x); break;
                // The -Z face lies across the picture's left and right edges, so the two halves of
                // x start from opposite ends of the circle.
                case NegZ: L = (x < 0 ? kPi : -kPi) - std::atan(-x); break;
                case NegX: L = x == 0 ? -kPi / 2 : std::atan(-1 / x) - (x < 0 ? kPi : 0); break;
                case PosX: L = x == 0 ? kPi / 2 : (x < 0 ? -std::atan(1 / x) : kPi - std::atan(1 / x)); break;
                case PosY: {
                    // On the +Y and -Y faces the longitude runs around the face's centre and the
                    // latitude depends only on the distance d from it. The centre of +Y meets the
                    // top of the picture, that of -Y the bottom.
                    L = y == 0 ? (x >= 0 ? kPi / 2 : -kPi / 2) : std::atan(x / y) - (y < 0 ? kPi : 0);
                    const double d = std::sqrt(x * x + y * y);
                    A = d == 0 ? -kPi / 2 : std::atan(-1 / d);
                    break;
                }
                case NegY: {
                    L = y == 0 ? (x <= 0 ? -kPi / 2 : -3 * kPi / 2) : std::atan(-x / y) - (y >= 0 ? kPi : 0);
                    const double d = std::sqrt(x * x + y * y);
                    A = d == 0 ? kPi / 2 : std::atan(1 / d);
                    break;
                }
                }
                // Moves the latitude to 0 to pi and the longitude to 0 to 2 pi, counted from the
                // top left corner. The wrapping is needed for -Y, where L can be -5/4 pi: adding
                // pi leaves -1/4 pi, which becomes 7/4 pi.
                A += kPi / 2;
                L += kPi;
                if (A < 0)
                    A += kPi;
                if (L < 0)
                    L += 2 * kPi;
                if (L >= 2 * kPi)
                    L -= 2 * kPi;
                if (A >= kPi)
                    A -= kPi;
                FloatPixel value(4);
                // The angles become pixels in proportion: in a picture of 2048 x 1024, L = pi and
                // A = pi/2 land on 1024, 512.
                sampler.getPixelAt(float(bitmap.width * L / (2 * kPi)), float(bitmap.height * A / kPi), value);
                uint8_t* out =
                    face.data + size_t(row) * size_t(face.rowBytes) + size_t(col) * size_t(face.bytesPerPixel);
                for (int ch = 0; ch < 4; ++ch) {
                    // Faces have four samples whatever the source has; those it lacks are stored
                    // as 0, the fourth included.
                    float v = ch < bitmap.samplesPerPixel ? value.values[ch] : 0.0f;
                    if (bitmap.isFloat)
                        v = std::min(v * 0.45454544f, 1.0f) * fullScale;
                    storeSample(out, ch, bits, v);
                }
            }
        }
        if (create_texture_from(face, targets[f], mipmaps, 16) != GL_NO_ERROR)
            std::fprintf(stderr,
                         "*** GLHelperFuncs::init_cubemap_from_latlong_image(): Problem creating cubemap texture\n");
    }
}

void GLHelperFuncs::init_cubemap_from_cross_image(const Bitmap& bitmap, bool mipmaps, int level)
{
    if (!bitmap.data || bitmap.width <= 0 || bitmap.height <= 0)
        return;
    static const GLenum targets[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                      GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                      GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
    // Face places in face units, in the cut order +X, -X, +Y, -Y, +Z, -Z.
    static const int places[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {1, 3}};
    // Cuts the six faces of the cross whose top left corner is at ox, oy. The order of the places
    // must match that of the targets, and index 5, the -Z face, is the one to be turned.
    const auto cutAll = [&](int ox, int oy, int f) {
        std::vector<std::unique_ptr<Bitmap>> faces;
        for (int i = 0; i < 6; ++i)
            faces.push_back(cutFace(bitmap, ox + places[i][0] * f, oy + places[i][1] * f, f, i == 5));
        return faces;
    };
    const auto uploadAll = [&](const std::vector<std::unique_ptr<Bitmap>>& faces) {
        for (int i = 0; i < 6; ++i)
            if (const uint32_t error = create_texture_from(*faces[i], targets[i], mipmaps, 16); error != GL_NO_ERROR)
                std::fprintf(
                    stderr,
                    "*** GLHelperFuncs::init_cubemap_from_cross_image(): Problem creating cubemap texture: %s\n",
                    gluText(error));
    };
    int f = crossFaceSize(bitmap.height);
    if (f <= 0)
        return;
    // The picture is exactly one cross, three faces wide, so level plays no part.
    if (f == bitmap.width / 3) {
        uploadAll(cutAll(0, 0, f));
        return;
    }
    const bool tall = (bitmap.height / 4) * 4 >= bitmap.width;
    if (!tall && level < 0)
        return;
    // A wide picture holds crosses of equal size side by side, each 3 f wide; with f = 64, level 2
    // starts at x = 384. Without a level there is nothing to choose, hence the return above.
    if (!tall) {
        uploadAll(cutAll(level * 3 * f, 0, f));
        return;
    }
    // A tall picture holds a chain of shrinking crosses, each starting in the empty lower right
    // corner of the one before. With f = 64 they start at 0, 128 and 192 in both directions, with
    // faces of 64, 32 and 16.
    int ox = 0, oy = 0;
    for (int i = 0; f > 0; ++i) {
        // A negative level uploads the whole chain, cross i becoming mipmap level i. Otherwise
        // only the chosen cross is uploaded, as the base level; a level beyond the end of the
        // chain uploads nothing.
        if (level < 0) {
            const GLenum format = bitmap.samplesPerPixel == 3 ? GL_RGB : GL_RGBA;
            const auto faces = cutAll(ox, oy, f);
            PackedRows packed;
            for (int k = 0; k < 6; ++k)
                if (faces[k]->bitsPerSample == 8 && faces[k]->samplesPerPixel == (format == GL_RGB ? 3 : 4))
                    glTexImage2D(targets[k], i, GLint(format), f, f, 0, format, GL_UNSIGNED_BYTE, faces[k]->data);
        } else if (i == level) {
            uploadAll(cutAll(ox, oy, f));
            return;
        }
        ox += 2 * f;
        oy += 2 * f;
        f /= 2;
    }
}

bool GLHelperFuncs::load_texmap(const std::string& path, bool mipmaps, uint32_t target)
{
    std::unique_ptr<Bitmap> bitmap{readTIFF(path)};
    if (!bitmap) {
        std::fprintf(stderr, "Error loading image %s\n", path.c_str());
        return false;
    }
    if (bitmap->samplesPerPixel >= 1 && bitmap->samplesPerPixel <= 3) {
        // Widened to four samples; added colour channels are 0 and the fourth is opaque.
        auto wide = std::make_unique<Bitmap>();
        wide->setData(bitmap->width, bitmap->height, 4, bitmap->bitsPerSample, nullptr, true);
        std::memset(wide->data, 0, size_t(wide->byteCount));
        wide->isFloat = bitmap->isFloat;
        wide->colorType = Bitmap::kColorRGB;
        const float opaque = bitmap->bitsPerSample == 32 ? 1.0f : 65535.0f;
        for (int y = 0; y < bitmap->height; ++y)
            for (int x = 0; x < bitmap->width; ++x) {
                const uint8_t* in =
                    bitmap->data + size_t(y) * size_t(bitmap->rowBytes) + size_t(x) * size_t(bitmap->bytesPerPixel);
                uint8_t* out =
                    wide->data + size_t(y) * size_t(wide->rowBytes) + size_t(x) * size_t(wide->bytesPerPixel);
                // The samples keep their places, so a grey value ends up in the first channel
                // alone and is not spread over the colours.
                std::memcpy(out, in, size_t(bitmap->bytesPerPixel));
                storeSample(out, 3, wide->bitsPerSample, opaque);
            }
        bitmap = std::move(wide);
    }
    // The converter deletes what it is given, which is why the pointer is released to it and its
    // result takes the place.
    if (target != GL_TEXTURE_2D)
        bitmap.reset(convertBitmapToHalf(bitmap.release()));
    if (const uint32_t error = create_texture_from(*bitmap, target, mipmaps, 16); error != GL_NO_ERROR) {
        std::fprintf(stderr, "*** GLHelperFuncs::load_texmap(): Problem creating texture: %s. Abort loading.\n",
                     gluText(error));
        return false;
    }
    // GL made its own copy during the upload, so the pixels can be freed here.
    bitmap.reset();
    setFilters(target, mipmaps);
    return true;
}

bool GLHelperFuncs::load_normalmap(const std::string& path, bool mipmaps)
{
    std::unique_ptr<Bitmap> bitmap{readTIFF(path)};
    if (!bitmap)
        return false;
    // Brings the picture to 8 bits and to sides that are powers of two, keeping its sample count.
    // Null means that no new bitmap was made, and the picture is used as it was read.
    if (Bitmap* resized = newBitmapPowerOf2(*bitmap, 8, -1, 0, false))
        bitmap.reset(resized);
    // Three samples are uploaded as finished normals. A single sample goes to
    // NormalMapHelperFuncs, which makes the texture from it; other counts are refused.
    if (bitmap->samplesPerPixel == 3) {
        if (const uint32_t error = create_texture_from(*bitmap, GL_TEXTURE_2D, mipmaps, 16); error != GL_NO_ERROR) {
            std::fprintf(stderr, "*** GLHelperFuncs::load_normalmap(): Problem creating texture from %s: %s\n",
                         path.c_str(), gluText(error));
            return false;
        }
    } else if (bitmap->samplesPerPixel == 1) {
        NormalMapHelperFuncs::create_normalmap_texture_from(*bitmap, GL_TEXTURE_2D, mipmaps);
    } else {
        std::fprintf(stderr, "Unsupported number of channels in image %s\n", path.c_str());
        return false;
    }
    bitmap.reset();
    setFilters(GL_TEXTURE_2D, mipmaps);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return true;
}

// The bitmap stays the caller's, and the unnamed second argument has no effect.
bool GLHelperFuncs::load_intensitymap(const Bitmap& bitmap, int, bool mipmaps)
{
    if (create_texture_from(bitmap, GL_TEXTURE_2D, mipmaps, 16) != GL_NO_ERROR) {
        std::fprintf(stderr, "*** GLHelperFuncs::load_intensitymap(): Problem creating texture. Abort.\n");
        return false;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

// Takes ownership of its argument and returns a new bitmap that the caller owns; the old pointer
// must not be used afterwards. Null in gives null out.
Bitmap* GLHelperFuncs::convertBitmapToHalf(Bitmap* bitmap)
{
    if (!bitmap)
        return nullptr;
    std::unique_ptr<Bitmap> source{bitmap};
    auto* out = new Bitmap();
    out->setData(source->width, source->height, source->samplesPerPixel, 16, nullptr, true);
    out->isFloat = true;
    out->colorType = source->colorType;
    out->channelCount = source->channelCount;
    if (!source->data)
        return out;
    for (size_t y = 0; y < size_t(source->height); ++y) {
        const uint8_t* in = source->data + y * size_t(source->rowBytes);
        uint8_t* dst = out->data + y * size_t(out->rowBytes);
        const size_t n = size_t(source->width) * size_t(source->samplesPerPixel);
        for (size_t i = 0; i < n; ++i) {
            float v = 0.0f;
            if (source->bitsPerSample == 8) {
                // Integers are brought to 0 to 1, so 255 at 8 bits and 65535 at 16 bits both
                // become 1.0. 32-bit samples are taken as floats without scaling, and those too
                // large for a half become infinity.
                v = float(in[i]) / 255.0f;
            } else if (source->bitsPerSample == 16) {
                uint16_t s;
                std::memcpy(&s, in + 2 * i, 2);
                v = float(s) / 65535.0f;
            } else if (source->bitsPerSample == 32) {
                std::memcpy(&v, in + 4 * i, 4);
            }
            const uint16_t bitsOfHalf = Imath::half(v).bits();
            std::memcpy(dst + 2 * i, &bitsOfHalf, 2);
        }
    }
    return out;
}

// The argument belongs to this function in every case, but the result may be the same bitmap,
// changed in place, or a new one with the old deleted. Callers must go on with the returned
// pointer only.
Bitmap* GLHelperFuncs::convertBitmapTo16bps(Bitmap* bitmap)
{
    if (!bitmap)
        return nullptr;
    if (bitmap->bitsPerSample == 16 && bitmap->isFloat) {
        // Half floats and 16-bit integers are the same size, so each sample can be overwritten
        // where it stands: 0.5 becomes 32768.
        for (size_t y = 0; y < size_t(bitmap->height); ++y) {
            uint8_t* row = bitmap->data + y * size_t(bitmap->rowBytes);
            for (size_t i = 0; i < size_t(bitmap->width) * size_t(bitmap->samplesPerPixel); ++i) {
                Imath::half h;
                uint16_t raw;
                std::memcpy(&raw, row + 2 * i, 2);
                h.setBits(raw);
                // Values outside 0 to 1 are held at the ends of the range.
                const uint16_t s = clamp16(float(h) * 65535.0f);
                std::memcpy(row + 2 * i, &s, 2);
            }
        }
        // The flag has to change together with the samples, or they would later be read as half
        // floats.
        bitmap->isFloat = false;
        return bitmap;
    }
    std::unique_ptr<Bitmap> source{bitmap};
    auto* out = new Bitmap();
    out->setData(source->width, source->height, source->samplesPerPixel, 16, nullptr, true);
    out->colorType = source->colorType;
    out->channelCount = source->channelCount;
    out->copy(*source);
    return out;
}

Bitmap* GLHelperFuncs::newBitmapPowerOf2(const Bitmap& bitmap, int bitsPerSample, int samplesPerPixel, int firstChannel,
                                         bool invert)
{
    const auto target = [](int side) {
        // Gives the largest power of two not above the side, but at least 64: 200 gives 128, 256
        // stays, and 30 is enlarged to 64.
        int t = 64;
        while (t <= side / 2)
            t *= 2;
        return t;
    };
    const int tw = target(bitmap.width), th = target(bitmap.height);
    const uint32_t bits = bitsPerSample < 0 ? bitmap.bitsPerSample : uint32_t(bitsPerSample);
    const int samples = samplesPerPixel < 0 ? bitmap.samplesPerPixel : samplesPerPixel;
    if (tw == bitmap.width && th == bitmap.height && bits == bitmap.bitsPerSample &&
        samples == bitmap.samplesPerPixel && firstChannel == 0)
        return nullptr;
    if (!Bitmap::fitsLimits(tw, th, samples, bits) || !bitmap.data)
        return nullptr;
    auto* out = new Bitmap();
    out->setData(tw, th, samples, bits, nullptr, true);
    std::memset(out->data, 0, size_t(out->byteCount));
    out->colorType = bitmap.colorType;
    PixelAccessBilinear sampler(const_cast<Bitmap&>(bitmap), firstChannel);
    // A FloatPixel here carries four values, so at most four channels are sampled. Further
    // channels of the result keep the zeros set above.
    sampler.setNSamplesToUse(std::min(samples, 4), -1);
    const int lanes = std::min({samples, 4, sampler.samplesToUse()});
    const float maxValue = bitmap.bitsPerSample == 32 ? 1.0f : 65535.0f;
    for (int i = 0; i < th; ++i)
        for (int j = 0; j < tw; ++j) {
            FloatPixel v(4);
            // Maps a target column back to the source: from 200 columns to 128, column 64 reads at
            // 100.5.
            sampler.getPixelAt(float(j) * float(bitmap.width) / float(tw) + 0.5f,
                               float(i) * float(bitmap.height) / float(th) + 0.5f, v);
            uint8_t* px = out->data + size_t(i) * size_t(out->rowBytes) + size_t(j) * size_t(out->bytesPerPixel);
            for (int c = 0; c < lanes; ++c)
                storeSample(px, c, bits, invert ? maxValue - v.values[c] : v.values[c]);
        }
    return out;
}

// Spreads the samples of each pixel over pictures of four channels, placed next to or below each
// other. The result is the given destination or, without one, a new bitmap that the caller owns.
// Sources of fewer than five samples give null.
Bitmap* GLHelperFuncs::convertBitmapInto4PlanarBitmap(const Bitmap& source, Bitmap* destination)
{
    if (source.samplesPerPixel < 5 || !source.data)
        return nullptr;
    // Rounded up, so 6 samples need 2 planes, the second holding only two channels.
    const int planes = (source.samplesPerPixel + 3) / 4;
    bool sideBySide = true;
    if (destination) {
        if (destination->samplesPerPixel != 4 || !destination->data)
            return nullptr;
        // The destination's size decides the layout, and side by side is tried first. The channels
        // a last plane lacks are not written, so a given destination keeps its old contents there.
        if (destination->width == planes * source.width && destination->height >= source.height)
            sideBySide = true;
        else if (destination->height == planes * source.height && destination->width >= source.width)
            sideBySide = false;
        else
            return nullptr;
    } else {
        destination = new Bitmap();
        destination->setData(planes * source.width, source.height, 4, source.bitsPerSample, nullptr, true);
        std::memset(destination->data, 0, size_t(destination->byteCount));
        destination->colorType = Bitmap::kColorRGB;
    }
    for (int g = 0; g < planes; ++g) {
        // For a 6-sample source 100 wide, sample 5 of pixel (10, 5) belongs to plane 1 and goes to
        // channel 1 at (110, 5).
        const int ox = sideBySide ? g * source.width : 0, oy = sideBySide ? 0 : g * source.height;
        const int channels = std::min(4, source.samplesPerPixel - 4 * g);
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x) {
                const uint8_t* in =
                    source.data + size_t(y) * size_t(source.rowBytes) + size_t(x) * size_t(source.bytesPerPixel);
                uint8_t* out = destination->data + size_t(oy + y) * size_t(destination->rowBytes) +
                               size_t(ox + x) * size_t(destination->bytesPerPixel);
                for (int c = 0; c < channels; ++c) {
                    const float v = loadSample16(in, 4 * g + c, source.bitsPerSample);
                    if (destination->bitsPerSample == 8)
                        out[c] = uint8_t(uint32_t(std::clamp(v, 0.0f, 65535.0f)) >> 8);
                    else
                        storeSample(out, c, destination->bitsPerSample, v);
                }
            }
    }
    return destination;
}

// With glsl the text goes into that object as its vertex shader and program is not touched. No
// link happens here; load_fragment_program does it, so this call has to come first.
bool GLHelperFuncs::load_vertex_program(const std::string& basePath, glh::vertex_program& program,
                                        glh::GPU_program* glsl)
{
    std::fprintf(stderr, "loading VERTEX SHADER:%s\n", basePath.c_str());
    const std::string file = basePath + (glsl ? "_vertex.glsl" : ".vp");
    std::vector<char> text;
    if (!readProgramText(file, text))
        return false;
    const int32_t length = int32_t(text.size() - 1);
    if (glsl)
        return glsl->load(length, text.data(), GL_VERTEX_SHADER);
    // The text of an assembly program goes to the program object currently bound, so binding comes
    // before loading.
    program.bind();
    return program.load(length, text.data());
}

bool GLHelperFuncs::load_fragment_program(const std::string& basePath, glh::fragment_program& program,
                                          glh::GPU_program* glsl, const char* defines)
{
    std::fprintf(stderr, "loading FRAGMENT SHADER:%s\n", basePath.c_str());
    std::string file;
    if (glsl) {
        file = basePath + "_fragment.glsl";
        std::fprintf(stderr, "shader filename: %s; %d\n", file.c_str(), 0);
    } else {
        file = basePath + ".fp";
    }
    std::fprintf(stderr, "then trying shader filename: %s\n", file.c_str());
    std::vector<char> text;
    if (!readProgramText(file, text)) {
        std::fprintf(stderr, "FAILED loading shader filename: %s\n", file.c_str());
        return false;
    }
    if (glsl && defines && *defines) {
        // The version line must come before anything else: the defines follow it (or open a
        // text without one).
        const std::string_view whole(text.data(), text.size() - 1);
        // Without a version line the defines go to the very start. With "#version 120" and a line
        // break, the break is at index 12 and the defines go in at 13.
        size_t at = 0;
        if (const size_t version = whole.find("#version"); version != std::string_view::npos) {
            const size_t end = whole.find('\n', version);
            at = end == std::string_view::npos ? whole.size() : end + 1;
        }
        // Nothing is added after the defines, so they must end with a line break of their own when
        // more text follows.
        text.insert(text.begin() + std::ptrdiff_t(at), defines, defines + std::strlen(defines));
        // If the version line ended the text without a break, one is put in, or the first define
        // would join that line. The insertion may have moved the characters, so whole may be asked
        // only for its size from here on.
        if (at == whole.size() && at > 0 && text[at - 1] != '\n')
            text.insert(text.begin() + std::ptrdiff_t(at), '\n');
    }
    const int32_t length = int32_t(text.size() - 1);
    // Linking follows the fragment shader, when both shaders are in the object; a failed load
    // skips it.
    if (glsl)
        return glsl->load(length, text.data(), GL_FRAGMENT_SHADER) && glsl->link();
    program.bind();
    return program.load(length, text.data());
}

void GLHelperFuncs::draw_cube()
{
    // The strip makes the four upright sides from five pairs of corners; the last pair repeats the
    // first to close the ring.
    glBegin(GL_QUAD_STRIP);
    static const float sides[10][3] = {{-1, -1, -1}, {-1, 1, -1}, {1, -1, -1}, {1, 1, -1},   {1, -1, 1},
                                       {1, 1, 1},    {-1, -1, 1}, {-1, 1, 1},  {-1, -1, -1}, {-1, 1, -1}};
    for (const auto& v : sides) {
        // The corner's position also serves as its texture coordinate, which suits a cube map,
        // where it is a direction from the centre. It must be set before the vertex, which takes
        // the current coordinate with it.
        glTexCoord3fv(v);
        glVertex3fv(v);
    }
    glEnd();
    glBegin(GL_QUADS);
    static const float caps[8][3] = {{-1, 1, -1},  {-1, 1, 1},  {1, 1, 1},  {1, 1, -1},
                                     {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}};
    for (const auto& v : caps) {
        glTexCoord3fv(v);
        glVertex3fv(v);
    }
    glEnd();
}

// Covers -1 to 1 in x and y, which fills the view when both matrices are the identity.
void GLHelperFuncs::draw_quad()
{
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glTexCoord2f(0, 0);
    glVertex3f(-1, -1, 0);
    glTexCoord2f(1, 0);
    glVertex3f(1, -1, 0);
    glTexCoord2f(1, 1);
    glVertex3f(1, 1, 0);
    glTexCoord2f(0, 1);
    glVertex3f(-1, 1, 0);
    glEnd();
}

// Takes pixels counted from the top left and converts them to GL's -1 to 1 with y upwards. In a
// view of 800 x 600, x = 200 becomes -0.5 and y = 150 becomes 0.5. A view without width or height
// draws nothing, which avoids dividing by zero.
void GLHelperFuncs::draw_quad2(float left, float top, float right, float bottom, float viewWidth, float viewHeight)
{
    if (viewWidth == 0.0f || viewHeight == 0.0f)
        return;
    const auto nx = [&](float x) { return 2.0f * x / viewWidth - 1.0f; };
    const auto ny = [&](float y) { return 2.0f * (viewHeight - y) / viewHeight - 1.0f; };
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    // The texture's origin goes to the bottom left corner, so its first row appears at the lower
    // edge.
    glTexCoord2f(0, 0);
    glVertex3f(nx(left), ny(bottom), 0);
    glTexCoord2f(1, 0);
    glVertex3f(nx(right), ny(bottom), 0);
    glTexCoord2f(1, 1);
    glVertex3f(nx(right), ny(top), 0);
    glTexCoord2f(0, 1);
    glVertex3f(nx(left), ny(top), 0);
    glEnd();
}
