/*
 * Turns one directory of a TIFF file into pixels, ink names and colours, and an ICC profile, with
 * libtiff doing the decoding. A reader is opened, set to a directory, and then readHeader fills
 * the public fields; the pixel methods choose their route from those fields, so the header has to
 * be read again after a change of directory. readDataIntoBuffer is the junction: it sends a
 * request to the strip, tile, planar or RGBA route according to layout, depth and orientation.
 * newBitmapRaw runs the whole sequence itself and leaves the file closed. Errors from libtiff and
 * broken limits both end up in `problem`.
 */
#include "qor_2D/TIFFInput.h"

#include "qor_2D/TIFFTags.h"

#include <tiffio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>

// Shared by the readers of the whole process; spotColor fills and searches it while holding
// sLibraryMutex.
std::map<std::string, std::string> TIFFInput::spotCMYKEquivalents;
std::mutex TIFFInput::sLibraryMutex;

namespace {

// A number with up to 6 significant digits and no trailing zeros (255 / 255 gives "1").
std::string number(double value)
{
    // Six significant digits, a sign, a point and an exponent fit easily in 32 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

uint16_t be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// Each byte is widened before its shift: a first byte of 0x80 or more moved up by 24 bits would
// not fit the signed int it is otherwise promoted to.
uint32_t be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Keeps libtiff's first error on the reader that met it, so that a refusal can say what was
// wrong; the global handler still prints it.
int noteError(TIFF*, void* user, const char*, const char* format, va_list args)
{
    // The module (a libtiff routine or the path) means nothing to the user; the text says it.
    std::string& problem = static_cast<TIFFInput*>(user)->problem;
    // Only the first message is kept, since later ones are often consequences of it. The methods
    // that start a new attempt clear the text, otherwise an old error would block the new one. A
    // message longer than the buffer is cut by vsnprintf.
    if (problem.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        problem = text;
    }
    // Zero tells libtiff that the error was not consumed here, so its global handler runs as well.
    return 0;
}

// Opens a file with noteError attached to that one handle. The handler holds the plain `reader`
// pointer for as long as the handle lives, so the reader must stay at its address until TIFFClose;
// its deleted copy operations help to keep that so.
TIFF* openNoting(TIFFInput* reader, const std::string& path, const char* mode)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, noteError, reader);
    TIFF* tif = TIFFOpenExt(path.c_str(), mode, options);
    // The options are needed only during the open; the handle keeps its own copy of the handler
    // and its user pointer.
    TIFFOpenOptionsFree(options);
    return tif;
}

// The limits in the text come from the constants, so it follows them when they change; the shift
// by 20 turns bytes into megabytes (256 for the present limit).
std::string tileProblem(uint32_t width, uint32_t length, uint16_t samples, uint16_t bits)
{
    return "its tiles of " + std::to_string(width) + " x " + std::to_string(length) + " pixels with " +
           std::to_string(samples) + " samples of " + std::to_string(bits) + " bits are empty or beyond " +
           std::to_string(TIFFInput::kMaxTileSide) + " on a side or " + std::to_string(TIFFInput::kMaxTileBytes >> 20) +
           " MB";
}

} // namespace

// Does not touch the file: a missing or damaged one shows up in open. An empty path throws.
TIFFInput::TIFFInput(const std::string& p) : path(p)
{
    if (path.empty())
        throw TIFFInputException();
    // Done before a file can be opened, because readInks later asks libtiff for the private tag
    // kTagCMYKEquivalent.
    qor_tiff::registerPrivateTags();
}

TIFFInput::~TIFFInput()
{
    if (tif)
        TIFFClose(tif);
}

// Does nothing on a reader that is already open, so `problem` and the current directory stay as
// they were. On the second try `problem` still holds the first try's message, because noteError
// does not overwrite it.
bool TIFFInput::open(bool cached)
{
    if (tif)
        return true;
    // The "c" turns off libtiff's strip chopping, so strip numbers and rows per strip are those
    // stored in the file.
    const char* mode = cached ? "rc" : "rcu";
    problem.clear();
    tif = openNoting(this, path, mode);
    // At least three characters are required, so the shortened path still has two or more.
    if (!tif && path.size() >= 3)
        tif = openNoting(this, path.substr(0, path.size() - 1), mode);
    return tif != nullptr;
}

