// The services the bridge dispatch and the flat entry API call on other parts of the
// program (browser glue, viewer runtime host, web-service client, downloads, calibrator,
// viewing booth, splash logo), each behind a small interface that the owning part
// installs at start-up. Until one is installed, its slot answers "absent". The session
// state that the bridge writes for the web-service client is kxClientState.
#pragma once

#include "server/kxClientState.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// ---- browser side of the bridge ----
class kxBrowserLink {
public:
    virtual ~kxBrowserLink() = default;
    // Runs the program in the page's main frame, after earlier requests (posted to the UI thread).
    virtual void executeJavaScript(const std::string& /*code*/) {}
    // Whether the shared-support marker "HIDE.txt" asks to hide the proof list.
    virtual bool checkHideProoflistOption() { return false; }
    // Asks the browser window to show or hide itself.
    virtual void sendShowMessageToBrowser(bool /*show*/) {}
};

// ---- the viewer runtime host: the "Viewer" instance and its viewer ----
class kxViewerHostLink {
public:
    virtual ~kxViewerHostLink() = default;
    // Whether the "Viewer" instance exists (the flat API's guard).
    virtual bool hasInstance() const { return false; }
    // Whether that instance holds a viewer (a proof is open).
    virtual bool hasViewer() const { return false; }
    // Makes sure the viewer and calibrator instances exist, with the browser callbacks.
    virtual void createViewerAndCalibratorInstances() {}
    // Creates (anew) the instance named "Splash".
    virtual void createSplashInstance() {}
    virtual void setClientVersion(const std::string& /*version*/) {}
    virtual std::string resourcesFolder() const { return {}; }
    // Queues an action for the layer master named `target` (empty: the instance's default).
    virtual void addDelayedAction(const std::string& /*action*/, const std::string& /*target*/) {}
    virtual void startDesktopViewer(const std::string& /*url*/, int /*proofImageID*/,
                                    const std::string& /*description*/, const std::string& /*permissions*/,
                                    const std::string& /*localPrefs*/)
    {}
    virtual void terminateDesktopViewer() {}
    // Ends the text editing under way: what is typed and not committed yet goes to its note
    // (or reply) and is sent through the page as DONE sends it.
    virtual void endTextEditing() {}
    // How many notes and note changes sent through the page the server has not confirmed yet
    // (new ones without their server ids, changes not yet seen in the server's copy); none
    // once the viewer has closed, as no confirmation can reach it then.
    virtual size_t noteSendsWaiting() { return 0; }
    // Stores the viewer's settings (the locks, the open panel, the booth's UV mode, the
    // window's place, the image positions) as closing its proof stores them.
    virtual void saveSettings() {}

    // The viewer's selected proof image; false when none is selected.
    virtual bool receivedNewNoteIDFromServer(int /*noteID*/) { return false; }
    virtual bool setImageLocked(bool /*locked*/) { return false; }

    // Operations of the viewer itself.
    virtual void loginStatusCallback(const std::string& /*status*/) {}
    virtual void setDisplayPluginsArray(const std::vector<std::string>& /*names*/) {}
    virtual void setSensorPluginsArray(const std::vector<std::string>& /*names*/) {}
    virtual void viewboothSelectedReturn(bool /*selected*/) {}
    virtual void spotsUpdatedReturn() {}
    virtual void colorLibUpdatedReturn() {}
    virtual void updateSignoffStatuses(const std::vector<std::string>& /*statuses*/) {}
    virtual void setCalibrationPluginVersion(const std::string& /*version*/) {}
    virtual void notifyCloseProof() {}
    virtual void download4PrintURLReady(const std::string& /*url*/) {}
};

// ---- the proof-server client (web-service calls, linked calls, uploads) ----
enum class kxUploadKind { profile, colorFile, substrateFile };

