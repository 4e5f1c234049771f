/*
 * Shows one picture in a small overlay window of the picture's size. The constructor makes the
 * window object and an empty bitmap, init loads the pictures before it creates the window around
 * the first of them, and term takes both down. The bitmap on display and the frames of a sequence
 * are owned through raw pointers, and the current one may also be in the frame list, so deletion
 * has to allow for that. Once the window is gone, the forwarding calls do nothing or return a
 * fixed value.
 */
#include "qor_overdraw/qorDisplayID.h"

#include "qor_2D/Bitmap.h"

#include <cstdio>
#include <filesystem>

long displayIDWindowProc(void*, unsigned, unsigned long, long) { return -9874; }

qorDisplayID::qorDisplayID(int32_t number) : mNumber(number)
{
    mWindow = createOSWindowMacOSXCocoa(false);
    mCurrent = new qorOSBitmapMacOSX();
    mCurrent->window = mWindow;
    mCurrent->noClip = true;
}

qorDisplayID::~qorDisplayID() { term(); }

void qorDisplayID::deletePictures()
{
    // After a sequence was loaded, mCurrent is also the first entry of mFrames; it is skipped here
    // and deleted once below.
    for (qorOSBitmapMacOSX* frame : mFrames)
        if (frame != mCurrent)
            delete frame;
    mFrames.clear();
    delete mCurrent;
    mCurrent = nullptr;
}

bool qorDisplayID::init(const std::string& path, qorVector2 centre)
{
    std::fprintf(stderr, "DISPLAYID CENTER: %f %f\n", double(centre.x), double(centre.y));
    if (!mWindow)
        return false;
    mPath = path;
    const std::filesystem::path file(path);
    const std::string stem = file.stem().string();
    std::vector<std::shared_ptr<Bitmap>> pictures;
    // A trailing "#" asks for a sequence: "num#.png" loads num0.png, num1.png and so on. With
    // num0, num1 and num3 present, only the first two are loaded.
    const bool sequence = !stem.empty() && stem.back() == '#';
    if (sequence) {
        deletePictures();
        const std::string base = stem.substr(0, stem.size() - 1);
        for (int i = 0;; ++i) {
            const std::filesystem::path next =
                file.parent_path() / (base + std::to_string(i) + file.extension().string());
            std::shared_ptr<Bitmap> picture = loadBitmapAndSetAlpha(next.string());
            if (!picture)
                break;
            pictures.push_back(std::move(picture));
        }
    } else if (std::shared_ptr<Bitmap> picture = loadBitmapAndSetAlpha(path)) {
        pictures.push_back(std::move(picture));
    }
    if (pictures.empty())
        return false;
    // The first picture sets the window size for the whole sequence. The halves are whole numbers:
    // a width of 101 around x = 400 puts the left edge at 350.
    const int width = pictures.front()->width, height = pictures.front()->height;
    mWindow->create(nullptr, int(centre.x - float(width / 2)), int(centre.y - float(height / 2)), width, height, false,
                    {1, 2, 3}, true, displayIDWindowProc, nullptr, 0, this);
    if (!sequence) {
        // A sequence without any picture has already deleted the bitmap, so a later single picture
        // may need a new one.
        if (!mCurrent) {
            mCurrent = new qorOSBitmapMacOSX();
            mCurrent->window = mWindow;
            mCurrent->noClip = true;
        }
        mCurrent->create(pictures.front(), true);
    } else {
        for (auto& picture : pictures) {
            auto* frame = new qorOSBitmapMacOSX();
            frame->window = mWindow;
            frame->noClip = true;
            frame->create(picture, true);
            mFrames.push_back(frame);
        }
        // An alias, not a second owner: the frame stays in mFrames.
        mCurrent = mFrames.front();
        mFrameIndex = 0;
    }
    mWindow->setBitmap(mCurrent);
    mWindow->makeDirty();
    mWindow->setOpacity(200);
    return true;
}

void qorDisplayID::term()
{
    if (mWindow) {
        // The bitmap is detached first and the pictures are deleted last, so the window is never
        // left pointing at a deleted picture. Clearing mWindow lets the destructor call term again
        // after an explicit call.
        mWindow->setBitmap(nullptr);
        mWindow->destroy();
        delete mWindow;
        mWindow = nullptr;
    }
    deletePictures();
}

long qorDisplayID::processMessages(long value) { return mWindow ? mWindow->processMessages(value) : 0; }

void qorDisplayID::show(bool visible)
{
    if (mWindow)
        mWindow->show(visible);
}

void qorDisplayID::setOpacity(int opacity)
{
    if (mWindow)
        mWindow->setOpacity(opacity);
}

bool qorDisplayID::makeDirty() { return mWindow ? mWindow->makeDirty() : true; }

// The overlay view draws the picture from its own paint, the only time X lets FLTK draw
// into it; painting now means asking for that paint.
void qorDisplayID::onPaint()
{
    if (mPaint && mWindow)
        mWindow->makeDirty();
}
