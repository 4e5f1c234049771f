// Turns a height (bump) map into a normal map by central differences, and uploads it as the
// bound 2-D texture.
#pragma once

#include <Imath/ImathVec.h>

#include <cstdint>

#include "qor_2D/Bitmap.h"
#include "qor_3D/glhKit.h"

class NormalMapHelperFuncs {
public:
    using Normal = Imath::Vec3<uint16_t>;

    // The heights of a bitmap: the byte of each pixel for one 8-bit sample; for deeper or wider
    // pixels the first sample brought to 8 bits.
    static glh::array2<uint8_t> heightsOf(const Bitmap& bitmap);

    // Fills `normals` (resized to the heights' size) with unit normals coded as 16-bit
    // components ((c + 1) x 32767.5, truncated). A scale with any component 0 is replaced by
    // the aspect scale: (W/H, 1, 1), or (1, H/W, 1) for an image taller than wide. Interior
    // texels come from central differences, the outer rows and columns copy their inner
    // neighbours; an image under 3 texels on a side has no interior and is flat everywhere.
    static void bumpmap_to_normalmap(const glh::array2<uint8_t>& heights, glh::array2<Normal>& normals,
                                     Imath::V3f scale);
    // The aspect scale of a W x H image.
    static Imath::V3f aspectScale(int width, int height);

    // Converts the heights with the aspect scale and uploads the normals into the texture bound
    // to GL_TEXTURE_2D (whatever `target` says) as GL_RGB16 of unsigned shorts, through GLU's
    // mipmap builder when asked, else as level 0. Sets no texture parameters.
    static void create_normalmap_texture_from(const Bitmap& heights, unsigned target, bool mipmaps);
};
