// The manual and virtual instruments: their state table, the measuring loop, the planned
// readings of the virtual one, and binding by manifest name through the plug-in manager.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "QOR_Instruments/UUPluginInstrument_Special.h"
#include "QOR_Instruments/instrumentHosting.h"
#include "QOR_Instruments/instrumentPlugins.h"
#include "foundation/Plugins/UUPluginMgr.h"
#include "support/testSupport.h"

namespace {

// The virtual instrument looks up its reading by these three globals, so a case sets them before
// it measures. Nothing here resets them afterwards; a test that needs a given patch has to set it
// itself.
void setPatch(float r, float g, float b)
{
    gPATCH_COLORS[0] = r;
    gPATCH_COLORS[1] = g;
    gPATCH_COLORS[2] = b;
}

// With no repeats given, the entry's own xyz is what a measurement of the patch answers with.
// Repeats are further readings planned for measuring the same patch more than once.
measurementsSet::Entry entry(float r, float g, float b, XYZCol xyz, std::vector<XYZCol> repeats = {})
{
    measurementsSet::Entry e{{r, g, b}, xyz, std::move(repeats)};
    return e;
}

// The planned readings live in one global set shared by the whole program, so the fixture empties
// it and drops its source both before and after a test. Otherwise an entry or a source function
// from one test would answer the next.
class VirtualInstrumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UUPluginInstrument_Virtual_Measurements.clear();
        UUPluginInstrument_Virtual_Measurements.setSource(nullptr);
        // A result of 0 means the new object is in implObject. If this assertion fails, the test
        // body is skipped but TearDown still runs, and deleting the null mInstrument does nothing.
        ASSERT_EQ(UUPluginImplementation_CreateObject_Virtual(&mHostRecord), 0);
        mInstrument = static_cast<UUPluginInstrument_Virtual*>(mHostRecord.implObject);
        mInstrument->mPrepareInterface();
    }
    void TearDown() override
    {
        // The fixture created the object through the factory without a manager, so it has to
        // delete the object itself.
        delete mInstrument;
        UUPluginInstrument_Virtual_Measurements.clear();
        UUPluginInstrument_Virtual_Measurements.setSource(nullptr);
    }
    UTPlugin_data mHostRecord{};
    UUPluginInstrument_Virtual* mInstrument = nullptr;
};

} // namespace

// One instrument is carried through its states in order: unconnected, connected but idle, aborted,
// disconnected, connected again. Each block relies on the state the one before left behind, so
// blocks can't be reordered on their own.
TEST(UUPluginInstrumentSpecial, StateTable)
{
    UUPluginInstrument_Manual instrument;
    UTInstrument_data* record = instrument.mGetInstrumentRecord();
    // Starts at 1 rather than 0, so the check for 0 further down proves that a refused reading
    // clears the output instead of leaving it as it was.
    XYZCol xyz{1, 1, 1};
    // Not connected.
    EXPECT_EQ(instrument.mGetMeasurement(&xyz, nullptr), kINST_notConnected);
    EXPECT_EQ(xyz.X, 0.0f);
    EXPECT_EQ(instrument.mSetAperture(34), kINST_notConnected);
    EXPECT_EQ(instrument.mCalibrate(98, false), kINST_notConnected);
    EXPECT_EQ(instrument.mStartMeasurement(), kINST_notConnected);
    EXPECT_EQ(instrument.mCheckMeasurement(), kINST_notConnected);
    // mIsConnected connects itself.
    EXPECT_TRUE(instrument.mIsConnected());
    // Works now because mIsConnected has just connected the instrument. With no measurement
    // started, fetching a reading says "not ready" while checking says "not measuring": two
    // different codes for the same idle state.
    EXPECT_EQ(instrument.mInitFeatures(), 0);
    EXPECT_EQ(instrument.mGetMeasurement(&xyz, nullptr), kINST_measurementNotReady);
    EXPECT_EQ(instrument.mCheckMeasurement(), kINST_notMeasuring);
    // Apertures: a set feature is stored, another number refused.
    EXPECT_EQ(instrument.mSetAperture(34), 0);
    EXPECT_EQ(record->aperture, 34);
    // The refused aperture must not reach the record: after 49 is turned down, the field still
    // holds the 34 stored before.
    EXPECT_EQ(instrument.mSetAperture(49), kINST_notSupported);
    EXPECT_EQ(record->aperture, 34);
    EXPECT_EQ(instrument.mCalibrate(98, false), 0);
    // The abort byte stops every device operation until a disconnect clears it.
    instrument.mSetAbortNow(true);
    // The braced list is evaluated from left to right before the loop body first runs, so all
    // eight calls are made with the abort byte set and the results are compared afterwards.
    for (long result :
         {instrument.mInitFeatures(), instrument.mGetInfo(), instrument.mSetAperture(34),
          instrument.mCalibrate(98, false), instrument.mStartMeasurement(), instrument.mCheckMeasurement(),
          instrument.mGetMeasurement(&xyz, nullptr), instrument.mMeasure(&xyz, nullptr, 0)})
        EXPECT_EQ(result, kINST_aborted);
    // Disconnecting has to work while the abort byte is set, since it is the way out of the
    // aborted state: it clears abortNow and connected, after which connecting and mGetInfo succeed
    // again.
    EXPECT_EQ(instrument.mDisconnect(), 0);
    EXPECT_EQ(record->abortNow, 0);
    EXPECT_EQ(record->connected, 0);
    EXPECT_EQ(instrument.mConnect(), 0);
    EXPECT_EQ(instrument.mGetInfo(), 0);
    EXPECT_STREQ(record->date1, "July 10, 2009");
    EXPECT_FALSE(instrument.mButtonWasPressed());
}