// Closing a reader that is not open throws, so callers that are unsure test isOpen or `tif` first.
void TIFFInput::close()
{
    if (!tif)
        throw TIFFInputException();
    TIFFClose(tif);
    tif = nullptr;
    // The profile bytes belonged to the handle just closed, so the pointer must not survive it.
    iccData = nullptr;
}

// Checks only that the folder can be read, and keeps the earlier location if it cannot. Whether
// the colour library is inside shows when spotColor first needs it.
bool TIFFInput::setResourceLocation(const std::string& folder)
{
    if (access(folder.c_str(), R_OK) != 0)
        return false;
    resourceLocation = folder;
    return true;
}

// Moves libtiff to the directory but leaves the fields describing the previous one; call
// readHeader before using them or reading pixels. False when libtiff cannot load that directory.
bool TIFFInput::setImageIndex(uint16_t index)
{
    if (!tif)
        throw TIFFInputException();
    return TIFFSetDirectory(tif, index) == 1;
}

uint16_t TIFFInput::getImageIndex()
{
    if (!tif)
        throw TIFFInputException();
    return uint16_t(TIFFCurrentDirectory(tif));
}

uint16_t TIFFInput::getImageCount()
{
    if (!tif)
        throw TIFFInputException();
    return uint16_t(TIFFNumberOfDirectories(tif));
}

uint32_t TIFFInput::colorTypeFor(uint16_t photometric, uint16_t spp)
{
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE: return Bitmap::kColorGrayInverted;
    case PHOTOMETRIC_MINISBLACK: return Bitmap::kColorGray;
    // The sample count separates the two: 30 samples are still RGB, 31 are spectral.
    case PHOTOMETRIC_RGB: return spp < 31 ? Bitmap::kColorRGB : Bitmap::kColorSpectral;
    // Exactly four samples mean plain CMYK; another count, such as 5 or 6, gives the type with
    // spots.
    case PHOTOMETRIC_SEPARATED: return spp == 4 ? Bitmap::kColorCMYK : Bitmap::kColorCMYKSpots;
    case PHOTOMETRIC_CIELAB: return Bitmap::kColorCIELab;
    case PHOTOMETRIC_ITULAB: return Bitmap::kColorITULab;
    default: return Bitmap::kColorRGB;
    }
}

// The order matters: the raw tags come first, then the limits, and the inks last, since readInks
// depends on `photometric` and `samplesPerPixel`. On a throw the fields already hold the refused
// values, so they must not be used to size a buffer.
void TIFFInput::readHeader()
{
    if (!tif)
        throw TIFFInputException();
    tiled = TIFFIsTiled(tif) != 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    uint16_t* extra = nullptr;
    extraSampleCount = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraSampleCount, &extra);
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    float resolution = 0.0f;
    // Stored per centimetre, the resolution is scaled to inches: 118.11 becomes about 300. Without
    // the tag `dpi` keeps its value.
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &resolution) == 1)
        dpi = unit == RESUNIT_CENTIMETER ? resolution * 2.54f : resolution;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planarConfig);
    // The default for a missing tag is the largest 32-bit number, meaning one strip for the whole
    // image; this is why the readers take the smaller of this and the height.
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    iccLength = 0;
    iccData = nullptr;
    void* icc = nullptr;
    // The bytes stay libtiff's property and last only while this directory is loaded. Length and
    // pointer are kept in step: no profile means null and 0.
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccLength, &icc) == 1 && icc)
        iccData = static_cast<const uint8_t*>(icc);
    else
        iccLength = 0;

    // Everything here comes from outside: sizes beyond what a raster may hold are refused
    // before any buffer is made from them.
    if (width > uint32_t(Bitmap::kMaxSide) || height > uint32_t(Bitmap::kMaxSide)) {
        problem = "its size of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is beyond " +
                  std::to_string(Bitmap::kMaxSide) + " on a side";
        throw TIFFInputException();
    }
    if (samplesPerPixel > Bitmap::kMaxSamplesPerPixel) {
        problem = "its " + std::to_string(samplesPerPixel) + " samples per pixel are beyond " +
                  std::to_string(Bitmap::kMaxSamplesPerPixel);
        throw TIFFInputException();
    }
    if (bitsPerSample > 32) {
        problem = "its " + std::to_string(bitsPerSample) + " bits per sample are beyond 32";
        throw TIFFInputException();
    }
    // Bits are rounded up to whole bytes (12 bits count as 2), and the product is formed in 64
    // bits so that it cannot wrap below the limit. Refusing zero sides here also protects the tile
    // loops, which step and divide by them.
    if (tiled && (tileWidth == 0 || tileLength == 0 || tileWidth > kMaxTileSide || tileLength > kMaxTileSide ||
                  uint64_t(tileWidth) * tileLength * samplesPerPixel * ((bitsPerSample + 7) / 8) > kMaxTileBytes)) {
        problem = tileProblem(tileWidth, tileLength, samplesPerPixel, bitsPerSample);
        throw TIFFInputException();
    }

    readInks();
}