class kxWebServiceLink {
public:
    virtual ~kxWebServiceLink() = default;
    virtual void initialize() {}
    virtual void loadWSDL() {}
    virtual void loadWSDLReturned() {}
    virtual void wsGetProofDataReturned(const std::string& /*answer*/) {}
    virtual void setServerVersion(const std::string& /*version*/) {}
    virtual void startNextLinkedCall() {}
    // The widget to open once the page has loaded the web-service description.
    virtual void setPendingWidget(const std::string& /*name*/, int /*x*/, int /*y*/) {}
    virtual void wsUpdateServerInjectPhase(const std::string& /*answer*/, bool /*inject*/) {}
    // initPrintProcesses on the current server preferences.
    virtual void initPrintProcesses(const std::string& /*answer*/) {}

    virtual bool uploadInProgress(kxUploadKind /*kind*/) const { return false; }
    virtual void wsGetProfileIDFromMD5Returned(int /*profileID*/) {}
    virtual void wsAddProfileRecordReturned(int /*recordID*/) {}
    virtual void wsProfileChunkUploadedToServer(int /*value*/) {}
    virtual void wsColorFileChunkUploadedToServer(int /*value*/) {}
    virtual void wsColorFileUploadedToServer() {}
    virtual void wsSubstrateFileChunkUploadedToServer(int /*value*/) {}
    virtual void wsSubstrateFileUploadedToServer() {}
    // The page's report that an upload's call failed; the client ends that upload and
    // tells the widget that asked.
    virtual void wsProfileUploadFailed() {}
    virtual void wsColorFileUploadFailed() {}
    virtual void wsSubstrateFileUploadFailed() {}
};

// ---- downloads in flight ----
class kxDownloadEntry {
public:
    virtual ~kxDownloadEntry() = default;
    // "renderer", "widget", "layout" or empty.
    virtual std::string family() const = 0;
    // Hands the file to the owner of that kind; false when that owner is gone.
    virtual bool streamToRenderer(const std::string& url, const std::string& path) = 0;
    virtual bool streamToWidget(const std::string& url, const std::string& path) = 0;
    virtual bool streamToLayout(const std::string& url, const std::string& path) = 0;
    // The answer came but could not be written to `folder` (errno `error`); by default the
    // layout gets a download without a file.
    virtual bool notKeptToLayout(const std::string& url, const std::string& /*folder*/, int /*error*/)
    {
        return streamToLayout(url, "");
    }
    // The layout's notification of a download without a file (the report flag false);
    // false when the object has no live layout. The layout then ends the object.
    virtual bool notifyLayout(const std::string& url) = 0;
    // The browser's failure notice for a widget's download: the widget no longer waits for
    // it. False when the widget is gone.
    virtual bool notifyWidget(const std::string& /*url*/) { return false; }
};

class kxDownloadRegistryLink {
public:
    virtual ~kxDownloadRegistryLink() = default;
    virtual bool isSuspended() const { return false; }
    virtual kxDownloadEntry* findObjectById(const std::string& /*id*/) { return nullptr; }
    // Unregisters and destroys the object.
    virtual void removeObject(const std::string& /*id*/) {}
};

// ---- the display calibrator ----
// The calibration target illuminant as the text of the calibration parameters names it.
struct kxIlluminantChoice {
    enum Kind { D50, D65, P3, kelvin, whitePoint, viewboothCode };
    Kind kind = viewboothCode;
    int kelvinValue = 0;
    double x = 0.0, y = 0.0;
    std::string code;
};

// The calibrator's set-up status.
struct kxSetupStatus {
    bool isMessage = false;
    int messageID = 0;
    bool isError = false;
    std::string text;
};

struct kxDisplayParameters {
    std::string uiName, brand, serial;
    int width = 0, height = 0;
    float ppi = 0.0f;
};

