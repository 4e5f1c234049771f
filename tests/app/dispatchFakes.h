// Recording stand-ins for the services the bridge dispatch and the flat entry API call:
// every call lands as one line in a shared journal, in call order.
#pragma once

#include "app/kxNativeDispatch.h"
#include "app/kxShellLinks.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace dispatch_test {

using Journal = std::vector<std::string>;

// A journal entry is one string, so list arguments are flattened with this before they are
// recorded. The host's plug-in and sign-off entries depend on it: the names d1 and d2 are expected
// as "displayPlugins:d1;d2".
std::string joinList(const std::vector<std::string>& list); // "a;b"

// Like the other fakes here, it keeps a reference to the journal and not a copy, so the journal
// has to outlive it. Entries from different fakes then interleave in true call order, which lets a
// test check order across services.
class FakeBrowser : public kxBrowserLink {
public:
    explicit FakeBrowser(Journal& j) : mJ(j) {}
    void executeJavaScript(const std::string& code) override { mJ.push_back("js:" + code); }
    // Answered from the flag without a journal entry, so a test that compares the whole journal
    // does not see this query.
    bool checkHideProoflistOption() override { return hide; }
    void sendShowMessageToBrowser(bool show) override { mJ.push_back(std::string("show:") + (show ? "1" : "0")); }
    bool hide = false;

private:
    Journal& mJ;
};

// Commands add a line without a prefix, while the three state queries answer silently from the
// public flags and the fixed folder. A test sets the flags before the call it checks.
class FakeHost : public kxViewerHostLink {
public:
    explicit FakeHost(Journal& j) : mJ(j) {}
    bool hasInstance() const override { return instance; }
    bool hasViewer() const override { return viewer; }
    void createViewerAndCalibratorInstances() override { mJ.push_back("instances"); }
    void createSplashInstance() override { mJ.push_back("splashInstance"); }
    void setClientVersion(const std::string& v) override { mJ.push_back("clientVersion:" + v); }
    std::string resourcesFolder() const override { return "/res"; }
    void addDelayedAction(const std::string& action, const std::string& target) override
    {
        mJ.push_back("action:" + action + "|" + target);
    }
    // The arguments are joined by bars in parameter order: url "u", id 7 and "d", "p", "l" give
    // "startViewer:u|7|d|p|l". An empty argument still keeps its bar, so the later fields do not
    // shift.
    void startDesktopViewer(const std::string& url, int id, const std::string& d, const std::string& p,
                            const std::string& l) override
    {
        mJ.push_back("startViewer:" + url + "|" + std::to_string(id) + "|" + d + "|" + p + "|" + l);
    }
    void terminateDesktopViewer() override { mJ.push_back("terminateViewer"); }
    // With no image selected the call returns false and leaves the journal untouched. An entry
    // therefore means that the call was accepted, not merely that it was made.
    bool receivedNewNoteIDFromServer(int id) override
    {
        if (selectedImage)
            mJ.push_back("noteID:" + std::to_string(id));
        return selectedImage;
    }
    // Follows the same rule as the note id: the entry is written only when selectedImage is true,
    // and the flag itself is the answer.
    bool setImageLocked(bool locked) override
    {
        if (selectedImage)
            mJ.push_back(std::string("locked:") + (locked ? "1" : "0"));
        return selectedImage;
    }
    void loginStatusCallback(const std::string& s) override { mJ.push_back("loginStatus:" + s); }
    void setDisplayPluginsArray(const std::vector<std::string>& n) override
    {
        mJ.push_back("displayPlugins:" + joinList(n));
    }
    void setSensorPluginsArray(const std::vector<std::string>& n) override
    {
        mJ.push_back("sensorPlugins:" + joinList(n));
    }
    void viewboothSelectedReturn(bool s) override { mJ.push_back(std::string("boothSelected:") + (s ? "1" : "0")); }
    void spotsUpdatedReturn() override { mJ.push_back("spotsUpdated"); }
    void colorLibUpdatedReturn() override { mJ.push_back("colorLibUpdated"); }
    void updateSignoffStatuses(const std::vector<std::string>& s) override { mJ.push_back("signoffs:" + joinList(s)); }
    void setCalibrationPluginVersion(const std::string& v) override { mJ.push_back("pluginVersion:" + v); }
    void notifyCloseProof() override { mJ.push_back("notifyCloseProof"); }
    void download4PrintURLReady(const std::string& u) override { mJ.push_back("print:" + u); }