// Rebuilds both ink lists from one of two sources: the ink tags when the file gives a number of
// inks, otherwise the process colours followed by what the Photoshop block adds. The lists are
// filled independently and can differ in length.
void TIFFInput::readInks()
{
    inkNames.clear();
    inkColors.clear();
    uint16_t inkCount = 0;
    TIFFGetField(tif, TIFFTAG_NUMBEROFINKS, &inkCount);
    if (inkCount != 0) {
        // libtiff keeps the names terminated and no more of them than the tag holds.
        const char* names = nullptr;
        if (TIFFGetField(tif, TIFFTAG_INKNAMES, &names) == 1 && names) {
            const char* p = names;
            // The names lie one after another, each ended by a zero byte: for "Red" and "Gold" p
            // moves on by 4, then by 5. An empty name ends the list even if the count promises
            // more.
            for (uint16_t i = 0; i < inkCount && *p; ++i) {
                inkNames.emplace_back(p);
                p += inkNames.back().size() + 1;
            }
        }
        uint32_t count = 0;
        uint16_t* values = nullptr;
        if (TIFFGetField(tif, qor_tiff::kTagCMYKEquivalent, &count, &values) == 1 && count >= 4) {
            // Four values make one ink and a remainder is dropped: a count of 10 gives two
            // colours. A value of 51 is written as 0.2.
            for (uint32_t g = 0; g < count / 4; ++g) {
                if (!values) {
                    inkColors.emplace_back("cmyk(100,0,0,0)");
                    continue;
                }
                const uint16_t* v = values + size_t(g) * 4;
                inkColors.push_back("cmyk(" + number(v[0] / 255.0) + "," + number(v[1] / 255.0) + "," +
                                    number(v[2] / 255.0) + "," + number(v[3] / 255.0) + ")");
            }
        }
        return;
    }
    if (photometric == PHOTOMETRIC_SEPARATED) {
        // These go in first, so that names and colours from the Photoshop block line up behind the
        // four process inks.
        inkNames = {"Cyan", "Magenta", "Yellow", "Black"};
        inkColors = {"cmyk(100,0,0,0)", "cmyk(0,100,0,0)", "cmyk(0,0,100,0)", "cmyk(0,0,0,100)"};
    }
    uint32_t length = 0;
    void* resources = nullptr;
    if (TIFFGetField(tif, TIFFTAG_PHOTOSHOP, &length, &resources) == 1 && resources && length >= 7)
        readPhotoshopResources(static_cast<const uint8_t*>(resources), length);
}

