// A small borderless overlay window centred on a point that shows one picture, or the
// first of a numbered sequence of pictures: the display-number windows and the splash logo.
#pragma once

#include "qor_overdraw/qorOSBitmapX11.h"
#include "qor_overdraw/qor_osspecificX11.h"

#include <string>
#include <vector>

class qorDisplayID {
public:
    explicit qorDisplayID(int32_t number);
    virtual ~qorDisplayID();
    qorDisplayID(const qorDisplayID&) = delete;
    qorDisplayID& operator=(const qorDisplayID&) = delete;

    // Loads the picture (or, for a base name ending in "#", the pictures stem0, stem1, ...
    // up to the first missing one) and creates the window, hidden, centred on `centre`, at
    // opacity 200. False when no picture loads; the window is then not created.
    virtual bool init(const std::string& path, qorVector2 centre);
    // Removes the window and the pictures; nothing works afterwards.
    virtual void term();
    virtual long processMessages(long value);
    virtual void show(bool visible);
    virtual void setOpacity(int opacity);
    virtual bool makeDirty();
    virtual void onPaint();
    virtual bool repaint() { return makeDirty(); }

    int32_t number() const { return mNumber; }
    // The picture file given to init.
    const std::string& path() const { return mPath; }
    qorOSWindowX11* window() const { return mWindow; }
    size_t frameCount() const { return mFrames.size(); }

private:
    void deletePictures();

    qorOSWindowX11* mWindow = nullptr;
    int32_t mNumber;
    qorOSBitmapMacOSX* mCurrent = nullptr;
    std::vector<qorOSBitmapMacOSX*> mFrames;
    std::string mText;
    std::string mPath;
    bool mPaint = true;
    int32_t mFrameIndex = 0;
};

// The event handler given at window creation: every event is left unhandled.
long displayIDWindowProc(void* window, unsigned message, unsigned long wParam, long lParam);
