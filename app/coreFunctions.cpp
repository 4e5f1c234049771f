// The flat entry API: downloads, page callbacks, viewer lifetime, upload progress, module
// creation and version, the splash picture, and the calibrator hand-overs.
#include "app/coreFunctions.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/HandyServices.h"
#include "foundation/logRotation.h"
#include "platform/webkit/cefLayer.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>

namespace {

// Null becomes an empty string, so the entry points below can take null texts without a check of
// their own. The result is a copy and does not depend on the caller's buffer afterwards.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// Copies the texts up to the first null pointer: {"a", "b", nullptr} gives two entries, and a null
// list gives none. The closing null pointer is the only end mark, so a caller must not leave it
// out.
std::vector<std::string> copyList(const char** list)
{
    std::vector<std::string> out;
    if (!list)
        return out;
    for (const char** p = list; *p; ++p)
        out.emplace_back(*p);
    return out;
}

// Both links are dereferenced unchecked, so they have to be set in kxLinks() before an entry point
// that uses them is called.
kxViewerHostLink& host() { return *kxLinks().host; }
kxWebServiceLink& webService() { return *kxLinks().webService; }

// The viewer of the "Viewer" instance, or null when there is no instance or no proof open.
kxViewerHostLink* viewer()
{
    // The instance is asked for first, then its viewer. The pointer returned is the host link
    // itself, so a non-null result means "a proof is open now" and should be fetched anew for each
    // call rather than kept.
    kxViewerHostLink& h = host();
    return (h.hasInstance() && h.hasViewer()) ? &h : nullptr;
}

// Leading decimal integer: blanks skipped, optional sign, 0 without digits.
int leadingInt(const std::string& s) { return static_cast<int>(std::strtol(s.c_str(), nullptr, 10)); }

// A decimal number at the start of `s` (after blanks), independent of the user's locale.
bool readDouble(const char*& p, const char* end, double& value)
{
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over
    // here.
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    if (p < end && *p == '+')
        ++p;
    // The decimal sign is a point whatever the locale: "0.31,0.33" reads as 0.31 and stops at the
    // comma. On failure `value` keeps what it held before.
    auto [next, ec] = std::from_chars(p, end, value);
    if (ec != std::errc())
        return false;
    // `p` is the caller's own pointer; leaving it on the first unread character lets the caller
    // test for a separator there.
    p = next;
    return true;
}

// Passes an answer on only while an upload of that kind is running; an answer that arrives at
// another time is dropped silently. The member pointer names the receiver, so one guard serves all
// the progress functions that carry a value.
void forwardUpload(kxUploadKind kind, void (kxWebServiceLink::*op)(int), int value)
{
    if (!host().hasInstance() || !webService().uploadInProgress(kind))
        return;
    (webService().*op)(value);
}

void forwardUpload(kxUploadKind kind, void (kxWebServiceLink::*op)())
{
    if (!host().hasInstance() || !webService().uploadInProgress(kind))
        return;
    (webService().*op)();
}

// Id of the pending splash timer; 0 means none is pending.
unsigned gSplashTimer = 0;

} // namespace

// ---- downloads ----

void streamAsFile(const char* id, const char* url, const char* path)
{
    kxDownloadRegistryLink& registry = *kxLinks().downloads;
    // While the registry is suspended the call returns before the lookup, so the entry is neither
    // served nor removed here.
    if (registry.isSuspended())
        return;
    const std::string key = text(id);
    kxDownloadEntry* object = registry.findObjectById(key);
    if (!object) {
        fprintf(stderr, "NOT found:%s\n", key.c_str());
        return;
    }
    // Only "renderer" and "widget" are told apart; any other family takes the layout path.
    const std::string family = object->family();
    if (family == "renderer")
        object->streamToRenderer(text(url), text(path));
    else if (family == "widget")
        object->streamToWidget(text(url), text(path));
    else
        object->streamToLayout(text(url), text(path));
    // Whether or not its owner was still there, the download has ended.
    registry.removeObject(key);
}

// Shares the lookup and family choice of streamAsFile. Renderers and widgets get an empty path in
// place of a file, while the layout branch alone receives the folder and the error number.
void downloadNotKept(const char* id, const char* url, const char* folder, int error)
{
    kxDownloadRegistryLink& registry = *kxLinks().downloads;
    if (registry.isSuspended())
        return;
    const std::string key = text(id);
    kxDownloadEntry* object = registry.findObjectById(key);
    if (!object)
        return;
    const std::string family = object->family();
    if (family == "renderer")
        object->streamToRenderer(text(url), "");
    else if (family == "widget")
        object->streamToWidget(text(url), "");
    else
        object->notKeptToLayout(text(url), text(folder), error);
    // Removal comes last because `object` was obtained from the registry and is not to be used
    // once its entry is gone.
    registry.removeObject(key);
}