// Looks for the block signature at every byte offset instead of stepping from block to block, so
// padding between blocks needs no handling. Blocks with one of two ids are used: one holds names,
// the other colours for the samples after the fourth.
void TIFFInput::readPhotoshopResources(const uint8_t* bytes, uint32_t length)
{
    // Every read below stays inside the tag and inside the block it belongs to.
    for (uint32_t j = 0; j + 6 < length; ++j) {
        if (std::memcmp(bytes + j, "8BIM", 4) != 0)
            continue;
        // The fixed part of a block takes 12 bytes: signature, id, two bytes that are skipped, and
        // size. Later offsets have even less room, so the search ends.
        if (uint64_t(j) + 12 > length)
            break;
        const uint16_t id = be16(bytes + j + 4);
        const uint32_t size = be32(bytes + j + 8);
        const uint32_t start = j + 12;
        // The stated size is cut to what the tag still holds: 100 claimed with 20 left ends the
        // block after 20 bytes. The subtraction cannot wrap, as `start` is at most `length` here.
        const uint32_t end = start + std::min<uint32_t>(size, length - start);
        if (id == 0x03EE) {
            if (size == 0 || start >= end || bytes[start] == 0)
                continue;
            uint32_t pos = start;
            while (pos < end) {
                // Each name is a length byte followed by that many characters, so 3 and "Red" take
                // 4 bytes. A zero length, or a name reaching past the block, ends the list.
                const uint32_t n = bytes[pos];
                if (n == 0 || pos + 1 + n > end)
                    break;
                inkNames.emplace_back(reinterpret_cast<const char*>(bytes + pos + 1), n);
                pos += 1 + n;
            }
        } else if (id == 0x0435 && samplesPerPixel >= 5) {
            // Four bytes come before the first record. Records are 13 bytes long, one for each
            // sample after the fourth, so 6 samples give at most two.
            uint32_t pos = start + 4;
            for (int32_t k = 0; k < int32_t(samplesPerPixel) - 4; ++k, pos += 13) {
                if (uint64_t(pos) + 13 > end)
                    break;
                const uint8_t* record = bytes + pos;
                if (be16(record) == 3) {
                    // This record type carries a name instead of colour numbers: leading spaces
                    // are skipped and it runs to a zero byte or the end of the block.
                    uint32_t q = pos + 2;
                    while (q < end && bytes[q] == ' ')
                        ++q;
                    uint32_t e = q;
                    while (e < end && bytes[e] != 0)
                        ++e;
                    inkColors.push_back(spotColor(std::string(reinterpret_cast<const char*>(bytes + q), e - q)));
                } else {
                    inkColors.push_back("rgb(" + number(record[2] / 255.0) + "," + number(record[4] / 255.0) + "," +
                                        number(record[6] / 255.0) + ")");
                }
            }
        }
    }
}

// Looks up a spot colour under the lock, because readers on several threads share the table. An
// unknown name yields all zeros rather than an error, so the caller still adds one entry per
// record.
std::string TIFFInput::spotColor(const std::string& name)
{
    std::lock_guard<std::mutex> lock(sLibraryMutex);
    // Loading depends on the table being empty, so a file that could not be opened is tried again
    // at the next call. Once filled, the table serves all readers, whatever their own
    // resourceLocation.
    if (spotCMYKEquivalents.empty()) {
        const std::string file = resourceLocation + "/CMYKEquivalents.csv";
        std::ifstream in(file);
        if (!in) {
            std::printf("Error: cannot find/open %s\n", file.c_str());
        } else {
            std::string key;
            double c, m, y, k;
            // A row is a name without spaces and four percentages, separated by white space;
            // reading stops at the first row that does not fit. A percentage of 50 is stored as
            // 0.5, and a repeated name keeps its last row.
            while (in >> key >> c >> m >> y >> k)
                spotCMYKEquivalents[key] =
                    number(c / 100.0) + "," + number(m / 100.0) + "," + number(y / 100.0) + "," + number(k / 100.0);
        }
    }
    const auto found = spotCMYKEquivalents.find(name);
    if (found != spotCMYKEquivalents.end())
        return "cmyk(" + found->second + ")";
    std::printf("Warning: Color missing in library: %s\n", name.c_str());
    return "cmyk(0,0,0,0)";
}

