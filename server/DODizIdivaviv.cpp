// Web-service calls composed as page programs, the client's state, the proof-XML fetch,
// the linked start-up calls and the two-phase server-preferences update.
#include "server/DODizIdivaviv.h"

#include "foundation/Base64.h"
#include "server/qorProofXml.h"
#include "server/qorServerPrefs.h"

#include <cstdlib>

// ---- webServiceCall ---------------------------------------------------------------------

webServiceCall::webServiceCall(std::shared_ptr<qorServiceInstance> inst, const std::string& name,
                               const std::string& success, const std::string& failure, bool flag)
    : successScript(success), failureScript(failure), instance(std::move(inst)), serviceName(name), proxyFlag(flag)
{}

// Names and values are two lists matched by index, so each add method pushes to both. An unquoted
// value enters the program as a JavaScript expression, which is how wsSendEmail passes a variable.
void webServiceCall::addArgument(const std::string& name, const std::string& value, bool isQuoted)
{
    argumentNames.push_back(name);
    argumentValues.push_back(isQuoted ? quoted(value) : value);
}

// Digits and a sign need no escaping, so plain quotes do: 42 becomes '42' or stays 42.
void webServiceCall::addIntArgument(const std::string& name, int64_t value, bool isQuoted)
{
    const std::string text = std::to_string(value);
    argumentNames.push_back(name);
    argumentValues.push_back(isQuoted ? "'" + text + "'" : text);
}

void webServiceCall::addBooleanArgument(const std::string& name, bool value)
{
    argumentNames.push_back(name);
    argumentValues.push_back(value ? "true" : "false");
}

// With no ticket in the client's state the bare word `ticket` is sent, which the page resolves as
// a variable of its own when the program runs; a known ticket goes in as a quoted literal.
void webServiceCall::addTicketArgument(const std::string& name)
{
    const std::string ticket = DODizIdivaviv::securityTicket();
    if (ticket.empty())
        addArgument(name, "ticket", false);
    else
        addArgument(name, ticket, true);
}

// Composes the program in the order the page runs it: callback functions, prelude, a test that the
// proxy has the operation, then the call. For "version" with both scripts and no arguments the
// call reads proxy.version({},true,version_success,version_failure);
std::string webServiceCall::program() const
{
    const std::string& n = serviceName;
    std::string p;
    // An empty script defines no function, and the call below then passes null in its place. The
    // two tests must stay in step, or the call would name a function that does not exist.
    if (!successScript.empty())
        p += "function " + n + "_success(res, xml, text, _proxy) { \n" + successScript + ";\n}\n";
    if (!failureScript.empty())
        p += "function " + n + "_failure(res, xml, text, _proxy) { \n" + failureScript + ";\n}\n";
    for (const auto& line : preludeLines)
        p += line;
    // Here the failure script runs inline, outside the _failure function, so it must not depend on
    // the parameters res, xml or text.
    p += "if (proxy." + n + "==undefined) {\n" + failureScript + ";\n}\n";
    p += "proxy." + n + "({";
    for (size_t i = 0; i < argumentNames.size(); ++i) {
        if (i)
            p += ",";
        p += argumentNames[i] + ":" + argumentValues[i];
    }
    p += "},";
    p += proxyFlag ? "true" : "false";
    p += ",";
    p += successScript.empty() ? "null" : n + "_success";
    p += ",";
    p += failureScript.empty() ? "null" : n + "_failure";
    p += ");\n";
    // The function scope keeps the variables of the prelude, and the callbacks with them, out of
    // the page's globals.
    if (!preludeLines.empty())
        p = "(function () {\n" + p + "})();\n";
    return p;
}

// Returns a script meant as a failure script: it tests for the page's function first, so a page
// without it does nothing. The closing semicolon is left out because program() adds one.
std::string webServiceCall::viewerFailureReport(const std::string& operation, const std::string& subject)
{
    return "if (typeof window.viewer_webServiceFailed=='function') window.viewer_webServiceFailed(" +
           quoted(operation) + "," + quoted(subject) + ")";
}

