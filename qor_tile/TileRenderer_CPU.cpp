#include "qor_tile/TileRenderer_CPU.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "qor_2D/Bitmap.h"
#include "qor_tile/SpectralWeightsLUT.h"
#include "qor_tile/SpotColor.h"

namespace {

// Four samples on four lanes (GCC and Clang vector types).
typedef float Lanes4 __attribute__((vector_size(16)));
typedef uint16_t Samples4 __attribute__((vector_size(8)));
typedef uint8_t Bytes4 __attribute__((vector_size(4)));
typedef int32_t Ints4 __attribute__((vector_size(16)));

// The single-channel view reads its ramp a little inside full ink; colour conversions read
// full ink at the map's last node, as the profile gives it.
constexpr float kVisible = 0.996f;
constexpr float kXYZScale = 2.0f * 1.01833f;
// The gamut warning judges a colour as the profile's map gives it, before the fixed lift of
// 1.01833 that every converted colour gets: lifted, the paper itself reads a little above the
// display's white (1.008 on the default display) and showed as out of gamut.
constexpr float kGamutLimit = kXYZScale / 2.0f;
inline bool outsideDisplay(const float rgb[3])
{
    return std::any_of(rgb, rgb + 3, [](float u) { return u < 0 || u > kGamutLimit; });
}
constexpr int32_t kSpotRowsPerInk = 35;
constexpr int32_t kSpotPlaneWidth = 64;
constexpr int32_t kSpectralPlanes = 8;

// One sample of a raster as a float: integer samples as they are stored, float ones unchanged.
inline float loadSample(const uint8_t* pixel, uint32_t bits, int32_t channel)
{
    if (bits == 8)
        return pixel[channel];
    if (bits == 16) {
        uint16_t v;
        std::memcpy(&v, pixel + 2 * channel, 2);
        return v;
    }
    float v;
    std::memcpy(&v, pixel + 4 * channel, 4);
    return v;
}

// Reads a map at whole pixel positions and interpolates toward the right and lower
// neighbours. Every read stays inside the map: positions are held to its edges, and a
// neighbour whose weight is zero is not read at all. Integer samples come back as 0..1.
struct MapReader {
    const Bitmap* map = nullptr;
    float scale = 1.0f;

    explicit MapReader(const Bitmap* m) : map(m)
    {
        if (m)
            scale = m->isFloat ? 1.0f : m->bitsPerSample == 8 ? 1.0f / 255.0f : 1.0f / 65535.0f;
    }
    explicit operator bool() const { return map && map->data; }

    const uint8_t* pixel(int32_t column, int32_t row) const
    {
        column = std::clamp(column, 0, map->width - 1);
        row = std::clamp(row, 0, map->height - 1);
        return map->data + size_t(row) * size_t(map->rowBytes) + size_t(column) * size_t(map->bytesPerPixel);
    }
    // `count` samples from `first` at (column + fx, row + fy) in pixel units.
    void bilinear(int32_t column, int32_t row, float fx, float fy, int32_t first, int32_t count, float* out) const
    {
        // Up to four samples of pixels that hold four from `first`: all four on four lanes.
        if (count <= 4 && map->samplesPerPixel - first >= 4 && (map->bitsPerSample == 16 || fourFloats())) {
            const Lanes4 v = map->bitsPerSample == 16 ? bilinearShort4(column, row, fx, fy, first)
                                                      : bilinearFloat4(column, row, fx, fy, first);
            float lanes[4];
            std::memcpy(lanes, &v, sizeof lanes);
            std::copy(lanes, lanes + count, out);
            return;
        }
        if (map->bitsPerSample == 16)
            bilinearOf<uint16_t>(column, row, fx, fy, first, count, out);
        else if (map->bitsPerSample == 8)
            bilinearOf<uint8_t>(column, row, fx, fy, first, count, out);
        else
            bilinearOf<float>(column, row, fx, fy, first, count, out);
    }

    // Four float samples from `first`, as bilinear gives them, on four lanes. For the
    // spectral and spot maps, whose pixels are four float bands.
    Lanes4 bilinearFloat4(int32_t column, int32_t row, float fx, float fy, int32_t first) const
    {
        return bilinearLanes4(column, row, fx, fy, [&](int32_t c, int32_t r) {
            Lanes4 v;
            std::memcpy(&v, reinterpret_cast<const float*>(pixel(c, r)) + first, sizeof v);
            return v;
        });
    }
    // The same from 16-bit samples.
    Lanes4 bilinearShort4(int32_t column, int32_t row, float fx, float fy, int32_t first) const
    {
        return bilinearLanes4(column, row, fx, fy, [&](int32_t c, int32_t r) {
            Samples4 v;
            std::memcpy(&v, reinterpret_cast<const uint16_t*>(pixel(c, r)) + first, sizeof v);
            return __builtin_convertvector(v, Lanes4);
        });
    }
    // Bilinear on four lanes over the cell at (column, row); `at` reads one node's four
    // samples. A zero weight never reads the neighbour it would weigh.
    template <class Read>
    Lanes4 bilinearLanes4(int32_t column, int32_t row, float fx, float fy, Read at) const
    {
        Lanes4 top = at(column, row);
        if (fx > 0)
            top += (at(column + 1, row) - top) * fx;
        if (fy > 0) {
            Lanes4 bottom = at(column, row + 1);
            if (fx > 0)
                bottom += (at(column + 1, row + 1) - bottom) * fx;
            top += (bottom - top) * fy;
        }
        return top * scale;
    }
    bool fourFloats() const { return map && map->isFloat && map->bitsPerSample == 32 && map->samplesPerPixel >= 4; }

