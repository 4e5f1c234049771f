// The X display the viewer's on-screen suites draw on: opened and its displays read, with
// drawing and rendering on at scale 1.
#pragma once

#include "Profiling/DisplayServices.h"
#include "app/qorViewerInstance.h"
#include "qor_overdraw/qor_osspecific.h"
#include "qor_overdraw/qor_uiobjects.h"

#include <FL/x.H>

namespace viewertest {

inline void openDrawingScreen()
{
    fl_open_display();
    DisplayServices::queryDisplays(true);
    uiScaler::mScale = 1.0f;
    qorViewerInstance::sPauseRendering = false;
    gQORDisableDraw = false;
}

} // namespace viewertest
