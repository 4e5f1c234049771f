// The backlight monitor plug-in over a fake sysfs backlight tree and a fake logind session
// object served on a private D-Bus connection: connecting by the display database's mark,
// setting the level with its read-back attempts, and the device chosen.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <mutex>
#include <thread>

#include "QOR_Display/displayParams.h"
#include "QOR_Display/displayParamsLookup.h"
#include "QOR_Monitors/UUPluginMonitor_AppleLCD.h"
#include "QOR_Monitors/monitorWait.h"
#include "platform/backlight/backlight.h"
#include "support/testSupport.h"

namespace {

constexpr uint32_t kPanel = 77; // the built-in panel's display identifier

// logind's session object as far as SetBrightness goes: records each call and, like the
// kernel, writes the level into the device's brightness file (or what follow() makes of it).
class FakeLogind {
public:
    explicit FakeLogind(std::filesystem::path sysfs) : mSysfs(std::move(sysfs))
    {
        // GIO delivers the server's new-connection signal in the context that is the thread
        // default when the server is created. The private context is therefore pushed only around
        // that call and popped again, so the signal goes to the loop thread and not to the test's
        // own default context.
        mContext = g_main_context_new();
        g_main_context_push_thread_default(mContext);
        gchar* guid = g_dbus_generate_guid();
        // A unix:dir address lets GIO pick a fresh socket name inside the temporary directory. The
        // address clients must use is therefore known only once the server exists, and address()
        // asks the server for it.
        const std::string listen = "unix:dir=" + mSocketDir.str();
        mServer = g_dbus_server_new_sync(listen.c_str(), G_DBUS_SERVER_FLAGS_NONE, guid, nullptr, nullptr, nullptr);
        g_free(guid);
        g_main_context_pop_thread_default(mContext);
        // With no server there is neither a loop nor a thread. The destructor checks mLoop and
        // mServer for that reason, and address() then returns an empty string, which the first
        // test asserts against.
        if (!mServer)
            return;
        g_signal_connect(mServer, "new-connection", G_CALLBACK(&FakeLogind::onConnection), this);
        g_dbus_server_start(mServer);
        mLoop = g_main_loop_new(mContext, FALSE);
        // The same context becomes the loop thread's default before the loop runs. Objects
        // registered from onConnection take the default context of the registering thread, so
        // onCall runs on this thread too.
        mThread = std::thread([this] {
            g_main_context_push_thread_default(mContext);
            g_main_loop_run(mLoop);
            g_main_context_pop_thread_default(mContext);
        });
    }
    ~FakeLogind()
    {
        if (mLoop) {
            // Quit from inside the loop: a quit asked before its thread has begun running it
            // would be forgotten once it starts, and the join would wait for ever.
            GSource* quit = g_idle_source_new();
            g_source_set_callback(
                quit,
                [](gpointer loop) {
                    g_main_loop_quit(static_cast<GMainLoop*>(loop));
                    return G_SOURCE_REMOVE;
                },
                mLoop, nullptr);
            g_source_attach(quit, mContext);
            g_source_unref(quit);
            // The join comes before the server and the connections are released. mConnections is
            // filled on the loop thread without a lock, so it may be walked here only because that
            // thread has ended.
            mThread.join();
            g_main_loop_unref(mLoop);
        }
        if (mServer) {
            g_dbus_server_stop(mServer);
            g_object_unref(mServer);
        }
        for (GDBusConnection* c : mConnections)
            g_object_unref(c);
        g_main_context_unref(mContext);
    }

    std::string address() const { return mServer ? g_dbus_server_get_client_address(mServer) : std::string(); }
    // Returns a copy made under the lock, because onCall appends on the loop thread while the test
    // reads from its own.
    std::vector<std::tuple<std::string, std::string, uint32_t>> calls()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }
    // What the panel shows after a request for a level (the level itself by default).
    std::function<uint32_t(uint32_t)> follow = [](uint32_t level) { return level; };

private:
    static gboolean onConnection(GDBusServer*, GDBusConnection* connection, gpointer self)
    {
        auto* fake = static_cast<FakeLogind*>(self);
        static const char* const kXml = R"(<node><interface name="org.freedesktop.login1.Session">
            <method name="SetBrightness"><arg type="s" direction="in"/><arg type="s" direction="in"/>
            <arg type="u" direction="in"/></method></interface></node>)";
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
        static const GDBusInterfaceVTable vtable = {&FakeLogind::onCall, nullptr, nullptr, {}};
        g_dbus_connection_register_object(connection, "/org/freedesktop/login1/session/auto", info->interfaces[0],
                                          &vtable, fake, nullptr, nullptr);
        // The registration holds its own reference on the interface description, so the parsed
        // node can be released at once.
        g_dbus_node_info_unref(info);
        // The server drops its reference after the signal, so an extra one is taken to keep the
        // connection open. The destructor gives it back.
        fake->mConnections.push_back(G_DBUS_CONNECTION(g_object_ref(connection)));
        return TRUE;
    }
    static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
    {
        auto* fake = static_cast<FakeLogind*>(self);
        const gchar* subsystem = nullptr;
        const gchar* name = nullptr;
        guint32 level = 0;
        // The &s format borrows both strings from the parameters, which live only for this call;
        // emplace_back copies them into the record.
        g_variant_get(parameters, "(&s&su)", &subsystem, &name, &level);
        {
            std::lock_guard<std::mutex> lock(fake->mMutex);
            fake->mCalls.emplace_back(subsystem, name, level);
        }
        // Only actual_brightness changes here, while brightness keeps the value from addDevice.
        // The temporary stream is flushed and closed at the end of the statement, before the reply
        // goes out, so a caller that waits for the reply and then reads the file finds the new
        // level.
        if (std::string(method) == "SetBrightness")
            std::ofstream(fake->mSysfs / name / "actual_brightness") << fake->follow(level) << "\n";
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    std::filesystem::path mSysfs;
    lumivane_test::TempDir mSocketDir;
    GMainContext* mContext = nullptr;
    GMainLoop* mLoop = nullptr;
    GDBusServer* mServer = nullptr;
    std::vector<GDBusConnection*> mConnections;
    std::thread mThread;
    std::mutex mMutex;
    std::vector<std::tuple<std::string, std::string, uint32_t>> mCalls;
};

