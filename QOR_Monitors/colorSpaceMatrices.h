// 3 x 3 matrices that take the RGB of an additive display to CIE XYZ, built from the
// chromaticities of its primaries and white, and their combinations.
#pragma once

struct tVec2 {
    float x, y;
};

// Row by row. An RGB-to-XYZ matrix holds one primary per column and takes R = G = B = 1
// to the white at Y = 1.
struct tMat3x3 {
    float m[9];
};

// The inverse of m into out; false, out untouched, when m is (nearly) singular.
bool Mat_Invert(tMat3x3& out, const tMat3x3& m);
// The RGB-to-XYZ matrix of the primaries and white; the white's y must not be 0. Answers
// whether the primaries' matrix could be inverted.
bool CalcColorSpaceConversion_RGB_to_XYZ(tMat3x3& out, tVec2 red, tVec2 green, tVec2 blue, tVec2 white);
tMat3x3 makeTransform(tVec2 red, tVec2 green, tVec2 blue, tVec2 white);
// inverse(a) x b: with the RGB-to-XYZ matrices of two spaces, takes RGB of b's space to
// RGB of a's space.
tMat3x3 calculateTransform(const tMat3x3& a, const tMat3x3& b);
