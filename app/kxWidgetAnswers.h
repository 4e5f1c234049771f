// Routing the page's answers to the widget request that asked for them. Two widgets may
// ask at once, and the page may answer in any order: each request carries a tag naming
// the widget and a request number ("papers:7"), the page hands the tag back beside the
// answer, the receiver queues the answer for that widget with the number, and the widget
// drops an answer older than its latest request. An answer without a tag goes to the
// receiver's fallback widget and is always taken.
#pragma once

#include <atomic>
#include <string>
#include <vector>

// The request numbers of one widget; any thread.
class kxWidgetRequests {
public:
    // A new request of the widget named: its tag ("<name>:<n>", n from 1); the requests
    // before it become stale.
    std::string nextTag(const std::string& widgetName);
    // Whether an answer with that request number (the text after the answer; empty for
    // an answer without a tag) is to be taken: untagged ones always, else only the latest.
    bool isCurrent(const std::string& number) const;
    int latest() const { return mLatest.load(); }

private:
    std::atomic<int> mLatest{0};
};

// Where a receiver queues an answer: the widget's name and the request number (empty for
// an answer without a tag).
struct kxWidgetAnswerRoute {
    std::string widget;
    std::string request;
};

// The route of a tag handed back by the page. A null or empty tag, or one that is not a
// widget name (letters) and a request number (up to nine digits), takes the fallback.
kxWidgetAnswerRoute kxRouteWidgetAnswer(const char* tag, const std::string& fallback);

// The action a receiver queues for the widget: "command(<answer>)" or, with a request
// number, "command(<answer>,<n>)". The answer must already be Base64 text.
std::string kxWidgetAnswerAction(const std::string& command, const std::string& encodedAnswer,
                                 const kxWidgetAnswerRoute& route);

// The page's success text for a widget request: the receiver called with the answer
// variable and the tag, e.g. "window.colorsWidget_getAsyncDataReturn(res,'papers:7')".
std::string kxWidgetAnswerCallback(const std::string& receiver, const std::string& answerVariable,
                                   const std::string& tag);

// The request number an answer action carries (its second argument); empty without one.
std::string kxWidgetAnswerNumber(const std::vector<std::string>& args);