bool TIFFInput::readDataIntoBuffer(void* out, uint32_t start, uint32_t count)
{
    auto* buffer = static_cast<uint8_t*>(out);
    const uint32_t rows = count ? count : height;
    // Added in 64 bits and cut at the bottom: start 900 with 200 rows in a height of 1000 ends at
    // 1000.
    const uint32_t end = uint32_t(std::min<uint64_t>(uint64_t(start) + rows, height));
    // An explicit count makes the request partial even when it covers every row. That matters for
    // tiled files, where a partial read lays out its rows differently; see readTiledBand.
    const bool partial = start != 0 || count != 0;
    const bool depthOK = bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 32;

    if (partial && planarConfig == PLANARCONFIG_SEPARATE) {
        if (tiled)
            return false;
        const uint32_t rps = rowsPerStrip ? std::min(rowsPerStrip, height) : height;
        // Planar bands must begin on a strip boundary, and end on one unless they reach the
        // bottom. With 16 rows per strip and a height of 100, rows 32 to 47 and 96 to 99 pass, but
        // 32 to 51 are refused. readPlanar relies on this when it places strips.
        if (rps == 0 || start % rps != 0 || (end % rps != 0 && uint64_t(start) + rows < height)) {
            std::printf("return false if this is a partial read, data is planar and compressed, and either start or "
                        "end row are not aligned with strips");
            return false;
        }
    }
    if (!tif) {
        std::printf("tiff is null");
        throw TIFFInputException();
    }
    if (!buffer)
        return false;
    const uint64_t pixelBytes = uint64_t(samplesPerPixel) * bitsPerSample / 8;
    const uint64_t lineBytes = uint64_t(width) * pixelBytes;

    if (depthOK && orientation == ORIENTATION_TOPLEFT && !tiled && planarConfig == PLANARCONFIG_CONTIG) {
        if (!partial) {
            const uint64_t total = lineBytes * height;
            const tmsize_t stripSize = TIFFStripSize(tif);
            const uint32_t strips = TIFFNumberOfStrips(tif);
            if (stripSize <= 0)
                return false;
            bool ok = true;
            for (uint32_t i = 0; i < strips; ++i) {
                // Strips decode straight to their final place. At 300 bytes a line, 16 rows a
                // strip and 40 rows, strip 2 starts at 9600 and is cut to the 2400 bytes that
                // remain, so the buffer is not overrun.
                const uint64_t offset = uint64_t(i) * uint64_t(stripSize);
                if (offset >= total)
                    break;
                const tmsize_t size = tmsize_t(std::min<uint64_t>(uint64_t(stripSize), total - offset));
                if (TIFFReadEncodedStrip(tif, i, buffer + offset, size) < 0)
                    ok = false; // keep going: the other strips still decode
            }
            return ok;
        }
        // A band is cut from the strips it crosses: compressed strips decode from their first
        // row only, so every strip is decoded whole into scratch memory.
        if (start >= end)
            return true;
        const uint32_t rps = rowsPerStrip ? std::min(rowsPerStrip, height) : height;
        const tmsize_t stripSize = TIFFStripSize(tif);
        // The copy below takes up to `rps` full lines from the scratch strip, so a smaller strip
        // size is refused.
        if (rps == 0 || stripSize <= 0 || uint64_t(stripSize) < lineBytes * rps)
            return false;
        std::vector<uint8_t> strip(static_cast<size_t>(stripSize));
        // Rows 10 to 29 with 16 rows per strip touch strips 0 and 1: the first supplies rows 10 to
        // 15, the second 16 to 29. A failed strip ends the read at once, with earlier rows already
        // copied.
        for (uint32_t k = start / rps; k <= (end - 1) / rps; ++k) {
            if (TIFFReadEncodedStrip(tif, k, strip.data(), stripSize) < 0)
                return false;
            const uint32_t first = std::max(start, k * rps), last = std::min(end, (k + 1) * rps);
            for (uint32_t row = first; row < last; ++row)
                std::memcpy(buffer + uint64_t(row - start) * lineBytes,
                            strip.data() + uint64_t(row - k * rps) * lineBytes, size_t(lineBytes));
        }
        return true;
    }
    if (depthOK && orientation == ORIENTATION_TOPLEFT && tiled && planarConfig == PLANARCONFIG_CONTIG)
        return partial ? readTiledBand(buffer, start, rows, end) : readTiledWhole(buffer);
    if (depthOK && orientation == ORIENTATION_TOPLEFT && !tiled && planarConfig == PLANARCONFIG_SEPARATE)
        return readPlanar(buffer, start, end - std::min(start, end), end);
    if (partial)
        return false;
    return readThroughRGBA(buffer);
}