// Without an instance there is no page to run the program, and the call is dropped silently.
void webServiceCall::executeWebService() const
{
    if (instance)
        instance->callJavaScriptV6(program());
}

// ---- small records ----------------------------------------------------------------------

std::string pendingWidget::asyncName() const
{
    // The two narrowed widgets use the data of the full ones. Only the data request gets this
    // name; sStartWidget still gets the name the widget was opened with.
    if (name == "papersOnly")
        return "papers";
    if (name == "colorsOnly")
        return "colors";
    return name;
}

// Reads the action name and the XML from this record, so both must be set before the call. The
// action is queued with the instance, not run here.
void getProof::invokeCallback(const std::shared_ptr<qorServiceInstance>& instance)
{
    if (instance)
        instance->addDelayedAction(makeDelayedActionString(), "");
}

// Base64 keeps the quotes, commas and brackets of the XML out of the action's own syntax: the
// action "show" with <a/> becomes show(PGEvPg==).
std::string getProof::makeDelayedActionString() const { return actionName + "(" + Base64::encode(xml) + ")"; }

// Shares ownership of the widget, so the widget lives at least as long as a call for it waits or
// runs. `kind` selects the one request that run() makes.
asyncCallThread::asyncCallThread(std::shared_ptr<floatingWidget> w, int k) : widget(std::move(w)), kind(k)
{
    setId("asyncCallThread");
}

// Makes one request and ends without waiting for the answer. For kinds 0 to 5 it is the setter
// receiving the answer that starts the next call; kind 6, the last one queued, fetches the
// widget's data.
void* asyncCallThread::run()
{
    switch (kind) {
    case 0: DODizIdivaviv::wsGetHostURL_linked(); break;
    case 1: DODizIdivaviv::wsGetServerVersion_linked(); break;
    case 2: DODizIdivaviv::wsGetLoggedInUsername_linked(); break;
    case 3: DODizIdivaviv::wsGetLoggedInUserCompany_linked(); break;
    case 4: DODizIdivaviv::wsCheckServerAdministrator_linked(); break;
    case 5: DODizIdivaviv::wsCheckCompanyAdministrator_linked(); break;
    case 6:
        if (widget && DODizIdivaviv::sGetAsyncData)
            DODizIdivaviv::sGetAsyncData(widget, true);
        break;
    default: break;
    }
    destroy();
    // The object must come from new and must not be touched by its starter any more. Nothing after
    // this line may use a member.
    delete this;
    return nullptr;
}

// ---- state ------------------------------------------------------------------------------

std::shared_ptr<qorServiceInstance> DODizIdivaviv::vi;
// The client's own preferences, made by serverPrefs() only when the viewer supplies none.
std::unique_ptr<qorServerPrefs> DODizIdivaviv::mServerPrefs;
// Tags and contents of the update under way, matched by index. wsUpdateServerQueryPhase stores
// them and wsUpdateServerInjectPhase reads them once the server's document has arrived.
std::vector<std::string> DODizIdivaviv::mPendingTags;
std::vector<std::string> DODizIdivaviv::mPendingTagsData;
// The widget asked for by openWidget, kept until the service description is loaded.
pendingWidget DODizIdivaviv::mPendingWidget;
bool DODizIdivaviv::mWSDLinitialized = false;
std::string DODizIdivaviv::mServerVersion = "00000";
getProof DODizIdivaviv::mGetProofData;
uploadProfile DODizIdivaviv::mProfileUpload;
uploadColorFile DODizIdivaviv::mColorUpload;
uploadSubstrateFile DODizIdivaviv::mSubstrateUpload;
qorMutex DODizIdivaviv::mMutex{""};
// Start-up calls not yet started, owned by the queue and guarded by mMutex in each method that
// touches it.
std::deque<std::unique_ptr<asyncCallThread>> DODizIdivaviv::mLinkedCalls;

// This hook and the two below are null until something installs them, so each is tested before it
// is called.
std::shared_ptr<floatingWidget> (*DODizIdivaviv::sStartWidget)(const std::shared_ptr<qorServiceInstance>&,
                                                               const std::string&, int, int) = nullptr;
