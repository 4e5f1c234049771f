// The NEC plug-in over a simulated NEC display-control library: finding the monitor at the
// display's origin, brightness and white-point arithmetic, and table uploads in changed
// 8-entry blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numeric>

#include "QOR_Monitors/UUPluginMonitor_NEC_LCD.h"
#include "QOR_Monitors/monitorWait.h"
#include "necSimulated.h"

namespace {

class NecTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY"); // video tables go nowhere
        monitorWait = [](long) {};
        nec = &simvendors::use(necSdk::shared(), "NEC").nec;
        nec->interfaces.push_back(simsdk::NecInterface{"PA271W", "7X000001", "USB", 1920, 0, 3840, 1440});
        nec->vcp[4204] = {350, 350};
        nec->vcp[4205] = {40, 350};
        nec->vcp[692] = {120, 350};
        nec->vcp[638] = {900, 1000};
        nec->vcp[639] = {950, 1000};
        nec->vcp[640] = {1000, 1000};
        nec->lutCount = 64;
        nec->lutMaximum = 1023;
        plugin.mInit(0);
        UTMonitor_data* record = plugin.mGetMonitorRecord();
        record->rect = UTRect{0.0, 1920.0, 1440.0, 3840.0};
        std::snprintf(record->name, sizeof record->name, "NEC display");
    }
    void TearDown() override { plugin.mDispose(0); }

    // A 3-channel table, the same values in each channel.
    VideoLUT* table(int entries, int maximum, uint16_t (*value)(int))
    {
        auto* lut = new VideoLUT;
        lut->channels = 3;
        lut->entries = entries;
        lut->bytesPerEntry = 2;
        lut->type = maximum;
        storage.assign(size_t(entries) * 3, 0);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < entries; ++i)
                storage[size_t(c * entries + i)] = value(i);
        lut->data = storage.data();
        return lut;
    }

    std::vector<uint16_t> storage;
    simsdk::NecState* nec = nullptr;
    UUPluginMonitor_NEC_LCD plugin;
};

std::vector<int32_t> starts(const std::vector<simsdk::NecPortion>& portions)
{
    std::vector<int32_t> out;
    for (const auto& p : portions)
        out.push_back(p.first);
    return out;
}

} // namespace

TEST_F(NecTest, ConnectTakesOnlyTheInterfaceAtTheDisplaysOrigin)
{
    ASSERT_EQ(plugin.mConnect(), 0);
    EXPECT_TRUE(plugin.connected());
    EXPECT_EQ(nec->created, 0);
    EXPECT_STREQ(plugin.mGetMonitorRecord()->name, "PA271W");
    EXPECT_EQ(plugin.brightness().maximum, 350u);
    EXPECT_EQ(plugin.brightness().minimum, 40u);
    EXPECT_EQ(plugin.brightness().current, 120u);
    EXPECT_TRUE(plugin.gainsAdjustable());
    EXPECT_EQ(plugin.gain(1).current, 950u);
    EXPECT_EQ(plugin.gain(2).scale, 1000u);
    EXPECT_EQ(plugin.lutCount(), 64);
    EXPECT_EQ(plugin.monCal().monitorValues[kMonCalHasSpecialFeatures], 0x169);
    EXPECT_EQ(plugin.monCal().monitorValues[kMonCalUseSpecialFeatures], 5 | 0x40 | 0x100);

    // Two usable NEC interfaces, neither at the display's origin: neither is this display's
    // monitor, so none is taken and no table can go to the wrong one.
    nec->interfaces = {simsdk::NecInterface{"PA271W", "1", "USB", 0, 0, 1920, 1080},
                       simsdk::NecInterface{"PA311D", "2", "USB", 3840, 0, 5760, 1080}};
    nec->created = -1;
    UUPluginMonitor_NEC_LCD other;
    other.mGetMonitorRecord()->rect = UTRect{0.0, 1920.0, 1440.0, 3840.0};
    EXPECT_EQ(other.mConnect(), 1);
    EXPECT_FALSE(other.connected());
    EXPECT_EQ(nec->created, -1);
    EXPECT_FALSE(other.mIsConnected());

    // An interface that is busy or not usable is passed over.
    nec->interfaces[0].left = 1920;
    nec->interfaces[0].busy = 1;
    EXPECT_EQ(other.mConnect(), 1);
    nec->interfaces[0].busy = 0;
    EXPECT_TRUE(other.mIsConnected());
    other.mDispose(0);

    // No table dimensions: not connected.
    nec->script.queueResult("NECDTINTF_Get1DTargetLUTDimensions", 5);
    EXPECT_EQ(plugin.mConnect(), 1);
    EXPECT_FALSE(plugin.connected());
}

