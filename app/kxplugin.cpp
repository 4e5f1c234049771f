// The flat entry facade: each operation logs its name on the "kxPlugin" channel and hands
// over to the flat entry function of the same name, converting texts and lists.
#include "app/kxplugin.h"

#include "app/coreFunctions.h"

kxViewer viewerObj;

namespace {

// A null-terminated array of the list's texts, valid while the list lives.
std::vector<const char*> cList(const std::vector<std::string>& list)
{
    std::vector<const char*> out;
    out.reserve(list.size() + 1);
    for (const auto& s : list)
        out.push_back(s.c_str());
    out.push_back(nullptr);
    return out;
}

const char* onOffText(bool on) { return on ? "On" : "Off"; }

// The last text getMeasurementStatusText returned, per calling thread.
thread_local std::string tLastMeasurementStatus;

} // namespace

kxPlugin::kxPlugin() : mLog("kxPlugin") {}

kxPlugin::~kxPlugin() = default;

bool kxPlugin::loadModule(const std::string& path)
{
    std::string p = path;
    for (char& c : p)
        if (c == '\\')
            c = '/';
    if (!p.empty() && p.back() == '/')
        p.pop_back();
    mModulePath = p;
    return true;
}

void kxPlugin::releaseModule() { mValid = false; }

kxViewer::~kxViewer()
{
    mBrowser.reset();
    releaseModule();
}

void kxViewer::killIt()
{
    if (mBrowser)
        mBrowser.reset();
}

std::string kxViewer::version()
{
    mLog.printf("version\n");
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
    mLog.printf("calibrationPluginVersionCallback\n");
    ::calibrationPluginVersionCallback(version.c_str());
}

void kxViewer::terminateDesktopViewer()
{
    mLog.printf("terminateDesktopViewer\n");
    ::terminateDesktopViewer();
}

void kxViewer::startDesktopViewer(const std::string& url, int proofImageID, const std::string& description,
                                  const std::string& permissions, const std::string& localPrefs)
{
    mLog.printf("VIEWER startDesktopViewer selectedProofImageID=%d\n", proofImageID);
    ::startDesktopViewer(url.c_str(), proofImageID, description.c_str(), permissions.c_str(), localPrefs.c_str());
}

void kxViewer::loginStatusCallback(const std::string& status)
{
    mLog.printf("loginStatusCallback\n");
    ::loginStatusCallback(status.c_str());
}

void kxViewer::setImageLockedCallback(bool locked)
{
    mLog.printf("setImageLockedCallback\n");
    ::setImageLockedCallback(locked);
}

void kxViewer::setDisplayPlugins(const std::vector<std::string>& names)
{
    mLog.printf("setDisplayPlugins\n");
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
    mLog.printf("viewboothSelectedCallback\n");
    ::viewboothSelectedCallback(selected);
}

void kxViewer::calibrationProcessStatusCallback(const std::string& status)
{
    mLog.printf("calibrationProcessStatusCallback\n");
    ::calibrationProcessStatusCallback(status.c_str());
}

void kxViewer::spotsUpdatedCallback()
{
    mLog.printf("spotsUpdatedCallback\n");
    ::spotsUpdatedCallback();
}

void kxViewer::colorLibUpdatedReturn()
{
    mLog.printf("colorLibUpdatedReturn\n");
    ::colorLibUpdatedReturn();
}

void kxViewer::profileIDReturned(int profileID)
{
    mLog.printf("profileIDReturned\n");
    ::profileIDReturned(profileID);
}

void kxViewer::profileIDCreated(int recordID)
{
    mLog.printf("profileIDCreated\n");
    ::profileIDCreated(recordID);
}

void kxViewer::profileChunkUploaded(int value)
{
    mLog.printf("profileChunkUploaded\n");
    ::profileChunkUploaded(value);
}

void kxViewer::colorFileChunkUploaded(int value)
{
    mLog.printf("colorFileChunkUploaded\n");
    ::colorFileChunkUploaded(value);
}

void kxViewer::colorFileUploadCompleted()
{
    mLog.printf("colorFileUploadCompleted\n");
    ::colorFileUploadCompleted();
}

void kxViewer::substrateFileChunkUploaded(int value)
{
    mLog.printf("substrateFileChunkUploaded\n");
    ::substrateFileChunkUploaded(value);
}

void kxViewer::substrateFileUploadCompleted()
{
    mLog.printf("substrateFileUploadCompleted\n");
    ::substrateFileUploadCompleted();
}

void kxViewer::notifyCloseProof()
{
    mLog.printf("notifyCloseProof\n");
    ::notifyCloseProof();
}

void kxViewer::calculateSignoffCallback(const std::vector<std::string>& statuses)
{
    mLog.printf("calculateSignoffCallback\n");
    auto list = cList(statuses);
    ::calculateSignoffCallback(list.data());
}

void kxViewer::download4PrintURLReady(const std::string& url)
{
    mLog.printf("download4PrintURLReady\n");
    ::download4PrintURLReady(url.c_str());
}

void kxViewer::streamAsFile(const char* id, const char* url, const char* path) { ::streamAsFile(id, url, path); }

void kxViewer::downloadNotKept(const char* id, const char* url, const char* folder, int error)
{
    ::downloadNotKept(id, url, folder, error);
}

void kxViewer::urlNotify(const char* id, const char* url, int status)
{
    mLog.printf("urlNotify\n");
    ::urlNotify(id, url, status);
}

