// Modal alerts and the open-file panel of the desktop, drawn with FLTK. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace fltkdialogs {

// Shows an application-modal alert with `title` as its message text, `message` as its
// informative text and the buttons in the given order; the first button is the default
// one (Return), and closing the alert (Escape, window close) also chooses it.
// Returns the index of the chosen button, or -1 when no display can be opened.
int runAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons);

// Shows the open-file panel. `extensions` empty means every file. True when the user
// confirmed; `paths` then holds the chosen items in the panel's order.
bool runOpenPanel(const std::vector<std::string>& extensions, bool allowSeveral, bool allowFolders,
                  std::vector<std::string>& paths);

} // namespace fltkdialogs