void (*DODizIdivaviv::sGetAsyncData)(const std::shared_ptr<floatingWidget>&, bool) = nullptr;
void (*DODizIdivaviv::sServerVersionChanged)(const std::string&) = nullptr;

namespace {

// The proof model's session values go straight into the client's state.
class clientSessionHooks : public qorProofSessionValues {
public:
    void setServerVersion(const std::string& version) override
    {
        qorProofSessionValues::setServerVersion(version);
        // Goes through DODizIdivaviv so that the build number is cut out of the text and the
        // change reported, just as for a version the server returns.
        DODizIdivaviv::setServerVersion(version);
    }
    void setSecurityTicket(const std::string& ticket) override
    {
        qorProofSessionValues::setSecurityTicket(ticket);
        kxGetClientState().setSecurityTicket(ticket);
    }
    void setServerAdministrator(bool flag) override
    {
        qorProofSessionValues::setServerAdministrator(flag);
        // Writes to the client's state directly. DODizIdivaviv::setServerAdministrator would also
        // start the next linked call, although no linked call has been answered here; the company
        // flag below follows the same rule.
        kxGetClientState().setServerAdministrator(flag);
    }
    void setCompanyAdministrator(bool flag) override
    {
        qorProofSessionValues::setCompanyAdministrator(flag);
        kxGetClientState().setCompanyAdministrator(flag);
    }
};

// Has static lifetime, so the pointer that initialize() registers stays valid until the program
// ends.
clientSessionHooks gSessionHooks;

} // namespace

qorProofSessionHooks& DODizIdivaviv::sessionHooks() { return gSessionHooks; }

// Binds the client to an instance. The cached preferences and the service-description flag belong
// to the previous instance and are reset; calls waiting in the queue are left alone.
void DODizIdivaviv::initialize(const std::shared_ptr<qorServiceInstance>& instance)
{
    vi = instance;
    mServerPrefs.reset();
    mWSDLinitialized = false;
    setProofSessionHooks(&gSessionHooks);
}

// ---- service description and widgets ----------------------------------------------------

void DODizIdivaviv::openWidget(const std::string& name, int x, int y)
{
    // The name and position have to outlast this call: the widget is started only in
    // loadWSDLReturned, after the page has loaded the service description.
    mPendingWidget = pendingWidget{name, x, y};
    loadWSDL();
}

void DODizIdivaviv::loadWSDL()
{
    if (vi)
        vi->callJavaScriptV6("loadWSDLFile(window.webservice_loadWSDLReturned)");
}

// Second half of openWidget. Without a hook, or when the hook returns no widget, nothing is
// requested and the pending name is kept.
void DODizIdivaviv::loadWSDLReturned()
{
    mWSDLinitialized = true;
    std::shared_ptr<floatingWidget> widget;
    if (sStartWidget)
        widget = sStartWidget(vi, mPendingWidget.name, mPendingWidget.x, mPendingWidget.y);
    if (widget) {
        // The name is read here, so it can be cleared only afterwards.
        wsGetCompanies(mPendingWidget.asyncName());
        mPendingWidget.name.clear();
    }
}

// The target name is written into the success script, so the answer comes back to the page
// together with the widget data it was asked for.
void DODizIdivaviv::wsGetCompanies(const std::string& target)
{
    webServiceCall call(vi, "S_APIGetCompanies",
                        "window.webservice_getCompaniesCallback(text," + webServiceCall::quoted(target) + ")",
                        "alert('S_APIGetCompanies failed')", true);
    call.addTicketArgument();
    call.executeWebService();
}

// ---- proof XML --------------------------------------------------------------------------

void DODizIdivaviv::wsGetProofData(int proofID, const std::string& actionName)
{
    // Remembered so that a failed answer can repeat the same request from wsGetProofDataReturned.
    mGetProofData.proofID = proofID;
    mGetProofData.actionName = actionName;
    // Four failures ask again; the fifth in a row alerts and asks no more.
    const std::string failure =
        mGetProofData.retryCount > 3 ? "alert('get proof data failed')" : "window.viewer_getProofDataReturned(0)";
    // Raised after the failure script was chosen: requests made with a count of 0 to 3 get the
    // script that asks again, the one made with 4 gets the alert.
    ++mGetProofData.retryCount;
    webServiceCall call(vi, "S_APIGetCompleteProofXMLString", "window.viewer_getProofDataReturned(res)", failure, true);
    call.addIntArgument("inProofID", proofID, true);
    call.addTicketArgument();
    call.executeWebService();
}

