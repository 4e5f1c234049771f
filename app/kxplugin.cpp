// The flat entry facade: each operation logs its name on the "kxPlugin" channel and hands
// over to the flat entry function of the same name, converting texts and lists.
#include "app/kxplugin.h"

#include "app/coreFunctions.h"

#include <utility>

// Carries the viewer's operations over to flat functions in the global namespace and brings their
// results back as C++ texts, lists and flags. Simple operations go through logAndCall; those that
// build lists, convert results or log more than their name write the log line themselves. The
// leading :: matters throughout, since inside the class the bare name would mean the method
// itself. Texts are lent as pointers into the caller's strings for the length of the call. Report
// export goes to the calibrator link instead, and the splash takes its folder from the host link.
kxViewer viewerObj;

namespace {

// A null-terminated array of the list's texts, valid while the list lives.
std::vector<const char*> cList(const std::vector<std::string>& list)
{
    // The pointers are borrowed from the strings in the list, so changing or destroying that list
    // invalidates them.
    std::vector<const char*> out;
    out.reserve(list.size() + 1);
    for (const auto& s : list)
        out.push_back(s.c_str());
    // The closing null is the only sign of the end: {"a","b"} gives three entries, and an empty
    // list gives an array holding just the null.
    out.push_back(nullptr);
    return out;
}

const char* onOffText(bool on) { return on ? "On" : "Off"; }

// The last text getMeasurementStatusText returned, per calling thread.
thread_local std::string tLastMeasurementStatus;

// One of the module's functions called with `args`, after the name of the caller, which
// forwards to it, has gone into the log.
template <class Result, class... Parameters, class... Arguments>
Result logAndCall(logz& log, const char* caller, Result (*call)(Parameters...), Arguments&&... args)
{
    // The name is logged before the call, so the log still shows which operation was entered if
    // the call does not come back.
    log.printf("%s\n", caller);
    // The same return serves void functions and those with a result. Parameters and arguments are
    // deduced separately, so an argument may convert to the type the function declares.
    return call(std::forward<Arguments>(args)...);
}

} // namespace

kxPlugin::kxPlugin() : mLog("kxPlugin") {}

kxPlugin::~kxPlugin() = default;

// Only records the folder and always reports success; no library is opened here and mValid is not
// touched.
bool kxPlugin::loadModule(const std::string& path)
{
    std::string p = path;
    // Backslashes become slashes first, so the test for a trailing separator needs to know just
    // one form: "plugins\KX\" ends up as "plugins/KX".
    for (char& c : p)
        if (c == '\\')
            c = '/';
    // Takes off a single slash; the test for empty text must come first, because back() on an
    // empty string is undefined.
    if (!p.empty() && p.back() == '/')
        p.pop_back();
    mModulePath = p;
    return true;
}

void kxPlugin::releaseModule() { mValid = false; }

kxViewer::~kxViewer()
{
    // The browser reference goes first, then releaseModule logs and clears the flag. The log is
    // still usable, because members are destroyed only after this body.
    mBrowser.reset();
    releaseModule();
}

// Can be called repeatedly; once the reference is gone, nothing happens.
void kxViewer::killIt()
{
    if (mBrowser)
        mBrowser.reset();
}

std::string kxViewer::version()
{
    mLog.printf("version\n");
    // Zero-filled, so the result is an empty text if the flat function writes nothing. The size
    // goes along as the limit for what it may write.
    char buffer[64] = {};
    ::viewVersion(buffer, sizeof buffer);
    return buffer;
}

void kxViewer::releaseModule()
{
    mLog.printf("releaseModule\n");
    mValid = false;
}

void kxViewer::calibrationPluginVersionCallback(const std::string& version)
{
    // __func__ is the bare method name without the class, so the log line reads the same as the
    // flat function's name.
    logAndCall(mLog, __func__, ::calibrationPluginVersionCallback, version.c_str());
}

void kxViewer::terminateDesktopViewer() { logAndCall(mLog, __func__, ::terminateDesktopViewer); }

void kxViewer::startDesktopViewer(const std::string& url, int proofImageID, const std::string& description,
                                  const std::string& permissions, const std::string& localPrefs)
{
    // Only the image number is logged; the address, permissions and preferences stay out of the
    // log.
    mLog.printf("VIEWER startDesktopViewer selectedProofImageID=%d\n", proofImageID);
    ::startDesktopViewer(url.c_str(), proofImageID, description.c_str(), permissions.c_str(), localPrefs.c_str());
}

void kxViewer::loginStatusCallback(const std::string& status)
{
    logAndCall(mLog, __func__, ::loginStatusCallback, status.c_str());
}

void kxViewer::setImageLockedCallback(bool locked) { logAndCall(mLog, __func__, ::setImageLockedCallback, locked); }

void kxViewer::setDisplayPlugins(const std::vector<std::string>& names)
{
    mLog.printf("setDisplayPlugins\n");
    // The array needs a named variable that lives through the call, while the texts it points to
    // stay in the caller's list.
    auto list = cList(names);
    ::setDisplayPlugins(list.data());
}

