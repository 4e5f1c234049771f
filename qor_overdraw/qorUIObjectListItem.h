// A row of a list: a box object with an image (also the colour-tag mark), an icon, a
// colour swatch, a main and an info text, the row's data and selection; and the separator
// row that draws a thin line and takes no clicks.
#pragma once

#include "qor_overdraw/qorListRowRecipe.h"
#include "qor_overdraw/qorUIObjectRect.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class qorUIColorSwatch;
class qorUIGroup;
class qorUIImage;
class qorUIObjectListItem;
class qorUITextField;

// What a row needs of the list that shows it: selection requests, the drag hook with its
// target group, and the scroll offsets the row is drawn and hit-tested with.
class qorUIListItemOwner {
public:
    using DragCallback = void (*)(std::shared_ptr<qorUIGroup> group, std::shared_ptr<qorUIObjectListItem> item,
                                  qorTransformVector point);

    virtual ~qorUIListItemOwner() = default;
    virtual void selectItem(int position, bool notify) = 0;

    std::weak_ptr<qorUIGroup> mDragGroup;
    DragCallback mDragCallback = nullptr;
    int32_t mHScrollOffset = 0;
    int32_t mVScrollOffset = 0;
};

class qorUIObjectListItem : public qorUIObjectRect {
public:
    qorUIObjectListItem(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorUIObjectListItem() override;

    void term() override;
    void setOffsetX(int x) override;
    void setOffsetY(int y) override;
    int getOffsetX() override;
    int getOffsetY() override;
    bool onClick(const qorTransformVector& point, bool pressed) override;
    bool onDrag(const qorTransformVector& point) override;
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    bool mouseRightPressed(bool pressed, const qorTransformVector& point) override;
    bool mouseMoved(const qorTransformVector& point) override;
    bool isVisible() override;
    void selectBackgroundColor(qorVector4& body, qorVector4& border) override;
    void onPaintOpenGLContextBase() override;
    bool parseHeaderBox(xmlNodePtr node) override;
    bool parseChildren(xmlNodePtr node) override;
    bool checkAddImage(xmlNodePtr node) override;
    bool checkAddTextField(xmlNodePtr node) override;
    bool pressedAndContainsAlwaysReturnsTrue() override { return false; }
    bool holdingTimerTimedOut(qorVector2 position) override;

    virtual bool checkAddIcon(xmlNodePtr node);
    virtual bool checkAddColorSwatch(xmlNodePtr node);
    virtual void setSelected(bool on);
    void setData(const std::string& data) override { mData = data; }
    virtual std::string getData() { return mData; }
    virtual bool isSeparation() { return false; }
    virtual bool isDynamicSeparation() { return false; }
    virtual std::string colorTag() { return mColorTag; }
    virtual bool hasEmptyColorTagOrText();
    virtual void setColorTag(const std::string& tag) { mColorTag = tag; }
    virtual void setIndex(int index) { mIndex = index; }
    // The icon's size in pixels and its x and y as size expressions (e.g. "100%-36").
    virtual void addIcon(const std::string& source, int width, int height, const std::string& x, const std::string& y);
    // Drops the row's icon; a row without one is left as it is.
    virtual void removeIcon();
    virtual bool hasIcon() { return mIcon != nullptr; }

    // A row whose description has not been read yet: it answers for its text, data, tag,
    // selection and branch, and is neither shown nor hit until its list builds it.
    bool isPending() const { return mRecipe != nullptr; }
    // Row objects alive in the program: what a long list costs shows in it.
    static long liveCount() { return sLive.load(); }

    // "[]" marks a row that is shown but can be neither selected nor highlighted.
    bool isSelectable() const { return mData != "[]"; }
    std::string getText();
    std::string getInfo();
    // Tags the row with the name of the tag colour the text gives exactly ("Alpha" for any
    // other colour) and shows that tag's mark from the resources' toolbar pictures.
    void setColorTo(const std::string& resourcesPath, const std::string& colour);

    std::shared_ptr<qorUIImage> mImage;
    std::shared_ptr<qorUIImage> mIcon;
    std::shared_ptr<qorUIColorSwatch> mColorSwatch;
    std::shared_ptr<qorUITextField> mTextField;
    std::shared_ptr<qorUITextField> mInfoField;
    bool mShowInfo = false;
    std::string mData;
    int32_t mItemHeight = 24;
    bool mSelected = false;
    int32_t mIndex = 0;
    std::string mColorTag;
    // The hover flag is the object's own mMouseOver: a move inside the row sets it and the
    // list view clears it.
    bool mBranch = false;
    bool mBranchHidden = false;
    bool mBranchCollapsed = false;
    bool mHasParentBranch = false;
    std::string mParentBranch;
    std::weak_ptr<qorUIListItemOwner> mListView;
    // Set while the row is pending (see isPending).
    std::unique_ptr<qorListRowRecipe> mRecipe;
    // A branch header collapsed or opened while pending: its text colour follows once built.
    bool mBranchColourPending = false;

protected:
    static inline std::atomic<long> sLive{0};
    // A list view clips rows outside its visible area; those take no clicks or drags.
    bool isClipped() const { return mListMark; }
    void startHoldTimer(const std::shared_ptr<qorLayerMaster>& master);
    void paintText(const std::shared_ptr<qorUITextField>& field, qorRect r, bool checkUnicode);
};

class qorUIObjectListItemSeparation : public qorUIObjectListItem {
public:
    qorUIObjectListItemSeparation(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorUIObjectListItemSeparation() override;

    bool onClick(const qorTransformVector& point, bool pressed) override;
    bool mouseMoved(const qorTransformVector& point) override;
    void onPaintOpenGLContextBase() override;
    bool parseChildren(xmlNodePtr node) override;
    bool isSeparation() override { return true; }
    bool isDynamicSeparation() override { return mDynamicSeparation; }
    std::string colorTag() override { return ""; }

    // Set on the separators a list makes itself between colour groups.
    bool mDynamicSeparation = false;
};
