// What the web-service client and the download bookkeeping need of a viewer instance: the
// page that runs composed JavaScript, the instance's delayed actions and the viewer's
// server preferences. The viewer runtime host implements it; tests use recording fakes.
#pragma once

#include <string>

class qorServerPrefs;

class qorServiceInstance {
public:
    virtual ~qorServiceInstance() = default;
    // Posts a JavaScript program to the page's main frame; nothing without a page channel.
    // The program is never written to a log.
    virtual void callJavaScriptV6(const std::string& script) = 0;
    // Queues a UI action for the layer master named by target (empty: the viewer's own).
    virtual void addDelayedAction(const std::string& action, const std::string& target) = 0;
    // The open viewer's server preferences, or null when no viewer holds any.
    virtual qorServerPrefs* serverPrefsFromViewer() const { return nullptr; }
};
