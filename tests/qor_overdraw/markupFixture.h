// A markup layer of its own master for the markup tests: the build tree's markup
// pictures, a recorded event handler and a recorded clipboard.
#pragma once

#include "panelFixture.h"
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The build tree's resources, where the markup pictures are generated.
inline std::string buildResources() { return panel_test::builtResources(); }

// Events are recorded as "id:type", with " (gone)" when the markup could not be found at
// that moment; clipboard texts as they were written.
struct Markups {
    Markups()
    {
        master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
        master->mResourcesPath = buildResources();
        layer = master->createAnnotationLayer(0);
        // The handlers' owners are an image item and its view; any live object stands in.
        owner = std::shared_ptr<qorImg>(anchor, reinterpret_cast<qorImg*>(anchor.get()));
        layer->mMarkupEventHookOwner = owner;
        layer->mMarkupEventHook = [this](std::shared_ptr<qorImg>, const std::string& id, const std::string& type) {
            events.push_back(id + ":" + type + (layer->getMarkupByID(id) ? "" : " (gone)"));
        };
        view = std::shared_ptr<QORImageViewGL>(anchor, reinterpret_cast<QORImageViewGL*>(anchor.get()));
        layer->mClipboardHookOwner = view;
        layer->mClipboardHook = [this](std::shared_ptr<QORImageViewGL>, const std::string& text) {
            copied.push_back(text);
        };
    }
    ~Markups() { master->term(); }

    // A markup made as the proof model makes one for a note: owner id, then id.
    std::shared_ptr<qorAnnotationNode> node(const std::string& ownerID, const std::optional<std::string>& id)
    {
        layer->mDrawOwnerID = ownerID;
        layer->mCurrentNode.reset();
        layer->createAnnotationNode(id);
        return layer->mCurrentNode.lock();
    }
    std::shared_ptr<qorAnnotationBase> item(const std::string& type, qorRect rect = {0, 0, 0, 0})
    {
        return std::dynamic_pointer_cast<qorAnnotationBase>(layer->createAnnotation(type, rect));
    }

    std::shared_ptr<int> anchor = std::make_shared<int>(0);
    std::shared_ptr<qorImg> owner;
    std::shared_ptr<QORImageViewGL> view;
    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<qorAnnotationsLayer> layer;
    std::vector<std::string> events;
    std::vector<std::string> copied;
};
