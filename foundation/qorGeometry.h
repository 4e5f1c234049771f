// Small value types shared by the drawing code: float vectors (colours are red, green,
// blue, alpha from 0 to 1) and rectangles of view pixels.
#pragma once

struct qorVector2 {
    float x = 0, y = 0;
};

struct qorVector3 {
    float x = 0, y = 0, z = 0;
};

struct qorVector4 {
    float x = 0, y = 0, z = 0, w = 0;
};

// Top, left, bottom, right; y grows downwards unless the user says otherwise.
struct qorRect {
    double top = 0, left = 0, bottom = 0, right = 0;
};