// Decodes each tile into a scratch bitmap and copies it into `image`, which wraps the caller's
// buffer without owning it. The tile sides must be nonzero, which readHeader ensures.
bool TIFFInput::readTiledWhole(uint8_t* buffer)
{
    uint64_t scratchBytes = 0;
    // libtiff writes a complete tile into the scratch memory, so its tile size must not exceed
    // what the bitmap holds.
    if (!Bitmap::fitsLimits(tileWidth, tileLength, samplesPerPixel, bitsPerSample, &scratchBytes) ||
        uint64_t(TIFFTileSize(tif)) > scratchBytes)
        return false;
    Bitmap scratch;
    scratch.setData(int32_t(tileWidth), int32_t(tileLength), samplesPerPixel, bitsPerSample, nullptr, true);
    Bitmap image;
    image.setData(int32_t(width), int32_t(height), samplesPerPixel, bitsPerSample, buffer, false);
    bool ok = true;
    for (uint32_t ty = 0; ty < height; ty += tileLength)
        for (uint32_t tx = 0; tx < width; tx += tileWidth) {
            if (TIFFReadTile(tif, scratch.data, tx, ty, 0, 0) < 0) {
                ok = false; // this tile stays as it was; the others are still read
                continue;
            }
            // Tiles at the right and bottom edges may reach past the image; the full tile size is
            // passed, leaving the cut to Bitmap::copy.
            image.copy(int32_t(tx), int32_t(ty), scratch, 0, 0, int32_t(tileWidth), int32_t(tileLength));
        }
    return ok;
}

// Unlike the whole read, this writes rows padded to full tiles: a width of 1000 with tiles of 256
// gives rows of 1024 pixels. The caller must size the buffer and step through it by that padded
// width.
bool TIFFInput::readTiledBand(uint8_t* buffer, uint32_t start, uint32_t rows, uint32_t end)
{
    if (end <= start)
        return true;
    uint64_t scratchBytes = 0;
    if (!Bitmap::fitsLimits(tileWidth, tileLength, samplesPerPixel, bitsPerSample, &scratchBytes) ||
        uint64_t(TIFFTileSize(tif)) > scratchBytes)
        return false;
    Bitmap scratch;
    scratch.setData(int32_t(tileWidth), int32_t(tileLength), samplesPerPixel, bitsPerSample, nullptr, true);
    const uint64_t pixelBytes = uint64_t(scratch.bytesPerPixel);
    const uint64_t paddedWidth = (uint64_t(width) + tileWidth - 1) / tileWidth * tileWidth;
    const uint64_t bufferRowBytes = paddedWidth * pixelBytes;
    const uint64_t tileRowBytes = uint64_t(tileWidth) * pixelBytes;
    bool ok = true;
    // The first tile row is found by rounding down: start 300 with tiles 256 long begins at 256,
    // and the row test below drops rows 256 to 299.
    for (uint32_t ty = start / tileLength * tileLength; ty <= (end - 1) / tileLength * tileLength; ty += tileLength)
        for (uint32_t tx = 0; tx < paddedWidth; tx += tileWidth) {
            if (TIFFReadTile(tif, scratch.data, tx, ty, 0, 0) < 0) {
                std::printf("failed to read tile %d/%d\n", int(tx), int(ty));
                ok = false; // never copy a tile that did not decode
                continue;
            }
            for (uint32_t r = 0; r < tileLength; ++r) {
                const uint32_t row = ty + r;
                if (row < start || row >= end)
                    continue;
                std::memcpy(buffer + uint64_t(row - start) * bufferRowBytes + uint64_t(tx) * pixelBytes,
                            scratch.data + uint64_t(r) * tileRowBytes, tileRowBytes);
            }
        }
    (void)rows;
    return ok;
}