// The manual instrument takes its reading from a global that holds what was typed in. A value of
// all zeros is a valid black reading with result 0, unlike the virtual instrument, which answers
// invalid data for a colour it has no reading for.
TEST(UUPluginInstrumentSpecial, ManualReportsTheTypedValue)
{
    UUPluginInstrument_Manual instrument;
    instrument.mConnect();
    XYZCol xyz;
    UUPluginInstrument_Manual_InputMeasurement = XYZCol{0, 0, 0};
    EXPECT_EQ(instrument.mMeasure(&xyz, nullptr, 3), 0);
    EXPECT_EQ(xyz.Y, 0.0f); // nothing typed in: a black reading
    UUPluginInstrument_Manual_InputMeasurement = XYZCol{41.2f, 21.3f, 1.9f};
    static int pauses = 0;
    // The counter is static so that the lambda can reach it without a capture. The comma
    // expression counts the pause and then returns 0, and the measurement goes on to succeed.
    UUPluginInstrument_Manual_PauseHook = [] { return ++pauses, 0; };
    EXPECT_EQ(instrument.mMeasure(&xyz, nullptr, 3), 0);
    // The hook is global, so it is taken out before the checks; left in place, it would also run
    // in later manual measurements.
    UUPluginInstrument_Manual_PauseHook = nullptr;
    EXPECT_EQ(pauses, 1);
    EXPECT_FLOAT_EQ(xyz.X, 41.2f);
    // The third argument of mMeasure is kept in the record as measureArgument; it does not change
    // the typed-in value.
    EXPECT_EQ(instrument.mGetInstrumentRecord()->measureArgument, 3);
}

TEST_F(VirtualInstrumentTest, ReadsThePlannedReadingOfThePatchOnScreen)
{
    // Three different Y values tell the readings apart: 99 and 100.5 are repeats, 100 is the
    // entry's own. The first measurement answers 100.5, the second repeat, and the next one 100;
    // the 99 is not used by either.
    UUPluginInstrument_Virtual_Measurements.add(
        entry(255, 255, 255, {95, 100, 108}, {{95, 99, 108}, {95.5f, 100.5f, 108.5f}}));
    UUPluginInstrument_Virtual_Measurements.add(entry(255, 0, 0, {41, 21, 2}));
    mInstrument->mConnect();
    XYZCol xyz;
    // The white patch measured twice: the repeat at the count of readings, then its own.
    setPatch(255, 255, 255);
    EXPECT_EQ(mInstrument->mMeasure(&xyz, nullptr, 0), 0);
    EXPECT_EQ(xyz.Y, 100.5f);
    EXPECT_EQ(mInstrument->mMeasure(&xyz, nullptr, 0), 0);
    EXPECT_EQ(xyz.Y, 100.0f);
    // The red entry has no repeats, so its first measurement already gives its own reading, X 41.
    setPatch(255, 0, 0);
    EXPECT_EQ(mInstrument->mMeasure(&xyz, nullptr, 0), 0);
    EXPECT_EQ(xyz.X, 41.0f);
    // Back to a colour the planned readings have passed: there is none for it.
    setPatch(255, 255, 255);
    EXPECT_EQ(mInstrument->mMeasure(&xyz, nullptr, 0), kINST_invalidData);
    // A colour without an entry is invalid data, not a black reading, and ends the loop.
    setPatch(0, 0, 255);
    EXPECT_EQ(mInstrument->mMeasure(&xyz, nullptr, 0), kINST_invalidData);
    EXPECT_EQ(xyz.Y, 0.0f);
    // The failed measurement left no reading behind, so fetching one afterwards reports "not
    // ready" instead of handing out the red or white value measured earlier.
    EXPECT_EQ(mInstrument->mGetMeasurement(&xyz, nullptr), kINST_measurementNotReady);
}

