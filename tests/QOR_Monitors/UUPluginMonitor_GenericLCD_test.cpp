// The generic LCD plug-in: its table computation, brightness answers, values kept across
// set and get, and binding by manifest name through the plug-in manager.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "QOR_Monitors/UUPluginMonitor_GenericLCD.h"
#include "QOR_Monitors/monitorHosting.h"
#include "QOR_Monitors/monitorPlugins.h"
#include "foundation/Plugins/UUPluginMgr.h"
#include "support/testSupport.h"

namespace {

// A curve whose table holds the given value for each index.
struct TableCurve {
    // The curve is built with 256 points before the body runs, so the loop can write straight into
    // its table. A capture-free lambda converts to the plain function pointer taken here.
    explicit TableCurve(float (*value)(int)) : curve(256, &err)
    {
        for (int i = 0; i < 256; ++i)
            curve.mTable[i] = value(i);
    }
    // Declared ahead of `curve` because members are initialised in declaration order: the
    // constructor of `curve` gets this address, and with the two swapped the `= 0` would run
    // afterwards and wipe any code stored in it.
    int16_t err = 0;
    Curves curve;
};

} // namespace

// Each channel value is looked up in the tone curve, and the result, on a 0 to 255 scale, is
// multiplied by 257 to fill 16 bits: 255 x 257 = 65535.
TEST(UUPluginMonitorGenericLCD, CalcSetLUTsBuildsTheVideoTable)
{
    UUPluginMonitor_GenericLCD monitor;
    TableCurve red([](int i) { return float(i); });
    TableCurve green([](int i) { return float(i) - 10.0f; }); // below 0 at the start
    TableCurve blue([](int i) { return float(i) / 2.0f; });   // between table entries
    TableCurve tone([](int i) { return float(i); });          // identity, 0 to 255
    TableCurve hot([](int i) { return float(i) * 2.0f; });    // above 255: clamped
    Curves* channels[3] = {&red.curve, &green.curve, &blue.curve};

    // Missing curves, each with its own code, the table left alone.
    VideoLUT* lut = nullptr;
    // Row k lacks channel k. The last row has all three channels, and the loop passes a null tone
    // curve with it instead, so `codes[k]` is the answer expected for row k.
    Curves* missing[4][3] = {{nullptr, &green.curve, &blue.curve},
                             {&red.curve, nullptr, &blue.curve},
                             {&red.curve, &green.curve, nullptr},
                             {&red.curve, &green.curve, &blue.curve}};
    const long codes[4] = {kMON_rLUTisNil, kMON_gLUTisNil, kMON_bLUTisNil, kMON_calLUTisNil};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(monitor.mCalcSetLUTs(missing[k], k == 3 ? nullptr : &tone.curve, &lut, nullptr, 0), codes[k]);
    EXPECT_EQ(lut, nullptr);

    // The captured text is dropped, which keeps expected messages out of the test log. GoogleTest
    // allows one stderr capture at a time, so this one has to be fetched before the next begins.
    testing::internal::CaptureStderr(); // no X output behind this monitor
    ASSERT_EQ(monitor.mCalcSetLUTs(channels, &tone.curve, &lut, nullptr, 0), 0);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->channels, 3);
    EXPECT_EQ(lut->entries, 256);
    // The channels lie one after another, not interleaved: red starts at 0, green at 256 and blue
    // at 512.
    const auto* e = static_cast<const uint16_t*>(lut->data);
    EXPECT_EQ(e[0], 0);
    EXPECT_EQ(e[128], 128 * 257);
    EXPECT_EQ(e[255], 65535);
    EXPECT_EQ(e[256 + 5], 0); // negative: the tone curve at 0
    // Green at 20 is 20 - 10 = 10, which the identity tone curve leaves at 10.
    EXPECT_EQ(e[256 + 20], 10 * 257);
    // Blue at 3 is 1.5, so the tone curve is interpolated halfway between its entries 1 and 2.
    EXPECT_EQ(e[512 + 3], 386); // 257 x 1.5 = 385.5, rounded half up
    // The old table is replaced.
    Curves* hotChannels[3] = {&red.curve, &red.curve, &red.curve};
    testing::internal::CaptureStderr();
    ASSERT_EQ(monitor.mCalcSetLUTs(hotChannels, &hot.curve, &lut, nullptr, 0), 0);
    testing::internal::GetCapturedStderr();
    // Fetched again, since the earlier pointer belongs to the table that the second call replaced.
    e = static_cast<const uint16_t*>(lut->data);
    // The last entry below the limit: 127 doubled is 254, still within 255.
    EXPECT_EQ(e[127], 254 * 257);
    EXPECT_EQ(e[128], 65535); // 256 x 257 clamped
    EXPECT_EQ(e[200], 65535);
    UUPluginMonitor_DisposeVideoLUT(lut);
}