class kxCalibratorLink {
public:
    virtual ~kxCalibratorLink() = default;
    virtual bool setCurrentDisplay(int index, bool force) = 0;
    virtual void setMeasurementProcess(int code, bool generic, bool third) = 0;
    virtual bool isDisplayConnectionValid(bool async) = 0;
    virtual std::optional<kxSetupStatus> measurementSetupStatus() = 0;
    virtual kxSetupStatus setupMeasurementProcess() = 0;
    virtual std::string measurementError() = 0;
    virtual std::string loadedProfileStatus() = 0;
    virtual std::string exportReport(bool first, bool second, const std::string& path) = 0;
    virtual std::vector<std::string> displays(bool flag) = 0;
    virtual std::vector<std::string> displayPlugins() = 0;
    virtual std::vector<std::string> sensorPlugins() = 0;
    virtual std::vector<std::string> illuminants() = 0;
    virtual std::optional<kxDisplayParameters> displayParameters() = 0;
    virtual int setDisplayParameters(const std::string& params, bool flag) = 0;
    virtual int setSensorParameters(const std::string& params, bool flag) = 0;
    virtual int setCalibrationParameters(const kxIlluminantChoice& illuminant, double luminance, double gamma,
                                         bool flag1, int number, bool flag2, const std::string& primaries,
                                         double contrast) = 0;
    virtual void setSDKAlertsUIEnabled(bool enabled) = 0;
    virtual void setSDKColorPatchUIEnabled(bool a, bool b, bool c) = 0;
    virtual bool reloadDisplayProfileThreaded(bool flag) = 0;
    virtual bool reloadAllDisplayProfilesThreaded(bool flag) = 0;
    virtual void resetCalibrationConnections() = 0;
    virtual bool enableUIOnPatch() = 0;
    virtual void dontReloadProfileIfCancel() = 0;
};

// ---- the current viewing booth ----
class kxBoothLink {
public:
    virtual ~kxBoothLink() = default;
    // Whether a booth driver is current; the operations below act on it.
    virtual bool hasCurrentBooth() const { return false; }
    virtual std::string modelName() const { return {}; }
    virtual float storedLevel() const { return 0.0f; }
    virtual void setStoredLevel(float /*level*/) {}
    virtual void setHardcopyFlag(bool /*on*/) {}
    virtual void setUVFlag(bool /*on*/) {}
    virtual void setLightLum(float /*level*/, bool /*force*/) {}
    virtual float getLightLum() const { return 0.0f; }
    virtual void storeLightLum(float /*level*/) {}
    virtual void setLightLumForceUpdate() {}
    virtual void setLight(int16_t /*code*/) {}
    virtual void setUV(bool /*on*/) {}
    virtual void selectIlluminant(const std::string& /*illuminant*/) {}
    // Driver-wide operations, valid with or without a current booth.
    virtual bool selectViewBoothModel(const std::string& /*model*/, bool /*initialise*/) { return false; }
    virtual void setEnvironmentalOffset(int /*offset*/, bool /*reload*/) {}
};

// ---- the splash logo window ----
class kxLogoLink {
public:
    virtual ~kxLogoLink() = default;
    virtual void createLogo(const std::string& /*picturePath*/, int /*displayID*/) {}
    virtual void setOpacity(int /*opacity*/) {}
    virtual void removeLogo() {}
};

// The installed services. Slots are never null: an empty slot holds the "absent" form.
// The calibrator is the exception: null until it has been created.
struct kxShellLinks {
    kxBrowserLink* browser;
    kxViewerHostLink* host;
    kxWebServiceLink* webService;
    kxDownloadRegistryLink* downloads;
    kxBoothLink* booth;
    kxLogoLink* logo;
    kxCalibratorLink* calibrator;
    // Creates the process-wide calibrator once (resources folder, default monitor
    // plug-in name) and installs it in `calibrator`.
    std::function<void(const std::string&, const std::string&)> createCalibrator;
    // Destroys the process-wide calibrator and empties `calibrator`; the next viewer
    // creates it again.
    std::function<void()> destroyCalibrator;
    // Colour management modes of the client: no system profile after a primaries
    // measurement, display profiles in the local folder.
    std::function<void()> setClientColourModes;
};

kxShellLinks& kxLinks();
// Puts every slot back to its absent form (tests, shutdown).
void kxResetLinks();
