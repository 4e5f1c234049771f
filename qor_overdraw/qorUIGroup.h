// A positioned panel of UI objects (tool bar, side panel, dialog, context menu, strip of
// buttons): its row or free layout, scroll ranges, background, mouse routing, docking and
// fading. Groups are built from a group definition by the UI-objects layer.
#pragma once

#include "app/runtime/qorLayerMasterCore.h"
#include "foundation/qorGeometry.h"
#include "qor_overdraw/qorLayer.h"
#include "qor_overdraw/qor_uiobjects.h"

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

class myXmlDoc;
class qorLayerMaster;
class qorUIObjectRect;
class qorUIObjectsLayer;
class qorUIScrollBarOutRect;
class qorUITitleBar;
class qorViewer;

class qorUIGroup;
using qorUIGroupCallback = void (*)(std::shared_ptr<qorViewer> viewer, std::shared_ptr<qorUIGroup> group);

// Row placement of the objects of a horizontal group.
enum qorUIGroupAlignment : int32_t {
    kGroupAlignLeft = 0,
    kGroupAlignRight = 1,
    kGroupAlignCenter = 2,
    kGroupAlignAbsolute = 3,
};

// How far content of a given extent can scroll inside a visible extent, and the part of
// the content shown (1 when everything fits).
struct qorScrollRange {
    int32_t range = 0;
    float ratio = 1.0f;
};
qorScrollRange computeScrollRange(double contentFirst, double contentLast, int32_t extraLength, double visibleLength);

class qorUIGroup : public std::enable_shared_from_this<qorUIGroup> {
public:
    explicit qorUIGroup(const std::shared_ptr<qorLayerMaster>& master = nullptr);
    virtual ~qorUIGroup();
    qorUIGroup(const qorUIGroup&) = delete;
    qorUIGroup& operator=(const qorUIGroup&) = delete;

    virtual void term();
    virtual void freeDoc();
    virtual bool setDefinition(const std::string& definition);
    virtual void onUpdateProperties();
    virtual void setUpdateProperties();
    virtual void setNeedsDisplay();
    virtual void onAlignObjects();
    virtual void onPaintOpenGLContext();
    virtual bool updateBox(qorRect parentRect, bool force);
    virtual void setClipRect();
    virtual void addObjectRef(const std::shared_ptr<qorUIObject>& object,
                              const std::shared_ptr<qorUIObjectsLayer>& layer, int index);
    virtual void removeObjectRef(const std::shared_ptr<qorUIObject>& object);
    virtual bool doFade(bool fadeIn);
    virtual void setOpacity(int value);
    virtual bool mousePressed(bool pressed, const qorTransformVector& point);
    virtual bool mouseRightPressed(bool pressed, const qorTransformVector& point);
    virtual bool mouseMoved(const qorTransformVector& point);
    virtual void setStartMoving(int x, int y);
    virtual void setMoving(int x, int y);
    virtual void setEndMoving() { mMoving = false; }
    virtual bool isMoving() { return mMoving; }
    virtual bool isResizing() { return mResizing; }
    virtual void move() {}
    virtual void setPos(int x, int y, bool redraw);
    virtual void setPos(const qorTransformVector& point, bool redraw);
    virtual void setReturnTrueIfContainsMouseOnMoveEvent(bool on) { mReturnTrueIfContainsMouseOnMove = on; }
    virtual bool checkEnableScrollbar();
    virtual qorRect getRect();
    virtual qorRect getParentBox();
    virtual void setOffsetX(int x) { mOffsetX = x; }
    virtual void setOffsetY(int y) { mOffsetY = y; }
    virtual void setPropertyValue(const std::string& name, const std::string& value);
    virtual std::string getPropertyValue(const std::string& name);
    virtual bool checkDocking(const qorTransformVector& point);
    virtual void setVisible(bool on) { mVisible = on; }
    virtual bool isVisible() { return mVisible; }
    virtual bool isToolbar() { return false; }
    virtual void setActiveScrollbar(const std::string& objectId) { mActiveScrollbarObject = objectId; }
    virtual void setOpenComboID(const std::string& comboId, bool closePrevious);
    virtual bool mouseMovedActiveScrollbar(const qorTransformVector& point);
    virtual void mouseReleasedActiveScrollbar(const qorTransformVector& point);
    virtual void closeOpenCombo();
    virtual void closeAllEditingOnFocus();

    // The layer master's viewport while its runtime instance lives, else the group's own.
    qorViewport& viewport();
    std::shared_ptr<qorLayerMaster> layerMaster() const { return mLayerMaster.lock(); }

    void removeObject(const std::shared_ptr<qorUIObject>& object) { removeObjectRef(object); }
    // Terminates every object and empties the list (a group re-created from a new document).
    void destroyObjects();
    std::shared_ptr<qorUIObject> findUIObject(const std::string& id);
    // The caller names the class the object was created as; the class is not tested.
    template <class T>
    std::shared_ptr<T> findUIObjectAs(const std::string& id)
    {
        return std::static_pointer_cast<T>(findUIObject(id));
    }
    void setObjectProperty(const std::string& id, const std::string& name, const std::string& value);
    std::string getObjectProperty(const std::string& id, const std::string& name);
    std::shared_ptr<qorUIObjectRect> findUIObjectRect(const std::string& id);
    const std::vector<std::shared_ptr<qorUIObject>>& objects() const { return mObjects; }

