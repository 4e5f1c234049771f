/*
 * Loads pictures from disk, works out which part of a picture a window shows, and draws that part
 * through FLTK. create() keeps the shared picture, lets centerAndClip() find the crop and its
 * place in the window, and wraps the cropped pixels in an Fl_RGB_Image, which blit() later draws
 * at that place. The image points into the picture's own memory, so the picture must stay alive
 * and unmoved for as long as the image exists. scaleBitmap() stands beside this path: it builds a
 * resized, tinted copy in `scaled` and leaves the source as it was.
 */
#include "qor_overdraw/qorOSBitmapX11.h"

#include "foundation/mediaClock.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/JPEGInput.h"
#include "qor_2D/PNGInput.h"
#include "qor_2D/PixelAccess.h"
#include "qor_2D/TIFFInput.h"

#include <FL/Fl_RGB_Image.H>
#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// libtiff's complaints about a picture are dropped: a picture that cannot be read simply
// does not load.
void s_TiffReadWarningHandler(const char* module, const char* format, va_list args)
{
    // A longer message is cut to 511 characters and the terminator.
    char message[512];
    std::vsnprintf(message, sizeof message, format, args);
    std::string text = std::string("Error reading TIFF image: ") + (module ? module : "") + ": " + message + "\n";
    (void)text;
}

void s_TiffReadErrorHandler(const char* module, const char* format, va_list args)
{
    s_TiffReadWarningHandler(module, format, args);
}

// Both limits are inclusive: 4096 x 4096 passes, while 4097 x 10 and 0 x 10 do not.
bool fitsPictureLimit(int64_t width, int64_t height)
{
    return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

std::string lowerCaseExtension(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold in a non-ASCII name.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

} // namespace

std::shared_ptr<Bitmap> loadBitmapAndSetAlpha(const std::string& path)
{
    // libtiff keeps one pair of handlers for the whole process, so each load replaces whatever was
    // installed before.
    TIFFSetWarningHandler(s_TiffReadWarningHandler);
    TIFFSetErrorHandler(s_TiffReadErrorHandler);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    // The error_code overloads report failure without throwing. On failure the size is a huge
    // number, not 0, so the error has to be tested as well.
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0)
        return {};
    // Opening the file once turns away a file without read permission before a decoder is picked.
    if (FILE* probe = std::fopen(path.c_str(), "rb"))
        std::fclose(probe);
    else
        return {};

    std::shared_ptr<Bitmap> bitmap;
    const std::string ext = lowerCaseExtension(path);
    if (ext == ".png") {
        PNGInput input(path);
        bool fits = false;
        try {
            // The comma makes the header be read before its size is compared. A PNGInputException
            // leaves `fits` false, so nothing is decoded.
            fits = input.open() && (input.readHeader(), fitsPictureLimit(input.width, input.height));
        } catch (const PNGInputException&) {}
        if (fits)
            bitmap = input.newBitmap();
    } else if (ext == ".jpg" || ext == ".jpeg") {
        JPEGInput input(path);
        if (input.open() && input.readHeader() && fitsPictureLimit(input.width, input.height))
            bitmap = input.newBitmap();
    } else {
        // Any other extension, or none, is tried as TIFF.
        TIFFInput input(path);
        bitmap = input.newBitmap(0);
    }
    if (!bitmap || !bitmap->data)
        return {};
    if (bitmap->bitsPerSample == 8 && bitmap->bytesPerPixel == 3) {
        auto rgba = std::make_shared<Bitmap>();
        rgba->setData(bitmap->width, bitmap->height, 4, 8, nullptr, true);
        rgba->colorType = bitmap->colorType;
        for (int32_t y = 0; y < bitmap->height; ++y) {
            // Each bitmap is stepped by its own rowBytes, since the two have different pixel
            // sizes.
            const uint8_t* in = bitmap->data + size_t(y) * size_t(bitmap->rowBytes);
            uint8_t* out = rgba->data + size_t(y) * size_t(rgba->rowBytes);
            for (int32_t x = 0; x < bitmap->width; ++x) {
                std::memcpy(out + 4 * x, in + 3 * x, 3);
                out[4 * x + 3] = 255;
            }
        }
        return rgba;
    }
    return bitmap;
}

int64_t getTimeInMilliseconds() { return int64_t(mediaClockSeconds() * 1000.0); }

void centerAndClip(qorRect& source, qorRect& destination, float scale)
{
    const double s = scale;
    source.top *= s;
    source.left *= s;
    source.bottom *= s;
    source.right *= s;
    // Handles one axis. With scale 2 and a window 400 wide, a 300-pixel picture becomes 600 wide
    // and is cropped: the source range is 100/2 = 50 to 500/2 = 250, and the destination is 0 to
    // 400. A 100-pixel picture becomes 200 wide and is kept whole, with the destination at 100 to
    // 300. The source range is divided by the scale again so that it counts unscaled picture
    // pixels.
    const auto fit = [s](double& srcLow, double& srcHigh, double& dstLow, double& dstHigh) {
        const double w = srcHigh - srcLow, W = dstHigh - dstLow;
        if (w > W) {
            srcLow = ((w - W) * 0.5) / s;
            srcHigh = (W + (w - W) * 0.5) / s;
            dstLow = 0;
            dstHigh = W;
        } else {
            srcLow = 0;
            srcHigh = w / s;
            const double margin = (W - w) * 0.5;
            dstLow = margin;
            dstHigh = margin + w;
        }
    };
    fit(source.left, source.right, destination.left, destination.right);
    fit(source.top, source.bottom, destination.top, destination.bottom);
}

