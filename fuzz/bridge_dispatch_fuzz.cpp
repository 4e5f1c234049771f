// Page messages and calibrator command texts of any shape reach the native dispatch and
// the command parser: the first byte chooses which, the rest is the message or command.
// A message is a name and arguments separated by "\n"; "#" before an argument makes it an
// integer, "?" a boolean.
#include "app/kxCalibratorCommands.h"
#include "app/kxNativeDispatch.h"
#include "foundation/OSXServices.h"

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
std::string gSharedFolder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A refused row tells the user in an alert: nobody is there to close one, so alerts are
    // answered as if none could be shown.
    OSXServices::setAlertPresenter(
        [](const std::string&, const std::string&, const std::vector<std::string>&) { return -1; });
    // The booth rows write shared files: keep them in a folder of their own, removed at exit.
    char folder[] = "/tmp/lumivane-fuzz-XXXXXX";
    if (mkdtemp(folder)) {
        gSharedFolder = folder;
        setenv("LUMIVANE_SHARED_DIR", folder, 1);
        atexit([] { std::filesystem::remove_all(gSharedFolder); });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        kxExecuteCalibratorFunctionRequest(text);
        return 0;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    auto message = CefProcessMessage::Create(parts[0]);
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        if (!p.empty() && p[0] == '#')
            message->GetArgumentList().emplace_back(std::atoi(p.c_str() + 1));
        else if (!p.empty() && p[0] == '?')
            message->GetArgumentList().emplace_back(p.size() > 1 && p[1] == '1');
        else
            message->GetArgumentList().emplace_back(p);
    }
    indirectV8Handler_Execute(nullptr, PID_RENDERER, message);
    return 0;
}