TEST_F(NecTest, BrightnessArithmetic)
{
    ASSERT_EQ(plugin.mConnect(), 0);
    struct Case {
        uint32_t value, sent;
    };
    for (const Case& c : {Case{50, 80}, Case{80, 80}, Case{81, 81}, Case{300, 300}}) {
        nec->sets.clear();
        plugin.setBrightness(c.value);
        ASSERT_EQ(nec->sets.size(), 1u);
        EXPECT_EQ(nec->sets[0], std::make_pair(691, int32_t(c.sent))) << c.value;
    }
    struct Step {
        uint32_t current;
        float step;
        uint32_t expected;
    };
    const Step steps[] = {
        {50, 1.0f, 51},    // truncation would keep 50
        {350, 1.0f, 350},  // at most the maximum
        {200, 10.0f, 220},
        {200, -10.0f, 180},
        {340, 10.0f, 350}, // clamped to the nominal maximum
        {10, -200.0f, 0},
    };
    for (const Step& s : steps) {
        plugin.setBrightnessCurrent(s.current);
        EXPECT_EQ(plugin.mIncBrightness(s.step), 0);
        EXPECT_EQ(plugin.brightness().current, s.expected) << s.current << " " << s.step;
        EXPECT_EQ(plugin.monCal().monitorValues[kMonCalBrightness], int32_t(s.expected));
    }
}

TEST_F(NecTest, WhitePointFromGains)
{
    ASSERT_EQ(plugin.mConnect(), 0);
    // Base 0: the largest gain becomes the red scale.
    EXPECT_EQ(plugin.mIncRGB(RGBCol{0.5f, 0.25f, 0.4f}, 0.0f), 0);
    EXPECT_EQ(plugin.gain(0).current, 1000u);
    EXPECT_EQ(plugin.gain(1).current, 500u);
    EXPECT_EQ(plugin.gain(2).current, 800u);
    ASSERT_GE(nec->sets.size(), 2u);
    EXPECT_EQ(nec->sets[nec->sets.size() - 2].first, 4178);
    EXPECT_EQ(nec->sets.back().first, 4179);

    // Dim (below 20 % of the maximum): the factor stays within 0.9 to 1.1.
    for (const float base : {0.01f, 1.0f, 50.0f}) {
        plugin.setBrightnessCurrent(35);
        EXPECT_EQ(plugin.mIncRGB(RGBCol{0.2f, 0.2f, 0.2f}, base), 0);
        const double k = plugin.gain(0).current / 200.0;
        EXPECT_GE(k, 0.9 - 0.006) << base;
        EXPECT_LE(k, 1.1 + 0.006) << base;
    }

    // Bright: the gains follow the fractions and the brightness the base.
    plugin.setBrightnessCurrent(200);
    EXPECT_EQ(plugin.mIncRGB(RGBCol{1.0f, 0.5f, 0.5f}, 1.5f), 0);
    EXPECT_EQ(plugin.gain(0).current, 1000u);
    EXPECT_EQ(plugin.gain(1).current, 500u);
    EXPECT_EQ(plugin.brightness().current, 300u);
    plugin.setBrightnessCurrent(300);
    EXPECT_EQ(plugin.mIncRGB(RGBCol{1.0f, 1.0f, 1.0f}, 2.0f), 0);
    EXPECT_EQ(plugin.brightness().current, 350u); // capped at the nominal maximum
}

TEST_F(NecTest, UploadsWriteOnlyChangedBlocks)
{
    ASSERT_EQ(plugin.mConnect(), 0);
    VideoLUT* lut = table(64, 1023, [](int i) { return uint16_t(i * 16); });
    ASSERT_EQ(plugin.mSetLUT(lut, 1), 0);
    EXPECT_EQ(nec->portions.size(), 8u);
    EXPECT_EQ(nec->portions.back().last, 1);
    EXPECT_EQ(nec->portions.front().last, 0);
    EXPECT_EQ(nec->portions[1].values[0], 8 * 16);
    EXPECT_EQ(nec->maxPortionValues, 8);

    nec->portions.clear();
    ASSERT_EQ(plugin.mSetLUT(lut, 1), 0);
    EXPECT_TRUE(nec->portions.empty());

    storage[9] = 1;
    ASSERT_EQ(plugin.mSetLUT(lut, 1), 0);
    EXPECT_EQ(starts(nec->portions), std::vector<int32_t>{8});
    EXPECT_EQ(nec->portions[0].last, 1);
    EXPECT_EQ(nec->portions[0].values[1], 1);

    // Another channel has its own record of what was written.
    nec->portions.clear();
    ASSERT_EQ(plugin.mSetLUT(lut, 2), 0);
    EXPECT_EQ(nec->portions.size(), 8u);
    EXPECT_EQ(nec->portions[0].channel, 2);
    EXPECT_EQ(nec->portions[1].values[1], 9 * 16); // the second block of the table

    // A channel the table does not have is refused, never read past the table.
    lut->channels = 1;
    EXPECT_EQ(plugin.mSetLUT(lut, 3), kMON_nilMonitorLUT);
    delete lut;
}