    // The defaults describe a fully running viewer with an image selected, so a test only clears
    // the flag whose absence it examines.
    bool instance = true;
    bool viewer = true;
    bool selectedImage = true;

private:
    Journal& mJ;
};

// Its entries carry the "ws." prefix, which keeps them apart from the host's unprefixed ones in
// the shared journal.
class FakeWebService : public kxWebServiceLink {
public:
    explicit FakeWebService(Journal& j) : mJ(j) {}
    void initialize() override { mJ.push_back("ws.initialize"); }
    void loadWSDL() override { mJ.push_back("ws.loadWSDL"); }
    void loadWSDLReturned() override { mJ.push_back("ws.loadWSDLReturned"); }
    void wsGetProofDataReturned(const std::string& a) override { mJ.push_back("ws.proofData:" + a); }
    void setServerVersion(const std::string& v) override { mJ.push_back("ws.serverVersion:" + v); }
    void startNextLinkedCall() override { mJ.push_back("ws.next"); }
    void setPendingWidget(const std::string& n, int x, int y) override
    {
        mJ.push_back("ws.pendingWidget:" + n + "|" + std::to_string(x) + "|" + std::to_string(y));
    }
    void wsUpdateServerInjectPhase(const std::string& a, bool b) override
    {
        mJ.push_back("ws.inject:" + a + "|" + (b ? "1" : "0"));
    }
    void initPrintProcesses(const std::string& a) override { mJ.push_back("ws.printProcesses:" + a); }
    // The kind's numeric value is the map key. A kind without an entry makes at() throw
    // std::out_of_range instead of passing for "not in progress", so a new kind needs its own
    // entry in uploads.
    bool uploadInProgress(kxUploadKind kind) const override { return uploads.at(static_cast<int>(kind)); }
    void wsGetProfileIDFromMD5Returned(int n) override { mJ.push_back("ws.profileID:" + std::to_string(n)); }
    void wsAddProfileRecordReturned(int n) override { mJ.push_back("ws.profileRecord:" + std::to_string(n)); }
    void wsProfileChunkUploadedToServer(int n) override { mJ.push_back("ws.profileChunk:" + std::to_string(n)); }
    void wsColorFileChunkUploadedToServer(int n) override { mJ.push_back("ws.colorChunk:" + std::to_string(n)); }
    void wsColorFileUploadedToServer() override { mJ.push_back("ws.colorDone"); }
    void wsSubstrateFileChunkUploadedToServer(int n) override
    {
        mJ.push_back("ws.substrateChunk:" + std::to_string(n));
    }
    void wsSubstrateFileUploadedToServer() override { mJ.push_back("ws.substrateDone"); }
    void wsProfileUploadFailed() override { mJ.push_back("ws.profileFailed"); }
    void wsColorFileUploadFailed() override { mJ.push_back("ws.colorFailed"); }
    void wsSubstrateFileUploadFailed() override { mJ.push_back("ws.substrateFailed"); }

    // Keyed by the numeric value of kxUploadKind. The uploads start out as in progress; setting
    // uploads[1] = false makes only the kind numbered 1 answer no.
    std::map<int, bool> uploads = {{0, true}, {1, true}, {2, true}};

private:
    Journal& mJ;
};

