// Files of the viewer's image code: the per-user temporary path and a whole-file copy.
#pragma once

#include <string>

// The per-user temporary path of that name (the folder is created; with `lastIsFile` the
// last part of the name is a file and only its folder is made).
std::string KXGetUserTmpPath(const std::string& name, bool lastIsFile);

// Copies the whole source file to the target. A target that is the source itself (the
// same file on disk, whatever the spelling of its path) is left alone and counts as
// copied, as does an existing target when `overwrite` is false. The target is written
// under a temporary name and renamed into place, so a failed copy leaves it as it was.
// False, logged, when the source cannot be read or the target cannot be written.
bool localCopyFile(const char* source, const char* target, bool overwrite);
