// The display database's start-up and the desktop arrangement.
#include "QOR_Display/ExtendedDisplayServices.h"

#include "Profiling/DisplayServices.h"
#include "QOR_Display/displayParams.h"
#include "QOR_Display/displayParamsLookup.h"
#include "foundation/HandyServices.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {
// Loads the display database once per process and describes the arrangement of the displays, both
// in absolute coordinates and scaled into a box. The flag below is set only after the parameter
// file was found, so a failed start is tried again by the next call. getDesktopConfiguration
// builds a fresh snapshot each time, and getNormalizedConfiguration works from the rectangles and
// the union stored in it.
bool gInitializationDone = false;
}

bool ExtendedDisplayServices::initializeGlobalResources(const std::string& given, bool force)
{
    if (!force && gInitializationDone)
        return true;
    std::string path = given;
    if (path.empty())
        path = commonFolders::customCalibratorResourcesPath;
    if (path.empty())
        path = commonFolders::customViewerResourcesPath;
    // Set before the file is looked for, so the folder stays recorded even when the call returns
    // false.
    DisplayServices::resourcesPath = path;
    const std::string file = path + "/Support/DisplayParams.xml";
    std::error_code ec;
    // With the error code a missing or unreadable folder gives false instead of an exception.
    if (std::filesystem::is_regular_file(file, ec)) {
        parseDDCParamFile(file);
        gInitializationDone = true;
        return true;
    }
    std::fprintf(stderr, "DisplayParams.xml not found in resources folder: %s\n",
                 std::filesystem::absolute(file, ec).string().c_str());
    return false;
}

desktopConfiguration ExtendedDisplayServices::getDesktopConfiguration()
{
    desktopConfiguration config;
    const std::vector<displayNameStruct> displays = DisplayServices::getNamedDisplays();
    const uint32_t mainID = DisplayServices::getMainDisplayID();
    config.mainDisplayIndex = 0;
    long smallestArea = 0;
    for (size_t i = 0; i < displays.size(); ++i) {
        const displayNameStruct& d = displays[i];
        if (d.displayID == mainID)
            config.mainDisplayIndex = d.index;
        displayConfiguration c;
        c.index = d.index;
        c.rect = d.rect;
        c.name = d.name;
        c.isMain = d.displayID == mainID;
        const long area = static_cast<long>((d.rect.right - d.rect.left) * (d.rect.bottom - d.rect.top));
        // The first display always sets the start value; after that only a strictly smaller area
        // wins, so of two equal displays the earlier one is kept.
        if (i == 0 || area < smallestArea) {
            smallestArea = area;
            config.smallestDisplayIndex = static_cast<int32_t>(i);
        }
        config.displays.push_back(c);
    }
    if (!config.displays.empty()) {
        // Starts from a real rectangle, because growing from an empty one at 0,0 would pull the
        // origin into the union. Without displays the bounds keep their initial value.
        config.bounds = config.displays.front().rect;
        for (size_t i = 0; i < config.displays.size(); ++i) {
            const qorRect& r = config.displays[i].rect;
            if (static_cast<int32_t>(i) == config.mainDisplayIndex)
                config.displays[i].isMain = true;
            config.bounds.top = std::min(config.bounds.top, r.top);
            config.bounds.left = std::min(config.bounds.left, r.left);
            config.bounds.bottom = std::max(config.bounds.bottom, r.bottom);
            config.bounds.right = std::max(config.bounds.right, r.right);
        }
    }
    return config;
}

std::vector<qorRect> desktopConfiguration::getNormalizedConfiguration(int width, int height) const
{
    std::vector<qorRect> out;
    const double bw = bounds.right - bounds.left;
    const double bh = bounds.bottom - bounds.top;
    if (height == 0 || bh == 0)
        return out;
    // The two aspects decide where to pad. For a 200 x 100 box (2) and a 1000 x 1000 desktop (1),
    // px is 1000 * (2 - 1) * 0.5 = 500, so the width counts as 2000 and a display filling the
    // desktop runs from 0.25 to 0.75 across and from 0 to 1 down.
    const float a = static_cast<float>(width) / static_cast<float>(height);
    const float d = static_cast<float>(bw / bh);
    float px = 0, py = 0;
    if (a > d)
        px = static_cast<float>(bw * (a / d - 1) * 0.5);
    else
        py = static_cast<float>(bh * (d / a - 1) * 0.5);
    for (const displayConfiguration& c : displays) {
        qorRect r;
        r.top = (c.rect.top - bounds.top + py) / (bh + 2 * py);
        r.left = (c.rect.left - bounds.left + px) / (bw + 2 * px);
        r.bottom = (c.rect.bottom - bounds.top + py) / (bh + 2 * py);
        r.right = (c.rect.right - bounds.left + px) / (bw + 2 * px);
        out.push_back(r);
    }
    return out;
}
