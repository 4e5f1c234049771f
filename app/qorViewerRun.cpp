// Viewer launch, the "RUNLOOP" viewer thread, the main-loop hook of the viewer side, the
// viewer's action dispatcher and the Escape key of our own windows.
#include "app/qorViewerRun.h"

#include "app/qorHostedViewer.h"
#include "app/qorViewerInstance.h"
#include "app/runtime/qorHostHooks.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/OSXServices.h"
#include "foundation/logz.h"
#include "foundation/utils.h"
#include "server/qorProofDescription.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <system_error>
#include <thread>

namespace {
logz gRunLog("qorViewerRun");
logz gLoopLog("RUNLOOP", "", true, "orange");

std::atomic<bool> gEscapeDown{false};
// A press not yet served by a pass: one that ends before the next pass still counts once.
std::atomic<bool> gEscapePressed{false};
// The press under way was taken by the viewer's overlay: it goes no further while held.
bool gEscapeTaken = false;

// Every FLTK event of our windows passes here first.
int escapeWatchDispatch(int event, Fl_Window* window)
{
    kxEscapeKeyFromFLTKEvent(event, Fl::event_key());
    return Fl::handle_(event, window);
}

// The text-input windows are FLTK windows: their pending events are handled without
// waiting, so the main loop's pass never blocks here.
void processFLTK()
{
    if (Fl::first_window())
        Fl::check();
}

// One pass of the text-input manager, which lives in the overlay toolkit and installs its
// pass in the runtime's hooks; true when it created a window or served a request.
bool manageFLTK()
{
    auto pass = qorRuntimeHooks().manageTextInput;
    return pass && pass();
}

// A name for the per-user cache folder of a server: a plain relative path, nothing
// that could leave the per-user folder.
bool isSafeCacheFolderName(const std::string& name)
{
    if (name.empty() || name.front() == '/')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

int runViewerThread(std::shared_ptr<qorViewerParams> params, std::shared_ptr<qorViewerInstance> instance,
                    std::promise<void> holdsExitLock)
{
    ApplicationServices::dbLog("runViewerThread\n");
    ApplicationServices::dbLog("start runloop\n");
    gLoopLog.printfOrange("set flags\n");
    params.reset();

    instance->setExitViewerThreadFlag(true);

    if (instance->isTerminateViewerLoopFlag()) {
        gLoopLog.printfOrange("lets don't go to loop because another instance is terminating\n");
        instance->setTerminateViewerLoopFlag(false);
        instance->setExitViewerThreadFlag(false);
        holdsExitLock.set_value();
        return 0;
    }
    instance->setTerminateViewerLoopFlag(false);
    gLoopLog.printfOrange("start loop\n");
    // The launcher waits for this: a terminate request made from now on finds the exit
    // lock taken and the loop waiting for it, so it can neither be missed nor withdrawn.
    holdsExitLock.set_value();
    // The viewer's run loop: wait for the terminate request.
    do {
        ApplicationServices::sleep(5);
    } while (!instance->isTerminateViewerLoopFlag());
    ApplicationServices::dbLog("terminating runloop\n");
    ApplicationServices::dbLog("leaving runloop\n");

    gLoopLog.printfOrange("OUT of loop\n");
    gLoopLog.printfOrange("schedule destroy\n");
    instance->ScheduleKXViewerDestroyOnMainThread();

    ApplicationServices::dbLog("end thread sync flag\n");
    instance->setExitViewerThreadFlag(false);
    instance.reset();

    ApplicationServices::dbLog("exit viewer pthread, notify browser if this is a session\n");
    gLoopLog.printfOrange("quit\n");
    qorViewerInstance::callJavaScriptV6("window.quitBrowserAppIfSession()");
    return 0;
}
} // namespace

std::string viewerServerHost(const std::string& server)
{
    const size_t mark = server.find_first_of(":/");
    const size_t from = mark == std::string::npos ? 2 : mark + 3;
    return from < server.size() ? server.substr(from) : std::string();
}

std::shared_ptr<qorViewerParams> startViewerCommon(const std::shared_ptr<qorViewerInstance>& instance,
                                                   const std::string& server, int32_t proofImageID,
                                                   const std::string& description, const std::string& permissions,
                                                   const std::string& localPrefs)
{
    ApplicationServices::dbLog("startViewerCommon\n");
    qorViewerInstance::restoreSpecialRenderFlags();
    auto params = std::make_shared<qorViewerParams>(instance ? instance->proofLink() : nullptr);
    // An empty text is an absent document: the rights then come from the credentials.
    std::string problem;
    const bool read = parseViewerParms(*params, description, permissions.empty() ? nullptr : &permissions,
                                       localPrefs.empty() ? nullptr : &localPrefs, &problem);
    // The user learns which proof did not open, or opened only in part, and why.
    if (!problem.empty())
        SystemWidgets::messageBox_Ok(read ? "The proof was opened in part" : "The proof could not be opened",
                                     "The description of proof image " + std::to_string(proofImageID) + " from " +
                                         server + " could not be read" + (read ? " whole" : "") + ": " + problem + ".");
    if (!read)
        return params;
    params->server = server;
    params->startProofImageID = proofImageID;
    params->serverHost = viewerServerHost(server);
    if (isSafeCacheFolderName(params->serverHost))
        params->serverCacheFolder = commonFolders::getUserTmpPath(params->serverHost, false);
    return params;
}

bool launchViewer(const std::shared_ptr<qorViewerParams>& params)
{
    ApplicationServices::dbLog("launchViewer\n");
    auto instance = qorViewerInstance::fromProofLink(params->instance);
    if (!instance)
        return true;
    if (!instance->KXGetViewer())
        instance->KXCreateViewer_MainThread();
    auto viewer = instance->KXGetHostedViewer();
    if (!viewer)
        return true;
    installViewerEventsHook();
    viewer->initFromParams(params);
    ApplicationServices::dbLog("done initFromParams\n");
    viewer->deleteSomeCachedFilesAtStartup();
    return true;
}

int startViewerFloating(const std::shared_ptr<qorViewerInstance>& instance, const std::string& server,
                        int32_t proofImageID, const std::string& description, const std::string& permissions,
                        const std::string& localPrefs)
{
    if (!instance)
        return EINVAL;
    auto params = startViewerCommon(instance, server, proofImageID, description, permissions, localPrefs);
    ApplicationServices::dbLog("ready to run\n");
    launchViewer(params);
    std::promise<void> holdsExitLock;
    std::future<void> started = holdsExitLock.get_future();
    try {
        std::thread(runViewerThread, params, instance, std::move(holdsExitLock)).detach();
    } catch (const std::system_error& e) {
        return e.code().value() ? e.code().value() : EAGAIN;
    }
    started.wait();
    return 0;
}

void installViewerEventsHook()
{
    ApplicationServices::sViewerThreadEventsCallback = &manageEventOnViewerThreadCallback;
    static bool sWatching = false;
    if (!sWatching) {
        sWatching = true;
        Fl::event_dispatch(&escapeWatchDispatch);
    }
}

void (*gWidgetsLoopPass)(bool escapeDown) = nullptr;

int manageEventOnViewerThreadCallback()
{
    qorViewerInstance::performInstancesDelayedActions();
    if (manageFLTK())
        OSXServices::processMessages();
    processFLTK();
    qorViewerInstance::manageInstancesSetNeedsDisplay();
    qorViewerInstance::manageViewerTermination();
    qorViewerInstance::manageViewerOpen();
    auto viewer = qorViewerInstance::hostedViewerOf(qorViewerInstance::getExistingKXGetViewer());
    const bool pressed = gEscapePressed.exchange(false);
    if (pressed)
        gEscapeTaken = viewer && viewer->escapePressed();
    else if (!kxEscapeKeyIsDown())
        gEscapeTaken = false;
    const bool escapeDown = (pressed || kxEscapeKeyIsDown()) && !gEscapeTaken;
    if (escapeDown && viewer)
        viewer->keyEvent(27);
    if (gWidgetsLoopPass)
        gWidgetsLoopPass(escapeDown);
    return 0;
}

// ---- the action dispatcher ----

void uiObjectAction4Viewer_Callback(std::shared_ptr<qorViewer> made, const std::string& action, void* data,
                                    int64_t number)
{
    auto viewer = qorViewerInstance::hostedViewerOf(made);
    if (!viewer)
        return;
    if (viewer->sharedListAction(action))
        return;
    const std::string command = uiUtils::actionCommand(action);
    const std::vector<std::string> args = uiUtils::actionArgs(action);
    auto missing = [&args]() {
        if (!args.empty())
            return false;
        fprintf(stderr, "missing arguments\n");
        return true;
    };

    // The run-wide switches, the same whichever viewer asks, and the viewer's own steps.
    static const struct {
        const char* command;
        void (*run)();
    } kRunSwitches[] = {
        {"stopEverything", [] { qorViewerInstance::stopEverything(); }},
        {"enableEverything", [] { qorViewerInstance::enableEverything(); }},
        {"pauseRendering", [] { qorViewerInstance::pauseRendering(); }},
        {"resumeRendering", [] { qorViewerInstance::resumeRendering(); }},
        {"pauseDownloading", [] { qorViewerInstance::pauseDownloading(); }},
        {"resumeDownloading", [] { qorViewerInstance::resumeDownloading(); }},
        // Accepted; only stopEverything cancels measuring.
        {"cancelMeasuring", [] {}},
        {"enableMeasuring", [] { qorViewerInstance::enableMeasuring(); }},
        {"cancelEditing", [] { qorViewerInstance::cancelEditing(); }},
        {"enableEditing", [] { qorViewerInstance::enableEditing(); }},
    };
    static const struct {
        const char* command;
        void (qorHostedViewer::*step)();
    } kViewerSteps[] = {
        {"setNeedsDisplay", &qorHostedViewer::setNeedsDisplay},
        {"beforeResetColorSpace", &qorHostedViewer::beforeResetColorSpace},
        {"afterResetColorSpace", &qorHostedViewer::afterResetColorSpace},
        {"postUpdateTriggers", &qorHostedViewer::postUpdateTriggers},
    };
    for (const auto& row : kRunSwitches)
        if (command == row.command) {
            row.run();
            return;
        }
    for (const auto& row : kViewerSteps)
        if (command == row.command) {
            (viewer.get()->*row.step)();
            return;
        }
    if (command == "resetColorSpace") {
        if (!missing())
            viewer->resetColorSpace(std::atoi(args.front().c_str()));
    } else if (viewer->viewerChecks(command, args, data, number)) {
        // handled by one of the viewer's dispatchers
    } else if (command == "togglePanel") {
        if (!missing())
            viewer->togglePanel(args.front(), false);
    }
    // Anything else is not the viewer's: ignored.
}

// ---- Escape ----

void kxEscapeKeyEvent(bool down)
{
    // A key held down repeats its press: only the first one is a new press.
    if (down && !gEscapeDown.exchange(true))
        gEscapePressed = true;
    gEscapeDown = down;
}

bool kxEscapeKeyIsDown() { return gEscapeDown; }

void kxEscapeKeyFromFLTKEvent(int event, int key)
{
    switch (event) {
    case FL_KEYDOWN:
        if (key == FL_Escape)
            kxEscapeKeyEvent(true);
        break;
    case FL_KEYUP:
        if (key == FL_Escape)
            kxEscapeKeyEvent(false);
        break;
    case FL_UNFOCUS:
    case FL_HIDE:
        // Our window no longer hears the key: its release would go elsewhere.
        kxEscapeKeyEvent(false);
        break;
    default: break;
    }
}
