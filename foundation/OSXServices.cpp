// The Linux form of the operating-system services that need no desktop: /etc/os-release,
// uname, the folder table, the desktop's opener. The screens, alerts, open panel and
// main-loop pass are in foundation/desktop/OSXServicesDesktop.cpp (library desktopServices).
#include "foundation/OSXServices.h"

#include "foundation/HandyServices.h"
#include "foundation/folderRoots.h"
#include "foundation/utils.h"

#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <fstream>
#include <thread>

// Answers questions about the system from its files and uname, and starts the desktop's opener for
// a path. The version text is read anew on each request and then cut into numeric fields. The
// helpers for display names, panel items, extension lists and resolution work on their arguments
// alone and need no desktop. The download folder functions take the root from the folder table,
// normalise the path and create a requested sub-folder.
extern char** environ;

namespace {

constexpr float kFallbackDPI = 96.0f;
constexpr float kMillimetresPerInch = 25.4f;

// The distribution's version text: Debian's point release when there is one, else the
// VERSION_ID of os-release.
std::string productVersion()
{
    std::ifstream debian("/etc/debian_version");
    std::string line;
    // Only a text that starts with a digit counts as a version; one such as "trixie/sid" falls
    // through to os-release.
    if (debian && std::getline(debian, line) && !line.empty() && line[0] >= '0' && line[0] <= '9')
        return line;
    std::ifstream osRelease("/etc/os-release");
    const std::string key = "VERSION_ID=";
    while (osRelease && std::getline(osRelease, line)) {
        if (line.rfind(key, 0) != 0)
            continue;
        std::string value = line.substr(key.size());
        // os-release allows the value with or without quotes: "12" in quotes and a bare 12 both
        // give 12.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return "";
}

} // namespace

// For "22.04", n = 1 gives 22 and n = 2 gives 4. strtol reads leading digits only, so a field
// without any gives 0.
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

int OSXServices::getOSXVersionComponent(int n) { return versionComponent(productVersion(), n); }

bool OSXServices::isSiliconM1()
{
    // No translation layer for foreign code exists here; only the machine name counts.
    struct utsname info {};
    if (uname(&info) != 0)
        return false;
    std::fprintf(stderr, "isSiliconM1 string=%s\n", info.machine);
    const std::string machine = info.machine;
    // Both spellings name the 64-bit ARM architecture: macOS reports arm64, Linux aarch64.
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
    // In "Name (2)" the brackets are at 5 and 7, so the text between them is "2". A count that is
    // not positive leaves the name as it was.
    const int count = uiUtils::string2Int(platformName.substr(open + 1, close - open - 1));
    if (count <= 0)
        return platformName;
    std::string name = platformName.substr(0, open);
    // Removes the blanks before the bracket, which would otherwise end up in front of the
    // underscore.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name + "_" + std::to_string(count);
}

void OSXServices::activateMultiThread()
{
    // Starts an empty thread and waits for it, so no thread is left running on return.
    std::thread([] {}).join();
}

// Each extension is listed in lower and upper case. The three image kinds share one list, and an
// unknown kind gives an empty one.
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
        return item; // already a plain path: nothing is escaped in it
    std::string path = item.substr(scheme.size());
    for (size_t pos = path.find("%20"); pos != std::string::npos; pos = path.find("%20", pos + 1))
        path.replace(pos, 3, " ");
    return path;
}

void OSXServices::openFinder(const std::string& path)
{
    // The desktop's opener shows a folder in the file browser; the path is one argument.
    std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    // posix_spawnp looks the opener up in PATH. If it cannot be started, the call returns without
    // any sign to the caller.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0)
        return;
    // The opener may run for a while, so a detached thread waits for it: the caller is not held up
    // and no zombie remains. The pid is captured by value because this function returns first.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

std::string OSXServices::getDownloadsDirectory() { return folderRootPath(FolderRoot::downloads); }

float OSXServices::dpiFromSize(int widthPixels, unsigned long widthMillimetres)
{
    // Virtual screens (Xvfb, some projectors) report no size: assume the desktop default.
    if (widthMillimetres == 0 || widthPixels <= 0)
        return kFallbackDPI;
    // 3840 pixels over 508 mm, which is 20 inches, give 192. The check above keeps the division
    // away from zero.
    return static_cast<float>(widthPixels) / static_cast<float>(widthMillimetres) * kMillimetresPerInch;
}

int myPrintf(FILE* stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = std::vfprintf(stream, format, args);
    va_end(args);
    // The count is that of vfprintf: characters written, or a negative number on an output error.
    return written;
}

std::string commonFolders::local_getDownloadFolder(const char* subPath, bool)
{
    const std::string downloads = OSXServices::getDownloadsDirectory();
    // Without this check an unknown downloads folder would turn into "/", the root of the file
    // system.
    if (downloads.empty())
        return "";
    std::string path = makeValidPath(downloads + "/");
    if (subPath && *subPath) {
        // The sub-path is cleaned before the folder is created, so the folder on disk and the
        // returned path agree: "a:b" gives a folder "a_b" and a path ending in "a_b/".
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
