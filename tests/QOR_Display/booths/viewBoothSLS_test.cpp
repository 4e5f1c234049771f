// The SLS driver: channel values interpolated from the light-response data and sent only
// when they change, the link's answers, and the calibration to a luminance and colour
// temperature measured through the shared measuring object and the virtual instrument,
// fed by a fake booth that turns its channels into light.
#include "boothFakes.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <thread>

#include "Profiling/deltaE.h"
#include "QOR_Display/booths/viewBoothSLS.h"
#include "foundation/ApplicationServices.h"
#include "QOR_Instruments/UUPluginInstrument_Special.h"
#include "QOR_Instruments/mtMeasure.h"

using namespace booth_test;

namespace {

// The booth: every "name:value" command sets a channel; every command is answered.
struct FakeSlsBooth {
    std::map<std::string, int> channels{{"k1", 0}, {"k2", 0}, {"k3", 0}, {"k4", 0}, {"k5", 0}, {"k6", 0}, {"bri", 0}};
    std::vector<std::string> commands;
    std::string respond(const std::string& command)
    {
        commands.push_back(command);
        const size_t colon = command.find(':');
        if (colon != std::string::npos)
            channels[command.substr(0, colon)] = std::atoi(command.c_str() + colon + 1);
        return "ok\n";
    }
    // Cold white near 6500 K, warm white near 2850 K, the green and blue LEDs bluish; in cd/m².
    XYZCol light() const
    {
        struct Led {
            const char* channel;
            double x, y, Y;
        } leds[] = {
            {"k1", 0.3127, 0.3290, 1.0}, {"k2", 0.4476, 0.4074, 1.0}, {"k3", 0.22, 0.25, 0.2}, {"k4", 0.22, 0.25, 0.2}};
        double X = 0, Y = 0, Z = 0;
        const double scale = channels.at("bri") / 255.0;
        for (const Led& led : leds) {
            const double lum = led.Y * channels.at(led.channel) * scale;
            X += led.x / led.y * lum;
            Y += lum;
            Z += (1.0 - led.x - led.y) / led.y * lum;
        }
        return XYZCol{float(X), float(Y), float(Z)};
    }
};

// Light-response data: patches with k1..k6, bri and Y in lux.
std::unique_ptr<CollectData> responseData(const std::vector<std::array<float, 8>>& rows)
{
    auto data = std::make_unique<CollectData>();
    data->mAllocate(int32_t(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        for (int c = 0; c < 7; ++c)
            data->mEntries[i].device[c] = rows[i][c];
        data->mEntries[i].XYZ = XYZCol{0.0f, rows[i][7], 0.0f};
    }
    data->mMeasSpace = kSigXYZ;
    data->mMeasChannels = 3;
    return data;
}

class SlsDriver : public BoothFixture {
protected:
    void SetUp() override
    {
        BoothFixture::SetUp();
        adapters = {"SLS USB"};
        adapter.responder = [this](const std::string& command) { return booth.respond(command); };
    }
    void connect()
    {
        sls.mName = "SmartLightningSystem";
        writeLights("SmartLightningSystem", "0:0\n10:300\n100:3000\n");
        ASSERT_EQ(sls.init(), 0);
        EXPECT_EQ(adapter.written, "helo\n");
        EXPECT_EQ(adapter.baud, 19200);
        adapter.written.clear();
        booth.commands.clear();
    }
    FakeSlsBooth booth;
    viewBoothSLS_LED1 sls;
};

} // namespace

TEST_F(SlsDriver, LuminanceInterpolatedAndSentOnce)
{
    connect();
    sls.fCD = responseData({{10, 20, 30, 40, 50, 60, 70, 100},
                            {100, 21, 31, 41, 51, 61, 71, 200},
                            {101, 22, 32, 42, 52, 62, 72, 400},
                            {200, 200, 200, 200, 200, 200, 255, 6000}});
    struct Case {
        float luminance;
        std::string sent;
    } cases[] = {
        // 62.8 lux: below the dimmest patch.
        {20.0f, "k1:10\nk2:20\nk3:30\nk4:40\nk5:50\nk6:60\nbri:70\n"},
        // The same values again: nothing.
        {20.0f, ""},
        // Just past halfway between k1 = 100 and 101 (300.02 lux): rounded, not truncated.
        {95.5f, "k1:101\nk2:22\nk3:32\nk4:42\nk5:52\nk6:62\nbri:72\n"},
        // 6283 lux: the brightest patch.
        {2000.0f, "k1:200\nk2:200\nk3:200\nk4:200\nk5:200\nk6:200\nbri:255\n"},
        // Zero: every channel that is not zero yet.
        {0.0f, "k1:0\nk2:0\nk3:0\nk4:0\nk5:0\nk6:0\nbri:0\n"},
    };
    for (const Case& c : cases) {
        adapter.written.clear();
        EXPECT_EQ(sls.setLightLum(c.luminance, true), 0) << c.luminance;
        EXPECT_EQ(adapter.written, c.sent) << c.luminance;
    }
    // With no luminance stored yet, the brightest patch.
    adapter.written.clear();
    EXPECT_EQ(sls.setLightLum(), 0);
    EXPECT_EQ(adapter.written, "k1:200\nk2:200\nk3:200\nk4:200\nk5:200\nk6:200\nbri:255\n");
    // Without data the luminance cannot be set.
    sls.fCD.reset();
    EXPECT_EQ(sls.setLightLum(100.0f, true), -1);
}

TEST_F(SlsDriver, LightResponseFileOfTheBooth)
{
    connect();
    // No file: the luminance cannot be set.
    EXPECT_NE(sls.readLumDescription(), 0);
    EXPECT_EQ(sls.setLightLum(100.0f, true), -1);
    mResources.write("LightResponse_SLS_LED1.CIE",
                     "BEGIN_DATA_FORMAT\n"
                     "SAMPLE_ID 7CLR_1 7CLR_2 7CLR_3 7CLR_4 7CLR_5 7CLR_6 7CLR_7 XYZ_X XYZ_Y XYZ_Z\n"
                     "END_DATA_FORMAT\nBEGIN_DATA\n"
                     "1 10 20 30 40 50 60 70 95 100 82\n"
                     "2 200 200 200 200 200 200 255 5700 6000 4900\n"
                     "END_DATA\n");
    ASSERT_EQ(sls.readLumDescription(), 0);
    adapter.written.clear();
    EXPECT_EQ(sls.setLightLum(2000.0f, true), 0);
    EXPECT_EQ(adapter.written, "k1:200\nk2:200\nk3:200\nk4:200\nk5:200\nk6:200\nbri:255\n");
    // The booth's own file comes first.
    mResources.write("SmartLightningSystem.CIE",
                     "BEGIN_DATA_FORMAT\n"
                     "SAMPLE_ID 7CLR_1 7CLR_2 7CLR_3 7CLR_4 7CLR_5 7CLR_6 7CLR_7 XYZ_X XYZ_Y XYZ_Z\n"
                     "END_DATA_FORMAT\nBEGIN_DATA\n"
                     "1 1 2 3 4 5 6 7 95 100 82\n"
                     "END_DATA\n");
    ASSERT_EQ(sls.readLumDescription(), 0);
    adapter.written.clear();
    EXPECT_EQ(sls.setLightLum(20.0f, true), 0);
    EXPECT_EQ(adapter.written, "k1:1\nk2:2\nk3:3\nk4:4\nk5:5\nk6:6\nbri:7\n");
}

TEST_F(SlsDriver, UnansweredOrRefusedCommandsFailAndAreSentAgain)
{
    connect();
    sls.fCD = responseData({{10, 0, 0, 0, 0, 0, 70, 100}, {20, 0, 0, 0, 0, 0, 80, 1000}});
    adapter.responder = nullptr; // the booth stops answering
    EXPECT_EQ(sls.SLSys_SetLEDs(5, 0, 0, 0, 9), -1);
    adapter.responder = [this](const std::string& command) { return booth.respond(command); };
    adapter.written.clear();
    EXPECT_EQ(sls.SLSys_SetLEDs(5, 0, 0, 0, 9), 0);
    EXPECT_EQ(adapter.written, "k1:5\nk2:0\nk3:0\nk4:0\nbri:9\n");

    // The free command gets its line feed in the driver's own buffer; a long answer is cut
    // to the caller's buffer.
    adapter.responder = [](const std::string&) { return std::string(200, 'a') + "\n"; };
    const char command[] = {'x', 'y', 'z'};
    std::string text(command, 3);
    char answer[16];
    EXPECT_EQ(sls.sendViewboothCommand(text.c_str(), answer, sizeof answer), 0);
    EXPECT_EQ(std::string(answer), std::string(15, 'a'));
    EXPECT_EQ(text, "xyz");
}

// Every command is answered with one line of text; any other reply fails the command, and
// neither the command's nor the reply's control characters reach "calibrator2.log".
TEST_F(SlsDriver, RepliesThatAreNotALineOfTextFailTheCommandAndTheLogStaysText)
{
    connect();
    const struct {
        const char* what;
        std::string reply;
        bool good;
    } replies[] = {
        {"a line", "ok\n", true},
        {"a line with a carriage return", "ok\r\n", true},
        {"an empty line", "\n", true},
        {"no line end", "ok", false},
        {"nothing", "", false},
        {"a NUL first", std::string("\0ok\n", 4), false},
        {"a NUL inside", std::string("o\0k\n", 4), false},
        {"random bytes", "\xff\xfe\x80\x01\n", false},
        {"escape sequences", "o\x1b[2Jk\r\n", false},
        {"a line longer than any answer (1 MB)", std::string(1 << 20, 'a') + "\n", false},
    };
    for (const auto& r : replies) {
        SCOPED_TRACE(r.what);
        adapter.responder = [&](const std::string&) { return r.reply; };
        char answer[16] = "unchanged";
        EXPECT_EQ(sls.sendViewboothCommand("status\x1b[31m\r", answer, sizeof answer), r.good ? 0 : -1);
        if (!r.good)
            EXPECT_STREQ(answer, "");
    }
    const std::string log = lumivane_test::readFile(ApplicationServices::sharedLogsFolder() + "calibrator2.log");
    EXPECT_NE(log.find("SLS command: status?[31m?\n"), std::string::npos);
    EXPECT_NE(log.find("SLS: the booth's answer is not a line of text: o?[2Jk??"), std::string::npos);
    for (const char c : log)
        EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f))
            << "control character " << int(static_cast<unsigned char>(c)) << " in the log";
}

