// Starting a test's own Xvfb.
#include "support/privateXvfb.h"

namespace lumivane_test {

PrivateXvfb::PrivateXvfb(const std::string& screen)
{
    const std::string log = (mDir.path() / "Xvfb.log").string();
    // Xvfb answers within a second on an idle machine; a loaded one may take far longer.
    mServer.start({{"Xvfb", "-screen", "0", screen, "-noreset", "-nolisten", "tcp"},
                   log,
                   log,
                   std::chrono::seconds(60),
                   "Xvfb did not start (is it installed?)"});
}

PrivateXvfb::~PrivateXvfb() = default;

} // namespace lumivane_test