// The fixture has emptied the set, so the numbers checked here can come only from the source
// function.
TEST_F(VirtualInstrumentTest, SourceBehindTheSetAnswersInstead)
{
    // A source returns true after filling xyz, or false when it has no reading for the colour.
    // This one copies red and green into X and Y and sets Z to 7, so patch (12, 34, 0) reads as
    // (12, 34, 7); a blue above 0 is refused.
    UUPluginInstrument_Virtual_Measurements.setSource([](const float rgb[3], XYZCol& xyz) {
        if (rgb[2] > 0)
            return false;
        xyz = XYZCol{rgb[0], rgb[1], 7};
        return true;
    });
    mInstrument->mConnect();
    XYZCol xyz;
    setPatch(12, 34, 0);
    EXPECT_EQ(mInstrument->mMeasure(&xyz, nullptr, 0), 0);
    EXPECT_EQ(xyz.X, 12.0f);
    EXPECT_EQ(xyz.Z, 7.0f);
    setPatch(12, 34, 1);
    // A refusal by the source ends in the same result as a colour without an entry in the set.
    EXPECT_EQ(mInstrument->mMeasure(&xyz, nullptr, 0), kINST_invalidData);
}

namespace {

// A program that carries only the device-less instruments: their rows, as the instrument
// family hands them over, and no others.
void registerDevicelessInstruments()
{
    using Match = UUPluginInstrumentBinding::Match;
    // Both tables are static, so the rows outlive this call and stay valid however the registry
    // keeps them. The rows match by "contains", which is why a bundle named MyVirtualSensor2 gets
    // the virtual instrument.
    static const UUPluginInstrumentBinding bindings[] = {
        {Match::contains, "ManualSensor", UUPluginImplementation_CreateObject_Manual},
        {Match::contains, "VirtualSensor", UUPluginImplementation_CreateObject_Virtual},
    };
    // The last field names a marker file: the built-in virtual sensor is listed only if that file
    // exists in the shared folder. ManualSensor has a binding above but no row here, so the simple
    // listing does not show it.
    static const UUBuiltInPluginRow bundles[] = {
        {{"VirtualSensor", nullptr, nullptr}, create_virtualSensor, "VIRTUAL.txt"}};
    UUPluginInstrument_RegisterBindings(bindings);
    UUPluginMgr_RegisterBuiltInPlugins(bundles);
}

// The callback kinds in the order they arrive. It is global because the callback is a plain
// function with no place for a test's own data.
std::vector<long> gKinds;
// The calibrator's callback, answering cancel to polls when asked to.
bool gCancel = false;
// The real callback runs first because it writes the answer word itself, 2 for a poll. The cancel
// answer 1 has to be written after it, or it would be overwritten.
long cancellingCallback(UTPlugin_data* record, long kind)
{
    gKinds.push_back(kind);
    const long result = sensorsPluginCallback(record, kind);
    if (kind == kINSTCallback_Polled && gCancel)
        UTPlugin_answerWord(record) = 1;
    return result;
}

// A reading that takes two polls.
class SlowInstrument : public UUPluginInstrument_Special {
public:
    long mCheckMeasurement() override
    {
        // A non-zero result means there is nothing to poll, for example after an abort. It is
        // passed back before the poll is counted.
        if (const long result = mCheckRunning())
            return result;
        // Checks one and two raise mPolls to 1 and 2 and report "not ready"; the third raises it
        // to 3 and falls through to finish the reading.
        if (++mPolls < 3)
            return kINST_measurementNotReady;
        mFinish(XYZCol{1, 2, 3});
        return 0;
    }
    int mPolls = 0;
};

} // namespace

