/*
 * Moves text fields through three lists: waiting for a window, active, and waiting for deletion. A
 * creation is tried as soon as it is scheduled, while deletions wait until manageDeletions runs.
 * The host's main loop reaches manage() through a hook; each pass serves focus and end requests
 * first, then the deletions, then at most one creation. The mutex guards the lists, so code that
 * locks it again or schedules fields runs on copies or after the lock is released.
 */
#include "qor_overdraw/kxInputManager.h"

#include "app/runtime/qorHostHooks.h"
#include "platform/x11windows/x11WindowState.h"
#include "qor_overdraw/qorUIInputField.h"
#include "qor_overdraw/qor_uitext.h"

#include <FL/Fl.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <algorithm>

// Null is a constant initializer, set before any constructor runs, so it cannot overwrite the
// pointer that the constructor of gFLTKManager stores here.
kxInputManager* kxInputManager::mFLTKManager = nullptr;
kxInputManager& gFLTKManager = *new kxInputManager;

myFl_Window* gWINDOWLab = nullptr;
myFl_Window* gWINDOWFlexo = nullptr;

namespace {
bool contains(const std::vector<qorUIInputField*>& list, const qorUIInputField* field)
{
    return std::find(list.begin(), list.end(), field) != list.end();
}

// Goes through the static pointer instead of a fixed object, so a host pass after the manager's
// end just reports no activity.
bool manageFromHost() { return kxInputManager::mFLTKManager && kxInputManager::mFLTKManager->manage(); }
} // namespace

kxInputManager::kxInputManager()
{
    mFLTKManager = this;
    installInHost();
}

kxInputManager::~kxInputManager()
{
    terminate();
    // A manager constructed later takes over the pointer and the hooks; destroying the older one
    // must then leave them in place.
    if (mFLTKManager == this) {
        mFLTKManager = nullptr;
        qorRuntimeHooks().manageTextInput = nullptr;
        qorRuntimeHooks().endTextInput = nullptr;
    }
}

void kxInputManager::installInHost()
{
    qorRuntimeHooks().manageTextInput = &manageFromHost;
    qorRuntimeHooks().endTextInput = [] {
        if (mFLTKManager)
            mFLTKManager->terminate();
    };
}

void kxInputManager::scheduleFLCreation(qorUIInputField* field)
{
    if (!field)
        return;
    {
        qorMutexLocker hold(mMutex, false, "scheduleFLCreation");
        // A field is in at most one waiting list and only once. One already due for deletion
        // therefore gets no window.
        if (contains(mPendingDeletions, field) || contains(mPendingCreations, field))
            return;
        mPendingCreations.push_back(field);
    }
    // Called once the block has released the mutex, which manageCreations locks itself. It serves
    // the oldest waiting field: with one already ahead of it, this field gets its window on a
    // later call.
    manageCreations();
}

void kxInputManager::scheduleFLDeletion(qorUIInputField* field)
{
    if (!field)
        return;
    qorMutexLocker hold(mMutex, false, "scheduleFLDeletion");
    // A repeated request changes nothing, so no field is deleted twice. A field still waiting for
    // its window is not queued here.
    if (contains(mPendingCreations, field) || contains(mPendingDeletions, field))
        return;
    // Another field of the same text element already waits: that one clears the
    // element's reference, so this one must not touch the element any more.
    for (qorUIInputField* waiting : mPendingDeletions)
        if (waiting->mTextField && waiting->mTextField == field->mTextField)
            field->mTextField.reset();
    mPendingDeletions.push_back(field);
}

bool kxInputManager::manageCreations()
{
    qorUIInputField* field = nullptr;
    {
        qorMutexLocker hold(mMutex, false, "manageCreations");
        if (mPendingCreations.empty())
            return false;
        mLog.printf("manageCreations start, count=%d\n", int(mPendingCreations.size()));
        field = mPendingCreations.front();
        mPendingCreations.erase(mPendingCreations.begin());
        // storeAsActive may have listed the field already, and a second entry would outlive the
        // single erase in manageDeletions.
        if (!contains(mActives, field))
            mActives.push_back(field);
    }
    // The window is made with the mutex released and the field already among the actives.
    field->addToRunningLoop();
    mLog.printf("manageCreations end\n");
    return true;
}

bool kxInputManager::manageDeletions(bool all)
{
    qorMutexLocker hold(mMutex, false, "manageDeletions");
    if (mPendingDeletions.empty())
        return false;
    while (!mPendingDeletions.empty()) {
        qorUIInputField* field = mPendingDeletions.front();
        mPendingDeletions.erase(mPendingDeletions.begin());
        mLog.printf("removeFromRunningLoop %s\n", field->mId.c_str());
        field->removeFromRunningLoop();
        if (auto it = std::find(mActives.begin(), mActives.end(), field); it != mActives.end())
            mActives.erase(it);
        // The element may have moved on to another field, so its pointer is cleared only when it
        // still names this one. This comes before the delete, under the element's own lock, so
        // that nobody following the pointer reaches a deleted field.
        if (auto text = field->mTextField) {
            text->lockEditField();
            if (text->mEditField == field)
                text->mEditField = nullptr;
            text->unlockEditField();
        }
        delete field;
        mLog.printf("DONE removeFromRunningLoop\n");
        if (!all)
            return true;
    }
    return false;
}

