// The image navigator: a small floating box over the image view with a title strip that
// shows the magnification, a thumbnail of the whole image and on it the marquee of the
// displayed part. It shows itself when the magnification changes and hides itself when the
// view displays the whole image. It reaches the image view only through the layer master's
// view-rectangle hooks.
#pragma once

#include "qor_overdraw/qorUIObjectRect.h"

#include <memory>
#include <string>
#include <vector>

class qorUINavigation;

// The picture under the marquee: the navigator's first image element, which draws the
// preview the image view renders for it.
class qorNavigatorThumbnail {
public:
    virtual ~qorNavigatorThumbnail() = default;
    virtual bool isImageLoaded() = 0;
    virtual void setLiveRotation(float degrees) = 0;
    virtual bool updateBox(qorRect& parentRect, bool force) = 0;
    virtual void renderImage() = 0;
    // Where the picture was drawn last (view pixels).
    virtual qorRect drawRect() = 0;
    // Forgets the picture and asks the image view for a new one.
    virtual void resetPreview() = 0;
    // A new picture path: loaded again, not downloaded, rotated with the navigator.
    virtual void setPreviewSource(const std::string& path) = 0;
    // The navigator's opacity, so that the picture fades with the box.
    virtual void setOpacity(int) {}
};

class qorUIObjectNavigator : public qorUIObjectRect {
public:
    // While set, no navigator draws anything (the viewer's print preparation).
    static bool sDisableRender;
    // Makes the title strip element for a navigator (a title bar by default); without it the
    // navigator has none.
    static std::shared_ptr<qorUIRender> (*sMakeTitleBar)(std::shared_ptr<qorLayerMaster> master,
                                                         std::shared_ptr<qorUIObject> owner);

    // Makes the thumbnail from the description's first image element (an image element by
    // default); without it the navigator draws no thumbnail and no marquee.
    static std::shared_ptr<qorNavigatorThumbnail> (*sMakeThumbnail)(std::shared_ptr<qorLayerMaster> master,
                                                                    std::shared_ptr<qorUIObject> owner,
                                                                    xmlNodePtr node);

    qorUIObjectNavigator(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorUIObjectNavigator() override;

    void term() override;
    void setOpacity(int opacity) override;
    void onPaintOpenGLContext() override;
    bool onClick(const qorTransformVector& point, bool pressed) override;
    bool onDrag(const qorTransformVector& point) override;
    bool hasObjectDrag() override;
    bool isNavigationObject() override { return true; }
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    bool mouseMoved(const qorTransformVector& point) override;
    bool parseHeaderBox(xmlNodePtr node) override;
    bool parseChildren(xmlNodePtr node) override;

    virtual bool checkAddTitleBar(xmlNodePtr node);
    virtual void onPaintOpenGLContextMask();
    virtual void setImageRotation(float degrees);

    const std::shared_ptr<qorUINavigation>& navigation() const { return mNavigation; }
    const std::shared_ptr<qorUIRender>& titleBar() const { return mTitleBar; }

    // The image rotation the thumbnail was last rendered for. The magnification the title
    // strip's caption follows is the object's own `mMagnification`.
    float mLastImageRotation = 0;
    std::shared_ptr<qorUINavigation> mNavigation;
    std::shared_ptr<qorUIRender> mTitleBar;
    float mImageRotation = 0;
    std::shared_ptr<qorNavigatorThumbnail> mThumbnail;

private:
    // The image view's report: displayed part, zoom and rotation; empty without a usable hook.
    std::vector<double> viewReport();
};