// Receives the answer or the "0" that stands for a failure. A failure repeats the request, an
// answer becomes a delayed action of the instance.
void DODizIdivaviv::wsGetProofDataReturned(const std::string& answer)
{
    if (answer == "0") {
        wsGetProofData(mGetProofData.proofID, mGetProofData.actionName);
        return;
    }
    // A good answer ends the row of failures, so the next request has its full number of retries
    // again.
    mGetProofData.retryCount = 0;
    // Must be stored before invokeCallback, which encodes this member into the action.
    mGetProofData.xml = answer;
    mGetProofData.invokeCallback(vi);
}

// ---- linked calls -----------------------------------------------------------------------

void DODizIdivaviv::wsCheckServerAdministrator_linked()
{
    // Failure reports false instead of staying silent: the queue of linked calls advances only
    // when an answer arrives. The other linked requests report their failures for the same reason.
    webServiceCall call(vi, "S_IsValidServerAdminTicket", "window.webservice_setServerAdministrator(true)",
                        "window.webservice_setServerAdministrator(false)", true);
    call.addTicketArgument("adminSecurityTicket");
    call.executeWebService();
}

void DODizIdivaviv::wsCheckCompanyAdministrator_linked()
{
    webServiceCall call(vi, "S_IsValidCompanyAdminTicket", "window.webservice_setCompanyAdministrator(true)",
                        "window.webservice_setCompanyAdministrator(false)", true);
    call.addTicketArgument("adminSecurityTicket");
    call.executeWebService();
}

void DODizIdivaviv::wsGetLoggedInUsername_linked()
{
    // Passes the whole answer as text, because the name is picked out of its XML in
    // setLoggedInUsername; the 0 of a failure is no XML and leaves the name unchanged.
    webServiceCall call(vi, "S_APIAuthenticateTicket", "window.webservice_setLoggedInUsername(text)",
                        "window.webservice_setLoggedInUsername(0)", true);
    call.addTicketArgument();
    call.executeWebService();
}

void DODizIdivaviv::wsGetLoggedInUserCompany_linked()
{
    webServiceCall call(vi, "S_APIGetCompanyIdFromTicket", "window.webservice_setLoggedInUserCompany(res)",
                        "window.webservice_setLoggedInUserCompany(0)", true);
    call.addTicketArgument();
    call.executeWebService();
}

// Asks the page itself, not the web service. The line break after the host expression has to stay:
// the statement has no semicolon, and JavaScript ends it at that break.
void DODizIdivaviv::wsGetHostURL_linked()
{
    // Its own function scope: the page may have a global named host.
    if (vi)
        vi->callJavaScriptV6("(function () {\n"
                             "var host = window.location.protocol+'//'+window.location.host\n"
                             "window.widget_getHostURLReturn(host);\n"
                             "})();\n");
}

// Needs no ticket, so the program calls the operation with an empty argument object.
void DODizIdivaviv::wsGetServerVersion_linked()
{
    webServiceCall call(vi, "version", "window.webservice_getServerVersion(res)",
                        "window.webservice_getServerVersion(0)", true);
    call.executeWebService();
}

// Takes ownership of the object, which must come from new; null is ignored. Nothing runs until
// startNextLinkedCall.
void DODizIdivaviv::addLinkedCall(asyncCallThread* linked)
{
    if (!linked)
        return;
    qorMutexLocker hold(mMutex, false, "addLinkedCall");
    mLinkedCalls.emplace_back(linked);
}

