// Turns a height (bump) map into a normal-map texture.
#pragma once

#include "qor_2D/Bitmap.h"

class NormalMapHelperFuncs {
public:
    // Computes unit normals from a one-sample 8-bit height bitmap (central differences,
    // wrapping at the edges) and uploads them into the texture bound to GL_TEXTURE_2D as a
    // GL_RGB16 image of unsigned shorts, through GLU's mipmap builder when asked. Other
    // bitmaps upload nothing.
    static void create_normalmap_texture_from(const Bitmap& heights, unsigned target, bool mipmaps);
};
