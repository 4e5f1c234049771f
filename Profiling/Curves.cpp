// Tone curves: Catmull-Rom style Bezier segments through the control points, sampled densely
// and averaged into table entries, then clamped and gamma-corrected into 16 bits.
#include "Profiling/Curves.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <new>

namespace {

// Turns control points into two parallel tables: raw floats in mTable, and clamped, gamma-shaped
// and rounded values in mTable16. Both constructors go through mInit, which sets default points,
// allocates the tables and runs mCompute. After that, changes to points or ranges take effect only
// when mCompute runs again. mCapacity records what was really allocated, and the table loops are
// bounded by it because mCount is public. mInterpolate reads the float table, so its results carry
// no gamma.
constexpr int16_t kOutOfMemory = -108;
constexpr float kUnsetEntry = -999999.0f;

// sRGB decoding is asked for by a gamma of 2.222 (anything in 2.2219..2.2221).
inline bool isSrgbGamma(float gamma) { return gamma >= 2.2219f && gamma < 2.2221f; }

// A table position truncated toward zero; ranges a caller left empty (non-finite positions)
// land far outside the table instead of in undefined conversions.
inline int64_t truncIndex(float v)
{
    // Both bounds are exactly representable in int64_t, so the cast is defined. NaN fails both
    // comparisons and takes the negative result.
    constexpr float kFar = 1e15f;
    if (!(v > -kFar && v < kFar))
        return v > 0.0f ? static_cast<int64_t>(kFar) : -static_cast<int64_t>(kFar);
    return static_cast<int64_t>(v);
}

} // namespace

// Construction reports failure only through err, which may be null. After a failure the object has
// no tables, mCompute does nothing and mInterpolate returns 0.
Curves::Curves(int64_t count, int16_t* err)
    : mGamma(-1.0f), mKind(0), mCount(count), mTableMax(static_cast<float>(count - 1)), mStepFactor(1)
{
    const int16_t code = mInit(true);
    if (err)
        *err = code;
}

// The entry count and the top output value are independent here: 256 entries may span 0 to 65535.
Curves::Curves(int16_t kind, float gamma, int64_t count, int64_t tableMax, int16_t* err)
    : mGamma(gamma), mKind(kind), mCount(count), mTableMax(static_cast<float>(tableMax)), mStepFactor(1)
{
    const int16_t code = mInit(true);
    if (err)
        *err = code;
}

Curves::Curves(Curves&& other) noexcept
{
    mGamma = other.mGamma;
    mKind = other.mKind;
    std::copy(std::begin(other.mPointX), std::end(other.mPointX), mPointX);
    std::copy(std::begin(other.mPointY), std::end(other.mPointY), mPointY);
    mCount = other.mCount;
    mNumPoints = other.mNumPoints;
    mInMin = other.mInMin;
    mInMax = other.mInMax;
    mOutMin = other.mOutMin;
    mOutMax = other.mOutMax;
    mOutScaleMin = other.mOutScaleMin;
    mOutScaleMax = other.mOutScaleMax;
    mTableMin = other.mTableMin;
    mTableMax = other.mTableMax;
    mStepFactor = other.mStepFactor;
    mTable16 = other.mTable16;
    mTable = other.mTable;
    mCapacity = other.mCapacity;
    // The source gives up ownership, so its destructor frees nothing. Its mCount stays, and a
    // later mInit can allocate tables for it again.
    other.mTable16 = nullptr;
    other.mTable = nullptr;
    other.mCapacity = 0;
}

Curves::~Curves() { mDispose(); }

// Points and ranges are reset, while mGamma, mKind, mCount, mTableMax and mStepFactor keep the
// caller's values. With compute false the new tables hold indeterminate values until mCompute
// runs.
int16_t Curves::mInit(bool compute)
{
    for (int i = 0; i < 5; ++i) {
        mPointX[i] = static_cast<float>(i * 25);
        mPointY[i] = static_cast<float>(i * 25);
    }
    mNumPoints = 5;
    mInMin = 0.0f;
    mInMax = 100.0f;
    mOutMin = 0.0f;
    mOutMax = 100.0f;
    mOutScaleMin = 0.0f;
    mOutScaleMax = 100.0f;
    mTableMin = 0.0f;

    // A second mInit replaces the tables; the old ones are released rather than leaked.
    mDispose();
    if (mCount <= 0)
        return kOutOfMemory;
    const auto count = static_cast<size_t>(mCount);
    mTable = new (std::nothrow) float[count];
    if (!mTable)
        return kOutOfMemory;
    mTable16 = new (std::nothrow) uint16_t[count];
    if (!mTable16) {
        mDispose();
        return kOutOfMemory;
    }
    // Set only once both arrays exist, so a nonzero capacity means both tables can be used.
    mCapacity = mCount;
    if (compute)
        mCompute();
    return 0;
}

// Can be called repeatedly, since deleting null does nothing. The zero capacity is what makes
// mCompute and mInterpolate return early afterwards.
void Curves::mDispose()
{
    delete[] mTable16;
    mTable16 = nullptr;
    delete[] mTable;
    mTable = nullptr;
    mCapacity = 0;
}

