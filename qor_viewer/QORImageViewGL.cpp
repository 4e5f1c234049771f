// The GL image view: set-up from a provider, zoom, scrolling, rotation, background, view
// channels, the GL context, drawing and mouse routing. The colour services are in
// QORImageViewGLColour.cpp.
#include "qor_viewer/QORImageViewGL.h"

#include "Profiling/DisplayServices.h"
#include "app/qorViewerInstance.h"
#include "foundation/logz.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "qor_tile/TileRenderer.h"
#include "qor_viewer/QORImage.h"
#include "server/downloadHandler.h"
#include "qor_viewer/QORImageProvider.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <utility>

namespace {

logz& viewLog()
{
    static logz log("QORImageViewGL");
    return log;
}

} // namespace

QORImageViewGL::QORImageViewGL(std::weak_ptr<qorViewerInstance> instance) : qorViewerObject(std::move(instance)) {}

QORImageViewGL::~QORImageViewGL() = default;

// --- Context ---

bool QORImageViewGL::makeCurrentFor(const char* operation)
{
    if (makeCurrentContextGL())
        return true;
    std::fprintf(stderr, "*****Cannot Set Current contex: %s\n", operation);
    return false;
}

bool QORImageViewGL::makeCurrentContextGL()
{
    if (mUsesInstanceContext) {
        auto instance = viewerInstance();
        return !instance || instance->makeCurrentContextGL();
    }
    if (!mGLContext)
        return false;
    qorOSWindow* window = osWindow();
    return window && window->makeCurrentContext();
}

void QORImageViewGL::swapBuffersGL()
{
    if (mUsesInstanceContext || !mGLContext)
        return;
    if (auto* window = dynamic_cast<qorOSWindowX11*>(osWindow()); window && window->glView())
        window->glView()->swap_buffers();
}

void QORImageViewGL::initializeGL()
{
    if (mUsesInstanceContext)
        return;
    releaseOpenGL();
    // The window layer's GL window owns the GLX context (double-buffered RGBA, sharing the
    // process's objects); the view makes it current and keeps the window as its context.
    qorOSWindow* window = osWindow();
    if (!window || !window->makeCurrentContext())
        return;
    mGLContext = window;
    for (float& c : mClearColor)
        c = 1.0f;
    glClearColor(1, 1, 1, 1);
    if (mImage)
        mImage->initializeOpenGL();
}

void QORImageViewGL::releaseOpenGL()
{
    if (!mUsesInstanceContext)
        mGLContext = nullptr;
}

bool QORImageViewGL::setGLSharingContext(void* context)
{
    mSharingContext = context;
    return true;
}

void QORImageViewGL::setNeedsDisplay() { std::fprintf(stderr, "Error! virtual function called\n"); }

void QORImageViewGL::setNeedsDisplayOS() { std::fprintf(stderr, "Error! virtual function called\n"); }

void QORImageViewGL::resizeGLContext(int x, int y, int width, int height)
{
    if ((!mUsesInstanceContext && !mGLContext) || !mImage || !mImage->renderer())
        return;
    TileRenderer* renderer = mImage->renderer();
    renderer->mViewSize[0] = float(width);
    renderer->mViewSize[1] = float(height);
    // The buffer rectangle: in a window of its own the whole window; in the layout's window
    // the viewport and scissor box that paintGLsub sets from it.
    mGeometry[0] = x;
    mGeometry[1] = y;
    mGeometry[2] = width;
    mGeometry[3] = height;
}

void QORImageViewGL::resizeGL()
{
    if (mFitToView && !mInResize) {
        mInResize = true;
        setZoomFactor(-1);
        mInResize = false;
    }
    if (auto master = overlay())
        if (auto layer = master->findUIObjects())
            layer->setUpdateProperties();
}

void QORImageViewGL::updateGL()
{
    if ((!mUsesInstanceContext && !mGLContext) || !mPaintEnabled || !mImage || !mImage->renderer())
        return;
    if (!makeCurrentFor("updateGL"))
        return;
    paintGL();
    swapBuffersGL();
    mNeedsUpdate = false;
}

