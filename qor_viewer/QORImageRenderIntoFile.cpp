// Rendering a whole proof image into one picture file for printing: every tile of the level
// that fits the requested size goes through the image's renderer and into one RGB picture,
// which is written as TIFF (LZW) or JPEG only when every tile was there. The tiles' files are
// read a few tiles ahead on a thread of their own while the renderer converts on this one,
// and a JPEG is compressed on another as the rows of tiles are finished.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <deque>
#include <limits>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "qor_2D/Bitmap.h"
#include "qor_2D/JPEGOutput.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageProvider.h"

namespace {

// The first three channels of a converted tile, as 8-bit samples, into the picture at
// (x, y), clipped to both.
void copyTileIntoPicture(const Bitmap& tile, Bitmap& picture, int32_t x, int32_t y)
{
    if (!tile.data || tile.samplesPerPixel < 3)
        return;
    const int32_t width = std::min(tile.width, picture.width - x);
    const int32_t height = std::min(tile.height, picture.height - y);
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* in = tile.data + size_t(row) * size_t(tile.rowBytes);
        uint8_t* out = picture.data + size_t(y + row) * size_t(picture.rowBytes) + size_t(x) * 3;
        if (tile.bitsPerSample == 8) {
            // The renderers' usual output: the samples as they are.
            for (int32_t col = 0; col < width; ++col, in += tile.bytesPerPixel, out += 3)
                std::memcpy(out, in, 3);
            continue;
        }
        for (int32_t col = 0; col < width; ++col, in += tile.bytesPerPixel, out += 3) {
            for (int32_t c = 0; c < 3; ++c) {
                switch (tile.bitsPerSample) {
                case 8: out[c] = in[c]; break;
                case 16: {
                    uint16_t v;
                    std::memcpy(&v, in + 2 * c, 2);
                    out[c] = uint8_t(v >> 8);
                    break;
                }
                default: {
                    // Float tiles carry the 16-bit scale of the renderers' output.
                    float v;
                    std::memcpy(&v, in + 4 * c, 4);
                    const float scaled = std::nearbyint(v / 257.0f);
                    out[c] = uint8_t(std::clamp(scaled, 0.0f, 255.0f));
                    break;
                }
                }
            }
        }
    }
}

// Reads tiles, in the order given, on a thread of its own and at most `ahead` tiles before
// the one taken last. While it runs it is the only caller of the reading function, which
// must touch nothing else the taker's thread uses (the image provider, alone, here).
class TileReadAhead {
public:
    // A tile's pixels, or null when they could not be read.
    using Reader = std::function<std::unique_ptr<Bitmap>(int32_t x, int32_t y)>;

    TileReadAhead(std::vector<std::pair<int32_t, int32_t>> positions, Reader read, size_t ahead)
        : mPositions(std::move(positions)), mRead(std::move(read)), mAhead(std::max<size_t>(ahead, 1))
    {
        if (!mPositions.empty())
            mThread = std::thread([this] { run(); });
    }
    ~TileReadAhead() { stop(); }
    TileReadAhead(const TileReadAhead&) = delete;
    TileReadAhead& operator=(const TileReadAhead&) = delete;

    // The next position's tile, waiting for it; false when the reader stopped before it.
    bool next(std::unique_ptr<Bitmap>& tile)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [this] { return !mDone.empty() || mFinished; });
        if (mDone.empty())
            return false;
        tile = std::move(mDone.front());
        mDone.pop_front();
        mChanged.notify_all();
        return true;
    }

    // Ends the reading after the tile being read; what was read stays to be taken. Once it
    // returns, the reading function is called no more.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        mChanged.notify_all();
        if (mThread.joinable())
            mThread.join();
    }

private:
    void run()
    {
        for (const auto& [x, y] : mPositions) {
            {
                std::unique_lock<std::mutex> lock(mMutex);
                mChanged.wait(lock, [this] { return mStop || mDone.size() < mAhead; });
                if (mStop)
                    break;
            }
            std::unique_ptr<Bitmap> tile;
            try {
                tile = mRead(x, y);
            } catch (...) {
                tile.reset(); // counted as a tile that could not be read
            }
            std::lock_guard<std::mutex> lock(mMutex);
            mDone.push_back(std::move(tile));
            mChanged.notify_all();
        }
        std::lock_guard<std::mutex> lock(mMutex);
        mFinished = true;
        mChanged.notify_all();
    }

    const std::vector<std::pair<int32_t, int32_t>> mPositions;
    const Reader mRead;
    const size_t mAhead;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<std::unique_ptr<Bitmap>> mDone;
    bool mStop = false, mFinished = false;
    std::thread mThread;
};

