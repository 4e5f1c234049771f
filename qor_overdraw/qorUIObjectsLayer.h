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
    void destroyContextMenu();

    // Per frame and events.
    void setUpdateProperties();
    virtual bool mouseMoved(const qorTransformVector& point);
    virtual bool mousePressed(bool pressed, const qorTransformVector& point);
    virtual bool mouseRightPressed(bool pressed, const qorTransformVector& point);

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
};
