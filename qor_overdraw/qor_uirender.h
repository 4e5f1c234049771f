// The base of every render element: the element box, visibility, enablement, opacity,
// tooltip and click parameter, and the optional cached texture of the element's drawing.
#pragma once

#include "qor_overdraw/qorLayerMaster.h"
#include "foundation/qorGeometry.h"
#include "qor_overdraw/qor_uiobjects.h"

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <string>

class qorUIObject;

// A point in view pixels (x, y) as mouse handling hands it to elements.
struct qorViewPoint {
    float x = 0, y = 0;
};

// The view-pixel point of a mouse position given in image or view coordinates.
qorViewPoint viewPointOf(const qorTransformVector& p);
// Half-open: the left and top edges are inside, the right and bottom ones are not.
inline bool insideRect(const qorRect& r, const qorViewPoint& p)
{
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

class qorUIRender : public std::enable_shared_from_this<qorUIRender>, public qorRender2TextureTarget {
public:
    static constexpr unsigned kNoName = 100000;

    // Stale textures are queued on the layer master instead of being rendered in paint.
    static bool mOutsideLoopRender2Texture;
    static int mPressedKey;
    // The clock the tooltip delay counts with (milliseconds); replaceable in tests.
    static int64_t (*sClock)();

    explicit qorUIRender(std::shared_ptr<qorUIObject> owner);
    // An element drawn on a layer master's layers from the start.
    qorUIRender(const std::shared_ptr<qorLayerMaster>& master, std::shared_ptr<qorUIObject> owner);
    ~qorUIRender() override;

    virtual void term();
    virtual bool updateBox(qorRect& parentRect, bool force);
    virtual void updateProperties(xmlNodePtr) {}
    virtual void render();
    virtual void renderBase() {}
    bool render2Texture() override;
    virtual void renderBackground(qorRect rect, qorVector4 colour);
    virtual qorRect getRect() { return qorRect{}; }
    virtual void setOpacity(int opacity) { mOpacity = opacity; }
    virtual bool mousePressed(bool, qorViewPoint) { return false; }
    virtual bool mouseMoved(qorViewPoint) { return false; }
    virtual bool onClick(qorViewPoint, bool) { return false; }
    virtual void setPropertyValue(const std::string& name, const std::string& value);
    virtual std::string getPropertyValue(const std::string& name);
    // Attributes of a description node by name; nothing (or "") without a node.
    virtual void setProperty(const std::string& name, const std::string& value, xmlNodePtr node);
    virtual std::string getPropertyValue(const std::string& name, xmlNodePtr node);
    // Written as the standard streams write a float: six significant digits.
    virtual void setProperty(const std::string& name, float value, xmlNodePtr node);
    virtual bool contains(qorViewPoint point);
    virtual bool isMouseOver() { return false; }
    virtual void setVisible(bool on) { mVisible = on; }
    virtual bool isVisible() { return mVisible; }
    void setDirty(bool dirty) override { mDirty = dirty; }
    bool isDirty() override { return mDirty; }
    void setEnableRender2Texture(bool on) override { mRender2TextureEnabled = on; }
    bool isRender2TextureEnabled() override { return mRender2TextureEnabled; }
    virtual void setDelayRender2Texture(bool on) { mRender2TextureDelayed = on; }
    virtual bool isRender2TextureDelayed() { return mRender2TextureDelayed; }
    virtual void setEnable(bool on) { mEnabled = on; }
    virtual bool isEnabled() { return mEnabled; }
    // Shows the tooltip once the pointer has rested over the element for 301 ms; returns
    // whether it asked for the tooltip now.
    virtual bool checkTooltipActivation(qorViewPoint point);
    virtual void setTooltip(const std::string& text, const std::string& placement)
    {
        mTooltip = text;
        mTooltipPlacement = placement;
    }
    qorUIObjectBox* box() { return &mBox; }
    virtual void setOnClickActionParameter(const std::string& parameter) { mClickParameter = parameter; }
    virtual std::string getOnClickParameter() { return mClickParameter; }
    virtual std::string getOnReleaseParameter() { return ""; }

    qorViewport* viewport();
    // The image as named, or under the resources folder's "/assets/"; false (path left
    // alone) when neither exists or without a layer master.
    bool getImagePath(const std::string& name, std::string& path);
    qorRect getParentBoxRect();
    // Bitmap buttons of the element (scroll-bar arrows, radio buttons): see qorSetupButton.
    bool setupButton(const std::string& imageName, std::shared_ptr<qorLayerWidget>* widget);
    bool setupButtonDown(const std::string& imageName, std::shared_ptr<qorLayerWidget>* widget);
    std::shared_ptr<qorUIObject> owner() const { return mOwner.lock(); }
    void setOwner(const std::shared_ptr<qorUIObject>& owner) { mOwner = owner; }
    std::shared_ptr<qorLayerMaster> layerMaster() const { return mLayerMaster.lock(); }
    unsigned textureName() const { return mTexture; }
    int64_t tooltipClock() const { return mTooltipClock; }

    // Shows a tooltip for a point; installed by the image layout that owns the tooltip.
    static void (*sShowTooltip)(qorLayerMaster* master, int x, int y, const std::string& text,
                                const std::string& placement);

    qorUIObjectBox mBox;
    int mOpacity = 255;
    qorViewport mOwnViewport;
    bool mPressed = false;
    qorRect mParentRectOverride;
    std::string mId;
    bool mOpaqueTexture = false;
    bool mRender2TextureCapable = false;

protected:
    std::weak_ptr<qorLayerMaster> mLayerMaster;
    std::weak_ptr<qorUIObject> mOwner;
    bool mVisible = true;
    bool mEnabled = true;
    bool mDirty = false;
    bool mRender2TextureEnabled = false;
    bool mRender2TextureDelayed = false;
    unsigned mFramebuffer = kNoName;
    unsigned mTexture = kNoName;
    int64_t mTooltipClock = 0;
    std::string mTooltip;
    std::string mTooltipPlacement;
    std::string mClickParameter;
};

// Applies the viewport's rectangle as the GL viewport, at its bottom-up place in the
// container, unless it is held.
void qorApplyViewport(const qorViewport& viewport);
