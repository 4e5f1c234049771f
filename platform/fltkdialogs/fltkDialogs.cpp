// FLTK forms of the alert and the open-file panel.
#include "platform/fltkdialogs/fltkDialogs.h"

#include "platform/mainloop/mainLoop.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <X11/Xlib.h>

#include <unistd.h>

#include <memory>

namespace fltkdialogs {

namespace {

constexpr int kAlertWidth = 420;
constexpr int kAlertMargin = 16;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 26;
// Bounded waits, so an answer given from a timer or another event source is seen too.
constexpr double kWaitSlice = 0.1;
constexpr int kOpenAttempts = 3;
constexpr useconds_t kOpenRetryMicroseconds = 100000;

struct AlertState {
    int chosen = -1;
    bool done = false;
};

struct ButtonTag {
    AlertState* state;
    int index;
};

void onButton(Fl_Widget*, void* data)
{
    auto* tag = static_cast<ButtonTag*>(data);
    tag->state->chosen = tag->index;
    tag->state->done = true;
}

void onClose(Fl_Widget*, void* data)
{
    auto* state = static_cast<AlertState*>(data);
    state->chosen = 0;
    state->done = true;
}

} // namespace

bool openDisplay()
{
    if (fl_display)
        return true;
    // FLTK ends the process when it cannot open the display itself, so the connection is
    // made here and handed over. A busy server may refuse a connection for a moment.
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr)) {
            fl_open_display(display);
            return true;
        }
        usleep(kOpenRetryMicroseconds);
    }
    return false;
}

int runAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons)
{
    if (buttons.empty() || !openDisplay())
        return -1;
    // The program is ending: nobody is left to answer, and the box would hold it up.
    if (mainloop::terminationRequested())
        return 0;

    const int height = 150;
    Fl_Window window(kAlertWidth, height, title.c_str());
    window.set_modal();
    AlertState state;
    window.callback(onClose, &state);

    Fl_Box heading(kAlertMargin, kAlertMargin, kAlertWidth - 2 * kAlertMargin, 24, title.c_str());
    heading.labelfont(FL_BOLD);
    heading.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    Fl_Box body(kAlertMargin, kAlertMargin + 28, kAlertWidth - 2 * kAlertMargin, 56, message.c_str());
    body.align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);

    // The first button sits rightmost and answers Return, as on the original platform.
    std::vector<std::unique_ptr<Fl_Button>> widgets;
    std::vector<ButtonTag> tags(buttons.size());
    int x = kAlertWidth - kAlertMargin - kButtonWidth;
    const int y = height - kAlertMargin - kButtonHeight;
    for (size_t i = 0; i < buttons.size(); ++i) {
        tags[i] = {&state, static_cast<int>(i)};
        std::unique_ptr<Fl_Button> b;
        if (i == 0)
            b = std::make_unique<Fl_Return_Button>(x, y, kButtonWidth, kButtonHeight, buttons[i].c_str());
        else
            b = std::make_unique<Fl_Button>(x, y, kButtonWidth, kButtonHeight, buttons[i].c_str());
        b->callback(onButton, &tags[i]);
        widgets.push_back(std::move(b));
        x -= kButtonWidth + 8;
    }
    window.end();
    window.show();
    // A request to end the program closes the box as its window's close box does.
    while (!state.done && window.shown() && !mainloop::terminationRequested())
        Fl::wait(kWaitSlice);
    window.hide();
    Fl::check();
    return state.chosen < 0 ? 0 : state.chosen;
}

bool runOpenPanel(const std::vector<std::string>& extensions, bool allowSeveral, bool allowFolders,
                  std::vector<std::string>& paths)
{
    if (!openDisplay() || mainloop::terminationRequested())
        return false;

    std::string filter = "*";
    if (!extensions.empty()) {
        filter = "Files (*.{";
        for (size_t i = 0; i < extensions.size(); ++i)
            filter += (i ? "," : "") + extensions[i];
        filter += "})";
    }
    int type = allowSeveral ? Fl_File_Chooser::MULTI : Fl_File_Chooser::SINGLE;
    if (allowFolders)
        type |= Fl_File_Chooser::DIRECTORY;

    Fl_File_Chooser chooser(nullptr, filter.c_str(), type, "Open");
    chooser.show();
    while (chooser.shown() && !mainloop::terminationRequested())
        Fl::wait(kWaitSlice);
    if (mainloop::terminationRequested()) {
        chooser.hide();
        return false;
    }
    if (chooser.count() <= 0 || !chooser.value(1))
        return false;
    paths.clear();
    for (int i = 1; i <= chooser.count(); ++i)
        if (const char* item = chooser.value(i))
            paths.emplace_back(item);
    return true;
}

} // namespace fltkdialogs
