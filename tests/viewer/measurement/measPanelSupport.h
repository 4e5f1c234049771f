// What the measure panel's suites read back from the panel: whether a button can be pressed
// and whether an object shows.
#pragma once

#include "viewer/measurement/qorMeasPanel.h"

#include <string>

namespace meastest {

inline bool enabled(qorMeasPanel& panel, const std::string& id)
{
    auto button = panel.findButton(id);
    return button && button->isEnabled();
}

inline bool visible(qorMeasPanel& panel, const std::string& id)
{
    auto object = panel.findUIObject(id);
    return object && object->isVisible();
}

} // namespace meastest
