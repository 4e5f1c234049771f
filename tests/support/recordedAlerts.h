// The desktop's alerts answered by a test: while one of these lives, each alert the program
// raises is recorded and answered with a fixed button instead of showing a dialog on the
// display; the presenter before it comes back when it goes.
#pragma once

#include "foundation/OSXServices.h"

#include <string>
#include <vector>

namespace lumivane_test {

class RecordedAlerts {
public:
    // `answer` is the index of the button each alert is answered with.
    explicit RecordedAlerts(int answer = 0)
        : mPrevious(OSXServices::setAlertPresenter(
              [this, answer](const std::string& title, const std::string& message, const std::vector<std::string>&) {
                  shown.push_back(title + ": " + message);
                  return answer;
              }))
    {}
    ~RecordedAlerts() { OSXServices::setAlertPresenter(mPrevious); }
    RecordedAlerts(const RecordedAlerts&) = delete;
    RecordedAlerts& operator=(const RecordedAlerts&) = delete;

    // "title: message" of each alert, in the order raised.
    std::vector<std::string> shown;

private:
    OSXServices::AlertPresenter mPrevious;
};

} // namespace lumivane_test