// Each test gets one plug-in connected to nothing yet, a raw backlight at 400 of 1000 and a
// database with two Apple models. mConnect judges the display by the identifier and name that
// SetUp, or the test, writes into the monitor record.
class AppleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        gWaits = 0;
        // The replacement counts waits instead of sleeping, so the retry test runs at once and can
        // check how many pauses each attempt makes. gWaits is static, so the lambda needs no
        // capture.
        monitorWait = [](long) { ++gWaits; };
        addDevice("intel_backlight", "raw", 1000, 400);
        backlight::setSysfsRoot(sysfs.str());
        backlight::setBuiltInTest([](uint32_t id) { return id == kPanel; });
        backlight::setLogindAddress(logind.address());
        // The two models differ in their ddc value: with 3 the plug-in offers brightness, with 1
        // it connects but refuses to set it.
        database.write("DisplayParams.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<displays><brand name="Apple"><model filter="Color LCD"><product uiname="Color LCD">
<parameter name="ddc">3</parameter></product></model>
<model filter="Studio Display"><product uiname="Studio Display"><parameter name="ddc">1</parameter></product></model>
</brand></displays>)");
        ASSERT_TRUE(parseDDCParamFile((database.path() / "DisplayParams.xml").string()));
        plugin.mInit(0);
        plugin.mInitFeatures();
        UTMonitor_data* record = plugin.mGetMonitorRecord();
        record->displayId = kPanel;
        std::snprintf(record->name, sizeof record->name, "Color LCD");
    }
    void TearDown() override
    {
        // The backlight settings and the parsed database live outside the fixture, so they are
        // undone here; otherwise the next test would start with paths into deleted directories.
        backlight::reset();
        unloadDDCParams();
    }

    void addDevice(const std::string& name, const std::string& type, uint32_t maximum, uint32_t level)
    {
        sysfs.write(name + "/type", type + "\n");
        sysfs.write(name + "/max_brightness", std::to_string(maximum) + "\n");
        sysfs.write(name + "/brightness", std::to_string(level) + "\n");
        sysfs.write(name + "/actual_brightness", std::to_string(level) + "\n");
    }

    static inline int gWaits = 0;
    lumivane_test::TempDir sysfs;
    lumivane_test::TempDir database;
    // Must stay declared after sysfs, whose path it takes while the members are being initialised.
    FakeLogind logind{sysfs.path()};
    UUPluginMonitor_AppleLCD plugin;
};

} // namespace

TEST_F(AppleTest, ConnectsByTheDatabaseMarkOnlyWithABacklight)
{
    ASSERT_FALSE(logind.address().empty());
    EXPECT_EQ(plugin.mConnect(), 0);
    EXPECT_TRUE(plugin.mHasFeature(kMONFeature_canSetBrightness));
    EXPECT_EQ(plugin.lastMessage(), "ABC compatible Display and User Enabled: Color LCD\n");
    MonCal cal{};
    EXPECT_EQ(plugin.mGetCurrentValues(&cal), 0);
    EXPECT_EQ(cal.monitorValues[kMonCalHasSpecialFeatures], 0x2000);
    // The device stands at 400 of 1000, which is 0.4; on the 16-bit scale that is 26214.
    EXPECT_EQ(cal.monitorValues[kMonCalBrightness], int32_t(0.4f * 65535.0f));

    // A display the database does not mark connects, without brightness.
    UUPluginMonitor_AppleLCD other;
    other.mGetMonitorRecord()->displayId = kPanel;
    std::snprintf(other.mGetMonitorRecord()->name, 48, "Studio Display");
    EXPECT_EQ(other.mConnect(), 0);
    EXPECT_TRUE(other.mIsConnected());
    EXPECT_EQ(other.lastMessage(), "ABC compatible Display but User Disabled: Studio Display\n");
    float brightness = 0.0f, third = 0.0f;
    RGBCol gains{};
    EXPECT_EQ(other.mGetBrightness(&brightness), kMON_notSupported);
    // This call succeeds even without brightness support. It fills in a middle brightness of 0.5
    // and marks the gains and the third value with -1.
    EXPECT_EQ(other.mGetCurrentNormValues(&gains, &brightness, &third), 0);
    EXPECT_FLOAT_EQ(brightness, 0.5f);
    EXPECT_FLOAT_EQ(third, -1.0f);
    EXPECT_FLOAT_EQ(gains.R, -1.0f);
    EXPECT_EQ(other.mSetBrightness(0.3f), kMON_notSupported);

    // Not the built-in panel, or no backlight device: the system cannot set it.
    other.mGetMonitorRecord()->displayId = kPanel + 1;
    EXPECT_EQ(other.mConnect(), kUUERR_invalidObject);
    EXPECT_FALSE(other.mIsConnected());
    // The plug-in connected earlier in this test, so the error shows that mConnect looks for the
    // device again each time and does not rely on the earlier success.
    backlight::setSysfsRoot((sysfs.path() / "none").string());
    EXPECT_EQ(plugin.mConnect(), kUUERR_invalidObject);
    // Connecting, reading and the refused set must not have sent any level to the session object.
    EXPECT_TRUE(logind.calls().empty());
}

