// The proof-server client: web-service calls composed as JavaScript programs that the
// page runs, the process-wide client state, the linked start-up calls and the chunked
// uploads of profiles, colour libraries and substrates.
#pragma once

#include "foundation/kxJavaScript.h"
#include "foundation/kxThreadedTask.h"
#include "foundation/qorMutex.h"
#include "server/kxClientState.h"
#include "server/qorProofLink.h"
#include "server/qorServiceInstance.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class floatingWidget;
class qorServerPrefs;

// One server call: the operation, its arguments and the scripts run with its answer.
// Built on the stack, sent once, then dropped.
class webServiceCall {
public:
    webServiceCall(std::shared_ptr<qorServiceInstance> instance, const std::string& serviceName,
                   const std::string& successScript, const std::string& failureScript, bool proxyFlag);

    // Quoted: the value is escaped and put between single quotes; otherwise it is taken
    // as a JavaScript expression (a number, true/false, a page variable name).
    void addArgument(const std::string& name, const std::string& value, bool quoted);
    void addIntArgument(const std::string& name, int64_t value, bool quoted);
    void addBooleanArgument(const std::string& name, bool value);
    // The session's ticket, quoted, or the page's own variable `ticket` when none is stored.
    void addTicketArgument(const std::string& name = "securityTicket");

    // The program the page runs. A call with prelude lines runs inside a function of its
    // own, so that the names the prelude declares stay out of the page's globals.
    std::string program() const;
    // Hands the program to the instance's page; the answer comes back through the bridge.
    void executeWebService() const;

    // The text as a JavaScript string literal (kxJSStringLiteral).
    static std::string quoted(const std::string& text) { return kxJSStringLiteral(text); }
    // A failure script that tells the viewer which operation failed and what it was about
    // (window.viewer_webServiceFailed), both as string literals; the viewer shows the user.
    static std::string viewerFailureReport(const std::string& operation, const std::string& subject);

    std::string successScript;
    std::string failureScript;
    std::vector<std::string> preludeLines;
    std::vector<std::string> argumentNames;
    std::vector<std::string> argumentValues;
    std::shared_ptr<qorServiceInstance> instance;
    std::string serviceName;
    bool proxyFlag = true;
};

// The floating widget the page asked for, started once the service description is loaded.
struct pendingWidget {
    std::string name;
    int x = 0;
    int y = 0;
    // The name under which the widget receives asynchronous answers.
    std::string asyncName() const;
};

// The proof-XML fetch in progress.
class getProof {
public:
    virtual ~getProof() = default;
    virtual void invokeCallback(const std::shared_ptr<qorServiceInstance>& instance);
    virtual std::string makeDelayedActionString() const;

    int proofID = 0;
    std::string xml;
    std::string actionName;
    int retryCount = 0;
};

// One linked start-up call, run on a worker thread; the object deletes itself when done.
class asyncCallThread : public kxThreadedTask {
public:
    asyncCallThread(std::shared_ptr<floatingWidget> widget, int kind);
    void* run() override;

    std::shared_ptr<floatingWidget> widget;
    int kind = 0;
};

using uploadProgressCallback = void (*)(const std::shared_ptr<floatingWidget>& widget, int percent);
// Told when an upload stops before it is complete: a chunk could not be read, the server
// refused the profile record, or one of the upload's web-service calls failed.
using uploadFailureCallback = void (*)(const std::shared_ptr<floatingWidget>& widget, const std::string& filePath);
using profileUploadedCallback = void (*)(const std::shared_ptr<floatingWidget>& widget, const std::string& filePath,
                                         int profileID, const std::string& md5Hex);
using fileUploadedCallback = void (*)(const std::shared_ptr<floatingWidget>& widget, const std::string& filePath);

// One upload of a file in chunks of Base64 text.
class uploadFile {
public:
    static constexpr int kChunkSize = 2560000;