// A width of -1 asks for the source's own size, and the height passed is then ignored. Tint and
// alpha are applied only to 8-bit, four-sample sources; other formats are just resampled.
void qorOSBitmap::scaleBitmap(int width, int height, qorVector3 newTint, float newAlpha)
{
    if (!source || !source->data)
        return;
    if (width == -1) {
        width = source->width;
        height = source->height;
    }
    if (width <= 0 || height <= 0)
        return;
    if (scaled && scaled->width == width && scaled->height == height && alphaFactor == newAlpha &&
        tint.x == newTint.x && tint.y == newTint.y && tint.z == newTint.z)
        return;
    auto out = std::make_shared<Bitmap>();
    out->setData(width, height, 4, 8, nullptr, true);
    std::memset(out->data, 0, size_t(out->byteCount));
    out->colorType = Bitmap::kColorRGB;
    PixelAccessNearestNeighbor reader(*source, 0);
    PixelAccessNearestNeighbor writer(*out, 0);
    const float sx = float(source->width) / float(width), sy = float(source->height) / float(height);
    const bool rgba8 = source->bitsPerSample == 8 && source->bytesPerPixel == 4;
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j) {
            Pixel p(4);
            // Nearest sample: going from 2 to 4 columns, sx is 0.5 and the columns read are 0, 0,
            // 1, 1. The min keeps the last column inside the source.
            const int x = std::min(int(float(j) * sx + 0.49f), source->width - 1);
            const int y = std::min(int(float(i) * sy + 0.49f), source->height - 1);
            reader.getPixelAt(x, y, p);
            if (rgba8) {
                // Pixel values span 16 bits here, and 257 converts between the ranges: 65535 / 257
                // = 255.
                const auto round8 = [](int32_t v) { return int32_t(float(v) / 257.0f + 0.49f) & 0xFF; };
                const float r = float(round8(p.values[0])) * newTint.x;
                const float g = float(round8(p.values[1])) * newTint.y;
                const float b = float(round8(p.values[2])) * newTint.z;
                const float brightest = std::max({r, g, b});
                // A tint above 1 can push a channel past 255. All three are then scaled down
                // together, which keeps the hue: (510, 200, 100) gives k = 0.5 and (255, 100, 50).
                const float k = brightest > 0.0f ? std::min(255.0f / brightest, 1.0f) : 1.0f;
                const int32_t a = int32_t(float(round8(p.values[3])) * newAlpha);
                p.values[0] = int32_t(r * k) * 257;
                p.values[1] = int32_t(g * k) * 257;
                p.values[2] = int32_t(b * k) * 257;
                p.values[3] = std::clamp(a, 0, 255) * 257;
            }
            writer.setPixelAt(j, i, p);
        }
    out->flip();
    scaled = out;
    alphaFactor = newAlpha;
    tint = newTint;
}

qorOSBitmapX11::~qorOSBitmapX11() { destroy(); }

void qorOSBitmapX11::destroy()
{
    delete mImage;
    mImage = nullptr;
}

bool qorOSBitmapX11::create(std::shared_ptr<Bitmap> bitmap, bool makeImage)
{
    // The old image points into the old source, so it must go before `source` is replaced.
    destroy();
    source = std::move(bitmap);
    if (!source || !source->data)
        return false;
    // A centre of exactly (0, 0) counts as unset and becomes the middle of the picture.
    if (centre.x == 0.0f && centre.y == 0.0f)
        centre = {float(source->width / 2), float(source->height / 2)};
    qorRect area{0, 0, double(source->height), double(source->width)};
    if (window)
        destination = {0, 0, double(window->height()), double(window->width())};
    if (!noClip)
        centerAndClip(area, destination, scale);
    if (!makeImage)
        return true;
    std::fprintf(stderr, "creating mImage\n");
    if (source->bitsPerSample != 8 || source->bytesPerPixel < 1 || source->bytesPerPixel > 4)
        return false;
    // `area` is now the visible part in source pixels. Clamping it to the source keeps FLTK from
    // reading past the bitmap's memory.
    const int left = std::max(0, int(area.left)), top = std::max(0, int(area.top));
    const int w = std::min(int(area.right - area.left), source->width - left);
    const int h = std::min(int(area.bottom - area.top), source->height - top);
    if (w <= 0 || h <= 0)
        return false;
    const uint8_t* start =
        source->data + size_t(left) * size_t(source->bytesPerPixel) + size_t(top) * size_t(source->rowBytes);
    // The source's rowBytes is passed as the line length, so a crop narrower than the picture
    // still steps by whole source rows.
    mImage = new Fl_RGB_Image(start, w, h, source->bytesPerPixel, source->rowBytes);
    return true;
}

void qorOSBitmapX11::blit(qorOSWindow* target, bool)
{
    if (!target) {
        target = window;
        if (!target || !target->beginPaint(false))
            return;
    }
    blit(target->getContext());
}

void qorOSBitmapX11::blit(void*)
{
    // FLTK draws into the window whose drawing is under way.
    if (!mImage)
        return;
    const int x = int(destination.left), y = int(destination.top);
    const int w = int(destination.right - destination.left), h = int(destination.bottom - destination.top);
    // Without a usable destination size the image is drawn at its own size.
    if (w <= 0 || h <= 0)
        mImage->draw(x, y);
    else
        mImage->draw(x, y, w, h);
}