TEST_F(SlsDriver, SerialLinkOverAPty)
{
    pty = std::make_unique<PtyBooth>();
    serialPorts = {"/dev/serial/by-id/usb-SLS_Booth-if00", "/dev/ttyUSB0"};
    std::thread answerer([this] {
        // Answer "helo" and one channel command.
        for (const char* expected : {"helo\n", "k1:42\n"}) {
            EXPECT_EQ(pty->read(strlen(expected)), expected);
            pty->answer("ok\n");
        }
    });
    sls.mName = "SmartLightningSystem";
    writeLights("SmartLightningSystem", "0:0\n10:300\n100:3000\n");
    const int16_t connected = sls.init();
    const int16_t sent = sls.SLSys_SetLEDs();
    sls.fLEDs[0] = 42;
    const int16_t led = sls.SLSys_SetLEDs();
    answerer.join();
    EXPECT_EQ(connected, 0);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(led, 0);
    EXPECT_TRUE(sls.mUseSerial);
    EXPECT_EQ(openedPath, "/dev/serial/by-id/usb-SLS_Booth-if00");
    // Nothing answers now: the command fails once the answer's deadline has passed.
    sls.mAnswerTimeout = 50;
    sls.fLEDs[0] = 43;
    EXPECT_EQ(sls.SLSys_SetLEDs(), -1);
}

