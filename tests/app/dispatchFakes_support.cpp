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
    // The separator goes before each entry but the first, so {"a", "", "c"} gives "a;;c" and an
    // empty list gives an empty text. An empty entry thus keeps its place.
    for (size_t i = 0; i < list.size(); ++i)
        out += (i ? ";" : "") + list[i];
    return out;
}

// Kinds that carry a value put it after a prefix, so kelvinValue 5000 gives "K5000". A kind
// outside the cases gives "?".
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

// The links hold plain addresses of the fakes, so the fakes must outlive every call made through
// them.
LinkedShell::LinkedShell()
{
    dir.pointFolders({"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME", "XDG_STATE_HOME"});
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
    // The links are reset in the destructor's body because the fakes they point to are destroyed
    // only after it has run.
    kxResetLinks();
    kxGetClientState().reset();
    lumivane_test::unsetFolders({"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME", "XDG_STATE_HOME"});
}

std::string LinkedShell::sharedFile(const std::string& name) const
{
    return lumivane_test::readFile(dir.path() / "shared" / name);
}

} // namespace dispatch_test
