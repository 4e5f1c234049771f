// GL views with a top-level window of their own. `KXDesktopView` adds to the GL image
// view its own context holder, the "DesktopView" lock and, optionally, the layout canvas
// it shows; `QORImageView_Desktop` owns the native window and places it: on a display,
// on the whole desktop, at a rectangle in one of three styles, maximised or moved. The
// layout window, the image items' views, the floating widgets' windows and the
// measurement window are built on them. Main thread only.
//
// Coordinates are X's: desktop pixels, y downwards, a window placed by the top-left
// corner of its content.
#pragma once

#include "foundation/qorGeometry.h"
#include "foundation/qorMutex.h"
#include "qor_overdraw/qor_osspecific.h"
#include "qor_viewer/QORImageViewGL.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class qorBaseGL;
class qorImagesLayout;
class qorOSWindow;
class qorViewerInstance;

// What a desktop view asks of the layout canvas it hosts. The canvas lies above this
// library, so the viewer installs these when it makes its layout window.
struct KXDesktopLayoutOps {
    std::function<void(const std::shared_ptr<qorImagesLayout>&, const qorVector2&)> setDesktopOffset;
    // The canvas's window rectangle on the desktop.
    std::function<void(const std::shared_ptr<qorImagesLayout>&, const qorRect&)> setDesktopRect;
    std::function<void(const std::shared_ptr<qorImagesLayout>&)> resizeGL;
    std::function<void(const std::shared_ptr<qorImagesLayout>&)> setNeedsDisplay;
    // The native window of the canvas's layout window; null without one.
    std::function<qorOSWindow*(const std::shared_ptr<qorImagesLayout>&)> getWindow;
};
void KXSetDesktopLayoutOps(KXDesktopLayoutOps ops);
// The native window of the canvas's layout window; null without a layout, ops or window.
qorOSWindow* KXLayoutWindow(const std::shared_ptr<qorImagesLayout>& layout);

class KXDesktopView : public QORImageViewGL {
public:
    explicit KXDesktopView(std::shared_ptr<qorViewerInstance> instance);
    ~KXDesktopView() override;

    bool makeCurrentContextGL() override;
    void swapBuffersGL() override;
    void initializeGL() override;
    void releaseOpenGL() override;
    void setGraphicContext(void* context) override;

    virtual void transferHandleFromLayout(std::shared_ptr<qorImagesLayout> layout, bool shared) = 0;
    virtual void setOnDisplay(int index) = 0;
    virtual void setNoTopMostLevel() = 0;
    virtual void setTopMostLevel() = 0;
    virtual void setTopLevel() = 0;
    virtual void setNormalLevel() = 0;
    virtual void setView(const qorRect& rect, int style) = 0;
    virtual void setLayout(std::shared_ptr<qorImagesLayout> layout) = 0;
    virtual void setMoveGLView4WidgetCallback(std::shared_ptr<QORImageViewGL>, qorMoveGLView4WidgetCallback) {}
    virtual void setResizeGLView4WidgetCallback(std::shared_ptr<QORImageViewGL>, qorResizeGLView4WidgetCallback) {}
    virtual void setResizeLayoutCallback(std::shared_ptr<qorImagesLayout>, qorResizeLayoutCallback) {}
    virtual void setUpdateGLView4WidgetCallback(std::shared_ptr<QORImageViewGL>, qorUpdateGLView4WidgetCallback) {}
    virtual void moveTo(float x, float y) = 0;
    virtual void maximize() = 0;
    virtual void minimize() = 0;
    virtual void restore() = 0;
    virtual void loadIcon(const std::string& path) = 0;
    virtual void enableIcon(bool enable) = 0;
    virtual void setClearColor(float) {}
    virtual void checkCapabilities();
    // The "DesktopView" lock, for the windows that paint or change their content under it.
    virtual void lock(bool wait);
    virtual void unlock();
    virtual qorMutex& mutex() { return mLock; }

    std::shared_ptr<qorImagesLayout> hostedLayout() const { return mLayout.lock(); }

protected:
    // Weak: the layout owns its window and its images' views, and with them this view.
    std::weak_ptr<qorImagesLayout> mLayout;
    std::unique_ptr<qorBaseGL> mContextHolder;
    qorMutex mLock{"DesktopView"};
};