void urlNotify(const char* id, const char* url, int /*reason*/)
{
    kxDownloadRegistryLink& registry = *kxLinks().downloads;
    if (registry.isSuspended())
        return;
    kxDownloadEntry* object = registry.findObjectById(text(id));
    if (!object)
        return;
    // A widget's download ends with the notice (the widget stops waiting for it); only a
    // live layout ends a layout's; any other owner's download stays registered.
    if (object->family() == "widget") {
        // The notice is delivered before the entry is removed, since it goes through the entry
        // itself.
        object->notifyWidget(text(url));
        registry.removeObject(text(id));
        return;
    }
    object->notifyLayout(text(url));
}

// ---- page callbacks ----

void updateProofCallback(const char* description)
{
    if (!host().hasInstance())
        return;
    // The action is written like a call, so its text is encoded: Base64 has no brackets, commas or
    // quotes that could be taken for part of the call. "a,b" travels as "YSxi". Only the instance
    // is required, not an open proof, because the action is queued rather than run here.
    host().addDelayedAction("updateProofCallback(" + Base64::encode(text(description)) + ")", "");
}

void updateNotesCallback(const char* notes)
{
    if (!host().hasInstance())
        return;
    host().addDelayedAction("updateNotesCallback(" + Base64::encode(text(notes)) + ")", "");
}

void webServiceFailed(const char* operation, const char* subject)
{
    if (!host().hasInstance())
        return;
    // The comma between the arguments is unambiguous because Base64 output cannot contain one.
    host().addDelayedAction(
        "webServiceFailed(" + Base64::encode(text(operation)) + "," + Base64::encode(text(subject)) + ")", "");
}

// Like the other callbacks that go through viewer(), this one is dropped without a message when no
// proof is open.
void newNoteAddedCallback(int noteID)
{
    if (auto* v = viewer())
        v->receivedNewNoteIDFromServer(noteID);
}

void setImageLockedCallback(bool locked)
{
    if (auto* v = viewer())
        v->setImageLocked(locked);
}

void loginStatusCallback(const char* status)
{
    if (auto* v = viewer())
        v->loginStatusCallback(text(status));
}

void setDisplayPlugins(const char** names)
{
    if (auto* v = viewer())
        v->setDisplayPluginsArray(copyList(names));
}

void setSensorPlugins(const char** names)
{
    if (auto* v = viewer())
        v->setSensorPluginsArray(copyList(names));
}

void viewboothSelectedCallback(bool selected)
{
    if (auto* v = viewer())
        v->viewboothSelectedReturn(selected);
}

void spotsUpdatedCallback()
{
    if (auto* v = viewer())
        v->spotsUpdatedReturn();
}

void colorLibUpdatedReturn()
{
    if (auto* v = viewer())
        v->colorLibUpdatedReturn();
}

void calculateSignoffCallback(const char** statuses)
{
    if (auto* v = viewer())
        v->updateSignoffStatuses(copyList(statuses));
}

void calibrationPluginVersionCallback(const char* version)
{
    if (auto* v = viewer())
        v->setCalibrationPluginVersion(text(version));
}

void notifyCloseProof()
{
    if (auto* v = viewer())
        v->notifyCloseProof();
}

void download4PrintURLReady(const char* url)
{
    if (auto* v = viewer())
        v->download4PrintURLReady(text(url));
}

void calibrationProcessStatusCallback(const char*)
{
    // The calibration status texts have no reader in the client.
}

// ---- viewer lifetime ----

void startDesktopViewer(const char* url, int proofImageID, const char* description, const char* permissions,
                        const char* localPrefs)
{
    // Asks for the instance only; demanding an open viewer, as viewer() does, would keep the first
    // one from ever being started.
    if (!host().hasInstance())
        return;
    host().startDesktopViewer(text(url), proofImageID, text(description), text(permissions), text(localPrefs));
}

void terminateDesktopViewer()
{
    if (!host().hasInstance())
        return;
    host().terminateDesktopViewer();
}

// ---- upload progress ----

