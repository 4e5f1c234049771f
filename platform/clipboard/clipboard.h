// The general clipboard of the desktop: plain UTF-8 text on the X11 CLIPBOARD selection.
// The program owns the selection after a copy and FLTK hands the text to whoever asks,
// while the program's event loop runs.
#pragma once

#include <string>

namespace clipboard {

// Puts the text on the clipboard. False, and nothing changes, when no X display can be
// opened.
bool setText(const std::string& text);

} // namespace clipboard
