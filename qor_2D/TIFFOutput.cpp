/*
 * Writes a bitmap through a libtiff handle that lives only inside writeBitmapToFile: tags first,
 * then pixels, then flush, close, fsync and rename. One flag gathers refused tags, failed writes
 * and errors reported by libtiff, and decides at the end between rename and removal. The
 * constructor registers the private tag before this object opens a handle. Ink names, ink colours
 * and the profile path are read from public members, so they must be set before the call.
 */
#include "qor_2D/TIFFOutput.h"

#include "foundation/ApplicationServices.h"
#include "qor_2D/TIFFTags.h"

#include <tiffio.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Collects libtiff's errors for one handle, so that a failed write is never taken as done.
int noteWriteError(TIFF*, void* userData, const char*, const char*, va_list)
{
    *static_cast<bool*>(userData) = true;
    // A nonzero answer keeps libtiff from passing the message on to its global handlers.
    return 1;
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Scales 0 to 1 onto 0 to 255 and drops the fraction: 0.5 gives 127.5 and is stored as 127. Larger
// inputs run on up to the 16-bit limit of 65535.
uint16_t inkValue(float v)
{
    const double scaled = std::trunc(double(v) * 255.0);
    // The negated test also catches NaN, which compares false with everything, so it gives 0
    // instead of an undefined cast.
    if (!(scaled >= 0.0))
        return 0;
    return uint16_t(std::min(scaled, 65535.0));
}

// Reopens the closed file by name, because fsync acts on the file's data whichever descriptor
// wrote it. A failure here counts as a failed write.
bool flushToDisk(const std::string& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

TIFFOutput::TIFFOutput(const std::string& p) : path(p) { qor_tiff::registerPrivateTags(); }

TIFFOutput::~TIFFOutput()
{
    if (tif)
        TIFFClose(tif);
}

void TIFFOutput::close()
{
    if (!tif)
        throw TIFFOutputException();
    TIFFClose(tif);
    tif = nullptr;
}

uint16_t TIFFOutput::photometricFor(uint32_t colorType, bool& alphaAllowed)
{
    // A fourth sample may count as alpha only in the RGB case; with CMYK it is the black ink.
    alphaAllowed = false;
    switch (colorType) {
    case Bitmap::kColorGray: return PHOTOMETRIC_MINISBLACK;
    case Bitmap::kColorITULab: return PHOTOMETRIC_ITULAB;
    case Bitmap::kColorCIELab: return PHOTOMETRIC_CIELAB;
    case Bitmap::kColorCMYK:
    case Bitmap::kColorCMYKSpots: return PHOTOMETRIC_SEPARATED;
    case Bitmap::kColorGrayInverted: return PHOTOMETRIC_MINISWHITE;
    default: alphaAllowed = true; return PHOTOMETRIC_RGB;
    }
}

bool TIFFOutput::writeBitmapToFile(const Bitmap& bitmap, uint16_t compression, float dpi, bool append)
{
    // The pixels are handed over as one block, so rows must follow each other without padding; the
    // sample count must fit its 16-bit tag.
    if (!bitmap.data || bitmap.width < 1 || bitmap.height < 1 || bitmap.pixelsPerRow != bitmap.width ||
        bitmap.samplesPerPixel < 1 || bitmap.samplesPerPixel > 0xFFFF)
        return false;
    const std::string temporary = path + ".progress";
    // The error handler keeps this flag's address, so it must outlive the handle; errors raised
    // during TIFFClose still reach it and are seen by the test before the rename.
    bool failed = false;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, noteWriteError, &failed);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, nullptr);
    TIFF* out = TIFFOpenExt(temporary.c_str(), append ? "a" : "w", options);
    TIFFOpenOptionsFree(options);
    if (!out) {
        std::remove(temporary.c_str());
        return false;
    }

    auto set = [&](int ok) {
        if (ok != 1)
            failed = true;
    };
    bool alphaAllowed = false;
    const uint16_t photometric = photometricFor(bitmap.colorType, alphaAllowed);
    set(TIFFSetField(out, TIFFTAG_IMAGEWIDTH, uint32_t(bitmap.width)));
    set(TIFFSetField(out, TIFFTAG_IMAGELENGTH, uint32_t(bitmap.height)));
    set(TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, uint16_t(bitmap.bitsPerSample)));
    if (bitmap.bitsPerSample == 32)
        set(TIFFSetField(out, TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_IEEEFP)));
    set(TIFFSetField(out, TIFFTAG_COMPRESSION, compression));
    set(TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric));
    set(TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, uint32_t(bitmap.height)));
    set(TIFFSetField(out, TIFFTAG_XRESOLUTION, dpi));
    set(TIFFSetField(out, TIFFTAG_YRESOLUTION, dpi));
    set(TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH)));
    set(TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, uint16_t(bitmap.samplesPerPixel)));
    if (bitmap.samplesPerPixel == 4 && alphaAllowed) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        set(TIFFSetField(out, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra));
    }
    set(TIFFSetField(out, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT)));
    set(TIFFSetField(out, TIFFTAG_SOFTWARE, "QOR TIFF tiler"));
    set(TIFFSetField(out, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG)));

    // Names are joined with a zero after each: Cyan and Gold make 10 bytes. The count has to fit
    // 16 bits.
    if (inkNames && !inkNames->empty() && inkNames->size() <= 0xFFFF) {
        std::string joined;
        for (const std::string& name : *inkNames)
            joined.append(name).push_back('\0');
        set(TIFFSetField(out, TIFFTAG_NUMBEROFINKS, uint16_t(inkNames->size())));
        set(TIFFSetField(out, TIFFTAG_INKNAMES, int(joined.size()), joined.c_str()));
    }
    // Each ink adds four values, so cmyk(0,0.5,1,0) is stored as 0, 127, 255, 0.
    if (inkColors && !inkColors->empty()) {
        std::vector<uint16_t> values;
        for (const std::string& text : *inkColors) {
            float c = 0, m = 0, y = 0, k = 0;
            // A text that is not cmyk(c,m,y,k) stores four zeros.
            if (std::sscanf(text.c_str(), "cmyk(%f,%f,%f,%f)", &c, &m, &y, &k) != 4)
                c = m = y = k = 0;
            for (const float v : {c, m, y, k})
                values.push_back(inkValue(v));
        }
        set(TIFFSetField(out, qor_tiff::kTagCMYKEquivalent, uint32_t(values.size()), values.data()));
    }
    if (!profilePath.empty()) {
        unsigned char* profile = nullptr;
        uint32_t length = 0;
        // An unreadable or empty profile is left out and the write goes on; libtiff copies the
        // bytes, so the buffer can be freed at once.
        if (ApplicationServices::readBinaryFile(profilePath.c_str(), profile, length) && profile && length > 0)
            set(TIFFSetField(out, TIFFTAG_ICCPROFILE, length, profile));
        delete[] profile;
    }

    if (!failed) {
        // Uncompressed pixels go out as they are, as strip 0, since one strip holds the full
        // height.
        if (compression == COMPRESSION_NONE) {
            if (TIFFWriteRawStrip(out, 0, bitmap.data, tmsize_t(bitmap.byteCount)) < 0)
                failed = true;
        } else {
            const tmsize_t stripSize = TIFFStripSize(out);
            const uint32_t strips = TIFFNumberOfStrips(out);
            if (stripSize <= 0)
                failed = true;
            for (uint32_t i = 0; i < strips && !failed; ++i) {
                const uint64_t offset = uint64_t(i) * uint64_t(stripSize);
                if (offset >= bitmap.byteCount)
                    break;
                const tmsize_t size = tmsize_t(std::min<uint64_t>(uint64_t(stripSize), bitmap.byteCount - offset));
                if (TIFFWriteEncodedStrip(out, i, bitmap.data + offset, size) < 0)
                    failed = true;
            }
        }
    }
    if (!failed && TIFFFlush(out) != 1)
        failed = true;
    TIFFClose(out);

    // The good file is only ever replaced by a complete one, in one rename.
    if (failed || !flushToDisk(temporary) || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
