// Points, the desktop, resolution, profile paths and brand words over the display list,
// and the selected viewing booth's name as the display database gives it.
#include "Profiling/DisplayServices.h"

#include "Profiling/lcms.h"
#include "foundation/OSXServices.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

void DisplayServices::getDisplayRectFromIndexTopDown(int32_t index, double rect[4])
{
    const qorRect r = getDisplayRectFromIndexTopDown(index);
    rect[0] = r.top;
    rect[1] = r.left;
    rect[2] = r.bottom;
    rect[3] = r.right;
}

long DisplayServices::getDisplayIDFromLocation(int x, int y, bool flipped)
{
    for (const displayNameStruct& d : getNamedDisplays()) {
        const qorRect& r = flipped ? d.rectTopDown : d.rect;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return static_cast<long>(d.displayID);
    }
    return -1;
}

qorRect DisplayServices::getDisplayRectFromDesktop(bool flipped)
{
    // Every online display counts, wherever it lies: a desktop whose displays all sit
    // right of or below the origin does not contain the origin.
    const std::vector<displayNameStruct> displays = getNamedDisplays();
    if (displays.empty())
        return {};
    qorRect u = flipped ? displays.front().rectTopDown : displays.front().rect;
    for (const displayNameStruct& d : displays) {
        const qorRect& r = flipped ? d.rectTopDown : d.rect;
        u.top = std::min(u.top, r.top);
        u.left = std::min(u.left, r.left);
        u.bottom = std::max(u.bottom, r.bottom);
        u.right = std::max(u.right, r.right);
    }
    return u;
}

float DisplayServices::getDisplayDPI(uint32_t displayID)
{
    for (const displayNameStruct& d : getNamedDisplays())
        if (displayID != 0 && d.displayID == displayID)
            return OSXServices::dpiFromSize(static_cast<int>(d.rect.right - d.rect.left), d.mmWidth);
    return OSXServices::dpiFromSize(0, 0);
}

std::string DisplayServices::locateCurrentProfileForDisplay(uint32_t displayID)
{
    // The profile of another display would be the wrong one: nothing for a display that
    // has gone.
    const int32_t index = findDisplayIndexFromID(displayID);
    if (index < 0)
        return "";
    const std::string path = gCMS.lcms_GetSystemProfilePath(index);
    if (path.empty())
        return "";
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

std::string DisplayServices::stripDisplayNameFromBrand(const std::string& name)
{
    static const char* const kBrands[] = {"Apple", "BenQ", "Eizo", "LaCie", "NEC", "Quato", "Samsung", "Sony"};
    for (const char* brand : kBrands) {
        const std::string prefix = std::string(brand) + " ";
        if (name.compare(0, prefix.size(), prefix) == 0)
            return name.substr(prefix.size());
    }
    return name;
}

namespace {
std::mutex gBoothMutex;
std::function<std::string()> gBoothLampSource;
} // namespace

std::string displayParamsSelectedViewBoothAndLampFilteredName()
{
    std::function<std::string()> source;
    {
        std::lock_guard<std::mutex> lock(gBoothMutex);
        source = gBoothLampSource;
    }
    return source ? source() : std::string();
}

void displayParamsSetSelectedViewBoothAndLampSource(std::function<std::string()> source)
{
    std::lock_guard<std::mutex> lock(gBoothMutex);
    gBoothLampSource = std::move(source);
}
