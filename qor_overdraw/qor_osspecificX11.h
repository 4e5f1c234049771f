// The X11 form of the OS window: drawing windows are FLTK GL windows, overlay windows
// are borderless override-redirect windows showing one picture. Desktop coordinates are
// X's: x and y name the top-left corner of the window content, y downwards.
#pragma once

#include "qor_overdraw/qor_osspecific.h"

#include <memory>

class qorGLViewX11;
class qorOverlayViewX11;
class Fl_Window;

class qorOSWindowX11 : public qorOSWindow {
public:
    explicit qorOSWindowX11(bool drawing);
    ~qorOSWindowX11() override;

    // The display is the first whose bounds hold a corner of the window (top left, top
    // right, bottom right, bottom left); a window outside every display is moved to the
    // top left of the main one. Always true.
    bool create(qorOSWindow* parent, int x, int y, int width, int height, bool flag1, qorVector3 colour, bool flag2,
                qorWindowHandler handler, void* pointer, int value, void* userData) override;
    void resetColorSpace() override;
    // Hides the window and hands it to FLTK for deletion; callbacks and targets cleared.
    void destroy() override;
    bool isCreated() override;
    void* getHandle() override;
    void setHandle(long handle) override;
    void showCaption(bool show) override;
    long processMessages(long value) override;
    void show(bool visible) override;
    void moveTo(int x, int y) override;
    bool makeDirty() override;
    bool updateNow() override { return makeDirty(); }
    bool beginPaint(bool) override { return true; }
    void endPaint() override {}
    void setOpacity(int opacity) override;
    void setIgnoreMouseInputs(bool ignore) override;
    void setHideWhenDeactivated(bool) override {}
    std::array<int, 4> getNativeDecorationOffset() override;
    void getPos(int& x, int& y) override;
    void setSize(int width, int height, bool move) override;
    void* getContext() override { return nullptr; }
    // Levels above 0 keep the window above others (_NET_WM_STATE_ABOVE); 0 is normal.
    void setTopMostLevel() override { setLevel(4); }
    void setTopLevel() override { setLevel(3); }
    void setNormalLevel() override { setLevel(0); }
    void maximize() override;
    // Held by the window manager through the size hints, for a window shown now or later.
    void setMinimumSize(int width, int height) override;
    void setFullScreen(bool on) override;
    void minimize() override;
    void restore() override;
    void setTitle(const std::string& title) override;
    void setClearColor(float grey) override;
    void setMouseEventCallback(void* target, qorMouseEventCallback callback) override;
    void setMouseEvent4WidgetCallback(std::shared_ptr<QORImageViewGL> widget,
                                      qorMouseEvent4WidgetCallback callback) override;
    void setMouseEvent4LayoutCallback(std::shared_ptr<qorImagesLayout> layout,
                                      qorMouseEvent4LayoutCallback callback) override;
    void setMoveGLView4WidgetCallback(std::shared_ptr<QORImageViewGL>, qorMoveGLView4WidgetCallback) override;
    void setMoveLayoutCallback(std::shared_ptr<qorImagesLayout>, qorMoveLayoutCallback) override;
    void setResizeLayoutCallback(std::shared_ptr<qorImagesLayout>, qorResizeLayoutCallback) override;
    void setResizeGLView4WidgetCallback(std::shared_ptr<QORImageViewGL>, qorResizeGLView4WidgetCallback) override;
    void setUpdateGLViewCallback(void*, qorUpdateGLViewCallback) override;
    void setUpdateGLView4WidgetCallback(std::shared_ptr<QORImageViewGL>, qorUpdateGLView4WidgetCallback) override;
    void setUpdateGLView4LayoutCallback(std::shared_ptr<qorImagesLayout>, qorUpdateGLView4LayoutCallback) override;
    bool makeCurrentContext() override;
    void setTarget(void* target) override;
    void setLayoutTarget(std::shared_ptr<qorImagesLayout> layout) override;
    void setWidgetTarget(std::shared_ptr<QORImageViewGL> widget) override;
    void setLayoutOffset(int x, int y) override;
    void setBitmap(qorOSBitmap* bitmap) override;
    uint32_t displayID() override { return mDisplayID; }
    void setDisplayID(long id) override { mDisplayID = static_cast<uint32_t>(id); }

    // The native windows (null before create and after destroy); for the window's owner
    // and the tests.
    qorGLViewX11* glView() const { return mGLView; }
    qorOverlayViewX11* overlayView() const { return mOverlay; }
    bool isOverlay() const { return mOverlayFlag; }
    int level() const { return mLevel; }

private:
    Fl_Window* native() const;
    void finishAsDrawingWindow();
    void finishAsOverlayWindow(bool overParent);
    void setLevel(int level);
    void saveFrame();

    qorGLViewX11* mGLView = nullptr;
    qorOverlayViewX11* mOverlay = nullptr;
    void* mContext = nullptr;
    int mSavedFrame[4] = {0, 0, 0, 0}; // x, y, width, height
    bool mDrawing;
    float mClearColor = 0.0f;
    int mLayoutX = 0, mLayoutY = 0;
    bool mOverlayFlag = false;
    uint32_t mDisplayID = 0;
    int64_t mCreationTime = 0;
    int mLevel = 0;
    bool mFullScreen = false;
    int mMinWidth = 1, mMinHeight = 1;
    // Iconified by minimize: restore maps it again.
    bool mIconified = false;
    void* mTarget = nullptr;
    std::weak_ptr<qorImagesLayout> mLayoutTarget;
    std::weak_ptr<QORImageViewGL> mWidgetTarget;
    qorOSBitmap* mBitmap = nullptr;
};

// The name the window's users know the native form by.
using qorOSWindowMacOSXCocoa = qorOSWindowX11;

// A window object of either kind; nothing on screen until create. The caller owns it.
qorOSWindowX11* createOSWindowMacOSXCocoa(bool drawing);
