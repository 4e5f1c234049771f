// The page a suite's web-service calls go to in place of the program's: the programs it is
// asked to run are kept, the delayed actions it is handed are dropped.
#pragma once

#include "server/qorServiceInstance.h"

#include <string>
#include <vector>

namespace lumivane_test {

class RecordingPage : public qorServiceInstance {
public:
    void callJavaScriptV6(const std::string& script) override { scripts.push_back(script); }
    void addDelayedAction(const std::string&, const std::string&) override {}
    std::vector<std::string> scripts;
};

} // namespace lumivane_test
