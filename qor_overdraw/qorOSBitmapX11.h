// Pictures for native windows on X11: the toolkit's picture loader, the centre-and-clip
// rule that places a picture in a window, and the X11 form of the OS bitmap, which draws
// an 8-bit picture with its alpha through FLTK straight from the bitmap's memory.
#pragma once

#include "qor_overdraw/qor_osspecific.h"

#include <cstdint>
#include <memory>
#include <string>

class Bitmap;
class Fl_RGB_Image;

// The widest and tallest picture the toolkit loads (icons, the navigator's thumbnail, the
// display-number pictures): a PNG or JPEG header declaring more is refused before decoding.
constexpr int64_t kMaxPictureSide = 4096;

// A PNG, JPEG or TIFF picture (by its extension, in any letter case; ".jpeg" too). 8-bit
// RGB comes back as RGBA with opaque alpha; everything else as read. Empty on any failure,
// and for a PNG or JPEG wider or taller than kMaxPictureSide.
std::shared_ptr<Bitmap> loadBitmapAndSetAlpha(const std::string& path);

// The media clock in whole milliseconds.
int64_t getTimeInMilliseconds();

// Scales the source rectangle by `scale`, then crops it to the middle of the destination
// when larger, or centres the destination on it when smaller, side by side. Both come out
// relative to origin 0.
void centerAndClip(qorRect& source, qorRect& destination, float scale);

class qorOSBitmapX11 : public qorOSBitmap {
public:
    qorOSBitmapX11() = default;
    ~qorOSBitmapX11() override;
    qorOSBitmapX11(const qorOSBitmapX11&) = delete;
    qorOSBitmapX11& operator=(const qorOSBitmapX11&) = delete;

    // The picture (8 bits per sample, one to four samples) is shown from the source's own
    // memory; false when it has another depth or nothing to show.
    bool create(std::shared_ptr<Bitmap> bitmap, bool makeImage) override;
    void destroy() override;
    void blit(qorOSWindow* window, bool flag) override;
    void blit(void* graphicsContext) override;

    bool hasImage() const { return mImage != nullptr; }

    qorRect destination{};
    qorOSWindow* window = nullptr;

private:
    Fl_RGB_Image* mImage = nullptr;
};

// The name the toolkit knows the native form by.
using qorOSBitmapMacOSX = qorOSBitmapX11;
