// Box filters over 2 x 2 pixel blocks.
#pragma once

#include "qor_2D/Bitmap.h"

class BitmapFilter2x2 {
public:
    // A new bitmap (the caller owns it) of half the width and height, rounded down, with the
    // same samples and bits; each sample is the average of the 2 x 2 block above it. The caller
    // sets the colour type. Null when the source has no pixels or a half side would be 0.
    static Bitmap* newHalfSizeAveraged(const Bitmap& source);
};
