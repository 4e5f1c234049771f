// The box object: a UI object made from an object description whose header box (HBox or
// VBox) sets geometry, colours, actions and behaviour and whose children become render
// elements. It paints its box and elements, routes mouse input to them and then to
// itself, and queues its click, release and hold actions on the layer master.
#pragma once

#include "foundation/qorMutex.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uiobjects.h"

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

class qorLayerWidget;
class qorOSWindow;
class qorTimerTrigger;
class qorUIImage;
class qorUIProgressBar;
class qorUIRectRender;
class qorUIRender;
class qorUIScrollBar;
class qorUISeparationLine;
class qorUITextField;

class qorUIObjectRect : public qorUIObject {
public:
    // The last pointer position seen by the layer master's mouse routing.
    static inline qorTransformVector& mMousePosition = qorLayerMaster::sLastMousePosition;

    qorUIObjectRect(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorUIObjectRect() override;

    // Layer item and UI object operations.
    void term() override;
    bool setDefinition(const std::string& xml) override;
    void setOpacity(int opacity) override;
    void onPaintOpenGLContext() override;
    void parsePropertiesTree(xmlNodePtr root) override;
    void onPaintTooltips() override {}
    void setOffsetX(int x) override;
    void setOffsetY(int y) override;
    int getOffsetX() override { return mOffsetX; }
    int getOffsetY() override { return mOffsetY; }
    void setGroupOffsetX(int x) override;
    void setGroupOffsetY(int y) override;
    qorRect getRect(bool withScrollBars) override;
    bool onClick(const qorTransformVector& point, bool pressed) override;
    using qorUIObject::contains;
    bool contains(const qorTransformVector& point) override;
    void checkTooltipActivation(const qorTransformVector& point) override;
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    bool mouseRightPressed(bool, const qorTransformVector&) override { return false; }
    bool mouseMoved(const qorTransformVector& point) override;
    std::shared_ptr<qorUIRender> findByID(const std::string& id) override;
    void setEnable(bool on) override;

    // Box painting, one step each (subclasses replace single steps).
    virtual bool init(qorOSWindow*) { return qorLayerItem::init(); }
    using qorLayerItem::init;
    virtual void renderBackgroud(qorRect r, int layers);
    virtual void selectBackgroundColor(qorVector4& body, qorVector4& border);
    virtual void changeBackgroundColor(qorVector4 body, qorVector4 border);
    virtual void renderScrollbars();
    virtual qorRect calcRect();
    virtual void loadImages();
    virtual void onPaintOpenGLContextBase();
    virtual void renderProgressbar(qorRect r);
    virtual void renderImages();
    virtual void renderTextFields();
    virtual void renderSeparations();
    virtual void renderRects();
    virtual void renderButtons();

    // Parsing the description.
    void onUpdateProperties() override;
    virtual bool parseHeaderBox(xmlNodePtr node);
    virtual bool parseChildren(xmlNodePtr node);
    virtual xmlNodePtr onUpdatePropertiesSub(xmlNodePtr node) { return node; }
    virtual void doneUpdatingProperties() {}
    virtual bool setupButton(const std::string& imageName, std::shared_ptr<qorLayerWidget>& widget);
    virtual bool setupButtonDown(const std::string& imageName, std::shared_ptr<qorLayerWidget>& widget);
    virtual void initRenderObject(const std::shared_ptr<qorUIRender>& element, xmlNodePtr node);
    virtual bool checkAddImage(xmlNodePtr node);
    virtual bool transferImageActionToMe() { return true; }
    virtual bool checkAddRect(xmlNodePtr node);
    virtual bool checkAddAnimatedImage(xmlNodePtr node);
    virtual bool checkAddTextField(xmlNodePtr node);
    virtual bool checkAddSeparation(xmlNodePtr node);
    virtual bool checkAddScrollBar(xmlNodePtr node);
    virtual bool checkAddProgressBar(xmlNodePtr node);
    virtual bool checkAddButton(xmlNodePtr node);
    // A downloaded picture of an image element has been loaded.
    virtual void doneLoadingImage(std::shared_ptr<qorUIImage>) {}
    virtual std::shared_ptr<qorUIScrollBar> getHScrollbar() { return mHScrollBar; }
    virtual std::shared_ptr<qorUIScrollBar> getVScrollbar() { return mVScrollBar; }
    virtual void setHoldTriggerDelay(float seconds) { mHoldDelay = seconds; }
    virtual bool setupFont(const std::string& name, int size);

    // Actions.
    virtual bool checkRunAction(bool rightClick, bool click);
    virtual bool pressedAndContainsAlwaysReturnsTrue() { return !mStripBox; }
    virtual xmlNodePtr getBoxNode();
    virtual xmlNodePtr getTextFieldNode();
    virtual void enableBoxScissor(bool on, qorRect r);
    virtual std::string getOptionalClickParameter() { return ""; }
    virtual bool holdingTimerTimedOut(qorVector2 position);
    virtual bool clickedTimerTimedOut(qorVector2) { return false; }

    // Elements and nested objects by id.
    virtual std::shared_ptr<qorUIObject> findObjectByID(const std::string& id);
    virtual void setObjectProperty(const std::string& id, const std::string& name, const std::string& value);
    virtual std::string getObjectProperty(const std::string& id, const std::string& name);
    virtual void setDisableChildren(bool disable);

    // Drawing operations for any rectangle, also used by elements that draw boxes.
    void renderBox(qorRect r, qorVector4 body, qorVector4 border, float shadowAlpha, float corner, float shadowSize,
                   int layers);
    void renderBoxBody(qorRect r, qorVector4 colour, float corner);
    void renderBoxShadow(qorRect r, qorVector4 colour, float corner, float shadowSize);
    void renderBoxBorder(qorRect r, qorVector4 colour, float corner, int width);

    std::shared_ptr<qorUITextField> findTextField(const std::string& id);
    std::shared_ptr<qorUITextField> getTextField(int index);
    std::shared_ptr<qorUIImage> findImage(const std::string& id);
    std::shared_ptr<qorUISeparationLine> findSeparation(const std::string& id);
    const std::vector<std::shared_ptr<qorUITextField>>& textFields() const { return mTextFields; }
    const std::shared_ptr<qorTimerTrigger>& holdTrigger() const { return mHoldTrigger; }

    std::string mDefinition;
    std::vector<std::shared_ptr<qorUITextField>> mTextFields;
    std::shared_ptr<qorUIProgressBar> mProgressBar;
    std::shared_ptr<qorUIScrollBar> mHScrollBar;
    std::shared_ptr<qorUIScrollBar> mVScrollBar;
    // Images and animated images, in description order.
    std::vector<std::shared_ptr<qorUIImage>> mImages;
    std::vector<std::shared_ptr<qorUISeparationLine>> mSeparations;
    std::vector<std::shared_ptr<qorUIRectRender>> mRects;
    // Nested button objects (made by the UI-objects layer from the description).
    std::vector<std::shared_ptr<qorUIObject>> mButtons;
    qorVector4 mOverHighlight;
    qorVector4 mClickHighlight;
    std::string mShadowMode;
    float mShadowAlpha = 0;
    float mShadowSize = 0;
    int mBorderWidth = 1;
    float mSpacing = 0;
    bool mFadeEffect = false;
    std::string mOnClick;
    std::string mOnRightClick;
    bool mDisableAfterClick = false;
    bool mIgnoreMouseEvents = false;
    int mOffsetX = 0, mOffsetY = 0;
    int mGroupOffsetX = 0, mGroupOffsetY = 0;
    int mImageCounter = 0, mTextCounter = 0, mSeparationCounter = 0, mRectCounter = 0;
    bool mStripBox = false;
    qorMutex mMutex{""};
    float mHoldDelay = 0.4f;
    qorVector2 mPressPosition;
    bool mHideBackground = false;

protected:
    // A press or release the object's title strip (if any) takes: the object leaves its
    // pressed look and the release is its click. False when the strip did not take it.
    bool titleStripTookPress(qorUIRender* strip, bool pressed, const qorTransformVector& point);
    // The pressed look while the button is down over the object, the released one after.
    void showPressedLook(bool pressed);
    // Reuses the element at the kind's counter or makes a new one; drops the elements
    // past the counter once a parse is done.
    template <class Element, class Make>
    std::shared_ptr<Element> reuseOrMake(std::vector<std::shared_ptr<Element>>& list, int& counter, Make make);
    void dropUnlisted();
    // Takes an element named `name` into `slot`: made on the first such element (`made`
    // runs on it then), given each one's properties. False for any other node, and without
    // a layer master.
    template <class Element>
    bool takeElement(std::shared_ptr<Element>& slot, xmlNodePtr node, const char* name,
                     void (*made)(Element&) = nullptr)
    {
        auto master = layerMaster();
        if (!master || !elementNamed(node, name))
            return false;
        if (!slot) {
            slot = std::make_shared<Element>(master, self());
            if (made)
                made(*slot);
        }
        initRenderObject(slot, node);
        return true;
    }

    std::shared_ptr<qorTimerTrigger> mHoldTrigger;
};

// The hold trigger's callback: the object's hold at its stored press position.
void holdingTimerCallback(std::shared_ptr<qorUIObjectRect> object);