// Calls are journaled through rec() with the "cal." prefix, and answers are either fixed texts or
// public fields that a test may change. displayParameters() is the exception: it answers without
// an entry.
class FakeCalibrator : public kxCalibratorLink {
public:
    explicit FakeCalibrator(Journal& j) : mJ(j) {}
    bool setCurrentDisplay(int i, bool f) override
    {
        rec("setCurrentDisplay", std::to_string(i) + "|" + b(f));
        return true;
    }
    void setMeasurementProcess(int c, bool g, bool t) override
    {
        rec("setMeasurementProcess", std::to_string(c) + "|" + b(g) + "|" + b(t));
    }
    // The entry is written whatever the answer, so a test with connectionCheckStarts set to false
    // can still see that the check was asked for.
    bool isDisplayConnectionValid(bool a) override
    {
        rec("isDisplayConnectionValid", b(a));
        return connectionCheckStarts;
    }
    // Gives an empty optional until a test fills setupStatus, so the default case is that there is
    // no status to report.
    std::optional<kxSetupStatus> measurementSetupStatus() override
    {
        rec("measurementSetupStatus", "");
        return setupStatus;
    }
    // Answers from its own field, separate from setupStatus, so the two status calls can give
    // different results in one test.
    kxSetupStatus setupMeasurementProcess() override
    {
        rec("setupMeasurementProcess", "");
        return easyStatus;
    }
    std::string measurementError() override
    {
        rec("measurementError", "");
        return "lost sensor";
    }
    std::string loadedProfileStatus() override
    {
        rec("loadedProfileStatus", "");
        return "loaded";
    }
    std::string exportReport(bool f, bool s, const std::string& p) override
    {
        rec("exportReport", b(f) + "|" + b(s) + "|" + p);
        return "report";
    }
    std::vector<std::string> displays(bool f) override
    {
        rec("displays", b(f));
        return {"Display 1"};
    }
    std::vector<std::string> displayPlugins() override
    {
        rec("displayPlugins", "");
        return {"d1", "d2"};
    }
    std::vector<std::string> sensorPlugins() override
    {
        rec("sensorPlugins", "");
        return {"s1", "s2"};
    }
    std::vector<std::string> illuminants() override
    {
        rec("illuminants", "");
        return illuminantList;
    }
    // Empty until a test sets params, and not journaled, so reading the parameters never changes
    // the expected list of entries.
    std::optional<kxDisplayParameters> displayParameters() override { return params; }
    int setDisplayParameters(const std::string& p, bool f) override
    {
        rec("setDisplayParameters", p + "|" + b(f));
        return 1;
    }
    int setSensorParameters(const std::string& p, bool f) override
    {
        rec("setSensorParameters", p + "|" + b(f));
        return 1;
    }
    // The stream writes flags as 1 or 0 and doubles with up to six significant digits and no
    // trailing zeros: 120.0 becomes "120" and 2.2 stays "2.2", where std::to_string would give
    // "2.200000". Expected lines must be written in that form.
    int setCalibrationParameters(const kxIlluminantChoice& i, double l, double g, bool f1, int n, bool f2,
                                 const std::string& p, double c) override
    {
        // Keeps the complete choice next to its text form in the journal, so a test can check
        // single fields. Each call overwrites the one before.
        lastIlluminant = i;
        std::ostringstream s;
        s << illuminantText(i) << "|" << l << "|" << g << "|" << f1 << "|" << n << "|" << f2 << "|" << p << "|" << c;
        rec("setCalibrationParameters", s.str());
        return calibrationAnswer;
    }
    void setSDKAlertsUIEnabled(bool e) override { rec("alertsUI", b(e)); }
    void setSDKColorPatchUIEnabled(bool x, bool y, bool z) override
    {
        rec("colorPatchUI", b(x) + "|" + b(y) + "|" + b(z));
    }
    bool reloadDisplayProfileThreaded(bool f) override
    {
        rec("reloadDisplayProfile", b(f));
        return true;
    }
    bool reloadAllDisplayProfilesThreaded(bool f) override
    {
        rec("reloadAllDisplayProfiles", b(f));
        return true;
    }
    void resetCalibrationConnections() override { rec("resetConnections", ""); }
    bool enableUIOnPatch() override
    {
        rec("enableUIOnPatch", "");
        return true;
    }
    void dontReloadProfileIfCancel() override { rec("dontReloadProfileIfCancel", ""); }

    static std::string illuminantText(const kxIlluminantChoice& i);

    bool connectionCheckStarts = true;
    int calibrationAnswer = 1;
    std::optional<kxSetupStatus> setupStatus;
    kxSetupStatus easyStatus;
    std::vector<std::string> illuminantList = {"D50", "D65"};
    std::optional<kxDisplayParameters> params;
    kxIlluminantChoice lastIlluminant;

private:
    static std::string b(bool v) { return v ? "1" : "0"; }
    // The colon appears only when there are arguments: displays(true) gives "cal.displays:1",
    // while illuminants() gives plain "cal.illuminants". Expected lines must not end in a colon.
    void rec(const std::string& op, const std::string& args)
    {
        mJ.push_back("cal." + op + (args.empty() ? "" : ":" + args));
    }
    Journal& mJ;
};

