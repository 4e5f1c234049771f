// The level table (three points, data sets, the code for a luminance with its offset), the
// simplified light-response text, "myBoothConfig.txt", the adapter search and the factory.
#include "boothFakes.h"

#include "QOR_Display/booths/viewBoothJUST.h"
#include "QOR_Display/displayParamsLookup.h"
#include "QOR_Display/booths/viewBoothSLS.h"

using namespace booth_test;

namespace {

// A booth whose operations only count, to reach the table code.
class TableBooth : public viewBoothDevice {
public:
    // Each operation returns 0 without touching a device, so a TableBooth needs no connection,
    // port or adapter before its table code is called.
    int16_t warmup(int) override { return 0; }
    int16_t setLight(int16_t) override { return 0; }
    int16_t setLightLum(float, bool) override { return 0; }
};

// Entry i stands for code i + 1 and has the luminance first + step * i in Y, with X and Z left at
// 0. luminanceSet(100, 1.0f, 1.0f) thus runs from 1 at code 1 to 100 at code 100.
std::unique_ptr<CollectData> luminanceSet(int count, float first, float step)
{
    auto data = std::make_unique<CollectData>();
    // The entries have to be allocated before the loop indexes them.
    data->mAllocate(count);
    for (int i = 0; i < count; ++i)
        data->mEntries[i].XYZ = XYZCol{0.0f, first + step * float(i), 0.0f};
    data->mMeasSpace = kSigXYZ;
    data->mMeasChannels = 3;
    return data;
}

} // namespace

// The points used are 100 lux at code 0, 1000 at 15 and 4000 at 75. Code 1 gives 100 + 900 / 15 =
// 160, code 45 lies halfway between 15 and 75 and gives 2500, and codes above 75 stay at 4000.
TEST(LuxTable, ThreePointsInterpolateAndHoldTheTop)
{
    luxDescriptionTable table;
    table.buildTablesFromLux(0, 15, 75, 100.0f, 1000.0f, 4000.0f);
    ASSERT_EQ(table.mLux.size(), 100u);
    struct Case {
        int code;
        double lux;
    } cases[] = {{1, 160.0}, {15, 1000.0}, {45, 2500.0}, {75, 4000.0}, {76, 4000.0}, {100, 4000.0}};
    for (const Case& c : cases) {
        // The tables start at code 1, so code n is at index n - 1; the point at code 0 has no
        // entry of its own.
        EXPECT_NEAR(table.mLux[c.code - 1], c.lux, 1e-3) << "code " << c.code;
        // The luminance is lux divided by pi and cut to a whole number, not rounded: 160 / 3.1416
        // is about 50.9 and is stored as 50.
        EXPECT_EQ(table.mLuminance[c.code - 1], int(float(c.lux) / 3.1416f)) << "code " << c.code;
    }
    // Codes from a file are brought into range: a top below the middle and a middle of 0
    // never divide by zero or index outside the table.
    table.buildTablesFromLux(0, 0, 0, 10.0f, 20.0f, 30.0f);
    ASSERT_EQ(table.mLux.size(), 100u);
    // A NaN is the one value that differs from itself, so this comparison catches a 0 / 0 in the
    // interpolation.
    for (double lux : table.mLux)
        EXPECT_TRUE(lux == lux);
}

// A luminance between two entries takes the lower code, so 10.5 gives 10. The offset is added
// after the search and the result is held at 1 or more: 5 with offset -5 would be 0 and becomes 1,
// while 7 with -5 gives 2.
TEST(LuxTable, CodeForALuminanceWithTheOffset)
{
    TableBooth booth;
    booth.mLuxTable.buildTablesFromCD(*luminanceSet(100, 1.0f, 1.0f)); // code n gives n cd/m²
    struct Case {
        float luminance;
        int offset;
        int code;
    } cases[] = {
        {11.0f, 0, 11}, {10.5f, 0, 10}, {11.0f, 3, 14}, // index 10 found, plus 3
        {1.0f, 0, 1},   {5.0f, -5, 1},  {6.0f, -5, 1},  {7.0f, -5, 2},
        {500.0f, 0, 1}, {500.0f, 1, 1}, {500.0f, 4, 4}, // above every entry: 0 plus the offset
        {-1.0f, 0, 1},  {1e30f, 0, 1},
    };
    for (const Case& c : cases) {
        // mOffset is static and shared by every booth, so it is set before each lookup and put
        // back to 0 after the loop.
        viewBoothDevice::mOffset = c.offset;
        EXPECT_EQ(booth.lumToIntensity(c.luminance), c.code) << c.luminance << " offset " << c.offset;
    }
    viewBoothDevice::mOffset = 0;
    TableBooth empty;
    // With no table built there is nothing to search, and the lookup still returns the lowest
    // code, 1.
    EXPECT_EQ(empty.lumToIntensity(100.0f), 1);
}

