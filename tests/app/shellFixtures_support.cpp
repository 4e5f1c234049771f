// Fixtures of the shell's tests.
#include "app/shellFixtures.h"

#include "app/kxBrowserCache.h"
#include "app/kxShellLinksWiring.h"
#include "app/qorQuitFlag.h"
#include "app/simple_app.h"
#include "app/simple_handler.h"
#include "platform/webkit/cefLayer.h"
#include "platform/webkit/cefUrlRequest.h"

#include <webkit2/webkit2.h>
#include "support/testSupport.h"
#include "support/execArgs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves this declaration to the program. The page server inherits the list whole, while
// BackgroundProcess builds a changed copy from it.
extern char** environ;

namespace shell_test {

// The single list of folder variables: useTemporaryRoots sets it here and clientProgramEnvironment
// hands it to children, so both sides look in the same folders.
std::map<std::string, std::string> temporaryRootsEnvironment(const std::filesystem::path& root)
{
    return lumivane_test::folderVariables(
        root, {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOWNLOAD_DIR", "LUMIVANE_SHARED_DIR"});
}

void useTemporaryRoots(const std::filesystem::path& root)
{
    // The last argument makes setenv replace a value that is already set, so folders from the
    // caller's own environment do not remain in use.
    for (const auto& [name, value] : temporaryRootsEnvironment(root))
        setenv(name.c_str(), value.c_str(), 1);
    std::filesystem::create_directories(root / "Downloads");
}

std::map<std::string, std::string> clientProgramEnvironment(const std::filesystem::path& root)
{
    auto env = temporaryRootsEnvironment(root);
    // BackgroundProcess takes an empty value as "remove this variable", so the client finds no
    // Wayland display even when the test was started in a Wayland session.
    env["WAYLAND_DISPLAY"] = "";
    // Without the runtime's dynamic thread-local interceptor, as the shell's test programs
    // run (sanitizerOptions_support.cpp): the browser's and the GL driver's libraries make
    // such blocks in the client too, and one at the offset the interceptor takes for an old
    // glibc's layout crashes the leak checker's exit-time scan, leaving the program's leaks
    // unchecked.
    env["ASAN_OPTIONS"] = "fast_unwind_on_malloc=0:intercept_tls_get_addr=0";
    // Suppressions are matched against the names in a leak's stack. The fast unwinder can lose
    // frames in libraries built without frame pointers, which is why it is turned off above.
    env["LSAN_OPTIONS"] = "suppressions=" + (lumivane_test::testDataDir() / "lsan-system-libs.supp").string();
    return env;
}

::testing::AssertionResult startBrowser(const BrowserStart& how)
{
    int argc = 1;
    // Static, so the pointers in `argvStore` stay valid after the return. It also means that the
    // name given in the first call is kept for the whole process.
    static std::string name = how.programName;
    static char* argvStore[] = {name.data(), nullptr};
    char** argv = argvStore;
    if (!CefLoadLibrary(argc, argv))
        return ::testing::AssertionFailure() << "no X display";
    CefSettings settings;
    settings.user_agent = "Lumivane Client";
    settings.cache_path = kxGetCachePath();
    settings.root_cache_path = kxGetBrowserDataPath();
    if (how.helperModule) {
        settings.web_extensions_path =
            (lumivane_test::binDir() / ".." / "lib" / "lumivane" / "web-extensions").string();
        // Checked before the browser starts, so an unbuilt module fails here with its path and not
        // later as page calls that get no answer.
        const std::filesystem::path module =
            std::filesystem::path(settings.web_extensions_path) / "Lumivane Client Helper.so";
        if (!std::filesystem::exists(module))
            return ::testing::AssertionFailure() << "the helper module is not built: " << module;
    }
    if (!CefInitialize(settings, std::make_shared<SimpleApp>()))
        return ::testing::AssertionFailure() << "the browser did not start";
    if (how.shellLinks)
        kxInstallShellLinks();
    // Clears a quit request left from earlier in the process before the first main-loop pass.
    QORMustQuitSet(false);
    // The main loop has to run while waiting. `g_handler` is tested first because it may still be
    // null in the early passes.
    if (!pumpUntil([] { return g_handler && !g_handler->browsers().empty(); }, std::chrono::seconds(10)))
        return ::testing::AssertionFailure() << "no browser window within 10 s";
    return ::testing::AssertionSuccess();
}

// Needs a successful startBrowser and a window that is still open: the front of an empty list is
// undefined. mainView and everything built on it share this condition.
CefRefPtr<CefBrowser> mainBrowser() { return g_handler->browsers().front(); }

WebKitWebView* mainView() { return static_cast<WebKitWebView*>(mainBrowser()->webView()); }

std::string evaluate(const std::string& code) { return evaluateInView(mainView(), code); }

// The server's standard output is a pipe, and the first line on it is the port. Reading that line
// is also the wait for the server, so `mPort` is set once the constructor returns.
LocalPageServer::LocalPageServer(const std::string& requestLog, const std::string& certFile, const std::string& keyFile)
    : mLog(requestLog)
{
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes the pipe's write end; the read end belongs to the
    // parent alone.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script = (lumivane_test::testDataDir() / "tiny_http_server.py").string();
    std::vector<std::string> argv = {"python3", script, mLog};
    // The script takes the certificate and key as two further arguments after the log, so both
    // must be given together.
    if (!certFile.empty()) {
        argv.push_back(certFile);
        argv.push_back(keyFile);
    }
    // These pointers refer to the strings in `argv`, which must stay alive and unchanged until the
    // spawn.
    const std::vector<char*> args = lumivane_test::execArgs(argv);
    int rc = posix_spawnp(&mPid, "python3", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end before it reads. Otherwise a server that dies without
    // printing a line would never give end of file, and the loop below would wait forever.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start the page server");
    }
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    // atoi gives 0 for an empty or non-numeric line, so a server that ended early is caught by the
    // same test as a bad port.
    mPort = std::atoi(line.c_str());
    if (mPort <= 0)
        throw std::runtime_error("the page server gave no port");
}

LocalPageServer::~LocalPageServer()
{
    // The guard matters, since kill with -1 would signal every process the user may signal.
    // Waiting afterwards reaps the child and ensures that it has ended before the test goes on.
    if (mPid > 0) {
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
    }
}

std::string LocalPageServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(mPort) + path;
}

std::vector<std::string> LocalPageServer::userAgentsFor(const std::string& path) const
{
    std::vector<std::string> agents;
    // Read afresh at each call, so the answer covers the requests logged so far; a missing log
    // gives an empty list.
    std::ifstream in(mLog);
    std::string line;
    while (std::getline(in, line)) {
        // A log line is the path, a tab and the agent. For "/a.html<tab>Lumivane Client" the tab
        // is at 7, so the first 7 characters are compared and the agent starts at 8. Lines without
        // a tab are skipped.
        const size_t tab = line.find('\t');
        if (tab != std::string::npos && line.substr(0, tab) == path)
            agents.push_back(line.substr(tab + 1));
    }
    return agents;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const std::map<std::string, std::string>& env, const std::string& stderrFile)
{
    std::vector<std::string> envText;
    // Inherited entries named in `env` are left out here whatever their new value, and the
    // non-empty ones are added below. So no name appears twice, and {"WAYLAND_DISPLAY", ""}
    // removes that variable.
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (!env.count(key))
            envText.push_back(entry);
    }
    for (const auto& [key, value] : env)
        if (!value.empty())
            envText.push_back(key + "=" + value);
    // Both lists point into `envText` and `argv`, so neither may change before the spawn.
    const std::vector<char*> envp = lumivane_test::execArgs(envText);
    const std::vector<char*> args = lumivane_test::execArgs(argv);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Truncated at each start, so the file holds this run's messages only. Its folder must exist
    // already, because O_CREAT makes just the file.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Unlike posix_spawnp this does not search PATH, so the first argument must be a path to the
    // program; an empty `argv` throws from at().
    int rc = posix_spawn(&mPid, argv.at(0).c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0]);
}