// Reads one sample plane at a time into scratch memory and spreads it over the interleaved pixels.
// `start` must lie on a strip boundary, since the first strip is placed at the beginning of the
// plane.
bool TIFFInput::readPlanar(uint8_t* buffer, uint32_t start, uint32_t rows, uint32_t end)
{
    const uint32_t bytes = bitsPerSample / 8;
    const uint64_t pixelBytes = uint64_t(samplesPerPixel) * bytes;
    // Clearing first means that samples not reached because of a failed strip are zero rather than
    // leftovers.
    std::memset(buffer, 0, size_t(uint64_t(width) * rows * pixelBytes));
    if (rows == 0 || samplesPerPixel == 0)
        return true;
    const uint32_t rps = rowsPerStrip ? std::min(rowsPerStrip, height) : height;
    // libtiff counts the strips of all planes together and numbers them plane after plane, so
    // strip k of sample s is s * stripsPerPlane + k.
    const uint32_t stripsPerPlane = TIFFNumberOfStrips(tif) / samplesPerPixel;
    const uint32_t firstStrip = start / rps;
    // Rounded up to include a short last strip: an end of 100 with 16 rows per strip gives 7.
    const uint32_t endStrip = (end + rps - 1) / rps;
    const tmsize_t stripSize = TIFFStripSize(tif);
    const uint64_t planeBytes = uint64_t(width) * rows * bytes;
    if (stripSize <= 0 || endStrip > stripsPerPlane)
        return false;
    std::vector<uint8_t> plane(static_cast<size_t>(planeBytes));
    for (uint32_t s = 0; s < samplesPerPixel; ++s) {
        for (uint32_t k = firstStrip; k < endStrip; ++k) {
            const uint64_t offset = uint64_t(k - firstStrip) * uint64_t(stripSize);
            if (offset >= planeBytes)
                break;
            const tmsize_t size = tmsize_t(std::min<uint64_t>(uint64_t(stripSize), planeBytes - offset));
            if (TIFFReadEncodedStrip(tif, s * stripsPerPlane + k, plane.data() + offset, size) < 0)
                return false;
        }
        const uint8_t* from = plane.data();
        uint8_t* to = buffer + uint64_t(s) * bytes;
        // Sample s of pixel i lands at i * pixelBytes + s * bytes; with three 16-bit samples, the
        // second sample of pixel 2 is at byte 14.
        for (uint64_t i = 0; i < uint64_t(width) * rows; ++i, from += bytes, to += pixelBytes)
            std::memcpy(to, from, bytes);
    }
    return true;
}

// The route for whole reads of layouts the direct routes do not take, such as other bit depths or
// orientations. Failures here throw instead of returning false, so direct callers of
// readDataIntoBuffer must expect both.
bool TIFFInput::readThroughRGBA(uint8_t* buffer)
{
    const uint64_t pixels = uint64_t(width) * height;
    if (pixels == 0)
        return true;
    // The raster takes four bytes per pixel whatever the file's own depth, so that size is checked
    // before it is allocated.
    if (!Bitmap::fitsLimits(width, height, 4, 8))
        throw TIFFInputException();
    std::vector<uint32_t> raster(static_cast<size_t>(pixels));
    if (TIFFReadRGBAImage(tif, width, height, raster.data(), 0) != 1)
        throw TIFFInputException();
    if (bitsPerSample == 16 && samplesPerPixel == 1) {
        std::memset(buffer, 0, size_t(pixels * 2));
        return true;
    }
    for (uint64_t i = 0; i < pixels; ++i) {
        const uint32_t p = raster[size_t(i)];
        const uint32_t r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p), a = TIFFGetA(p);
        if (bitsPerSample == 16 && (samplesPerPixel == 3 || samplesPerPixel == 4)) {
            uint16_t v[4] = {uint16_t(r * 256), uint16_t(g * 256), uint16_t(b * 256), uint16_t(a * 256)};
            std::memcpy(buffer + i * samplesPerPixel * 2, v, size_t(samplesPerPixel) * 2);
        } else if (bitsPerSample == 8 && samplesPerPixel == 1) {
            // The weights add up to 1 and the result is truncated: (200, 100, 50) gives 97.5,
            // stored as 97.
            buffer[i] = uint8_t(0.15 * r + 0.5 * g + 0.35 * b);
        } else if (bitsPerSample == 8 && (samplesPerPixel == 3 || samplesPerPixel == 4)) {
            const uint8_t v[4] = {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
            std::memcpy(buffer + i * samplesPerPixel, v, samplesPerPixel);
        }
    }
    return true;
}