TEST(UUPluginInstrumentSpecial, MeasuringLoopCallsTheHostAndHonoursCancel)
{
    for (bool cancel : {false, true}) {
        // A new instrument for each pass, so mPolls starts at 0 again and the cancelled pass
        // doesn't inherit the three checks of the first.
        SlowInstrument instrument;
        instrument.mSetCallback(cancellingCallback);
        instrument.mConnect();
        // Cleared after connecting, so the list holds just the callbacks made by mMeasure.
        gKinds.clear();
        gCancel = cancel;
        XYZCol xyz;
        const long result = instrument.mMeasure(&xyz, nullptr, 0);
        if (!cancel) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(xyz.Z, 3.0f);
            // One 101 per poll, then a single 102 at the end.
            EXPECT_EQ(gKinds, (std::vector<long>{101, 101, 101, 102})); // the third check finished it
            EXPECT_EQ(instrument.mGetInstrumentRecord()->pollCount, 3);
        } else {
            EXPECT_EQ(result, 0); // interrupted, filtered to 0 with the outputs left at zero
            EXPECT_EQ(xyz.Z, 0.0f);
            // The cancel answer to the first poll ends the loop at once: no further 101, and no
            // closing 102 either.
            EXPECT_EQ(gKinds, (std::vector<long>{101}));
        }
    }
    gCancel = false;
}

// Goes from bundles on disk through the manager to bound plug-ins, then calls the binding callback
// directly on hand-made records to see results the manager would not list.
TEST(InstrumentHosting, BindingByManifestName)
{
    struct Case {
        const char* name;
        bool bound;
        const char* className;
    };
    const Case cases[] = {
        {"ManualSensor", true, "UUPluginInstrument_Special"},
        {"MyVirtualSensor2", true, "UUPluginInstrument_Special"},
        {"EyeOnePro3", false, nullptr}, // its driver is not part of this program
        {"SpyderX", false, nullptr},
        {"Unknown", false, nullptr},
    };
    registerDevicelessInstruments();
    lumivane_test::TempDir temp;
    for (const Case& c : cases) {
        // Each case gets its own bundle folder with a manifest. The name inside the manifest is
        // the same as the folder's, and it is the one the binding is matched against.
        std::filesystem::create_directories(temp.path() / "Instruments" / (std::string(c.name) + ".bundle"));
        temp.write("Instruments/" + std::string(c.name) + ".bundle/Manifest.txt",
                   "Name = " + std::string(c.name) + "\nUIName = " + c.name + " UI\n");
    }
    UUPluginMgr manager;
    manager.mSetAppCode("*DORI*");
    manager.mSetPluginCallback(sensorsPluginCallback);
    UUPluginInstrument prototype;
    manager.mListPlugins((temp.path() / "Instruments").c_str(), &prototype);
    for (const Case& c : cases) {
        UUPlugin* plugin = manager.mFindPluginByName(c.name);
        EXPECT_EQ(plugin != nullptr, c.bound) << c.name;
        // A bundle whose name has no factory isn't kept by the manager, so there is no record to
        // look at and the className of such a case is never read.
        if (!plugin) {
            EXPECT_EQ(UUPluginInstrument_FactoryForName(c.name), nullptr) << c.name;
            continue;
        }
        auto* host = dynamic_cast<UUPluginInstrument*>(plugin);
        ASSERT_NE(host, nullptr);
        EXPECT_STREQ(plugin->mGetRecord()->className, c.className);
        // Host and implementation share one instrument record.
        auto* impl = static_cast<UUPluginInstrument*>(static_cast<UUPlugin_Common*>(plugin->mGetRecord()->implObject));
        EXPECT_EQ(host->mGetInstrumentRecord(), impl->mGetInstrumentRecord());
        // Connects through the implementation and then reads the flag through the host, which sees
        // it because both use the same record.
        EXPECT_EQ(impl->mConnect(), 0);
        EXPECT_EQ(host->mGetInstrumentRecord()->connected, 1);
    }
    // Direct binding: names without a built-in implementation are bound without a
    // factory (their set-up then fails with 7004); a name claiming both device-less
    // instruments, or a host of another kind, is left alone.
    struct Direct {
        const char* name;
        uint32_t kind;
        bool bound;
        UTPlugin_CreateObjectProc factory;
    };
    const Direct direct[] = {
        {"SpyderX", kUUPluginKind_Instrument, true, nullptr},
        {"Spyder4-3", kUUPluginKind_Instrument, true, nullptr},
        {"ManualSensor", kUUPluginKind_Instrument, true, UUPluginImplementation_CreateObject_Manual},
        {"ManualSensorVirtualSensor", kUUPluginKind_Instrument, false, nullptr},
        {"ManualSensor", kUUPluginKind_Monitor, false, nullptr},
    };
    for (const Direct& d : direct) {
        // Zeroed for each case, so mainProc and createObjectProc start as null and a record the
        // callback leaves alone can be told from a bound one.
        UTPlugin_data record{};
        UUPluginInstrument host;
        if (d.kind != kUUPluginKind_Instrument) {
            struct OtherKind : UUPluginInstrument {
                // Still an instrument class, with just the kind code changed: the binding must go
                // by the code the host object carries, not by its C++ type.
                OtherKind() { mKindCode = kUUPluginKind_Monitor; }
            };
            static OtherKind other;
            record.hostObject = &other;
        } else {
            record.hostObject = &host;
        }
        std::strcpy(record.name, d.name);
        // The callback returns 0 whether or not it bound anything; the outcome can be read only
        // from the two function pointers in the record.
        EXPECT_EQ(sensorsPluginCallback(&record, 0), 0);
        EXPECT_EQ(record.mainProc == PluginMainInstrument, d.bound) << d.name;
        EXPECT_EQ(record.createObjectProc, d.factory) << d.name;
    }
}

