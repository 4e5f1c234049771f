// The facade of the browser process and the do-nothing defaults of its flat functions.
#include "app/kxViewer.h"

#include <cstdio>

kxViewer viewerObj;

kxViewer::~kxViewer() { mBrowser.reset(); }

void kxViewer::setBrowserObject(CefRefPtr<CefBrowser> browser) {
    if (mBrowser == browser) return;
    mBrowser = std::move(browser);
}

void kxViewer::killIt() { mBrowser.reset(); }

void kxViewer::showSplash() { fprintf(stderr, "showSplash\n"); }

void kxViewer::terminateDesktopViewer() {
    fprintf(stderr, "terminateDesktopViewer\n");
    ::terminateDesktopViewer();
}

void kxViewer::streamAsFile(const char* id, const char* address, const char* path) {
    ::streamAsFile(id, address, path);
}

// Weak, so that the viewer runtime's definitions (and test doubles) take their place.
extern "C" __attribute__((weak)) void streamAsFile(const char*, const char*, const char*) {}
extern "C" __attribute__((weak)) void terminateDesktopViewer() {}
