// The list of online displays, read once from the X server, and the lookups over it.
#include "Profiling/DisplayServices.h"

#include "foundation/OSXServices.h"
#include "foundation/logz.h"
#include "platform/x11screens/x11Screens.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// Keeps one process-wide list of displays and answers lookups by index, ID and name from it.
// Lookups first call queryDisplays, which reads the list when it is empty or belongs to another X
// display, and then take the mutex to look at it. A rebuild works on local data without the lock
// and swaps the finished list in at the end, so the namer can call back into these lookups. The
// busy flag, the builder's thread ID and the condition variable let one thread build while others
// wait.
logz gDisplayLog("DisplayServices", "", true, "cyan", 0);

// The state behind every lookup. The busy flag stands in for the mutex during a build: the mutex
// is released then, and busy keeps a second thread from starting its own.
struct cachedDisplaysData {
    std::mutex mutex; // guards everything below; never held while the namer runs
    std::vector<displayNameStruct> displays;
    uint32_t mainDisplayID = 0;
    DisplayServices::Namer namer;
    DisplayServices::Source source;
    std::string readFrom; // the X display the list was read from
    bool busy = false;    // the list is being read, by `builder`
    std::thread::id builder;
    std::condition_variable built;
};

std::string currentXDisplay()
{
    const char* name = std::getenv("DISPLAY");
    return name ? name : "";
}

cachedDisplaysData& cache()
{
    // Never deleted, so no destructor runs at exit and a thread still asking for displays then
    // finds the mutex and list intact.
    static cachedDisplaysData* data = new cachedDisplaysData; // lives as long as the process
    return *data;
}

// Runs `f` on the list (read first when needed) under the lock.
template <typename F>
auto withDisplays(F f)
{
    // Must come before the lock is taken: queryDisplays locks the same non-recursive mutex itself.
    DisplayServices::queryDisplays(false);
    cachedDisplaysData& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    // The result is returned by value after f ran under the lock. f must not hand out a pointer
    // into the list, as a rebuild can replace the list once the lock is gone.
    return f(c.displays);
}

// The pointer refers into the vector passed in, so for the cached list it may be used only while
// the lock is held.
const displayNameStruct* byIndex(const std::vector<displayNameStruct>& displays, int32_t index)
{
    for (const auto& d : displays)
        if (d.index == index)
            return &d;
    return nullptr;
}

const displayNameStruct* byID(const std::vector<displayNameStruct>& displays, uint32_t id)
{
    for (const auto& d : displays)
        if (d.displayID == id)
            return &d;
    return nullptr;
}

// One of the rectangles of the display at `index`; an empty one, logged as not found by
// `caller`, when there is none.
qorRect rectOfIndex(int32_t index, qorRect displayNameStruct::*rect, const char* caller)
{
    // Kept apart from the rectangle because an empty rectangle alone would not say whether the
    // index was found. Logging waits until the lock is released.
    bool found = false;
    const qorRect r = withDisplays([&](const std::vector<displayNameStruct>& displays) {
        const displayNameStruct* d = byIndex(displays, index);
        found = d != nullptr;
        return d ? d->*rect : qorRect{};
    });
    if (!found)
        gDisplayLog.printf("**%s %d (not found)\n", caller, index);
    return r;
}

} // namespace

std::string DisplayServices::resourcesPath;

// The number is the index counted from 1 and limited to one digit: index 0 gives "1", index 8
// gives "9", and index 9 or higher gives "0".
std::string DisplayServices::numberedName(const std::string& name, int32_t index)
{
    const int digit = index + 1;
    return name + " " + std::to_string(digit >= 0 && digit <= 9 ? digit : 0);
}

// Stores the namer and rebuilds the list at once. The inner block ends the lock before
// queryDisplays takes it again; holding it across the call would deadlock.
void DisplayServices::setNamer(Namer namer)
{
    {
        std::lock_guard<std::mutex> lock(cache().mutex);
        cache().namer = std::move(namer);
    }
    // Names given before the database came are not the database's.
    queryDisplays(true);
}

// Replaces where the screens come from. Emptying the list makes the next lookup read from the new
// source; unlike setNamer, nothing is read here.
void DisplayServices::setSource(Source source)
{
    std::lock_guard<std::mutex> lock(cache().mutex);
    cache().source = std::move(source);
    cache().displays.clear();
    cache().mainDisplayID = 0;
}