std::vector<std::string> kxViewer::displayPlugins()
{
    mLog.printf("displayPlugins\n");
    return ::displayPlugins();
}

std::vector<std::string> kxViewer::sensorPlugins()
{
    mLog.printf("sensorPlugins\n");
    return ::sensorPlugins();
}

void kxViewer::selectViewBoothLED(bool on)
{
    mLog.printf("selectViewBoothLED\n");
    mViewBoothLED = on;
    ::setViewBoothLED(on);
}

void kxViewer::turnViewBoothOn()
{
    mLog.printf("turnViewBoothOn\n");
    ::turnViewBoothOn();
}

void kxViewer::turnViewBoothOff()
{
    mLog.printf("turnViewBoothOff\n");
    ::turnViewBoothOff();
}

bool kxViewer::selectViewBoothModel(const std::string& model, bool initialise)
{
    mLog.printf("selectViewBoothModel\n");
    return ::selectViewBoothModel(model.c_str(), initialise);
}

bool kxViewer::isSelectedViewboothSameAs(const std::string& model)
{
    return ::isSelectedViewboothSameAs(model.c_str());
}

void kxViewer::setViewBoothEnvironmentalOffset(int offset)
{
    mLog.printf("setViewBoothEnvironmentalOffset\n");
    ::setViewBoothEnvironmentalOffset(offset);
}

void kxViewer::setViewBoothCurrentCode(int code)
{
    mLog.printf("setViewBoothCurrentCode\n");
    ::setViewBoothCurrentCode(code);
}

void kxViewer::selectViewBoothHardcopyMode(bool on)
{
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

void kxViewer::setSDKColorPatchUIEnabled()
{
    mLog.printf("setSDKColorPatchUIEnabled\n");
    ::setSDKColorPatchUIEnabled();
}

void kxViewer::setSDKAlertsUIEnabled(bool enabled)
{
    mLog.printf("setSDKAlertsUIEnabled\n");
    ::setSDKAlertsUIEnabled(enabled);
}

void kxViewer::enableUIOnPatch()
{
    mLog.printf("enableUIOnPatch\n");
    ::enableUIOnPatch();
}

int kxViewer::setCurrentDisplayByIndex(int index)
{
    mLog.printf("setCurrentDisplayByIndex\n");
    return ::setCurrentDisplayByIndex(index);
}

bool kxViewer::setDisplayParameters(const std::string& params, bool flag)
{
    mLog.printf("setDisplayParameters\n");
    return ::setDisplayParameters(params.c_str(), flag) != 0;
}

bool kxViewer::setSensorParameters(const std::string& params, bool flag)
{
    mLog.printf("setSensorParameters\n");
    return ::setSensorParameters(params.c_str(), flag) != 0;
}

void kxViewer::cancelMeasurements(bool dontReload)
{
    mLog.printf("cancelMeasurements\n");
    ::cancelMeasurements(dontReload);
}

bool kxViewer::setMeasurementProcessGeneric(const std::string& process, bool generic)
{
    mLog.printf("setMeasurementProcessGeneric\n");
    return ::setMeasurementProcessGeneric(process.c_str(), generic);
}

bool kxViewer::setCalibrationParameters(const std::string& target, double luminance, double gamma, bool flag1,
                                        int number, bool flag2, const std::string& primaries)
{
    mLog.printf("setCalibrationParameters\n");
    return ::setCalibrationParameters(target.c_str(), flag1, number, flag2, primaries.c_str(), luminance, gamma,
                                      -1.0) != 0;
}

bool kxViewer::isDisplayConnectionValidAsync()
{
    mLog.printf("isDisplayConnectionValidAsync\n");
    return ::isDisplayConnectionValidAsync();
}

std::string kxViewer::getSetupMeasurementStatusText()
{
    mLog.printf("getSetupMeasurementStatusText\n");
    const char* s = ::getSetupMeasurementStatusText();
    return s ? s : "";
}

std::string kxViewer::setupMeasurementProcessEasy()
{
    mLog.printf("setupMeasurementProcessEasy\n");
    const char* s = ::setupMeasurementProcessEasy();
    return s ? s : "";
}

void kxViewer::pauseMeasurements()
{
    mLog.printf("pauseMeasurements\n");
    ::pauseMeasurements();
}

std::string kxViewer::getMeasurementStatusText()
{
    mLog.printf("getMeasurementStatusText\n");
    const char* s = ::getMeasurementStatusText();
    tLastMeasurementStatus = s ? s : "";
    mLog.printf("%s\n", tLastMeasurementStatus.c_str());
    return tLastMeasurementStatus;
}

void kxViewer::reloadDisplayProfile(bool flag)
{
    mLog.printf("reloadDisplayProfile\n");
    ::reloadDisplayProfile(flag);
}

void kxViewer::reloadAllDisplayProfiles(bool flag)
{
    mLog.printf("reloadAllDisplayProfiles\n");
    ::reloadAllDisplayProfiles(flag);
}

void kxViewer::resetCalibrationConnections()
{
    mLog.printf("resetCalibrationConnections\n");
    ::resetCalibrationConnections();
}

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
    return calibrator ? calibrator->exportReport(first, second, path) : std::string();
}

void kxViewer::showSplash()
{
    mLog.printf("showSplash\n");
    // The module's folder lies in the program's resources folder on this platform.
    const std::string folder = kxLinks().host->resourcesFolder() + "/plugins/KX";
    ::showSplash(folder.c_str());
}
