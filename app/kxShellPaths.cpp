// Program, resource and per-user paths of the shell, and the saved window position.
#include "app/kxShellPaths.h"

#include "foundation/HandyServices.h"
#include "foundation/atomicFile.h"
#include "foundation/folderRoots.h"

#include <cstdio>
#include <fstream>
#include <sstream>

// The macOS bundle rule (cut after ".app") gives no usable path here: the resources
// root of the folder table is the one place the resources are installed or copied to.
std::string kxGetAppResourcesPath() { return folderRootPath(FolderRoot::resources); }

std::string kxMakeSplashUrl()
{
    std::string url = "file://" + kxGetAppResourcesPath() + "/splash.htm";
    fprintf(stderr, "SPLASH=%s\n", url.c_str());
    return url;
}

// Asks for the path under the per-user folder on each call and keeps nothing, so the readers and
// writers of a file meet only through the name they pass.
std::string makeUserTempPath(const std::string& fileName)
{
    return commonFolders::getUserCustomTmpPath("KX Ovit Desktop", fileName, true);
}

// Accepts the window when its top-left corner and at least one neighbouring corner lie on
// displays, which may be different ones. Only the height is ever changed; the width stays as
// given.
bool kxCheckWindowPosition(const std::vector<kxDisplayRect>& displays, int x, int y, int& width, int& height)
{
    auto onDisplay = [](const kxDisplayRect& d, int px, int py) {
        // Right and bottom edges are exclusive: x = 1920 is off a display spanning 0 to 1920 and
        // belongs to the one beside it.
        return d.left <= px && px < d.right && d.top <= py && py < d.bottom;
    };
    // The flags gather over all displays, so a window straddling two of them still passes.
    bool topLeft = false, topRight = false, bottomLeft = false;
    for (const kxDisplayRect& d : displays) {
        topLeft = topLeft || onDisplay(d, x, y);
        topRight = topRight || onDisplay(d, x + width, y);
        bottomLeft = bottomLeft || onDisplay(d, x, y + height);
        if (topLeft && (topRight || bottomLeft)) {
            const int displayHeight = d.bottom - d.top;
            // At least 150 pixels of the display's height stay free: on a display 1080 high, a
            // height of 1000 becomes 930.
            if (height + 150 > displayHeight)
                height = displayHeight - 150;
            return true;
        }
    }
    return false;
}

bool kxGetDefaultWindowPosition(int& x, int& y, int& width, int& height)
{
    std::ifstream in(makeUserTempPath("last_position.txt"));
    std::stringstream text;
    text << in.rdbuf();
    int flag = 0, sx = 0, sy = 0, sw = 0, sh = 0;
    // A missing or short file fails here. The flag is read only to step over it.
    if (!(text >> flag >> sx >> sy >> sw >> sh))
        return false;
    // The minimum sizes go in before the check, so the corners tested are those of the enlarged
    // window.
    if (sw < 1200)
        sw = 1200;
    if (sh < 750)
        sh = 750;
    x = sx;
    y = sy;
    width = sw;
    height = sh;
    return kxCheckWindowPosition(kxDisplayRects(), x, y, width, height);
}

void kxSaveDefaultWindowPosition(int flag, int x, int y, int width, int height)
{
    // The order of the fields must match the extraction in kxGetDefaultWindowPosition.
    const std::string line = std::to_string(flag) + ' ' + std::to_string(x) + ' ' + std::to_string(y) + ' ' +
                             std::to_string(width) + ' ' + std::to_string(height) + '\n';
    writeFileAtomically(makeUserTempPath("last_position.txt"), line.data(), line.size());
}
