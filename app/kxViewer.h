// The facade `viewerObj` through which the shell reaches the viewer: so far the browser
// it talks to, the session flags, and the handing on of finished downloads.
#pragma once

#include "platform/webkit/cefLayer.h"

class kxViewer {
public:
    kxViewer() = default;
    ~kxViewer();
    kxViewer(const kxViewer&) = delete;
    kxViewer& operator=(const kxViewer&) = delete;

    // Keeps a reference to the browser; the same browser again changes nothing.
    void setBrowserObject(CefRefPtr<CefBrowser> browser);
    // Gives up the browser reference.
    void killIt();

    void showSplash();
    void terminateDesktopViewer();
    // A finished download as a file (an empty path for a failed one), to its owner.
    void streamAsFile(const char* id, const char* address, const char* path);

    CefRefPtr<CefBrowser> mBrowser;
    bool mIsSession = false;
    bool mViewerStarted = false;
};

extern kxViewer viewerObj;

// Flat entry functions the facade forwards to; the viewer runtime provides them. Until
// it does, the shell's own defaults do nothing.
extern "C" {
void streamAsFile(const char* id, const char* address, const char* path);
void terminateDesktopViewer();
}
