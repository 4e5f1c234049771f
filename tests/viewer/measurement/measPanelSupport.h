// What the measure panel's suites read back from the panel: whether a button can be pressed
// and whether an object shows.
#pragma once

#include "foundation/OSXServices.h"
#include "viewer/measurement/qorMeasPanel.h"

#include <string>
#include <vector>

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

// Keeps the alerts the program would show in `alerts`, each as "title|message", and answers
// each with `*answer` (0 when null); gives back the presenter it replaced.
inline OSXServices::AlertPresenter recordAlerts(std::vector<std::string>& alerts, const int* answer = nullptr)
{
    return OSXServices::setAlertPresenter(
        [&alerts, answer](const std::string& title, const std::string& message, const std::vector<std::string>&) {
            alerts.push_back(title + "|" + message);
            return answer ? *answer : 0;
        });
}

} // namespace meastest
