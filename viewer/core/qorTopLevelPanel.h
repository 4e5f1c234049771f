// The top-level group of a proof window, which floats above every other group (a dragged
// thumbnail, a dragged spot colour, the desktop configuration dialog), and the naming rules
// of the image commands behind the image context menu.
#pragma once

#include "qor_overdraw/qorUIGroup.h"

#include <memory>
#include <string>

class qorLayerMaster;

// A full-window group with no look of its own; a click on one of its objects leaves text
// editing alone.
class qorTopLevelPanel : public qorUIGroup {
public:
    explicit qorTopLevelPanel(const std::shared_ptr<qorLayerMaster>& master);
    ~qorTopLevelPanel() override;
    void closeAllEditingOnFocus() override {}
};

// The factory of the custom group type "topLevel".
std::shared_ptr<qorUIGroup> createTopLevelGroupConstruct(std::shared_ptr<qorLayerMaster> master);

// An image name split at its last ".": the base before it and the extension from the "."
// on (empty without a ".").
struct qorImageNameParts {
    std::string base;
    std::string extension;
};
qorImageNameParts splitImageName(const std::string& name);
// The name a clone of that image gets: base + " (Clone)" + extension.
std::string cloneImageName(const std::string& name);
// The name of the image a clone was made from; empty when the name is no clone's.
std::string cloneOriginalName(const std::string& name);
