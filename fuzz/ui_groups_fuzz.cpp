// Window-level UI descriptions come from the server: any text must build a group (or
// nothing) without harm, and building the same group again must leave one object per id.
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uiobjects.h"

#include <cstdint>
#include <string>

namespace {

std::shared_ptr<qorUIObject> plainObject(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
{
    return std::make_shared<qorUIObject>(master, parent);
}

std::shared_ptr<qorUIGroup> panelGroup(std::shared_ptr<qorLayerMaster> master)
{
    return std::make_shared<qorUIGroupDialog>(master);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string document(reinterpret_cast<const char*>(data), size);
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    master->mViewportRect = {0, 0, 600, 800};
    master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
    auto layer = master->createUIObjectsLayer(0);
    layer->addCreateCustomObjectElement("plain", &plainObject);
    layer->addCreateCustomGroupElement("panel", &panelGroup);

    auto group = layer->createGroup(document, true, nullptr, nullptr);
    if (group) {
        // Built again from the same document, the group holds the same objects, not twice as many.
        const size_t objects = group->objects().size();
        auto again = layer->createGroup(document, true, nullptr, nullptr);
        if (again != group || group->objects().size() != objects || !layer->freeObjects().empty())
            __builtin_trap();
        const qorTransformVector inside(10, 10, false, false, master);
        const qorTransformVector docking(300, 65, false, false, master);
        layer->mouseMoved(inside);
        layer->mouseMoved(docking);
        layer->mousePressed(true, inside);
        layer->mousePressed(false, inside);
        layer->mouseRightPressed(true, inside);
        for (const char* name : {"x", "y", "width", "height", "opacity"})
            group->setPropertyValue(name, group->getPropertyValue(name));
        group->setPropertyValue("fadeEffect", "false");
        group->onAlignObjects();
    }
    layer->containerClosed();
    return 0;
}
