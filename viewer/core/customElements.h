// Teaching the UI layer the viewer's own object and group types before a description that
// names them is built. A type taught again keeps the newest factory; without a layer
// nothing is taught.
#pragma once

#include "qor_overdraw/qorUIObjectsLayer.h"
#include "viewer/core/qorAlertDialog.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

using customGroupTypes = std::initializer_list<std::pair<std::string, qorCreateCustomGroupCallback>>;
using customObjectTypes = std::initializer_list<std::pair<std::string, qorCreateCustomObjectCallback>>;

inline void addCustomElements(const std::shared_ptr<qorUIObjectsLayer>& layer, customGroupTypes groups,
                              customObjectTypes objects = {})
{
    if (!layer)
        return;
    for (const auto& object : objects)
        layer->addCreateCustomObjectElement(object.first, object.second);
    for (const auto& group : groups)
        layer->addCreateCustomGroupElement(group.first, group.second);
}

// A dialog group of that type with the titled boxes and the alert its description may hold.
inline void addDialogElements(const std::shared_ptr<qorUIObjectsLayer>& layer, const std::string& type,
                              qorCreateCustomGroupCallback create, customObjectTypes objects = {})
{
    if (!layer)
        return;
    layer->addCreateCustomObjectElement("titledObject", &createTitledObject);
    addCustomElements(layer, {{type, create}, {"alertDialog", &createAlertDialog}}, objects);
}
