// The runtime host's and the proof-server client's answers behind the toolkit's hooks.
#include "app/kxToolkitWiring.h"

#include "app/qorViewerInstance.h"
#include "app/runtime/qorHostHooks.h"
#include "qor_overdraw/qor_osspecific.h"
#include "server/DODizIdivaviv.h"

void kxInstallToolkitHooks()
{
    qorRuntimeHostHooks& hooks = qorRuntimeHooks();
    hooks.viewerOf = [](qorViewerInstance& instance) { return instance.KXGetViewer(); };
    hooks.viewportOf = [](qorViewerInstance& instance) -> qorViewport& { return instance.viewport(); };
    hooks.closeAllEditing = [](qorViewerInstance& instance) { instance.closeAllEditing(); };
    // A viewer window the user closes ends the editing laid over it as a press elsewhere
    // does: the typed text goes to its note and is sent while the page is there to take it.
    gQORWindowClosing = [] {
        for (const auto& instance : qorViewerInstance::instances())
            instance->closeAllEditing();
    };
    hooks.overdrawObjectsFor = [](const qorViewerObject* object) {
        std::vector<std::shared_ptr<qorLayerMasterCore>> masters;
        for (const auto& instance : qorViewerInstance::instances())
            masters.push_back(instance->QORGetOverdrawObject(object));
        return masters;
    };
    hooks.isCompanyAdministrator = [] { return DODizIdivaviv::isCompanyAdministrator(); };
    hooks.serverColorSortings = [] { return DODizIdivaviv::getColorSortedMap(); };
    hooks.uploadColorSorting = [](const std::string& list, const std::string& content) {
        DODizIdivaviv::wsUpdateColorSortedList(list, content);
    };
}
