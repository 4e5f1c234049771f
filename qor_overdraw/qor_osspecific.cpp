// Portable state and default behaviour of the OS window type, the draw gate and the
// text-input hook.
#include "qor_overdraw/qor_osspecific.h"

bool gQORDisableDraw = false;
std::function<void()> gQOREndTextInput;
std::function<void()> gQORWindowClosing;

bool drawDisabledCallback() { return gQORDisableDraw; }

void qorEndAllTextInput()
{
    if (gQOREndTextInput)
        gQOREndTextInput();
}

void qorOSWindow::setPos(int x, int y, bool move)
{
    mX = x;
    mY = y;
    if (move)
        moveTo(x, y);
}

void qorOSWindow::setSize(int width, int height, bool move)
{
    if (width == mWidth && height == mHeight)
        return;
    mWidth = width;
    mHeight = height;
    if (move)
        moveTo(mX, mY);
}