    // A flexible spacer shares out the free room of a row instead of taking a fixed share.
    virtual bool isFlexibleSpacer(const std::shared_ptr<qorUIObject>& object);

    std::shared_ptr<myXmlDoc> mDoc;
    qorViewport mOwnViewport;
    qorUIObjectBox mBox;
    qorRect mClipRect;
    bool mLayoutPending = false;
    bool mPropertiesPending = false;
    std::string mDefinition;
    bool mHorizontal = false;
    int32_t mAlign = kGroupAlignAbsolute;
    int32_t mSpacing = 1;
    std::weak_ptr<qorViewer> mViewer;
    qorUIGroupCallback mGroupCallback = nullptr;
    std::vector<std::shared_ptr<qorUIObject>> mObjects;
    std::shared_ptr<qorUIScrollBarOutRect> mHorizontalScrollBar;
    std::shared_ptr<qorUIScrollBarOutRect> mVerticalScrollBar;
    // The stand-in owner of the group's own bars: they belong to the group, not to an object.
    std::shared_ptr<qorUIObject> mScrollBarOwner;
    bool mFadeEffect = false;
    bool mFadedIn = true;
    std::string mId;
    std::string mType;
    float mOpacity = 255;
    bool mVisible = false;
    bool mBackgroundVisible = false;
    bool mRenderChildrenOnly = false;
    bool mMouseEventsOnInvisible = false;
    qorVector4 mColor{0, 0, 0, 0};
    qorVector4 mBorderColor{0, 0, 0, 0};
    int32_t mShadowSize = 3;
    bool mFadeRunning = false;
    std::weak_ptr<qorUIObjectsLayer> mLayer;
    std::weak_ptr<qorLayerMaster> mLayerMaster;
    int32_t mHorizontalScrollRange = 0;
    int32_t mVerticalScrollRange = 0;
    bool mScrollBarsPending = false;
    int32_t mHorizontalScrollPosition = 0;
    int32_t mVerticalScrollPosition = 0;
    bool mClip = false;
    int32_t mPriority = 0;
    bool mDetectionRectExpanded = true;
    int32_t mExtraScrollLength = 0;
    qorRect mDetectionRect;
    bool mSlightlyTransparentBackground = true;
    int32_t mOffsetX = 0;
    int32_t mOffsetY = 0;
    bool mReady = true;
    std::string mActiveScrollbarObject;
    std::string mOpenCombo;
    bool mReturnTrueIfContainsMouseOnMove = false;
    bool mAllowMouseEventsOutsideContainer = false;
    // The object whose click Escape makes while the group is shown ("escapeButton"): a
    // dialog's Cancel; empty for a group that Escape leaves alone.
    std::string mEscapeButton;
    bool mMoving = false;
    int32_t mMoveStartPointerX = 0;
    int32_t mMoveStartPointerY = 0;
    int32_t mMoveStartLeft = 0;
    int32_t mMoveStartTop = 0;
    bool mResizing = false;
    qorTransformVector mPosition;
    bool mMovesAsWhole = false;

protected:
    // Reads one scrollBar element; false for any other element.
    virtual bool checkAddScrollBar(xmlNodePtr node);
    // Paints the background box of the group's rectangle with the group's opacity.
    virtual void paintBackground(const qorRect& rect);
    // The hit rectangle: the detection rectangle when it has a width, else the group's.
    qorRect hitRect();
    // Events reach the group only while it and its background are shown, unless it asks
    // for events while invisible.
    bool passesGate();
    bool routeStickers(bool right, bool pressed, const qorTransformVector& point, bool& taken);
    // The extent of a bar that is shown and takes room from the group (not sticky): its
    // width for the vertical bar, its height for the horizontal one; 0 otherwise.
    double visibleBarExtent(const std::shared_ptr<qorUIScrollBarOutRect>& bar, bool vertical);
    // Moves the objects when a bar's position gives a new content offset.
    void applyScrollPosition(const std::shared_ptr<qorUIScrollBarOutRect>& bar, bool vertical);
};

// The base of dialogs: a group with a title bar and an animation hook run after painting.
class qorUIGroupDialog : public qorUIGroup {
public:
    using qorUIGroup::qorUIGroup;
    ~qorUIGroupDialog() override;
    void onUpdateProperties() override { qorUIGroup::onUpdateProperties(); }
    void setUpdateProperties() override { qorUIGroup::setUpdateProperties(); }
    void onAlignObjects() override { qorUIGroup::onAlignObjects(); }
    void onPaintOpenGLContext() override;
    // Dialogs with animated content draw their next frame here.
    virtual void onAnimate() {}

    std::shared_ptr<qorUITitleBar> mTitleBar;
};