    template <typename T>
    void bilinearOf(int32_t column, int32_t row, float fx, float fy, int32_t first, int32_t count, float* out) const
    {
        const auto* a = reinterpret_cast<const T*>(pixel(column, row)) + first;
        const T* b = fx > 0 ? reinterpret_cast<const T*>(pixel(column + 1, row)) + first : nullptr;
        const T* c = fy > 0 ? reinterpret_cast<const T*>(pixel(column, row + 1)) + first : nullptr;
        const T* d = fx > 0 && fy > 0 ? reinterpret_cast<const T*>(pixel(column + 1, row + 1)) + first : nullptr;
        if (!b && !c) {
            for (int32_t s = 0; s < count; ++s)
                out[s] = float(a[s]) * scale;
            return;
        }
        for (int32_t s = 0; s < count; ++s) {
            float top = float(a[s]);
            if (b)
                top += (float(b[s]) - top) * fx;
            if (c) {
                float bottom = float(c[s]);
                if (d)
                    bottom += (float(d[s]) - bottom) * fx;
                top += (bottom - top) * fy;
            }
            out[s] = top * scale;
        }
    }
};

// A 256-column curve map (transfer curves): the output of `channel` for a 16-bit input on
// the given row; false when the row lies outside the map.
inline bool curveLookup(const Bitmap& map, int32_t row, int32_t channel, float v, float& out)
{
    if (row < 0 || row >= map.height || channel >= map.samplesPerPixel)
        return false;
    const int32_t column = std::clamp(int32_t(v / 256.0f), 0, map.width - 1);
    const uint8_t* p = map.data + size_t(row) * size_t(map.rowBytes) + size_t(column) * size_t(map.bytesPerPixel);
    const float s = loadSample(p, map.bitsPerSample, channel);
    out = map.bitsPerSample == 8 ? s * 257.0f : s;
    return true;
}

void storeSample(const Bitmap& out, uint8_t* pixel, int32_t channel, float value)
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

// Grid index and fraction of a 0..1 value; the last grid point has no upper neighbour.
inline void splitGrid(float value, int32_t grid, int32_t& index, float& fraction)
{
    const float g = value * float(grid - 1);
    index = std::clamp(int32_t(g), 0, grid - 1);
    fraction = index == grid - 1 ? 0.0f : std::max(g - float(index), 0.0f);
}

// The 4-D (CMYK) interpolation of an XYZ or reflectance map around (column, row): the
// fractions of K and M inside the bilinear reads, Y toward column + N, C toward row + N.
// With `clampToOne`, each of the four corner values is held at 1 or below first.
void interpolateCMYK(const MapReader& map, int32_t column, int32_t row, const float r[4], int32_t grid, int32_t first,
                     int32_t count, bool clampToOne, float* out)
{
    float p[4], q[4], s[4], t[4];
    map.bilinear(column, row, r[3], r[1], first, count, p);
    const auto hold = [&](float* v) {
        if (clampToOne)
            for (int32_t c = 0; c < count; ++c)
                v[c] = std::min(v[c], 1.0f);
    };
    hold(p);
    if (r[2] > 0) {
        map.bilinear(column + grid, row, r[3], r[1], first, count, q);
        hold(q);
        for (int32_t c = 0; c < count; ++c)
            p[c] += (q[c] - p[c]) * r[2];
    }
    if (r[0] > 0) {
        map.bilinear(column, row + grid, r[3], r[1], first, count, s);
        hold(s);
        if (r[2] > 0) {
            map.bilinear(column + grid, row + grid, r[3], r[1], first, count, t);
            hold(t);
            for (int32_t c = 0; c < count; ++c)
                s[c] += (t[c] - s[c]) * r[2];
        }
        for (int32_t c = 0; c < count; ++c)
            p[c] += (s[c] - p[c]) * r[0];
    }
    std::copy(p, p + count, out);
}

// interpolateCMYK of four float samples with each corner held at 1 or below, on four lanes.
Lanes4 interpolateCMYKHeld4(const MapReader& map, int32_t column, int32_t row, const float r[4], int32_t grid)
{
    const Lanes4 one = {1, 1, 1, 1};
    const auto held = [&](int32_t c, int32_t w) {
        const Lanes4 v = map.bilinearFloat4(c, w, r[3], r[1], 0);
        return one < v ? one : v;
    };
    Lanes4 p = held(column, row);
    if (r[2] > 0)
        p += (held(column + grid, row) - p) * r[2];
    if (r[0] > 0) {
        Lanes4 s = held(column, row + grid);
        if (r[2] > 0)
            s += (held(column + grid, row + grid) - s) * r[2];
        p += (s - p) * r[0];
    }
    return p;
}

// Reads four lanes of one channel group of a pixel; lanes past the tile's channels are 0.
inline void readGroup(const Bitmap& tile, const uint8_t* pixel, int32_t lanes, float v[4])
{
    for (int32_t c = 0; c < 4; ++c)
        v[c] = 0;
    for (int32_t c = 0; c < lanes; ++c)
        v[c] = tile.bitsPerSample == 8 ? pixel[c] * 257.0f : loadSample(pixel, tile.bitsPerSample, c);
}

// The common case of a CMYK tile of 8- or 16-bit samples to 8- or 16-bit display RGB
// through a 16-bit XYZ map, without spot bands: the interpolation of interpolateCMYK and
// MapReader::bilinear done on four lanes at once with the neighbour offsets chosen up front.
// A neighbour whose weight is zero is read at the node itself, which gives the same value
// as skipping it (x + (x - x) * 0 == x), so every pixel comes out as the general loop's.

inline Lanes4 mapNode(const uint8_t* p)
{
    Samples4 s;
    std::memcpy(&s, p, sizeof s);
    return __builtin_convertvector(s, Lanes4);
}

typedef float Lanes8 __attribute__((vector_size(32)));
typedef uint16_t Samples8 __attribute__((vector_size(16)));

// Two neighbouring nodes of four 16-bit samples (written out, not returned: the loop that
// uses them is built for AVX2, the file for any x86-64).
[[gnu::always_inline]] inline void mapNodePair(const uint8_t* p, Lanes8& pair)
{
    Samples8 s;
    std::memcpy(&s, p, sizeof s);
    pair = __builtin_convertvector(s, Lanes8);
}

struct CMYKPass {
    const Bitmap* tile;
    const Bitmap* out;
    const Bitmap* map;
    const Bitmap* transfer;
    const uint16_t* correction;
    const float* matrix;
    float factors[4];
    int32_t grid;
    int32_t lanes;
    size_t processOffset;
    float correctionScale;
    bool gamutCheck;
    int32_t outChannels;
    int32_t planeHeight;
};

// Every node of the cell around the pixel lies inside the map (the map is grid² x grid²).
// The device values, their grid positions, the display matrix and the rounding to the
// correction table are done on four lanes too, each lane with the general loop's operations.
template <int TileBits, int OutBits, bool Wide>
[[gnu::always_inline]] inline void convertCMYKPixels(const CMYKPass& pass)
{
    const Bitmap& tile = *pass.tile;
    const Bitmap& out = *pass.out;
    const uint8_t* mapData = pass.map->data;
    const size_t mapRowBytes = size_t(pass.map->rowBytes);
    const size_t mapPixelBytes = size_t(pass.map->bytesPerPixel);
    const int32_t grid = pass.grid;
    const float mapScale = 1.0f / 65535.0f;
    const size_t cellColumns = size_t(grid) * mapPixelBytes;
    const size_t cellRows = size_t(grid) * mapRowBytes;
    const float* m = pass.matrix;
    const Lanes4 red = {m[0], m[1], m[2], 0}, green = {m[3], m[4], m[5], 0}, blue = {m[6], m[7], m[8], 0};
    const Lanes4 factors = {pass.factors[0], pass.factors[1], pass.factors[2], pass.factors[3]};
    const Lanes4 zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};
    const Ints4 lastNode = {grid - 1, grid - 1, grid - 1, grid - 1};
    const Ints4 firstNode = {0, 0, 0, 0};
    const float gridSpan = float(grid - 1);
    // Eight lanes where the processor has them, over nodes of four 16-bit samples, so that a
    // node and its K neighbour are 16 bytes in a row.
    const bool pairedNodes = Wide && mapPixelBytes == sizeof(Samples4);
    const uint8_t* mapEnd = mapData + size_t(pass.map->height) * mapRowBytes;

