/*
 * Reads the flattened image of a Photoshop document row by row. readHeader walks the file's
 * sections in order, checks the declared sizes of the image data against the file's length and
 * gives channelRecords a file offset for each row of each channel. Reading then goes by these
 * offsets: mGetScanLine8 seeks to the row in each channel's plane, unpacks it if needed and
 * interleaves the samples, and readDataIntoBuffer repeats that down the image. The helpers share
 * position, which must follow the file's real offset because the resource walk computes its next
 * seek from it.
 */
#include "qor_2D/PSDInput.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

// A header byte h below 128 is followed by h + 1 bytes to copy, and one above 128 by a single byte
// to repeat 257 - h times: 2 copies three bytes, 254 repeats one byte three times. The value 128
// is skipped. Packed bytes left over once the row is full are ignored.
bool unpackBitsRow(const uint8_t* packed, size_t packedCount, uint8_t* row, size_t width)
{
    size_t in = 0, out = 0;
    while (out < width) {
        if (in >= packedCount)
            return false;
        const uint8_t h = packed[in++];
        if (h < 128) {
            const size_t n = size_t(h) + 1;
            if (in + n > packedCount || out + n > width)
                return false;
            std::memcpy(row + out, packed + in, n);
            in += n;
            out += n;
        } else if (h > 128) {
            const size_t n = 257 - size_t(h);
            if (in >= packedCount || out + n > width)
                return false;
            std::memset(row + out, packed[in++], n);
            out += n;
        }
    }
    return true;
}

bool PSDInput::open()
{
    if (!file)
        position = 0;
    return ImageFileInput::open();
}

void PSDInput::readBytes(void* buffer, size_t count)
{
    // A count of zero does not touch the file. position moves only after a full read, so a short
    // one throws with the old value kept.
    if (count && std::fread(buffer, 1, count, file) != count)
        throw PSDInputException();
    position += int64_t(count);
}

void PSDInput::seekTo(int64_t offset)
{
    if (offset < 0 || fseeko(file, off_t(offset), SEEK_SET) != 0)
        throw PSDInputException();
    position = offset;
}

int64_t PSDInput::fileSize()
{
    struct stat st {};
    if (fstat(fileno(file), &st) != 0)
        throw PSDInputException();
    return int64_t(st.st_size);
}