void QORImageViewGL::paintGL()
{
    if (!mWindowHandle)
        return;
    // In the layout's window the view draws at its buffer rectangle.
    if (mUsesInstanceContext)
        paintGLsub(int(mGeometry[0]), int(mGeometry[1]));
    else
        paintGLsub(0, 0);
}

void QORImageViewGL::setVisible(bool visible)
{
    if (!mUsesInstanceContext && !mGLContext)
        return;
    if (!makeCurrentFor("setVisible"))
        return;
    mOverlayVisible = visible;
    glClearColor(mClearColor[0], mClearColor[1], mClearColor[2], mClearColor[3]);
    setNeedsDisplay();
}

void QORImageViewGL::setShow(bool shown) { setVisible(shown); }

void QORImageViewGL::setViewRectSize(int width, int height)
{
    mViewWidth = width;
    mViewHeight = height;
}

// --- Set-up and life cycle ---

bool QORImageViewGL::setupWithImageProvider(QORImageProvider* provider, bool spectral, bool profileFollows)
{
    if (!provider)
        return false;
    if (!makeCurrentFor("setupWithImageProvider"))
        return false;
    mImage.reset();
    auto image = std::make_unique<QORImage>();
    image->mProfileFollows = profileFollows;
    if (!image->initWithPathAndProvider(mResourcesPath, provider, displayID(), mDefaultProfileName.c_str(),
                                        mDefaultIntent, spectral))
        return false;
    mImage = std::move(image);
    installFailedTilesQuery();
    const int32_t spp = provider->spp();
    if (spp == 3)
        mChannelNames = {"Red", "Green", "Blue"};
    else if (spp == 4)
        mChannelNames = {"Cyan", "Magenta", "Yellow", "Black"};
    else if (const auto* names = provider->getChannelNames())
        mChannelNames = *names;
    setZoomFactor(mZoom);
    setBackground(mPaperWhiteBackground ? "paperwhite" : "neutral");
    mOutsideColorName = "#212121";
    return true;
}

void QORImageViewGL::updateChannelNamesFromProvider()
{
    QORImageProvider* provider = mImage ? mImage->provider() : nullptr;
    if (!provider || provider->spp() <= 4)
        return;
    if (const auto* names = provider->getChannelNames(); names && !names->empty())
        mChannelNames = *names;
}

void QORImageViewGL::setFailedTilesRecoveryFunction(std::shared_ptr<fileDownloader> owner, FailedTilesRecovery recovery)
{
    mFailedTilesOwner = std::move(owner);
    mFailedTilesRecovery = std::move(recovery);
    installFailedTilesQuery();
}

void QORImageViewGL::installFailedTilesQuery()
{
    if (!mImage)
        return;
    // The owner that fetches the tiles knows which ones failed.
    std::weak_ptr<fileDownloader> owner = mFailedTilesOwner;
    mImage->mIsTileFailed = [owner](const std::string& tilePath) {
        const auto downloads = owner.lock();
        return downloads && downloads->isTileFailed(tilePath);
    };
}

void QORImageViewGL::term()
{
    released();
    mMouseCallback = nullptr;
    mMouseUserData = nullptr;
    mNotifyCallback = nullptr;
    mNotifyOwner = nullptr;
    // The image's GL objects go with the context current where there is one.
    if (mImage)
        makeCurrentContextGL();
    mImage.reset();
    releaseOpenGL();
    deleteTiler();
}

std::shared_ptr<qorLayerMaster> QORImageViewGL::overlay() const
{
    auto instance = viewerInstance();
    if (!instance)
        return nullptr;
    return std::dynamic_pointer_cast<qorLayerMaster>(instance->QORGetOverdrawObject(this));
}

void QORImageViewGL::deleteTiler() { mTiler.reset(); }

void (*QORImageViewGL::sTilingStep)(QORImageViewGL& view, int levelIndex) = nullptr;

void QORImageViewGL::manageTiling(int levelIndex)
{
    // The optimised-caching stepper steps only while one is installed.
    if (mTiler && sTilingStep)
        sTilingStep(*this, levelIndex);
}

// --- Zoom ---

void QORImageViewGL::visibleExtent(float zoom, double& ex, double& ey) const
{
    ex = mViewWidth / zoom;
    ey = mViewHeight / zoom;
    if (mImage && mImage->isRotated())
        std::swap(ex, ey);
}