bool kxInputManager::manage()
{
    bool activity = false;
    // Typing in a focused input is handled on this pass; pending events only: the
    // pass never waits for the X server.
    if (!mFocusWaitSuspended && Fl::first_window()) {
        bool focused = false;
        {
            qorMutexLocker hold(mMutex, false, "manage");
            for (qorUIInputField* field : mActives)
                if (field->input() && Fl::focus() == field->input())
                    focused = true;
        }
        // Event handling can run callbacks that schedule or end fields, so it happens after the
        // mutex is released.
        if (focused)
            Fl::check();
    }
    if (gWINDOWLab)
        gWINDOWLab->checkUpdate();
    if (gWINDOWFlexo)
        gWINDOWFlexo->checkUpdate();

    // A copy: ending an edit schedules deletions, which take the mutex.
    for (qorUIInputField* field : actives()) {
        // Each flag is cleared before its request is served, so a request raised meanwhile is kept
        // for the next pass.
        if (field->mFocusRequested) {
            field->mFocusRequested = false;
            field->setFocus();
            activity = true;
        }
        if (field->mEndRequested) {
            field->mEndRequested = false;
            if (auto text = field->mTextField)
                text->endEditing(false);
            activity = true;
        }
    }
    // The toolkit sends its window requests when it next flushes, which nothing else asks for
    // once no field has the keyboard (the viewer's window closed): an input window deleted
    // here would stay on the screen.
    if (!pendingDeletions().empty()) {
        manageDeletions(true);
        Fl::flush();
        activity = true;
    }
    // One window per pass: three waiting fields need three passes.
    if (manageCreations())
        activity = true;
    return activity;
}

void kxInputManager::storeAsActive(qorUIInputField* field)
{
    qorMutexLocker hold(mMutex, false, "storeAsActive");
    if (field && !contains(mActives, field))
        mActives.push_back(field);
}

void kxInputManager::removeFromActive(qorUIInputField* field)
{
    qorMutexLocker hold(mMutex, false, "removeFromActive");
    if (auto it = std::find(mActives.begin(), mActives.end(), field); it != mActives.end())
        mActives.erase(it);
}

// Only marks the fields; their editing ends on the next manage(). With null, every active field is
// marked.
void kxInputManager::endActivesEditingExcept(qorUIInputField* field)
{
    for (qorUIInputField* active : actives())
        if (active != field)
            active->mEndRequested = true;
}

void kxInputManager::closeActives()
{
    std::vector<qorUIInputField*> list;
    {
        qorMutexLocker hold(mMutex, false, "closeActives");
        // Cleared before the scheduling below, because scheduleFLDeletion passes over a field that
        // is still waiting for creation.
        mPendingCreations.clear();
        list = mActives;
    }
    // The fields stay among the actives until manageDeletions takes them out. The loop runs on the
    // copy, without the mutex, since scheduleFLDeletion locks it.
    for (qorUIInputField* field : list)
        scheduleFLDeletion(field);
}

bool kxInputManager::checkCloseActives()
{
    const bool was = mCloseRequested;
    if (was) {
        closeActives();
        mCloseRequested = false;
    }
    return was;
}

// Deletes the active fields and those already queued at once, without waiting for a main-loop
// pass.
void kxInputManager::terminate()
{
    closeActives();
    manageDeletions(true);
}

std::vector<qorUIInputField*> kxInputManager::pendingCreations()
{
    qorMutexLocker hold(mMutex, false, "pendingCreations");
    return mPendingCreations;
}

std::vector<qorUIInputField*> kxInputManager::pendingDeletions()
{
    qorMutexLocker hold(mMutex, false, "pendingDeletions");
    return mPendingDeletions;
}

std::vector<qorUIInputField*> kxInputManager::actives()
{
    qorMutexLocker hold(mMutex, false, "actives");
    return mActives;
}

bool kxInputManager::hasActives()
{
    qorMutexLocker hold(mMutex, false, "hasActives");
    return !mActives.empty();
}

// ---- myFl_Window ----

myFl_Window::myFl_Window(int x, int y, int w, int h) : mX(x), mY(y), mWidth(w), mHeight(h)
{
    mWindow = new Fl_Window(x, y, w, h, "");
    mUpdateCountdown = 4;
}

myFl_Window::~myFl_Window()
{
    lock();
    // FLTK deletes the child widgets along with their window.
    delete mWindow;
    mWindow = nullptr;
    unlock();
}

void myFl_Window::lock() { mMutex.lock(false, "myFl_Window"); }
void myFl_Window::unlock() { mMutex.unlock("myFl_Window"); }

void myFl_Window::checkUpdate()
{
    // Passes while the window is hidden do not use up the countdown. A window first shown on the
    // tenth pass is refreshed on passes 10 to 13, then left alone.
    if (!mWindow || !mWindow->shown() || mUpdateCountdown <= 0)
        return;
    lock();
    mWindow->redraw();
    mWindow->show();
    --mUpdateCountdown;
    unlock();
}

void myFl_Window::hide()
{
    lock();
    if (mWindow)
        mWindow->hide();
    unlock();
}

void make_window_always_on_top(Fl_Window* window)
{
    // Has to be called after show(): an earlier call does nothing and is not remembered.
    if (!window || !fl_xid(window))
        return;
    x11windows::setNetWmState(fl_display, fl_xid(window), "_NET_WM_STATE_ABOVE", true);
}
