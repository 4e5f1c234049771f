// The layout canvas of one proof window: on top of the grid it owns the window-side
// objects (desktop window, overdraw layer master, progress objects, live Lab read-outs),
// paints every frame in OpenGL, steps the images' per-frame work, shows quick
// notifications, alerts and tooltips, and tears everything down when the window closes.
#pragma once

#include "app/runtime/qorLayerMasterCore.h"
#include "foundation/qorGeometry.h"
#include "foundation/qorMutex.h"
#include "qor_overdraw/qorLayer.h"
#include "viewer/core/qorImagesLayoutPositions.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class liveLABs;
class progressObject;
class qorImagesLayout;
class qorLayerMaster;
class qorLayoutViewDesktop;
class qorQuickNotification;
class qorUIGroup;

// The overlay's paint hook, of the form of QOROverdrawRenderCallback.
using qorOverdrawCallback = void (*)(const std::shared_ptr<qorViewerObject>& viewerObject, bool texturePass, int x,
                                     int y, int width, int height, bool watermark, float offsetX, float offsetY,
                                     float originX, float originY, float zoom, float resolution,
                                     const qorMatrix4& rotation);
using qorImgMouseMovedCallback = void (*)(std::shared_ptr<qorUIGroup> group, std::shared_ptr<qorImg> img, int x, int y);
// The same panel's hook for the frame that has read the points of one of the live Lab stores
// (its index in mLiveLABs): the panel shows the reading its last move asked for.
using qorImgReadingCallback = void (*)(std::shared_ptr<qorUIGroup> group, qorImagesLayout& layout, size_t store);

class qorImagesLayout : public qorImagesLayoutPositions {
public:
    explicit qorImagesLayout(std::weak_ptr<qorViewerInstance> instance);
    ~qorImagesLayout() override;

    // Grid hooks given their work here.
    std::shared_ptr<qorImg> setSrc(int32_t layoutIndex, int32_t listIndex, const std::string& source) override;
    const qorRect* dockedOffset() override { return &mDockedOffset; }
    // The rectangle the images are drawn in: the view less what is docked around it. The
    // window's size and the docking give it before a frame is drawn; mImagesRect is the
    // one the last frame used.
    qorRect imagesArea();
    // Connects an item to its source (resolved to a full address) with the canvas's
    // connection defaults; false for an empty source.
    bool connectImg2Source(const std::shared_ptr<qorImg>& img, int32_t listIndex, const std::string& source);

    // Hooks of the viewer; the canvas's own versions do (almost) nothing.
    virtual void term();
    virtual void cancelLayoutSelection() {}
    virtual void closeEditingNoteIfNecessary() {}
    virtual void disableAllTimers() {}
    virtual std::string getBaseURL() { return mBaseURL; }
    virtual void createContextMenu(std::shared_ptr<qorImg> /*img*/, int /*x*/, int /*y*/) {}
    virtual void applyMetadata(std::shared_ptr<qorImg> /*img*/) {}
    virtual void storeFloatingWindowRect() {}
    virtual void initializeGL();
    virtual void releaseOpenGL();
    virtual void setNeedsDisplay();
    virtual void setNeedsDisplayOS() override;
    virtual void setNeedsDisplayNextLoop();
    virtual void updateGL();
    virtual void postUpdateTriggers();
    virtual bool checkAdditionalDisplayNeeded();
    virtual bool performRender2Textures();
    virtual bool renderNextTiles();
    virtual void resizeGLContext() {}
    virtual void resizeGL();
    virtual void resizeFxObjectGL();
    virtual void resize(int width, int height);
    virtual bool makeCurrentContextGL();
    virtual void swapBuffersGL();
    virtual void paintGL();
    // Measurement patches: while a Lab value is set (any component other than -1), every
    // ready image paints a flat patch instead of its picture. A spot ink or a CMYK mix (in
    // percent) is rendered through the selected image's renderer; otherwise the Lab
    // colour goes through the display profile. -1 and an empty name mean unset.
    virtual void paintGL_LAB_Patch();
    // Display RGB (0..1) of the spot ink or of the CMYK mix; zeros when it cannot be had.
    virtual qorVector3 transform_Spot_Patch();
    virtual qorVector3 transform_CMYK_Patch();
    virtual void setLAB_PatchRenderValue(const qorVector3& lab, const qorVector4& cmyk, const std::string& name);
    bool hasLabPatchValue() const;
    // Display RGB (0..1) of a Lab colour (D50) through the current display profile; false,
    // with the output untouched, when the display has no correction table.
    static bool Utils_LAB2RGB(const qorVector3& lab, qorVector3& rgb);
    qorVector3 mPatchLab{-1, -1, -1};
    qorVector4 mPatchCMYK{-1, -1, -1, 1};
    std::string mPatchSpot;
    virtual void paintOverdraw();
    virtual void paintCachingProgress() {}
    virtual bool getSelectedThumbnailRect(qorRect& /*rect*/) { return false; }
    virtual void selectThumbnailIfNoneSelected(std::shared_ptr<qorImg> /*img*/) {}
    virtual void mouseEvent(int event, int x, int y, int a, int b);
    virtual void keyEvent(int key);
    virtual void setMiscDebugText(const std::string& /*text*/) {}
    virtual bool isCalibrated() { return true; }
    virtual void closeAllEditing() {}

    // Window and view.
    void setHandle(int64_t handle);
    qorViewport& viewport();
    std::shared_ptr<QORImageViewGL> getImageView(const std::shared_ptr<qorImg>& img) const;
    // The GL view of the selected image; empty when nothing is selected.
    std::shared_ptr<QORImageViewGL> getSelectedImageView() const;
    std::string resolveFullURL(const std::string& address);
    void initCacheFolder();
    void setDesktopOffset(const qorVector2& offset);
    bool isSelectedImageReady() const;
    qorMutex& deleteViewMutex() { return mViewMutex; }