// Each row is the callback kind, its expected result, and the answer word afterwards. Kinds 1 and
// 101 write 2, kind 2 writes 0, and the rest leave the word alone, including 7 and 100, which
// return 7001.
TEST(InstrumentHosting, AnswerWords)
{
    UTPlugin_data record{};
    const std::tuple<long, long, int32_t> cases[] = {{1, 0, 2},   {101, 0, 2}, {2, 0, 0},    {3, 0, 7},     {4, 0, 7},
                                                     {102, 0, 7}, {6, 0, 7},   {7, 7001, 7}, {100, 7001, 7}};
    for (const auto& [kind, result, answer] : cases) {
        // The word is preset to 7, a value the callback writes for none of these kinds, so a 7
        // afterwards means it was not touched.
        UTPlugin_answerWord(&record) = 7;
        EXPECT_EQ(sensorsPluginCallback(&record, kind), result) << kind;
        EXPECT_EQ(UTPlugin_answerWord(&record), answer) << kind;
    }
    EXPECT_EQ(sensorsPluginCallback(nullptr, 1), 0);
}

TEST(InstrumentHosting, VirtualSensorListedOnlyWithItsMarker)
{
    lumivane_test::TempDir temp;
    const std::string shared = (temp.path() / "shared").string();
    std::filesystem::create_directories(shared);
    // The environment variable belongs to the whole process, so it is removed again at the end of
    // the test.
    setenv("LUMIVANE_SHARED_DIR", shared.c_str(), 1);
    temp.write("Instruments/VirtualSensor.bundle/Manifest.txt", "Name = VirtualSensor\nUIName = Virtual Sensor\n");
    temp.write("Instruments/ManualSensor.bundle/Manifest.txt", "Name = ManualSensor\n"); // never listed
    registerDevicelessInstruments();
    const std::string folder = (temp.path() / "Instruments").string();
    // The pass without the marker has to come first, because the file written in the second pass
    // stays in the folder.
    for (bool marker : {false, true}) {
        if (marker)
            temp.write("shared/VIRTUAL.txt", "");
        // A new manager per pass, so the second listing reads the folder again and doesn't build
        // on the first.
        UUPluginMgr manager;
        manager.mSetPluginCallback(sensorsPluginCallback);
        UUPluginInstrument prototype;
        manager.mListPluginsSimple(folder.c_str(), &prototype);
        ASSERT_EQ(manager.mNumPlugins(), marker ? 1 : 0);
        if (!marker)
            continue;
        auto* host = dynamic_cast<UUPluginInstrument*>(manager.mFindPluginByUIName("Virtual Sensor"));
        ASSERT_NE(host, nullptr);
        // The listing ran the host's feature set-up on the shared record.
        EXPECT_TRUE(host->mHasFeature(kINSTFeature_apertureLCD));
        UUPluginInstrument_Virtual_Measurements.clear();
        UUPluginInstrument_Virtual_Measurements.add(entry(10, 20, 30, {1, 2, 3}));
        setPatch(10, 20, 30);
        EXPECT_EQ(host->mConnect(), 0);
        EXPECT_EQ(host->mSetAperture(34), 0);
        XYZCol xyz;
        // Measured through the host, which reaches the built-in virtual implementation: patch (10,
        // 20, 30) finds its entry and gives Z 3.
        EXPECT_EQ(host->mMeasure(&xyz, nullptr, 0), 0);
        EXPECT_EQ(xyz.Z, 3.0f);
        UUPluginInstrument_Virtual_Measurements.clear();
    }
    lumivane_test::unsetFolders({"LUMIVANE_SHARED_DIR"});
}
