// The OpenGL view of one tiled proof image. It owns the proof image (with its tile
// renderer) and keeps what maps the image onto the screen: zoom, scroll position, rotation,
// centring offsets, background colour, channel names and the profiles. It draws the image,
// lets the overlay draw annotations and UI objects on top, and routes mouse events to the
// overlay and on to the layout. Its colour services (profiles, paper white, transfer curves,
// checks, channel colours, the pixel read-out and rendering into a file) live in
// QORImageViewGLColour.cpp.
//
// The class is abstract: the desktop views derive from it and supply the display the view
// sits on and the real repaint requests. On Linux a view either has a window of its own (a
// GL window of the window layer, whose GLX context it makes current) or draws in the layout
// window's context (`mUsesInstanceContext`); then its buffer rectangle is a viewport and a
// scissor box inside that window.
//
// Everything runs on the main thread with the view's GL context current.
#pragma once

#include "Profiling/customPaperWhite.h"
#include "app/runtime/qorLayerMasterCore.h"
#include "qor_overdraw/qorLayer.h"
#include "qor_overdraw/qor_osspecific.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Bitmap;
class QORImage;
class QORImageProvider;
class TileRenderer;
class fileDownloader;
class qorImagesLayout;
class qorLayerMaster;
class qorOSWindow;
class tilesCaching;
class tilesCachingParameters;

class QORImageViewGL : public qorViewerObject {
public:
    // The overlay's paint hook (QOROverdrawRenderCallback): (view, texture pass, view
    // geometry x, y, width, height, watermark flag, centring offset x, y, scroll x, scroll y
    // counted from the image bottom, zoom, dots per inch, rotation matrix).
    using OverdrawCallback = void (*)(const std::shared_ptr<qorViewerObject>& viewerObject, bool texturePass, int x,
                                      int y, int width, int height, bool watermark, float offsetX, float offsetY,
                                      float originX, float originY, float zoom, float resolution,
                                      const qorMatrix4& rotation);
    // Queues failed source tiles for download again: (owner, tile names, count or -1).
    using FailedTilesRecovery =
        std::function<void(std::shared_ptr<fileDownloader> owner, const std::vector<std::string>& tiles, int count)>;
    using NotifyCallback = std::function<void(void* owner, int what)>;

    // The scroll position and the view size.
    struct Geometry {
        double scrollX = 0, scrollY = 0, width = 0, height = 0;
    };
    // getViewRectEx: the scroll position and view size, the visible image rectangle (in
    // image pixels), the horizontal and vertical margins (screen pixels) and the zoom used.
    struct ViewRectEx {
        double x = 0, y = 0, width = 0, height = 0;
        double visibleX = 0, visibleY = 0, visibleWidth = 0, visibleHeight = 0;
        double marginX = 0, marginY = 0;
        double zoom = 0;
    };
    // getImageViewTransform: what the overlay needs to map image coordinates.
    struct ViewTransform {
        float offsetX = 0, offsetY = 0, scrollX = 0, bottomScrollY = 0, zoom = 0;
    };
    // What the overlay is painted with: image points counted from the image's top-left
    // corner map to view points counted from the view's top-left corner as
    // zoom x (rotation(point) - origin) + (offsetX, -offsetY), where the picture shows them.
    struct OverlayTransform {
        float offsetX = 0, offsetY = 0, originX = 0, originY = 0, zoom = 0;
        qorMatrix4 rotation = kIdentityMatrix4;
    };
    // One channel's display colour: "CSSColor" ("#RRGGBB"), "R", "G", "B" (0..1 as "%f").
    using ChannelColor = std::map<std::string, std::string>;

    explicit QORImageViewGL(std::weak_ptr<qorViewerInstance> instance = {});
    ~QORImageViewGL() override;
    QORImageViewGL(const QORImageViewGL&) = delete;
    QORImageViewGL& operator=(const QORImageViewGL&) = delete;

