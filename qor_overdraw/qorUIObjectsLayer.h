// The overlay layer that holds a view's toolkit UI: it builds groups and objects from UI
// descriptions, keeps the type registries of custom groups and objects, paints groups by
// priority and routes mouse events (points in view coordinates; true when taken).
#pragma once

#include "qor_overdraw/qorLayer.h"
#include "qor_overdraw/qorUIGroup.h"

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

class qorUIObject;
class qorViewer;
struct uiContextMenuGroupParams;

using qorCreateCustomObjectCallback = std::shared_ptr<qorUIObject> (*)(std::shared_ptr<qorLayerMaster> master,
                                                                       std::shared_ptr<qorUIObject> parent);
using qorCreateCustomGroupCallback = std::shared_ptr<qorUIGroup> (*)(std::shared_ptr<qorLayerMaster> master);

struct qorCreateCustomObjectElement {
    qorCreateCustomObjectElement(std::string type, qorCreateCustomObjectCallback callback)
        : mType(std::move(type)), mCallback(callback)
    {}
    std::string mType;
    qorCreateCustomObjectCallback mCallback;
};

struct qorCreateCustomGroupElement {
    qorCreateCustomGroupElement(std::string type, qorCreateCustomGroupCallback callback)
        : mType(std::move(type)), mCallback(callback)
    {}
    std::string mType;
    qorCreateCustomGroupCallback mCallback;
};

// The navigator's built-in description.
extern const std::string navigationObjectDefault;

// While set, only tool-bar groups are painted and free objects paint only their tooltips.
extern bool gLimitedPaintMode;

class qorUIObjectsLayer : public qorLayer {
public:
    // Description templates
    static std::string makeButtonObjectXML(bool enabled, const std::string& id, const std::string& image,
                                           const std::string& imageDown, const std::string& imageDisabled,
                                           const std::string& onClick, const std::string& onHold,
                                           const std::string& tooltip, bool toggle, const std::string& x,
                                           const std::string& y, int width, int height, bool visible, bool hasLabel,
                                           const std::string& labelId, const std::string& labelText, int labelX,
                                           int labelY, int fontSize, const std::string& labelColor, bool bold,
                                           bool mask);
    static std::string makeButtonObjectXML_EXT(bool enabled, const std::string& id, const std::string& image,
                                               const std::string& imageDown, const std::string& imageDisabled,
                                               const std::string& onClick, const std::string& onRelease,
                                               const std::string& onHold, const std::string& tooltip, bool toggle,
                                               const std::string& x, const std::string& y, int width, int height,
                                               bool visible, bool hasLabel, const std::string& labelId,
                                               const std::string& labelText, int labelX, int labelY, int fontSize,
                                               const std::string& labelColor, bool bold, bool mask);
    static std::string makeSimpleButtonObjectXML(bool enabled, const std::string& id, const std::string& image,
                                                 const std::string& imageDown, const std::string& imageDisabled,
                                                 const std::string& onClick, const std::string& onHold,
                                                 const std::string& tooltip, bool toggle, const std::string& x,
                                                 const std::string& y, int width, int height, bool visible);
    static std::string makeScrollerObjectXML(const std::string& id, const std::string& cursor,
                                             const std::string& cursorDown, const std::string& minusButton,
                                             const std::string& plusButton, const std::string& change,
                                             const std::string& unusedText, const std::string& x, const std::string& y,
                                             int width, int height, bool numberField);
    static std::string makeCheckBoxObjectXML(const std::string& id, const std::string& label,
                                             const std::string& onClick, const std::string& unusedText,
                                             const std::string& x, const std::string& y, int width, int height,
                                             bool toggleStyle, int banner);
    static std::string makeColorListView(const std::string& x, const std::string& y, int width, int height,
                                         int itemHeight, const std::string& background,
                                         const std::vector<std::string>& names,
                                         const std::vector<std::string>& swatchColors, const std::string& itemColor,
                                         const std::string& itemColorAlt, const std::string& textColor, int unused1,
                                         int unused2);
    static std::string makeComboBox(const std::string& id, const std::string& groupId, const std::string& x,
                                    const std::string& y, int width, int height, int labelBoxHeight, int itemHeight,
                                    const std::string& color, const std::string& comboColor,
                                    const std::string& borderColor, const std::string& labelColor,
                                    const std::vector<std::string>& texts, const std::vector<std::string>& data,
                                    const std::vector<std::string>& tags, bool colorTags, const std::string& itemColor,
                                    const std::string& itemColorAlt, const std::string& itemTextColor, bool visible,
                                    const std::string& onChanged);
    // Without writeItems, the box, the label (the first text) and the scroll bar only: the
    // rows are given to the list as entries (qorUIObjectListView::appendItemEntries).
    static std::string makeDropdown(const std::string& x, const std::string& y, int width, int height,
                                    const std::string& openIcon, const std::string& openIconDown,
                                    const std::string& unused1, const std::string& unused2, int labelBoxHeight,
                                    int itemHeight, const std::string& color, const std::string& comboColor,
                                    const std::string& borderColor, const std::string& labelColor,
                                    const std::vector<std::string>& texts, const std::vector<std::string>& data,
                                    const std::string& evenColor, const std::string& oddColor, int labelFontSize,
                                    int itemFontSize, const std::string& itemTextColor, bool writeItems = true);
    static std::string makeSpacerObjectXML(const std::string& width, const std::string& height, bool dynamic);

