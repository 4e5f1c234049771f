// The one table that decides where every root folder of the system lies on this machine.
// Everything below a root keeps the system's own sub-folder and file names.
#pragma once

#include <string>
#include <vector>

enum class FolderRoot {
    sharedSupport,          // common to all users: logs, marker files, shared profiles
    userApplicationSupport, // per-user application data
    userCache,              // per-user data that may be thrown away at any time (the browser's disk cache)
    userProfiles,           // the user's ICC profile folder
    downloads,              // the user's downloads folder
    resources,              // the resources shipped with the program
    executable,             // the folder of the running program
};

// The root's path without a trailing "/". Read afresh on every call, so an override set
// in the environment (as tests do) takes effect at once. Nothing is created here.
std::string folderRootPath(FolderRoot which);

// The user's home folder: $HOME; empty when it is not set (the roots then fall back to
// their machine-wide places).
std::string userHomeFolder();
// The user's data folder of the XDG rules: an absolute $XDG_DATA_HOME, else
// <home>/.local/share; empty without a home folder.
std::string xdgDataHome();
// The user's configuration folder of the XDG rules: an absolute $XDG_CONFIG_HOME, else
// <home>/.config; empty without a home folder.
std::string xdgConfigHome();
// The folders where a display's profile file may lie, in the order it is looked for: the
// user's profiles folder, colord's ($XDG_DATA_HOME/icc and ~/.local/share/icc, then
// /var/lib/colord/icc), ArgyllCMS's ($XDG_DATA_HOME/color/icc, ~/.local/share/color/icc,
// and the folder its "dispwin -I" installs a display's profile in,
// $XDG_CONFIG_HOME/color/icc/devices/display, as older versions did under the data folder)
// and the machine's (/usr/local/share/color/icc, /usr/share/color/icc). Each once, without
// a trailing "/"; folders that do not exist are listed too.
std::vector<std::string> displayProfileFolders();
// Creates the folder and every missing parent (std::filesystem::create_directories, so
// the usual mode less the umask); with `sharedByAllUsers` every folder made here becomes
// world-writable with the sticky bit (1777), so every user of the machine can add files
// but none can remove another's. True when the path is a folder afterwards.
bool makeFolders(const std::string& path, bool sharedByAllUsers = false);