// Compresses a picture into a JPEG file on a thread of its own while the picture is filled
// from the top; the file takes its name only when the picture was finished and written whole.
class StreamedJPEG {
public:
    StreamedJPEG(const std::string& path, const Bitmap& picture, float dpi)
    {
        mThread = std::thread([this, path, &picture, dpi] {
            JPEGOutput writer(path);
            const bool written = writer.writeBitmapToFile(picture, 100, dpi, [this](int32_t needed) {
                std::unique_lock<std::mutex> lock(mMutex);
                mChanged.wait(lock, [&] { return mAbandoned || mRows >= needed; });
                return mAbandoned ? -1 : mRows;
            });
            // errno is the writing thread's own: its cause is handed over with the result.
            const int cause = written ? 0 : errno;
            std::lock_guard<std::mutex> lock(mMutex);
            mWritten = written;
            mError = cause;
        });
    }
    ~StreamedJPEG() { finish(false); }
    StreamedJPEG(const StreamedJPEG&) = delete;
    StreamedJPEG& operator=(const StreamedJPEG&) = delete;

    // The rows from the top that hold their final pixels.
    void rowsDone(int32_t rows)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mRows = std::max(mRows, rows);
        }
        mChanged.notify_all();
    }

    // Waits for the file: with `complete` the whole picture is final, otherwise the file is
    // abandoned. True when the file was written and took its name.
    bool finish(bool complete)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (complete)
                mRows = std::numeric_limits<int32_t>::max();
            else
                mAbandoned = true;
        }
        mChanged.notify_all();
        if (mThread.joinable())
            mThread.join();
        std::lock_guard<std::mutex> lock(mMutex);
        return complete && mWritten;
    }

    // Why the file was not written (an errno value; 0 when it was, or when it was abandoned).
    int error()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mAbandoned ? 0 : mError;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    int32_t mRows = 0;
    bool mAbandoned = false, mWritten = false;
    int mError = 0;
    std::thread mThread;
};

// Tiles read before the renderer takes them: enough to keep it busy, few enough that a page
// of many channels holds little memory.
constexpr size_t kTilesReadAhead = 4;

} // namespace

