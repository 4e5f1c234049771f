#include "qor_tile/TileRenderer_CPU.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "qor_2D/Bitmap.h"
#include "qor_tile/SpectralWeightsLUT.h"
#include "qor_tile/SpotColor.h"

namespace {

constexpr float kVisible = 0.996f;
constexpr float kXYZScale = 2.0f * 1.01833f;

// A 16-bit XYZ map read at whole grid positions; every read stays inside the map.
struct MapReader {
    const Bitmap& map;
    float at(int32_t column, int32_t row, int c) const
    {
        column = std::clamp(column, 0, map.width - 1);
        row = std::clamp(row, 0, map.height - 1);
        const auto* p = reinterpret_cast<const uint16_t*>(map.data + size_t(row) * map.rowBytes) +
                        size_t(column) * size_t(map.samplesPerPixel);
        return p[c] / 65535.0f;
    }
    // Bilinear between (column, row) and its right and lower neighbours; a neighbour whose
    // weight is zero is not read.
    void bilinear(int32_t column, int32_t row, float fx, float fy, float out[3]) const
    {
        for (int c = 0; c < 3; ++c) {
            float top = at(column, row, c);
            if (fx > 0)
                top += (at(column + 1, row, c) - top) * fx;
            if (fy > 0) {
                float bottom = at(column, row + 1, c);
                if (fx > 0)
                    bottom += (at(column + 1, row + 1, c) - bottom) * fx;
                top += (bottom - top) * fy;
            }
            out[c] = top;
        }
    }
};

float sampleOf(const Bitmap& tile, const uint8_t* pixel, int32_t channel)
{
    if (tile.bitsPerSample == 8)
        return pixel[channel] * 257.0f;
    if (tile.bitsPerSample == 16) {
        uint16_t v;
        std::memcpy(&v, pixel + 2 * channel, 2);
        return v;
    }
    float v;
    std::memcpy(&v, pixel + 4 * channel, 4);
    return v;
}

void storeSample(Bitmap& out, uint8_t* pixel, int32_t channel, float value)
{
    // Limited to the 16-bit range: a white just above full scale (L of the paper after the
    // XYZ scaling) must not wrap round to black.
    const float rounded = std::clamp(std::nearbyint(value), 0.0f, 65535.0f);
    if (out.bitsPerSample == 8)
        pixel[channel] = uint8_t(uint32_t(rounded) >> 8);
    else if (out.bitsPerSample == 16) {
        const auto v = uint16_t(uint32_t(rounded));
        std::memcpy(pixel + 2 * channel, &v, 2);
    } else {
        std::memcpy(pixel + 4 * channel, &value, 4);
    }
}

} // namespace

TileRenderer_CPU::TileRenderer_CPU() { mMultiChannelInputDepth = 8; }

TileRenderer_CPU::~TileRenderer_CPU() = default;