    virtual ~uploadFile() = default;
    // Opens the file and prepares the chunks; false (nothing else changed) for a file that
    // cannot be opened, is empty, or is 2 GiB or larger.
    virtual bool setFilePath(const std::string& path);
    virtual void invokeCallback() {}

    // The Base64 text of chunk currentChunk; empty when the file cannot be read any more
    // (the upload then stops).
    std::string nextChunk();
    // Counts an acknowledged chunk and reports progress; true while chunks remain.
    bool chunkUploaded(bool finishOnLast);
    void releaseWidget() { widget.reset(); }
    // Ends an upload that went through: its completion is called, then the widget let go.
    void finish();
    // Ends an upload that cannot go on, tells the widget and lets it go.
    void fail();

    // The digest service (the foundation's MD5 of a file); replaceable for tests.
    static std::string (*sDigestFor)(const std::string& value, bool isAFile);

    std::shared_ptr<floatingWidget> widget;
    std::string filePath;
    int currentChunk = 0;
    int chunkCount = 0;
    int chunkSize = kChunkSize;
    int fileSize = 0;
    std::string md5Hex;
    bool inProgress = false;
    uploadProgressCallback progressCallback = nullptr;
    uploadFailureCallback failureCallback = nullptr;
};

class uploadProfile : public uploadFile {
public:
    // As the base, and refuses a file whose MD5 digest cannot be computed.
    bool setFilePath(const std::string& path) override;
    void invokeCallback() override;
    // False for -1 (the server refused the record): message box, the upload ends.
    bool setReturnedID(int id);

    int profileID = 0;
    profileUploadedCallback completionCallback = nullptr;
};

class uploadColorFile : public uploadFile {
public:
    void invokeCallback() override;
    std::string libraryName;
    bool isPaper = false;
    fileUploadedCallback completionCallback = nullptr;
};

class uploadSubstrateFile : public uploadFile {
public:
    void invokeCallback() override;
    std::string substrateName;
    int companyId = 0;
    fileUploadedCallback completionCallback = nullptr;
};

// The process-wide state of the proof-server client and its operations (static only).
class DODizIdivaviv {
public:
    DODizIdivaviv() = delete;

    // Called when a viewer instance starts: the instance for every call, default server
    // preferences forgotten, service description not loaded. Installs the session hooks.
    static void initialize(const std::shared_ptr<qorServiceInstance>& instance);

    // Widget services of the library widgets, installed by them.
    static std::shared_ptr<floatingWidget> (*sStartWidget)(const std::shared_ptr<qorServiceInstance>& instance,
                                                           const std::string& name, int x, int y);
    static void (*sGetAsyncData)(const std::shared_ptr<floatingWidget>& widget, bool flag);
    // Receives each new server version (the viewer instance's copy); may be null.
    static void (*sServerVersionChanged)(const std::string& version);

    // ---- service description and pending widget ----
    static void openWidget(const std::string& name, int x, int y);
    static void loadWSDL();
    static void loadWSDLReturned();
    static void wsGetCompanies(const std::string& target);

    // ---- proof XML with its retry rule ----
    static void wsGetProofData(int proofID, const std::string& actionName);
    static void wsGetProofDataReturned(const std::string& answer);

    // ---- linked start-up calls ----
    static void wsCheckServerAdministrator_linked();
    static void wsCheckCompanyAdministrator_linked();
    static void wsGetLoggedInUsername_linked();
    static void wsGetLoggedInUserCompany_linked();
    static void wsGetHostURL_linked();
    static void wsGetServerVersion_linked();
    static void addLinkedCall(asyncCallThread* call);
    static void startNextLinkedCall();
    static size_t linkedCallsWaiting();
    // The seven linked calls a new widget needs, queued in order, the first one started.
    static void startLinkedCalls(const std::shared_ptr<floatingWidget>& widget);
    // Forgets the waiting linked calls made for that widget (it has closed).
    static void dropLinkedCalls(const floatingWidget* widget);
    // The answers of the linked calls, as the bridge delivers them; each starts the next.
    static void setHostURL(const std::string& host);
    static void setServerAdministrator(bool flag);
    static void setCompanyAdministrator(bool flag);
    static void serverVersionReturned(const std::string& version);
    static void setLoggedInUsername(const std::string& xml);
    static void setLoggedInUserCompany(int company);