uint32_t PSDInput::mGetLong()
{
    uint8_t b[4];
    readBytes(b, 4);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

uint16_t PSDInput::mGetShort()
{
    uint8_t b[2];
    readBytes(b, 2);
    return uint16_t((b[0] << 8) | b[1]);
}

void PSDInput::mGetString(char* buffer, uint32_t length)
{
    if (length > 1024) {
        buffer[0] = 0;
        return;
    }
    readBytes(buffer, length);
    buffer[length] = 0;
}

void PSDInput::mGetIRB(uint16_t identifier, uint8_t*& data, uint32_t& size)
{
    data = nullptr;
    size = 0;
    seekTo(resourcesOffset);
    // The header's length of the resources is not trusted beyond the file's own end: a
    // block is never allocated larger than the bytes that could fill it.
    const int64_t end = std::min(resourcesOffset + resourcesLength, fileSize());
    while (position < end) {
        if (end - position < 11)
            throw PSDInputException();
        uint8_t signature[4];
        readBytes(signature, 4);
        const uint16_t id = mGetShort();
        uint8_t nameLength = 0;
        readBytes(&nameLength, 1);
        char name[258];
        // The length byte and the name together fill an even number of bytes: a name of 3 needs no
        // padding, one of 4 or of 0 takes one more byte. The largest read is 255 bytes, which fits
        // in name.
        readBytes(name, size_t(nameLength) + (nameLength % 2 == 0 ? 1 : 0));
        if (end - position < 4)
            throw PSDInputException();
        const uint32_t blockSize = mGetLong();
        if (int64_t(blockSize) > end - position)
            throw PSDInputException();
        if (id == identifier) {
            if (blockSize == 0)
                throw PSDInputException();
            auto* bytes = new (std::nothrow) uint8_t[blockSize];
            if (!bytes)
                throw PSDInputException();
            try {
                readBytes(bytes, blockSize);
            } catch (...) {
                delete[] bytes;
                throw;
            }
            data = bytes;
            size = blockSize;
            return;
        }
        // Blocks are padded to an even length too: after one of 5 bytes the next begins 6 bytes
        // on.
        seekTo(position + int64_t(blockSize) + (blockSize % 2));
    }
}

void PSDInput::readHeader()
{
    if (!file)
        throw PSDInputException();
    if (headerRead)
        return;
    seekTo(0);
    uint8_t signature[4];
    readBytes(signature, 4);
    if (std::memcmp(signature, "8BPS", 4) != 0 || mGetShort() != 1)
        throw PSDInputException();
    uint8_t reserved[6];
    readBytes(reserved, 6);
    for (const uint8_t b : reserved)
        if (b != 0)
            throw PSDInputException();
    const uint16_t rawChannels = mGetShort();
    const uint32_t rawHeight = mGetLong();
    const uint32_t rawWidth = mGetLong();
    const uint16_t rawDepth = mGetShort();
    const uint16_t mode = mGetShort();
    int32_t type = 0, data = 0;
    // dataMode later tells readDataIntoBuffer whether to invert the rows: it does for 5 and 6 and
    // not for the other values. An unlisted mode throws.
    switch (mode) {
    case 2: type = Bitmap::kColorGray, data = 1; break;
    case 3: type = Bitmap::kColorRGB, data = 2; break;
    case 4: type = Bitmap::kColorCMYK, data = 5; break;
    case 7: type = Bitmap::kColorCMYKSpots, data = rawChannels >= 5 && rawChannels <= 8 ? 7 : 6; break;
    case 9: type = Bitmap::kColorCIELab, data = 4; break;
    default: throw PSDInputException();
    }
    // Only 8-bit samples interleave correctly, and the reader holds 32 channel records.
    if (rawDepth != 8 || rawChannels < 1 || rawChannels > kMaxChannels ||
        !Bitmap::fitsLimits(rawWidth, rawHeight, rawChannels, rawDepth))
        throw PSDInputException();

    const uint32_t colorModeLength = mGetLong();
    if (colorModeLength != 0)
        throw PSDInputException();

    resourcesLength = mGetLong();
    resourcesOffset = position;
    uint8_t* block = nullptr;
    uint32_t blockSize = 0;
    mGetIRB(1005, block, blockSize);
    delete[] block;
    // The resource search may stop anywhere in the section, so the next section is found by its
    // offset.
    seekTo(resourcesOffset + resourcesLength);

    const uint32_t layerLength = mGetLong();
    seekTo(position + int64_t(layerLength));

    const uint16_t compression = mGetShort();
    if (compression > 1)
        throw PSDInputException();
    rleCompressed = compression == 1;
    imageDataOffset = position;

    const int64_t total = fileSize();
    const size_t rowLength = size_t(rawWidth) * rawDepth / 8;
    if (rleCompressed) {
        // The count tables must be in the file before anything is made from them.
        if (total - position < int64_t(rawChannels) * int64_t(rawHeight) * 2)
            throw PSDInputException();
        uint16_t largest = 0;
        for (int32_t c = 0; c < rawChannels; ++c) {
            channelRecords[c].rows.assign(rawHeight, RowEntry());
            for (uint32_t r = 0; r < rawHeight; ++r) {
                // Two packed bytes give at most 128, so a width of 1000 needs at least 16 of them:
                // 15 * 64 is only 960.
                const uint16_t n = mGetShort();
                // A row cannot unpack to its width from fewer packed bytes than this.
                if (uint64_t(n) * 64 < rowLength)
                    throw PSDInputException();
                channelRecords[c].rows[r].byteCount = n;
                largest = std::max(largest, n);
            }
        }
        // The packed rows follow the table in its own order, channel by channel, so a running sum
        // finds them: with a table ending at 500 and counts of 20 and 30, the rows start at 500
        // and 520, and the next one at 550.
        int64_t offset = position;
        for (int32_t c = 0; c < rawChannels; ++c)
            for (uint32_t r = 0; r < rawHeight; ++r) {
                channelRecords[c].rows[r].offset = offset;
                offset += channelRecords[c].rows[r].byteCount;
            }
        // So must the packed rows the table counts: the raster a caller sizes from the header
        // is then at most what PackBits can unpack from the bytes the file holds, never the
        // gigabytes a short file's header may claim.
        if (offset > total)
            throw PSDInputException();
        for (int32_t c = 0; c < rawChannels; ++c) {
            channelRecords[c].packed.assign(largest, 0);
            channelRecords[c].unpacked.assign(rowLength, 0);
        }
    } else {
        if (total - imageDataOffset < int64_t(rawChannels) * int64_t(rawHeight) * int64_t(rowLength))
            throw PSDInputException();
        // Raw planes lie one after another: with a width of 100 and a height of 50, row 2 of
        // channel 1 starts (50 + 2) * 100 = 5200 bytes into the image data.
        for (int32_t c = 0; c < rawChannels; ++c) {
            channelRecords[c].rows.assign(rawHeight, RowEntry());
            for (uint32_t r = 0; r < rawHeight; ++r)
                channelRecords[c].rows[r] = {uint16_t(0),
                                             imageDataOffset + (int64_t(c) * rawHeight + r) * int64_t(rowLength)};
            channelRecords[c].packed.clear();
            channelRecords[c].unpacked.assign(rowLength, 0);
        }
    }

    // readChannelNames needs channels, so the fields are set before it runs; if it throws,
    // headerRead stays false and the next call reads the header again.
    colorType = type;
    dataMode = data;
    width = int32_t(rawWidth);
    height = int32_t(rawHeight);
    bitsPerSample = rawDepth;
    channels = rawChannels;
    dpi = 300.0f;
    readChannelNames();
    headerRead = true;
}

void PSDInput::readChannelNames()
{
    channelNames.clear();
    uint8_t* data = nullptr;
    uint32_t size = 0;
    // This seeks back into the resources, which does not disturb later reads because image rows
    // are found by absolute offsets.
    mGetIRB(1045, data, size);
    if (!data)
        return;
    // Every count is bounded by what is left of the resource.
    uint32_t pos = 0;
    for (int32_t n = 0; n < channels && pos + 4 <= size; ++n) {
        const uint32_t units = (uint32_t(data[pos]) << 24) | (uint32_t(data[pos + 1]) << 16) |
                               (uint32_t(data[pos + 2]) << 8) | uint32_t(data[pos + 3]);
        pos += 4;
        const uint32_t available = (size - pos) / 2;
        const uint32_t take = std::min(units, available);
        std::string name;
        for (uint32_t u = 0; u < take; ++u) {
            // A unit is two bytes, high byte first. The low byte alone is kept, and a zero one,
            // such as a terminator's, adds nothing.
            const uint8_t low = data[pos + 2 * u + 1];
            if (low != 0)
                name.push_back(char(low));
        }
        pos += take * 2;
        channelNames.push_back(name);
        // A name cut short by the end of the resource is kept as far as it goes, and no more are
        // looked for; channelNames may thus hold fewer entries than channels.
        if (take < units)
            break;
    }
    delete[] data;
}

// Needs readHeader first and a row from 0 to height - 1; buffer takes width * channels bytes.
void PSDInput::mGetScanLine8(uint8_t* buffer, int32_t row)
{
    const size_t w = size_t(width);
    for (int32_t c = 0; c < channels; ++c) {
        ChannelRecord& record = channelRecords[c];
        const RowEntry& entry = record.rows[size_t(row)];
        seekTo(entry.offset);
        if (rleCompressed) {
            readBytes(record.packed.data(), entry.byteCount);
            if (!unpackBitsRow(record.packed.data(), entry.byteCount, record.unpacked.data(), w))
                throw PSDInputException();
        } else {
            readBytes(record.unpacked.data(), w);
        }
    }
    // Sample c of pixel j goes to j * n + c: with 3 channels, channel 1 of pixel 2 lands at index
    // 7.
    const size_t n = size_t(channels);
    for (int32_t c = 0; c < channels; ++c) {
        const uint8_t* from = channelRecords[c].unpacked.data();
        const bool invert = colorType == Bitmap::kColorCMYKSpots && c < 4;
        for (size_t j = 0; j < w; ++j)
            buffer[j * n + size_t(c)] = invert ? uint8_t(255 - from[j]) : from[j];
    }
}

bool PSDInput::readDataIntoBuffer(void* out, int32_t, int32_t)
{
    if (!file)
        throw PSDInputException();
    readHeader();
    auto* buffer = static_cast<uint8_t*>(out);
    const size_t rowLength = size_t(width) * size_t(channels) * size_t(bitsPerSample) / 8;
    // The buffer must hold height * rowLength bytes; a throw on a damaged row leaves the rows
    // above it already written.
    for (int32_t row = 0; row < height; ++row) {
        mGetScanLine8(buffer, row);
        if (dataMode == 5 || dataMode == 6)
            for (size_t i = 0; i < rowLength; ++i)
                buffer[i] = uint8_t(255 - buffer[i]);
        buffer += rowLength;
    }
    return true;
}

std::shared_ptr<Bitmap> PSDInput::newBitmap()
{
    readHeader();
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->setData(width, height, channels, uint32_t(bitsPerSample), nullptr, true);
    readDataIntoBuffer(bitmap->data);
    bitmap->colorType = uint32_t(colorType);
    return bitmap;
}

bool PSDInput::getICCProfile(const uint8_t*& data, uint32_t& length)
{
    data = nullptr;
    length = 0;
    return false;
}
