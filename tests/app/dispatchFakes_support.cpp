// The recording stand-ins and the fixture that installs them.
#include "dispatchFakes.h"

#include "app/coreFunctions.h"
#include "app/kxplugin.h"

#include <cstdlib>
#include <sstream>

namespace dispatch_test {

std::string joinList(const std::vector<std::string>& list)
{
    std::string out;
    for (size_t i = 0; i < list.size(); ++i)
        out += (i ? ";" : "") + list[i];
    return out;
}

std::string FakeCalibrator::illuminantText(const kxIlluminantChoice& i)
{
    std::ostringstream s;
    switch (i.kind) {
    case kxIlluminantChoice::D50: return "D50";
    case kxIlluminantChoice::D65: return "D65";
    case kxIlluminantChoice::P3: return "P3";
    case kxIlluminantChoice::kelvin: return "K" + std::to_string(i.kelvinValue);
    case kxIlluminantChoice::whitePoint: s << "xy" << i.x << "," << i.y; return s.str();
    case kxIlluminantChoice::viewboothCode: return "code:" + i.code;
    }
    return "?";
}

LinkedShell::LinkedShell()
{
    setenv("LUMIVANE_SHARED_DIR", (dir.path() / "shared").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir.path() / "state").c_str(), 1);
    kxShellLinks& links = kxLinks();
    links.browser = &browser;
    links.host = &host;
    links.webService = &webService;
    links.downloads = &downloads;
    links.booth = &booth;
    links.logo = &logo;
    links.calibrator = &calibrator;
    kxGetClientState().reset();
    gWidgetName = "colors";
    viewerObj.mViewerStarted = false;
    viewerObj.mViewBoothLED = false;
}

LinkedShell::~LinkedShell()
{
    kxResetLinks();
    kxGetClientState().reset();
    unsetenv("LUMIVANE_SHARED_DIR");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_STATE_HOME");
}

std::string LinkedShell::sharedFile(const std::string& name) const
{
    return lumivane_test::readFile(dir.path() / "shared" / name);
}

} // namespace dispatch_test
