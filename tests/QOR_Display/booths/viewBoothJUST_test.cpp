// The JUST driver's bytes as the booth receives them: over a pty pair for the serial port
// (connect, levels, lamps off, illuminants, UV, repeated requests sent once) and over a fake
// adapter for USB (levels without line end, a failed write sent again).
#include "boothFakes.h"

#include "QOR_Display/booths/viewBoothJUST.h"

using namespace booth_test;

namespace {

class JustSerial : public BoothFixture {
protected:
    void connect(viewBoothJUST& booth, const std::string& name)
    {
        pty = std::make_unique<PtyBooth>();
        serialPorts = {"/dev/ttyUSB0"};
        writeLights(name, "0:0\n10:32\n100:315\n"); // code n gives n cd/m² from code 10 up
        booth.mName = name;
        ASSERT_EQ(booth.init(), 0);
        EXPECT_EQ(pty->read(8), "<R>\n<1>\n");
    }
};

} // namespace

TEST_F(JustSerial, LevelsOnAndOffIlluminantsAndUV)
{
    viewBoothJUSTCommunicator booth;
    connect(booth, "JUST Color Communicator");
    EXPECT_EQ(openedBaud, 19200);

    struct Step {
        std::function<int16_t()> call;
        std::string bytes;
    } steps[] = {
        {[&] { return booth.setLightLum(50.0f, false); }, "<1>\n<H050>\n"},
        {[&] { return booth.setLightLum(50.0f, false); }, ""}, // same luminance: nothing sent
        {[&] { return booth.setLightLum(50.0f, true); }, "<1>\n<H050>\n"},
        {[&] { return booth.setLightLum(0.0f, false); }, "<1>\n<H000>\n"},
        {[&] { return booth.setLight(7); }, "<H007>\n"},
        {[&] { return booth.setLight(7); }, ""},
        {[&] { return booth.selectIlluminant("D65 daylight"); }, "<M65>\n"},
        {[&] { return booth.selectIlluminant("D65 daylight"); }, ""},
        {[&] { return booth.selectIlluminant("D50"); }, "<M50>\n"},
        {[&] { return booth.selectIlluminant("F11"); }, "<M50>\n"},
        {[&] { return booth.setUV(true); }, "<G1>\n"},
        {[&] {
             booth.mUVMode = false;
             return booth.setUV(true);
         },
         "<G0>\n"},
        {[&] {
             char answer[8];
             return booth.sendViewboothCommand("<X9>", answer, sizeof answer);
         },
         "<X9>\n"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(steps[i].call(), 0) << "step " << i;
        EXPECT_EQ(pty->read(steps[i].bytes.size()), steps[i].bytes) << "step " << i;
        EXPECT_EQ(pty->pending(), "") << "step " << i;
    }
    // Hard-copy mode: any luminance is sent as the code for 637 cd/m²; the lamp's luminance stays.
    booth.mHardcopyMode = true;
    const float before = booth.mLampLuminance;
    EXPECT_EQ(booth.setLightLum(120.0f, true), 0);
    const int16_t code = booth.lumToIntensity(637.0f);
    char level[16];
    snprintf(level, sizeof level, "<1>\n<H%03d>\n", code == 1 ? 0 : code);
    EXPECT_EQ(pty->read(11), level);
    EXPECT_EQ(booth.mLampLuminance, before);

    // Disconnecting leaves the lamps off.
    EXPECT_EQ(booth.deInit(), 0);
    EXPECT_EQ(pty->read(4), "<0>\n");
    EXPECT_EQ(booth.setLightLum(50.0f, true), -1);
}

TEST_F(JustSerial, LedBoothSwitchesOffForZero)
{
    viewBoothJUSTLED led;
    led.mLED = true;
    connect(led, "LED Lighting");
    EXPECT_EQ(openedBaud, 38400);
    EXPECT_EQ(led.setLightLum(0.0f, true), 0);
    EXPECT_EQ(pty->read(4), "<0>\n");
    // The next level switches the lamps on first.
    EXPECT_EQ(led.setLight(20), 0);
    EXPECT_EQ(pty->read(11), "<1>\n<H020>\n");
    EXPECT_EQ(led.warmup(3), 0);
    EXPECT_EQ(pty->read(7), "<H100>\n");
    EXPECT_EQ(waits.back(), 3000);
}

TEST_F(JustSerial, ForcedChangeRefusedByTheHook)
{
    viewBoothJUSTCommunicator booth;
    connect(booth, "JUST Color Communicator");
    viewBoothDevice::mCanChangeLuminanceCallback = [](bool) { return false; };
    EXPECT_EQ(booth.setLightLum(80.0f, true), -1);
    viewBoothDevice::mCanChangeLuminanceCallback = nullptr;
    EXPECT_EQ(pty->pending(), "");
}

TEST_F(JustSerial, NoPortFallsBackToTheAdapter)
{
    mShared.write("myBoothConfig.txt", "403 6015\n");
    adapters = {"JUST USB"};
    writeLights("JUST Color Communicator", "0:0\n10:32\n100:315\n");
    viewBoothJUSTCommunicator booth;
    booth.mName = "JUST Color Communicator";
    ASSERT_EQ(booth.init(), 0);
    EXPECT_FALSE(booth.mUseSerial);
    EXPECT_EQ(listedIds.product, 0x6015u);
    EXPECT_EQ(adapter.baud, 19200);
    EXPECT_TRUE(adapter.framed);
    EXPECT_EQ(adapter.written, "<R>\n");
    adapter.written.clear();

    EXPECT_EQ(booth.setLight(7), 0);
    EXPECT_EQ(adapter.written, "<H007007>");
    // A failed write changes nothing, so the same code is sent again.
    adapter.written.clear();
    adapter.failWrites = true;
    EXPECT_EQ(booth.setLight(9), -1);
    EXPECT_EQ(booth.getCode(), 7.0f);
    adapter.failWrites = false;
    EXPECT_EQ(booth.setLight(9), 0);
    EXPECT_EQ(adapter.written, "<H009009>");
    adapter.written.clear();
    EXPECT_EQ(booth.setUV(true), 0);
    EXPECT_EQ(booth.deInit(), 0);
    EXPECT_EQ(adapter.written, "<G1>\n<N>");
}

TEST_F(JustSerial, NothingToConnectTo)
{
    viewBoothJUSTCommunicator booth;
    booth.mName = "JUST Color Communicator";
    EXPECT_EQ(booth.init(), -1);
    EXPECT_FALSE(booth.mConnected);
    // A port that will not open is tried twice, a second apart.
    serialPorts = {"/dev/ttyUSB0"};
    booth.mUseSerial = true;
    EXPECT_EQ(booth.init(), -1);
    EXPECT_EQ(waits, std::vector<int>{1000});
}