    // The output pixel in its bytes, made when the colour changes.
    using OutSample = std::conditional_t<OutBits == 8, uint8_t, uint16_t>;
    const size_t outBytes = size_t(pass.outChannels) * sizeof(OutSample);
    OutSample packed[4] = {0, 0, 0, OutSample(OutBits == 8 ? 255 : 65535)};
    constexpr size_t kSampleBytes = TileBits / 8;
    const size_t inBytes = size_t(pass.lanes) * kSampleBytes;
    uint8_t previousInput[4 * kSampleBytes] = {};

    Lanes4 previous = {-1, -1, -1, -1};
    for (int32_t y = 0; y < pass.planeHeight; ++y) {
        const uint8_t* pixel = tile.data + size_t(y) * tile.rowBytes + pass.processOffset;
        uint8_t* dst = out.data + size_t(y) * out.rowBytes;
        for (int32_t x = 0; x < tile.width; ++x, pixel += tile.bytesPerPixel, dst += out.bytesPerPixel) {
            // The same samples as the pixel before: the same output, without converting them.
            if (x + y > 0 && (pass.lanes == 4 ? std::memcmp(pixel, previousInput, sizeof previousInput) == 0
                                              : std::memcmp(pixel, previousInput, inBytes) == 0)) {
                if (pass.outChannels == 4)
                    std::memcpy(dst, packed, sizeof packed);
                else
                    std::memcpy(dst, packed, outBytes);
                continue;
            }
            std::memcpy(previousInput, pixel, inBytes);
            Lanes4 v;
            if (pass.lanes == 4) {
                if constexpr (TileBits == 8) {
                    Bytes4 b;
                    std::memcpy(&b, pixel, sizeof b);
                    v = __builtin_convertvector(b, Lanes4) * 257.0f;
                } else {
                    Samples4 b;
                    std::memcpy(&b, pixel, sizeof b);
                    v = __builtin_convertvector(b, Lanes4);
                }
            } else {
                v = zero;
                for (int32_t c = 0; c < pass.lanes; ++c) {
                    if constexpr (TileBits == 8) {
                        v[c] = pixel[c] * 257.0f;
                    } else {
                        uint16_t sample;
                        std::memcpy(&sample, pixel + 2 * c, 2);
                        v[c] = sample;
                    }
                }
            }
            if (pass.transfer)
                for (int32_t c = 0; c < 4; ++c) {
                    float curved = v[c];
                    curveLookup(*pass.transfer, 0, c, curved, curved);
                    v[c] = curved;
                }
            v *= factors;

            // Flat areas: the same device values give the same pixel.
            const Ints4 same = v == previous;
            if (!(x + y > 0 && (same[0] & same[1] & same[2] & same[3]))) {
                previous = v;
                // Grid node and fraction of each channel (splitGrid on four lanes).
                const Lanes4 g = v / 65535.0f * gridSpan;
                Ints4 i = __builtin_convertvector(g, Ints4);
                i = i < firstNode ? firstNode : i;
                i = i > lastNode ? lastNode : i;
                Lanes4 r = g - __builtin_convertvector(i, Lanes4);
                r = r < zero ? zero : r;
                r = i == lastNode ? zero : r;

                const uint8_t* node =
                    mapData + size_t(i[0] * grid + i[1]) * mapRowBytes + size_t(i[2] * grid + i[3]) * mapPixelBytes;
                // K and M inside the bilinear reads, Y toward column + N, C toward row + N.
                const size_t toK = r[3] > 0 ? mapPixelBytes : 0;
                const size_t toM = r[1] > 0 ? mapRowBytes : 0;
                const size_t toY = r[2] > 0 ? cellColumns : 0;
                const size_t toC = r[0] > 0 ? cellRows : 0;
                const float fk = r[3], fm = r[1];
                const auto bilinear = [&](const uint8_t* a) {
                    const Lanes4 pa = mapNode(a), pb = mapNode(a + toK);
                    const Lanes4 pc = mapNode(a + toM), pd = mapNode(a + toM + toK);
                    Lanes4 top = pa + (pb - pa) * fk;
                    const Lanes4 bottom = pc + (pd - pc) * fk;
                    top += (bottom - top) * fm;
                    return top * mapScale;
                };
                Lanes4 p;
                if (pairedNodes && node + toC + toM + toY + 2 * sizeof(Samples4) <= mapEnd) {
                    // Eight lanes: a node and its K neighbour in one read (when K has no
                    // fraction the neighbour read is weighted 0), the four cells' pairs
                    // interpolated together.
                    // Results are written out, not returned (see mapNodePair).
                    const auto topAndBottom = [&](const uint8_t* a, Lanes8& result) {
                        Lanes8 ab, cd;
                        mapNodePair(a, ab);
                        mapNodePair(a + toM, cd);
                        const Lanes8 ac = __builtin_shufflevector(ab, cd, 0, 1, 2, 3, 8, 9, 10, 11);
                        const Lanes8 bd = __builtin_shufflevector(ab, cd, 4, 5, 6, 7, 12, 13, 14, 15);
                        result = ac + (bd - ac) * fk;
                    };
                    const auto alongM = [&](const uint8_t* a, const uint8_t* b, Lanes8& result) {
                        Lanes8 first, second;
                        topAndBottom(a, first);
                        topAndBottom(b, second);
                        const Lanes8 tops = __builtin_shufflevector(first, second, 0, 1, 2, 3, 8, 9, 10, 11);
                        const Lanes8 bottoms = __builtin_shufflevector(first, second, 4, 5, 6, 7, 12, 13, 14, 15);
                        result = (tops + (bottoms - tops) * fm) * mapScale;
                    };
                    Lanes8 pq, st;
                    alongM(node, node + toY, pq);
                    alongM(node + toC, node + toC + toY, st);
                    const Lanes8 ps = __builtin_shufflevector(pq, st, 0, 1, 2, 3, 8, 9, 10, 11);
                    const Lanes8 qt = __builtin_shufflevector(pq, st, 4, 5, 6, 7, 12, 13, 14, 15);
                    const Lanes8 alongY = ps + (qt - ps) * r[2];
                    p = __builtin_shufflevector(alongY, alongY, 0, 1, 2, 3);
                    const Lanes4 s = __builtin_shufflevector(alongY, alongY, 4, 5, 6, 7);
                    p += (s - p) * r[0];
                } else {
                    p = bilinear(node);
                    const Lanes4 q = bilinear(node + toY);
                    p += (q - p) * r[2];
                    Lanes4 s = bilinear(node + toC);
                    const Lanes4 t = bilinear(node + toC + toY);
                    s += (t - s) * r[2];
                    p += (s - p) * r[0];
                }
                const Lanes4 xyz = p * kXYZScale;

                Lanes4 rgb = red * xyz[0] + green * xyz[1] + blue * xyz[2];
                if (pass.gamutCheck) {
                    const Ints4 outside = (rgb < zero) | (rgb > Lanes4{kGamutLimit, kGamutLimit, kGamutLimit, 0});
                    if (outside[0] | outside[1] | outside[2])
                        rgb = Lanes4{0, 1, 0, 0};
                }
                rgb = rgb < zero ? zero : rgb;
                rgb = rgb > one ? one : rgb;
                // Rounded half away from zero, like lround: the values are not negative and
                // the difference to the whole part is exact.
                const Lanes4 position = rgb * pass.correctionScale;
                Ints4 at = __builtin_convertvector(position, Ints4);
                at -= (position - __builtin_convertvector(at, Lanes4)) >= 0.5f;
                for (int c = 0; c < 3; ++c) {
                    const uint16_t corrected = pass.correction[4 * size_t(at[c]) + size_t(c)];
                    packed[c] = OutSample(OutBits == 8 ? corrected >> 8 : corrected);
                }
            }
            if (pass.outChannels == 4)
                std::memcpy(dst, packed, sizeof packed);
            else
                std::memcpy(dst, packed, outBytes);
        }
    }
}