bool QORImageViewGL::setZoomFactor(float z)
{
    if (!mImage)
        return false;
    mRequestedZoom = z;
    if (mViewWidth == 0 && mViewHeight == 0) {
        mZoom = z;
        viewLog().printf("....empty view zoomFactor=%f\n", double(z));
        resizeGL();
        if (mViewWidth == 0 && mViewHeight == 0) {
            viewLog().printf("empty view, updating didn't fix it\n");
            return true;
        }
    }
    // A stored request (fit or actual size) is no scale: the old extent counts at 1.
    if (mZoom <= 0)
        mZoom = 1;
    const float z0 = mZoom;
    double e0x, e0y;
    visibleExtent(z0, e0x, e0y);

    mFitToView = z < 0;
    if (z == 0) {
        determineScreenToTileResolutionRatio();
        z = mActualSizeRatio;
    } else if (z < 0) {
        const double rw = mImage->rotatedWidth(), rh = mImage->rotatedHeight();
        if (rw <= 0 || rh <= 0)
            z = z0;
        else
            z = float(std::min(mViewWidth / rw, mViewHeight / rh));
    }
    if (!(z > 0))
        z = z0;
    mZoom = z;
    double ex, ey;
    visibleExtent(z, ex, ey);

    // The image point at the view's centre stays there. Where the picture was narrower or
    // lower than the view it was drawn centred, whatever the scroll: that point is the
    // picture's middle on that side.
    auto keepCentre = [&](double scroll, double before, double after, float margin, double size) {
        const double centre = size > 0 && size < before ? size / 2 : scroll + before / 2;
        const double kept =
            double(margin) / z0 - double(margin) / z + std::trunc(double(float(centre)) - after / 2 + 0.5);
        return std::max(kept, 0.0);
    };
    const double sx = keepCentre(mScrollX, e0x, ex, mZoomMargins[0], double(mImage->mWidth));
    const double sy = keepCentre(mScrollY, e0y, ey, mZoomMargins[1], double(mImage->mHeight));
    setScrollPosition(sx, sy);
    mMinOffset[0] = mMinOffset[1] = 0;
    setNeedsDisplay();
    return true;
}

void QORImageViewGL::zoom(float factor)
{
    if (factor == 1 || factor == 0 || factor < 0)
        setZoomFactor(factor);
    else
        setZoomFactor(factor * mZoom);
}

void QORImageViewGL::setZoomFactorRelativeToActualSize(float factor) { setZoomFactor(factor * mActualSizeRatio); }

float QORImageViewGL::getZoomFactorRelativeToActualSize() const { return mZoom / mActualSizeRatio; }

void QORImageViewGL::determineScreenToTileResolutionRatio()
{
    QORImageProvider* provider = mImage ? mImage->provider() : nullptr;
    if (!provider)
        return;
    float providerDPI = provider->dpi();
    const float displayDPI = DisplayServices::getDisplayDPI(displayID());
    viewLog().printf("PROVIDER DPI=%f, displayDPI=%f\n", double(providerDPI), double(displayDPI));
    // A file may give no resolution (0) or a nonsensical one: such images count as 72 dpi.
    if (!(providerDPI > 0))
        providerDPI = 72;
    mActualSizeRatio = displayDPI / providerDPI;
}

// --- Scrolling ---

void QORImageViewGL::setScrollPosition(double x, double y)
{
    mScrollX = x;
    mScrollY = y;
    mScrollFloat[0] = float(x);
    mScrollFloat[1] = float(y);
}