class QORImageView_Desktop : public KXDesktopView {
public:
    explicit QORImageView_Desktop(std::shared_ptr<qorViewerInstance> instance);
    ~QORImageView_Desktop() override;

    // Replaces any window by a new one at (mScrollX, mScrollY) of the view's size. A view
    // that hosts a layout leaves GL set-up to the layout and is never hidden on creation.
    // False when the window could not be made (no X display): the view then has none.
    virtual bool createWindow(bool decorated, bool second, bool topMost, bool show, int opacity, bool sixth);
    virtual void setSize(int width, int height, bool move);

    void paintGL() override;
    qorOSWindow* osWindow() override { return mWindow.get(); }
    void setShow(bool show) override;
    void setMouseEventCallback(void* target, qorMouseEventCallback callback) override;
    void setMouseEvent4WidgetCallback(std::shared_ptr<QORImageViewGL> widget,
                                      qorMouseEvent4WidgetCallback callback) override;
    void setMouseEvent4LayoutCallback(std::shared_ptr<qorImagesLayout> layout,
                                      qorMouseEvent4LayoutCallback callback) override;
    void setMoveLayoutCallback(std::shared_ptr<qorImagesLayout> layout, qorMoveLayoutCallback callback) override;
    void setUpdateGLView4LayoutCallback(std::shared_ptr<qorImagesLayout> layout,
                                        qorUpdateGLView4LayoutCallback callback) override;
    void resetColorSpace() override;
    int64_t getWindowHandle() override { return mWindowHandle; }
    void repaintNow() override;
    void setBlackoutMode(bool on) override;
    void setNeedsDisplay() override;
    void setNeedsDisplayOS() override;
    void resizeGL() override;
    // The window's display; else the display of the hosted layout's window; else the
    // display holding the desktop offset; kNoDisplay when no display holds it.
    uint32_t displayID() override;
    static constexpr uint32_t kNoDisplay = static_cast<uint32_t>(-1);

    void transferHandleFromLayout(std::shared_ptr<qorImagesLayout> layout, bool shared) override;
    // Full screen on the display at the index; -1 for the whole desktop. No caption.
    void setOnDisplay(int index) override;
    void setNoTopMostLevel() override;
    void setTopMostLevel() override;
    void setTopLevel() override;
    void setNormalLevel() override;
    // At the rectangle (top, left, bottom, right in desktop pixels): style 0 titled, 1
    // without caption above others, 2 titled above others.
    void setView(const qorRect& rect, int style) override;
    void setLayout(std::shared_ptr<qorImagesLayout> layout) override;
    void setMoveGLView4WidgetCallback(std::shared_ptr<QORImageViewGL> widget,
                                      qorMoveGLView4WidgetCallback callback) override;
    void setResizeGLView4WidgetCallback(std::shared_ptr<QORImageViewGL> widget,
                                        qorResizeGLView4WidgetCallback callback) override;
    void setResizeLayoutCallback(std::shared_ptr<qorImagesLayout> layout, qorResizeLayoutCallback callback) override;
    void setUpdateGLView4WidgetCallback(std::shared_ptr<QORImageViewGL> widget,
                                        qorUpdateGLView4WidgetCallback callback) override;
    void moveTo(float x, float y) override;
    // The window maximised; the view takes display 0's rectangle, 30 pixels taller.
    void maximize() override;
    void minimize() override;
    void restore() override;
    void loadIcon(const std::string& path) override;
    void enableIcon(bool enable) override;
    void setClearColor(float grey) override;

    bool blackout() const { return mBlackout; }
    qorVector2 desktopOffset() const { return mDesktopOffset; }
    // The display a placement on the display at the index records: that display, or for
    // the whole desktop (-1) the one holding the rectangle's top-left corner; 0 when
    // neither is online, and then nothing is recorded.
    static uint32_t placementDisplayID(int index, const qorRect& rect);
    // The frame widths (left, top, right, bottom) of the window placed last.
    static std::array<int, 4> sLastDecorationOffset;

private:
    void handDesktopOffset();
    void storeDecorationOffset();

    std::unique_ptr<qorOSWindow> mWindow;
    bool mBlackout = false;
    qorVector2 mDesktopOffset{0.0f, 0.0f};
};