BackgroundProcess::~BackgroundProcess()
{
    // Once the child has been reaped its number may belong to another process, so it is not
    // signalled again. SIGKILL cannot be caught or ignored, so a program that will not quit does
    // not hold up the wait.
    if (!mDone && mPid > 0) {
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
    }
}

bool BackgroundProcess::running()
{
    // waitpid gives a child's status only once, so the first call that sees the end stores it and
    // later calls answer from `mDone`.
    if (mDone)
        return false;
    int status = 0;
    if (waitpid(mPid, &status, WNOHANG) == mPid) {
        mDone = true;
        // exit(3) gives 3; an end by a signal has no exit status and gives -1.
        mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    return true;
}

void BackgroundProcess::signal(int sig)
{
    // A child that has ended but is not yet reaped still holds its number, so the signal cannot
    // reach a stranger before `mDone` is set.
    if (!mDone)
        kill(mPid, sig);
}

int BackgroundProcess::wait(std::chrono::milliseconds limit)
{
    // Each check goes through running(), which reaps the child and records its status. After a
    // time-out the program still runs and can be waited for again; running() tells that -1 from
    // the one for a signal.
    waitUntil([this] { return !running(); }, limit);
    return mDone ? mStatus : -1;
}

bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    // The pass replaces the growing pause, because here the condition usually depends on callbacks
    // of this process's own main loop. The 2 ms sleep keeps the wait from taking a whole core.
    return waitUntil(condition, limit, [] {
        CefDoMessageLoopWork();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
}

std::string readText(const std::string& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file, so callers
    // that care must check for it themselves.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool runUnderPrivateKeyring(const std::string& filter, const std::string& keyringHome,
                            lumivane_test::ProcessResult& result, std::string& why)
{
    for (const char* tool : {"/usr/bin/dbus-run-session", "/usr/bin/gnome-keyring-daemon"}) {
        if (access(tool, X_OK) != 0) {
            why = std::string(tool) + " is not installed (scripts/install-deps.sh installs dbus and gnome-keyring)";
            return false;
        }
    }
    char self[4096];
    // readlink writes no terminating zero, so one byte is held back for the one set below.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        why = "the test program cannot find itself";
        return false;
    }
    self[n] = 0;
    // The keyring keeps its files below the given folder, never in the user's own.
    const std::string script =
        "export HOME=\"$1\" XDG_DATA_HOME=\"$1/data\" XDG_CONFIG_HOME=\"$1/config\" XDG_CACHE_HOME=\"$1/cache\" "
        "XDG_RUNTIME_DIR=\"$1/run\"; mkdir -p \"$XDG_RUNTIME_DIR\" && chmod 700 \"$XDG_RUNTIME_DIR\"; "
        "echo | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 97; "
        "LUMIVANE_PRIVATE_KEYRING=1 exec \"$2\" --gtest_filter=\"$3\"";
    // The "sh" after the script is its $0, so the folder, the program and the filter are $1, $2
    // and $3. As arguments, not script text, they may contain spaces or quotes. The final exec
    // makes the test program's exit status the shell's; 97 means that the keyring daemon did not
    // start.
    result = lumivane_test::runProcess(
        {"/usr/bin/dbus-run-session", "--", "/bin/sh", "-c", script, "sh", keyringHome, self, filter});
    // True says only that the run took place; whether its tests passed is in `result`.
    return true;
}

bool underPrivateKeyring()
{
    const char* v = getenv("LUMIVANE_PRIVATE_KEYRING");
    return v && std::string(v) == "1";
}

std::vector<std::string> filesContaining(const std::string& folder, const std::string& text)
{
    std::vector<std::string> found;
    std::error_code ec;
    // With the error code forms nothing throws: a missing folder gives an empty list, and an error
    // while stepping ends the walk with what was found so far. Links to folders are not followed.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        // Compared as raw bytes, so text inside a binary file is found too. An empty text would
        // match every regular file.
        if (readText(it->path().string()).find(text) != std::string::npos)
            found.push_back(it->path().string());
    }
    return found;
}

} // namespace shell_test