void QORImageViewGL::clipScrollRect()
{
    if (!mImage)
        return;
    const float zf = mZoom > 0 ? mZoom : 1.0f;
    const double z = zf;
    const double vw = mViewWidth, vh = mViewHeight;
    const double iw = mImage->mWidth, ih = mImage->mHeight;
    // The drawn size as the zoom gives it (a fitted side is exactly the view's).
    const double dw = zf * float(mImage->mWidth), dh = zf * float(mImage->mHeight);
    const bool rotated = mImage->isRotated();

    double ox = 0, oy = 0;
    if (rotated) {
        const double a = dw < vh ? vw - dw : vw - vh;
        const double b = dh < vw ? dh - vh : vw - vh;
        ox = a / (2 * z);
        oy = -b / (2 * z);
        if (vw > vh && dh / vw < 1 && dw / vh < 1) {
            if (dh / vw > dw / vh)
                oy = 0;
            else
                ox = 0;
        }
    }
    double ex = vw / z, ey = vh / z;
    if (rotated)
        std::swap(ex, ey);

    double sx = mScrollX + std::min(iw - (ex + mScrollX + ox), 0.0);
    sx = std::max(sx, -ox);
    double sy = mScrollY + std::min(ih - (ey + mScrollY + oy), 0.0);
    sy = std::max(sy, -oy);

    mOffsetX = dw < vw ? int32_t(std::trunc(std::trunc((vw - dw) * 0.5) - ox * z)) : 0;
    mOffsetY = dh < vh ? int32_t(std::trunc(std::trunc((vh - dh) * 0.5) - oy * z)) : 0;
    if (rotated && vw > vh) {
        const double r1 = dh / vw, r2 = dw / vh;
        if (r1 > 1 && r2 > 1) {
            mOffsetX = mOffsetY = 0;
        } else {
            if (r1 > 1 && r2 < 1)
                mOffsetY = 0;
            if (r2 > 1 && r1 < 1)
                mOffsetX = 0;
        }
    }
    setScrollPosition(sx, sy);
}

void QORImageViewGL::addScrollOffset(float dx, float dy)
{
    if (!mImage)
        return;
    const float zf = mZoom > 0 ? mZoom : 1.0f;
    const double z = zf;
    // The picture follows the pointer: the scroll position, in image pixels with rows from
    // the top, moves against the drag turned back through the picture's clockwise quarter
    // turns. A quarter turn shows the image's x axis downwards and its y axis to the left.
    double ddx = -dx / z, ddy = -dy / z;
    const bool rotated = mImage->isRotated();
    if (rotated)
        std::swap(ddx, ddy);
    int degrees = int(std::lround(mRotation)) % 360;
    if (degrees < 0)
        degrees += 360;
    if (degrees == 90 || degrees == 180)
        ddy = -ddy;
    if (degrees == 270 || degrees == 180)
        ddx = -ddx;
    const double dw = zf * float(mImage->mWidth), dh = zf * float(mImage->mHeight);
    // An axis along which the whole image is in view does not move.
    if (dw < (rotated ? mViewHeight : mViewWidth))
        ddx = 0;
    if (dh < (rotated ? mViewWidth : mViewHeight))
        ddy = 0;
    setScrollPosition(mScrollX + ddx, mScrollY + ddy);
}

// --- Rotation ---

double QORImageViewGL::bottomScrollY() const
{
    if (!mImage)
        return 0;
    const double z = mZoom > 0 ? mZoom : 1.0;
    double fy = double(mImage->mHeight) - (mViewHeight / z + mScrollY);
    if (!mImage->isRotated() && fy < 0)
        fy = 0;
    return fy;
}

void QORImageViewGL::setRotation(float degrees)
{
    if (!mImage)
        return;
    mRotation = degrees;
    mImage->mRotation = degrees;
    mRotationMatrix = makeViewRotationMatrix(degrees);
}

std::pair<float, float> QORImageViewGL::rotationCentre() const
{
    const double z = mZoom > 0 ? mZoom : 1.0;
    return {float(mScrollX + (mViewWidth * 0.5 - mOffsetX) / z),
            float(bottomScrollY() + (mViewHeight * 0.5 - mOffsetY) / z)};
}

qorMatrix4 QORImageViewGL::makeViewRotationMatrix(float degrees) const
{
    const auto [cx, cy] = rotationCentre();
    const float radians = degrees * 3.1415927f / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    // T(c) x Rz x T(-c), column-major.
    qorMatrix4 m = kIdentityMatrix4;
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
    m[12] = cx - (c * cx - s * cy);
    m[13] = cy - (s * cx + c * cy);
    return m;
}

QORImageViewGL::ViewTransform QORImageViewGL::getImageViewTransform() const
{
    ViewTransform t;
    t.offsetX = float(mOffsetX);
    t.offsetY = float(mOffsetY);
    t.scrollX = float(mScrollX);
    t.bottomScrollY = float(bottomScrollY());
    t.zoom = mZoom;
    return t;
}