class SlsCalibration : public SlsDriver {
protected:
    void SetUp() override
    {
        SlsDriver::SetUp();
        UUPluginInstrument_Virtual_Measurements.clear();
        UUPluginInstrument_Virtual_Measurements.setSource([this](const float*, XYZCol& xyz) {
            xyz = booth.light();
            return true;
        });
        instrument.mConnect();
        mtMeasure::sMEAS.setSensor(&instrument);
    }
    void TearDown() override
    {
        mtMeasure::sMEAS.setSensor(nullptr);
        UUPluginInstrument_Virtual_Measurements.setSource(nullptr);
        SlsDriver::TearDown();
    }
    UUPluginInstrument_Virtual instrument;
};

TEST_F(SlsCalibration, BlockingRunReachesTheTargetAndStoresIt)
{
    connect();
    EXPECT_EQ(sls.calibrateViewboothToLuminance(160.0f, 5000), 0);
    ASSERT_FALSE(booth.commands.empty());
    EXPECT_EQ(booth.commands.back(), "save1\n");
    const XYZCol light = booth.light();
    EXPECT_NEAR(light.Y, 160.0f, 10.0f);
    int kelvin = 0;
    float deltaE = 0;
    sls.SLSys_convert(&kelvin, &light, nullptr, &deltaE, 5000);
    EXPECT_NEAR(kelvin, 5000, 50);
}