TEST(LuxTable, DataSetsOfAnyLengthStayWithinTheCodes)
{
    luxDescriptionTable table;
    // The capture covers just the 99-entry build, whose size is reported on stderr; the table is
    // built all the same, with 99 entries.
    testing::internal::CaptureStderr();
    table.buildTablesFromCD(*luminanceSet(99, 10.0f, 10.0f));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("luxDescriptionTable has an invalid size of 99"),
              std::string::npos);
    EXPECT_EQ(table.mLux.size(), 99u);
    // Here the conversion goes the other way: 10 cd/m² times pi gives 31.416 lux.
    EXPECT_NEAR(table.mLux[0], 31.416, 1e-3);
    // A longer set is cut to the 100 codes, so 250 entries still give 100.
    table.buildTablesFromCD(*luminanceSet(250, 10.0f, 10.0f));
    EXPECT_EQ(table.mLux.size(), 100u);
    // Converting a float beyond the range of int is undefined in C++, so extreme values must be
    // held at plus or minus 10000000 before they are stored as whole numbers.
    auto wild = luminanceSet(3, 1.0f, 1.0f);
    wild->mEntries[1].XYZ.Y = 1e30f;
    wild->mEntries[2].XYZ.Y = -1e30f;
    table.buildTablesFromCD(*wild);
    EXPECT_EQ(table.mLuminance[1], 10000000);
    EXPECT_EQ(table.mLuminance[2], -10000000);
}

TEST(LuxTable, SimplifiedTextLines)
{
    struct Case {
        const char* line;
        bool known;
    } cases[] = {{"0:100", true}, {"15:1000", true}, {"75:4000", true},  {"no colon", true},
                 {":5", true},    {"20:300", false}, {"10 :300", false}, {"100:99999999999999999999", true}};
    // One points object goes through all the lines in order, so later lines overwrite earlier
    // ones: the top is first 75 and ends at 100. "no colon" and ":5" are accepted but leave the
    // values checked below as they were.
    boothLuxPoints points;
    for (const Case& c : cases)
        EXPECT_EQ(parseLumDescriptionLine(c.line, points), c.known) << c.line;
    EXPECT_EQ(points.lux0, 100);
    EXPECT_EQ(points.middle, 15);
    EXPECT_EQ(points.luxMiddle, 1000);
    EXPECT_EQ(points.top, 100);
    EXPECT_EQ(points.luxTop, 10000000); // out of range: held at the bound
}

// Both numbers are read as hexadecimal, with or without 0x, and may be separated by spaces or a
// tab. A refused line leaves the default pair 0x403 and 0x6001.
TEST(BoothConfig, FirstLineHoldsVendorAndProduct)
{
    struct Case {
        const char* line;
        bool ok;
        unsigned vendor, product;
    } cases[] = {{"403 6015", true, 0x403, 0x6015},
                 {"0x0403\t0x6010", true, 0x403, 0x6010},
                 {"  403   6001  ", true, 0x403, 0x6001},
                 {"403", false, 0x403, 0x6001},
                 {"403 6015 7", false, 0x403, 0x6001},
                 {"zz 6015", false, 0x403, 0x6001},
                 {"403 -1", false, 0x403, 0x6001},
                 {"403 123456", false, 0x403, 0x6001},
                 {"", false, 0x403, 0x6001}};
    for (const Case& c : cases) {
        // A new object for each case starts from the defaults, so a refused line can't show the
        // ids of the case before it.
        boothAdapterIds ids;
        EXPECT_EQ(parseBoothConfigLine(c.line, ids), c.ok) << c.line;
        EXPECT_EQ(ids.vendor, c.vendor) << c.line;
        EXPECT_EQ(ids.product, c.product) << c.line;
    }
}