// This fake holds state: storing a level or selecting a model changes what later queries return,
// so the order of calls affects the answers as well as the journal.
class FakeBooth : public kxBoothLink {
public:
    explicit FakeBooth(Journal& j) : mJ(j) {}
    bool hasCurrentBooth() const override { return present; }
    std::string modelName() const override { return model; }
    float storedLevel() const override { return stored; }
    void setStoredLevel(float l) override
    {
        stored = l;
        rec("storedLevel", num(l));
    }
    void setHardcopyFlag(bool on) override { rec("hardcopyFlag", on ? "1" : "0"); }
    void setUVFlag(bool on) override { rec("uvFlag", on ? "1" : "0"); }
    // Only records the request. The stored level stays as it was, so getLightLum() goes on
    // returning the earlier value until a level is stored.
    void setLightLum(float l, bool f) override { rec("setLightLum", num(l) + "|" + (f ? "1" : "0")); }
    float getLightLum() const override { return stored; }
    void storeLightLum(float l) override
    {
        stored = l;
        rec("storeLightLum", num(l));
    }
    // The call has no argument of its own, so the level held at that moment is put into the entry:
    // after setStoredLevel(80) it reads "booth.forceUpdate:80". This shows whether the level was
    // stored before the update was forced.
    void setLightLumForceUpdate() override { rec("forceUpdate:" + num(stored), ""); }
    void setLight(int16_t code) override { rec("setLight", std::to_string(code)); }
    void setUV(bool on) override { rec("setUV", on ? "1" : "0"); }
    void selectIlluminant(const std::string& i) override { rec("selectIlluminant", i); }
    // The attempt is journaled before its outcome is decided. Only a success marks a booth as
    // present and replaces the model; a failure leaves the previous booth and its name in place.
    bool selectViewBoothModel(const std::string& m, bool init) override
    {
        rec("selectModel", m + "|" + (init ? "1" : "0"));
        if (selectSucceeds) {
            present = true;
            model = m;
        }
        return selectSucceeds;
    }
    void setEnvironmentalOffset(int o, bool r) override { rec("envOffset", std::to_string(o) + "|" + (r ? "1" : "0")); }

    bool present = true;
    std::string model = "JUST";
    float stored = 100.0f;
    bool selectSucceeds = true;

private:
    // The cast drops the fraction, so 99.9 is journaled as "99". A test that cares about fractions
    // has to read stored, which keeps the full float.
    static std::string num(float v) { return std::to_string(static_cast<int>(v)); }
    void rec(const std::string& op, const std::string& args)
    {
        mJ.push_back("booth." + op + (args.empty() ? "" : ":" + args));
    }
    Journal& mJ;
};

// Every call that changes the logo notes the thread it ran on, so a test can tell whether the work
// left its own thread. No lock guards these members: they may be read only after calls from other
// threads have finished.
class FakeLogo : public kxLogoLink {
public:
    explicit FakeLogo(Journal& j) : mJ(j) {}
    void createLogo(const std::string& path, int display) override
    {
        threads.push_back(std::this_thread::get_id());
        mJ.push_back("logo.create:" + path + "|" + std::to_string(display));
    }
    // Opacity steps go to their own list and not to the journal, so the number of steps in a fade
    // does not affect the expected entries. They still add to threads.
    void setOpacity(int o) override
    {
        threads.push_back(std::this_thread::get_id());
        opacities.push_back(o);
    }
    void removeLogo() override
    {
        threads.push_back(std::this_thread::get_id());
        mJ.push_back("logo.remove");
        removed = true;
    }
    std::vector<std::thread::id> threads;
    std::vector<int> opacities;
    bool removed = false;

private:
    Journal& mJ;
};