TEST_F(NecTest, FailedUploadForgetsWhatWasWritten)
{
    ASSERT_EQ(plugin.mConnect(), 0);
    VideoLUT* lut = table(64, 1023, [](int i) { return uint16_t(i); });
    nec->script.queueResult("NECDTINTF_Set1DTargetGammaTablePortionByColor", 0);
    nec->script.queueResult("NECDTINTF_Set1DTargetGammaTablePortionByColor", 0);
    nec->script.queueResult("NECDTINTF_Set1DTargetGammaTablePortionByColor", 7);
    EXPECT_EQ(plugin.mSetLUT(lut, 3), 7);
    EXPECT_EQ(nec->portions.size(), 2u);
    // The monitor never got the rest: the next upload of the same table writes every block.
    nec->portions.clear();
    ASSERT_EQ(plugin.mSetLUT(lut, 3), 0);
    EXPECT_EQ(nec->portions.size(), 8u);
    delete lut;
}

TEST_F(NecTest, TableOfAnOddLengthEndsWithAShortBlock)
{
    nec->lutCount = 1020;
    ASSERT_EQ(plugin.mConnect(), 0);
    VideoLUT* lut = table(1020, 1023, [](int i) { return uint16_t(i); });
    ASSERT_EQ(plugin.mSetLUT(lut, 0), 0);
    ASSERT_EQ(nec->portions.size(), 128u);
    EXPECT_EQ(nec->portions.back().first, 1016);
    EXPECT_EQ(nec->portions.back().values, (std::vector<int32_t>{1016, 1017, 1018, 1019}));
    EXPECT_EQ(nec->portions.back().channel, 1); // channel 0 goes as channel 1
    delete lut;

    // A table of another length and scale is resampled to the monitor's.
    nec->portions.clear();
    VideoLUT* wide = table(256, 65535, [](int i) { return uint16_t(i * 257); });
    ASSERT_EQ(plugin.mSetLUT(wide, 2), 0);
    EXPECT_EQ(nec->portions[0].values[4], int32_t(1 * 257 * 1023.0 / 65535.0));
    EXPECT_EQ(nec->portions.back().values.back(), 1023);
    delete wide;
}

TEST_F(NecTest, SetLUTsFramesTheUploadAndNeedsAMonitorTable)
{
    ASSERT_EQ(plugin.mConnect(), 0);
    EXPECT_EQ(plugin.mSetLUTs(nullptr, nullptr), kMON_nilMonitorLUT);
    EXPECT_TRUE(nec->lists.empty());

    ASSERT_TRUE(plugin.setLinearLUT());
    ASSERT_EQ(nec->lists.size(), 2u);
    EXPECT_EQ(nec->lists[0].size(), 2u);
    EXPECT_EQ(nec->lists[0][0].code, 4199);
    EXPECT_EQ(nec->lists[0][0].value, 3);
    EXPECT_EQ(nec->lists[0][1].code, 616);
    EXPECT_EQ(nec->lists[0][1].kind, 2);
    EXPECT_EQ(nec->lists[0][1].operation, 1);
    EXPECT_EQ(nec->lists[1][0].value, 1);
    // Three channels of a gamma-2.2 table, the last entry at the monitor's maximum.
    ASSERT_EQ(nec->portions.size(), 24u);
    EXPECT_EQ(nec->portions.back().channel, 3);
    EXPECT_EQ(nec->portions.back().values.back(), 1023);
    EXPECT_EQ(nec->portions[0].values[0], int32_t(std::pow(1.0 / 64, 2.2) * 1023));

    ASSERT_TRUE(plugin.setupCalibration());
    const auto& list = nec->lists.back();
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list[10].code, 4181);
    EXPECT_EQ(list[10].value, nec->primaries[0]);
    EXPECT_EQ(list[17].code, 691);
    EXPECT_EQ(list[17].value, 160);
    EXPECT_EQ(list[19].value, 358);
}