    explicit qorUIObjectsLayer(std::weak_ptr<qorLayerMaster> master);
    ~qorUIObjectsLayer() override;

    void containerPaint() override;
    void containerClosed() override;

    // Building.
    std::shared_ptr<qorUIGroup> createGroup(const std::string& document, bool addToList,
                                            const std::shared_ptr<qorViewer>& viewer, qorUIGroupCallback callback);
    std::shared_ptr<qorUIGroup> createUIGroup(const std::string& type, const std::string& id,
                                              const std::string& definition, bool addToList);
    std::shared_ptr<qorUIObject> createUIObjectFromXml(const std::string& type, const std::string& id,
                                                       const std::string& definition,
                                                       const std::shared_ptr<qorUIObject>& parent, bool addToLayer);
    std::shared_ptr<qorUIObject> createEmptyUIObjectFromType(const std::string& type);
    std::shared_ptr<qorUIObject> checkAddUIObjectFromNode(xmlNodePtr node, const std::string& type,
                                                          const std::shared_ptr<qorUIObject>& parent, bool addToLayer);
    // The view's navigator, made hidden from its built-in description; true when it exists.
    bool createNavigationObject(const std::string& thumbnailPath);
    void destroyNavigationObject();
    void addCreateCustomObjectElement(const std::string& type, qorCreateCustomObjectCallback callback);
    void addCreateCustomGroupElement(const std::string& type, qorCreateCustomGroupCallback callback);
    qorCreateCustomObjectCallback getCreateCustomObjectElementCallback(const std::string& type) const;
    qorCreateCustomGroupCallback getCreateCustomGroupElementCallback(const std::string& type) const;

    // Finding and removing.
    std::shared_ptr<qorUIObject> findUIObject(const std::string& id) const;
    std::shared_ptr<qorUIGroup> findUIGroup(const std::string& id) const;
    void destroyUIObject(const std::shared_ptr<qorUIObject>& object);
    void simplyRemoveUIObject(const std::shared_ptr<qorUIObject>& object);
    void destroyUIGroup(const std::shared_ptr<qorUIGroup>& group);
    void destroyUIGroups();
    void destroyUIObjects();
    // Replaces the open context menu with one row per item.
    bool createContextMenu(const uiContextMenuGroupParams& params);
    void destroyContextMenu();

    // Per frame and events.
    void setUpdateProperties();
    virtual bool mouseMoved(const qorTransformVector& point);
    virtual bool mousePressed(bool pressed, const qorTransformVector& point);
    virtual bool mouseRightPressed(bool pressed, const qorTransformVector& point);
    // One press of Escape, taken by what lies on top as a press outside it or its Cancel
    // would take it: the context menu closes; else the topmost open list closes, its choice
    // kept; else the topmost shown group that names an escape button gets that button's
    // click. True when one of them took the key.
    bool takeEscape();

    const std::vector<std::shared_ptr<qorUIGroup>>& groups() const { return mGroups; }
    const std::vector<std::shared_ptr<qorUIObject>>& freeObjects() const { return mFreeObjects; }

    std::vector<std::shared_ptr<qorUIObject>> mFreeObjects;
    std::vector<std::shared_ptr<qorUIGroup>> mGroups;
    std::shared_ptr<qorUIGroup> mContextMenuGroup;
    std::vector<std::unique_ptr<qorCreateCustomObjectElement>> mCustomObjectFactories;
    std::vector<std::unique_ptr<qorCreateCustomGroupElement>> mCustomGroupFactories;

private:
    std::shared_ptr<qorUIObjectsLayer> selfLayer();
    // The free object takes part in painting and routing: shown, visible and in no live group.
    static bool servesAsFreeObject(const std::shared_ptr<qorUIObject>& object);
    // A press of either button: every free object from the top sees it; when none took it,
    // the groups from the top down until one takes it (a transparent group is passed over).
    bool routePress(bool pressed, const qorTransformVector& point,
                    bool (qorUIObject::*onObject)(bool, const qorTransformVector&),
                    bool (qorUIGroup::*onGroup)(bool, const qorTransformVector&));
};