QORImageViewGL::OverlayTransform QORImageViewGL::overlayTransform() const
{
    OverlayTransform t;
    t.offsetX = float(mOffsetX);
    t.offsetY = float(mOffsetY);
    t.originX = float(mScrollX);
    // A view that has no zoom yet (the measurement patch's window never gets one) maps one
    // to one: the overlay divides by the zoom to place its items.
    t.zoom = mZoom > 0 ? mZoom : 1.0f;
    t.rotation = mRotationMatrix;
    if (!mImage)
        return t;
    // The picture is drawn with its rows counted from the image bottom, as GL does: the
    // view's bottom edge shows the row `bottomScrollY` above the centring offset. The
    // overlay counts rows from the top, so the origin is the image row at the view's top
    // edge. The drawing flips the turned rows over onto the screen, so the picture turns
    // clockwise by the view's angle: with rows counted from the top the rotation's numbers
    // turn that way as they stand, about the view's centre counted from the top.
    const double height = mImage->mHeight;
    t.originY = float(height - bottomScrollY() - mViewHeight / t.zoom);
    const qorMatrix4& m = mRotationMatrix;
    const auto [cx, cyFromBottom] = rotationCentre();
    const float cy = float(height - cyFromBottom);
    t.rotation[12] = cx - (m[0] * cx + m[4] * cy);
    t.rotation[13] = cy - (m[1] * cx + m[5] * cy);
    return t;
}

void QORImageViewGL::paintOverlay(int x, int y, int width, int height)
{
    auto self = weak_from_this().lock();
    if (!self || !mOverdrawCallback)
        return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    const OverlayTransform t = overlayTransform();
    mOverdrawCallback(self, false, x, y, width, height, mOverlayFlag, t.offsetX, t.offsetY, t.originX, t.originY,
                      t.zoom, 72.0f, t.rotation);
    glPopAttrib();
}

QORImageViewGL::ViewRectEx QORImageViewGL::getViewRectEx(bool fit) const
{
    ViewRectEx r;
    r.x = r.visibleX = mScrollX;
    r.y = r.visibleY = mScrollY;
    r.width = r.visibleWidth = mViewWidth;
    r.height = r.visibleHeight = mViewHeight;
    const double iw = mImage ? mImage->mWidth : 0, ih = mImage ? mImage->mHeight : 0;
    double zoom = mZoom;
    if (fit) {
        if (iw == 0 || ih == 0) {
            viewLog().printf("........in getViewRectEx, width, height are zero, so lets record the zoomFactor ");
            zoom = 0;
        } else {
            zoom = std::min(mViewWidth / iw, mViewHeight / ih);
        }
    }
    r.zoom = zoom;
    if (zoom <= 0)
        return r;
    if (const double dw = iw * zoom; dw < mViewWidth) {
        r.marginX = (mViewWidth - dw) * 0.5;
        r.visibleX += r.marginX / zoom;
        r.visibleWidth -= 2 * r.marginX;
    }
    if (const double dh = ih * zoom; dh < mViewHeight) {
        r.marginY = (mViewHeight - dh) * 0.5;
        r.visibleY += r.marginY / zoom;
        r.visibleHeight -= 2 * r.marginY;
    }
    return r;
}

// --- Drawing ---

bool QORImageViewGL::paintGLsub(int x, int y) { return paintGLsubWithOverlayOf(x, y, *this); }

