// Curves: the one-dimensional tone curve through up to 101 control points, sampled into a
// float table and a clamped, gamma-corrected 16-bit table of N entries.
#pragma once

#include <cstdint>

class Curves {
public:
    static constexpr int kMaxPoints = 101;

    // A point curve of count entries whose table runs from 0 to count - 1.
    Curves(int64_t count, int16_t* err);
    // kind 0 = point curve; any other kind applies gamma (2.2219..2.2221 = the sRGB curve).
    Curves(int16_t kind, float gamma, int64_t count, int64_t tableMax, int16_t* err);
    ~Curves();

    Curves(const Curves&) = delete;
    Curves& operator=(const Curves&) = delete;
    Curves(Curves&& other) noexcept;
    Curves& operator=(Curves&&) = delete;

    // Back to five identity points and default ranges, with fresh tables; -108 when out of memory.
    int16_t mInit(bool compute);
    // Rebuilds both tables from the control points.
    void mCompute();
    // The control points become the first count of x and y (at most kMaxPoints).
    void mSetPoints(const float* x, const float* y, int count);
    // The float table read at fractional index x (0 and up) by linear interpolation.
    float mInterpolate(float x) const;
    // Copies curve, points and tables into the tables dst owns.
    void mCopy(Curves& dst) const;
    // Frees both tables.
    void mDispose();

    float mGamma = -1.0f;
    int16_t mKind = 0;
    float mPointX[kMaxPoints] = {};
    float mPointY[kMaxPoints] = {};
    int64_t mCount = 0;
    int16_t mNumPoints = 0;
    float mInMin = 0.0f;
    float mInMax = 100.0f;
    float mOutMin = 0.0f;
    float mOutMax = 100.0f;
    float mOutScaleMin = 0.0f;
    float mOutScaleMax = 100.0f;
    float mTableMin = 0.0f;
    float mTableMax = 0.0f;
    uint16_t* mTable16 = nullptr;
    int32_t mStepFactor = 1;
    float* mTable = nullptr;

private:
    // Entries the current tables hold (mCount may be changed by callers and by mCopy).
    int64_t mCapacity = 0;
};

// For each i < n: dst[i] becomes a copy of src[i] with the control points' x and y exchanged and
// its 16-bit table mirrored; mCompute on dst[i] then gives the inverse curve.
void InvertCurves(const Curves* src, Curves* dst, int16_t n);
