// The common root of UI objects and the services all UI code shares: the UI scale, box
// geometry from size expressions, action placeholders and a text splitter.
#pragma once

#include "foundation/qorGeometry.h"
#include "qor_overdraw/qorLayer.h"

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

class qorLayerMaster;
class qorUIGroup;
class qorUIRender;
class myXmlDoc;

void GLCOLOR4(float r, float g, float b, float a);
void GLCOLOR3(float r, float g, float b);

// The pieces between delimiters; a delimiter at the very end gives no empty last piece.
std::vector<std::string> split(const std::string& text, char delimiter);

// The process-wide UI scale: every length of a UI description is multiplied by it.
class uiScaler {
public:
    static bool mHighDPI;
    static int mDisplayIndex;
    static long mDisplayID;
    static float mDPI;
    static float mScale;

    static void enableDPI(bool on);
    static void init(long displayID);
    // Sets the scale from a resolution as init does once it has read the display's.
    static void applyResolution(float dpi);

    static int scaleValue(int v);
    static int scaleResizing(int v);
    static int reverseScaleValue(int v);
    static float scaleValue(float v) { return v * mScale; }
    static double scaleValue(double v) { return v * mScale; }
    static float reverseScaleValue(float v) { return v / mScale; }
    static double reverseScaleValue(double v) { return v / mScale; }
    static qorRect scaleRect(qorRect r);
    static qorRect reverseScaleRect(qorRect r);
};

// Four size expressions evaluated against a parent rectangle, with margin, offset and
// an overloaded rectangle that replaces the computed one.
class qorUIObjectBox {
public:
    void init(xmlNodePtr node);
    // True when the absolute rectangle changed.
    bool update(bool verbose);
    // Laid out again in a new parent rectangle (or in the same one when forced); true when
    // that changed the absolute rectangle.
    bool updateInParent(const qorRect& parentRect, bool force);
    void setX(int pixels, bool updateNow) { setV(pixels, mX, updateNow); }
    void setY(int pixels, bool updateNow) { setV(pixels, mY, updateNow); }
    void setW(int pixels, bool updateNow) { setV(pixels, mW, updateNow); }
    void setH(int pixels, bool updateNow) { setV(pixels, mH, updateNow); }
    void setV(int pixels, std::string& expression, bool updateNow);
    bool setOverloaded(qorRect rect, bool verbose);
    bool keepOverloadedIn();

    qorRect mParentRect;
    qorRect mRelative;
    float mOffsetX = 0, mOffsetY = 0;
    qorRect mOverloaded;
    qorRect mAbsolute;
    int mMargin = 0;
    std::string mX, mY, mW, mH;
};