    // --- Overridable operations ---
    virtual void postUpdateTriggers() {}
    virtual bool makeCurrentContextGL();
    virtual void swapBuffersGL();
    virtual void paintGL();
    virtual void determineScreenToTileResolutionRatio();
    // Draws the image with its origin at (x, y) of the GL window; true when complete.
    virtual bool paintGLsub(int x, int y);
    // The same with the overlay of `overlayView` over the image in place of this view's own:
    // an item that shows another item's picture in its cell keeps its own navigator and
    // markups there. `overlayView`'s geometry places its overlay.
    bool paintGLsubWithOverlayOf(int x, int y, QORImageViewGL& overlayView);
    virtual void released() {}
    virtual qorOSWindow* osWindow() { return nullptr; }
    virtual void term();
    virtual void setShow(bool shown);
    virtual void keyEvent(int /*key*/, bool /*down*/) {}
    virtual void setMouseEventCallback(void* userData, qorMouseEventCallback callback);
    virtual void setMouseEvent4WidgetCallback(std::shared_ptr<QORImageViewGL> owner,
                                              qorMouseEvent4WidgetCallback callback);
    virtual void setMouseEvent4LayoutCallback(std::shared_ptr<qorImagesLayout> owner,
                                              qorMouseEvent4LayoutCallback callback);
    // Types: 0 button down, 1 button up, 2 move, 4 right click. True when the overlay took it.
    virtual bool mouseEvent(int type, int x, int y, int a, int b);
    virtual void setForwardRightClickEvent(bool forward) { mForwardRightClick = forward; }
    virtual bool forwardRightClickEvent() { return mForwardRightClick; }
    virtual void setMoveLayoutCallback(std::shared_ptr<qorImagesLayout>, qorMoveLayoutCallback) {}
    virtual void setUpdateGLViewCallback(void*, qorUpdateGLViewCallback) {}
    virtual void setUpdateGLView4LayoutCallback(std::shared_ptr<qorImagesLayout>, qorUpdateGLView4LayoutCallback) {}
    virtual void resetColorSpace() {}
    virtual int64_t getWindowHandle() { return mWindowHandle; }
    virtual void repaintNow() { updateGL(); }
    virtual void setBlackoutMode(bool) {}
    virtual void setVisible(bool visible);
    virtual void setViewRectSize(int width, int height);
    virtual void initializeGL();
    virtual void releaseOpenGL();
    // Repaint requests; the desktop views supply them.
    virtual void setNeedsDisplay();
    void setNeedsDisplayOS() override;
    virtual void updateGL();
    virtual void resizeGL();
    virtual void resizeGLContext(int x, int y, int width, int height);
    virtual void* getGLContext() { return mGLContext; }
    virtual bool setGLSharingContext(void* context);
    virtual void* getCGContext() { return nullptr; }
    virtual void setGraphicContext(void*) {}
    virtual void setScrollPosition(double x, double y);
    // Source profile, simulation profile (null or empty for none), ICC intent.
    virtual bool setProfileAndSimulationProfile(const std::string& sourcePath, const char* simulationPath, int intent);
    virtual void setUnderlayEnabled(bool) {}
    // The display the view shows on.
    virtual uint32_t displayID() = 0;

    // --- Set-up and life cycle ---
    // With `profileFollows`, the caller sets the image's own profile next
    // (setProfileAndSimulationProfile) and the default one is set up without its spots.
    bool setupWithImageProvider(QORImageProvider* provider, bool spectral, bool profileFollows = false);
    void updateChannelNamesFromProvider();
    void setFailedTilesRecoveryFunction(std::shared_ptr<fileDownloader> owner, FailedTilesRecovery recovery);
    // Lets the image ask the owner of the failed-tiles recovery which tiles count as failed.
    void installFailedTilesQuery();
    QORImage* getImage() const { return mImage.get(); }
    Geometry geometry() const { return {mScrollX, mScrollY, mViewWidth, mViewHeight}; }
    // The view's overlay (its layer master), found through the viewer instance; empty
    // without one.
    std::shared_ptr<qorLayerMaster> overlay() const;

    // --- Zoom, scrolling, rotation ---
    // -1 fits the image, 0 shows it at actual size, anything else is screen pixels per
    // image pixel. False without an image.
    bool setZoomFactor(float zoom);
    // 1: one screen pixel per image pixel; 0: actual size; below 0: fit; else a step
    // relative to the current zoom.
    void zoom(float factor);
    float getZoomFactor() const { return mZoom; }
    void setZoomFactorRelativeToActualSize(float factor);
    float getZoomFactorRelativeToActualSize() const;
    // Scrolls by a mouse drag of (dx, dy) view pixels, y downwards: the picture moves with it.
    void addScrollOffset(float dx, float dy);
    // Keeps the scroll position inside the image and works out the centring offsets.
    void clipScrollRect();
    void setRotation(float degrees);
    qorMatrix4 makeViewRotationMatrix(float degrees) const;
    ViewTransform getImageViewTransform() const;
    OverlayTransform overlayTransform() const;
    // Calls the overlay's paint hook over the view rectangle with the overlay transform, all
    // GL state kept around it; nothing without a hook.
    void paintOverlay(int x, int y, int width, int height);
    ViewRectEx getViewRectEx(bool fit) const;

    // --- Appearance ---
    // "neutral", "paperwhite", "white", "transparent", "#RRGGBB", "rgb(r%,g%,b%)" or
    // "rgba(r%,g%,b%,a)". False for a text it cannot read or without a current context.
    bool setBackground(const std::string& text);
    void setWhitePointScale(float r, float g, float b);
    // Shows only the channels with these indices.
    void setViewChannels(const std::vector<int>& channels);
    // The 32-bit mask of setViewChannels: bit (index mod 32) of every index.
    static uint32_t viewChannelMask(const std::vector<int>& channels);
    // The value of a two-character hexadecimal text, either case; 0 for anything else.
    static int getHexVal(const std::string& pair);

