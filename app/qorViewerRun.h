// Launching the desktop viewer, its "RUNLOOP" thread, the main-loop hook that runs the
// viewer side's events, the action dispatcher of the viewer, and the Escape key as our
// own windows report it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qorViewer;
class qorViewerInstance;
class qorViewerParams;

// Parameters for a proof from the page's texts; when the description does not parse,
// the server fields stay unset. A description that cannot be read, or only in part, is
// told to the user in an alert naming the proof image, the server and the cause.
std::shared_ptr<qorViewerParams> startViewerCommon(const std::shared_ptr<qorViewerInstance>& instance,
                                                   const std::string& server, int32_t proofImageID,
                                                   const std::string& description, const std::string& permissions,
                                                   const std::string& localPrefs);
// Launches the viewer on the calling (main) thread and starts its thread; answers 0 when
// the thread started, else the error number. Returns once the thread holds its exit lock
// and waits in its loop (or has already ended, when a terminate request was pending).
int startViewerFloating(const std::shared_ptr<qorViewerInstance>& instance, const std::string& server,
                        int32_t proofImageID, const std::string& description, const std::string& permissions,
                        const std::string& localPrefs);
bool launchViewer(const std::shared_ptr<qorViewerParams>& params);

// The host name part of a server address: from three characters after its first ':' or
// '/', else from its third character; empty when the address is too short.
std::string viewerServerHost(const std::string& server);

// The main-loop hook; always 0. Installs itself (and the Escape watch) on first use.
int manageEventOnViewerThreadCallback();
// The floating widgets' part of every pass: whether Escape is down; may be null.
extern void (*gWidgetsLoopPass)(bool escapeDown);
void installViewerEventsHook();

// Runs one queued action of the viewer.
void uiObjectAction4Viewer_Callback(std::shared_ptr<qorViewer> viewer, const std::string& action, void* data,
                                    int64_t number);

// Escape, from the key events of our own windows only. Key handlers of our windows call
// kxEscapeKeyEvent; losing the focus counts as a release, so a key never sticks. A press is
// served by the next pass even when the key is let go before it: the viewer's overlay is
// offered the press first (escapePressed), and a press it took goes no further.
void kxEscapeKeyEvent(bool down);
bool kxEscapeKeyIsDown();
// The FLTK side: an event of one of our FLTK windows (event number, key).
void kxEscapeKeyFromFLTKEvent(int event, int key);