TEST(UUPluginMonitorGenericLCD, BrightnessAndValues)
{
    UUPluginMonitor_GenericLCD monitor;
    float brightness = 0.0f;
    // The answer is written even though the call reports no support: the variable starts at 0 and
    // comes back as 0.5.
    EXPECT_EQ(monitor.mGetBrightness(&brightness), kMON_notSupported);
    EXPECT_EQ(brightness, 0.5f);
    EXPECT_EQ(monitor.mSetBrightness(0.8f), kMON_notSupported);
    EXPECT_EQ(monitor.mIncBrightness(short(5)), kMON_notSupported);
    EXPECT_EQ(monitor.mConnect(), 0);
    EXPECT_EQ(monitor.mInitFeatures(), 0);
    EXPECT_TRUE(monitor.mHasFeature(kMONFeature_LCD));
    EXPECT_TRUE(monitor.mHasFeature(kMONFeature_3VideoLUTs));
    EXPECT_FALSE(monitor.mHasFeature(kMONFeature_Brightness));

    MonCal in{};
    in.lumCount = 7;
    in.gamma[1] = 2.2f;
    // Deliberately above 32767, the largest brightness handed back, to show that it is limited
    // between set and get.
    in.monitorValues[kMonCalBrightness] = 60000;
    in.monitorValues[kMonCalRedGain] = 123;
    EXPECT_EQ(monitor.mSetCurrentValues(&in, nullptr), 0);
    MonCal out{};
    EXPECT_EQ(monitor.mGetCurrentValues(&out), 0);
    EXPECT_EQ(out.monitorValues[kMonCalBrightness], 32767);
    // Brightness is the one field meant to differ, so it is put back before the byte comparison.
    // Everything else, such as `lumCount`, the gamma and the red gain, must return unchanged.
    out.monitorValues[kMonCalBrightness] = in.monitorValues[kMonCalBrightness];
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);

    std::string text;
    int16_t kind = 0;
    monitor.mGetConnectionErrorAlertMsg(&text, &kind);
    EXPECT_EQ(text, "Monitor initialization failed.\n Select another plug-in");
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(monitor.mMonitorError(1), kMON_deviceError);
    EXPECT_EQ(monitor.mMonitorError(0), 0);
    // The rest is not implemented, which the error rule makes 0.
    EXPECT_EQ(monitor.mSetRGBStart(), 0);
    EXPECT_EQ(monitor.mUseDDC(true), 0);
}

TEST(UUPluginMonitorGenericLCD, InfoNamesTheBundleDates)
{
    lumivane_test::TempDir temp;
    UUPluginMonitor_GenericLCD monitor;
    monitor.mSetPath((temp.str() + "/").c_str());
    EXPECT_EQ(monitor.mGetInfo(), 0);
    const UTMonitor_data* record = monitor.mGetMonitorRecord();
    EXPECT_STREQ(record->serialNumber, "not available");
    EXPECT_STREQ(record->info4, "not available");
    // The date text varies, so its length is checked: 10 characters of date, a space and 8 of
    // time.
    EXPECT_EQ(std::strlen(record->info2), 19u); // "MM/DD/YYYY hh:mm:ss"
    EXPECT_EQ(std::strlen(record->info3), 19u);
}

