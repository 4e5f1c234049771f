// The display list read from an X server with two monitors (a private Xorg on the dummy
// driver) whose outputs carry EDID blocks: identifiers, names, serials and makers from
// the EDID, bounds, points and resolution.
#include <gtest/gtest.h>

#include "Profiling/DisplayServices.h"
#include "platform/x11screens/x11Screens.h"
#include "support/xorgDummy.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstring>
#include <memory>

namespace {

const std::vector<lumivane_test::DummyXorg::Output> kMonitors = {{0, 0, 800, 600}, {800, 0, 640, 480}};

// A 128-byte EDID block with a maker id, a name and a serial number descriptor, and the
// physical size in centimetres.
std::vector<unsigned char> makeEdid(const char* maker, const char* name, const char* serial, int cmWidth, int cmHeight)
{
    std::vector<unsigned char> e(128, 0);
    const unsigned char header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(e.data(), header, 8);
    const unsigned id =
        (unsigned(maker[0] - 'A' + 1) << 10) | (unsigned(maker[1] - 'A' + 1) << 5) | unsigned(maker[2] - 'A' + 1);
    e[8] = static_cast<unsigned char>(id >> 8);
    e[9] = static_cast<unsigned char>(id & 0xFF);
    e[18] = 1;
    e[19] = 4;
    e[21] = static_cast<unsigned char>(cmWidth);
    e[22] = static_cast<unsigned char>(cmHeight);
    auto descriptor = [&](int slot, unsigned char tag, const char* text) {
        unsigned char* d = e.data() + 54 + slot * 18;
        d[3] = tag;
        std::memset(d + 5, ' ', 13);
        const size_t n = std::min<size_t>(13, std::strlen(text));
        std::memcpy(d + 5, text, n);
        if (n < 13)
            d[5 + n] = 0x0A;
    };
    descriptor(1, 0xFC, name);
    descriptor(2, 0xFF, serial);
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += e[i];
    e[127] = static_cast<unsigned char>((256 - sum % 256) % 256);
    return e;
}

// Stores the EDID on each output of the server, in output order.
bool writeEdids(const std::vector<std::vector<unsigned char>>& edids)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
    const Atom edidAtom = XInternAtom(dpy, RR_PROPERTY_RANDR_EDID, False);
    size_t written = 0;
    for (int i = 0; res && i < res->noutput && written < edids.size(); ++i) {
        XRROutputInfo* out = XRRGetOutputInfo(dpy, res, res->outputs[i]);
        const bool shown = out && out->connection == RR_Connected && out->crtc != None;
        if (out)
            XRRFreeOutputInfo(out);
        if (!shown)
            continue;
        XRRChangeOutputProperty(dpy, res->outputs[i], edidAtom, XA_INTEGER, 8, PropModeReplace, edids[written].data(),
                                static_cast<int>(edids[written].size()));
        ++written;
    }
    if (res)
        XRRFreeScreenResources(res);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return written == edids.size();
}

class TwoMonitors : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sXorg = std::make_unique<lumivane_test::DummyXorg>(kMonitors); }
    static void TearDownTestSuite()
    {
        DisplayServices::queryDisplays(true);
        sXorg.reset();
    }
    void SetUp() override
    {
        if (!sXorg->ok())
            GTEST_SKIP() << "Xorg with the dummy driver could not be started: " << sXorg->error();
        ASSERT_TRUE(writeEdids(
            {makeEdid("EIZ", "CG279X", "24681357", 60, 34), makeEdid("DEL", "U2720Q\nbad=1", "SN-ABC", 0, 0)}));
        DisplayServices::queryDisplays(true);
    }
    static std::unique_ptr<lumivane_test::DummyXorg> sXorg;
};

std::unique_ptr<lumivane_test::DummyXorg> TwoMonitors::sXorg;

} // namespace

TEST_F(TwoMonitors, ListCarriesEdidNamesSerialsMakersAndBounds)
{
    const std::vector<displayNameStruct> displays = DisplayServices::getNamedDisplays();
    ASSERT_EQ(displays.size(), 2u);
    struct Expected {
        const char* name;
        const char* serial;
        const char* maker;
        qorRect rect;
    } expected[] = {{"CG279X", "24681357", "EIZ", {0, 0, 600, 800}}, {"U2720Q", "SN-ABC", "DEL", {0, 800, 480, 1440}}};
    for (size_t i = 0; i < 2; ++i) {
        const displayNameStruct& d = displays[i];
        EXPECT_EQ(d.index, static_cast<int32_t>(i));
        EXPECT_NE(d.displayID, 0u);
        EXPECT_EQ(d.name, expected[i].name) << "the name ends at the EDID's line feed";
        EXPECT_EQ(d.indexedName, std::string(expected[i].name) + " " + std::to_string(i + 1));
        EXPECT_EQ(d.serial, expected[i].serial);
        EXPECT_EQ(d.maker, expected[i].maker);
        EXPECT_EQ(d.rect.top, expected[i].rect.top);
        EXPECT_EQ(d.rect.left, expected[i].rect.left);
        EXPECT_EQ(d.rect.bottom, expected[i].rect.bottom);
        EXPECT_EQ(d.rect.right, expected[i].rect.right);
        EXPECT_EQ(DisplayServices::getDisplayIDFromIndex(d.index), d.displayID);
        EXPECT_EQ(DisplayServices::getDisplayIndexFromID(d.displayID), d.index);
        EXPECT_EQ(DisplayServices::getDisplayNameFromID(d.displayID), d.name);
        EXPECT_EQ(DisplayServices::getDisplayIDFromName(d.name), d.displayID);
    }
    EXPECT_EQ(DisplayServices::getMainDisplayID(), displays[0].displayID) << "the first output is the primary";
    EXPECT_EQ(DisplayServices::getDisplayIDFromLocation(799, 10, false), static_cast<long>(displays[0].displayID));
    EXPECT_EQ(DisplayServices::getDisplayIDFromLocation(800, 10, false), static_cast<long>(displays[1].displayID));
    EXPECT_EQ(DisplayServices::getDisplayIDFromLocation(1000, 500, false), -1) << "below the smaller monitor";
    const qorRect desktop = DisplayServices::getDisplayRectFromDesktop(false);
    EXPECT_EQ(desktop.right, 1440);
    EXPECT_EQ(desktop.bottom, 600);
}

TEST_F(TwoMonitors, UnknownIdentifiersAreNotOnline)
{
    const uint32_t unknown = 0x7FFFFF;
    EXPECT_EQ(DisplayServices::findDisplayIndexFromID(unknown), -1);
    EXPECT_EQ(DisplayServices::getDisplayNameFromID(unknown), "Unknown Display");
    EXPECT_EQ(DisplayServices::locateCurrentProfileForDisplay(unknown), "")
        << "no profile of another display for one that has gone";
    EXPECT_EQ(DisplayServices::getDisplayIDFromIndex(2), 0u);
}
