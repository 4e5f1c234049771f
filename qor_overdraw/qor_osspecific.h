// The native windows of the viewer behind one abstract type: drawing windows that show
// an OpenGL view and report mouse, resize and redraw through callbacks, and overlay
// windows that show one picture and let the mouse through.
#pragma once

#include "foundation/qorGeometry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class qorImagesLayout;
class QORImageViewGL;
class qorOSWindow;

class Bitmap;

// A picture prepared for a native window. An overlay window's view draws it through
// updateOverlayViewCallback with the window's current drawing context.
class qorOSBitmap {
public:
    virtual ~qorOSBitmap() = default;
    // Keeps the bitmap as source and works out where it is drawn; with `makeImage` also
    // prepares the native picture. Pictures of their own kind only (the base makes none).
    virtual bool create(std::shared_ptr<Bitmap> bitmap, bool makeImage)
    {
        source = std::move(bitmap);
        return false;
    }
    virtual void destroy() {}
    // Draws into the window (its own when null).
    virtual void blit(qorOSWindow*, bool) {}
    // Draws into the drawing context of the window being painted (on X11 the FLTK
    // drawing state of that window is current; the pointer is the window).
    virtual void blit(void* graphicsContext) = 0;

    // An 8-bit RGBA copy of the source at width x height (-1: the source's size), tinted
    // (keeping the hue when a channel would pass full scale) and with its alpha scaled,
    // rows bottom up for GL textures. Rebuilt only when size, tint or alpha factor change.
    void scaleBitmap(int width, int height, qorVector3 tint, float alphaFactor);
    // The scaled copy stays until the next scaleBitmap or the destructor.
    void deleteScaledBitmap() {}

    bool noClip = false;
    qorVector2 centre{0.0f, 0.0f}; // (0, 0): unset, create takes the middle
    qorVector3 tint{1.0f, 1.0f, 1.0f};
    float scale = 1.0f;
    std::shared_ptr<Bitmap> source;
    std::shared_ptr<Bitmap> scaled;
    float alphaFactor = 0.0f;
};

// Mouse codes delivered to the mouse callbacks.
enum qorMouseEventCode : int {
    kMouseLeftDown = 0,
    kMouseUp = 1,
    kMouseMove = 2,
    kMouseRightDown = 4,
};

// Modifier bits of the system's encoding, as the mouse callbacks' users read them.
constexpr int kSystemAlphaShiftKey = 0x10000;
constexpr int kSystemShiftKey = 0x20000;
constexpr int kSystemControlKey = 0x40000;
constexpr int kSystemAlternateKey = 0x80000;
constexpr int kSystemCommandKey = 0x100000;
// The window layer's modifier state (FLTK's, which the mouse callbacks receive as their
// flags) in the system's encoding: Control is Command, Alt is Option, the Super key is
// Control, Caps Lock is Alpha Shift.
int qorSystemModifierFlags(int fltkState);

// Callbacks: plain (untyped target), widget (a GL image view) and layout (the layout
// canvas). Mouse: (target, event, x, y, screen x, screen y, flags); x and y are relative
// to the top left of the window content, y downwards.
using qorMouseEventCallback = std::function<void(void*, int, int, int, int, int, int)>;
using qorMouseEvent4WidgetCallback = std::function<void(std::shared_ptr<QORImageViewGL>, int, int, int, int, int, int)>;
using qorMouseEvent4LayoutCallback =
    std::function<void(std::shared_ptr<qorImagesLayout>, int, int, int, int, int, int)>;
using qorMoveGLView4WidgetCallback = std::function<void(std::shared_ptr<QORImageViewGL>, int, int)>;
using qorMoveLayoutCallback = std::function<void(std::shared_ptr<qorImagesLayout>, int, int)>;
using qorResizeLayoutCallback = std::function<void(std::shared_ptr<qorImagesLayout>, int, int)>;
using qorResizeGLView4WidgetCallback = std::function<void(std::shared_ptr<QORImageViewGL>, int, int)>;
using qorUpdateGLViewCallback = std::function<void(void*, float)>;
using qorUpdateGLView4WidgetCallback = std::function<void(std::shared_ptr<QORImageViewGL>, float)>;
using qorUpdateGLView4LayoutCallback = std::function<void(std::shared_ptr<qorImagesLayout>, float)>;
using qorDrawDisabledCallback = std::function<bool()>;
using qorWindowHandler = long (*)(void*, unsigned, unsigned long, long);

// While set, drawing windows draw nothing (printing and tile rendering borrow the GL
// state); bitmap widgets raise it.
extern bool gQORDisableDraw;
// The draw gate that drawing windows consult before every paint: gQORDisableDraw.
bool drawDisabledCallback();

// Ends every text edit in progress; the input window manager installs its terminate
// here. Windows call it when they are moved, resized or closed, since an edit window
// laid over them would be left behind.
extern std::function<void()> gQOREndTextInput;
void qorEndAllTextInput();
// A window the user closes first hands the text being typed over it to its owner, which
// keeps or sends it as a press elsewhere would (the application installs it). Moves and
// resizes, which the program makes too, do not.
extern std::function<void()> gQORWindowClosing;

class qorOSWindow {
public:
    qorOSWindow() = default;
    virtual ~qorOSWindow() = default;
    qorOSWindow(const qorOSWindow&) = delete;
    qorOSWindow& operator=(const qorOSWindow&) = delete;

