#include "qor_3D/NormalMapHelperFuncs.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <vector>

void NormalMapHelperFuncs::create_normalmap_texture_from(const Bitmap& heights, unsigned, bool mipmaps)
{
    if (heights.samplesPerPixel != 1 || heights.bitsPerSample != 8 || !heights.data || heights.width <= 0 ||
        heights.height <= 0)
        return;
    const int w = heights.width, h = heights.height;
    const auto at = [&](int x, int y) {
        x = (x + w) % w;
        y = (y + h) % h;
        return float(heights.data[size_t(y) * size_t(heights.rowBytes) + size_t(x)]) / 255.0f;
    };
    std::vector<uint16_t> normals(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = (at(x + 1, y) - at(x - 1, y)) * 0.5f;
            const float dy = (at(x, y + 1) - at(x, y - 1)) * 0.5f;
            float nx = -dx, ny = -dy, nz = 1.0f;
            const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= len;
            ny /= len;
            nz /= len;
            uint16_t* out = &normals[(size_t(y) * size_t(w) + size_t(x)) * 3];
            out[0] = uint16_t((nx * 0.5f + 0.5f) * 65535.0f + 0.5f);
            out[1] = uint16_t((ny * 0.5f + 0.5f) * 65535.0f + 0.5f);
            out[2] = uint16_t((nz * 0.5f + 0.5f) * 65535.0f + 0.5f);
        }
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    if (mipmaps)
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB16, w, h, GL_RGB, GL_UNSIGNED_SHORT, normals.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16, w, h, 0, GL_RGB, GL_UNSIGNED_SHORT, normals.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}