// Makes sure a list is in place, or with force builds a new one. An empty result does not count as
// cached, so with no screens found each call reads again.
void DisplayServices::queryDisplays(bool force)
{
    cachedDisplaysData& c = cache();
    Source source;
    Namer namer;
    {
        std::unique_lock<std::mutex> lock(c.mutex);
        // The namer asks from within the build and sees the list as it was; other
        // threads wait for the new one.
        if (c.busy && c.builder == std::this_thread::get_id())
            return;
        // A waiter goes on to the next check when the build ends: an ordinary caller normally
        // finds the fresh list there and returns, while a forced one builds again.
        c.built.wait(lock, [&c] { return !c.busy; });
        // A list read from another X server (the process switched servers) is not this
        // desktop's.
        if (!force && !c.displays.empty() && (c.source || c.readFrom == currentXDisplay()))
            return;
        c.busy = true;
        c.builder = std::this_thread::get_id();
        // Copies are taken under the lock so that a setNamer or setSource on another thread cannot
        // replace a function while it is running here.
        source = c.source;
        namer = c.namer;
    }
    std::vector<x11screens::ScreenInfo> screens = source ? source() : x11screens::listScreens();
    if (screens.size() > kMaxDisplays)
        screens.resize(kMaxDisplays);

    std::vector<displayNameStruct> list;
    uint32_t mainID = 0;
    // The index is the position in the screen list, so it can refer to another display after a
    // rebuild; the ID comes from the screen's output.
    for (size_t i = 0; i < screens.size(); ++i) {
        const x11screens::ScreenInfo& s = screens[i];
        displayNameStruct d;
        d.index = static_cast<int32_t>(i);
        d.displayID = s.outputId;
        d.osName = OSXServices::fixDisplayName(s.name);
        d.serial = s.serial;
        d.maker = s.maker;
        d.rect.top = s.y;
        d.rect.left = s.x;
        // Widened to double before adding, so the sum cannot overflow an int. A screen at x 1920
        // with width 2560 gets right 4480.
        d.rect.bottom = static_cast<double>(s.y) + s.height;
        d.rect.right = static_cast<double>(s.x) + s.width;
        d.rectTopDown = d.rect;
        d.mmWidth = s.mmWidth;
        d.mmHeight = s.mmHeight;
        d.name = d.osName;
        d.indexedName = numberedName(d.osName, d.index);
        // The namer is asked twice, the last argument choosing between the plain and the indexed
        // name. An empty answer keeps the system's name set just above.
        if (namer) {
            if (std::string n = namer(d.index, d.osName, s.width, s.height, false); !n.empty())
                d.name = n;
            if (std::string n = namer(d.index, d.osName, s.width, s.height, true); !n.empty())
                d.indexedName = n;
        }
        gDisplayLog.printf("DISPLAY %d RECT=%dx%d\n", d.index, s.width, s.height);
        // The first primary screen with a nonzero ID wins; 0 means none chosen yet. Without one,
        // the first display in the list becomes the main one.
        if (s.primary && mainID == 0)
            mainID = s.outputId;
        list.push_back(std::move(d));
    }
    if (mainID == 0 && !list.empty())
        mainID = list.front().displayID;

    // List, main ID and origin change under one lock together with clearing busy, so no reader
    // sees a new list with the old main ID.
    std::lock_guard<std::mutex> lock(c.mutex);
    c.displays = std::move(list);
    c.mainDisplayID = mainID;
    c.readFrom = currentXDisplay();
    c.busy = false;
    c.built.notify_all();
}

// 0 is the answer for an unknown index, so a listed display whose ID is 0 is also logged as not
// found.
uint32_t DisplayServices::getDisplayIDFromIndex(int32_t index)
{
    const uint32_t id = withDisplays([&](const std::vector<displayNameStruct>& displays) {
        const displayNameStruct* d = byIndex(displays, index);
        return d ? d->displayID : 0u;
    });
    if (id == 0)
        gDisplayLog.printf("**getDisplayIDFromIndex %d (not found)\n", index);
    return id;
}

// The quiet lookup: -1 when absent, without a log line. ID 0 is refused before the search because
// it stands for no display.
int32_t DisplayServices::findDisplayIndexFromID(uint32_t displayID)
{
    return withDisplays([&](const std::vector<displayNameStruct>& displays) {
        const displayNameStruct* d = displayID != 0 ? byID(displays, displayID) : nullptr;
        return d ? d->index : -1;
    });
}

// Same answer as findDisplayIndexFromID, but a miss is logged, for callers that expect the display
// to exist.
int32_t DisplayServices::getDisplayIndexFromID(uint32_t displayID)
{
    const int32_t index = findDisplayIndexFromID(displayID);
    if (index >= 0)
        return index;
    gDisplayLog.printf("**getDisplayIndexFromID %d (not found)\n", static_cast<int>(displayID));
    return -1;
}

// Always returns a text that can be shown: an ID not in the list, or a display with an empty name,
// gives "Unknown Display".
std::string DisplayServices::getDisplayNameFromID(uint32_t displayID)
{
    std::string name = withDisplays([&](const std::vector<displayNameStruct>& displays) {
        const displayNameStruct* d = displayID != 0 ? byID(displays, displayID) : nullptr;
        return d ? d->name : std::string();
    });
    if (!name.empty())
        return name;
    gDisplayLog.printf("**getDisplayNameFromID %d (not found)\n", static_cast<int>(displayID));
    return "Unknown Display";
}

// Compares with the plain name, not the indexed one. When two displays share a name, the one with
// the lower index is returned.
uint32_t DisplayServices::getDisplayIDFromName(const std::string& name)
{
    const uint32_t id = withDisplays([&](const std::vector<displayNameStruct>& displays) {
        for (const auto& d : displays)
            if (d.displayID != 0 && d.name == name)
                return d.displayID;
        return 0u;
    });
    if (id == 0)
        gDisplayLog.printf("**getDisplayIDFromName %s (not found)\n", name.c_str());
    return id;
}

qorRect DisplayServices::getDisplayRectFromIndex(int32_t index)
{
    return rectOfIndex(index, &displayNameStruct::rect, "getDisplayRectFromIndex");
}

qorRect DisplayServices::getDisplayRectFromIndexTopDown(int32_t index)
{
    return rectOfIndex(index, &displayNameStruct::rectTopDown, "getDisplayRectFromIndexTopDown");
}

// Hands out a copy, so the caller can keep and walk it without the lock; it does not follow later
// rebuilds.
std::vector<displayNameStruct> DisplayServices::getNamedDisplays()
{
    return withDisplays([](const std::vector<displayNameStruct>& displays) { return displays; });
}

uint32_t DisplayServices::getMainDisplayID()
{
    // Follows the same order as withDisplays, query first and lock second, since the main ID lies
    // outside the list passed there. The result is 0 when no display was found.
    queryDisplays(false);
    std::lock_guard<std::mutex> lock(cache().mutex);
    return cache().mainDisplayID;
}