// Needs readHeader first, since `tiled` is false until then. The point may be anywhere inside the
// wanted tile, and the buffer must hold a full tile even at the image's edge. In planar files only
// the first sample's plane is read.
bool TIFFInput::readTileAt(uint32_t x, uint32_t y, void* buffer)
{
    if (!tif || !tiled)
        throw TIFFInputException();
    return TIFFReadTile(tif, buffer, x, y, 0, 0) >= 0;
}

// The caller owns the returned bitmap. The file is closed on return even if the caller had opened
// it, which also drops iccData; the other header fields remain readable.
Bitmap* TIFFInput::newBitmapRaw(uint16_t index)
{
    Bitmap* bitmap = nullptr;
    try {
        if (!open(true)) {
            problem = "it is not a TIFF file libtiff can open" + (problem.empty() ? "" : ": " + problem);
            return nullptr;
        }
        if (!setImageIndex(index)) {
            problem = "it has no image " + std::to_string(index) + (problem.empty() ? "" : ": " + problem);
            close();
            return nullptr;
        }
        // Messages noted while opening and choosing the directory are dropped, so that a later
        // refusal does not quote them.
        problem.clear();
        readHeader();
        // Limits and codec are checked before the bitmap is allocated, so a refused file costs no
        // pixel memory.
        if (const std::string beyond = Bitmap::limitsProblem(width, height, samplesPerPixel, bitsPerSample);
            !beyond.empty()) {
            problem = beyond;
        } else if (!TIFFIsCODECConfigured(compression)) {
            problem = "its compression " + std::to_string(compression) + " is not one this program reads";
        } else {
            bitmap = new Bitmap();
            bitmap->setData(int32_t(width), int32_t(height), samplesPerPixel, bitsPerSample, nullptr, true);
            if (readDataIntoBuffer(bitmap->data, 0, 0)) {
                bitmap->colorType = colorTypeFor(photometric, samplesPerPixel);
            } else {
                // A damaged strip or tile: no bitmap, so that the caller fetches it again.
                problem = "its pixels are cut short or damaged" + (problem.empty() ? "" : ": " + problem);
                delete bitmap;
                bitmap = nullptr;
            }
        }
    } catch (const TIFFInputException&) {
        // An existing bitmap shows that the failure came from reading pixels; without one it came
        // from the header, whose message already says what is wrong and is left alone.
        if (problem.empty())
            problem = "its pixels could not be read";
        else if (bitmap)
            problem = "its pixels are cut short or damaged: " + problem;
        delete bitmap;
        bitmap = nullptr;
    }
    if (tif)
        close();
    return bitmap;
}

std::shared_ptr<Bitmap> TIFFInput::newBitmap(uint16_t index) { return std::shared_ptr<Bitmap>(newBitmapRaw(index)); }

// On an open reader this lends libtiff's own bytes as readHeader found them, valid until the
// directory changes or the file closes. On a closed one it opens the file, reads its first
// directory and closes it again.
bool TIFFInput::getICCProfile(const uint8_t*& data, uint32_t& length)
{
    if (tif) {
        data = iccData;
        length = iccLength;
        return iccData && iccLength != 0;
    }
    if (!open(true))
        return false;
    try {
        readHeader();
    } catch (const TIFFInputException&) {
        close();
        return false;
    }
    const bool present = iccData && iccLength != 0;
    // The copy must be made before close, which frees libtiff's bytes. The caller's pointer then
    // leads into iccCopy and lasts until that is next refilled or the reader is destroyed.
    if (present)
        iccCopy.assign(iccData, iccData + iccLength);
    close();
    data = present ? iccCopy.data() : nullptr;
    length = present ? iccLength : 0;
    return present;
}
