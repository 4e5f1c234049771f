// The native-side bridge dispatch: one table from page function names to the work they
// start, with the argument readers of the flattened message arguments.
#include "app/kxNativeDispatch.h"

#include "app/coreFunctions.h"
#include "app/bridge/kxBridgeTable.h" // kxClientVersion
#include "app/bridge/kxSessionServer.h"
#include "foundation/kxJavaScript.h"
#include "app/kxplugin.h"
#include "app/simple_handler.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/HandyServices.h"
#include "foundation/OSXServices.h"
#include "foundation/utils.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unordered_map>

namespace {

// The argument list of one message, read by position; a missing argument or one of
// another kind reads as the empty text, 0 or false.
class Arguments {
public:
    // Keeps only a reference, so the argument list must outlive this object. The dispatcher builds
    // it for the length of one call; an action that leaves work for later has to copy the values
    // it needs.
    explicit Arguments(const std::vector<CefValue>& values) : mValues(values) {}

    size_t size() const { return mValues.size(); }

    std::string text(size_t i) const
    {
        if (i >= mValues.size())
            return {};
        // get_if answers null for a value of another kind instead of throwing, so a page that
        // sends the wrong type gets the default.
        const auto* s = std::get_if<std::string>(&mValues[i]);
        return s ? *s : std::string();
    }
    int integer(size_t i) const
    {
        if (i >= mValues.size())
            return 0;
        // A numeric text such as "12" reads as 0 here; number() is the reader that accepts both
        // forms.
        const auto* n = std::get_if<int>(&mValues[i]);
        return n ? *n : 0;
    }
    bool boolean(size_t i) const
    {
        if (i >= mValues.size())
            return false;
        const auto* b = std::get_if<bool>(&mValues[i]);
        return b ? *b : false;
    }
    // A text, or a whole JavaScript number written in decimal: the page reports a failed
    // fetch of the proof's description as the number 0, which must not read as empty text.
    std::string textOrNumber(size_t i) const
    {
        if (i < mValues.size())
            if (const auto* n = std::get_if<int>(&mValues[i]))
                return std::to_string(*n);
        return text(i);
    }
    // A JavaScript number or a numeric text: the text's leading integer when it is not
    // empty, else the integer value.
    int number(size_t i) const
    {
        const std::string s = text(i);
        // The text decides as soon as it is not empty: "12" and "12px" give 12, and "abc" gives 0
        // without trying the integer. An integer argument 12 reads as empty text and so falls
        // through to integer().
        if (!s.empty())
            return static_cast<int>(std::strtol(s.c_str(), nullptr, 10));
        return integer(i);
    }

private:
    const std::vector<CefValue>& mValues;
};

using Action = std::function<void(const CefRefPtr<CefBrowser>&, const Arguments&)>;

// Both links are dereferenced without a check, so the shell must have installed them before the
// first message is dispatched.
kxViewerHostLink& hostLink() { return *kxLinks().host; }
kxWebServiceLink& webServiceLink() { return *kxLinks().webService; }
kxClientState& clientState() { return kxGetClientState(); }

// Called by the rows that start the viewer, open a widget or select another viewing booth model,
// before they do their work. It runs on each such message, so the host has to cope with instances
// that already exist.
void instances() { hostLink().createViewerAndCalibratorInstances(); }

void writeSharedFile(const char* name, const std::string& content)
{
    const std::string path = commonFolders::getSharedSupportPath(name, true);
    ApplicationServices::writeTextFile(path.c_str(), content);
}

void startDesktopViewerRow(const CefRefPtr<CefBrowser>& browser, const Arguments& a)
{
    // The viewer reads its images and keeps its cache below the server it is given: a page
    // names only its own https server.
    const std::string page = browser ? browser->GetMainFrame()->GetURL() : std::string();
    // Comes before every other step, so a refused start has set no client version, hidden no proof
    // list and created no instances. The returned text is both the verdict and the message shown
    // to the user; empty means accepted.
    if (const std::string refused = kxProofServerRefusal(a.text(0), page); !refused.empty()) {
        SystemWidgets::messageBox_Ok("The proof could not be opened", refused);
        return;
    }
    hostLink().setClientVersion(kxClientVersion);
    kxBrowserLink& browserSide = *kxLinks().browser;
    if (browserSide.checkHideProoflistOption())
        browserSide.sendShowMessageToBrowser(false);
    instances();
    fprintf(stderr, "create desktop PID=%x\n", static_cast<unsigned>(getpid()));
    fprintf(stderr, "start param 0:%s\n", a.text(0).c_str());
    fprintf(stderr, "start param 1(str):%s\n", a.text(1).c_str());
    fprintf(stderr, "start param 1(int):%d\n", a.integer(1));
    // Argument 1 goes through number(), so the page may send 57 or "57"; the log lines above show
    // both raw readings, of which one is empty or 0.
    viewerObj.startDesktopViewer(a.text(0), a.number(1), a.text(2), a.text(3), a.text(4));
    viewerObj.mViewerStarted = true;
}

// The flag matters only when the page sends no second argument: viewer_openWidget with just a name
// leaves the held ticket alone, while viewer_openWidgetWithTicket with just a name replaces it
// with empty text.
void openWidgetRow(const CefRefPtr<CefBrowser>& browser, const Arguments& a, bool ticketAlways)
{
    instances();
    const std::string name = a.text(0);
    // Stored before the widget opens, so that it starts out with the new ticket.
    if (ticketAlways || a.size() >= 2)
        clientState().setSecurityTicket(a.text(1));
    // Zeros are the position used if the window centre call leaves them untouched.
    int x = 0, y = 0;
    SimpleHandler::GetClientWindowCenter(browser, x, y);
    ::openWidget(name.c_str(), x, y);
    // A session page that opens a tool window has launched as one that opens the viewer:
    // the launch check must not end the program under the user's widget.
    viewerObj.mViewerStarted = true;
}

// Takes the user name out of an XML answer by plain text search: the start of the username
// element, the next closing bracket, then the next opening bracket. Attributes are skipped that
// way, and an element holding user1 stores "user1". Entities are not decoded. If one of the three
// marks is missing, the stored name stays as it was.
void setLoggedInUsernameRow(const Arguments& a)
{
    const std::string xml = a.text(0);
    const size_t element = xml.find("<username");
    if (element != std::string::npos) {
        const size_t open = xml.find('>', element);
        if (open != std::string::npos) {
            const size_t close = xml.find('<', open + 1);
            if (close != std::string::npos)
                clientState().setLoggedInUsername(xml.substr(open + 1, close - open - 1));
        }
    }
    // Stands outside the checks on purpose: the web service calls run as a chain, and an answer
    // without a name must still start the next one or the chain would stop here.
    webServiceLink().startNextLinkedCall();
}

void selectViewBoothModelRow(const Arguments& a)
{
    const std::string model = a.text(0);
    const bool initialise = a.boolean(1);
    // A model that is already selected skips the selection but still confirms it, since the page
    // waits either way. A failed selection returns before the file is written, so "ok" is never
    // left for a model that was not selected.
    if (!viewerObj.isSelectedViewboothSameAs(model)) {
        instances();
        if (!viewerObj.selectViewBoothModel(model, initialise))
            return;
    }
    // The page side waits for this file to confirm the selection.
    writeSharedFile("ViewBooth.txt", "ok");
}

// Queues widget data through a flat receiver taking one text.
Action textTo(void (*receiver)(const char*))
{
    // The text is a temporary that ends with the call, so the receiver must copy it if it queues
    // it. Capturing the plain function pointer by value lets the action live as long as the table.
    return [receiver](const CefRefPtr<CefBrowser>&, const Arguments& a) { receiver(a.text(0).c_str()); };
}

// Queues an answer to a widget request: the answer and the request's tag, when the page
// hands one back.
Action answerTo(void (*receiver)(const char*, const char*))
{
    return [receiver](const CefRefPtr<CefBrowser>&, const Arguments& a) {
        // Kept in a named variable so that its characters stay valid during the call. An empty or
        // missing tag is passed as null, which tells the receiver that the page handed none back.
        const std::string tag = a.text(1);
        receiver(a.text(0).c_str(), tag.empty() ? nullptr : tag.c_str());
    };
}

Action call(void (*receiver)())
{
    return [receiver](const CefRefPtr<CefBrowser>&, const Arguments&) { receiver(); };
}

// Holds one row for each message name. It is a vector so that kxNativeDispatchNames can list the
// rows in the order written here, while lookups go through dispatchIndex. The index stores
// pointers to these actions, so the table must not change once it is built.
const std::vector<std::pair<std::string, Action>>& dispatchTable()
{
    using B = const CefRefPtr<CefBrowser>&;
    using A = const Arguments&;
    static const std::vector<std::pair<std::string, Action>> table = {
        {"viewer_openProof",
         [](B, A a) {
             // Composes script text, so each argument is made harmless to the syntax: the first
             // two pass through number() and can only become decimal integers, and the third is
             // turned into a quoted literal. Arguments "12" and 3 give a call that begins with
             // 12,3.
             const std::string program = "startDesktopViewerDirectWithTicket(" + std::to_string(a.number(0)) + "," +
                                         std::to_string(a.number(1)) + "," + kxJSStringLiteral(a.text(2)) + ");";
             kxLinks().browser->executeJavaScript(program);
         }},
        {"viewer_startDesktopViewer", startDesktopViewerRow},
        {"viewer_terminateDesktopViewer", [](B, A) { viewerObj.terminateDesktopViewer(); }},
        {"viewer_updateProofCallback", textTo(::updateProofCallback)},
        {"viewer_updateNotesCallback", textTo(::updateNotesCallback)},
        {"viewer_webServiceFailed", [](B, A a) { ::webServiceFailed(a.text(0).c_str(), a.text(1).c_str()); }},
        {"viewer_newNoteAddedCallback",
         [](B, A a) {
             fprintf(stderr, "PID=%x\n", static_cast<unsigned>(getpid()));
             ::newNoteAddedCallback(a.integer(0));
         }},
        {"viewer_loginStatusCallback", [](B, A a) { viewerObj.loginStatusCallback(a.text(0)); }},
        {"viewer_setImageLockedCallback", [](B, A a) { viewerObj.setImageLockedCallback(a.boolean(0)); }},
        {"viewer_calculateSignoffCallback",
         [](B, A a) {
             // Takes as many entries as the page sent. One that is not text becomes an empty entry
             // rather than being dropped, so the positions still match the page's list; no
             // arguments give an empty list.
             std::vector<std::string> statuses;
             for (size_t i = 0; i < a.size(); ++i)
                 statuses.push_back(a.text(i));
             viewerObj.calculateSignoffCallback(statuses);
         }},
        {"viewer_getProofDataReturned", [](B, A a) { webServiceLink().wsGetProofDataReturned(a.textOrNumber(0)); }},
        {"viewer_spotsUpdatedCallback", [](B, A) { viewerObj.spotsUpdatedCallback(); }},
        {"viewer_colorLibUpdatedReturn", [](B, A) { viewerObj.colorLibUpdatedReturn(); }},
        {"viewer_profileChunkUploaded", [](B, A a) { viewerObj.profileChunkUploaded(a.integer(0)); }},
        {"viewer_colorFileChunkUploaded", [](B, A a) { viewerObj.colorFileChunkUploaded(a.integer(0)); }},
        {"viewer_colorFileUploadCompleted", [](B, A) { viewerObj.colorFileUploadCompleted(); }},
        {"viewer_substrateFileChunkUploaded", [](B, A a) { viewerObj.substrateFileChunkUploaded(a.integer(0)); }},
        {"viewer_substrateFileUploadCompleted", [](B, A) { viewerObj.substrateFileUploadCompleted(); }},
        // The client ends the upload only when one of that kind is in progress.
        {"viewer_profileUploadFailed", [](B, A) { webServiceLink().wsProfileUploadFailed(); }},
        {"viewer_colorFileUploadFailed", [](B, A) { webServiceLink().wsColorFileUploadFailed(); }},
        {"viewer_substrateFileUploadFailed", [](B, A) { webServiceLink().wsSubstrateFileUploadFailed(); }},
        {"viewer_profileIDCreated", [](B, A a) { viewerObj.profileIDCreated(a.integer(0)); }},
        {"viewer_profileIDReturned", [](B, A a) { viewerObj.profileIDReturned(a.integer(0)); }},
        {"viewer_download4PrintURLReady", [](B, A a) { viewerObj.download4PrintURLReady(a.text(0)); }},
        {"viewer_notifyCloseProof", [](B, A) { viewerObj.notifyCloseProof(); }},
        {"viewer_calibrationProcessStatusCallback",
         [](B, A a) { viewerObj.calibrationProcessStatusCallback(a.text(0)); }},
        {"viewer_viewboothSelectedCallback", [](B, A a) { viewerObj.viewboothSelectedCallback(a.boolean(0)); }},
        {"viewer_calibrationPluginVersionCallback",
         [](B, A a) { viewerObj.calibrationPluginVersionCallback(a.text(0)); }},
        {"viewer_sensorPluginsFromCalibrator", [](B, A) { viewerObj.setSensorPlugins(viewerObj.sensorPlugins()); }},
        {"viewer_displayPluginsFromCalibrator", [](B, A) { viewerObj.setDisplayPlugins(viewerObj.displayPlugins()); }},
        {"viewer_openWidget", [](B b, A a) { openWidgetRow(b, a, false); }},
        {"viewer_openWidgetWithTicket", [](B b, A a) { openWidgetRow(b, a, true); }},
        {"profilesListWidget_getAsyncDataReturn", answerTo(::profilesListWidget_getAsyncDataReturn)},
        {"profilesListWidget_getAsyncServerPrefsDataReturn",
         answerTo(::profilesListWidget_getAsyncServerPrefsDataReturn)},
        {"profilesListWidget_assignSelectedProfilesToCompanyReturn",
         call(::profilesListWidget_assignSelectedProfilesToCompanyReturn)},
        {"profilesListWidget_unAssignSelectedProfilesFromCompanyReturn",
         call(::profilesListWidget_unAssignSelectedProfilesFromCompanyReturn)},
        {"profilesListWidget_removeSelectedProfilesFromServerReturn",
         call(::profilesListWidget_removeSelectedProfilesFromServerReturn)},
        {"colorsWidget_getAsyncDataReturn", answerTo(::colorsWidget_getAsyncDataReturn)},
        {"papersWidget_getAsyncDataReturn", answerTo(::papersWidget_getAsyncDataReturn)},
        {"whitePointWidget_getAsyncDataReturn", answerTo(::whitePointWidget_getAsyncDataReturn)},
        {"colorsWidget_getAsyncServerPrefsDataReturn",
         [](B, A a) {
             // Unlike the rows built with answerTo, this one passes the answer on as Base64, so
             // its receiver gets encoded text while the tag stays plain. The encoded string is a
             // temporary that lasts until the receiver returns.
             const std::string tag = a.text(1);
             ::colorsWidget_getAsyncServerPrefsDataReturn(Base64::encode(a.text(0)).c_str(),
                                                          tag.empty() ? nullptr : tag.c_str());
         }},
        {"papersWidget_getAsyncServerPrefsDataReturn",
         [](B, A a) {
             // The same form as the colours row above: encoded answer, plain tag, null for no tag.
             const std::string tag = a.text(1);
             ::papersWidget_getAsyncServerPrefsDataReturn(Base64::encode(a.text(0)).c_str(),
                                                          tag.empty() ? nullptr : tag.c_str());
         }},
        {"displaysWidget_getAsyncServerPrefsDataReturn", answerTo(::displaysWidget_getAsyncServerPrefsDataReturn)},
        {"colorsWidget_colorLibUpdatedReturn", call(::colorsWidget_colorLibUpdatedReturn)},
        {"colorsWidget_paperLibUpdatedReturn", call(::colorsWidget_paperLibUpdatedReturn)},
        {"colorsWidget_getProofFoldersXMLReturn", textTo(::getProofFoldersXMLReturn)},
        {"widget_getHostURLReturn",
         [](B, A a) {
             // The answer is stored before the next linked call starts, because that call may
             // already read it. The webservice rows below that store a value keep the same order,
             // and each must start the next call itself.
             clientState().setHostURL(a.text(0));
             webServiceLink().startNextLinkedCall();
         }},
        {"webservice_loadWSDLReturned", [](B, A) { webServiceLink().loadWSDLReturned(); }},
        {"webservice_setServerAdministrator",
         [](B, A a) {
             // A missing or non-boolean argument reads as false, so a malformed answer never
             // grants the administrator flag. The company row below behaves alike.
             clientState().setServerAdministrator(a.boolean(0));
             webServiceLink().startNextLinkedCall();
         }},
        {"webservice_setCompanyAdministrator",
         [](B, A a) {
             clientState().setCompanyAdministrator(a.boolean(0));
             webServiceLink().startNextLinkedCall();
         }},
        {"webservice_getServerVersion",
         [](B, A a) {
             webServiceLink().setServerVersion(a.text(0));
             webServiceLink().startNextLinkedCall();
         }},
        {"webservice_setLoggedInUsername", [](B, A a) { setLoggedInUsernameRow(a); }},
        {"webservice_setLoggedInUserCompany",
         [](B, A a) {
             // Read with integer(), so a company number sent as text would be stored as 0.
             clientState().setLoggedInUserCompany(a.integer(0));
             webServiceLink().startNextLinkedCall();
         }},
        {"webservice_serverPrefsReceived", textTo(::webservice_serverPrefsReceived)},
        {"webservice_companyPrintProcessesReceived", textTo(::webservice_companyPrintProcessesReceived)},
        {"webservice_getCompaniesCallback",
         [](B, A a) { ::webservice_companiesReceived(a.text(0).c_str(), a.text(1).c_str()); }},
        {"webservice_getColorLABValueCallback",
         [](B, A a) { ::webservice_colorLABValueReceived(a.text(0).c_str(), a.text(1).c_str()); }},
        {"calibrator_selectViewBoothHardcopyMode", [](B, A a) { viewerObj.selectViewBoothHardcopyMode(a.boolean(0)); }},
        {"calibrator_selectViewBoothIlluminant", [](B, A a) { viewerObj.selectViewBoothIlluminant(a.text(0)); }},
        {"calibrator_setViewBoothEnvironmentalOffset",
         [](B, A a) {
             // Read once, so the file and the facade get the same offset. A missing argument gives
             // 0, which is written and applied like any other value.
             const int offset = a.integer(0);
             writeSharedFile("ViewBoothOffset.txt", uiUtils::int2String(offset));
             viewerObj.setViewBoothEnvironmentalOffset(offset);
         }},
        {"calibrator_setViewBoothCurrentCode", [](B, A a) { viewerObj.setViewBoothCurrentCode(a.integer(0)); }},
        {"calibrator_selectViewBoothModel", [](B, A a) { selectViewBoothModelRow(a); }},
        {"calibrator_turnViewBoothOn", [](B, A) { viewerObj.turnViewBoothOn(); }},
        {"calibrator_turnViewBoothOff", [](B, A) { viewerObj.turnViewBoothOff(); }},
    };
    return table;
}

// Finds an action by name without walking the table. It points into the table instead of copying
// the actions, which holds because the table is static and constant.
const std::unordered_map<std::string, const Action*>& dispatchIndex()
{
    // Built on the first lookup, which also builds the table first, so neither depends on the
    // order in which global objects are initialised.
    static const std::unordered_map<std::string, const Action*> index = [] {
        // If a name stood in the table twice, emplace would keep the first row and the later one
        // would never run, though kxNativeDispatchNames would list both.
        std::unordered_map<std::string, const Action*> m;
        for (const auto& [name, action] : dispatchTable())
            m.emplace(name, &action);
        return m;
    }();
    return index;
}

} // namespace

std::vector<std::string> kxNativeDispatchNames()
{
    std::vector<std::string> names;
    // Reads the table and not the index, whose hash order is unspecified.
    for (const auto& row : dispatchTable())
        names.push_back(row.first);
    return names;
}

// Looks up the message name and runs its row at once on the calling thread. True means that a row
// was found and run, not that its work succeeded: a start refused by the server check still
// answers true. False means no message or an unknown name, and then nothing has been done. The
// sending process is not considered.
bool indirectV8Handler_Execute(CefRefPtr<CefBrowser> browser, CefProcessId, CefRefPtr<CefProcessMessage> message)
{
    if (!message)
        return false;
    const auto& index = dispatchIndex();
    auto it = index.find(message->GetName());
    if (it == index.end())
        return false;
    (*it->second)(browser, Arguments(message->GetArgumentList()));
    return true;
}
