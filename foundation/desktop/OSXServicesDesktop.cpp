// The Linux form of the operating-system services that need the desktop: XRandR
// screens, FLTK alerts and open panel, the main-loop pass. Kept out of the foundation
// library so that everything below the desktop builds without X11 and FLTK.
#include "foundation/OSXServices.h"

#include "platform/fltkdialogs/fltkDialogs.h"
#include "platform/mainloop/mainLoop.h"
#include "platform/x11screens/x11Screens.h"

#include <cstdio>
#include <mutex>

namespace {

// Shows alerts and the open panel, reads screen names and resolution, and runs main-loop passes
// for the desktop. Alerts and the panel go to a presenter when one has been set and to the FLTK
// dialogs otherwise. The two presenters are shared state guarded by one mutex, and the
// SystemWidgets message boxes end in the same alert path.
std::mutex gPresenterMutex;
OSXServices::AlertPresenter gAlertPresenter;
OSXServices::OpenPanelPresenter gOpenPanelPresenter;

// Answers the index of the chosen button in the list, so the order of the labels decides what
// callers compare against.
int presentAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons)
{
    OSXServices::AlertPresenter presenter;
    {
        // The presenter is copied under the lock and called after it is released. Calling it
        // inside would block other threads while the dialog is up, and a presenter that sets a new
        // one would deadlock.
        std::lock_guard<std::mutex> lock(gPresenterMutex);
        presenter = gAlertPresenter;
    }
    return presenter ? presenter(title, message, buttons) : fltkdialogs::runAlert(title, message, buttons);
}

} // namespace

std::string OSXServices::getDisplayNameByIndex(int index)
{
    x11screens::ScreenInfo screen;
    // A negative index means the first screen, while an index with no screen gives an empty name.
    if (!x11screens::screenAt(index < 0 ? 0 : static_cast<size_t>(index), screen))
        return "";
    return fixDisplayName(screen.name);
}

int OSXServices::showAlert(const std::string& title, const std::string& message)
{
    const int chosen = presentAlert(title, message, {"Cancel", "Ok"});
    // Only index 1, the Ok button, maps to the second-button code; any other answer counts as
    // Cancel.
    return chosen == 1 ? kAlertSecondButton : kAlertFirstButton;
}

bool OSXServices::showAlertYesNo(const std::string& title, const std::string& message)
{
    return presentAlert(title, message, {"No", "Yes"}) == 1;
}

bool OSXServices::processMessages() { return mainloop::runOnePass(); }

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
    // The caller's list is replaced only after confirmation, so cancelling leaves its earlier
    // contents untouched.
    paths.clear();
    for (const std::string& item : items)
        paths.push_back(panelItemToPath(item));
    return true;
}

float OSXServices::getDisplayDPI(uint32_t displayID)
{
    const std::vector<x11screens::ScreenInfo> screens = x11screens::listScreens();
    float dpi = dpiFromSize(0, 0); // the desktop default until a screen reports its size
    if (!screens.empty()) {
        // A display that is not online counts as the first one.
        size_t index = 0;
        // The search does not stop at a match, so if several screens carried the same id the last
        // one would be used.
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
    // The swap leaves the previous presenter in the parameter, which is returned so that the
    // caller can put it back later. Setting an empty one brings back the FLTK alert.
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
    // The result is one of the kAlert button codes, not a button index or a truth value.
    return OSXServices::showAlert(title, message);
}

bool SystemWidgets::messageBox_YesNo(const std::string& title, const std::string& message, long)
{
    return OSXServices::showAlertYesNo(title, message);
}
