// The common root of the viewer's objects (the layout grid, and through it the canvas and
// the viewer; the GL image views). The root itself lives with the runtime host, whose
// layer masters keep these objects as their containers; the viewer's classes include it
// from here.
#pragma once

#include "app/runtime/qorLayerMasterCore.h"