TEST(MonitorHosting, BindingByManifestName)
{
    struct Case {
        const char* name;
        bool bound;
    };
    // The unbound names cover two situations: GenericCRT has a row with a null creator, while
    // Eizo_LCD and Something have no row at all. Neither kind may be found by name afterwards.
    const Case cases[] = {{"Generic_LCD", true},         {"Native", true},      {"LCD_Brightness", true},
                          {"LCD_BrightnessGains", true}, {"GenericCRT", false}, {"Eizo_LCD", false},
                          {"Something", false}};
    // A program that carries only the generic monitor: its rows, as the monitor family
    // hands them over, and the known monitors without an implementation.
    static const UUPluginMonitorBinding generic[] = {
        {"Generic_LCD", UUPluginImplementation_CreateObject_GenericLCD},
        {"Native", UUPluginImplementation_CreateObject_GenericLCD},
        {"LCD_Brightness", UUPluginImplementation_CreateObject_GenericLCD},
        {"LCD_BrightnessGains", UUPluginImplementation_CreateObject_GenericLCD},
        {"GenericCRT", nullptr},
        {"Quato_LCD", nullptr},
    };
    // The rows are registered, and the callback set, before the plug-ins are listed, so that both
    // are in place when the bundles are read.
    UUPluginMonitor_RegisterBindings(generic);
    lumivane_test::TempDir temp;
    // Each case gets a bundle whose manifest holds only its name, for example
    // Monitors/Native.bundle/Manifest.txt with "Name = Native".
    for (const Case& c : cases)
        temp.write("Monitors/" + std::string(c.name) + ".bundle/Manifest.txt", "Name = " + std::string(c.name) + "\n");
    UUPluginMgr manager;
    manager.mSetAppCode("*DORI*");
    manager.mSetPluginCallback(monitorsPluginCallback);
    UUPluginMonitor prototype;
    manager.mListPlugins((temp.path() / "Monitors").c_str(), &prototype);
    for (const Case& c : cases) {
        UUPlugin* plugin = manager.mFindPluginByName(c.name);
        EXPECT_EQ(plugin != nullptr, c.bound) << c.name;
        if (!plugin)
            continue;
        auto* host = dynamic_cast<UUPluginMonitor*>(plugin);
        ASSERT_NE(host, nullptr);
        // The class name is the same for all four bound names: it comes from the implementation,
        // not from the manifest.
        EXPECT_STREQ(plugin->mGetRecord()->className, "UUPluginMonitor_GenericLCD");
        EXPECT_EQ(plugin->mGetRecord()->implVersion, 1.1);
        // Selector 0 ran the implementation's mInitFeatures on the shared record.
        EXPECT_TRUE(host->mHasFeature(kMONFeature_3VideoLUTs));
        // The calibrator works through the implementation: the host's own operations do nothing.
        EXPECT_EQ(dynamic_cast<UUPluginMonitor_GenericLCD*>(host), nullptr);
        EXPECT_NE(dynamic_cast<UUPluginMonitor_GenericLCD*>(UUPluginMonitor_Working(plugin)), nullptr);
        EXPECT_EQ(plugin->mMain(101), 1);
        EXPECT_EQ(plugin->mMain(131), kUUERR_notImplemented);
    }
}

TEST(MonitorHosting, AnswerWords)
{
    UTPlugin_data record{};
    // Each row holds the kind, the expected return value and the expected message state. A 7 in
    // the last column means the callback left the state as it was; only kinds 1 and 2 write it, as
    // 2 and 0.
    const std::tuple<long, long, int32_t> cases[] = {{1, 0, 2}, {2, 0, 0},    {3, 0, 7},     {4, 0, 7},
                                                     {6, 0, 7}, {7, 7001, 7}, {101, 7001, 7}};
    for (const auto& [kind, result, answer] : cases) {
        // Set again on each pass, because a kind that writes the state would otherwise leave its
        // value for the next row.
        record.pb.messageState = 7;
        EXPECT_EQ(monitorsPluginCallback(&record, kind), result) << kind;
        EXPECT_EQ(record.pb.messageState, answer) << kind;
    }
}
