// The overlay manager of one OpenGL view: its layers in paint order, the transform of the
// view's last paint, mouse routing, the render-to-texture list, global text properties,
// interactive markup drawing, the watermark and the display numbers. The delayed-action
// queue and the repaint requests, which the runtime host drives, live in its core.
#pragma once

#include "app/runtime/qorLayerMasterCore.h"
#include "qor_overdraw/qorLayer.h"

#include <map>

class qorAnnotationsLayer;
class qorUIObjectsLayer;
class qorDisplayID;
class qorImagesLayout;
class qorImg;

// What a render element offers the master's texture refresh.
class qorRender2TextureTarget {
public:
    virtual ~qorRender2TextureTarget() = default;
    virtual bool isRender2TextureEnabled() = 0;
    virtual bool isDirty() = 0;
    virtual bool render2Texture() = 0;
    virtual void setDirty(bool dirty) = 0;
    virtual void setEnableRender2Texture(bool enable) = 0;
    // Off: textures are not refreshed at all and the elements stay as they are.
    static bool sDefault2Texture;
};

class qorLayerMaster : public qorLayerMasterCore {
public:
    qorLayerMaster(std::shared_ptr<qorViewerInstance> instance, const std::shared_ptr<qorViewerObject>& viewerObject);
    ~qorLayerMaster() override;

    // Makes the runtime host create masters of this kind.
    static void installInHost();

    void term() override;
    void containerDestroyed() override;
    virtual void showDisplayIconID(int displayIndex, bool show);
    virtual void freeDisplayIconIDs();

    std::shared_ptr<qorLayerMaster> self() { return std::static_pointer_cast<qorLayerMaster>(shared_from_this()); }

    // Layers.
    void addLayer(const std::shared_ptr<qorLayer>& layer);
    std::shared_ptr<qorUIObjectsLayer> createUIObjectsLayer(int64_t container);
    std::shared_ptr<qorAnnotationsLayer> createAnnotationLayer(int64_t container);
    std::shared_ptr<qorUIObjectsLayer> findUIObjects() const { return mUIObjectsLayer; }
    std::shared_ptr<qorAnnotationsLayer> findAnnotations() const { return mAnnotationsLayer; }
    void containerPaint();
    const std::vector<std::shared_ptr<qorLayer>>& layers() const { return mLayers; }

    // Render elements waiting for a texture refresh (not owned; any thread).
    void addRender2Texture(qorRender2TextureTarget* element);
    void checkRemoveRender2Texture(qorRender2TextureTarget* element, bool lock);
    bool performRender2Textures();
    void clearRender2Textures();
    std::vector<qorRender2TextureTarget*> render2TextureList();

    // Global text properties.
    void setGlobalProperty(const std::string& key, const std::string& value);
    std::string getGlobablProperty(const std::string& key, const std::string& defaultValue) const;

    // Routes a mouse event given in view pixels: 0 left press, 1 release, 2 move, 4 right
    // press. True when a layer took it.
    bool manageMouseEvent(int event, int x, int y);
    // Whether a press at the window point would reach the markups and take an item of the
    // markup `id` open for editing there (qorAnnotationsLayer::pressTakesMarkup).
    bool pressTakesMarkup(const std::string& id, int x, int y);

    // Markup drawing on the annotations layer.
    void startDrawAnnotation(const std::string& markupId, const std::string& type, qorVector3 colour, float width);
    void suspendDrawAnnotation(bool remove);
    void endDrawAnnotation();

    // Watermark tiles.
    void renderWatermark();
    bool createWatermarkPatch(const qorRect& rect, const std::string& path);
    void destroyWatermarkPatch() override;
    // Image positions of the watermark tiles of a patch n pixels wide: a grid of step n
    // over the viewport, anchored at the view origin; none when n or the viewport is empty.
    std::vector<qorTransformVector> watermarkTilePositions(int n);

    // Stores the transform of the view's paint (see QOROverdrawRenderCallback).
    void setViewTransform(int x, int y, int width, int height, float offsetX, float offsetY, float originX,
                          float originY, float zoom, float resolution, const qorMatrix4& rotation);

    // The last mouse position routed by any master, in view coordinates.
    static qorTransformVector sLastMousePosition;

    int64_t mContainer = 0;
    std::shared_ptr<qorLayerWidget> mWatermarkPatch;
    qorRect mContainerRect;
    qorRect mViewportRect;
    float mRenderScale = 1.0f;
    // Set while the overlay paints into a texture (print and export renderings).
    bool mRenderingInTexture = false;
    int64_t mOSWindow = 0;
    std::vector<std::shared_ptr<qorDisplayID>> mDisplayIcons;
    std::string mResourcesPath;
    qorRect mViewRect;
    float mZoom = 1.0f;
    qorVector2 mImageOrigin;
    qorVector2 mViewOffset;
    qorMatrix4 mRotation = kIdentityMatrix4;
    qorMutex mRender2TextureLock{"layerMasterRender2Texture"};

    // Hooks of the image elements, the navigation element and the navigator; the master
    // never calls them.
    std::function<std::string(std::shared_ptr<qorImagesLayout>, const std::string&, const std::string&, bool)>
        mDownloadHook;
    std::weak_ptr<qorImagesLayout> mDownloadHookOwner;
    std::function<std::string(std::shared_ptr<qorImg>, const std::string&, int, int, bool, bool)> mPreviewHook;
    std::weak_ptr<qorImg> mPreviewHookOwner;
    std::function<std::vector<double>(std::shared_ptr<qorImg>)> mGetViewRectHook;
    std::weak_ptr<qorImg> mGetViewRectHookOwner;
    std::function<void(std::shared_ptr<qorImg>, double, double, double, double)> mSetViewRectHook;
    std::weak_ptr<qorImg> mSetViewRectHookOwner;

protected:
    // The kinds of layer made by createUIObjectsLayer and createAnnotationLayer; the
    // toolkits that fill the layers in supply their own.
    virtual std::shared_ptr<qorUIObjectsLayer> makeUIObjectsLayer();
    virtual std::shared_ptr<qorAnnotationsLayer> makeAnnotationsLayer();

private:
    std::shared_ptr<qorAnnotationsLayer> mAnnotationsLayer;
    std::shared_ptr<qorUIObjectsLayer> mUIObjectsLayer;
    std::vector<std::shared_ptr<qorLayer>> mLayers;
    std::map<std::string, std::string> mGlobalProperties;
    std::vector<qorRender2TextureTarget*> mRender2TextureList;
};

// The overlay render hook that every OpenGL view calls at the end of its paint.
void QOROverdrawRenderCallback(const std::shared_ptr<qorViewerObject>& viewerObject, bool texturePass, int x, int y,
                               int width, int height, bool watermark, float offsetX, float offsetY, float originX,
                               float originY, float zoom, float resolution, const qorMatrix4& rotation);