// Replaces the points only; the tables stay as they were until mCompute. A negative count leaves
// no points.
void Curves::mSetPoints(const float* x, const float* y, int count)
{
    count = std::clamp(count, 0, kMaxPoints);
    for (int i = 0; i < count; ++i) {
        mPointX[i] = x[i];
        mPointY[i] = y[i];
    }
    mNumPoints = int16_t(count);
}

void Curves::mCompute()
{
    if (mKind == 0)
        mGamma = -1.0f;
    // Never write past the tables we hold, whatever a caller set mCount to.
    const int64_t n = std::min(mCount, mCapacity);
    if (n <= 0 || !mTable || !mTable16)
        return;

    // The sampling loop advances at most one entry per sample, so x must move by less than one
    // entry each time. One segment across 4096 entries moves at most about 0.46 entries per sample
    // at step 0.0001. A larger mStepFactor samples more coarsely.
    float step = n <= 256 ? 0.001f : (n <= 4096 ? 0.0001f : 0.00001f);
    step *= static_cast<float>(std::max<int32_t>(mStepFactor, 1)); // a step of 0 would never end
    const int points = std::clamp<int>(mNumPoints, 0, kMaxPoints);

    float scaledY[kMaxPoints];
    float tx[kMaxPoints];
    float ty[kMaxPoints];
    const float tableSpan = mTableMax - mTableMin;
    const float outSpan = mOutMax - mOutMin;
    for (int i = 0; i < points; ++i) {
        // Point y is a percentage of the output scale: 50 on a scale of 0 to 80 gives 40. With an
        // output range of 0 to 100 and a table of 0 to 255, ty becomes 102. An x of 25 in 256
        // entries lands at 63.75.
        scaledY[i] =
            static_cast<float>(static_cast<double>(mPointY[i] * (mOutScaleMax - mOutScaleMin)) / 100.0 + mOutScaleMin);
        tx[i] = mPointX[i] * static_cast<float>(n - 1) / (mInMax - mInMin);
        ty[i] = mTableMin + (mOutMin + scaledY[i]) * tableSpan / outSpan;
    }

    // Entries that nothing below reaches keep this marker, and the final clamp lifts them to
    // mTableMin in the 16-bit table. With a single point, that is everything after the head.
    std::fill(mTable, mTable + n, kUnsetEntry);

    int64_t k = 0;
    if (points >= 1) {
        // Head: everything up to the first point holds its output as a whole number.
        k = truncIndex(tx[0]);
        if (k >= 0) {
            // The output is cut to a whole number before scaling, so 12.7 holds as 12. Entry k
            // itself is usually rewritten by the first segment, which starts at the same k.
            const float head = mTableMin + std::trunc(mOutMin + scaledY[0]) * tableSpan / outSpan;
            for (int64_t e = 0; e <= k && e < n; ++e)
                mTable[e] = head;
        }
    }

    if (points >= 2) {
        for (int j = 0; j + 1 < points; ++j) {
            const float G = tx[j], I = ty[j];
            const float B = tx[j + 1], A = ty[j + 1];
            // Each inner control point takes its slope from the points on both sides; at the ends
            // the segment's own end point stands in for the missing neighbour. For (0,0), (10,10),
            // (20,30) the first segment gets inner points (2.5, 2.5) and (7.5, 6.25). The equality
            // tests avoid dividing by zero when points share an x.
            const int prev = j == 0 ? j : j - 1;
            const int next = j + 2 < points ? j + 2 : j + 1;
            const float J = tx[prev], D = ty[prev];
            const float F = tx[next], E = ty[next];
            const float K = G + (B - G) * 0.25f;
            const float M = G + (B - G) * 0.75f;
            const float L = B == J ? I : I + (A - D) * (K - G) / (B - J);
            const float N2 = F == G ? A : A - (E - I) * (B - M) / (F - G);

            float sum = 0.0f;
            float samples = 0.0f;
            for (float t = 0.0f; t <= 1.01f; t += step) {
                const float u = 1.0f - t;
                const float w0 = u * u * u;
                const float w1 = 3.0f * t * u * u;
                const float w2 = 3.0f * t * t * u;
                const float w3 = t * t * t;
                const float x = w0 * G + w1 * K + w2 * M + w3 * B;
                const float y = w0 * I + w1 * L + w2 * N2 + w3 * A;
                // Samples up to k + 0.5 are averaged into entry k. The first one beyond closes
                // that entry and starts the next average. k carries on across segments but the
                // sums do not, so an entry split by a control point is averaged from the later
                // segment.
                if (x <= static_cast<float>(k) + 0.5f) {
                    sum += y;
                    samples += 1.0f;
                    continue;
                }
                const float v = samples != 0.0f ? sum / samples : y;
                if (k < n) {
                    // A first point left of the table makes k start negative; it then counts up
                    // without writing until it reaches entry 0.
                    if (k >= 0)
                        mTable[k] = v;
                    ++k;
                }
                sum = v;
                samples = 1.0f;
            }
        }
        // Tail: from the last point on, its value.
        const int64_t from = std::max<int64_t>(0, truncIndex(std::floor(tx[points - 1])));
        // This overwrites averages from the last segment: a last point at 191.25 fixes entries 191
        // onwards.
        for (int64_t e = from; e < n; ++e)
            mTable[e] = ty[points - 1];
    }

    const bool srgb = isSrgbGamma(mGamma);
    for (int64_t e = 0; e < n; ++e) {
        // Clamp and gamma go only into mTable16; mTable keeps the unclamped values.
        float v = std::clamp(mTable[e], mTableMin, mTableMax);
        if (mKind != 0) {
            // Gamma works on the fraction of mTableMax: with gamma 2 and a maximum of 255, 127.5
            // becomes 63.75, stored as 64.
            const double r = v / mTableMax;
            double shaped;
            if (srgb)
                shaped = r <= 0.04045 ? r / 12.92 : std::pow((r + 0.055) / 1.055, 2.4);
            else
                shaped = std::pow(r, static_cast<double>(mGamma));
            v = static_cast<float>(shaped * mTableMax);
        }
        // NaN passes through std::clamp unchanged, and a zero mTableMax yields 0/0 above, so it is
        // caught here before the integer conversion.
        if (std::isnan(v))
            v = mTableMin;
        const double rounded = std::clamp(v < 0.0f ? v - 0.5 : v + 0.5, -2147483648.0, 2147483647.0);
        mTable16[e] = static_cast<uint16_t>(static_cast<int32_t>(rounded));
    }
}

