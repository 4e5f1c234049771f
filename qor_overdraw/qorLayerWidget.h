// A layer item that shows pictures loaded from files at a fixed size on screen: the
// watermark tile, the delete icon, image-element pictures and the bitmap buttons of the
// UI toolkit. Up to four states, each with a picture and an optional neutral picture drawn
// underneath it; drawn as OpenGL textures or, for printing, with raster drawing.
#pragma once

#include "qor_overdraw/qorLayer.h"
#include "qor_overdraw/qorOSBitmapX11.h"

#include <memory>
#include <string>

class Bitmap;

// Loads one picture file for a widget, turned by `rotation` quarter turns. An empty path
// or a file that cannot be read gives false and leaves `osBitmap` unchanged.
bool loadBitmap(const std::string& path, std::shared_ptr<qorOSBitmapMacOSX>& osBitmap, int rotation);

class qorLayerWidget : public qorLayerItem {
public:
    // The states a widget switches between. Clicked shows the "_up" pictures, released
    // (and the first state of a multi-state widget) the "_down" pictures.
    enum State : int {
        kStateReleasedFirst = 0,
        kStateClicked = 1,
        kStateReleased = 2,
        kStateOver = 3,
        kStateDisabled = 4,
    };

    explicit qorLayerWidget(std::weak_ptr<qorLayerMaster> master);
    ~qorLayerWidget() override;

    void term() override;
    int processMessages(const std::string&) override { return 0; }
    void show(bool visible) override;
    void setOpacity(int opacity) override;
    void setPos(float x, float y, bool repaint) override;
    void setPos(const qorTransformVector& point, bool repaint) override;
    void setSize(float width, float height, bool repaint) override;
    void makeBoundingRect(bool unrotatedPoint) override;
    void setMouseOverState() override;
    void setPreviousState() override;
    void setMouseClickState() override;
    void setMouseReleaseState() override;
    bool contains(int x, int y, bool inView) override;
    bool contains(const qorTransformVector& point, bool inView) override;
    bool isMouseOver() override { return mState == kStateOver; }
    bool isMouseClick() override { return mState == kStateClicked; }
    void move() override;
    void onPaint(bool) override {}
    void onPaintOpenGLContext() override;
    void linkToScreenAnchorPoint() override;
    void makeDirty() override;

    // rect in image coordinates; a rectangle of width 0 takes its size from the picture
    // (at the UI scale). With multiState, path is a base name completed by "_up.tif",
    // "_down.tif", "_over.tif", "_disabled.tif" and their "_neutral" forms; otherwise the
    // file itself. False when a required picture is missing.
    virtual bool init(const qorRect& rect, const std::string& path, bool multiState, int rotation);
    using qorLayerItem::init;
    // Only once the widget has a current picture: loads the pressed or disabled picture.
    virtual bool loadDownBitmap(const std::string& path);
    virtual bool loadDisabledBitmap(const std::string& path);
    virtual int width();
    virtual int height();
    virtual void onErase() {}
    // Binds `texture`, uploading `bitmap` into a new texture unless it was made from that
    // very copy. False (and the texture forgotten) when the upload fails.
    virtual bool create2DTexture(unsigned& texture, std::shared_ptr<Bitmap>& textureBitmap,
                                 const std::shared_ptr<Bitmap>& bitmap, int width, int height);
    virtual void drawBitmapOnViewport(unsigned& texture, std::shared_ptr<Bitmap>& textureBitmap,
                                      const std::shared_ptr<qorOSBitmapMacOSX>& osBitmap, qorVector3 colour);
    virtual void setBitmapState(int state);
    virtual void setDisableState();

    // Texture drawing: the quad (tx, ty) and picture offset (ox, oy) for a picture bw x bh
    // with hot spot (hx, hy). Unless radius correction is off, the quad is widened to the
    // picture's half diagonal so that a turned picture is not cut.
    struct Quad {
        float tx = 0, ty = 0, ox = 0, oy = 0;
    };
    static Quad textureQuad(float hx, float hy, float bw, float bh, bool ignoreRadiusCorrection);

    int state() const { return mState; }
    int previousState() const { return mPreviousState; }
    bool usesTexture() const { return mUseTexture; }

    // Class-wide switches, owned here and read by the runtime host, windows and markups.
    static bool sUseTexture;
    static bool sIgnoreRadiusCorrection;
    static bool sDontDeleteTextures;
    static bool& sDisableDraw; // the drawing windows' gate, gQORDisableDraw
    static bool& sKXClient;    // the client flag the fonts read, qorFont::sKXClient
    static bool sRendering4Print;
    static qorRect sRendering4PrintViewport;

    std::string mPath;
    std::shared_ptr<qorOSBitmapMacOSX> mCurrentBitmap;
    std::shared_ptr<qorOSBitmapMacOSX> mUpBitmap, mDownBitmap, mOverBitmap, mDisabledBitmap;
    std::shared_ptr<qorOSBitmapMacOSX> mCurrentNeutralBitmap;
    std::shared_ptr<qorOSBitmapMacOSX> mUpNeutralBitmap, mDownNeutralBitmap, mOverNeutralBitmap, mDisabledNeutralBitmap;
    unsigned mTexture = 0;
    unsigned mNeutralTexture = 0;
    std::shared_ptr<Bitmap> mTextureBitmap;
    std::shared_ptr<Bitmap> mNeutralTextureBitmap;
    int mState = -1;
    int mPreviousState = -1;
    bool mMirrored = false;
    bool mUseTexture;
    float mBrightness = 1.0f;
    float mLiveRotation = 0.0f;

private:
    void releaseTextures();
};