namespace shell_test {

ProofServer::ProofServer(const std::string& dataDir) : mData(dataDir)
{
    const std::string ready = dataDir + "/ready.txt";
    const std::string script = (lumivane_test::testDataDir().parent_path() / "proofserver" / "server.py").string();
    // Port 0 lets the system pick free ports, so parallel runs do not collide; the chosen ones are
    // learned from the ready file.
    mProcess = std::make_unique<BackgroundProcess>(
        // The plain HTTP port is the tests' own way in (`get`, `post`); the client uses HTTPS.
        std::vector<std::string>{"/usr/bin/python3", script, "--port", "0", "--http-port", "0", "--data", dataDir,
                                 "--ready-file", ready, "--ready-format", "lines", "--lifetime", "600"},
        std::map<std::string, std::string>{{"PYTHONDONTWRITEBYTECODE", "1"}}, dataDir + "/server.log");
    // The first start generates the CA and the sample proof.
    if (!waitUntil(
            [&] { return std::ifstream(ready).good() && readText(ready).find("session_links") != std::string::npos; },
            std::chrono::seconds(60)))
        return;
    // Reached only when the ready file contains "session_links"; its mere existence is not enough.
    // After a time-out `mInfo` stays empty, which is what ready() reports, so the caller must ask.
    std::istringstream lines(readText(ready));
    for (std::string line; std::getline(lines, line);)
        if (size_t eq = line.find('='); eq != std::string::npos)
            mInfo[line.substr(0, eq)] = line.substr(eq + 1);
}

ProofServer::~ProofServer()
{
    if (mProcess) {
        // SIGTERM lets the server finish by itself. If it still runs after ten seconds, the
        // destructor of `mProcess`, which follows this body, kills it.
        mProcess->signal(SIGTERM);
        mProcess->wait(std::chrono::seconds(10));
    }
}

std::string ProofServer::info(const std::string& key) const
{
    auto it = mInfo.find(key);
    // An unknown key and a server that never became ready both give an empty string.
    return it == mInfo.end() ? std::string() : it->second;
}

std::string evaluateInView(void* webView, const std::string& code)
{
    using namespace std::chrono_literals;
    struct Result {
        bool done = false;
        std::string text;
    };
    // Shared with the answer, which may come after the wait has given up on it (a loaded
    // machine): it must not write into a frame that is gone.
    auto result = std::make_shared<Result>();
    webkit_web_view_evaluate_javascript(
        WEBKIT_WEB_VIEW(webView), code.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            // The request carries a heap copy of the shared pointer; `held` takes it over and
            // frees it when the callback ends, however late that is.
            std::unique_ptr<std::shared_ptr<Result>> held(static_cast<std::shared_ptr<Result>*>(data));
            Result& r = **held;
            // A script that throws gives no value here. `done` is set all the same, so the caller
            // gets an empty text at once and not after five seconds.
            if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, nullptr)) {
                gchar* text = jsc_value_to_string(value);
                r.text = text ? text : "";
                g_free(text);
                g_object_unref(value);
            }
            r.done = true;
        },
        new std::shared_ptr<Result>(result));
    // The answer is delivered by the main loop, so sleeping alone would never bring it.
    pumpUntil([&] { return result->done; }, 5s);
    return result->text;
}

