// A stand-in for the desktop's opener: the test's own "xdg-open" script, first in PATH while
// the object lives, so that what the viewer hands the desktop can be read back.
#pragma once

#include "support/testSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace viewertest {

class OpenerFirstInPath {
public:
    OpenerFirstInPath(const lumivane_test::TempDir& bin, const std::string& script)
    {
        bin.write("xdg-open", script);
        std::filesystem::permissions(bin.path() / "xdg-open", std::filesystem::perms::owner_all);
        const char* before = std::getenv("PATH");
        mPath = before ? before : "";
        setenv("PATH", (bin.str() + ":" + mPath).c_str(), 1);
    }
    ~OpenerFirstInPath() { setenv("PATH", mPath.c_str(), 1); }
    OpenerFirstInPath(const OpenerFirstInPath&) = delete;
    OpenerFirstInPath& operator=(const OpenerFirstInPath&) = delete;

private:
    std::string mPath;
};

} // namespace viewertest