// A UI object of a group, possibly nested in a parent object, with its box geometry. The
// layer item it derives from holds the master reference, the opacity, the shown flag and
// the position.
class qorUIObject : public qorLayerItem {
public:
    qorUIObject();
    qorUIObject(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorUIObject() override;

    // Layer item operations the object handles itself.
    void term() override;
    using qorLayerItem::setPos;
    void setPos(const qorTransformVector& point, bool repaint) override;
    qorVector2 getDeleteIconPos() override { return {float(mBox.mAbsolute.right), float(mBox.mAbsolute.top)}; }
    void setStartMoving(int x, int y) override;
    void setMoving(int x, int y) override;
    void setEndMoving() override;
    bool isMoving() override;
    // Visual state: 1 normal, 2 pressed, 3 hover, with the state to go back to.
    void setMouseOverState() override;
    void setPreviousState() override;
    void setMouseClickState() override;
    void setMouseReleaseState() override;
    bool isMouseOver() override;
    bool isMouseClick() override { return mState == 2; }
    void onPaintOpenGLContext() override { qorLayerItem::onPaintOpenGLContext(); }

    // The object's own operations, with neutral defaults.
    virtual void freeDoc();
    virtual bool updateBox(qorRect& parentRect, bool force);
    virtual void parsePropertiesTree(xmlNodePtr) {}
    virtual void onUpdateProperties() {}
    virtual void setUpdateProperties() { mPropertiesPending = true; }
    virtual void onPaintTooltips() {}
    virtual void setData(const std::string&) {}
    virtual void setOffsetX(int) {}
    virtual void setOffsetY(int) {}
    virtual int getOffsetX() { return 0; }
    virtual int getOffsetY() { return 0; }
    virtual void setGroupOffsetX(int) {}
    virtual void setGroupOffsetY(int) {}
    // The overloaded rectangle when it is set, else the box's absolute rectangle.
    virtual qorRect getRect(bool withScrollBars);
    virtual void setDynamicRect(qorRect rect, bool verbose);
    virtual void setOnClickActionParameter(const std::string& parameter) { mClickParameter = parameter; }
    virtual std::string getOnClickParameter() { return mClickParameter; }
    virtual std::string getOnReleaseParameter() { return ""; }
    virtual bool onClick(const qorTransformVector&, bool) { return false; }
    virtual void onClickedOutside(bool) {}
    virtual bool onDrag(const qorTransformVector&) { return false; }
    using qorLayerItem::contains;
    virtual bool contains(const qorTransformVector&) { return false; }
    virtual void checkTooltipActivation(const qorTransformVector&) {}
    virtual void setMouseOver(bool on) { mMouseOver = on; }
    virtual bool wasMouseClick() { return mWasMouseClick; }
    virtual bool hasObjectDrag() { return false; }
    virtual bool isNavigationObject() { return false; }
    virtual bool checkKeepInsideImage();
    virtual bool mousePressed(bool, const qorTransformVector&) { return false; }
    virtual bool mouseRightPressed(bool, const qorTransformVector&) { return false; }
    virtual bool mouseMoved(const qorTransformVector&) { return false; }
    virtual void setVisible(bool on);
    virtual void setPropertyValue(const std::string& name, const std::string& value);
    virtual std::string getPropertyValue(const std::string& name);
    virtual std::shared_ptr<qorUIRender> findByID(const std::string&) { return nullptr; }
    virtual bool isVisible() { return mVisible; }
    virtual void setEnable(bool on) { mEnabled = on; }
    virtual bool isEnabled() { return mEnabled; }
    virtual std::shared_ptr<qorUIGroup> findGroup();

    void setNeedsDisplay();
    // The viewport UI objects draw into: the master's (which falls back to the master's
    // own record without a runtime instance), the object's own without a master.
    qorViewport& uiViewport();
    // Scissors drawing to the group's rectangle (off: no scissor test).
    void enableGroupBoxScissor(bool on);
    bool getImagePath(const std::string& name, std::string& path);
    std::shared_ptr<qorLayerMaster> layerMaster() const { return mMaster.lock(); }
    std::shared_ptr<qorUIObject> self() { return std::static_pointer_cast<qorUIObject>(shared_from_this()); }

    // The rectangle of a group as of its last paint; installed by the group toolkit.
    // Without it the group scissor stays off.
    static bool (*sGroupClipRect)(const qorUIGroup& group, qorRect& rect);

    int mState = 0;
    int mPreviousState = 0;
    // Set whenever the visual state changes (the master is asked for a repaint too).
    bool mItemDirty = false;

    std::shared_ptr<myXmlDoc> mDoc;
    qorUIObjectBox mBox;
    qorVector4 mColor;
    qorVector4 mBorderColor;
    std::weak_ptr<qorUIGroup> mGroup;
    std::weak_ptr<qorUIObject> mParent;
    std::vector<std::shared_ptr<qorUIObject>> mChildren;
    bool mPropertiesPending = true;
    bool mMovedByTitleBar = false;
    // The image magnification in percent, kept by the navigator for its title strip.
    float mMagnification = 0;
    bool mDraggable = false;
    std::string mId;
    bool mWasMouseClick = false;
    bool mMouseOver = false;
    bool mKeepInsideImage = false;
    float mCornerSize = 0;
    bool mPositionCentered = false;
    std::string mOnHold;
    std::string mOnRelease;
    bool mNeedsAlignment = true;
    bool mAutomaticHorizontalAlignment = false;
    bool mMaskOverPrevious = false;
    // The object's visible flag; the layer item's own mVisible is its shown flag.
    bool mVisible = false;
    bool mListMark = false;
    bool mEnabled = false;
    std::string mClickParameter;
};

class qorLayerWidget;

// A bitmap button for a picture of the resources: an existing widget stays (true); else a
// new widget for the master, with the viewport rectangle, the layer and the picture.
// False without a master or when the picture is not found.
bool qorSetupButton(const std::shared_ptr<qorLayerMaster>& master, const qorViewport& viewport,
                    const std::shared_ptr<qorLayer>& layer, const std::string& imageName,
                    std::shared_ptr<qorLayerWidget>& widget);
// Adds the pressed picture to an existing widget.
bool qorSetupButtonDown(const std::shared_ptr<qorLayerMaster>& master, const std::string& imageName,
                        std::shared_ptr<qorLayerWidget>& widget);

// The image as named, or under the master's resources folder's "/assets/"; false (path
// left alone) for an empty name, without a master or when neither exists.
bool qorFindImagePath(const std::shared_ptr<qorLayerMaster>& master, const std::string& name, std::string& path);

class qorUIUtils {
public:
    // "group,object" of the outermost ancestor; empty for an object without a parent.
    static std::string makeGroupAndObjectIdParameters(const std::shared_ptr<qorUIObject>& object);
    static std::string injectParametersToAction(const std::shared_ptr<qorUIObject>& object, std::string action,
                                                const std::string& clickParameter);
    static std::string injectParametersToAction(const std::shared_ptr<qorUIRender>& element, std::string action,
                                                const std::string& clickParameter);
};
