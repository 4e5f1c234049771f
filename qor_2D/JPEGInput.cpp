/*
 * Decodes a JPEG through libjpeg in stages that share one decoder: open creates it, readHeader
 * fills in the geometry and resolution, and readDataIntoBuffer delivers rows strictly from top to
 * bottom. newBitmap runs the last two in one go, and getICCProfile joins the APP2 chunks that the
 * header pass saved. Fatal library errors jump back into the method that made the call and become
 * a false result. After such a failure in the header or the rows, mFailed makes further header and
 * row reads fail too.
 */
#include "qor_2D/JPEGInput.h"
#include "qor_2D/rasterFileBound.h"

#include "foundation/MiscServices.h"

#include <jpeglib.h>
// After jpeglib.h, which it needs: the message codes, for the premature end.
#include <jerror.h>


#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kICCMarker = JPEG_APP0 + 2;
constexpr size_t kICCOverhead = 14; // "ICC_PROFILE\0", sequence number, chunk count

// libjpeg's fatal errors come back here instead of ending the process.
struct ReturningErrorManager {
    // Has to stay the first member: libjpeg passes around a pointer to the jpeg_error_mgr alone,
    // and returnOnError casts it back to the whole struct to reach jump.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void returnOnError(j_common_ptr cinfo)
{
    auto* manager = reinterpret_cast<ReturningErrorManager*>(cinfo->err);
    longjmp(manager->jump, 1);
}

void quietMessage(j_common_ptr) {}

// Warnings stay quiet, but a file that ends before its last row is a failed read: libjpeg
// would otherwise pad the missing rows and call the picture whole.
void failOnPrematureEnd(j_common_ptr cinfo, int level)
{
    // libjpeg gives warnings a negative level; trace messages come with 0 or more and are dropped
    // here.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        returnOnError(cinfo);
    if (level < 0)
        cinfo->err->num_warnings++;
}

} // namespace

// cinfo.err points into error, so both live in one heap object that keeps its address from open to
// close.
struct JPEGInput::Decoder {
    jpeg_decompress_struct cinfo;
    ReturningErrorManager error;
};

JPEGInput::JPEGInput(const std::string& p) : path(p) {}

JPEGInput::~JPEGInput() { close(); }

