// The calibrator's sensors with no vendor library installed: an instrument colord has is
// listed first and connects, one that cannot be there is not listed; with no instrument
// there at all the user is told no sensor is connected, not that a connection failed (a device that is there and does not answer
// still is a connection error).
#include "QOR_Instruments/instrumentPlugins.h"
#include "calibratorSupport.h"
#include "foundation/HandyServices.h"
#include "platform/vendorsdk/colordInstrument.h"
#include "platform/vendorsdk/datacolorSdk.h"
#include "platform/vendorsdk/i1d3Sdk.h"
#include "platform/vendorsdk/xriteSdk.h"
#include "support/colordService.h"

#include <fstream>

namespace {

const instrumentDriverRow kSilentSpyder[] = {
    {"SpyderX", []() -> instrument* { return new calibrator_test::SilentInstrument; }}};

const char* const kNoSensorText = "No sensor currently connected";
const char* const kConnectText =
    "Sensor connection error.\nUnplug and select a different USB port.\nUse a direct USB port if possible.";

class CalibratorColordSensors : public calibrator_test::CalibratorTest {
protected:
    void SetUp() override
    {
        CalibratorTest::SetUp();
        instrument::registerDrivers(kSilentSpyder);
        registerInstrumentPlugins(); // as the client does at start
        // The folder's own order lists them (as the directory gives them): five, so that the
        // instrument that is there is seldom first by chance.
        resources.write("Instruments/09SpyderX.def/manifest.txt", "name=SpyderX\nuiname=Spyder X\n");
        resources.write("Instruments/10SpyderPro.def/manifest.txt", "name=SpyderPro\nuiname=Spyder Pro\n");
        resources.write("Instruments/11i1Pro.def/manifest.txt", "name=i1Pro\nuiname=i1Pro\n");
        resources.write("Instruments/12i1Pro3.def/manifest.txt", "name=i1Pro 3\nuiname=i1Pro 3\n");
        resources.write("Instruments/20i1DisplayPro.def/manifest.txt", "name=i1Display Pro\nuiname=i1Display Pro\n");
        for (colordVendorSdk* layer : layers())
            layer->setLibraryNames({"lib" + layer->sdkName() + "-not-installed.so"});
        std::filesystem::remove(marker());
    }
    void TearDown() override
    {
        CalibratorTest::TearDown();
        std::filesystem::remove(marker());
    }
    static std::string marker() { return commonFolders::getSharedSupportPath("COLORD-DUMMY.txt", true); }
    // The layers of the listed drivers that answer from colord.
    static std::vector<colordVendorSdk*> layers()
    {
        return {&i1d3Sdk::shared(), &datacolorSdk::spyder24(), &i1ProSdk::i1Pro(), &i1ProSdk::i1Pro3()};
    }
};

} // namespace

TEST_F(CalibratorColordSensors, ConnectedInstrumentsFirstAndNoInstrumentSaidPlainly)
{
    // "Spyder X" is a driver that cannot tell whether its device is there: it is always
    // offered. The others are offered only while colord has one of their kind.
    struct Case {
        const char* what;
        bool colord;
        const char* marker; // the family the dummy stands for (null: none)
        std::vector<std::string> listed;
        const char* selected;
        bool connects;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"no colord", false, nullptr, {"Spyder X"}, "i1Display Pro", false, 4, kNoSensorText},
        {"colord without the marker", true, nullptr, {"Spyder X"}, "i1Display Pro", false, 4, kNoSensorText},
        {"a device there that does not answer", true, nullptr, {"Spyder X"}, "Spyder X", false, 5, kConnectText},
        {"the dummy as the i1Display Pro",
         true,
         "i1Display Pro",
         {"i1Display Pro", "Spyder X"},
         "i1Display Pro",
         true,
         0,
         ""},
        {"the dummy as the older Spyders", true, "SpyderPro", {"Spyder Pro", "Spyder X"}, "Spyder Pro", true, 0, ""},
        {"the dummy as the i1Pro", true, "i1Pro", {"i1Pro", "Spyder X"}, "i1Pro", true, 0, ""},
        {"the dummy as the i1Pro 3", true, "i1Pro 3", {"i1Pro 3", "Spyder X"}, "i1Pro 3", true, 0, ""},
    };
    lumivane_test::ColordService service;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.colord && !service.ok())
            ASSERT_TRUE(service.start()) << service.error();
        if (c.marker)
            std::ofstream(marker()) << c.marker << "\n";
        QORCalibratorPrivate& calibrator = created();
        EXPECT_EQ(calibrator.sensorPlugins(), c.listed);
        EXPECT_EQ(calibrator.getDefaultSensorPlugin(), c.listed.front());
        calibrator.lastErrorOrWarning();
        ASSERT_TRUE(calibrator.setSensorParameters(c.selected, false));
        EXPECT_EQ(calibrator.connectSensor(), c.connects);
        if (!c.connects) {
            EXPECT_EQ(calibrator.lastErrorCode(), c.code);
            EXPECT_EQ(calibrator.errorText(), c.text);
        }
        calibrator.disconnectSensor(true);
        QORDestroyCalibrator();
        for (colordVendorSdk* layer : layers())
            EXPECT_FALSE(layer->colord().isOpen()) << layer->sdkName();
    }

    // Connected, then colord goes away (the instrument is still open for the program): no
    // instrument is there any more, and CONTINUE says so.
    std::ofstream(marker()) << "i1Display Pro\n";
    QORCalibratorPrivate& calibrator = created();
    ASSERT_TRUE(calibrator.setSensorParameters("i1Display Pro", false));
    ASSERT_TRUE(calibrator.connectSensor());
    EXPECT_EQ(calibrator.sensorPlugins(), (std::vector<std::string>{"i1Display Pro", "Spyder X"}));
    service.stopColord();
    // Asked again, the list no longer offers what went away.
    EXPECT_EQ(calibrator.sensorPlugins(), (std::vector<std::string>{"Spyder X"}));
    EXPECT_FALSE(calibrator.connectSensor());
    EXPECT_EQ(calibrator.lastErrorCode(), 4);
    EXPECT_EQ(calibrator.errorText(), kNoSensorText);
    calibrator.disconnectSensor(true);
    EXPECT_FALSE(i1d3Sdk::shared().colord().isOpen());
}

// With no instrument there at all the list is empty, and CONTINUE says that no sensor is
// connected whatever name reached the calibrator: none, the empty list's prompt, or one
// remembered from an earlier run.
TEST_F(CalibratorColordSensors, WithNothingThereAnyChoiceSaysNoSensorIsConnected)
{
    std::filesystem::remove_all(resources.path() / "Instruments/09SpyderX.def");
    QORCalibratorPrivate& calibrator = created();
    EXPECT_TRUE(calibrator.sensorPlugins().empty());
    for (const char* name : {"", "Select an item...", "i1Display Pro", "Spyder Pro"}) {
        SCOPED_TRACE(name);
        calibrator.lastErrorOrWarning();
        calibrator.setSensorParameters(name, false);
        EXPECT_FALSE(calibrator.connectSensor());
        EXPECT_EQ(calibrator.lastErrorCode(), 4);
        EXPECT_EQ(calibrator.errorText(), kNoSensorText);
        calibrator.disconnectSensor(true);
    }
}
