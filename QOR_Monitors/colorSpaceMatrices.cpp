// RGB-to-XYZ matrices from chromaticities.
#include "QOR_Monitors/colorSpaceMatrices.h"

namespace {

// Builds colour conversions from 3 x 3 matrices. The primaries' chromaticities become the columns
// of a matrix, its inverse tells how much of each primary makes the white, and the columns are
// scaled by those shares. Two such results are combined by inverting one and multiplying it with
// the other. The identity is the starting value wherever an inversion may fail, because a failed
// inversion leaves its output as it was.
constexpr tMat3x3 kIdentity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};

tMat3x3 multiply(const tMat3x3& a, const tMat3x3& b)
{
    tMat3x3 out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[r * 3 + c] = a.m[r * 3] * b.m[c] + a.m[r * 3 + 1] * b.m[3 + c] + a.m[r * 3 + 2] * b.m[6 + c];
    return out;
}

} // namespace

bool Mat_Invert(tMat3x3& out, const tMat3x3& in)
{
    // c0, c1 and c2 are the cofactors of the first row; they give the determinant d and, divided
    // by it, the first column of the inverse.
    const float* m = in.m;
    const float c0 = m[4] * m[8] - m[5] * m[7];
    const float c1 = m[5] * m[6] - m[3] * m[8];
    const float c2 = m[3] * m[7] - m[4] * m[6];
    const float d = m[0] * c0 + m[1] * c1 + m[2] * c2;
    if (d > -1e-6f && d < 1e-6f)
        return false;
    const float r = 1.0f / d;
    // The new matrix is complete before it is assigned, so out and in may be the same object.
    out = tMat3x3{{c0 * r, (m[2] * m[7] - m[1] * m[8]) * r, (m[1] * m[5] - m[4] * m[2]) * r, c1 * r,
                   (m[0] * m[8] - m[2] * m[6]) * r, (m[2] * m[3] - m[0] * m[5]) * r, c2 * r,
                   (m[1] * m[6] - m[0] * m[7]) * r, (m[0] * m[4] - m[1] * m[3]) * r}};
    return true;
}

bool CalcColorSpaceConversion_RGB_to_XYZ(tMat3x3& out, tVec2 r, tVec2 g, tVec2 b, tVec2 w)
{
    const tMat3x3 p = {{r.x, g.x, b.x, r.y, g.y, b.y, 1 - r.x - r.y, 1 - g.x - g.y, 1 - b.x - b.y}};
    // With primaries on one line the inversion fails and q stays the identity, so the shares are
    // then simply the white's X, Y and Z.
    tMat3x3 q = kIdentity;
    const bool inverted = Mat_Invert(q, p);
    // The white's XYZ scaled to Y = 1: x 0.3127, y 0.3290 gives about 0.9505, 1, 1.0891.
    const float white[3] = {w.x / w.y, 1.0f, (1 - w.x - w.y) / w.y};
    float share[3];
    for (int i = 0; i < 3; ++i)
        share[i] = q.m[i * 3] * white[0] + q.m[i * 3 + 1] * white[1] + q.m[i * 3 + 2] * white[2];
    out = p;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out.m[row * 3 + col] *= share[col];
    return inverted;
}

tMat3x3 makeTransform(tVec2 red, tVec2 green, tVec2 blue, tVec2 white)
{
    tMat3x3 out = kIdentity;
    CalcColorSpaceConversion_RGB_to_XYZ(out, red, green, blue, white);
    return out;
}

tMat3x3 calculateTransform(const tMat3x3& a, const tMat3x3& b)
{
    // When a cannot be inverted this stays the identity, and the result is b unchanged.
    tMat3x3 inverse = kIdentity;
    Mat_Invert(inverse, a);
    return multiply(inverse, b);
}
