// The common root of UI objects and the services all UI code shares: the UI scale, box
// geometry from size expressions, action placeholders and a text splitter.
#pragma once

#include "foundation/qorGeometry.h"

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

// A UI object of a group, possibly nested in a parent object, with its box geometry.
class qorUIObject : public std::enable_shared_from_this<qorUIObject> {
public:
    qorUIObject();
    qorUIObject(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    virtual ~qorUIObject();

    virtual void term();
    void freeDoc();
    virtual bool updateBox(qorRect& parentRect, bool force);
    void setNeedsDisplay();
    virtual void setVisible(bool on);
    virtual bool isVisible() { return mVisible; }
    virtual void setEnable(bool on) { mEnabled = on; }
    virtual bool isEnabled() { return mEnabled; }
    virtual void setPropertyValue(const std::string& name, const std::string& value);
    virtual std::string getPropertyValue(const std::string& name);
    virtual std::shared_ptr<qorUIGroup> findGroup();
    // The object's rectangle (the box's absolute rectangle).
    virtual qorRect getRect(bool) { return mBox.mAbsolute; }

    std::shared_ptr<qorLayerMaster> layerMaster() const { return mLayerMaster.lock(); }

    // Visual state: 1 normal, 2 pressed, 3 hover, with the state to go back to.
    void setMouseClickState();
    void setMouseReleaseState();
    void setMouseOverState();
    void setPreviousState();
    bool isMouseClick() const { return mState == 2; }
    qorVector2 getDeleteIconPos() const { return {float(mBox.mAbsolute.right), float(mBox.mAbsolute.top)}; }
    int mState = 1;
    int mPreviousState = 1;
    bool mItemDirty = false;

    std::shared_ptr<myXmlDoc> mDoc;
    qorUIObjectBox mBox;
    qorVector4 mColor;
    qorVector4 mBorderColor;
    std::weak_ptr<qorUIGroup> mGroup;
    std::weak_ptr<qorUIObject> mParent;
    std::vector<std::shared_ptr<qorUIObject>> mChildren;
    std::string mId;
    bool mVisible = false;
    bool mEnabled = false;
    bool mListMark = false;
    int mOpacity = 255;

protected:
    std::weak_ptr<qorLayerMaster> mLayerMaster;
};

class qorUIUtils {
public:
    // "group,object" of the outermost ancestor; empty for an object without a parent.
    static std::string makeGroupAndObjectIdParameters(const std::shared_ptr<qorUIObject>& object);
    static std::string injectParametersToAction(const std::shared_ptr<qorUIObject>& object, std::string action,
                                                const std::string& clickParameter);
    static std::string injectParametersToAction(const std::shared_ptr<qorUIRender>& element, std::string action,
                                                const std::string& clickParameter);
};
