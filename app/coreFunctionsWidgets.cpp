// Receivers of web-service answers and widget data: they queue the answer as an action
// of the widget's own layer master. Server text always travels Base64-encoded inside an
// action, so a ",", ")", "'" or "~" in it can neither split the arguments nor chain
// further actions; the widgets decode it.
#include "app/coreFunctions.h"

#include "app/kxWidgetAnswers.h"
#include "foundation/Base64.h"

std::string gWidgetName = "colors";

namespace {

std::string answerText(const char* s) { return s ? std::string(s) : std::string(); }

void queueForWidget(const std::string& action, const std::string& target)
{
    kxViewerHostLink& host = *kxLinks().host;
    if (!host.hasInstance())
        return;
    host.addDelayedAction(action, target);
}

std::string encoded(const char* answer) { return Base64::encode(answerText(answer)); }

// An answer to a widget request: queued for the widget its tag names, with the request
// number, so that the widget can drop an answer to an older request; untagged, for the
// receiver's own widget.
void queueAnswer(const std::string& command, const std::string& encodedAnswer, const char* request,
                 const std::string& fallback)
{
    const kxWidgetAnswerRoute route = kxRouteWidgetAnswer(request, fallback);
    queueForWidget(kxWidgetAnswerAction(command, encodedAnswer, route), route.widget);
}

} // namespace

void webservice_serverPrefsReceived(const char* answer)
{
    if (!kxLinks().host->hasInstance())
        return;
    kxLinks().webService->wsUpdateServerInjectPhase(answerText(answer), true);
}

void webservice_companyPrintProcessesReceived(const char* answer)
{
    kxLinks().webService->initPrintProcesses(answerText(answer));
}

void webservice_companiesReceived(const char* answer, const char* target)
{
    queueForWidget("getAsyncCompaniesXmlReturn(" + encoded(answer) + ")", answerText(target));
}

void webservice_colorLABValueReceived(const char* answer, const char* target)
{
    queueForWidget("getAsyncColorLABValueReturn('" + encoded(answer) + "')", answerText(target));
}

void openWidget(const char* name, int x, int y)
{
    kxWebServiceLink& ws = *kxLinks().webService;
    ws.setPendingWidget(answerText(name), x, y);
    ws.loadWSDL();
}

void profilesListWidget_getAsyncDataReturn(const char* answer, const char* request)
{
    queueAnswer("getAsyncDataReturn", encoded(answer), request, "profiles");
}

void papersWidget_getAsyncDataReturn(const char* answer, const char* request)
{
    queueAnswer("getAsyncDataReturn", encoded(answer), request, "papers");
}

void whitePointWidget_getAsyncDataReturn(const char* answer, const char* request)
{
    queueAnswer("getAsyncDataReturn", encoded(answer), request, "whitePoint");
}

void colorsWidget_getAsyncDataReturn(const char* answer, const char* request)
{
    queueAnswer("getAsyncDataReturn", encoded(answer), request, gWidgetName);
}

void profilesListWidget_getAsyncServerPrefsDataReturn(const char* answer, const char* request)
{
    queueAnswer("getAsyncServerPrefsDataReturn", encoded(answer), request, "profiles");
}

// The two colour-library answers arrive already encoded by the dispatcher.
void colorsWidget_getAsyncServerPrefsDataReturn(const char* answerBase64, const char* request)
{
    queueAnswer("getAsyncServerPrefsDataReturn", answerText(answerBase64), request, gWidgetName);
}

void papersWidget_getAsyncServerPrefsDataReturn(const char* answerBase64, const char* request)
{
    queueAnswer("getAsyncServerPrefsDataReturn", answerText(answerBase64), request, "papers");
}

void displaysWidget_getAsyncServerPrefsDataReturn(const char* answer, const char* request)
{
    queueAnswer("getAsyncServerPrefsDataReturn", encoded(answer), request, "displays");
}

void profilesListWidget_assignSelectedProfilesToCompanyReturn()
{
    queueForWidget("assignSelectedProfilesToCompanyReturn()", "profiles");
}

void profilesListWidget_unAssignSelectedProfilesFromCompanyReturn()
{
    queueForWidget("unAssignSelectedProfilesFromCompanyReturn()", "profiles");
}

void profilesListWidget_removeSelectedProfilesFromServerReturn()
{
    queueForWidget("removeSelectedProfilesFromServerReturn()", "profiles");
}

void colorsWidget_colorLibUpdatedReturn() { queueForWidget("colorLibUpdatedReturn()", "colors"); }

void colorsWidget_paperLibUpdatedReturn() { queueForWidget("paperLibUpdatedReturn()", "papers"); }

void getProofFoldersXMLReturn(const char*)
{
    // Nothing in the client uses the proof-folder list received this way.
}