float Curves::mInterpolate(float x) const
{
    const int64_t n = std::min(mCount, mCapacity);
    if (n <= 0 || !mTable)
        return 0.0f;
    // Negative arguments read entry 0 instead of memory before the table.
    if (!(x > 0.0f))
        x = 0.0f;
    // Past the end (or infinite) reads the last entry, as any x beyond n - 1 does.
    if (!(x < static_cast<float>(n - 1)))
        x = static_cast<float>(n - 1);
    const int64_t i = static_cast<int64_t>(x);
    const float f = x - static_cast<float>(i);
    // For very large tables the float form of n - 1 can round up to n, so the lower index is
    // limited as well. At the last entry both indices coincide.
    const int64_t i0 = std::min(i, n - 1);
    const int64_t i1 = std::min(i + 1, n - 1);
    return static_cast<float>(static_cast<double>(f * mTable[i1]) + static_cast<double>((1.0f - f) * mTable[i0]));
}

void Curves::mCopy(Curves& dst) const
{
    if (&dst == this)
        return;
    // The destination must hold our entries; it gets bigger tables rather than an overrun.
    if (dst.mCapacity < mCount) {
        // Both arrays are allocated before the old ones are freed, so a failed copy leaves dst
        // unchanged.
        auto* table = new (std::nothrow) float[static_cast<size_t>(mCount)];
        auto* table16 = new (std::nothrow) uint16_t[static_cast<size_t>(mCount)];
        if (!table || !table16) {
            delete[] table;
            delete[] table16;
            return;
        }
        dst.mDispose();
        dst.mTable = table;
        dst.mTable16 = table16;
        dst.mCapacity = mCount;
    }
    dst.mGamma = mGamma;
    dst.mKind = mKind;
    dst.mCount = mCount;
    dst.mNumPoints = mNumPoints;
    dst.mInMin = mInMin;
    dst.mInMax = mInMax;
    dst.mOutMin = mOutMin;
    dst.mOutMax = mOutMax;
    dst.mOutScaleMin = mOutScaleMin;
    dst.mOutScaleMax = mOutScaleMax;
    dst.mTableMin = mTableMin;
    const int points = std::clamp<int>(mNumPoints, 0, kMaxPoints);
    std::copy(mPointX, mPointX + points, dst.mPointX);
    std::copy(mPointY, mPointY + points, dst.mPointY);
    const int64_t entries = std::min(mCount, mCapacity);
    if (entries > 0 && mTable && mTable16) {
        std::copy(mTable, mTable + entries, dst.mTable);
        std::copy(mTable16, mTable16 + entries, dst.mTable16);
    }
}

// src[i] and dst[i] must be different objects: in place, the first assignment would overwrite the
// x that the second one reads.
void InvertCurves(const Curves* src, Curves* dst, int16_t n)
{
    for (int i = 0; i < n; ++i) {
        const Curves& from = src[i];
        Curves& to = dst[i];
        from.mCopy(to);
        const int points = std::clamp<int>(from.mNumPoints, 0, Curves::kMaxPoints);
        for (int p = 0; p < points; ++p) {
            to.mPointX[p] = from.mPointY[p];
            to.mPointY[p] = from.mPointX[p];
        }
        if (!to.mTable16)
            continue;
        const int64_t entries = std::min(to.mCount, from.mCount);
        for (int64_t e = 0; e < entries; ++e)
            to.mTable16[e] = static_cast<uint16_t>(static_cast<int32_t>(to.mTableMax - to.mTable16[e]));
    }
}