std::string ProofServer::get(const std::string& path) const
{
    return lumivane_test::httpRequest(info("http_url") + path).body;
}

std::string ProofServer::post(const std::string& path, const std::string& json) const
{
    return lumivane_test::httpRequest(info("http_url") + path, "POST", json).body;
}


::testing::AssertionResult startUnderNewRoot(lumivane_test::TempDir*& root, ProofServer*& server)
{
    // Stored in the caller's pointer before anything can fail, so the environment can remove the
    // folder even after a failed start.
    root = new lumivane_test::TempDir;
    useTemporaryRoots(root->path());
    // Must exist before the server starts, as its log is opened in this folder when the process is
    // spawned.
    std::filesystem::create_directories(root->path() / "server");
    server = new ProofServer((root->path() / "server").string());
    if (!server->ready())
        return ::testing::AssertionFailure() << readText((root->path() / "server" / "server.log").string());
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult startServerAndBrowser(lumivane_test::TempDir*& root, ProofServer*& server,
                                                 const BrowserStart& how)
{
    if (auto started = startUnderNewRoot(root, server); !started)
        return started;
    if (auto started = startBrowser(how); !started)
        return started;
    // Last, because it needs the running server's "ca" entry and follows the browser's start.
    kxTrustCertificateAuthorityForHost(server->info("ca"), "127.0.0.1");
    return ::testing::AssertionSuccess();
}

std::string mainViewUri()
{
    // WebKit gives null before the first load, which a std::string cannot be built from.
    const char* uri = webkit_web_view_get_uri(mainView());
    return uri ? uri : "";
}

// The view can show the new address while the page is still loading, so both are tested. The
// address must match exactly; after a redirect it is the final one that counts.
bool mainViewLoaded(const std::string& url) { return mainViewUri() == url && !webkit_web_view_is_loading(mainView()); }

::testing::AssertionResult startUnderNewRoot(lumivane_test::TempDir*& root, LocalPageServer*& server)
{
    root = new lumivane_test::TempDir;
    useTemporaryRoots(root->path());
    // The constructor throws when the server gives no port, so reaching the next line already
    // means success.
    server = new LocalPageServer((root->path() / "requests.log").string());
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult startServerAndBrowser(lumivane_test::TempDir*& root, LocalPageServer*& server,
                                                 const BrowserStart& how)
{
    // The result is not looked at because this overload returns nothing but success; a failure
    // arrives as an exception.
    startUnderNewRoot(root, server);
    return startBrowser(how);
}

} // namespace shell_test
