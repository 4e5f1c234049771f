// The bridge function table, its routing rules and the pages that may have the bridge.
#include "app/bridge/kxBridgeTable.h"

#include "app/bridge/kxSessionServer.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {
// Lists the functions a page gets on its window, decides who answers each call, and decides which
// pages may have them at all. Routing goes from exact names to name prefixes, so the order of the
// tests matters. The calibrator table serves twice: for the route and for the type of the answer.
// Page checks resolve file addresses against the resources folder and compare other addresses by
// origin. The tables are constant, and nothing here keeps state between calls.
constexpr kxV8PropertyAttribute RO = V8_PROPERTY_ATTRIBUTE_READONLY;
constexpr kxV8PropertyAttribute RW = V8_PROPERTY_ATTRIBUTE_NONE;
} // namespace

const char* const kxClientVersion = "5.0.8";

// A name added here also needs a route: kxBridgeRouteOf has to find it in a table below or
// recognise its prefix, or the call ends as none. The few RW entries can be replaced by the page's
// own script.
const kxBridgeFunction myFunctions[] = {
    {"viewer_checkCompatibility", RO},
    {"loadURLs", RO},
    {"saveURL", RO},
    {"deleteURL", RO},
    {"loadCredentialForIP", RO},
    {"saveCredentialForIP", RO},
    {"setZevozOdidirURL", RO},
    {"setZevozOdidirURLSession", RO},
    {"clientVersion", RW},
    {"showSplash", RW},
    {"clearCache", RW},
    {"isKXSession", RW},
    {"quitBrowserAppIfSession", RO},
    {"quitBrowserApp", RO},
    {"showBrowser", RO},
    {"setURLDirect", RO},
    {"showProofList", RO},
    {"print", RO},
    {"calibrator_version", RO},
    {"calibrator_displayPlugins", RO},
    {"calibrator_turnViewBoothOn", RO},
    {"calibrator_turnViewBoothOff", RO},
    {"calibrator_selectViewBoothModel", RO},
    {"calibrator_setViewBoothEnvironmentalOffset", RO},
    {"calibrator_selectViewBoothHardcopyMode", RO},
    {"calibrator_setSDKColorPatchUIEnabled", RO},
    {"calibrator_setSDKAlertsUIEnabled", RO},
    {"calibrator_enableUIOnPatch", RO},
    {"calibrator_setCurrentDisplayByIndex", RO},
    {"calibrator_setDisplayParameters", RO},
    {"calibrator_setSensorParameters", RO},
    {"calibrator_cancelMeasurements", RO},
    {"calibrator_setMeasurementProcessGeneric", RO},
    {"calibrator_setCalibrationParameters", RO},
    {"calibrator_isDisplayConnectionValidAsync", RO},
    {"calibrator_getSetupMeasurementStatusText", RO},
    {"calibrator_setupMeasurementProcessEasy", RO},
    {"calibrator_pauseMeasurements", RO},
    {"calibrator_getMeasurementStatusText", RO},
    {"calibrator_reloadDisplayProfile", RO},
    {"calibrator_reloadAllDisplayProfiles", RO},
    {"calibrator_getLoadedProfileStatusText", RO},
    {"viewer_version", RO},
    {"viewer_openProof", RO},
    {"viewer_startDesktopViewer", RO},
    {"viewer_displayPluginsFromCalibrator", RO},
    {"viewer_sensorPluginsFromCalibrator", RO},
    {"viewer_viewboothSelectedCallback", RO},
    {"viewer_calibrationProcessStatusCallback", RO},
    {"viewer_notifyCloseProof", RO},
    {"viewer_calibrationPluginVersionCallback", RO},
    {"viewer_terminateDesktopViewer", RO},
    {"viewer_updateProofCallback", RO},
    {"viewer_updateNotesCallback", RO},
    {"viewer_newNoteAddedCallback", RO},
    {"viewer_loginStatusCallback", RO},
    {"viewer_calculateSignoffCallback", RO},
    {"viewer_setImageLockedCallback", RO},
    {"viewer_spotsUpdatedCallback", RO},
    {"viewer_getProofDataReturned", RO},
    {"viewer_profileIDReturned", RO},
    {"viewer_profileIDCreated", RO},
    {"viewer_profileChunkUploaded", RO},
    {"viewer_colorFileChunkUploaded", RO},
    {"viewer_colorFileUploadCompleted", RO},
    {"viewer_substrateFileChunkUploaded", RO},
    {"viewer_substrateFileUploadCompleted", RO},
    {"viewer_download4PrintURLReady", RO},
    {"viewer_colorLibUpdatedReturn", RO},
    {"webservice_serverPrefsReceived", RO},
    {"webservice_companyPrintProcessesReceived", RO},
    {"webservice_getCompaniesCallback", RO},
    {"webservice_getColorLABValueCallback", RO},
    {"viewer_openWidget", RO},
    {"widget_getHostURLReturn", RO},
    {"webservice_loadWSDLReturned", RO},
    {"profilesListWidget_getAsyncDataReturn", RO},
    {"profilesListWidget_getAsyncServerPrefsDataReturn", RO},
    {"profilesListWidget_assignSelectedProfilesToCompanyReturn", RO},
    {"profilesListWidget_unAssignSelectedProfilesFromCompanyReturn", RO},
    {"profilesListWidget_removeSelectedProfilesFromServerReturn", RO},
    {"papersWidget_getAsyncDataReturn", RO},
    {"whitePointWidget_getAsyncDataReturn", RO},
    {"colorsWidget_getAsyncDataReturn", RO},
    {"colorsWidget_getProofFoldersXMLReturn", RO},
    {"colorsWidget_getAsyncServerPrefsDataReturn", RO},
    {"papersWidget_getAsyncServerPrefsDataReturn", RO},
    {"colorsWidget_colorLibUpdatedReturn", RO},
    {"colorsWidget_paperLibUpdatedReturn", RO},
    {"displaysWidget_getAsyncServerPrefsDataReturn", RO},
    {"webservice_setServerAdministrator", RO},
    {"webservice_setCompanyAdministrator", RO},
    {"webservice_setLoggedInUsername", RO},
    {"webservice_setLoggedInUserCompany", RO},
    {"webservice_getServerVersion", RO},
    // A failed upload call, reported by the page so the client can tell the widget that asked.
    {"viewer_profileUploadFailed", RO},
    {"viewer_colorFileUploadFailed", RO},
    {"viewer_substrateFileUploadFailed", RO},
    // A failed server call of the viewer's (the operation and its subject), shown to the user.
    {"viewer_webServiceFailed", RO},
};
// Counted here because the header declares the array without a size, so other files cannot apply
// sizeof to it.
const size_t myFunctionsCount = sizeof(myFunctions) / sizeof(myFunctions[0]);

