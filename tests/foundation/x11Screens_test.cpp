// Monitor names read from EDID blocks.
#include "platform/x11screens/x11Screens.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The block is 128 zero bytes but for one 18-byte descriptor. Slot n starts at 54 + 18 * n, so
// slot 2 begins at byte 90, and slot 3 is the last that fits. The text field is 13 bytes long:
// shorter text is padded with spaces, longer text is cut.
std::vector<unsigned char> edidWithDescriptor(int slot, unsigned char tag, const char* text)
{
    std::vector<unsigned char> edid(128, 0);
    unsigned char* d = edid.data() + 54 + slot * 18;
    d[3] = tag;
    std::memset(d + 5, ' ', 13);
    std::memcpy(d + 5, text, std::min<size_t>(13, std::strlen(text)));
    return edid;
}

} // namespace

TEST(x11Screens, EdidMonitorName)
{
    auto edid = edidWithDescriptor(2, 0xFC, "CG279X\n");
    EXPECT_EQ(x11screens::edidMonitorName(edid.data(), edid.size()), "CG279X");
    edid = edidWithDescriptor(0, 0xFC, "ABCDEFGHIJKLM"); // full 13 characters, no line end
    EXPECT_EQ(x11screens::edidMonitorName(edid.data(), edid.size()), "ABCDEFGHIJKLM");
    edid = edidWithDescriptor(1, 0xFF, "SERIAL123\n"); // a serial number is no name
    EXPECT_EQ(x11screens::edidMonitorName(edid.data(), edid.size()), "");
    edid[54] = 1; // a timing descriptor is skipped
    EXPECT_EQ(x11screens::edidMonitorName(edid.data(), edid.size()), "");
    EXPECT_EQ(x11screens::edidMonitorName(edid.data(), 100), "");
    EXPECT_EQ(x11screens::edidMonitorName(nullptr, 128), "");
}

TEST(x11Screens, EdidNameSerialAndMaker)
{
    auto edid = edidWithDescriptor(0, 0xFF, "24681357\n");
    unsigned char* name = edid.data() + 54 + 3 * 18;
    name[3] = 0xFC;
    std::memcpy(name + 5,
                "CG\x01"
                "279X\x7f\n     ",
                13); // control bytes are left out
    // The maker is three 5-bit letters, A being 1, packed high byte first: 0x153A splits into 5, 9
    // and 26, which is EIZ. A set top bit, a zero letter or one above 26, like the 31s of 0x7FFF,
    // gives an empty maker, while name and serial still come through.
    const struct {
        unsigned char hi, lo;
        const char* maker;
    } makers[] = {{0x15, 0x3A, "EIZ"}, {0x10, 0xAC, "DEL"}, {0x95, 0x3A, ""}, {0x00, 0x00, ""}, {0x7F, 0xFF, ""}};
    for (const auto& m : makers) {
        edid[8] = m.hi;
        edid[9] = m.lo;
        const x11screens::EdidInfo info = x11screens::parseEdid(edid.data(), edid.size());
        EXPECT_EQ(info.maker, m.maker) << int(m.hi) << "," << int(m.lo);
        EXPECT_EQ(info.name, "CG279X");
        EXPECT_EQ(info.serial, "24681357");
    }
    // One byte short of a full block, so name and serial must come back empty although their
    // descriptors are in place.
    const x11screens::EdidInfo shortBlock = x11screens::parseEdid(edid.data(), 127);
    EXPECT_TRUE(shortBlock.name.empty() && shortBlock.serial.empty() && shortBlock.maker.empty());
}