    static void setServerVersion(const std::string& version);

    // ---- server preferences ----
    static qorServerPrefs* serverPrefs();
    static std::map<std::string, std::string>& getColorSortedMap();
    static void wsUpdateColorSortedList(const std::string& listName, const std::string& sort);
    static void wsUpdatePrintProcesses();
    static void wsUpdateServerQueryPhase(const std::vector<std::string>& tags, const std::vector<std::string>& contents,
                                         bool sendIfChanged);
    static std::string wsUpdateServerInjectPhase(const std::string& prefsXML, bool sendIfChanged);
    static void wsUpdateServerPrefsData(const std::string& prefsXML);

    // ---- other operations ----
    static void wsGetColorLABValue(const std::string& target, const std::string& libraryPath,
                                   const std::string& colorName);
    static void wsSendEmail(const std::string& recipients, int proofID, int proofImageID, const std::string& subject,
                            const std::string& body);

    // ---- uploads ----
    static void wsUploadProfile(const std::string& path, profileUploadedCallback completion,
                                uploadProgressCallback progress, const std::shared_ptr<floatingWidget>& widget,
                                uploadFailureCallback failure = nullptr);
    static void wsGetProfileIDFromMD5(const std::string& md5Hex);
    static void wsGetProfileIDFromMD5Returned(int id);
    static void wsAddProfileRecordReturned(int id);
    static void wsUploadNextProfileChunk();
    static void wsProfileChunkUploadedToServer(int answer);
    static void wsProfileUploadFailed();

    static void wsUploadColorFile(const std::string& path, const std::string& libraryName, bool isPaper,
                                  fileUploadedCallback completion, uploadProgressCallback progress,
                                  const std::shared_ptr<floatingWidget>& widget,
                                  uploadFailureCallback failure = nullptr);
    static void wsUploadNextColorFileChunk();
    static void wsColorFileChunkUploadedToServer(int answer);
    static void wsColorFileUploadedToServer();
    static void wsColorFileUploadFailed();

    static void wsUploadSubstrateFile(const std::string& path, const std::string& substrateName, int companyId,
                                      fileUploadedCallback completion, uploadProgressCallback progress,
                                      const std::shared_ptr<floatingWidget>& widget,
                                      uploadFailureCallback failure = nullptr);
    static void wsUploadNextSubstrateFileChunk();
    static void wsSubstrateFileChunkUploadedToServer(int answer);
    static void wsSubstrateFileUploadedToServer();
    static void wsSubstrateFileUploadFailed();

    // The session hooks of the proof model, writing into this client's state.
    static qorProofSessionHooks& sessionHooks();

    // The session's ticket, host address, administrator flags and user live in the locked
    // session state (kxGetClientState), which the bridge writes and the workers read.
    static std::string securityTicket() { return kxGetClientState().securityTicket(); }
    // Whether the user of the open proof is a company administrator: set from the proof
    // description's "isCompanyAdministrator" and by the linked administrator check.
    static bool isCompanyAdministrator() { return kxGetClientState().snapshot().isCompanyAdministrator; }

    static std::shared_ptr<qorServiceInstance> vi;
    static std::unique_ptr<qorServerPrefs> mServerPrefs;
    static std::vector<std::string> mPendingTags, mPendingTagsData;
    static pendingWidget mPendingWidget;
    static bool mWSDLinitialized;
    static std::string mServerVersion;
    static getProof mGetProofData;
    static uploadProfile mProfileUpload;
    static uploadColorFile mColorUpload;
    static uploadSubstrateFile mSubstrateUpload;
    static qorMutex mMutex;
    static std::deque<std::unique_ptr<asyncCallThread>> mLinkedCalls;
};