void profileIDReturned(int profileID)
{
    forwardUpload(kxUploadKind::profile, &kxWebServiceLink::wsGetProfileIDFromMD5Returned, profileID);
}
void profileIDCreated(int recordID)
{
    forwardUpload(kxUploadKind::profile, &kxWebServiceLink::wsAddProfileRecordReturned, recordID);
}
void profileChunkUploaded(int value)
{
    forwardUpload(kxUploadKind::profile, &kxWebServiceLink::wsProfileChunkUploadedToServer, value);
}
void colorFileChunkUploaded(int value)
{
    forwardUpload(kxUploadKind::colorFile, &kxWebServiceLink::wsColorFileChunkUploadedToServer, value);
}
void colorFileUploadCompleted()
{
    // Without a value argument the second forwardUpload overload is chosen, with the same guard.
    forwardUpload(kxUploadKind::colorFile, &kxWebServiceLink::wsColorFileUploadedToServer);
}
void substrateFileChunkUploaded(int value)
{
    forwardUpload(kxUploadKind::substrateFile, &kxWebServiceLink::wsSubstrateFileChunkUploadedToServer, value);
}
void substrateFileUploadCompleted()
{
    forwardUpload(kxUploadKind::substrateFile, &kxWebServiceLink::wsSubstrateFileUploadedToServer);
}

// ---- module ----

bool create(const char* moduleFolder)
{
    // With an instance present the call succeeds and does nothing more, which lets showSplash call
    // it each time.
    if (host().hasInstance())
        return true;
    const std::string resources = text(moduleFolder) + "/Resources";
    host().createSplashInstance();
    // The web-service client has no viewer instance until a viewer is created.
    webService().initialize();
    commonFolders::customCalibratorResourcesPath = resources;
    // Six 32-bit values, 24 bytes, are copied over the start of grayScalePatchesCount, so that
    // array must keep room for at least six and an element layout that matches int32_t.
    const int32_t patchDefaults[] = {33, 0, 32, 33, 34, 34};
    std::memcpy(ApplicationServices::grayScalePatchesCount, patchDefaults, sizeof patchDefaults);

    kxShellLinks& links = kxLinks();
    if (links.createCalibrator)
        links.createCalibrator(resources, "");
    // Tested after the creation hook, as the hook is what may fill this link. Having no calibrator
    // is not a failure: the result is still true, and only the colour modes and log set-up below
    // are left out.
    if (!links.calibrator)
        return true;

    if (links.setClientColourModes)
        links.setClientColourModes();
    for (const char* name : {"font.log", "calibrator.log", "calibrator2.log", "IE.log", "loadProfileTest.log",
                             "server.log", "viewer.log", "viewer2.log", "errors.log"})
        ApplicationServices::addLogFile2BlackList(name);
    for (const char* name : {"Dazuvaz Iruzuv.log", "QA.log", "BenQ.log", ApplicationServices::kDebugLog})
        checkLogFile(name);
    return true;
}

void viewVersion(char* buffer, int length)
{
    // Without room for the terminating NUL nothing can be written.
    if (!buffer || length < 1)
        return;
    // Emptied before the viewer check, so a caller without an open proof reads an empty text
    // instead of old buffer contents.
    buffer[0] = 0;
    if (!viewer())
        return;
    // One byte is reserved for the NUL. The version has 13 characters, so a length of 14 holds it
    // whole, while a length of 6 copies 5 and gives "1.6.0".
    const size_t n = std::min(std::strlen(kxModuleVersion), static_cast<size_t>(length - 1));
    std::memcpy(buffer, kxModuleVersion, n);
    buffer[n] = 0;
}

void showSplash(const char* moduleFolder)
{
    create(moduleFolder);
    kxLogoLink& logo = *kxLinks().logo;
    logo.createLogo(text(moduleFolder) + "/Splash.png", 0);
    // The fade runs on the main loop, where window calls belong: one firing after two
    // seconds lowers the opacity from 255 to 5 in steps of 10, then closes the logo.
    if (gSplashTimer)
        kxStopRunLoopTimer(gSplashTimer);
    gSplashTimer = kxStartRunLoopTimer(2000, 0, [](unsigned id) {
        kxStopRunLoopTimer(id);
        // Cleared only if it still names this timer, so that the id of a newer splash is not lost.
        if (gSplashTimer == id)
            gSplashTimer = 0;
        kxLogoLink& l = *kxLinks().logo;
        for (int opacity = 255; opacity >= 5; opacity -= 10)
            l.setOpacity(opacity);
        l.removeLogo();
    });
}

// ---- calibrator ----

void setSDKColorPatchUIEnabled()
{
    if (auto* c = kxLinks().calibrator)
        c->setSDKColorPatchUIEnabled(true, false, true);
}

void setSDKAlertsUIEnabled(bool enabled)
{
    if (auto* c = kxLinks().calibrator)
        c->setSDKAlertsUIEnabled(enabled);
}

// An empty list can mean no plug-ins or no calibrator; the list functions here do not tell the two
// apart.
std::vector<std::string> sensorPlugins()
{
    auto* c = kxLinks().calibrator;
    return c ? c->sensorPlugins() : std::vector<std::string>{};
}