// The two flags play the parts of receivers that may be gone by the time data arrives. ownerAlive
// decides all three stream calls and notifyWidget(); layoutAlive decides notifyLayout() alone.
class FakeDownloadEntry : public kxDownloadEntry {
public:
    FakeDownloadEntry(Journal& j, std::string family, bool ownerAlive, bool layoutAlive)
        : mJ(j), mFamily(std::move(family)), mOwnerAlive(ownerAlive), mLayoutAlive(layoutAlive)
    {}
    std::string family() const override { return mFamily; }
    bool streamToRenderer(const std::string& u, const std::string& p) override { return to("renderer", u, p); }
    bool streamToWidget(const std::string& u, const std::string& p) override { return to("widget", u, p); }
    bool streamToLayout(const std::string& u, const std::string& p) override { return to("layout", u, p); }
    bool notifyLayout(const std::string& u) override
    {
        if (mLayoutAlive)
            mJ.push_back("dl.notifyLayout:" + u);
        return mLayoutAlive;
    }
    bool notifyWidget(const std::string& u) override
    {
        if (mOwnerAlive)
            mJ.push_back("dl.notifyWidget:" + u);
        return mOwnerAlive;
    }

private:
    // The owner's name is appended as it stands, so streamToWidget("u", "p") gives
    // "dl.towidget:u|p" in lower case. With the owner gone nothing is recorded and the caller gets
    // false.
    bool to(const std::string& owner, const std::string& u, const std::string& p)
    {
        if (mOwnerAlive)
            mJ.push_back("dl.to" + owner + ":" + u + "|" + p);
        return mOwnerAlive;
    }
    Journal& mJ;
    std::string mFamily;
    bool mOwnerAlive, mLayoutAlive;
};

class FakeDownloads : public kxDownloadRegistryLink {
public:
    explicit FakeDownloads(Journal& j) : mJ(j) {}
    bool isSuspended() const override { return suspended; }
    // The registry keeps ownership. The returned pointer is valid only until that id is removed or
    // added again; an unknown id gives null.
    kxDownloadEntry* findObjectById(const std::string& id) override
    {
        auto it = entries.find(id);
        return it == entries.end() ? nullptr : it->second.get();
    }
    // The entry is written even for an unknown id, where erase() does nothing. For a known id the
    // object is destroyed here, so a pointer found earlier must not be used afterwards.
    void removeObject(const std::string& id) override
    {
        mJ.push_back("dl.remove:" + id);
        entries.erase(id);
    }
    // Test set-up, so it is not journaled. Adding an id that is already present destroys the old
    // entry and puts the new one in its place.
    void add(const std::string& id, const std::string& family, bool ownerAlive, bool layoutAlive)
    {
        entries[id] = std::make_unique<FakeDownloadEntry>(mJ, family, ownerAlive, layoutAlive);
    }
    bool suspended = false;
    std::map<std::string, std::unique_ptr<FakeDownloadEntry>> entries;

private:
    Journal& mJ;
};

// Installs every fake over temporary shared and per-user folders; puts all back after.
class LinkedShell : public ::testing::Test {
protected:
    LinkedShell();
    // Runs after each test, even one stopped by a fatal assertion. The members are destroyed only
    // after this body ends, so the fakes still exist while the links are put back.
    ~LinkedShell() override;

    std::string sharedFile(const std::string& name) const;

    lumivane_test::TempDir dir;
    // Must stay declared before the fakes: they bind to it when they are constructed, and members
    // are destroyed in reverse order, so it also outlives them.
    Journal journal;
    FakeBrowser browser{journal};
    FakeHost host{journal};
    FakeWebService webService{journal};
    FakeCalibrator calibrator{journal};
    FakeBooth booth{journal};
    FakeLogo logo{journal};
    FakeDownloads downloads{journal};
};

// ---- page messages, as the renderer process hands them to the native dispatch ----

// The message of that name with these arguments.
inline CefRefPtr<CefProcessMessage> message(const std::string& name, std::vector<CefValue> args = {})
{
    auto m = CefProcessMessage::Create(name);
    // Replaces the whole list, so the position in args is the argument index that a handler reads.
    // Without args the list is empty.
    m->GetArgumentList() = std::move(args);
    return m;
}

// The message dispatched; whether the dispatch knew it.
inline bool dispatch(const std::string& name, std::vector<CefValue> args = {})
{
    // PID_RENDERER marks the message as coming from the renderer process, as a page's call would.
    // Each call builds a new message, so no arguments carry over from one dispatch to the next.
    return indirectV8Handler_Execute(nullptr, PID_RENDERER, message(name, std::move(args)));
}

} // namespace dispatch_test
