// The one owner of the text-input fields: fields waiting for their window, fields whose
// window is shown and fields waiting for deletion. It creates and deletes the windows,
// serves focus and end-of-edit requests on the main loop's pass, and keeps the small
// FLTK helpers of the toolkit (the loop's FLTK pass, keeping a window on top and the
// window wrapper of the editor windows).
#pragma once

#include "foundation/logz.h"
#include "foundation/qorMutex.h"

#include <vector>

class Fl_Window;
class qorUIInputField;

class kxInputManager {
public:
    kxInputManager();
    virtual ~kxInputManager();
    kxInputManager(const kxInputManager&) = delete;
    kxInputManager& operator=(const kxInputManager&) = delete;

    // Main thread. A newly scheduled field gets its window at once.
    void scheduleFLCreation(qorUIInputField* field);
    void scheduleFLDeletion(qorUIInputField* field);
    // One field per call; true when one was created.
    bool manageCreations();
    // Without all: the oldest waiting field only (true when there was one); with all:
    // every waiting field (then false).
    bool manageDeletions(bool all);
    // One pass of the main loop; true when a field was created or a request was served.
    bool manage();

    void storeAsActive(qorUIInputField* field);
    void removeFromActive(qorUIInputField* field);
    void endActivesEditingExcept(qorUIInputField* field);
    // Forgets the fields still waiting for a window (their text elements delete them
    // later) and schedules the deletion of every active one.
    void closeActives();
    bool checkCloseActives();
    void terminate();

    // Copies for inspection.
    std::vector<qorUIInputField*> pendingCreations();
    std::vector<qorUIInputField*> pendingDeletions();
    std::vector<qorUIInputField*> actives();
    bool hasActives();

    // Hooks the manager into the viewer host's main-loop pass.
    static void installInHost();

    static kxInputManager* mFLTKManager;

    bool mCloseRequested = false;
    bool mFocusWaitSuspended = false;

private:
    std::vector<qorUIInputField*> mPendingCreations;
    std::vector<qorUIInputField*> mPendingDeletions;
    std::vector<qorUIInputField*> mActives;
    qorMutex mMutex{""};
    logz mLog{"", "FLTKManager-->"};
};

// The process-wide manager. It is never destroyed: an exit() from inside a field's window
// work (FLTK ends the process when it cannot reach the display) would otherwise run its
// destructor, which takes that field's lock again on the same thread and never returns.
// At a normal quit the main loop ends text input before main returns; windows still open
// at an exit go with the process's X connection.
extern kxInputManager& gFLTKManager;

// A plain FLTK window of an editor of another part of the program, refreshed by the
// first passes of the manager in which it is shown.
class myFl_Window {
public:
    // The window stays FLTK's current group: the derived editor adds its widgets and
    // ends it.
    myFl_Window(int x, int y, int w, int h);
    virtual ~myFl_Window();
    myFl_Window(const myFl_Window&) = delete;
    myFl_Window& operator=(const myFl_Window&) = delete;

    void lock();
    void unlock();
    void checkUpdate();
    void hide();
    Fl_Window* window() const { return mWindow; }
    int updateCountdown() const { return mUpdateCountdown; }

    int mX, mY, mWidth, mHeight;

protected:
    Fl_Window* mWindow = nullptr;
    qorMutex mMutex{""};
    int mUpdateCountdown = 4;
};

// The editor windows of the colour library and of the flexo values, or null.
extern myFl_Window* gWINDOWLab;
extern myFl_Window* gWINDOWFlexo;

// Keeps the window above the drawing windows (EWMH "above" state, no shadow to turn off
// on X11). Nothing before the window has its X window.
void make_window_always_on_top(Fl_Window* window);
