// The one way the system replaces a file: the new contents go to a file of their own in
// the same folder, reach the disk, and only then take the file's name in one step. A
// reader, a crash or a full disk sees the old file whole or the new one whole.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

// Who may read a file the system writes. The mode is fixed by purpose (the user's umask
// may narrow it further); the process umask is never changed to find it out.
enum class FileAccess {
    shared = 0644,    // profiles, lists, anything other programs of the user read
    ownerOnly = 0600, // files that carry a user's secrets or private settings
};

// Replaces the file at `path` with what `fill` writes to the stream it is given (`fill`
// answers false when it could not produce the whole contents). A symbolic link at
// `path` stays and its target is replaced. A file that is replaced keeps its permission
// bits (never wider than owner-only when that is asked). On any failure the old file is
// left as it was, nothing new remains in the folder, false is answered and errno tells
// the cause.
bool writeFileAtomically(const std::string& path, const std::function<bool(FILE*)>& fill,
                         FileAccess access = FileAccess::shared);
bool writeFileAtomically(const std::string& path, const void* bytes, size_t size,
                         FileAccess access = FileAccess::shared);