TEST_F(AppleTest, SetBrightnessGoesThroughLogindAndChecksTheReadBack)
{
    ASSERT_EQ(plugin.mConnect(), 0);
    // 0.75 shown as 0.7 is within 0.1: set on the first attempt.
    logind.follow = [](uint32_t) { return 700u; };
    EXPECT_EQ(plugin.mSetBrightness(0.75f), 0);
    ASSERT_EQ(logind.calls().size(), 1u);
    EXPECT_EQ(logind.calls()[0], std::make_tuple(std::string("backlight"), std::string("intel_backlight"), 750u));
    float brightness = 0.0f;
    EXPECT_EQ(plugin.mGetBrightness(&brightness), 0);
    EXPECT_FLOAT_EQ(brightness, 0.7f);

    // A panel that stays more than 0.1 away: seven attempts, and the call still returns 0.
    logind.follow = [](uint32_t) { return 200u; };
    gWaits = 0;
    EXPECT_EQ(plugin.mSetBrightness(0.9f), 0);
    // calls() keeps growing through the test, so the 1 is the request from the first part. Each of
    // the seven attempts waits twice, hence 14 waits since gWaits was cleared.
    EXPECT_EQ(logind.calls().size(), 1u + UUPluginMonitor_AppleLCD::kSetAttempts);
    EXPECT_EQ(gWaits, 2 * UUPluginMonitor_AppleLCD::kSetAttempts);

    // Steps in percent, clamped to the full range.
    logind.follow = [](uint32_t level) { return level; };
    // The step starts from the level read back, not from the 0.9 asked for. The panel shows 200 of
    // 1000, so 0.2 + 0.3 gives 500; then 0.5 + 0.8 is cut to 1.0, and 1.0 - 2.5 is cut to 0.
    EXPECT_EQ(plugin.mIncBrightness(30.0f), 0);
    EXPECT_EQ(std::get<2>(logind.calls().back()), 500u);
    EXPECT_EQ(plugin.mIncBrightness(80.0f), 0);
    EXPECT_EQ(std::get<2>(logind.calls().back()), 1000u);
    EXPECT_EQ(plugin.mIncBrightness(-250.0f), 0);
    EXPECT_EQ(std::get<2>(logind.calls().back()), 0u);
}

TEST_F(AppleTest, UnreachableLogindIsADeviceError)
{
    ASSERT_EQ(plugin.mConnect(), 0);
    // The address changes after a successful connect, so it has to be looked up when the level is
    // set. No socket exists at this path and the request cannot be delivered, which is reported as
    // an error, unlike a panel that takes the request but does not follow it.
    backlight::setLogindAddress("unix:path=" + (sysfs.path() / "no-socket").string());
    EXPECT_EQ(plugin.mSetBrightness(0.5f), kMON_deviceError);
}

TEST_F(AppleTest, TheFirmwareDeviceIsPreferred)
{
    addDevice("acpi_video0", "firmware", 15, 15);
    addDevice("zz_raw", "raw", 10, 1);
    // A maximum of 0 gives no range to scale a level into, and this directory has no type file
    // either. It must neither be chosen nor stop the search.
    sysfs.write("broken/max_brightness", "0\n");
    backlight::Device device;
    ASSERT_TRUE(backlight::deviceFor(kPanel, device));
    // The type decides, not the finer range: the firmware device has only 15 steps against the raw
    // device's 1000.
    EXPECT_EQ(device.name, "acpi_video0");
    EXPECT_EQ(device.maximum, 15u);
    EXPECT_FALSE(backlight::deviceFor(kPanel + 1, device));
    for (const char* connector : {"eDP-1", "LVDS1", "DSI-2"})
        EXPECT_TRUE(backlight::isBuiltInConnector(connector)) << connector;
    for (const char* connector : {"HDMI-1", "DP-2", ""})
        EXPECT_FALSE(backlight::isBuiltInConnector(connector)) << connector;
}
