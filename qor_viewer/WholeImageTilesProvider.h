// The common part of the providers for files without tiles of their own (PSD, PNG, JPEG):
// within the caller's size the image is one tile read straight from the file; a larger one
// is read once and cut from a pyramid of halved copies.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qor_2D/Mipmap.h"
#include "qor_viewer/QORImageProvider.h"

class WholeImageTilesProvider : public QORImageProvider {
public:
    // Tiles cut from an image read whole.
    static constexpr int32_t kMipmapTileSize = 256;
    // Largest raster an image larger than the caller's size is read whole into. The pyramid
    // keeps it and adds a third, so opening such a file costs about 1.4 times this at most;
    // a larger one is refused with its size and this limit (a tiled file opens at any size).
    static constexpr uint64_t kMaxWholeReadBytes = uint64_t(1) << 30;

    ~WholeImageTilesProvider() override;

    using QORImageProvider::readDataForTileAt;

    bool initWithContentsOfFile(const std::string& path, int32_t maxWidth, int32_t maxHeight) override;
    std::string reasonForInitFailure() override { return mReason; }
    bool isImageTiled() override { return mMipmap != nullptr; }
    int32_t imageWidth() override;
    int32_t imageHeight() override;
    int32_t tileWidth() override;
    int32_t tileHeight() override;
    int32_t levelCount() override;
    int32_t levelIndex() override;
    bool setLevelIndex(int32_t level) override;
    bool readDataForTileAt(int32_t x, int32_t y, Bitmap& bitmap, bool flag) override;
    bool readDataForImageInto(Bitmap& bitmap, uint32_t firstRow, uint32_t rowCount) override;
    int32_t bps() override;
    int32_t spp() override;
    bool hasAlpha() override;
    bool isNColor() override { return false; }
    float dpi() override;
    float maxVal() override;
    bool getICCProfile(const uint8_t*& data, uint64_t& length) override;
    const std::vector<std::string>* getChannelNames() override;

protected:
    // The file's header as its reader stores the pixels.
    struct Layout {
        int32_t width = 0;
        int32_t height = 0;
        int32_t bits = 0;
        int32_t storedSamples = 0;
        float dpi = 0.0f;

        // The header a format's reader has read, with the samples its file stores.
        template <class Reader>
        static Layout of(const Reader& reader, int32_t storedSamples)
        {
            Layout layout;
            layout.width = reader.width;
            layout.height = reader.height;
            layout.bits = reader.bitsPerSample;
            layout.storedSamples = storedSamples;
            layout.dpi = reader.dpi;
            return layout;
        }
        // Another reader of the file finds the size and samples this layout was read with
        // (the file has not changed in between in a way that matters).
        template <class Reader>
        bool readAgainBy(const Reader& reader) const
        {
            return reader.width == width && reader.height == height && reader.bitsPerSample == bits &&
                   reader.samplesPerPixel == storedSamples;
        }
    };

    // Makes the reader on `path` and opens it; false, with no reader, when it cannot.
    virtual bool makeReader(const std::string& path) = 0;
    virtual void dropReader() = 0;
    virtual bool hasReader() const = 0;
    // Reads the header into `layout`; false for a header that cannot be read.
    virtual bool readHeader(Layout& layout) = 0;
    // Samples per pixel as served; the stored count unless the format says otherwise.
    virtual int32_t servedSamples() const { return mLayout.storedSamples; }
    // The whole image with its stored samples into a buffer of packed rows of the header's
    // layout; false when it cannot be read whole.
    virtual bool readStoredPixels(void* buffer) = 0;
    virtual uint32_t imageColorType() const = 0;
    // Turns the image read whole into the base of the pyramid; it may replace it.
    virtual Bitmap* prepareForPyramid(Bitmap* whole) { return whole; }
    virtual void buildChannelNames(std::vector<std::string>& names) = 0;
    virtual bool readerICCProfile(const uint8_t*& data, uint32_t& length) = 0;

    std::string mPath;
    Layout mLayout;

private:
    // Why an image of that layout, `bytes` read whole, is not opened.
    static std::string tooLargeToReadWhole(const Layout& layout, uint64_t bytes);
    // A new bitmap of the stored layout holding the whole image, or null.
    Bitmap* readStoredBitmap();

    std::string mReason;
    std::vector<std::string> mChannelNames;
    std::unique_ptr<Mipmap> mMipmap;
};

// The providers whose format reader opens the file once and answers its header questions
// while the provider serves it.
template <class Reader>
class WholeImageReaderProvider : public WholeImageTilesProvider {
protected:
    void dropReader() override { mReader.reset(); }
    bool hasReader() const override { return mReader != nullptr; }
    bool readerICCProfile(const uint8_t*& data, uint32_t& length) override
    {
        return mReader->getICCProfile(data, length);
    }

    // For readers that throw `Failure` where the file cannot be read: the reader made on
    // `path` and opened (none when it cannot be), and its header read.
    template <class Failure>
    bool openReader(const std::string& path)
    {
        mReader = std::make_unique<Reader>(path);
        try {
            if (mReader->open())
                return true;
        } catch (const Failure&) {}
        mReader.reset();
        return false;
    }
    template <class Failure>
    bool readReaderHeader()
    {
        try {
            mReader->readHeader();
        } catch (const Failure&) {
            return false;
        }
        return true;
    }

    std::unique_ptr<Reader> mReader;
};
