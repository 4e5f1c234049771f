// Moving bitmaps into OpenGL. Every upload goes into the texture object the caller has bound
// to the target; the helpers never create or bind textures themselves. Main thread only,
// with the GL context current.
#pragma once

#include <cstdint>
#include <string>

#include "qor_2D/Bitmap.h"
#include "qor_3D/glh.h"

class GLHelperFuncs {
public:
    // Longest program text read from a file; the rest of a longer file is left out.
    static constexpr size_t kProgramTextLimit = 50000;

    // The internal format, pixel format and type an upload of this bitmap uses given the
    // driver's extension string. Internal format 0 when the float formats are missing.
    struct TextureFormat {
        int32_t internalFormat = 0;
        uint32_t format = 0;
        uint32_t type = 0;
    };
    static TextureFormat textureFormatFor(const Bitmap& bitmap, const char* extensions);

    // Uploads the bitmap into the bound texture of `target`; answers the GL error (0 for
    // success), GL_INVALID_VALUE for depths other than 8, 16 and 32 bits and for more than
    // four samples that are not a multiple of four. `depth` is the slice count of a 3-D
    // texture (the slices stacked vertically in the bitmap).
    static uint32_t create_texture_from(const Bitmap& bitmap, uint32_t target, bool mipmaps, int depth);

    static bool load_cubemap(const std::string& basePath, bool mipmaps, int level);
    static void init_cubemap_from_latlong_image(const Bitmap& bitmap, bool mipmaps);
    static void init_cubemap_from_cross_image(const Bitmap& bitmap, bool mipmaps, int level);
    static bool load_texmap(const std::string& path, bool mipmaps, uint32_t target);
    static bool load_normalmap(const std::string& path, bool mipmaps);
    static bool load_intensitymap(const Bitmap& bitmap, int unused, bool mipmaps);

    // The functions that take a bitmap over delete it once done; the caller keeps the result.
    static Bitmap* convertBitmapToHalf(Bitmap* bitmap);
    static Bitmap* convertBitmapTo16bps(Bitmap* bitmap);
    // Null when the bitmap already has the power-of-two size, samples and depth asked for.
    static Bitmap* newBitmapPowerOf2(const Bitmap& bitmap, int bitsPerSample, int samplesPerPixel, int firstChannel,
                                     bool invert);
    static Bitmap* convertBitmapInto4PlanarBitmap(const Bitmap& source, Bitmap* destination);

    static bool load_vertex_program(const std::string& basePath, glh::vertex_program& program, glh::GPU_program* glsl);
    // A GLSL fragment shader is compiled with `defines` (whole lines, such as "#define X\n")
    // after its version line: one file gives each variant of a program.
    static bool load_fragment_program(const std::string& basePath, glh::fragment_program& program,
                                      glh::GPU_program* glsl, const char* defines = nullptr);

    static void draw_cube();
    static void draw_quad();
    // A window rectangle (pixels, y downwards) drawn as one textured quad.
    static void draw_quad2(float left, float top, float right, float bottom, float viewWidth, float viewHeight);

    // The face sizes the cube-map builders use, for a source of this size.
    static int latlongFaceSize(int height);
    static int crossFaceSize(int height) { return height / 4; }
};