// The loop compiled twice: for any x86-64 processor, and with AVX2 (eight float lanes,
// zero-extending loads, blends) for the processors that have it. No fused multiply-add is
// enabled, so both give the same pixels.
template <int TileBits, int OutBits>
void convertCMYKTileBaseline(const CMYKPass& pass)
{
    convertCMYKPixels<TileBits, OutBits, false>(pass);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
template <int TileBits, int OutBits>
__attribute__((target("avx2"))) void convertCMYKTileAVX2(const CMYKPass& pass)
{
    convertCMYKPixels<TileBits, OutBits, true>(pass);
}

bool hasAVX2()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}
#endif

template <int TileBits, int OutBits>
void convertCMYKTile(const CMYKPass& pass)
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (hasAVX2()) {
        convertCMYKTileAVX2<TileBits, OutBits>(pass);
        return;
    }
#endif
    convertCMYKTileBaseline<TileBits, OutBits>(pass);
}

// The n-colour case: a tile of 8- or 16-bit samples through the 16-bit XYZ map of an
// n-colour profile to 8- or 16-bit display RGB. The map's dimensions are the four process
// channels and up to four channels of the first spot band (C and M along the rows, Y and K
// along the columns, the spot channels by whole blocks of N² and N³ nodes). Each pixel is
// interpolated in the grid cell that holds it on a tetrahedron of C, M and Y, a line of K
// and a simplex of the spot channels: 4 x 2 x 3 = 24 nodes for six colours, where a
// multilinear read of six dimensions takes 64.
// The vertices of the simplex of dimensions [first, last) that holds the point: byte
// offsets from the cell's lowest node and their weights, one vertex more per dimension with
// a fraction, taken in falling order of the fractions. Returns how many.
inline int32_t simplexVertices(const float* fraction, const size_t* steps, int32_t first, int32_t last, size_t* offsets,
                               float* weights)
{
    int32_t order[8];
    int32_t moving = 0;
    for (int32_t d = first; d < last; ++d) {
        if (fraction[d] <= 0)
            continue;
        int32_t at = moving++;
        while (at > 0 && fraction[order[at - 1]] < fraction[d]) {
            order[at] = order[at - 1];
            --at;
        }
        order[at] = d;
    }
    offsets[0] = 0;
    weights[0] = 1.0f - (moving > 0 ? fraction[order[0]] : 0.0f);
    for (int32_t k = 0; k < moving; ++k) {
        offsets[k + 1] = offsets[k] + steps[order[k]];
        weights[k + 1] = fraction[order[k]] - (k + 1 < moving ? fraction[order[k + 1]] : 0.0f);
    }
    return moving + 1;
}

struct NColourPass {
    const Bitmap* tile;
    const Bitmap* out;
    const Bitmap* map;
    const Bitmap* transfer;
    const Bitmap* spotTransfer;
    const uint16_t* correction;
    const float* matrix;
    float factors[4];
    float spotVisibility[4];
    bool spotCurve[4];
    bool spotCovered[4];
    int32_t spotDimensions; // spot channels the map holds (0 to 4)
    int32_t grid;
    int32_t processLanes;
    int32_t spotLanes;
    size_t processOffset;
    size_t spotOffset;
    float correctionScale;
    bool gamutCheck;
    int32_t outChannels;
    int32_t planeHeight;
};