bool QORImage::renderIntoFile(const std::string& path, int32_t maxWidth, int32_t maxHeight, int32_t* tileCount,
                              int32_t* missingCount)
{
    mRenderWriteError = 0;
    if (!mProvider || !mRenderer)
        return false;
    finishProfileSetUp();
    const size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    const bool tiff = extension == ".tif" || extension == ".tiff";
    const bool jpeg = extension == ".jpg" || extension == ".jpeg";
    if (!tiff && !jpeg)
        return false;

    int32_t w = mWidth;
    int32_t h = mHeight;
    int32_t level = 0;
    while (w > 2 * maxWidth && h > 2 * maxHeight) {
        w >>= 1;
        h >>= 1;
        ++level;
    }
    mRenderer->mOffscreenEighthWidth = float(w / 8);
    if (!mProvider->setLevelIndex(level)) {
        const int32_t count = mProvider->levelCount();
        mProvider->setLevelIndex(count - 1);
        while (level >= count) {
            w <<= 1;
            h <<= 1;
            --level;
        }
    }
    if (w <= 0 || h <= 0 || mWidth <= 0 || mHeight <= 0)
        return false;
    Bitmap picture;
    picture.setData(w, h, 3, 8, nullptr, true);
    if (!picture.data)
        return false;
    picture.colorType = 2;
    mRenderer->mOffscreenScale = std::min(float(w) / float(mWidth), float(h) / float(mHeight));

    const int32_t tw = mProvider->tileWidth();
    const int32_t th = mProvider->tileHeight();
    const int32_t W = mProvider->imageWidth();
    const int32_t H = mProvider->imageHeight();
    if (tw <= 0 || th <= 0)
        return false;
    mProvider->clearFailedTiles();
    if (tileCount)
        *tileCount = ((H + th - 1) / th) * ((W + tw - 1) / tw);

    auto* outputTile = new Bitmap();
    outputTile->setData(tw, th, 4, 8, nullptr, true);
    int32_t missing = 0;
    bool failed = false;
    const int32_t levelIndex = mProvider->levelIndex();
    const auto tileID = [&](int32_t x, int32_t y) {
        char id[64];
        std::snprintf(id, sizeof id, "(%d,%d)_%d", x, y, levelIndex);
        return std::string(id);
    };
    QORImageProvider& provider = *mProvider;
    const auto readTile = [&provider, tw, th](int32_t x, int32_t y) {
        auto tile = newTileBitmap(provider, tw, th);
        if (!provider.readDataForTileAt(x, y, *tile))
            tile.reset();
        return tile;
    };
    // The tiles the renderer does not hold yet are read ahead, in the order they are drawn.
    std::vector<std::pair<int32_t, int32_t>> toRead;
    for (int32_t y = 0; y < H; y += th)
        for (int32_t x = 0; x < W; x += tw)
            if (!mRenderer->isInputTileWithIDCached(tileID(x, y).c_str()))
                toRead.emplace_back(x, y);
    const float dpi = mProvider->dpi() / float(1 << level);
    std::unique_ptr<StreamedJPEG> jpegFile;
    if (jpeg)
        jpegFile = std::make_unique<StreamedJPEG>(path, picture, dpi);
    TileReadAhead reader(toRead, readTile, kTilesReadAhead);
    size_t nextRead = 0;
    for (int32_t y = 0; y < H; y += th) {
        if (jpegFile && !failed)
            jpegFile->rowsDone(std::min(y, picture.height));
        for (int32_t x = 0; x < W; x += tw) {
            const std::string name = tileID(x, y);
            const char* id = name.c_str();
            mRenderer->mOffscreenTileOrigin[0] = x;
            mRenderer->mOffscreenTileOrigin[1] = y;
            const bool readAhead = nextRead < toRead.size() && toRead[nextRead] == std::make_pair(x, y);
            if (readAhead || !mRenderer->isInputTileWithIDCached(id)) {
                std::unique_ptr<Bitmap> tile;
                if (readAhead) {
                    ++nextRead;
                    if (!reader.next(tile))
                        tile = readTile(x, y);
                } else {
                    // Held when the page began, dropped since to make room: the reader stops
                    // first, and every tile it has not read yet is read here in turn.
                    reader.stop();
                    tile = readTile(x, y);
                }
                if (!tile) {
                    ++missing;
                    failed = true;
                    continue;
                }
                checkReorderBitmapChannels(*tile);
                mRenderer->setBitmapForTileWithID(*tile, id);
            }
            if (failed)
                continue;
            if (!mRenderer->renderTileWithIDIntoBitmap(id, &outputTile, false)) {
                // A tile that does not convert would leave a hole in the print.
                std::fprintf(stderr, "renderIntoFile: tile %s did not convert\n", id);
                failed = true;
                continue;
            }
            copyTileIntoPicture(*outputTile, picture, x, y);
        }
    }
    reader.stop();
    delete outputTile;

    if (!failed) {
        bool written = false;
        if (tiff) {
            TIFFOutput writer(path);
            // Ink names describe the picture's own channels only; a CMYK proof's names on
            // an RGB picture would make the file unwritable.
            const auto* names = mProvider->getChannelNames();
            if (names && names->size() == 3)
                writer.inkNames = names;
            errno = 0;
            written = writer.writeBitmapToFile(picture, 5, dpi, false);
            if (!written)
                mRenderWriteError = errno ? errno : EIO;
        } else {
            written = jpegFile->finish(true);
            if (!written)
                mRenderWriteError = jpegFile->error() ? jpegFile->error() : EIO;
        }
        if (!written) {
            std::fprintf(stderr, "renderIntoFile: cannot write %s: %s\n", path.c_str(),
                         std::strerror(mRenderWriteError));
            failed = true;
        }
    }
    if (missingCount)
        *missingCount = missing;
    return !failed;
}