TEST(BoothConfig, FileInTheSharedSupportFolder)
{
    lumivane_test::TempDir shared;
    setenv("LUMIVANE_SHARED_DIR", shared.str().c_str(), 1);
    // No file exists yet, so the default ids come back.
    boothAdapterIds ids = CheckConfigFile();
    EXPECT_EQ(ids.vendor, 0x0403u);
    EXPECT_EQ(ids.product, 0x6001u);
    shared.write("myBoothConfig.txt", "403 6015\nignored\n");
    ids = CheckConfigFile();
    EXPECT_EQ(ids.product, 0x6015u);
    // The file is read again on each call, and an unreadable first line gives the default product,
    // not the 0x6015 found by the previous call.
    shared.write("myBoothConfig.txt", "garbage\n");
    ids = CheckConfigFile();
    EXPECT_EQ(ids.product, 0x6001u);
    lumivane_test::unsetFolders({"LUMIVANE_SHARED_DIR"});
}

// For a booth that isn't an SLS, the FTDI path wins wherever it stands in the list; of two plain
// ttyUSB ports the last is taken, and ttyS0 is not accepted.
TEST(BoothSerialPorts, ChoiceOfPort)
{
    const std::string sls = "/dev/serial/by-id/usb-FTDI_SLS_Controller-if00-port0";
    const std::string other = "/dev/serial/by-id/usb-Prolific_USB-Serial-if00";
    struct Case {
        std::vector<std::string> paths;
        bool slsBooth;
        std::string chosen;
    } cases[] = {
        {{}, false, ""},
        {{"/dev/ttyS0"}, false, ""},
        {{"/dev/ttyUSB0"}, false, "/dev/ttyUSB0"},
        {{"/dev/ttyUSB0", "/dev/ttyUSB1"}, false, "/dev/ttyUSB1"},
        {{sls, "/dev/ttyUSB3"}, false, sls},
        {{"/dev/ttyUSB3", sls}, false, sls},
        {{other, "/dev/ttyACM0"}, false, "/dev/ttyACM0"},
        {{"/dev/ttyACM0"}, true, ""}, // modems are no SLS adapters
        {{sls, "/dev/ttyUSB0", "/dev/ttyACM0"}, true, sls},
        {{other}, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseBoothSerialPort(c.paths, c.slsBooth), c.chosen) << c.paths.size() << " paths";

    // Plain files in a temporary folder take the place of device nodes. ttyUSB1 is written before
    // ttyUSB0, yet the expected list is by-id first, then ttyUSB in order, then ttyACM, without
    // ttyS0.
    lumivane_test::TempDir dev;
    dev.write("ttyUSB1", "");
    dev.write("ttyUSB0", "");
    dev.write("ttyACM0", "");
    dev.write("ttyS0", "");
    dev.write("serial/by-id/usb-SLS-port0", "");
    const std::vector<std::string> expected = {dev.str() + "/serial/by-id/usb-SLS-port0", dev.str() + "/ttyUSB0",
                                               dev.str() + "/ttyUSB1", dev.str() + "/ttyACM0"};
    EXPECT_EQ(listBoothSerialPorts(dev.str()), expected);
}

// Adds nothing to BoothFixture but a suite name; the hooks are installed afresh for each test, and
// the current booth is released before they are reset.
class BoothFactory : public BoothFixture {};

// By default the chosen booth becomes the database's selected booth, with no lamp.
TEST_F(BoothFactory, TheChosenBoothIsTheDatabasesSelectedBooth)
{
    const auto hook = viewBoothDevice::sRecordSelectedBooth;
    // Starts from an empty booth name and a lamp that is set, so the checks below show that the
    // selection changed both.
    displayParamsSelectViewBooth("", "D50");
    EXPECT_TRUE(viewBoothDevice::selectViewBoothModel("QOR Color Viewmark", false));
    EXPECT_EQ(displayParamsSelectedViewBoothName(), "Viewmark");
    EXPECT_EQ(displayParamsSelectedLampName(), "");
    viewBoothDevice::sRecordSelectedBooth = hook;
}

TEST_F(BoothFactory, ModelsNamesAndReplacement)
{
    // The openSerial hook returns null while pty is empty, so the pty has to exist before a serial
    // booth is initialized.
    pty = std::make_unique<PtyBooth>();
    serialPorts = {"/dev/ttyUSB0"};
    writeLights("Viewmark", "0:0\n10:300\n100:3000\n");
    writeLights("JUST Color Communicator", "0:0\n10:300\n100:3000\n");
    std::vector<std::string> recorded;
    // A lambda without captures can reach sink because it is static. It points at this test's
    // local vector, so the hook installed below is valid only while the test runs.
    static std::vector<std::string>* sink;
    sink = &recorded;
    const auto installed = viewBoothDevice::sRecordSelectedBooth;
    viewBoothDevice::sRecordSelectedBooth = [](const std::string& name) { sink->push_back(name); };

    // Without initialize: only recorded.
    EXPECT_TRUE(viewBoothDevice::selectViewBoothModel("QOR Color Viewmark", false));
    EXPECT_EQ(viewBoothDevice::mCurrentBooth, nullptr);

    EXPECT_TRUE(viewBoothDevice::selectViewBoothModel("QOR Color Viewmark", true));
    // The cast gives null both for no booth and for a driver of another type, so the next check
    // covers both.
    auto* led = dynamic_cast<viewBoothJUSTLED*>(viewBoothDevice::mCurrentBooth);
    ASSERT_NE(led, nullptr);
    EXPECT_EQ(led->mName, "Viewmark");
    EXPECT_TRUE(led->mConnected);
    EXPECT_EQ(openedBaud, 38400);
    EXPECT_EQ(led->mLuxTable.mLux.size(), 100u);

    // The same name again (a longer Viewmark name maps to it): nothing reconnects.
    const std::string before = openedPath;
    // Emptied so that any new call of the openSerial hook would show as a path.
    openedPath.clear();
    EXPECT_TRUE(viewBoothDevice::selectViewBoothModel("Viewmark 2", true));
    EXPECT_EQ(viewBoothDevice::mCurrentBooth, led);
    EXPECT_TRUE(openedPath.empty());

    // Another model replaces it.
    EXPECT_TRUE(viewBoothDevice::selectViewBoothModel("JUST Color Communicator", true));
    // led is not used from here on, since the driver it pointed at has been replaced.
    EXPECT_NE(dynamic_cast<viewBoothJUSTCommunicator*>(viewBoothDevice::mCurrentBooth), nullptr);
    EXPECT_EQ(openedBaud, 19200);

    // An unknown model, then an empty name: no booth, false.
    EXPECT_FALSE(viewBoothDevice::selectViewBoothModel("Lightbox 3000", true));
    // A failed choice doesn't keep the previous booth: the Communicator is gone as well.
    EXPECT_EQ(viewBoothDevice::mCurrentBooth, nullptr);
    EXPECT_FALSE(viewBoothDevice::selectViewBoothModel("", true));
    EXPECT_EQ(viewBoothDevice::mCurrentBooth, nullptr);

    // No light-response source: the connection fails and nothing is in use.
    EXPECT_FALSE(viewBoothDevice::selectViewBoothModel("JUST Virtual ProofStation", true));
    EXPECT_EQ(viewBoothDevice::mCurrentBooth, nullptr);

    // Names are recorded in their mapped form, on every call, even when the model is unknown, the
    // name is empty or the connection fails.
    const std::vector<std::string> names = {"Viewmark",
                                            "Viewmark",
                                            "Viewmark",
                                            "JUST Color Communicator",
                                            "Lightbox 3000",
                                            "",
                                            "JUST Virtual ProofStation"};
    EXPECT_EQ(recorded, names);
    viewBoothDevice::sRecordSelectedBooth = installed;
}

TEST_F(BoothFactory, EveryModelMakesItsDriver)
{
    // The bound must not exceed the number of entries in viewBoothModelsNames.
    for (int i = 0; i < 9; ++i) {
        std::unique_ptr<viewBoothDevice> booth;
        const std::string name = viewBoothModelsNames[i];
        if (name == "SmartLightningSystem")
            booth.reset(CreateSLS_LED1());
        else if (name.find("LED") != std::string::npos || name.find("Viewmark") != std::string::npos)
            booth.reset(CreateJUSTLED());
        else if (name == "JUST Virtual ProofStation")
            booth.reset(CreateJUSTVirtualProofStation());
        else
            booth.reset(CreateJUSTCommunicator());
        // Creating a driver does not connect it.
        EXPECT_FALSE(booth->mConnected);
        EXPECT_EQ(booth->setLightLum(100.0f, true), -1) << name; // not connected: refused
    }
    // The SLS driver doesn't use the serial port, whereas the LED driver below does.
    std::unique_ptr<viewBoothDevice> sls(CreateSLS_LED1());
    EXPECT_FALSE(sls->mUseSerial);
    EXPECT_NE(dynamic_cast<viewBoothSLS_LED1*>(sls.get()), nullptr);
    std::unique_ptr<viewBoothDevice> led(CreateJUSTLED());
    EXPECT_TRUE(led->mLED && led->mUseSerial);
}