bool TileRenderer_CPU::renderTileWithIDIntoBitmap(const char* tileID, Bitmap** output, bool lab)
{
    if (!output || !*output || !tileID || !mSpotColor)
        return false;
    auto cached = mInputTiles.find(tileID);
    if (cached == mInputTiles.end() || !cached->second)
        return false;
    const Bitmap& tile = *cached->second;
    Bitmap& out = **output;
    Bitmap* xyzMap = XYZ_BitmapPool.peek(mProfileMapKey);
    Bitmap* correction = mSpotColor->getRGB2RGBLut(nullptr);
    const float* matrix = mSpotColor->getXYZ2RGBMatrix(nullptr);
    if (!xyzMap || !xyzMap->data || !correction || !matrix)
        return false;
    if (out.width != tile.width || out.height != tile.height)
        return false;
    const int32_t channels = tile.channelCount > 0 ? tile.channelCount : tile.samplesPerPixel;
    // The spot and multi-colour routes are not converted here.
    if (channels > 4 || mProfileKind >= 6)
        return false;

    float factors[4] = {0, 0, 0, 0};
    bool single = mSingleChannelShown;
    bool inverted = false;
    const Bitmap* lookup = xyzMap;
    if (single) {
        int32_t shown = -1;
        for (int32_t b = 0; b < 32 && shown < 0; ++b)
            if (isChannelOnIndirect(b))
                shown = b;
        if (shown >= channels) {
            // A channel the tile does not have: white.
            std::memset(out.data, 0xff, size_t(out.byteCount));
            return true;
        }
        if (shown >= 0)
            factors[shown % 4] = 1;
        inverted = mProfileKind == 4 || mProfileKind == 5;
        if (mProfileKind != 1) {
            lookup = mSingleMapKey.empty() ? nullptr : XYZ_BitmapPool.peek(mSingleMapKey);
            if (!lookup || !lookup->data)
                return false; // no ramp: the tile fails rather than showing wrong colours
        }
    } else {
        for (int32_t i = 0; i < 4; ++i)
            factors[i] = isChannelOnIndirect(i) ? 1.0f : 0.0f;
    }
    for (float& f : factors)
        f *= kVisible;

    const bool cmyk = !single && (tile.colorType == 5 || tile.colorType == 6 || mProfileKind == 4 || mProfileKind == 5);
    int32_t grid = 0;
    if (single || mProfileKind == 1)
        grid = lookup->width;
    else
        grid = int32_t(std::lround(std::sqrt(double(lookup->width))));
    if (grid < 2)
        return false;

    const Bitmap* transfer = mCMYKTransformMap && mProfileKind != 1 ? mCMYKTransformMap.get() : nullptr;
    const MapReader reader{*lookup};
    const float scale = float(correction->width - 1);
    const float* white = mSpectralWeights ? mSpectralWeights->mWhiteFactors : nullptr;
    const float fullScale = out.isFloat ? 0.0f : 65535.0f; // samples are kept in 16-bit units
    const int32_t outChannels = std::min(out.samplesPerPixel, 4);

    float previous[4] = {-1, -1, -1, -1};
    float result[4] = {0, 0, 0, 0};
    for (int32_t y = 0; y < tile.height; ++y) {
        const uint8_t* in = tile.data + size_t(y) * tile.rowBytes;
        uint8_t* dst = out.data + size_t(y) * out.rowBytes;
        for (int32_t x = 0; x < tile.width; ++x, in += tile.bytesPerPixel, dst += out.bytesPerPixel) {
            float v[4] = {0, 0, 0, 0};
            for (int32_t c = 0; c < std::min(channels, 4); ++c)
                v[c] = sampleOf(tile, in, c);
            if (transfer)
                for (int32_t c = 0; c < 4; ++c) {
                    const int32_t column = std::clamp(int32_t(v[c] / 256.0f), 0, transfer->width - 1);
                    // Tables of any depth: 8-bit entries count on the 16-bit scale.
                    if (c < transfer->samplesPerPixel)
                        v[c] =
                            sampleOf(*transfer, transfer->data + size_t(column) * size_t(transfer->bytesPerPixel), c);
                }
            for (int32_t c = 0; c < 4; ++c)
                v[c] *= factors[c];
            // Flat areas: the same device values give the same pixel.
            if (x + y > 0 && std::equal(v, v + 4, previous)) {
                for (int32_t c = 0; c < outChannels; ++c)
                    storeSample(out, dst, c, result[c]);
                continue;
            }
            std::copy(v, v + 4, previous);

            int32_t i[4];
            float r[4];
            for (int32_t c = 0; c < 4; ++c) {
                const float g = v[c] / 65535.0f * float(grid - 1);
                i[c] = std::clamp(int32_t(g), 0, grid - 1);
                r[c] = i[c] == grid - 1 ? 0.0f : g - float(i[c]);
            }
            float xyz[3];
            if (single) {
                const int32_t m = *std::max_element(i, i + 4);
                reader.bilinear(inverted ? grid - 1 - m : m, 0, 0, 0, xyz);
            } else if (mProfileKind == 1) {
                reader.bilinear(i[0], 0, r[0], 0, xyz);
            } else if (cmyk) {
                // Bilinear in K (columns) and M (rows), linear in Y (column + N) and C (row + N).
                const int32_t column = i[2] * grid + i[3], row = i[0] * grid + i[1];
                float p[3], q[3], s[3], t[3];
                reader.bilinear(column, row, r[3], r[1], p);
                if (r[2] > 0) {
                    reader.bilinear(column + grid, row, r[3], r[1], q);
                    for (int c = 0; c < 3; ++c)
                        p[c] += (q[c] - p[c]) * r[2];
                }
                if (r[0] > 0) {
                    reader.bilinear(column, row + grid, r[3], r[1], s);
                    if (r[2] > 0) {
                        reader.bilinear(column + grid, row + grid, r[3], r[1], t);
                        for (int c = 0; c < 3; ++c)
                            s[c] += (t[c] - s[c]) * r[2];
                    }
                    for (int c = 0; c < 3; ++c)
                        p[c] += (s[c] - p[c]) * r[0];
                }
                std::copy(p, p + 3, xyz);
            } else {
                // Three channels: bilinear in the third (columns), linear in the second
                // (column + N) and the first (rows).
                const int32_t column = i[1] * grid + i[2];
                float p[3], q[3];
                reader.bilinear(column, i[0], r[2], r[0], p);
                if (r[1] > 0) {
                    reader.bilinear(column + grid, i[0], r[2], r[0], q);
                    for (int c = 0; c < 3; ++c)
                        p[c] += (q[c] - p[c]) * r[1];
                }
                std::copy(p, p + 3, xyz);
            }
            for (float& c : xyz)
                c *= kXYZScale;

            if (lab) {
                float f[3];
                for (int c = 0; c < 3; ++c) {
                    const float t = xyz[c] * (white ? white[c] : 1.0f);
                    f[c] = t > 0.008856f ? std::cbrt(t) : 7.787f * t + 0.137931034f;
                }
                float L = 1.16f * f[1] - 0.16f, a = 1.953125f * (f[0] - f[1]), b = 0.78125f * (f[1] - f[2]);
                if (a < 0)
                    a += 1;
                if (b < 0)
                    b += 1;
                result[0] = L * fullScale;
                result[1] = a * fullScale;
                result[2] = b * fullScale;
                result[3] = out.isFloat ? 1.0f : fullScale;
            } else {
                float rgb[3];
                for (int c = 0; c < 3; ++c)
                    rgb[c] = matrix[c] * xyz[0] + matrix[3 + c] * xyz[1] + matrix[6 + c] * xyz[2];
                if (mGamutCheck && std::any_of(rgb, rgb + 3, [](float u) { return u < 0 || u > 1; })) {
                    rgb[0] = 0, rgb[1] = 1, rgb[2] = 0;
                }
                for (int c = 0; c < 3; ++c) {
                    const auto column = int32_t(std::lround(std::clamp(rgb[c], 0.0f, 1.0f) * scale));
                    result[c] = reinterpret_cast<const uint16_t*>(correction->data)[4 * size_t(column) + c];
                }
                result[3] = out.isFloat ? 1.0f : 65535.0f;
            }
            for (int32_t c = 0; c < outChannels; ++c)
                storeSample(out, dst, c, result[c]);
        }
    }
    return true;
}