namespace {

// These names are compared whole and first, before the shell names and the prefixes.
const char* const kSessionFunctions[] = {"setZevozOdidirURLSession", "isKXSession", "quitBrowserAppIfSession",
                                         "quitBrowserApp", "showProofList"};
// viewer_checkCompatibility and viewer_version are listed although they begin with "viewer_": the
// exact match keeps them from being forwarded to the main program.
const char* const kShellFunctions[] = {"viewer_checkCompatibility",
                                       "showBrowser",
                                       "clearCache",
                                       "clientVersion",
                                       "showSplash",
                                       "setURLDirect",
                                       "setZevozOdidirURL",
                                       "loadURLs",
                                       "saveURL",
                                       "loadCredentialForIP",
                                       "saveCredentialForIP",
                                       "deleteURL",
                                       "print",
                                       "viewer_version"};

// One calibrator function answered on the page side, with the type of value the page gets back.
struct CalibratorRow {
    const char* name;
    // none means that the call is handled but hands no value to the page.
    kxBridgeAnswer answer;
};
// The viewing-booth functions are absent because their route is decided from the name before this
// table is searched. A row whose name contains "viewbooth" would set an answer type but not the
// calibrator route.
const CalibratorRow kCalibratorFunctions[] = {
    {"calibrator_version", kxBridgeAnswer::string},
    {"calibrator_displayPlugins", kxBridgeAnswer::stringArray},
    {"calibrator_setSDKColorPatchUIEnabled", kxBridgeAnswer::none},
    {"calibrator_setSDKAlertsUIEnabled", kxBridgeAnswer::none},
    {"calibrator_enableUIOnPatch", kxBridgeAnswer::boolean},
    {"calibrator_setCurrentDisplayByIndex", kxBridgeAnswer::boolean},
    {"calibrator_setDisplayParameters", kxBridgeAnswer::boolean},
    {"calibrator_setSensorParameters", kxBridgeAnswer::boolean},
    {"calibrator_cancelMeasurements", kxBridgeAnswer::none},
    {"calibrator_setMeasurementProcessGeneric", kxBridgeAnswer::boolean},
    {"calibrator_setCalibrationParameters", kxBridgeAnswer::boolean},
    {"calibrator_isDisplayConnectionValidAsync", kxBridgeAnswer::boolean},
    {"calibrator_getSetupMeasurementStatusText", kxBridgeAnswer::string},
    {"calibrator_setupMeasurementProcessEasy", kxBridgeAnswer::string},
    {"calibrator_pauseMeasurements", kxBridgeAnswer::none},
    {"calibrator_getMeasurementStatusText", kxBridgeAnswer::string},
    {"calibrator_reloadDisplayProfile", kxBridgeAnswer::boolean},
    {"calibrator_reloadAllDisplayProfiles", kxBridgeAnswer::boolean},
    {"calibrator_getLoadedProfileStatusText", kxBridgeAnswer::string},
};

// Takes the table by reference to keep its array type, from which std::begin and std::end get the
// bounds. The comparison is of text, not of pointers, because name is a std::string.
template <class Table>
bool inTable(const Table& table, const std::string& name)
{
    return std::any_of(std::begin(table), std::end(table), [&](const char* n) { return name == n; });
}

} // namespace