bool JPEGInput::open()
{
    if (file)
        return true;
    file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    mDecoder = std::make_unique<Decoder>();
    jpeg_decompress_struct& cinfo = mDecoder->cinfo;
    cinfo.err = jpeg_std_error(&mDecoder->error.pub);
    mDecoder->error.pub.error_exit = returnOnError;
    mDecoder->error.pub.output_message = quietMessage;
    mDecoder->error.pub.emit_message = failOnPrematureEnd;
    // Armed before jpeg_create_decompress, which can already raise a fatal error. readHeader and
    // readDataIntoBuffer arm the jump again for themselves, because a jmp_buf is dead once the
    // function that set it has returned.
    if (setjmp(mDecoder->error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        mDecoder.reset();
        std::fclose(file);
        file = nullptr;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    mFailed = false;
    mStarted = false;
    nextRow = 0;
    return true;
}

void JPEGInput::close()
{
    if (!file)
        return;
    // Destroying is valid in every state, also after a failure or a partial read.
    if (mDecoder)
        jpeg_destroy_decompress(&mDecoder->cinfo);
    mDecoder.reset();
    std::fclose(file);
    file = nullptr;
}

bool JPEGInput::readHeader(const char* resolutionTool)
{
    if (!file || !mDecoder || mFailed)
        return false;
    if (headerRead)
        return true;
    jpeg_decompress_struct& cinfo = mDecoder->cinfo;
    if (setjmp(mDecoder->error.jump)) {
        std::fprintf(stderr, "JPEGInput: error reading header!\n");
        mFailed = true;
        return false;
    }
    // Has to come before jpeg_read_header, which otherwise skips the APP2 markers and leaves
    // getICCProfile nothing to join. The limit 0xFFFF keeps each marker whole.
    jpeg_save_markers(&cinfo, kICCMarker, 0xFFFF);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
        std::fprintf(stderr, "JPEGInput: error reading header!\n");
    width = int32_t(cinfo.image_width);
    height = int32_t(cinfo.image_height);
    // Every 8 × 8 block of the fullest component costs at least one bit, so a file cannot
    // hold more pixels than this; a header that declares more is a bomb or a cut file.
    if (!rasterFitsFile(file, width, height, kMaxPixelsPerFileByte)) {
        mFailed = true;
        return false;
    }
    bitsPerSample = cinfo.data_precision;
    samplesPerPixel = cinfo.num_components;
    // The library's default output space, not the stored one: a YCbCr file gives RGB here and a
    // YCCK file gives CMYK, so this describes the decoded samples.
    jpegColorSpace = cinfo.out_color_space;
    dpi = 72.0f;
    if (cinfo.density_unit == 1) {
        dpi = float(cinfo.X_density);
    } else if (cinfo.density_unit == 2) {
        // Unit 2 is dots per centimetre: a density of 100 becomes 254 dpi.
        dpi = float(cinfo.X_density) * 2.54f;
    } else if (cinfo.density_unit == 0 && resolutionTool && *resolutionTool) {
        std::string output;
        if (MiscServices::runProgram(resolutionTool, {path}, output, kToolOutputLimit)) {
            static const char kMarker[] = "Horizontal Resolution: ";
            const size_t at = output.find(kMarker);
            if (at != std::string::npos) {
                const char* number = output.c_str() + at + sizeof kMarker - 1;
                char* end = nullptr;
                const float value = std::strtof(number, &end);
                // When strtof finds no number, end stays at number and the default of 72 remains.
                if (end != number && value > 0.0f)
                    dpi = value;
            }
        }
    }
    headerRead = true;
    return true;
}

bool JPEGInput::readDataIntoBuffer(void* buffer, int32_t start, int32_t count)
{
    if (!file || !mDecoder || mFailed || !headerRead || start < 0 || count < 0)
        return false;
    jpeg_decompress_struct& cinfo = mDecoder->cinfo;
    // A count of 0 means all rows to the bottom. The sum is made in 64 bits so it cannot overflow,
    // then cut to the height: with 100 rows, start 64 and count 64 end at 100.
    const int32_t end = std::min<int64_t>(int64_t(start) + (count ? count : height), height);
    if (!mStarted) {
        if (start != 0)
            return false;
    } else if (start != nextRow) {
        return false;
    }
    if (setjmp(mDecoder->error.jump)) {
        // The decoder cannot be used after a fatal error: later bands fail too.
        mFailed = true;
        return false;
    }
    if (!mStarted) {
        jpeg_start_decompress(&cinfo);
        mStarted = true;
        // The buffer was sized from the header: anything else would write past it.
        if (cinfo.output_components != samplesPerPixel || int32_t(cinfo.output_width) != width) {
            mFailed = true;
            return false;
        }
    }
    // The next band has to start here; one that starts at the height itself reads nothing and
    // succeeds.
    nextRow = end;
    if (start >= end)
        return true;
    const size_t rowBytes = size_t(width) * size_t(samplesPerPixel) * size_t(bitsPerSample) / 8;
    auto* row = static_cast<uint8_t*>(buffer);
    for (int32_t r = start; r < end; ++r, row += rowBytes) {
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1)
            return false;
        // CMYK samples are inverted in place, so a decoded 255 is handed out as 0; grey and RGB
        // rows stay as decoded.
        if (jpegColorSpace == JCS_CMYK)
            for (size_t i = 0; i < rowBytes; ++i)
                row[i] = uint8_t(255 - row[i]);
    }
    return true;
}

std::shared_ptr<Bitmap> JPEGInput::newBitmap()
{
    if (!readHeader(nullptr))
        return nullptr;
    if (bitsPerSample != 8 || !Bitmap::fitsLimits(width, height, samplesPerPixel, bitsPerSample))
        return nullptr;
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->setData(width, height, samplesPerPixel, uint32_t(bitsPerSample), nullptr, true);
    // Needs a decoder that has not delivered rows yet: after an earlier band, start 0 no longer
    // matches nextRow and the result is null.
    if (!readDataIntoBuffer(bitmap->data, 0, 0))
        return nullptr;
    switch (jpegColorSpace) {
    case JCS_GRAYSCALE: bitmap->colorType = Bitmap::kColorGray; break;
    case JCS_CMYK: bitmap->colorType = Bitmap::kColorCMYK; break;
    default: bitmap->colorType = Bitmap::kColorRGB; break;
    }
    return bitmap;
}

bool JPEGInput::marker_is_icc(const jpeg_marker_struct* marker)
{
    // A chunk starts with the 12-byte signature, then its sequence number at 12 and the chunk
    // total at 13; the length test makes sure both bytes exist before they are read.
    return marker->marker == kICCMarker && marker->data_length > 13 &&
           std::memcmp(marker->data, "ICC_PROFILE\0", 12) == 0;
}

bool JPEGInput::read_icc_profile(jpeg_decompress_struct* cinfo, std::vector<uint8_t>& profile)
{
    profile.clear();
    int count = 0;
    // Indexed by sequence number, which is one byte counted from 1, so slot 0 stays unused and 255
    // is the highest.
    const jpeg_marker_struct* chunks[256] = {};
    for (const jpeg_marker_struct* m = cinfo->marker_list; m; m = m->next) {
        if (!marker_is_icc(m))
            continue;
        const int total = m->data[13];
        const int sequence = m->data[12];
        if (count == 0)
            count = total;
        else if (count != total)
            return false;
        // Chunks may arrive in any order, but a repeated number or one above the total spoils the
        // profile. A total of 0 also ends here, since every sequence number is then 0 or too high.
        if (sequence == 0 || sequence > count || chunks[sequence])
            return false;
        chunks[sequence] = m;
    }
    if (count == 0)
        return false;
    size_t size = 0;
    for (int s = 1; s <= count; ++s) {
        if (!chunks[s])
            return false;
        size += chunks[s]->data_length - kICCOverhead;
    }
    if (size == 0)
        return false;
    profile.reserve(size);
    for (int s = 1; s <= count; ++s)
        profile.insert(profile.end(), chunks[s]->data + kICCOverhead, chunks[s]->data + chunks[s]->data_length);
    return true;
}

bool JPEGInput::getICCProfile(const uint8_t*& data, uint32_t& length)
{
    data = nullptr;
    length = 0;
    if (!file || !readHeader(nullptr))
        return false;
    if (!read_icc_profile(&mDecoder->cinfo, ownedBuffer)) {
        ownedBuffer.clear();
        return false;
    }
    // The bytes are a copy in ownedBuffer, not the decoder's marker memory, so they outlast close.
    iccData = ownedBuffer.data();
    iccLength = uint32_t(ownedBuffer.size());
    data = iccData;
    length = iccLength;
    return true;
}