// Takes one call from the front of the queue and starts it. The chain is kept up by the answer
// setters, each of which calls this again, so the requests are made one after another; with an
// empty queue it simply ends.
void DODizIdivaviv::startNextLinkedCall()
{
    std::unique_ptr<asyncCallThread> next;
    {
        // The lock covers only the removal. The thread is started outside it, so its work never
        // has to wait for this method to let go of the queue.
        qorMutexLocker hold(mMutex, false, "startNextLinkedCall");
        if (!mLinkedCalls.empty()) {
            next = std::move(mLinkedCalls.front());
            mLinkedCalls.pop_front();
        }
    }
    if (!next)
        return;
    // From here the thread owns itself and deletes itself at the end of its run.
    asyncCallThread* started = next.release();
    // A thread that did not start never reaches the delete at the end of run(), so it is freed
    // here.
    if (!started->start())
        delete started;
}

size_t DODizIdivaviv::linkedCallsWaiting()
{
    qorMutexLocker hold(mMutex, false, "linkedCallsWaiting");
    return mLinkedCalls.size();
}

// Queues all kinds before starting the first, so that an early answer finds the next call waiting.
// A new kind needs a case in run(), a higher bound here and an answer setter that calls
// startNextLinkedCall.
void DODizIdivaviv::startLinkedCalls(const std::shared_ptr<floatingWidget>& widget)
{
    for (int kind = 0; kind <= 6; ++kind)
        addLinkedCall(new asyncCallThread(widget, kind));
    startNextLinkedCall();
}

// Removes the calls still waiting for the widget, compared by address. A call already started has
// left the queue and is not affected.
void DODizIdivaviv::dropLinkedCalls(const floatingWidget* widget)
{
    qorMutexLocker hold(mMutex, false, "dropLinkedCalls");
    std::erase_if(mLinkedCalls, [widget](const auto& call) { return call && call->widget.get() == widget; });
}

// Stores the value first and then moves the queue, so the next call already finds it in the
// client's state. The other answer setters keep this order.
void DODizIdivaviv::setHostURL(const std::string& host)
{
    kxGetClientState().setHostURL(host);
    startNextLinkedCall();
}

void DODizIdivaviv::setServerAdministrator(bool flag)
{
    kxGetClientState().setServerAdministrator(flag);
    startNextLinkedCall();
}

void DODizIdivaviv::setCompanyAdministrator(bool flag)
{
    kxGetClientState().setCompanyAdministrator(flag);
    startNextLinkedCall();
}

// The entry for the answer of the linked call. The session hook uses setServerVersion directly,
// which leaves the queue alone.
void DODizIdivaviv::serverVersionReturned(const std::string& version)
{
    setServerVersion(version);
    startNextLinkedCall();
}

