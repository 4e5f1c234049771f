// The Linux form of the operating-system services: /etc/os-release, uname, XRandR
// screens, FLTK alerts and open panel, the main-loop pass, the folder table.
#include "foundation/OSXServices.h"

#include "foundation/HandyServices.h"
#include "foundation/folderRoots.h"
#include "foundation/utils.h"
#include "platform/fltkdialogs/fltkDialogs.h"
#include "platform/mainloop/mainLoop.h"
#include "platform/x11screens/x11Screens.h"

#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

extern char** environ;

namespace {

constexpr float kFallbackDPI = 96.0f;
constexpr float kMillimetresPerInch = 25.4f;

std::mutex gPresenterMutex;
OSXServices::AlertPresenter gAlertPresenter;
OSXServices::OpenPanelPresenter gOpenPanelPresenter;

int presentAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons)
{
    OSXServices::AlertPresenter presenter;
    {
        std::lock_guard<std::mutex> lock(gPresenterMutex);
        presenter = gAlertPresenter;
    }
    return presenter ? presenter(title, message, buttons) : fltkdialogs::runAlert(title, message, buttons);
}

// The distribution's version text: Debian's point release when there is one, else the
// VERSION_ID of os-release.
std::string productVersion()
{
    std::ifstream debian("/etc/debian_version");
    std::string line;
    if (debian && std::getline(debian, line) && !line.empty() && line[0] >= '0' && line[0] <= '9')
        return line;
    std::ifstream osRelease("/etc/os-release");
    const std::string key = "VERSION_ID=";
    while (osRelease && std::getline(osRelease, line)) {
        if (line.rfind(key, 0) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return "";
}

} // namespace

int OSXServices::versionComponent(const std::string& version, int n)
{
    if (n < 1)
        return 0;
    const std::vector<std::string> fields = uiUtils::split(version, '.');
    if (static_cast<size_t>(n) > fields.size())
        return 0;
    const std::string& field = fields[static_cast<size_t>(n) - 1];
    return static_cast<int>(std::strtol(field.c_str(), nullptr, 10));
}

int OSXServices::getOSXVersionComponent(int n)
{
    return versionComponent(productVersion(), n);
}

bool OSXServices::isSiliconM1()
{
    // No translation layer for foreign code exists here; only the machine name counts.
    struct utsname info {};
    if (uname(&info) != 0)
        return false;
    std::fprintf(stderr, "isSiliconM1 string=%s\n", info.machine);
    const std::string machine = info.machine;
    return machine == "arm64" || machine == "aarch64";
}

std::string OSXServices::fixDisplayName(const std::string& platformName)
{
    const size_t close = platformName.rfind(')');
    if (close == std::string::npos)
        return platformName;
    const size_t open = platformName.rfind('(');
    if (open == std::string::npos || open > close)
        return platformName;
    const int count = uiUtils::string2Int(platformName.substr(open + 1, close - open - 1));
    if (count <= 0)
        return platformName;
    std::string name = platformName.substr(0, open);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name + "_" + std::to_string(count);
}

std::string OSXServices::getDisplayNameByIndex(int index)
{
    x11screens::ScreenInfo screen;
    if (!x11screens::screenAt(index < 0 ? 0 : static_cast<size_t>(index), screen))
        return "";
    return fixDisplayName(screen.name);
}

int OSXServices::showAlert(const std::string& title, const std::string& message)
{
    const int chosen = presentAlert(title, message, {"Cancel", "Ok"});
    return chosen == 1 ? kAlertSecondButton : kAlertFirstButton;
}

bool OSXServices::showAlertYesNo(const std::string& title, const std::string& message)
{
    return presentAlert(title, message, {"No", "Yes"}) == 1;
}

bool OSXServices::processMessages()
{
    return mainloop::runOnePass();
}

void OSXServices::activateMultiThread()
{
    std::thread([] {}).join();
}

std::vector<std::string> OSXServices::openPanelExtensions(const std::string& kind)
{
    if (kind == "icc")
        return {"icc", "ICC"};
    if (kind == "cie")
        return {"cie", "CIE", "xml", "XML"};
    if (kind == "cxf")
        return {"cxf", "CXF", "cie", "CIE", "xml", "XML"};
    if (kind == "png" || kind == "tif" || kind == "jpg")
        return {"png", "PNG", "tif", "TIF", "tiff", "TIFF", "jpg", "JPG", "jpeg", "JPEG"};
    return {};
}

std::string OSXServices::panelItemToPath(const std::string& item)
{
    const std::string scheme = "file://";
    if (item.rfind(scheme, 0) != 0)
        return item;   // already a plain path: nothing is escaped in it
    std::string path = item.substr(scheme.size());
    for (size_t pos = path.find("%20"); pos != std::string::npos; pos = path.find("%20", pos + 1))
        path.replace(pos, 3, " ");
    return path;
}

bool OSXServices::openFile(std::vector<std::string>& paths, const std::string& kind, bool allowSeveral,
                           bool allowFolders)
{
    OpenPanelPresenter presenter;
    {
        std::lock_guard<std::mutex> lock(gPresenterMutex);
        presenter = gOpenPanelPresenter;
    }
    const std::vector<std::string> extensions = openPanelExtensions(kind);
    std::vector<std::string> items;
    const bool confirmed = presenter ? presenter(extensions, allowSeveral, allowFolders, items)
                                     : fltkdialogs::runOpenPanel(extensions, allowSeveral, allowFolders, items);
    if (!confirmed)
        return false;
    paths.clear();
    for (const std::string& item : items)
        paths.push_back(panelItemToPath(item));
    return true;
}

void OSXServices::openFinder(const std::string& path)
{
    // The desktop's opener shows a folder in the file browser; the path is one argument.
    std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0)
        return;
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

std::string OSXServices::getDownloadsDirectory()
{
    return folderRootPath(FolderRoot::downloads);
}

float OSXServices::dpiFromSize(int widthPixels, unsigned long widthMillimetres)
{
    // Virtual screens (Xvfb, some projectors) report no size: assume the desktop default.
    if (widthMillimetres == 0 || widthPixels <= 0)
        return kFallbackDPI;
    return static_cast<float>(widthPixels) / static_cast<float>(widthMillimetres) * kMillimetresPerInch;
}

float OSXServices::getDisplayDPI(uint32_t displayID)
{
    const std::vector<x11screens::ScreenInfo> screens = x11screens::listScreens();
    float dpi = kFallbackDPI;
    if (!screens.empty()) {
        // A display that is not online counts as the first one.
        size_t index = 0;
        for (size_t i = 0; i < screens.size(); ++i)
            if (screens[i].outputId == displayID)
                index = i;
        dpi = dpiFromSize(screens[index].width, screens[index].mmWidth);
    }
    std::fprintf(stderr, "DPI is %0.2f\n", dpi);
    return dpi;
}

OSXServices::AlertPresenter OSXServices::setAlertPresenter(AlertPresenter presenter)
{
    std::lock_guard<std::mutex> lock(gPresenterMutex);
    std::swap(gAlertPresenter, presenter);
    return presenter;
}

OSXServices::OpenPanelPresenter OSXServices::setOpenPanelPresenter(OpenPanelPresenter presenter)
{
    std::lock_guard<std::mutex> lock(gPresenterMutex);
    std::swap(gOpenPanelPresenter, presenter);
    return presenter;
}

int SystemWidgets::messageBox_Ok(const std::string& title, const std::string& message, long)
{
    return OSXServices::showAlert(title, message);
}

bool SystemWidgets::messageBox_YesNo(const std::string& title, const std::string& message, long)
{
    return OSXServices::showAlertYesNo(title, message);
}

int myPrintf(FILE* stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = std::vfprintf(stream, format, args);
    va_end(args);
    return written;
}

std::string commonFolders::local_getDownloadFolder(const char* subPath, bool)
{
    const std::string downloads = OSXServices::getDownloadsDirectory();
    if (downloads.empty())
        return "";
    std::string path = makeValidPath(downloads + "/");
    if (subPath && *subPath) {
        path = makeValidPath(path + subPath);
        createPathIfNecessary(path.c_str(), false);
        path += "/";
    }
    return path;
}

std::string commonFolders::getDownloadFolder(const char* subPath, bool unused)
{
    return local_getDownloadFolder(subPath, unused);
}
