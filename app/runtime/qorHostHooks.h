// What the parts below the shell (the layer-master core, the overlay toolkit) ask of the
// viewer runtime host and the shell above them: an instance's viewer, viewport and text
// editing, the layer masters the instances made for a view, the session's administrator
// right and the proof server's shared colour sortings. The shell installs its answers
// (kxInstallToolkitHooks) at start and whenever its runtime host makes an instance; an
// empty hook answers "absent". The toolkit in turn hands the host its text-input pass.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class qorLayerMasterCore;
class qorViewer;
class qorViewerInstance;
class qorViewerObject;
struct qorViewport;

struct qorRuntimeHostHooks {
    // ---- the runtime host, about one of its instances ----
    std::shared_ptr<qorViewer> (*viewerOf)(qorViewerInstance& instance) = nullptr;
    qorViewport& (*viewportOf)(qorViewerInstance& instance) = nullptr;
    // Ends the text editing of the instance's viewer.
    void (*closeAllEditing)(qorViewerInstance& instance) = nullptr;
    // Each instance's layer master for the object, in the instances' order (null where
    // an instance made none).
    std::vector<std::shared_ptr<qorLayerMasterCore>> (*overdrawObjectsFor)(const qorViewerObject* object) = nullptr;

    // ---- the session and the proof server ----
    bool (*isCompanyAdministrator)() = nullptr;
    // The server's copy of the saved colour sortings, by list name.
    std::map<std::string, std::string> (*serverColorSortings)() = nullptr;
    // Sends one list's sorting to the server.
    void (*uploadColorSorting)(const std::string& list, const std::string& content) = nullptr;

    // ---- installed by the overlay toolkit ----
    // One pass of the text-input manager; true when it created a window or served a request.
    bool (*manageTextInput)() = nullptr;
    // Closes every open input window, while the windows and the viewer they report to still
    // stand (at the program's end: closed later, from the exit handlers, a window's closing
    // would hand its focus to a viewer already torn down).
    void (*endTextInput)() = nullptr;
};
qorRuntimeHostHooks& qorRuntimeHooks();