void DODizIdivaviv::setLoggedInUsername(const std::string& xml)
{
    // The first <username> element of the answer, read by the XML parser; an answer that
    // is not well-formed (a failure, a cut text) leaves the name as it was.
    myXmlDoc doc;
    // An empty or oversized answer is never parsed and leaves mDoc null. The parser's messages are
    // switched off because an answer that is not XML is an expected case.
    if (!xml.empty() && xml.size() <= proofXml::kMaxDocumentBytes)
        doc.mDoc = readOutsideXml(xml.data(), xml.size(), "UTF-8",
                                  kXmlParseStrictOptions | XML_PARSE_NOERROR | XML_PARSE_NOWARNING, "login answer");
    if (doc.mDoc) {
        // An explicit stack takes the place of recursion, so the depth of the answer does not use
        // up the thread's call stack.
        std::vector<xmlNodePtr> pending{xmlDocGetRootElement(doc.mDoc)};
        while (!pending.empty()) {
            xmlNodePtr node = pending.back();
            pending.pop_back();
            if (!node)
                continue;
            std::string name;
            if (proofXml::getStringContent(name, node, "username")) {
                kxGetClientState().setLoggedInUsername(name);
                break;
            }
            std::vector<xmlNodePtr> children;
            for (xmlNodePtr child = node->children; child; child = child->next)
                if (child->type == XML_ELEMENT_NODE)
                    children.push_back(child);
            // Pushed in reverse, so that the first child is on top and the walk follows document
            // order: for <a><b/><c/></a>, c is pushed before b, and b with all its descendants is
            // visited before c.
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
    }
    // Reached whether or not a name was found; otherwise one bad answer would stop the remaining
    // start-up calls.
    startNextLinkedCall();
}

void DODizIdivaviv::setLoggedInUserCompany(int company)
{
    kxGetClientState().setLoggedInUserCompany(company);
    startNextLinkedCall();
}

// Keeps just the build when the text has one: in "3.1 (build 7B123)" the mark is at 4, the build
// starts at 11 and the last bracket is at 16, which leaves "7B123". Text without the mark is kept
// whole.
void DODizIdivaviv::setServerVersion(const std::string& version)
{
    const std::string build = "(build ";
    const size_t at = version.find(build);
    if (at == std::string::npos) {
        mServerVersion = version;
    } else {
        const size_t close = version.rfind(')');
        const size_t from = at + build.size();
        // The mark is there but no bracket closes it, so a fixed build takes the place of the
        // unreadable one. Without this test close - from would wrap around.
        if (close == std::string::npos || close < from)
            mServerVersion = "7A000";
        else
            mServerVersion = version.substr(from, close - from);
    }
    // Called for each version set, also when it equals the one before.
    if (sServerVersionChanged)
        sServerVersionChanged(mServerVersion);
}

// ---- server preferences -----------------------------------------------------------------

qorServerPrefs* DODizIdivaviv::serverPrefs()
{
    // The viewer's preferences take precedence and are asked for anew each time; the client's own
    // object is made at the first need. The result is therefore never null, and the caller does
    // not own it.
    if (vi)
        if (qorServerPrefs* prefs = vi->serverPrefsFromViewer())
            return prefs;
    if (!mServerPrefs)
        mServerPrefs = std::make_unique<qorServerPrefs>();
    return mServerPrefs.get();
}

std::map<std::string, std::string>& DODizIdivaviv::getColorSortedMap() { return serverPrefs()->colorSortMap; }

void DODizIdivaviv::wsUpdateColorSortedList(const std::string& listName, const std::string& sort)
{
    auto& map = getColorSortedMap();
    // The map is changed before it is turned into text, so the upload holds the whole map with the
    // new entry, not the entry alone.
    map[listName] = sort;
    wsUpdateServerQueryPhase({"colorSortMap"}, {serverPrefs()->colorSortMapToUpload()}, true);
}

void DODizIdivaviv::wsUpdatePrintProcesses()
{
    wsUpdateServerQueryPhase({"defaultProcessesV6"}, {serverPrefs()->printProcessesToUpload()}, true);
}

void DODizIdivaviv::wsUpdateServerQueryPhase(const std::vector<std::string>& tags,
                                             const std::vector<std::string>& contents, bool)
{
    // Parked for the inject phase, since the server's document arrives later through the page.
    // Asking for that document first means the change is made in the server's current preferences,
    // not in a copy held here.
    mPendingTags = tags;
    mPendingTagsData = contents;
    webServiceCall call(vi, "S_getServerPrefs", "window.webservice_serverPrefsReceived(res)",
                        "alert('Server prefs query has failed')", true);
    call.addTicketArgument("adminSecurityTicket");
    call.executeWebService();
}

// Writes the parked contents into the server's document and returns the result. A document that
// cannot be parsed, has another root or already holds the contents comes back exactly as given and
// is not sent.
std::string DODizIdivaviv::wsUpdateServerInjectPhase(const std::string& prefsXML, bool sendIfChanged)
{
    // The server's preferences document is edited as a tree: the new contents are text of
    // their element, and nothing else in the document is touched.
    myXmlDoc doc;
    xmlNodePtr rootNode = proofXml::load(doc, prefsXML) ? proofXml::root(doc) : nullptr;
    if (!proofXml::isElement(rootNode, "xmlPrefs"))
        return prefsXML;
    bool changed = false;
    for (size_t i = 0; i < mPendingTags.size(); ++i) {
        const std::string& tag = mPendingTags[i];
        if (tag.empty())
            continue;
        // A tag without a matching content is written as empty text.
        const std::string content = i < mPendingTagsData.size() ? mPendingTagsData[i] : std::string();
        if (tag == "colorSortMap") {
            // Empty leftovers of the map go before the map is written.
            for (xmlNodePtr node = rootNode->children; node;) {
                // Read before the node is freed, because its links are gone afterwards.
                xmlNodePtr next = node->next;
                if (proofXml::isElement(node, tag.c_str()) && !node->children) {
                    xmlUnlinkNode(node);
                    xmlFreeNode(node);
                    changed = true;
                }
                node = next;
            }
        }
        // Uses the first element of that name directly under the root, or adds one at the end when
        // there is none.
        xmlNodePtr element = proofXml::findElement(rootNode->children, tag.c_str());
        if (!element) {
            element = xmlNewChild(rootNode, nullptr, reinterpret_cast<const xmlChar*>(tag.c_str()), nullptr);
            changed = true;
        }
        std::string current;
        proofXml::getStringContent(current, element, tag.c_str());
        // Only a real difference counts as a change, so repeating an update does not upload the
        // document again.
        if (current != content) {
            proofXml::setTextContent(element, content);
            changed = true;
        }
    }
    if (!changed)
        return prefsXML;
    const std::string w = proofXml::serialize(doc, rootNode);
    if (sendIfChanged)
        wsUpdateServerPrefsData(w);
    return w;
}

// Sends the document on one line: tabs and line ends are dropped everywhere, inside element text
// too, so contents must not depend on them.
void DODizIdivaviv::wsUpdateServerPrefsData(const std::string& prefsXML)
{
    std::string flat;
    flat.reserve(prefsXML.size());
    for (char c : prefsXML)
        if (c != '\t' && c != '\n' && c != '\r')
            flat += c;
    // With both scripts empty the program passes null for both callbacks, so neither success nor
    // failure of the upload is reported.
    webServiceCall call(vi, "S_updateServerPrefs", "", "", true);
    call.addArgument("newPrefsXML", flat, true);
    call.addTicketArgument("adminSecurityTicket");
    call.executeWebService();
}

// ---- other operations -------------------------------------------------------------------

void DODizIdivaviv::wsGetColorLABValue(const std::string& target, const std::string& libraryPath,
                                       const std::string& colorName)
{
    // The info panel asks with an empty context and waits for the answer with its papers
    // combo: a failure reaches it as the viewer's failure report, which ends that wait.
    // The widgets' requests keep their alert.
    const std::string failure = target.empty() ? webServiceCall::viewerFailureReport("S_APIGetColorLAB", "")
                                               : std::string("alert('S_APIGetColorLAB failed')");
    // The target travels through the success script, so the page can tell which requester the
    // color values belong to.
    webServiceCall call(vi, "S_APIGetColorLAB",
                        "window.webservice_getColorLABValueCallback(res," + webServiceCall::quoted(target) + ")",
                        failure, true);
    call.addArgument("libraryPath", libraryPath, true);
    call.addArgument("colorName", colorName, true);
    call.addTicketArgument();
    call.executeWebService();
}

void DODizIdivaviv::wsSendEmail(const std::string& recipients, int proofID, int proofImageID,
                                const std::string& subject, const std::string& body)
{
    // The mail is sent as HTML, where a plain line end would not show: "a\nb" becomes "a<br>b".
    // Other characters are passed on as they are.
    std::string html;
    for (char c : body) {
        if (c == '\n')
            html += "<br>";
        else
            html += c;
    }
    webServiceCall call(vi, "S_APISendArbitraryEmailEx", "", "", true);
    // The recipients are split in the page: "a;b" becomes an array of two entries in `users`.
    // Having a prelude also makes program() wrap everything in a function, so these variables stay
    // local.
    call.preludeLines.push_back("var recipients=" + webServiceCall::quoted(recipients) + ";");
    call.preludeLines.push_back("var users = recipients.split(';');");
    // Unquoted on purpose: this is the name of the variable from the prelude, and quotes would
    // send the word itself.
    call.addArgument("recipients", "users", false);
    call.addIntArgument("inProofID", proofID, false);
    call.addIntArgument("inProofImageID", proofImageID, false);
    call.addArgument("subject", subject, true);
    call.addArgument("emailContents", html, true);
    call.addTicketArgument();
    call.executeWebService();
}
