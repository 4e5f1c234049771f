// The vendor-library layers: a missing library or routine leaves the layer unloaded and
// every call failing; texts from a library are always bounded and terminated.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/vendorsdk/xriteSdk.h"
#include "simulatedSdkSupport.h"

TEST(VendorSdk, CopiesTextsBoundedAndTerminated)
{
    struct Case {
        const char* text;
        size_t textCapacity;
        size_t areaSize;
        const char* expected;
    };
    const char unterminated[4] = {'A', 'B', 'C', 'D'};
    const Case cases[] = {
        {nullptr, 10, 8, ""},           {"", 10, 8, ""},    {"1234567", 10, 8, "1234567"},
        {"12345678", 10, 8, "1234567"}, {"123", 10, 1, ""}, {unterminated, sizeof unterminated, 8, "ABCD"},
        {unterminated, 2, 8, "AB"},
    };
    for (const Case& c : cases) {
        char area[8];
        std::memset(area, 'x', sizeof area);
        const size_t copied = vendorSdk_copyText(area, c.areaSize, c.text, c.textCapacity);
        EXPECT_STREQ(area, c.expected);
        EXPECT_EQ(copied, std::strlen(c.expected));
        if (c.areaSize < sizeof area) {
            EXPECT_EQ(area[c.areaSize], 'x'); // nothing written past the area
        }
    }
    char none = 'x';
    EXPECT_EQ(vendorSdk_copyText(&none, 0, "abc"), 0u);
    EXPECT_EQ(none, 'x');
    EXPECT_EQ(vendorSdk_text(unterminated, sizeof unterminated), "ABCD");
    EXPECT_EQ(vendorSdk_text(nullptr), "");
}

TEST(VendorSdk, LibraryNamesComeFromOneTable)
{
    EXPECT_EQ(vendorSdk_defaultLibraryNames("i1Pro").front(), "libi1Pro.so");
    EXPECT_EQ(vendorSdk_defaultLibraryNames("i1Pro3").front(), "libi1Pro3.so");
    EXPECT_EQ(vendorSdk_defaultLibraryNames("i1Studio").front(), "libi1Studio.so");
    EXPECT_TRUE(vendorSdk_defaultLibraryNames("nothing").empty());
    EXPECT_EQ(i1ProSdk::i1Pro().libraryNames(), vendorSdk_defaultLibraryNames("i1Pro"));
    EXPECT_EQ(i1ProSdk::i1Pro3().prefix(), "I1PRO3_");
}

TEST(VendorSdk, MissingLibraryOrRoutineAnswersNothing)
{
    struct Case {
        std::string file;
        const char* why; // found in the load error
    };
    const Case cases[] = {{"liblumivane-no-such-vendor-sdk.so", "liblumivane-no-such-vendor-sdk.so"},
                          {"libm.so.6", "I1_GetOption is missing"}};
    i1ProSdk& sdk = i1ProSdk::i1Pro();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        sdk.setLibraryNames({c.file});
        EXPECT_FALSE(sdk.load());
        EXPECT_FALSE(sdk.loaded());
        EXPECT_EQ(sdk.library(), nullptr);
        EXPECT_NE(sdk.loadError().find(c.why), std::string::npos) << sdk.loadError();
        std::vector<I1_DeviceHandle> devices{nullptr};
        EXPECT_EQ(sdk.GetDevices(devices), kVendorSdkMissing);
        EXPECT_TRUE(devices.empty());
        EXPECT_EQ(sdk.Calibrate(nullptr), kVendorSdkMissing);
        EXPECT_EQ(sdk.GetNumberOfAvailableSamples(nullptr), 0);
        float values[3] = {1, 2, 3};
        EXPECT_EQ(sdk.GetTriStimulus(nullptr, values, 0), kVendorSdkMissing);
        EXPECT_EQ(values[1], 0.0f);
        char buffer[16] = "stale";
        EXPECT_EQ(sdk.GetOption(nullptr, "SerialNumber", buffer, sizeof buffer), kVendorSdkMissing);
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(sdk.GetGlobalOptionD("SDKVersion"), "");
    }
    i1StudioSdk& studio = i1StudioSdk::shared();
    studio.setLibraryNames({"libm.so.6"});
    EXPECT_NE(studio.IsConnected(), 0);
    EXPECT_EQ(studio.GetOption("SensorPosition"), "");
}

TEST(VendorSdk, LongAnswersAreCutAndTerminated)
{
    simsdk::Script& script = simsdk::useSimulated(i1ProSdk::i1Pro(), "simxrite", "I1");
    i1ProSdk& sdk = i1ProSdk::i1Pro();
    std::vector<I1_DeviceHandle> devices;
    ASSERT_EQ(sdk.GetDevices(devices), 0);
    ASSERT_EQ(devices.size(), 1u);
    // The simulated library fills a short buffer without a terminator, as a careless
    // library would; the layer terminates it.
    script.setText("SerialNumber", "0123456789ABCDEFGHIJ");
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(sdk.GetOption(devices[0], "SerialNumber", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "0123456");
    script.setText("SDKVersion", std::string(10000, 'v'));
    EXPECT_EQ(sdk.GetGlobalOptionD("SDKVersion").size(), kVendorSdkTextLimit);
}