    // Desktop view set-up and overdraw, as the runtime host drives them.
    void initDesktopView(int display, bool fullScreen);
    void storeView(std::shared_ptr<qorLayoutViewDesktop> window);
    bool showDesktopView();
    void destroyDesktopView();
    void enableOverdraw();
    void disableOverdraw();
    // The master no longer hands the UI objects' actions and the main thread's events to
    // the viewer; `owner` names who let go in the master's log.
    static void dropViewerCallbacks(qorLayerMaster& master, const char* owner);
    // Starts the read-out over at the layout's point (x, y) on that display: the point goes
    // in bottom-up, from the images area's top and the docked offset's bottom.
    void restartReadOut(liveLABs& readOut, int x, int y, int32_t display, const char* lockName);
    std::shared_ptr<qorLayerMaster> layerMaster() const { return mLayerMaster; }
    // Compare modes: image b as a's second source, a's mode and special colours.
    void linkCompareImages(int32_t a, int32_t b);
    void setCompareMode(int32_t index, const std::string& mode);
    void setCompareColor(int32_t index, const std::string& what, const std::string& colour);
    // Queues an action on the layer master, run on the next pass of the main loop.
    void addDelayedAction(const std::string& action, int flag = 0);
    // A grey checkerboard of 8-pixel cells over a view of width × height pixels.
    void renderChecker(int width, int height);
    // The progress display (kind 0) or the global spinner (other kinds) over the layout.
    void createProgress(int kind);
    void startGlobalSpinner(const qorVector2& position = {});
    void updateProgress(int32_t value, bool percent, bool repaint);
    void stopGlobalSpinner();
    void endProgress();

    // Teardown steps.
    void deleteView();
    void deleteAll();

    // Quick notifications: drawn over everything for a few seconds.
    void addQuickNotification(const qorRect& rect, const std::string& text, int fontSize, const qorVector4& textColor,
                              const qorVector4& backgroundColor, const qorVector4& borderColor, int opacity,
                              float seconds, int cornerSize);
    void removeQuickNotification(const std::shared_ptr<qorQuickNotification>& notification);
    void removeAllQuickNotifications();
    void renderQuickNotifications();

    // Alerts (modal overlay dialogs) and tooltips.
    int createOKCancelAlert(const std::string& id, const std::vector<std::string>& lines, const std::string& okAction,
                            const std::string& cancelAction, const std::string& title, int width, int height, int x,
                            int y, const std::string& okLabel);
    int createOKCancelAlert(const std::string& id, const std::string& message, const std::string& okAction,
                            const std::string& cancelAction, const std::string& title, int width, int height, int x,
                            int y, const std::string& okLabel);
    int createOKAlert(const std::string& message, const std::string& title, int width, int height, int x, int y,
                      const std::string& buttonLabel, const std::string& action);
    void cancelAlert(const std::string& id);
    void createTooltip(float x, float y, const std::string& text, const std::string& placement);

    // The full-screen hint, shown by the next frame.
    void showESCMessage();
    // The progress bar and the global spinner over the current viewport.
    void paintProgress();

    qorViewport mOwnViewport;
    std::shared_ptr<progressObject> mProgressObject;
    std::shared_ptr<progressObject> mGlobalSpinner;
    std::shared_ptr<qorLayoutViewDesktop> mDesktopWindow;
    qorMutex mViewMutex{""};
    std::shared_ptr<qorLayerMaster> mLayerMaster;
    std::string mBaseURL;
    std::string mCacheFolder;
    qorOverdrawCallback mOverdrawCallback = nullptr;
    qorImgMouseMovedCallback mImgMouseMovedCallback = nullptr;
    qorImgReadingCallback mImgReadingCallback = nullptr;
    std::weak_ptr<qorUIGroup> mImgMouseMovedGroup;
    // Input: the last pointer position given to mouseEvent (window points), and the panel
    // told where the pointer moves over the selected image and, when it gives `reading`, of
    // the readings its moves asked for (a later call replaces both).
    qorVector2 mMousePosition;
    // The left button was pressed and is not released yet.
    bool mPointerDown = false;
    void setImgMouseMovedCallback(std::shared_ptr<qorUIGroup> group, qorImgMouseMovedCallback callback,
                                  qorImgReadingCallback reading = nullptr);
    bool mShowESCMessage = false;
    std::string mConnectResourcesPath;
    std::string mConnectProfileName = "CGATS21_CRPC6.icc";
    int32_t mConnectValue = 3;
    std::shared_ptr<qorImg> mPaintingImg;
    qorRect mDockedOffset;
    qorRect mImagesRect;
    qorVector2 mDesktopOffset;
    bool mPaintLock = false;
    bool mGamutWarning = false;
    qorRect mViewRect;
    bool mDockHidden = false;
    std::array<std::shared_ptr<liveLABs>, 3> mLiveLABs;
    std::vector<std::shared_ptr<qorQuickNotification>> mQuickNotifications;

    // What the frames did, for the window's owner: set by paintGL (the cell rectangles of
    // the last frame, aligned with the list) and by updateGL.
    std::vector<qorRect> mCellRects;
    std::vector<std::pair<qorVector2, qorVector2>> mGridLines;
    // Whether the desktop window was made and shown (the window itself comes with the
    // desktop windows).
    bool mDesktopViewCreated = false;
    bool mDesktopViewShown = false;
    int mDesktopDisplay = 0;
    // Repaints asked of the window, and frames painted (by updateGL or the window's draw).
    int mOSRepaints = 0;
    int mFramesPainted = 0;
};
