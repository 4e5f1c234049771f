// An Xvfb of a test's own on a display number the server picks itself (-displayfd), so
// that a test which shows windows, reads the screen or sets the root window's properties
// runs beside other display tests instead of taking turns on one shared X server. The
// server runs while the object lives; DISPLAY points at it meanwhile (and is put back
// afterwards), so this process, the programs it starts and the X tools it runs all reach it.
#pragma once

#include "support/testSupport.h"
#include "support/xServerProcess.h"

#include <string>

namespace lumivane_test {

class PrivateXvfb {
public:
    // The screen as Xvfb's -screen takes it (width x height x depth). Waits until the
    // server says it is ready (its display number on -displayfd) or has ended, with a
    // generous limit for a loaded machine. The server never resets: it keeps the root
    // window's properties when its last client leaves.
    explicit PrivateXvfb(const std::string& screen = "1920x1080x24");
    ~PrivateXvfb();
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    bool ok() const { return mServer.ok(); }
    // Why the server could not be started (with the end of its output when there is one).
    const std::string& error() const { return mServer.error(); }
    // ":<number>" while it runs.
    const std::string& displayName() const { return mServer.displayName(); }

private:
    TempDir mDir;
    XServerProcess mServer; // ends before its folder
};

} // namespace lumivane_test