bool isWidgetFunction(const std::string& name)
{
    static const char* const kKinds[] = {"profiles", "colors", "papers", "whitePoint", "displays"};
    for (const char* kind : kKinds) {
        if (!name.starts_with(kind))
            continue;
        // For "profilesListWidget_getAsyncDataReturn" the kind "profiles" is cut off and
        // "ListWidget_getAsyncDataReturn" remains, which matches the second form.
        // "widget_getHostURLReturn" begins with no kind and is forwarded by its prefix instead.
        const std::string rest = name.substr(std::char_traits<char>::length(kind));
        if (rest.starts_with("Widget_") || rest.starts_with("ListWidget_"))
            return true;
    }
    return false;
}

kxBridgeAnswer kxCalibratorAnswerOf(const std::string& name)
{
    for (const auto& row : kCalibratorFunctions)
        if (name == row.name)
            return row.answer;
    // An unlisted name gives the same answer as a listed function without a value, so this result
    // does not show whether the name is known; the route does.
    return kxBridgeAnswer::none;
}

// The first matching rule wins: exact session names, exact shell names, forwarded prefixes and
// widget names, viewing-booth names, then the calibrator table. Moving the prefix test up would
// take names away from the shell table.
kxBridgeRoute kxBridgeRouteOf(const std::string& name)
{
    if (inTable(kSessionFunctions, name))
        return kxBridgeRoute::session;
    if (inTable(kShellFunctions, name))
        return kxBridgeRoute::shell;
    if (name.starts_with("viewer_") || name.starts_with("widget_") || name.starts_with("webservice_") ||
        isWidgetFunction(name))
        return kxBridgeRoute::forward;
    if (name.starts_with("calibrator_")) {
        // The bound names spell it "ViewBooth", so the search runs on a lower-case copy. The
        // unsigned char parameter matters because tolower is undefined for negative values other
        // than EOF.
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower.find("viewbooth") != std::string::npos)
            return kxBridgeRoute::viewBooth;
    }
    // A name with the "calibrator_" prefix alone is not enough; without a row here it ends as
    // none.
    for (const auto& row : kCalibratorFunctions)
        if (name == row.name)
            return kxBridgeRoute::calibrator;
    return kxBridgeRoute::none;
}

std::string kxSavedServerOrigin(const std::string& entry)
{
    if (entry.empty())
        return "";
    return kxUrlOrigin(entry.find("://") == std::string::npos ? "http://" + entry : entry);
}

namespace {

// The local path of a "file://" address, percent escapes decoded by GLib's URI parser;
// empty when it is not a local file address (one with a host part included) or cannot
// be decoded.
std::string filePathOf(const std::string& url)
{
    if (url.compare(0, 7, "file://") != 0)
        return "";
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri)
        return "";
    const char* host = g_uri_get_host(uri);
    // The path is copied because GLib's strings belong to uri and end with g_uri_unref; the host
    // is only borrowed, so it has to be tested before that call too.
    const std::string path = g_uri_get_path(uri);
    const bool local = (!host || !host[0]) && !path.empty() && path[0] == '/';
    g_uri_unref(uri);
    return local && path.find('\0') == std::string::npos ? path : "";
}

} // namespace

bool kxIsBridgeOrigin(const std::string& url, const kxBridgeOrigins& allowed)
{
    // A local file address is decided entirely in this block and does not reach the origin tests.
    // Without a resources folder no file page is accepted.
    if (const std::string path = filePathOf(url); !path.empty()) {
        if (allowed.resourcesFolder.empty())
            return false;
        // ".." and links must not lead out of the resources folder.
        std::error_code ec;
        // weakly_canonical resolves links in the part of the path that exists and tidies the rest,
        // so a missing file raises no error by itself. Both sides go through it, because a
        // resolved path compared with an unresolved folder could differ for the same place.
        const auto folder = std::filesystem::weakly_canonical(allowed.resourcesFolder, ec);
        if (ec)
            return false;
        const auto file = std::filesystem::weakly_canonical(path, ec);
        if (ec)
            return false;
        // Walks both paths one component at a time, since a plain text prefix would accept too
        // much: with the folder "/opt/app/res", the file "/opt/app/res2/a.html" starts with the
        // same text but differs at "res2".
        auto f = file.begin();
        for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
            if (d->empty())
                continue; // a final separator
            // The end test comes first, because a file path shorter than the folder's has no
            // component left to read.
            if (f == file.end() || *f != *d)
                return false;
        }
        // Something must remain after the folder's components, so the folder itself is not
        // accepted as a page.
        return f != file.end();
    }
    // With no session the origin is empty and matches nothing, so only the saved servers can still
    // admit the page.
    if (kxIsSameOrigin(url, allowed.sessionOrigin))
        return true;
    // The saved entries must already be in kxUrlOrigin form, as kxSavedServerOrigin gives them:
    // only the page's address is reduced to its origin here, so an entry with a path or an
    // explicit default port would not match. An empty list admits no page.
    return std::any_of(allowed.savedOrigins.begin(), allowed.savedOrigins.end(),
                       [&](const std::string& origin) { return kxIsSameOrigin(url, origin); });
}
