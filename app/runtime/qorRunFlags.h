// The runtime's process-wide run flags (rendering paused; measuring, downloading and
// editing cancelled) and the "no texture" marker file, which keeps GL textures alive
// while the viewer prints or ends. The runtime host's instances carry them
// (qorViewerInstance derives from this class); the overlay toolkit reads them.
#pragma once

#include <string>

class qorRunFlags {
public:
    static bool sPauseRendering, sCancelMeasuring, sPauseDownloading, sCancelEditing;
    static bool stopEverything();
    static void enableEverything();
    static void pauseRendering() { sPauseRendering = true; }
    static void resumeRendering() { sPauseRendering = false; }
    static void pauseDownloading() { sPauseDownloading = true; }
    static void resumeDownloading() { sPauseDownloading = false; }
    static void cancelEditing() { sCancelEditing = true; }
    static void enableEditing() { sCancelEditing = false; }
    static void enableMeasuring() { sCancelMeasuring = false; }

    // ---- special render flags: the marker file "notexture.tmp" ----
    static void setSpecialRenderFlags4Print();
    static void setSpecialRenderFlags4Termination();
    static void restoreSpecialRenderFlags();
    static bool dontDeleteTexturesFlagSet();
    static std::string noTextureMarkerPath();
};