bool QORImageViewGL::paintGLsubWithOverlayOf(int x, int y, QORImageViewGL& overlayView)
{
    if (!mImage || !mImage->renderer())
        return true;
    mImage->mViewportOrigin[0] = x;
    mImage->mViewportOrigin[1] = y;
    clipScrollRect();

    const double vw = mViewWidth, vh = mViewHeight;
    const double z = mZoom > 0 ? mZoom : 1.0;
    mImage->mViewWidth = float(vw);
    mImage->mViewHeight = float(vh);
    // The drawn size in whole pixels. The zoom is a float: a fitted side's product can fall a
    // hair under the whole number it stands for (600 x 1.025f is 614.99998), which is that
    // number, or the clip below would cut the picture's first and last columns.
    const auto wholePixels = [](double size) { return std::floor(size + 1e-3); };
    const int ox = std::max(int(std::trunc((vw - wholePixels(mImage->rotatedWidth() * z)) * 0.5)), int(mMinOffset[0]));
    const int oy = std::max(int(std::trunc((vh - wholePixels(mImage->rotatedHeight() * z)) * 0.5)), int(mMinOffset[1]));
    int left = std::max(ox, 0);
    int right = int(vw) - std::max(ox, 0);
    int bottom = std::max(oy, 0), top = int(vh) - std::max(oy, 0);
    // A picture centred across the view (or up it) is drawn from its offset and covers its
    // whole pixels from there: the clip starts and ends with them. Centring alone rounds the
    // clip one column or row wider than the picture where the margin is odd, and the edge
    // tiles' texels beyond the picture would show there; or one narrower at the left or
    // bottom where the drawn size is not whole, cutting the picture's first column or its
    // last row.
    if (!mImage->isRotated() && ox > 0) {
        left = std::max(mOffsetX, 0);
        right = std::min(right, mOffsetX + int(wholePixels(mImage->mWidth * z)));
    }
    if (!mImage->isRotated() && oy > 0) {
        bottom = std::max(mOffsetY, 0);
        top = std::min(top, mOffsetY + int(wholePixels(mImage->mHeight * z)));
    }
    // A half turn mirrors the drawing about the view's centre, and the clip with it: where
    // the margins differ by a pixel an unmirrored clip would cut the turned picture's top
    // row and right column.
    if (!mImage->isRotated() && std::lround(mImage->mRotation) % 360 != 0) {
        std::tie(left, right) = std::pair(int(vw) - right, int(vw) - left);
        std::tie(bottom, top) = std::pair(int(vh) - top, int(vh) - bottom);
    }
    glScissor(x + left, y + bottom, std::max(right - left, 0), std::max(top - bottom, 0));

    mRotationMatrix = makeViewRotationMatrix(mImage->mRotation);
    if (mImage->isRotated()) {
        mImage->mScaleX = vw != 0 ? float(vh / vw) : 1.0f;
        mImage->mScaleY = vh != 0 ? float(vw / vh) : 1.0f;
    } else {
        mImage->mScaleX = mImage->mScaleY = 1.0f;
    }

    glViewport(x, y, GLsizei(vw), GLsizei(vh));
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const double fy = bottomScrollY();
    // The tiled image counts its source rows from the image bottom, as GL does. It is drawn
    // from the exact scroll position, as the overlay maps it.
    mImage->drawViewRectAt(mOffsetX, mOffsetY, mScrollX, fy, int32_t(vw), int32_t(vh), float(z), true, true,
                           mOverlayVisible);
    glPopAttrib();

    if (overlayView.mOverlayVisible) {
        glPushAttrib(GL_SCISSOR_BIT | GL_ENABLE_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, GLsizei(vw), GLsizei(vh));
        const double* g = overlayView.mGeometry;
        overlayView.paintOverlay(int(g[0]), int(g[1]), int(g[2]), int(g[3]));
        glPopAttrib();
    }

    if (QORImageProvider* provider = mImage->provider()) {
        manageTiling(provider->levelIndex());
        if (mFailedTilesRecovery) {
            if (const auto* failed = provider->getFailedTiles(); failed && !failed->empty())
                mFailedTilesRecovery(mFailedTilesOwner.lock(), *failed, -1);
        }
    }
    if (!mImage->mPendingTileIDs.empty()) {
        setNeedsDisplay();
        return false;
    }
    return true;
}

// --- Appearance ---

int QORImageViewGL::getHexVal(const std::string& pair)
{
    if (pair.size() != 2)
        return 0;
    int value = 0;
    for (char ch : pair) {
        int digit;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        else
            return 0;
        value = value * 16 + digit;
    }
    return value;
}

