/*
 * Halves an image by averaging 2 x 2 blocks sample by sample; one template does the work for
 * 8-bit, 16-bit and float samples, and the entry point picks its instance from the bit depth.
 */
#include "qor_2D/BitmapFilter2x2.h"

#include <cstring>
#include <type_traits>

namespace {

// Sum has to hold four samples of T: four 16-bit values reach at most 262140, which fits uint32_t.
// Integer averages round down, so 1, 2, 2 and 2 add up to 7 and give 1.
template <typename T, typename Sum>
void average(const Bitmap& s, Bitmap& d)
{
    const int32_t n = s.samplesPerPixel;
    for (int32_t y = 0; y < d.height; ++y) {
        const T* r0 = reinterpret_cast<const T*>(s.data + size_t(2 * y) * size_t(s.rowBytes));
        const T* r1 = reinterpret_cast<const T*>(s.data + size_t(2 * y + 1) * size_t(s.rowBytes));
        T* out = reinterpret_cast<T*>(d.data + size_t(y) * size_t(d.rowBytes));
        for (int32_t x = 0; x < d.width; ++x)
            for (int32_t c = 0; c < n; ++c) {
                const size_t a = size_t(2 * x) * size_t(n) + size_t(c), b = a + size_t(n);
                const Sum sum = Sum(r0[a]) + Sum(r0[b]) + Sum(r1[a]) + Sum(r1[b]);
                if constexpr (std::is_floating_point_v<T>)
                    out[size_t(x) * size_t(n) + size_t(c)] = T(sum * 0.25f);
                else
                    out[size_t(x) * size_t(n) + size_t(c)] = T(sum >> 2);
            }
    }
}

} // namespace

Bitmap* BitmapFilter2x2::newHalfSizeAveraged(const Bitmap& source)
{
    // An odd last column or row is dropped: a width of 5 gives 2, and column 4 is never read.
    const int32_t w = source.width / 2, h = source.height / 2;
    if (!source.data || w < 1 || h < 1)
        return nullptr;
    auto* half = new Bitmap();
    half->setData(w, h, source.samplesPerPixel, source.bitsPerSample, nullptr, true);
    switch (source.bitsPerSample) {
    case 8: average<uint8_t, uint32_t>(source, *half); break;
    case 16: average<uint16_t, uint32_t>(source, *half); break;
    case 32: average<float, float>(source, *half); break;
    default: std::memset(half->data, 0, size_t(half->byteCount)); break;
    }
    return half;
}