void kxViewer::setSensorPlugins(const std::vector<std::string>& names)
{
    mLog.printf("setSensorPlugins\n");
    auto list = cList(names);
    ::setSensorPlugins(list.data());
}

void kxViewer::viewboothSelectedCallback(bool selected)
{
    logAndCall(mLog, __func__, ::viewboothSelectedCallback, selected);
}

void kxViewer::calibrationProcessStatusCallback(const std::string& status)
{
    logAndCall(mLog, __func__, ::calibrationProcessStatusCallback, status.c_str());
}

void kxViewer::spotsUpdatedCallback() { logAndCall(mLog, __func__, ::spotsUpdatedCallback); }

void kxViewer::colorLibUpdatedReturn() { logAndCall(mLog, __func__, ::colorLibUpdatedReturn); }

void kxViewer::profileIDReturned(int profileID) { logAndCall(mLog, __func__, ::profileIDReturned, profileID); }

void kxViewer::profileIDCreated(int recordID) { logAndCall(mLog, __func__, ::profileIDCreated, recordID); }

void kxViewer::profileChunkUploaded(int value) { logAndCall(mLog, __func__, ::profileChunkUploaded, value); }

void kxViewer::colorFileChunkUploaded(int value) { logAndCall(mLog, __func__, ::colorFileChunkUploaded, value); }

void kxViewer::colorFileUploadCompleted() { logAndCall(mLog, __func__, ::colorFileUploadCompleted); }

void kxViewer::substrateFileChunkUploaded(int value)
{
    logAndCall(mLog, __func__, ::substrateFileChunkUploaded, value);
}

void kxViewer::substrateFileUploadCompleted() { logAndCall(mLog, __func__, ::substrateFileUploadCompleted); }

void kxViewer::notifyCloseProof() { logAndCall(mLog, __func__, ::notifyCloseProof); }

void kxViewer::calculateSignoffCallback(const std::vector<std::string>& statuses)
{
    mLog.printf("calculateSignoffCallback\n");
    // Same borrowed form as the plugin lists: the array is gone when this method returns, so the
    // pointers are good for the call only.
    auto list = cList(statuses);
    ::calculateSignoffCallback(list.data());
}

void kxViewer::download4PrintURLReady(const std::string& url)
{
    logAndCall(mLog, __func__, ::download4PrintURLReady, url.c_str());
}

// Passes the three pointers on unchanged and, unlike most operations here, writes nothing to the
// log.
void kxViewer::streamAsFile(const char* id, const char* url, const char* path) { ::streamAsFile(id, url, path); }

void kxViewer::downloadNotKept(const char* id, const char* url, const char* folder, int error)
{
    ::downloadNotKept(id, url, folder, error);
}

void kxViewer::urlNotify(const char* id, const char* url, int status)
{
    // Only the operation's name reaches the log; the id, address and status do not.
    logAndCall(mLog, __func__, ::urlNotify, id, url, status);
}

std::vector<std::string> kxViewer::displayPlugins() { return logAndCall(mLog, __func__, ::displayPlugins); }

std::vector<std::string> kxViewer::sensorPlugins() { return logAndCall(mLog, __func__, ::sensorPlugins); }

void kxViewer::selectViewBoothLED(bool on)
{
    mLog.printf("selectViewBoothLED\n");
    // Remembers the choice before passing it on. Turning the booth on or off does not touch this
    // field.
    mViewBoothLED = on;
    ::setViewBoothLED(on);
}

void kxViewer::turnViewBoothOn() { logAndCall(mLog, __func__, ::turnViewBoothOn); }

void kxViewer::turnViewBoothOff() { logAndCall(mLog, __func__, ::turnViewBoothOff); }

bool kxViewer::selectViewBoothModel(const std::string& model, bool initialise)
{
    return logAndCall(mLog, __func__, ::selectViewBoothModel, model.c_str(), initialise);
}

bool kxViewer::isSelectedViewboothSameAs(const std::string& model)
{
    // A plain query that leaves no trace in the log.
    return ::isSelectedViewboothSameAs(model.c_str());
}

void kxViewer::setViewBoothEnvironmentalOffset(int offset)
{
    logAndCall(mLog, __func__, ::setViewBoothEnvironmentalOffset, offset);
}

void kxViewer::setViewBoothCurrentCode(int code) { logAndCall(mLog, __func__, ::setViewBoothCurrentCode, code); }

void kxViewer::selectViewBoothHardcopyMode(bool on)
{
    // The state is logged along with the name, for example "selectViewBoothHardcopyMode On".
    mLog.printf("selectViewBoothHardcopyMode %s\n", onOffText(on));
    ::selectViewBoothHardcopyMode(on);
}

void kxViewer::enableViewBoothUVMode(bool on)
{
    mLog.printf("enableViewBoothUVMode %s\n", onOffText(on));
    ::enableViewBoothUVMode(on);
}

