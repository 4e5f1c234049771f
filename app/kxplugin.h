// The flat entry facade `viewerObj` (class kxViewer on the plug-in base kxPlugin): the one
// object through which the shell drives the viewer, the calibrator and the viewing booth,
// with the shell's browser reference and session flags.
#pragma once

#include "foundation/logz.h"
#include "platform/webkit/cefLayer.h"

#include <string>
#include <vector>

// Splits the shell's entry object into a small plug-in contract and the viewer built on it. The
// base holds the validity flag, the module folder and the log, while the derived class supplies
// its own shutdown, version and module release and inherits module loading unchanged. Page
// results, booth commands and calibrator commands all arrive as calls on the same object, so they
// share one browser reference and one set of public flags. The inline accessors touch that state
// directly, without a lock.
class kxPlugin {
public:
    kxPlugin();
    // Virtual so that deleting through a kxPlugin pointer also runs the kxViewer destructor. By
    // the time this body runs the derived part is gone, so killIt() called from here could not
    // reach the override.
    virtual ~kxPlugin();
    virtual void killIt() = 0;
    virtual std::string version() = 0;
    // Keeps the module folder with forward slashes and without one final slash.
    virtual bool loadModule(const std::string& path);
    virtual void releaseModule();

    bool isValid() const { return mValid; }
    const std::string& modulePath() const { return mModulePath; }

protected:
    // False until code in this class or a derived one sets it; callers outside can only read it
    // through isValid().
    bool mValid = false;
    std::string mModulePath;
    logz mLog;
};

class kxViewer : public kxPlugin {
public:
    kxViewer() = default;
    ~kxViewer() override;

    void killIt() override;
    std::string version() override;
    void releaseModule() override;

    // The reference is counted, so the facade keeps the browser alive until another one, or an
    // empty reference, is set here.
    void setBrowserObject(CefRefPtr<CefBrowser> browser) { mBrowser = std::move(browser); }
    // Returns a counted copy: the caller's browser stays alive even if setBrowserObject() replaces
    // the stored one meanwhile.
    CefRefPtr<CefBrowser> browserObject() const { return mBrowser; }

    // Page callbacks and viewer lifetime.
    void calibrationPluginVersionCallback(const std::string& version);
    void terminateDesktopViewer();
    void startDesktopViewer(const std::string& url, int proofImageID, const std::string& description,
                            const std::string& permissions, const std::string& localPrefs);
    void loginStatusCallback(const std::string& status);
    void setImageLockedCallback(bool locked);
    void setDisplayPlugins(const std::vector<std::string>& names);
    void setSensorPlugins(const std::vector<std::string>& names);
    void viewboothSelectedCallback(bool selected);
    void calibrationProcessStatusCallback(const std::string& status);
    void spotsUpdatedCallback();
    void colorLibUpdatedReturn();
    void profileIDReturned(int profileID);
    void profileIDCreated(int recordID);
    void profileChunkUploaded(int value);
    void colorFileChunkUploaded(int value);
    void colorFileUploadCompleted();
    void substrateFileChunkUploaded(int value);
    void substrateFileUploadCompleted();
    void notifyCloseProof();
    void calculateSignoffCallback(const std::vector<std::string>& statuses);
    void download4PrintURLReady(const std::string& url);
    void streamAsFile(const char* id, const char* url, const char* path);
    void downloadNotKept(const char* id, const char* url, const char* folder, int error);
    void urlNotify(const char* id, const char* url, int status);
    // Returned by value, so changing the list does not change what the viewer holds.
    std::vector<std::string> displayPlugins();
    std::vector<std::string> sensorPlugins();

    // Viewing booth.
    void selectViewBoothLED(bool on);
    void turnViewBoothOn();
    void turnViewBoothOff();
    bool selectViewBoothModel(const std::string& model, bool initialise);
    bool isSelectedViewboothSameAs(const std::string& model);
    void setViewBoothEnvironmentalOffset(int offset);
    void setViewBoothCurrentCode(int code);
    void selectViewBoothHardcopyMode(bool on);
    void enableViewBoothUVMode(bool on);
    void selectViewBoothIlluminant(const std::string& illuminant);

    // Calibrator and measurement.
    void setSDKColorPatchUIEnabled();
    void setSDKAlertsUIEnabled(bool enabled);
    void enableUIOnPatch();
    int setCurrentDisplayByIndex(int index);
    bool setDisplayParameters(const std::string& params, bool flag);
    bool setSensorParameters(const std::string& params, bool flag);
    void cancelMeasurements(bool dontReload);
    bool setMeasurementProcessGeneric(const std::string& process, bool generic);
    // The arguments are told apart by position alone. Luminance comes before gamma and both are
    // doubles, and bool and int convert into each other, so a swapped pair still compiles.
    bool setCalibrationParameters(const std::string& target, double luminance, double gamma, bool flag1, int number,
                                  bool flag2, const std::string& primaries);
    bool isDisplayConnectionValidAsync();
    std::string getSetupMeasurementStatusText();
    std::string setupMeasurementProcessEasy();
    void pauseMeasurements();
    std::string getMeasurementStatusText();
    void reloadDisplayProfile(bool flag);
    void reloadAllDisplayProfiles(bool flag);
    void resetCalibrationConnections();
    std::string getLoadedProfileStatusText();
    std::string exportReport(bool first, bool second, const std::string& path);

    void showSplash();

    // Shell flags.
    bool mIsSession = false;
    bool mViewerStarted = false;
    bool mViewBoothLED = false;

private:
    CefRefPtr<CefBrowser> mBrowser;
};

// The facade of this process.
extern kxViewer viewerObj;
