// The built-in panel's backlight over sysfs and logind.
#include "platform/backlight/backlight.h"

#include <gio/gio.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/x11screens/x11Screens.h"

namespace backlight {

namespace {

// Finds the sysfs backlight device of a built-in panel, reads its level there and sets it through
// logind over D-Bus. The query, the read and the write go through deviceFor first, so a display
// that is not built in, or a machine with no usable device, ends there. The settings below are
// shared under gMutex: a call copies what it needs and lets go of the lock before it touches
// files, the bus or the display test.
std::mutex gMutex;
std::string gRoot = "/sys/class/backlight";
std::function<bool(uint32_t)> gBuiltIn;
std::string gLogindAddress;

// The first screen with this output id decides; an id that is not listed counts as not built in.
bool defaultBuiltIn(uint32_t displayID)
{
    for (const x11screens::ScreenInfo& screen : x11screens::listScreens())
        if (screen.outputId == displayID)
            return isBuiltInConnector(screen.connector);
    return false;
}

// A whole non-negative number from a sysfs attribute file.
bool readNumber(const std::filesystem::path& file, uint32_t& value)
{
    std::ifstream in(file);
    // Read as a signed, wider number so that "-5" or 4294967296 is refused instead of wrapping
    // into the 32-bit value, which stays untouched on failure.
    long long number = -1;
    if (!(in >> number) || number < 0 || number > 0xFFFFFFFFLL)
        return false;
    value = uint32_t(number);
    return true;
}

// Empty when the file is missing or unreadable, which kindRank then ranks last.
std::string readWord(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string word;
    in >> word;
    return word;
}

// The lower rank is preferred; an unknown or empty type ranks with raw at 2.
int kindRank(const std::string& type)
{
    if (type == "firmware")
        return 0;
    if (type == "platform")
        return 1;
    return 2;
}

} // namespace

void setSysfsRoot(const std::string& root)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gRoot = root;
}

void setBuiltInTest(std::function<bool(uint32_t)> test)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gBuiltIn = std::move(test);
}

void setLogindAddress(const std::string& address)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gLogindAddress = address;
}

void reset()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gRoot = "/sys/class/backlight";
    gBuiltIn = nullptr;
    gLogindAddress.clear();
}

bool isBuiltInConnector(const std::string& connector)
{
    // The match must be at position 0: "eDP-1" passes, "DP-1" does not.
    for (const char* prefix : {"eDP", "LVDS", "DSI"})
        if (connector.rfind(prefix, 0) == 0)
            return true;
    return false;
}

bool deviceFor(uint32_t displayID, Device& device)
{
    std::string root;
    std::function<bool(uint32_t)> builtIn;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        root = gRoot;
        // Copied so that the test runs without the lock; gMutex is not recursive, and a test
        // calling a setter here would deadlock.
        builtIn = gBuiltIn;
    }
    if (!(builtIn ? builtIn(displayID) : defaultBuiltIn(displayID)))
        return false;
    std::error_code error;
    std::vector<Device> found;
    std::vector<int> ranks;
    // With the error code a missing class folder gives an empty loop instead of an exception, and
    // so "no device".
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        Device d;
        d.name = entry.path().filename().string();
        d.path = entry.path().string();
        // A device name becomes a D-Bus argument: only plain names are taken.
        if (d.name.empty() || d.name.find_first_of("/\\") != std::string::npos || d.name[0] == '.')
            continue;
        // A maximum of 0 is refused here because getBrightness divides by it.
        if (!readNumber(entry.path() / "max_brightness", d.maximum) || d.maximum == 0)
            continue;
        found.push_back(d);
        ranks.push_back(kindRank(readWord(entry.path() / "type")));
    }
    if (found.empty())
        return false;
    // A firmware "b" beats a raw "a" by rank; two raw devices "a" and "b" tie, and the name picks
    // "a" whatever order the folder lists them in.
    size_t best = 0;
    for (size_t i = 1; i < found.size(); ++i)
        if (ranks[i] < ranks[best] || (ranks[i] == ranks[best] && found[i].name < found[best].name))
            best = i;
    device = found[best];
    return true;
}

bool canChangeBrightness(uint32_t displayID)
{
    Device device;
    return deviceFor(displayID, device);
}

int32_t getBrightness(uint32_t displayID, float* value)
{
    Device device;
    if (!deviceFor(displayID, device))
        return kNoBacklight;
    uint32_t level = 0;
    const std::filesystem::path folder(device.path);
    // The level the hardware reports comes first, the requested one stands in when that cannot be
    // read.
    if (!readNumber(folder / "actual_brightness", level) && !readNumber(folder / "brightness", level))
        return kReadFailed;
    if (value)
        *value = std::min(1.0f, float(level) / float(device.maximum));
    return 0;
}

int32_t setBrightness(uint32_t displayID, float value)
{
    Device device;
    if (!deviceFor(displayID, device))
        return kNoBacklight;
    // NaN and both infinities become 0, since clamp cannot order NaN.
    const float fraction = std::clamp(std::isfinite(value) ? value : 0.0f, 0.0f, 1.0f);
    // Rounds to the nearest step: with a maximum of 7, 0.5 gives 3.5 and so level 4.
    const uint32_t level = uint32_t(std::lround(double(fraction) * device.maximum));
    std::string address;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        address = gLogindAddress;
    }
    GError* error = nullptr;
    // Either way the connection is a reference owned here, released after the call.
    GDBusConnection* connection =
        address.empty() ? g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error)
                        : g_dbus_connection_new_for_address_sync(address.c_str(),
                                                                 G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT,
                                                                 nullptr, nullptr, &error);
    if (!connection) {
        if (error)
            g_error_free(error);
        return kSetFailed;
    }
    // The arguments travel as typed D-Bus values, never as text of a command.
    GVariant* reply = g_dbus_connection_call_sync(
        connection, address.empty() ? "org.freedesktop.login1" : nullptr, "/org/freedesktop/login1/session/auto",
        "org.freedesktop.login1.Session", "SetBrightness", g_variant_new("(ssu)", "backlight", device.name.c_str(), level),
        nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    // The call above blocks for at most 5000 ms; a null reply means it failed.
    int32_t result = 0;
    if (reply) {
        g_variant_unref(reply);
    } else {
        result = kSetFailed;
        if (error)
            g_error_free(error);
    }
    g_object_unref(connection);
    return result;
}

} // namespace backlight