    // --- Colour services ---
    bool hasPaperWhite() const;
    void setPaperWhite(const customPaperWhite& paperWhite, bool apply);
    // The private copy of the source profile carrying the paper white, or the path itself
    // without a paper white.
    std::string duplicateProfileIfPaper(const std::string& path);
    void injectPaperWhiteIntoProfile(const std::string& path);
    // The paper-white name as it goes into a file name: letters, digits, "-" and "_" kept,
    // every other character written "_".
    static std::string safeProfileNamePart(const std::string& name);
    bool setTransferCurves(const Bitmap& curves, bool spot);
    void setGamutCheckEnabled(bool enabled);
    void setTotalInkCoverageCheckEnabled(bool enabled, float limit);
    std::vector<ChannelColor> getChannelColors();
    // The read-out of the image pixel (x, y): plain "name=value" lines, or with `described`
    // the UI description of a box holding them.
    std::string getPixelDataString(int x, int y, bool described);
    // Builds the read-out from the pixel's values (null: the pixel could not be read).
    static std::string pixelDataString(const std::vector<std::string>& channelNames, const std::vector<float>* values,
                                       bool described);
    // Renders the whole image with its overlay into a picture file. `failedPercent`, when
    // given, receives the share of tiles left undone.
    bool renderIntoFile(const std::string& path, int width, int height, int* failedPercent);
    // Why the last renderIntoFile could not write its file (an errno value), 0 otherwise.
    int renderWriteError() const;
    // The share of undone tiles in percent, truncated; 0 without tiles.
    static int failedTilesPercent(int tiles, int done);

    // --- Optimised caching ---
    void deleteTiler();
    void manageTiling(int levelIndex);
    // Paints the badge of the view's stepper while it runs (defined with the stepper).
    void paintProgress();
    // Optimised caching: the stepper lives with the image items (viewer library), which
    // defines these two; createTiler installs sTilingStep, through which manageTiling steps
    // the view's stepper after each paint.
    void createTiler(const tilesCachingParameters* params);
    bool startTiling();
    static void (*sTilingStep)(QORImageViewGL& view, int levelIndex);

    // --- State ---
    bool mUsesInstanceContext = false;
    int64_t mWindowHandle = 0;
    void* mGLContext = nullptr;
    void* mSharingContext = nullptr;
    bool mFirstPaint = true;
    std::unique_ptr<QORImage> mImage;
    double mScrollX = 0, mScrollY = 0;
    double mViewWidth = 0, mViewHeight = 0;
    float mScrollFloat[2] = {0, 0};
    float mRequestedZoom = 1.0f;
    float mRotation = 0;
    std::string mBackgroundName;
    float mClearColor[4] = {1, 1, 1, 1};
    bool mPaperWhiteBackground = true;
    int32_t mOffsetX = 0, mOffsetY = 0;
    double mGeometry[4] = {0, 0, 0, 0};
    float mMinOffset[2] = {0, 0};
    float mZoomMargins[2] = {0, 0};
    std::string mOutsideColorName;
    bool mOverlayFlag = false;
    bool mPaintEnabled = true;
    bool mOverlayVisible = true;
    qorMatrix4 mRotationMatrix = kIdentityMatrix4;
    OverdrawCallback mOverdrawCallback = nullptr;
    qorMouseEventCallback mMouseCallback;
    qorMouseEvent4WidgetCallback mWidgetMouseCallback;
    qorMouseEvent4LayoutCallback mLayoutMouseCallback;
    NotifyCallback mNotifyCallback;
    void* mMouseUserData = nullptr;
    std::shared_ptr<QORImageViewGL> mWidgetOwner;
    std::shared_ptr<qorImagesLayout> mLayoutOwner;
    bool mForwardRightClick = false;
    void* mNotifyOwner = nullptr;
    std::string mResourcesPath = "Resources";
    std::string mDefaultProfileName;
    int32_t mDefaultIntent = 3;
    std::vector<std::string> mChannelNames;
    float mZoom = 0;
    bool mFitToView = false;
    float mActualSizeRatio = 1.0f;
    FailedTilesRecovery mFailedTilesRecovery;
    // Weak: the owner (an image item) holds the view, so the view must not hold it.
    std::weak_ptr<fileDownloader> mFailedTilesOwner;
    bool mNeedsUpdate = false;
    customPaperWhite mPaperWhite;
    std::string mSourceProfilePath, mSimulationProfilePath;
    int32_t mIntent = 0;
    std::shared_ptr<tilesCaching> mTiler;

protected:
    // Prints the failure line of an operation that needs the context; false when it is not
    // current.
    bool makeCurrentFor(const char* operation);
    // Before a check of the converted colours (gamut, total ink) changes: the context made
    // current for `operation`, and the converted tiles of an image of more than four
    // channels dropped. False when the context cannot be made current.
    bool prepareCheckChange(TileRenderer& renderer, const char* operation);
    // The visible extent in image pixels at this zoom (exchanged for 90 and 270 degrees).
    void visibleExtent(float zoom, double& ex, double& ey) const;
    // The scroll position counted from the image bottom.
    double bottomScrollY() const;
    // The image point at the view's centre, rows counted from the image bottom: the rotation's pivot.
    std::pair<float, float> rotationCentre() const;

private:
    // Set while resizeGL re-fits the zoom: an empty view asks for a resize from inside it.
    bool mInResize = false;
};