template <int TileBits, int OutBits>
void convertNColourPixels(const NColourPass& pass)
{
    const Bitmap& tile = *pass.tile;
    const Bitmap& out = *pass.out;
    const Bitmap& map = *pass.map;
    const uint8_t* mapData = map.data;
    const size_t rowBytes = size_t(map.rowBytes), pixelBytes = size_t(map.bytesPerPixel);
    const uint8_t* mapEnd = mapData + size_t(map.height) * rowBytes;
    const int32_t grid = pass.grid;
    const int64_t g2 = int64_t(grid) * grid, g3 = g2 * grid;
    // Byte steps of the dimensions C, M, Y, K, s0, s1, s2, s3, and the node counts each
    // moves along the columns and the rows (to keep the upper spot points inside the map).
    const size_t steps[8] = {size_t(grid) * rowBytes,   rowBytes,
                             size_t(grid) * pixelBytes, pixelBytes,
                             size_t(g2) * pixelBytes,   size_t(g2) * rowBytes,
                             size_t(g3) * pixelBytes,   size_t(g3) * rowBytes};
    const float* m = pass.matrix;
    const float mapScale = 1.0f / 65535.0f;
    using OutSample = std::conditional_t<OutBits == 8, uint8_t, uint16_t>;
    const size_t outBytes = size_t(pass.outChannels) * sizeof(OutSample);
    OutSample packed[4] = {0, 0, 0, OutSample(OutBits == 8 ? 255 : 65535)};
    constexpr size_t kSampleBytes = TileBits / 8;
    const size_t processBytes = size_t(pass.processLanes) * kSampleBytes;
    const size_t spotBytes = size_t(pass.spotLanes) * kSampleBytes;
    uint8_t previousProcess[4 * kSampleBytes] = {};
    uint8_t previousSpots[4 * kSampleBytes] = {};
    const auto sample = [](const uint8_t* p, int32_t c) -> float {
        if constexpr (TileBits == 8)
            return p[c] * 257.0f;
        uint16_t v;
        std::memcpy(&v, p + 2 * c, 2);
        return v;
    };

    for (int32_t y = 0; y < pass.planeHeight; ++y) {
        const uint8_t* row = tile.data + size_t(y) * tile.rowBytes;
        uint8_t* dst = out.data + size_t(y) * out.rowBytes;
        for (int32_t x = 0; x < tile.width; ++x, dst += out.bytesPerPixel) {
            const uint8_t* pixel = row + size_t(x) * size_t(tile.bytesPerPixel);
            const uint8_t* process = pixel + pass.processOffset;
            const uint8_t* spots = pixel + pass.spotOffset;
            // The same samples as the pixel before: the same output, without converting them.
            if (x + y > 0 && std::memcmp(process, previousProcess, processBytes) == 0 &&
                std::memcmp(spots, previousSpots, spotBytes) == 0) {
                std::memcpy(dst, packed, outBytes);
                continue;
            }
            std::memcpy(previousProcess, process, processBytes);
            std::memcpy(previousSpots, spots, spotBytes);

            // Values of the eight dimensions, 0..1.
            float v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            for (int32_t c = 0; c < pass.processLanes; ++c)
                v[c] = sample(process, c);
            if (pass.transfer)
                for (int32_t c = 0; c < 4; ++c)
                    curveLookup(*pass.transfer, 0, c, v[c], v[c]);
            for (int32_t c = 0; c < 4; ++c)
                v[c] = v[c] * pass.factors[c] / 65535.0f;
            bool covered = false;
            for (int32_t l = 0; l < pass.spotLanes; ++l) {
                float s = sample(spots, l);
                if (pass.spotCurve[l])
                    curveLookup(*pass.spotTransfer, 0, l, s, s);
                v[4 + l] = s / 65535.0f * pass.spotVisibility[l];
                covered = covered || (pass.spotCovered[l] && v[4 + l] != 0);
            }
            // Spot channels count only while a covered one is printed.
            const int32_t dimensions = covered ? 4 + pass.spotDimensions : 4;

            int32_t index[8];
            float fraction[8];
            size_t node = 0;
            int64_t column = 0, mapRow = 0;
            for (int32_t d = 0; d < dimensions; ++d) {
                splitGrid(v[d], grid, index[d], fraction[d]);
                node += size_t(index[d]) * steps[d];
            }
            column = int64_t(index[2]) * grid + index[3];
            mapRow = int64_t(index[0]) * grid + index[1];
            if (dimensions > 4) {
                column += int64_t(index[4]) * g2;
                mapRow += dimensions > 5 ? int64_t(index[5]) * g2 : 0;
            }
            // The upper points of s2 and s3 only while they lie inside the map.
            if (dimensions > 6 && fraction[6] > 0 && column + (int64_t(index[6]) + 1) * g3 >= map.width)
                fraction[6] = 0;
            if (dimensions > 7 && fraction[7] > 0 && mapRow + (int64_t(index[7]) + 1) * g3 >= map.height)
                fraction[7] = 0;
            // Three groups of dimensions, each on its own simplex: C, M and Y on a
            // tetrahedron, K on a line, the spot channels on a simplex of their own; each
            // node of the cell is the sum of one vertex of each, weighed by their product.
            size_t cmyOffset[4], kOffset[2], spotOffset[5];
            float cmyWeight[4], kWeight[2], spotWeight[5];
            const int32_t cmyCount = simplexVertices(fraction, steps, 0, 3, cmyOffset, cmyWeight);
            const int32_t kCount = simplexVertices(fraction, steps, 3, 4, kOffset, kWeight);
            const int32_t spotCount = simplexVertices(fraction, steps, 4, dimensions, spotOffset, spotWeight);
            const uint8_t* base = mapData + node;
            Lanes4 xyz = {0, 0, 0, 0};
            for (int32_t s = 0; s < spotCount; ++s)
                for (int32_t k = 0; k < kCount; ++k) {
                    const uint8_t* line = base + spotOffset[s] + kOffset[k];
                    const float lineWeight = spotWeight[s] * kWeight[k];
                    for (int32_t c = 0; c < cmyCount; ++c) {
                        const uint8_t* corner = line + cmyOffset[c];
                        if (corner + sizeof(Samples4) > mapEnd)
                            continue; // never past the map, whatever its size says
                        xyz += mapNode(corner) * (lineWeight * cmyWeight[c]);
                    }
                }
            xyz *= mapScale * kXYZScale;

            float rgb[3];
            for (int c = 0; c < 3; ++c)
                rgb[c] = m[c] * xyz[0] + m[3 + c] * xyz[1] + m[6 + c] * xyz[2];
            if (pass.gamutCheck && outsideDisplay(rgb))
                rgb[0] = 0, rgb[1] = 1, rgb[2] = 0;
            for (int c = 0; c < 3; ++c) {
                const auto at = size_t(std::lround(std::clamp(rgb[c], 0.0f, 1.0f) * pass.correctionScale));
                const uint16_t corrected = pass.correction[4 * at + size_t(c)];
                packed[c] = OutSample(OutBits == 8 ? corrected >> 8 : corrected);
            }
            std::memcpy(dst, packed, outBytes);
        }
    }
}

} // namespace

TileRenderer_CPU::TileRenderer_CPU() { mMultiChannelInputDepth = 8; }

TileRenderer_CPU::~TileRenderer_CPU() = default;

Bitmap* TileRenderer_CPU::reorderBitmap(const Bitmap& source, const std::string& order,
                                        const std::vector<int32_t>& extraChannels)
{
    auto* result = new Bitmap();
    const int32_t samples = source.samplesPerPixel + int32_t(extraChannels.size());
    result->setData(source.width, source.height, samples, source.bitsPerSample, nullptr, true);
    result->colorType = source.colorType;
    result->channelCount =
        source.channelCount == source.samplesPerPixel || source.channelCount == 0 ? samples : source.channelCount;
    if (extraChannels.empty()) {
        result->copy(source);
        bool identity = true;
        for (size_t i = 0; i < order.size() && identity; ++i)
            identity = order[i] == char('a' + i);
        if (identity)
            return result;
    } else {
        std::memset(result->data, 0, size_t(result->byteCount));
    }
    // Whole samples are moved, so 16-bit and float tiles reorder as exactly as 8-bit ones.
    const int32_t bytes = int32_t(source.bitsPerSample / 8);
    for (size_t i = 0; i < order.size() && int32_t(i) < samples; ++i) {
        const int32_t from = order[i] >= 'a' && order[i] <= 'z' ? order[i] - 'a' : -1;
        const bool present = from >= 0 && from < source.samplesPerPixel;
        for (int32_t y = 0; y < source.height; ++y) {
            const uint8_t* s = source.data + size_t(y) * size_t(source.rowBytes);
            uint8_t* d = result->data + size_t(y) * size_t(result->rowBytes);
            for (int32_t x = 0; x < source.width; ++x) {
                uint8_t* to = d + size_t(x) * size_t(result->bytesPerPixel) + i * size_t(bytes);
                if (present)
                    std::memcpy(to, s + size_t(x) * size_t(source.bytesPerPixel) + size_t(from) * size_t(bytes),
                                size_t(bytes));
                else
                    std::memset(to, 0, size_t(bytes));
            }
        }
    }
    return result;
}

bool TileRenderer_CPU::renderTileWithIDIntoBitmap(const char* tileID, Bitmap** output, bool lab)
{
    if (!convertTileWithIDIntoBitmap(tileID, output, lab))
        return false;
    if (!lab)
        saveRenderedTileIntoCache(tileID, *output);
    return true;
}

