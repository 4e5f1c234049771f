// The one table that decides where every root folder of the system lies on this machine.
// Everything below a root keeps the system's own sub-folder and file names.
#pragma once

#include <string>

enum class FolderRoot {
    sharedSupport,            // common to all users: logs, marker files, shared profiles
    userApplicationSupport,   // per-user application data
    userCache,                // per-user data that may be thrown away at any time (the browser's disk cache)
    userProfiles,             // the user's ICC profile folder
    downloads,                // the user's downloads folder
    resources,                // the resources shipped with the program
    executable,               // the folder of the running program
};

// The root's path without a trailing "/". Read afresh on every call, so an override set
// in the environment (as tests do) takes effect at once. Nothing is created here.
std::string folderRootPath(FolderRoot which);
