// Rounded boxes in immediate-mode OpenGL: a filled body, a soft drop shadow falling to the
// bottom right and a rounded border. Rectangles are view pixels (y downwards) drawn into
// the viewport's rectangle; radii and widths are pixels.
#pragma once

#include "app/runtime/qorLayerMasterCore.h"
#include "foundation/qorGeometry.h"

namespace qorBoxPainting {

// A corner radius of 0 draws a plain quad.
void body(qorViewport& viewport, const qorRect& r, const qorVector4& colour, float corner);
// The band fades from the colour at the box outline to transparent at its outer edge,
// size / 2 beyond the left and top edges and size beyond the right and bottom ones.
void shadow(qorViewport& viewport, const qorRect& r, const qorVector4& colour, float corner, float size);
// Nothing for a width below 1; pure black is drawn as a very dark grey.
void border(qorViewport& viewport, const qorRect& r, const qorVector4& colour, float corner, int width);

// How a disabled object shows a colour: dark colours lighter, others darker; alpha stays.
qorVector4 disabledColour(const qorVector4& colour);

} // namespace qorBoxPainting