TEST_F(SlsCalibration, StepwiseRunReachesTheTargetAndStoresIt)
{
    connect();
    ASSERT_EQ(sls.calibrateViewboothToLuminanceStart(160.0f, 5000), 0);
    bool done = false;
    int16_t result = 0;
    for (int step = 0; step < 60 && !done && result == 0; ++step) {
        XYZCol xyz = booth.light();
        result = sls.calibrateViewboothToLuminanceLoop(&xyz, nullptr, &done);
    }
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(done);
    EXPECT_EQ(booth.commands.back(), "save1\n");
}

TEST_F(SlsCalibration, StepThreeBoundaries)
{
    connect();
    ASSERT_EQ(sls.calibrateViewboothToLuminanceStart(160.0f, 5000), 0);
    // Within 30 K and half a candela of the target: success at once.
    sls.fCalStep = 3;
    float x = 0, y = 0;
    K2xy(5030.0f, &x, &y);
    XYZCol near{x / y * 159.5f, 159.5f, (1 - x - y) / y * 159.5f};
    int k = 0;
    float dE = 0;
    sls.SLSys_convert(&k, &near, nullptr, &dE, 5000);
    ASSERT_LT(std::abs(k - 5000), 50);
    bool done = false;
    EXPECT_EQ(sls.calibrateViewboothToLuminanceLoop(&near, nullptr, &done), 0);
    EXPECT_TRUE(done);
    EXPECT_EQ(booth.commands.back(), "save1\n");
    // Step 1 with k3 = 250 and k4 = 255 while still too warm: both go up by 5.
    sls.fCalStep = 1;
    sls.fLEDs[2] = 250;
    sls.fLEDs[3] = 255;
    K2xy(4000.0f, &x, &y);
    XYZCol warm{x / y * 100.0f, 100.0f, (1 - x - y) / y * 100.0f};
    done = false;
    EXPECT_EQ(sls.calibrateViewboothToLuminanceLoop(&warm, nullptr, &done), 0);
    EXPECT_EQ(sls.fLEDs[2], 255);
    EXPECT_EQ(sls.fLEDs[3], 260);
    // Both at 255 or more: it gives up.
    EXPECT_EQ(sls.calibrateViewboothToLuminanceLoop(&warm, nullptr, &done), -99);
    EXPECT_TRUE(done);
}

TEST_F(SlsDriver, SpectrumKeptInTheLogsFolderWithoutDecidingTheResult)
{
    SPECTRUM spectrum{};
    spectrum.start = 380;
    spectrum.end = 730;
    spectrum.interval = 10;
    for (int i = 0; i < 36; ++i)
        spectrum.values[i] = 50.0 + i;
    const XYZCol xyz{95.0f, 100.0f, 82.0f};
    int kelvin = 0;
    float deltaE = 0;
    EXPECT_EQ(sls.SLSys_convert(&kelvin, &xyz, &spectrum, &deltaE, 5000), 0);
    const std::filesystem::path kept = mShared.path() / "KX/logs/SLS_Spectrum.CIE";
    EXPECT_TRUE(std::filesystem::is_regular_file(kept));
    // A record that cannot be written (a folder in its place) changes nothing.
    std::filesystem::remove(kept);
    std::filesystem::create_directories(kept);
    EXPECT_EQ(sls.SLSys_convert(&kelvin, &xyz, &spectrum, &deltaE, 5000), 0);
    EXPECT_GT(kelvin, 4000);
}

TEST_F(SlsCalibration, MeasuringFailsWithoutAnInstrument)
{
    connect();
    mtMeasure::sMEAS.setSensor(nullptr);
    EXPECT_EQ(sls.calibrateViewboothToLuminance(160.0f, 5000), -1);
}