std::vector<std::string> displays()
{
    auto* c = kxLinks().calibrator;
    return c ? c->displays(false) : std::vector<std::string>{};
}

std::vector<std::string> displayPlugins()
{
    auto* c = kxLinks().calibrator;
    return c ? c->displayPlugins() : std::vector<std::string>{};
}

std::vector<std::string> illuminants()
{
    auto* c = kxLinks().calibrator;
    if (!c)
        return {};
    std::vector<std::string> list = c->illuminants();
    // "P3" is added behind the calibrator's own names and is a text kxParseIlluminant understands.
    // Without a calibrator the list stays empty, without this entry too.
    list.push_back("P3");
    return list;
}

int setDisplayParameters(const char* params, bool flag)
{
    auto* c = kxLinks().calibrator;
    return c ? c->setDisplayParameters(text(params), flag) : 0;
}

int setSensorParameters(const char* params, bool flag)
{
    auto* c = kxLinks().calibrator;
    return c ? c->setSensorParameters(text(params), flag) : 0;
}

// Exact names are tried first, then the two prefixes, and the rest is taken as a booth code.
// Comparison is case-sensitive: "d50" ends up as a booth code, and so does an empty text.
kxIlluminantChoice kxParseIlluminant(const std::string& s)
{
    kxIlluminantChoice choice;
    if (s == "D50")
        choice.kind = kxIlluminantChoice::D50;
    else if (s == "D65")
        choice.kind = kxIlluminantChoice::D65;
    else if (s == "P3")
        choice.kind = kxIlluminantChoice::P3;
    else if (s.rfind("K:", 0) == 0) {
        choice.kind = kxIlluminantChoice::kelvin;
        // "K:6500" gives 6500; "K:" without digits gives 0.
        choice.kelvinValue = leadingInt(s.substr(2));
    } else if (s.rfind("xy:", 0) == 0) {
        // Two numbers separated by a comma; what cannot be read stays 0.
        choice.kind = kxIlluminantChoice::whitePoint;
        const char* p = s.c_str() + 3;
        const char* end = s.c_str() + s.size();
        // For "xy:0.3127,0.3290" the first read stops on the comma, which is stepped over before y
        // is read. Blanks may precede either number but not the comma: "xy:0.31 ,0.33" sets x
        // only.
        if (readDouble(p, end, choice.x) && p < end && *p == ',') {
            ++p;
            readDouble(p, end, choice.y);
        }
    } else {
        choice.kind = kxIlluminantChoice::viewboothCode;
        choice.code = s;
    }
    return choice;
}

int setCalibrationParameters(const char* illuminant, bool flag1, int number, bool flag2, const char* primaries,
                             double luminance, double gamma, double contrast)
{
    auto* c = kxLinks().calibrator;
    if (!c)
        return 0;
    // The calibrator takes its arguments in another order than this function: luminance and gamma
    // move ahead of the flags, and contrast goes last. A mix-up would still compile, as numbers
    // and flags convert silently.
    return c->setCalibrationParameters(kxParseIlluminant(text(illuminant)), luminance, gamma, flag1, number, flag2,
                                       text(primaries), contrast);
}

std::vector<std::string> displayParameters()
{
    auto* c = kxLinks().calibrator;
    if (!c)
        return {};
    const std::optional<kxDisplayParameters> p = c->displayParameters();
    if (!p)
        return {};
    // The classic locale keeps the decimal sign a point and adds no digit grouping. The stream's
    // default precision is six significant digits, so 109.6781 is written as "109.678".
    std::ostringstream ppi;
    ppi.imbue(std::locale::classic());
    ppi << p->ppi;
    return {"name:" + p->uiName,
            "brand:" + p->brand,
            "width:" + std::to_string(p->width),
            "height:" + std::to_string(p->height),
            "ppi:" + ppi.str(),
            "serial:" + p->serial};
}

bool reloadDisplayProfile(bool flag)
{
    auto* c = kxLinks().calibrator;
    return c ? c->reloadDisplayProfileThreaded(flag) : false;
}

bool reloadAllDisplayProfiles(bool flag)
{
    auto* c = kxLinks().calibrator;
    return c ? c->reloadAllDisplayProfilesThreaded(flag) : false;
}

void resetCalibrationConnections()
{
    if (auto* c = kxLinks().calibrator)
        c->resetCalibrationConnections();
}

bool enableUIOnPatch()
{
    auto* c = kxLinks().calibrator;
    return c ? c->enableUIOnPatch() : false;
}

void cancelMeasurements(bool dontReload)
{
    auto* c = kxLinks().calibrator;
    if (c && dontReload)
        c->dontReloadProfileIfCancel();
}

void pauseMeasurements() {}