bool QORImageViewGL::setBackground(const std::string& text)
{
    float rgba[4] = {1, 1, 1, 1};
    if (text == "neutral") {
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.85f;
    } else if (text == "paperwhite") {
        TileRenderer* renderer = mImage ? mImage->renderer() : nullptr;
        if (!renderer)
            return false;
        renderer->getRGBForWhite(rgba[0], rgba[1], rgba[2]);
        viewLog().printf("getProfileWhite=%f %f %f\n", double(rgba[0]), double(rgba[1]), double(rgba[2]));
        rgba[3] = 1;
    } else if (text == "white") {
        // (1, 1, 1, 1)
    } else if (text == "transparent") {
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    } else if (text.size() <= 6) {
        std::fprintf(stderr, "BackgroundString is illegal: %s, using a default one instead\n", text.c_str());
    } else if (text[0] == '#') {
        for (int i = 0; i < 3; ++i)
            rgba[i] = float(getHexVal(text.substr(1 + 2 * size_t(i), 2))) / 255.0f;
    } else {
        float r = 0, g = 0, b = 0, a = 1;
        char tail = 0;
        if (std::sscanf(text.c_str(), "rgba(%f%%,%f%%,%f%%,%f)%c", &r, &g, &b, &a, &tail) == 4) {
        } else if (std::sscanf(text.c_str(), "rgb(%f%%,%f%%,%f%%)%c", &r, &g, &b, &tail) == 3) {
            a = 1;
        } else {
            return false;
        }
        rgba[0] = r / 100;
        rgba[1] = g / 100;
        rgba[2] = b / 100;
        rgba[3] = a;
    }
    mBackgroundName = text;
    viewLog().printf("*****Set Current contex: setBackground\n");
    if (!makeCurrentFor("setBackground"))
        return false;
    glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    std::copy(rgba, rgba + 4, mClearColor);
    setNeedsDisplay();
    return true;
}

void QORImageViewGL::setWhitePointScale(float r, float g, float b)
{
    if (!mImage || !mImage->renderer())
        return;
    float* scale = mImage->renderer()->mWhitePointScale;
    scale[0] = r;
    scale[1] = g;
    scale[2] = b;
    scale[3] = 1.0f;
}

uint32_t QORImageViewGL::viewChannelMask(const std::vector<int>& channels)
{
    uint32_t mask = 0;
    for (int index : channels)
        mask |= 1u << (unsigned(index) % 32u);
    return mask;
}

void QORImageViewGL::setViewChannels(const std::vector<int>& channels)
{
    TileRenderer* renderer = mImage ? mImage->renderer() : nullptr;
    if (!renderer)
        return;
    if (!makeCurrentFor("setViewChannels"))
        return;
    renderer->setViewChannels(viewChannelMask(channels));
    // A renderer that keys its converted tiles by the mask keeps them; any other must
    // convert again.
    if (!renderer->mViewChannelsSuffixEnabled)
        renderer->deleteOutputCaches();
    setNeedsDisplay();
}

// --- Mouse ---

void QORImageViewGL::setMouseEventCallback(void* userData, qorMouseEventCallback callback)
{
    mMouseUserData = userData;
    mMouseCallback = std::move(callback);
}

void QORImageViewGL::setMouseEvent4WidgetCallback(std::shared_ptr<QORImageViewGL> owner,
                                                  qorMouseEvent4WidgetCallback callback)
{
    mWidgetOwner = std::move(owner);
    mWidgetMouseCallback = std::move(callback);
}

void QORImageViewGL::setMouseEvent4LayoutCallback(std::shared_ptr<qorImagesLayout> owner,
                                                  qorMouseEvent4LayoutCallback callback)
{
    mLayoutOwner = std::move(owner);
    mLayoutMouseCallback = std::move(callback);
}

bool QORImageViewGL::mouseEvent(int type, int x, int y, int a, int b)
{
    bool handled = false;
    if (auto master = overlay()) {
        handled = master->manageMouseEvent(type, x, y);
        if (handled) {
            setNeedsDisplay();
            const bool goesOn = type == kMouseUp || (type == kMouseRightDown && mForwardRightClick);
            if (!goesOn)
                return true;
        }
    }
    if (mLayoutMouseCallback)
        mLayoutMouseCallback(mLayoutOwner, type, x, y, a, b, -1);
    else if (mWidgetMouseCallback)
        mWidgetMouseCallback(mWidgetOwner, type, x, y, a, b, -1);
    else if (mMouseCallback)
        mMouseCallback(mMouseUserData, type, x, y, a, b, -1);
    return handled;
}