    virtual bool create(qorOSWindow* parent, int x, int y, int width, int height, bool flag1, qorVector3 colour,
                        bool flag2, qorWindowHandler handler, void* pointer, int value, void* userData) = 0;
    virtual void resetColorSpace() {}
    virtual void destroy() {}
    virtual bool isCreated() = 0;
    virtual void* getHandle() = 0;
    virtual void setHandle(long handle) = 0;
    virtual void showCaption(bool show) = 0;
    virtual bool isInContainer() { return false; }
    virtual long processMessages(long value) = 0;
    virtual void show(bool visible) = 0;
    virtual void moveTo(int x, int y) = 0;
    virtual bool makeDirty() = 0;
    virtual bool updateNow() = 0;
    virtual bool beginPaint(bool flag) = 0;
    virtual void endPaint() = 0;
    virtual void setOpacity(int opacity) = 0;
    // The opacity last set (the measurement patch fades out from it).
    int opacity() const { return mOpacity; }
    // Device-context drawing: none here, the drawing windows draw through OpenGL instead.
    virtual void createFont(int, int) {}
    virtual void deleteFont() {}
    virtual void drawText(const std::string&, qorRect, qorVector3) {}
    virtual void fill(qorRect, qorVector3, bool) {}
    virtual void clear(qorVector4) {}
    virtual void createPen(qorVector3, int) {}
    virtual void deletePen() {}
    virtual void createBrush(qorVector3) {}
    virtual void deleteBrush() {}
    virtual void drawLine(qorVector2, qorVector2) {}
    virtual void drawEllipse(qorRect) {}
    virtual void drawRectangle(qorRect) {}
    virtual void setIgnoreMouseInputs(bool ignore) = 0;
    virtual void setHideWhenDeactivated(bool hide) = 0;
    // Left, top, right and bottom widths of the frame the window manager adds.
    virtual std::array<int, 4> getNativeDecorationOffset() = 0;
    virtual void getPos(int& x, int& y) = 0;
    virtual qorRect getRect(bool flag) { return {double(mY), double(mX), double(mY + mHeight), double(mX + mWidth)}; }
    virtual void setPos(int x, int y, bool move);
    virtual int x() { return mX; }
    virtual int y() { return mY; }
    virtual int width() { return mWidth; }
    virtual int height() { return mHeight; }
    virtual void setSize(int width, int height, bool move);
    virtual void setScale(float) {}
    virtual qorVector3 getTransparentColor() { return mTransparentColor; }
    virtual void setColor(float, float, float) {}
    virtual void* getContext() { return nullptr; }
    virtual void* getRGBColorSpace() { return nullptr; }
    virtual void setNoTopMostLevel() { setTopMostLevel(); }
    virtual void setTopMostLevel() {}
    virtual void setTopLevel() {}
    virtual void setNormalLevel() {}
    virtual void maximize() {}
    // The smallest size the window manager lets the user give the window (at least 1 x 1).
    virtual void setMinimumSize(int, int) {}
    // Tells the window manager the window covers its display (or no longer does).
    virtual void setFullScreen(bool) {}
    virtual void minimize() {}
    virtual void restore() {}
    virtual bool minimized() { return mMinimized; }
    virtual void loadIcon(const std::string&) {}
    virtual void enableIcon(bool) {}
    virtual void setTitle(const std::string&) {}
    virtual void setClearColor(float) {}
    virtual void setMouseEventCallback(void*, qorMouseEventCallback) {}
    virtual void setMouseEvent4WidgetCallback(std::shared_ptr<QORImageViewGL>, qorMouseEvent4WidgetCallback) {}
    virtual void setMouseEvent4LayoutCallback(std::shared_ptr<qorImagesLayout>, qorMouseEvent4LayoutCallback) {}
    virtual void setMoveGLView4WidgetCallback(std::shared_ptr<QORImageViewGL>, qorMoveGLView4WidgetCallback) {}
    virtual void setMoveLayoutCallback(std::shared_ptr<qorImagesLayout>, qorMoveLayoutCallback) {}
    virtual void setResizeLayoutCallback(std::shared_ptr<qorImagesLayout>, qorResizeLayoutCallback) {}
    virtual void setResizeGLView4WidgetCallback(std::shared_ptr<QORImageViewGL>, qorResizeGLView4WidgetCallback) {}
    virtual void setUpdateGLViewCallback(void*, qorUpdateGLViewCallback) {}
    virtual void setUpdateGLView4WidgetCallback(std::shared_ptr<QORImageViewGL>, qorUpdateGLView4WidgetCallback) {}
    virtual void setUpdateGLView4LayoutCallback(std::shared_ptr<qorImagesLayout>, qorUpdateGLView4LayoutCallback) {}
    virtual bool makeCurrentContext() { return true; }
    virtual void setTarget(void* target) = 0;
    virtual void setLayoutTarget(std::shared_ptr<qorImagesLayout> layout) = 0;
    virtual void setWidgetTarget(std::shared_ptr<QORImageViewGL> widget) = 0;
    virtual void setLayoutOffset(int, int) {}
    virtual void setBitmap(qorOSBitmap*) {}
    virtual uint32_t displayID() { return 0; }
    virtual void setDisplayID(long) {}

    // Public state: the creator sets these between construction and create.
    bool mTopMost = true;
    bool mCaption = false;

protected:
    int32_t mX = 0, mY = 0, mWidth = 0, mHeight = 0;
    int32_t mOpacity = 255;
    qorVector3 mTransparentColor{};
    bool mMinimized = false;
};
