// A private Xorg server on the dummy video driver, for window tests that need several
// monitors: every output is placed at its own desktop position. The server runs while
// the object lives; DISPLAY points at it meanwhile.
#pragma once

#include "support/testSupport.h"
#include "support/xServerProcess.h"

#include <memory>
#include <string>
#include <vector>

namespace lumivane_test {

class DummyXorg {
public:
    struct Output {
        int x = 0, y = 0;          // top-left corner on the desktop
        int width = 0, height = 0; // mode size in pixels
    };

    // The first output is the primary one. Waits until the server is ready (it writes its
    // display number) or has failed, with a generous limit for a loaded machine.
    explicit DummyXorg(const std::vector<Output>& outputs);
    ~DummyXorg();
    DummyXorg(const DummyXorg&) = delete;
    DummyXorg& operator=(const DummyXorg&) = delete;

    bool ok() const { return mServer.ok(); }
    // Why the server could not be started (with the end of its log when there is one).
    const std::string& error() const { return mServer.error(); }
    const std::string& displayName() const { return mServer.displayName(); }

    // The configuration file text for these outputs.
    static std::string configText(const std::vector<Output>& outputs);

    // The dummy driver gives its outputs no EDID of their own: a 128-byte block with a
    // maker id, a monitor name and a serial number descriptor, and the physical size in
    // centimetres, to be stored on the outputs by storeEdids.
    static std::vector<unsigned char> makeEdid(const char* maker, const char* name, const char* serial, int cmWidth,
                                               int cmHeight);
    // Stores the EDID blocks on the server's shown outputs, in output order; false when
    // there are fewer outputs than blocks.
    static bool storeEdids(const std::vector<std::vector<unsigned char>>& edids);
    // Switches the shown output at this position (in output order) off, as unplugging its
    // monitor does: it leaves the desktop and keeps its RandR id. False when there is no
    // such output or the server refuses.
    static bool switchOffOutput(size_t shownIndex);

private:
    TempDir mDir;
    XServerProcess mServer; // ends before its folder
};

} // namespace lumivane_test