void kxViewer::selectViewBoothIlluminant(const std::string& illuminant)
{
    mLog.printf("selectViewBoothIlluminant %s\n", illuminant.c_str());
    ::selectViewBoothIlluminant(illuminant.c_str());
}

void kxViewer::setSDKColorPatchUIEnabled() { logAndCall(mLog, __func__, ::setSDKColorPatchUIEnabled); }

void kxViewer::setSDKAlertsUIEnabled(bool enabled) { logAndCall(mLog, __func__, ::setSDKAlertsUIEnabled, enabled); }

void kxViewer::enableUIOnPatch() { logAndCall(mLog, __func__, ::enableUIOnPatch); }

int kxViewer::setCurrentDisplayByIndex(int index)
{
    // The flat function's number is returned as it is, without being turned into a success flag.
    return logAndCall(mLog, __func__, ::setCurrentDisplayByIndex, index);
}

bool kxViewer::setDisplayParameters(const std::string& params, bool flag)
{
    mLog.printf("setDisplayParameters\n");
    // The flat function's result is reduced to a flag: zero gives false and any other value true.
    return ::setDisplayParameters(params.c_str(), flag) != 0;
}

bool kxViewer::setSensorParameters(const std::string& params, bool flag)
{
    mLog.printf("setSensorParameters\n");
    return ::setSensorParameters(params.c_str(), flag) != 0;
}

void kxViewer::cancelMeasurements(bool dontReload) { logAndCall(mLog, __func__, ::cancelMeasurements, dontReload); }

bool kxViewer::setMeasurementProcessGeneric(const std::string& process, bool generic)
{
    return logAndCall(mLog, __func__, ::setMeasurementProcessGeneric, process.c_str(), generic);
}

bool kxViewer::setCalibrationParameters(const std::string& target, double luminance, double gamma, bool flag1,
                                        int number, bool flag2, const std::string& primaries)
{
    mLog.printf("setCalibrationParameters\n");
    // The order differs from this method's own: the flags, number and primaries come before
    // luminance and gamma, and a fixed -1.0 fills the last place. Several neighbours convert to
    // one another silently, so a swap would still compile.
    return ::setCalibrationParameters(target.c_str(), flag1, number, flag2, primaries.c_str(), luminance, gamma,
                                      -1.0) != 0;
}

bool kxViewer::isDisplayConnectionValidAsync() { return logAndCall(mLog, __func__, ::isDisplayConnectionValidAsync); }

std::string kxViewer::getSetupMeasurementStatusText()
{
    mLog.printf("getSetupMeasurementStatusText\n");
    const char* s = ::getSetupMeasurementStatusText();
    // A null answer becomes an empty text, since building a std::string from a null pointer is
    // undefined. The caller cannot tell the two apart.
    return s ? s : "";
}

std::string kxViewer::setupMeasurementProcessEasy()
{
    mLog.printf("setupMeasurementProcessEasy\n");
    const char* s = ::setupMeasurementProcessEasy();
    return s ? s : "";
}

void kxViewer::pauseMeasurements() { logAndCall(mLog, __func__, ::pauseMeasurements); }

std::string kxViewer::getMeasurementStatusText()
{
    mLog.printf("getMeasurementStatusText\n");
    const char* s = ::getMeasurementStatusText();
    // The text is copied at once, so the log line and the result both come from the copy and not
    // from the flat function's pointer. Each thread has its own copy, so two threads asking
    // together do not overwrite each other.
    tLastMeasurementStatus = s ? s : "";
    // Logged as an argument to "%s", so a percent sign in the status is printed as it stands.
    mLog.printf("%s\n", tLastMeasurementStatus.c_str());
    // Returned by value: the caller's text does not change when this thread asks again.
    return tLastMeasurementStatus;
}

void kxViewer::reloadDisplayProfile(bool flag) { logAndCall(mLog, __func__, ::reloadDisplayProfile, flag); }

void kxViewer::reloadAllDisplayProfiles(bool flag) { logAndCall(mLog, __func__, ::reloadAllDisplayProfiles, flag); }

void kxViewer::resetCalibrationConnections() { logAndCall(mLog, __func__, ::resetCalibrationConnections); }

std::string kxViewer::getLoadedProfileStatusText()
{
    mLog.printf("getLoadedProfileStatusText\n");
    const char* s = ::getLoadedProfileStatusText();
    return s ? s : "";
}

std::string kxViewer::exportReport(bool first, bool second, const std::string& path)
{
    mLog.printf("exportReport\n");
    kxCalibratorLink* calibrator = kxLinks().calibrator;
    // Without a calibrator link the answer is an empty text, and nothing is exported.
    return calibrator ? calibrator->exportReport(first, second, path) : std::string();
}

// Needs the host link to be installed beforehand, as it is used without a test. With "/opt/app" as
// the resources folder, the flat function gets "/opt/app/plugins/KX".
void kxViewer::showSplash()
{
    mLog.printf("showSplash\n");
    // The module's folder lies in the program's resources folder on this platform.
    const std::string folder = kxLinks().host->resourcesFolder() + "/plugins/KX";
    ::showSplash(folder.c_str());
}