bool TileRenderer_CPU::convertTileWithIDIntoBitmap(const char* tileID, Bitmap** output, bool lab)
{
    if (!output || !*output || !tileID || !mSpotColor)
        return false;
    auto cached = mInputTiles.find(tileID);
    if (cached == mInputTiles.end() || !cached->second)
        return false;
    Bitmap& out = **output;
    Bitmap* xyzMap = XYZ_BitmapPool.peek(mProfileMapKey);
    Bitmap* correction = mSpotColor->getRGB2RGBLut(nullptr);
    const float* matrix = mSpotColor->getXYZ2RGBMatrix(nullptr);
    if (!xyzMap || !xyzMap->data || !correction || !matrix)
        return false;
    const int32_t kind = mProfileKind;

    const SpotCurveRule spotCurves = spotCurveRule();

    // Channel order: the working tile.
    std::unique_ptr<Bitmap> reordered;
    const Bitmap* working = cached->second.get();
    if (!mChannelLayout.empty()) {
        std::vector<int32_t> extra;
        for (int32_t i = working->samplesPerPixel; i < int32_t(mChannelLayout.size()); ++i)
            extra.push_back(i);
        reordered.reset(reorderBitmap(*working, mChannelLayout, extra));
        working = reordered.get();
    }
    const Bitmap& tile = *working;
    const int32_t channels = tile.channelCount > 0 ? tile.channelCount : tile.samplesPerPixel;
    // Every channel of the working tile counts; planar tiles hold more channels than samples.
    const uint32_t allChannels = channels >= 32 ? 0xFFFFFFFFu : (1u << channels) - 1u;
    const auto visible = [&](int32_t i) {
        return i >= 0 && i < 32 && (allChannels >> i & 1u) && isChannelOnIndirect(i);
    };

    // Process factors and the channel group the process lanes come from.
    float factors[4] = {0, 0, 0, 0};
    const bool single = mSingleChannelShown;
    bool inverted = false;
    int32_t group = 0;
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
        if (shown >= 0) {
            factors[shown % 4] = 1;
            group = shown / 4;
        }
        // Ink amounts: no ink is the ramp's white end. Spot-only tiles hold ink amounts too.
        inverted = kind == 4 || kind == 5 || kind == 6 || kind == 7 || kind == 8;
        if (kind != 1) {
            lookup = mSingleMapKey.empty() ? nullptr : XYZ_BitmapPool.peek(mSingleMapKey);
            if (!lookup || !lookup->data)
                return false; // no ramp: the tile fails rather than showing wrong colours
        }
    } else {
        for (int32_t i = 0; i < 4; ++i)
            factors[i] = kind != 6 && visible(i) ? 1.0f : 0.0f;
    }
    if (single)
        for (float& f : factors)
            f *= kVisible;

    // Channel planes.
    const bool interleaved = channels == tile.samplesPerPixel;
    const int32_t planes = interleaved ? 1 : (channels + 3) / 4;
    if (planes < 1 || tile.height % planes != 0)
        return false;
    const int32_t planeHeight = tile.height / planes;
    if (out.width != tile.width || out.height != planeHeight)
        return false;
    const size_t groupBytes = interleaved ? 4 * size_t(tile.bitsPerSample / 8) : size_t(planeHeight) * tile.rowBytes;
    // Real channels of a group: lanes past the tile's channels read as 0.
    const auto lanesOf = [&](int32_t g) {
        const int32_t lanes = std::clamp(channels - 4 * g, 0, 4);
        return interleaved ? std::clamp(tile.samplesPerPixel - 4 * g, 0, lanes) : (g < planes ? lanes : 0);
    };
    const int32_t processLanes = lanesOf(group);

    // Grid size.
    int32_t grid = 0;
    if (single || kind == 1)
        grid = lookup->width;
    else if (kind == 6)
        grid = 1;
    else if (kind == 7 || kind == 8)
        grid = lookup->lookupCode >> 8;
    else
        grid = int32_t(std::lround(std::sqrt(double(lookup->width))));
    if (grid < 1 || (grid < 2 && kind != 6))
        return false;

    const Bitmap* transfer =
        mCMYKTransformMap && mCMYKTransformMap->data && kind != 1 ? mCMYKTransformMap.get() : nullptr;
    const Bitmap* spotTransfer = mSpotTransformMap && mSpotTransformMap->data && (kind == 5 || kind == 6 || kind == 8)
                                     ? mSpotTransformMap.get()
                                     : nullptr;
    const MapReader map(lookup);
    const MapReader spotModel(mSpotBitmap.get());
    const Bitmap* spectralBitmap = CMYK2Spectral_BitmapPool.peek(mProfileMapKey);
    const MapReader spectral(spectralBitmap && spectralBitmap->data ? spectralBitmap : nullptr);
    const int32_t spectralPlaneWidth = spectral ? spectral.map->width / kSpectralPlanes : 0;
    const Bitmap* weights = mSpectralWeights ? mSpectralWeights->mWeights : nullptr;
    const float* normaliser = mSpectralWeights ? mSpectralWeights->mNormalizer : nullptr;
    const float scale = float(correction->width - 1);
    const float* white = mSpectralWeights ? mSpectralWeights->mWhiteFactors : nullptr;
    const float fullScale = out.isFloat ? 0.0f : 65535.0f; // samples are kept in 16-bit units
    const int32_t outChannels = std::min(out.samplesPerPixel, 4);
    const bool cmykLayout = tile.colorType == Bitmap::kColorCMYK || tile.colorType == Bitmap::kColorCMYKSpots ||
                            kind == 4 || kind == 5 || kind == 7 || kind == 8;

    // The XYZ weights of the 32 wavelengths (zero past the table).
    float weightX[32] = {}, weightY[32] = {}, weightZ[32] = {};
    if (weights && weights->data && weights->isFloat && weights->samplesPerPixel >= 3)
        for (int32_t w = 0; w < std::min(weights->width, 32); ++w) {
            const auto* p =
                reinterpret_cast<const float*>(weights->data) + size_t(w) * size_t(weights->samplesPerPixel);
            weightX[w] = p[0], weightY[w] = p[1], weightZ[w] = p[2];
        }

    // Spot bands.
    struct Band {
        int32_t group = 0;
        int32_t lanes = 0;
        float visibility[4] = {0, 0, 0, 0};
        bool covered[4] = {false, false, false, false};
        bool curve[4] = {false, false, false, false};
        float previous[4] = {-1, -1, -1, -1};
        float values[4] = {0, 0, 0, 0};
    };
    std::vector<Band> bands;
    const int32_t last = channels - 1 + (kind == 6 ? 4 : 0);
    if (kind >= 5 && kind <= 8 && !single && last >= 4) {
        const int32_t count = std::max(1, last / 4);
        for (int32_t b = 0; b < count; ++b) {
            Band band;
            band.group = kind == 6 ? b : b + 1;
            band.lanes = lanesOf(band.group);
            bool active = false;
            for (int32_t l = 0; l < 4; ++l) {
                const int32_t s = 4 * b + l;
                band.visibility[l] = visible((kind == 6 ? 0 : 4) + s) ? 1.0f : 0.0f;
                if (kind == 7 || kind == 8)
                    band.visibility[l] *= kVisible;
                active = active || band.visibility[l] != 0;
                for (size_t p = 4; p < mChannelIndices.size(); ++p)
                    band.covered[l] = band.covered[l] || mChannelIndices[p] == s;
                band.curve[l] = spotTransfer && spotCurves.applies(s);
            }
            if (active && band.lanes > 0)
                bands.push_back(band);
        }
    }

    const size_t processOffset = size_t(group) * groupBytes;
    const bool integerTile = !tile.isFloat && (tile.bitsPerSample == 8 || tile.bitsPerSample == 16);
    const bool integerOut = !out.isFloat && (out.bitsPerSample == 8 || out.bitsPerSample == 16);
    if (!lab && !single && (kind == 4 || kind == 5) && bands.empty() && integerTile && integerOut &&
        lookup->bitsPerSample == 16 && !lookup->isFloat && lookup->samplesPerPixel >= 4 &&
        lookup->width == grid * grid && lookup->height >= grid * grid && correction->bitsPerSample == 16 &&
        correction->samplesPerPixel >= 4 && correction->width >= 1) {
        CMYKPass pass{&tile,
                      &out,
                      lookup,
                      transfer,
                      reinterpret_cast<const uint16_t*>(correction->data),
                      matrix,
                      {factors[0], factors[1], factors[2], factors[3]},
                      grid,
                      processLanes,
                      processOffset,
                      scale,
                      mGamutCheck,
                      outChannels,
                      planeHeight};
        if (tile.bitsPerSample == 8)
            out.bitsPerSample == 8 ? convertCMYKTile<8, 8>(pass) : convertCMYKTile<8, 16>(pass);
        else
            out.bitsPerSample == 8 ? convertCMYKTile<16, 8>(pass) : convertCMYKTile<16, 16>(pass);
        return true;
    }

    // The spot channels an n-colour map holds beside the process ones: one for five
    // colours (N³ x N²), two for six (N³ x N³), three for seven (N⁴ x N³), four for eight.
    const int64_t g2 = int64_t(grid) * grid, g3 = g2 * grid;
    const int32_t mapSpots = lookup->height == g2 ? 1 : lookup->width == g3 ? 2 : lookup->height == g3 ? 3 : 4;
    if (!lab && !single && kind == 7 && bands.size() <= 1 && integerTile && integerOut && lookup->bitsPerSample == 16 &&
        !lookup->isFloat && lookup->samplesPerPixel == 4 && lookup->width >= g3 && lookup->height >= g2 &&
        correction->bitsPerSample == 16 && correction->samplesPerPixel >= 4 && correction->width >= 1) {
        NColourPass pass{};
        pass.tile = &tile;
        pass.out = &out;
        pass.map = lookup;
        pass.transfer = transfer;
        pass.spotTransfer = spotTransfer;
        pass.correction = reinterpret_cast<const uint16_t*>(correction->data);
        pass.matrix = matrix;
        std::copy(factors, factors + 4, pass.factors);
        if (!bands.empty()) {
            const Band& band = bands.front();
            std::copy(band.visibility, band.visibility + 4, pass.spotVisibility);
            std::copy(band.curve, band.curve + 4, pass.spotCurve);
            std::copy(band.covered, band.covered + 4, pass.spotCovered);
            pass.spotLanes = band.lanes;
            pass.spotOffset = size_t(band.group) * groupBytes;
        }
        pass.spotDimensions = std::clamp(std::min({pass.spotLanes, channels - 4, mapSpots}), 0, 4);
        pass.grid = grid;
        pass.processLanes = processLanes;
        pass.processOffset = processOffset;
        pass.correctionScale = scale;
        pass.gamutCheck = mGamutCheck;
        pass.outChannels = outChannels;
        pass.planeHeight = planeHeight;
        if (tile.bitsPerSample == 8)
            out.bitsPerSample == 8 ? convertNColourPixels<8, 8>(pass) : convertNColourPixels<8, 16>(pass);
        else
            out.bitsPerSample == 8 ? convertNColourPixels<16, 8>(pass) : convertNColourPixels<16, 16>(pass);
        return true;
    }

    float previous[4] = {-1, -1, -1, -1};
    float result[4] = {0, 0, 0, 0};
    for (int32_t y = 0; y < planeHeight; ++y) {
        const uint8_t* row = tile.data + size_t(y) * tile.rowBytes;
        uint8_t* dst = out.data + size_t(y) * out.rowBytes;
        for (int32_t x = 0; x < tile.width; ++x, dst += out.bytesPerPixel) {
            const uint8_t* pixel = row + size_t(x) * size_t(tile.bytesPerPixel);
            float v[4];
            readGroup(tile, pixel + processOffset, processLanes, v);
            if (transfer)
                for (int32_t c = 0; c < 4; ++c)
                    curveLookup(*transfer, 0, c, v[c], v[c]);
            for (int32_t c = 0; c < 4; ++c)
                v[c] *= factors[c];

            bool coveredInk = false, spotInk = false, bandsSame = true;
            for (Band& band : bands) {
                float s[4];
                readGroup(tile, pixel + size_t(band.group) * groupBytes, band.lanes, s);
                for (int32_t l = 0; l < 4; ++l) {
                    if (band.curve[l]) {
                        const int32_t b = int32_t(&band - bands.data());
                        if (!curveLookup(*spotTransfer, b, l, s[l], s[l]) && b > 0)
                            curveLookup(*spotTransfer, b - 1, l, s[l], s[l]);
                    }
                    const float value = (tile.isFloat ? s[l] : s[l] / 65535.0f) * band.visibility[l];
                    band.values[l] = value;
                    if (value != 0) {
                        if (band.covered[l])
                            coveredInk = true;
                        else
                            spotInk = true;
                    }
                    if (value != band.previous[l])
                        bandsSame = false;
                    band.previous[l] = value;
                }
            }

            // Flat areas: the same device values give the same pixel.
            if (x + y > 0 && bandsSame && std::equal(v, v + 4, previous)) {
                for (int32_t c = 0; c < outChannels; ++c)
                    storeSample(out, dst, c, result[c]);
                continue;
            }
            std::copy(v, v + 4, previous);

            if (!tile.isFloat)
                for (float& c : v)
                    c /= 65535.0f;
            const float kIndex = v[3] * 31.0f;
            int32_t i[4];
            float r[4];
            for (int32_t c = 0; c < 4; ++c)
                splitGrid(v[c], grid, i[c], r[c]);

            float xyz[3] = {0, 0, 0};
            int32_t column = 0, mapRow = 0;
            if (single) {
                const int32_t m = *std::max_element(i, i + 4);
                column = inverted ? grid - 1 - m : m;
                r[0] = r[1] = r[2] = r[3] = 0;
            } else if (kind == 1) {
                column = i[0];
            } else if (cmykLayout) {
                column = i[2] * grid + i[3];
                mapRow = i[0] * grid + i[1];
            } else {
                column = i[1] * grid + i[2];
                mapRow = i[0];
            }

            if (spotInk && spotModel && (kind == 5 || kind == 6 || kind == 8)) {
                if (!spectral) {
                    std::fprintf(
                        stderr, "!!!!!!!!!!!!!!!!!!SpectralLUTS empty, probably Hybrid mode on multichannel tif image. "
                                "We do not fully support this type of multichannel yet.............\n");
                    return false;
                }
                // The reflectances of the process inks, then each spot printed over them.
                float R[32];
                const bool fraction = r[0] > 0 || r[1] > 0 || r[2] > 0 || r[3] > 0;
                // The eight planes lie far apart in a large map: ask for all their cells'
                // rows at once, so that the reads below wait for memory together.
                if (fraction && spectral.fourFloats())
                    for (int32_t k = 0; k < kSpectralPlanes; ++k)
                        for (const int32_t dr : {0, 1, grid, grid + 1})
                            for (const int32_t dc : {0, grid}) {
                                const uint8_t* corner =
                                    spectral.pixel(column + k * spectralPlaneWidth + dc, mapRow + dr);
                                __builtin_prefetch(corner);
                                __builtin_prefetch(corner + 2 * sizeof(Lanes4) - 1);
                            }
                for (int32_t k = 0; k < kSpectralPlanes; ++k) {
                    if (spectral.fourFloats()) {
                        const int32_t at = column + k * spectralPlaneWidth;
                        const Lanes4 bands = fraction ? interpolateCMYKHeld4(spectral, at, mapRow, r, grid)
                                                      : spectral.bilinearFloat4(at, mapRow, 0, 0, 0);
                        std::memcpy(R + 4 * k, &bands, sizeof bands);
                    } else if (fraction)
                        interpolateCMYK(spectral, column + k * spectralPlaneWidth, mapRow, r, grid, 0, 4, true,
                                        R + 4 * k);
                    else
                        spectral.bilinear(column + k * spectralPlaneWidth, mapRow, 0, 0, 0, 4, R + 4 * k);
                }
                const int32_t blackColumn = int32_t(kIndex);
                const float blackFraction = kIndex - float(blackColumn);
                for (size_t b = 0; b < bands.size(); ++b)
                    for (int32_t l = 0; l < 4; ++l) {
                        const float value = bands[b].values[l];
                        if (bands[b].visibility[l] == 0 || value == 0)
                            continue;
                        const int32_t s = 4 * int32_t(b) + l;
                        const float t = std::clamp(value * 31.0f, 0.0f, 31.0f);
                        const auto tint = int32_t(t);
                        const float tintFraction = t - float(tint);
                        const int32_t base = (s + 3) * kSpotRowsPerInk;
                        for (int32_t k = 0; k < kSpectralPlanes; ++k) {
                            float A[4], B[4], C[4], D[4];
                            const int32_t at = 32 + tint + kSpotPlaneWidth * k;
                            if (spotModel.fourFloats()) {
                                const Lanes4 a = spotModel.bilinearFloat4(at, base, tintFraction, 0, 0);
                                const Lanes4 b = spotModel.bilinearFloat4(at, base + 1, tintFraction, 0, 0);
                                const Lanes4 c = spotModel.bilinearFloat4(at, base + 2, tintFraction, 0, 0);
                                const Lanes4 d = spotModel.bilinearFloat4(
                                    blackColumn + kSpotPlaneWidth * k, base + 3 + tint, blackFraction, tintFraction, 0);
                                std::memcpy(A, &a, sizeof A);
                                std::memcpy(B, &b, sizeof B);
                                std::memcpy(C, &c, sizeof C);
                                std::memcpy(D, &d, sizeof D);
                            } else {
                                spotModel.bilinear(at, base, tintFraction, 0, 0, 4, A);
                                spotModel.bilinear(at, base + 1, tintFraction, 0, 0, 4, B);
                                spotModel.bilinear(at, base + 2, tintFraction, 0, 0, 4, C);
                                spotModel.bilinear(blackColumn + kSpotPlaneWidth * k, base + 3 + tint, blackFraction,
                                                   tintFraction, 0, 4, D);
                            }
                            for (int32_t w = 0; w < 4; ++w) {
                                float& reflectance = R[4 * k + w];
                                const float T =
                                    std::clamp(std::pow(reflectance, A[w]) * B[w] + C[w], 0.0f, std::max(D[w], 0.0f));
                                reflectance = std::min(reflectance, T);
                            }
                        }
                    }
                for (int32_t w = 0; w < 32; ++w) {
                    xyz[0] += R[w] * weightX[w];
                    xyz[1] += R[w] * weightY[w];
                    xyz[2] += R[w] * weightZ[w];
                }
                if (normaliser)
                    for (int32_t c = 0; c < 3; ++c)
                        xyz[c] *= normaliser[c];
            } else if (!single && coveredInk && !bands.empty()) {
                // Up to four spot dimensions beside the process ones: s0 and s2 move along
                // the columns by N² and N³, s1 and s3 along the rows.
                const Band& first = bands.front();
                int32_t si[4];
                float sr[4];
                for (int32_t l = 0; l < 4; ++l)
                    splitGrid(first.values[l], grid, si[l], sr[l]);
                const int32_t n2 = grid * grid, n3 = n2 * grid;
                const int32_t step[4][2] = {{n2, 0}, {0, n2}, {n3, 0}, {0, n3}};
                for (int32_t l = 0; l < 4; ++l)
                    if (channels < 5 + l)
                        sr[l] = 0;
                // The upper points of s2 and s3 only while they lie inside the map.
                if (sr[2] > 0 && column + int64_t(si[0]) * n2 + int64_t(si[2] + 1) * n3 >= map.map->width)
                    sr[2] = 0;
                if (sr[3] > 0 && mapRow + int64_t(si[1]) * n2 + int64_t(si[3] + 1) * n3 >= map.map->height)
                    sr[3] = 0;
                float acc[3] = {0, 0, 0};
                for (int32_t corner = 0; corner < 16; ++corner) {
                    float weight = 1;
                    int32_t dc = 0, dr = 0;
                    for (int32_t l = 0; l < 4 && weight > 0; ++l) {
                        const int32_t upper = corner >> l & 1;
                        weight *= upper ? sr[l] : 1 - sr[l];
                        dc += (si[l] + upper) * step[l][0];
                        dr += (si[l] + upper) * step[l][1];
                    }
                    if (weight <= 0)
                        continue;
                    float p[3];
                    interpolateCMYK(map, column + dc, mapRow + dr, r, grid, 0, 3, false, p);
                    for (int32_t c = 0; c < 3; ++c)
                        acc[c] += p[c] * weight;
                }
                std::copy(acc, acc + 3, xyz);
            } else if (single || kind == 1 || kind == 6) {
                map.bilinear(column, mapRow, kind == 1 && !single ? r[0] : 0, 0, 0, 3, xyz);
            } else if (cmykLayout) {
                interpolateCMYK(map, column, mapRow, r, grid, 0, 3, false, xyz);
            } else {
                // Three channels: the third inside the bilinear read, the second toward
                // column + N, the first toward the next row.
                float p[3], q[3];
                map.bilinear(column, mapRow, r[2], r[0], 0, 3, p);
                if (r[1] > 0) {
                    map.bilinear(column + grid, mapRow, r[2], r[0], 0, 3, q);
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
                if (mGamutCheck && outsideDisplay(rgb)) {
                    rgb[0] = 0, rgb[1] = 1, rgb[2] = 0;
                }
                for (int c = 0; c < 3; ++c) {
                    const auto at = int32_t(std::lround(std::clamp(rgb[c], 0.0f, 1.0f) * scale));
                    result[c] = reinterpret_cast<const uint16_t*>(correction->data)[4 * size_t(at) + c];
                }
                result[3] = out.isFloat ? 1.0f : 65535.0f;
            }
            for (int32_t c = 0; c < outChannels; ++c)
                storeSample(out, dst, c, result[c]);
        }
    }
    return true;
}
