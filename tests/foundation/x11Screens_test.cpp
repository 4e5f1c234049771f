// Monitor names read from EDID blocks.
#include "platform/x11screens/x11Screens.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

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
