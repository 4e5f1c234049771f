// Drawing helpers shared by the markup items' GL paints (internal to the overlay toolkit).
#pragma once

// Normalised device coordinates of a view point (pixels from the viewport's top-left,
// y downwards) in a viewport w x h pixels.
struct qorAnnotationNdc {
    float w, h;
    float x(float v) const { return 2 * v / w - 1; }
    float y(float v) const { return 2 * (h - v) / h - 1; }
};
