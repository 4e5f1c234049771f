// Plug-in objects and the entry routine: binding through the host callback, set-up and
// the shared record, the implementation side's refusals, host calls, ShutDown.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/Plugins/UUPlugin.h"
#include "foundation/Plugins/UUPlugin_Main.h"
#include "foundation/UniversalUtilities/UUError.h"
#include "platform/macmemory/MacMemory.h"
#include "pluginsTestSupport.h"

namespace {

using namespace plugins_test;

// Fixture for the plug-in tests. The callback and the main routine append to the one global
// gCalls, so it is emptied before a test starts. TearDown runs after the test body's locals are
// gone, so a host on the stack has already released its implementation side when sLive is compared
// with 0. SetUp does not reset sLive, so an object left behind also fails the tests that follow in
// the same process.
class PluginTest : public testing::Test {
protected:
    void SetUp() override { gCalls.clear(); }
    void TearDown() override { EXPECT_EQ(TestImplementation::sLive, 0) << "implementation side left behind"; }
};

// A host-side object named and bound through the test callback.
void nameAndLoad(UUPlugin& plugin, const char* name)
{
    // The name must be in the record before loading: testHostCallback decides by it whether to
    // bind the object.
    std::snprintf(plugin.mGetRecord()->name, kUTPluginNameSize, "%s", name);
    plugin.mSetCallback(testHostCallback);
    // A failed ASSERT leaves only this helper; the calling test goes on with an unbound object.
    ASSERT_EQ(plugin.mLoadBundle(), 0);
}

TEST_F(PluginTest, APluginBoundByTheHostNeedsNoExecutableAndSharesOneRecord)
{
    // StrictPlugin's mError returns codes unchanged; with a plain UUPlugin the kUUERR_notFound
    // expected below would be filtered away.
    auto* host = new StrictPlugin;
    nameAndLoad(*host, "Builtin Probe");
    EXPECT_EQ(host->mGetEntryRoutine(), &UUPlugin_Main);
    EXPECT_FALSE(host->mIsBundleLoaded());
    EXPECT_EQ(gCalls.callbackSelectors, std::vector<long>{kUTPluginCallback_Load});

    ASSERT_EQ(host->mPreparePlugin(), 0);
    ASSERT_EQ(TestImplementation::sLive, 1);
    UTPlugin_data* record = host->mGetRecord();
    auto* impl = static_cast<TestImplementation*>(record->implObject);
    // Host and implementation use one block here. TakingARecordOverKeepsTheLargerSizes covers the
    // other case, where the implementation has a record of its own.
    EXPECT_EQ(impl->mGetRecord(), record);
    EXPECT_EQ(record->implRecord, record);
    EXPECT_EQ(record->hostObject, host);
    EXPECT_STREQ(record->name, "Builtin Probe");
    EXPECT_STREQ(record->className, "TestImplementation");
    EXPECT_EQ(record->implVersion, 1.1);
    EXPECT_EQ(record->frameworkVersion, 1.0);
    EXPECT_EQ(record->recordSize, kUTPluginRecordSize);
    EXPECT_TRUE(impl->mIsImplementationSide());

    // The selector travels through the entry routine to testMainRoutine, which leaves its answer
    // in the shared record's pb; the host reads it there, as the return value is only an error
    // code.
    EXPECT_EQ(host->mMain(kSelectorPing), 0);
    EXPECT_STREQ(record->pb.params, "pong");
    EXPECT_EQ(host->mMain(kSelectorFail), kUUERR_notFound);

    // Unloading tells the bound implementation to shut down; its object and record go.
    EXPECT_EQ(host->mUnload(), 0);
    // The list already holds Setup and the two calls above, so only its last entry tells about the
    // unloading.
    EXPECT_EQ(gCalls.mainSelectors.back(), kUTPluginSelector_ShutDown);
    EXPECT_EQ(TestImplementation::sLive, 0);
    EXPECT_EQ(host->mGetRecord(), nullptr);
    delete host;
}

TEST_F(PluginTest, DestroyingASetUpHostShutsItsImplementationDown)
{
    auto* host = new UUPlugin;
    nameAndLoad(*host, "Builtin Probe");
    ASSERT_EQ(host->mPreparePlugin(), 0);
    gCalls.shutDownResult = kUUERR_notReady; // destroyed whatever ShutDown answers
    delete host;
    // Deleting the host is enough to send ShutDown, and it is sent once: a repeat would show up as
    // a third entry.
    EXPECT_EQ(gCalls.mainSelectors, (std::vector<long>{kUTPluginSelector_Setup, kUTPluginSelector_ShutDown}));
}

TEST_F(PluginTest, SetUpFailuresAreReportedUnfiltered)
{
    // The generic filter drops every code, yet a failed set-up must not pass as success.
    UUPlugin failing;
    // For this name testCreateObject returns kUUERR_memFull before it makes an object, so nothing
    // is left to release.
    nameAndLoad(failing, "FailCreate");
    EXPECT_EQ(failing.mPreparePlugin(), kUUERR_memFull);

    UUPlugin unbound; // no routine, no executable
    // Loading answers 0 even with nothing to bind, so a caller learns of it only from
    // mPreparePlugin.
    EXPECT_EQ(unbound.mLoadBundle(), 0);
    EXPECT_NE(unbound.mPreparePlugin(), 0);
}

TEST_F(PluginTest, ASetUpWithoutImplementationRecordFails)
{
    UUPlugin host;
    nameAndLoad(host, "Builtin Probe");
    // Replace the routine only after nameAndLoad, because the Load callback writes
    // createObjectProc itself.
    host.mGetRecord()->createObjectProc = [](UTPlugin_data* record) -> long {
        record->implObject = new TestImplementation; // never takes the record over
        return 0;
    };
    // The create routine answered 0, so this code comes from the check for an implementation
    // record. The object it made stays alive until the unloading below.
    EXPECT_EQ(host.mPreparePlugin(), kUUERR_notInitialized);
    EXPECT_EQ(TestImplementation::sLive, 1);
    host.mUnload(); // ShutDown reaches the half-made implementation side
    EXPECT_EQ(TestImplementation::sLive, 0);
    // The host still has its record after this unloading, whereas in the first test mGetRecord()
    // is null by then.
    EXPECT_EQ(host.mGetRecord()->implObject, nullptr);
}

TEST_F(PluginTest, TheImplementationSideRefusesBundleOperations)
{
    StrictPlugin impl;
    // This switch alone turns an ordinary object into one that refuses the four calls below.
    impl.mSetImplementationSide();
    UTPlugin_MainProc slot = nullptr;
    EXPECT_EQ(impl.mLoadBundle(), kUUERR_notImplemented);
    EXPECT_EQ(impl.mGetRoutine(&slot, "UUPlugin_Main"), kUUERR_notImplemented);
    EXPECT_EQ(impl.mMain(0), kUUERR_notImplemented);
    EXPECT_EQ(impl.mUnload(), kUUERR_notImplemented);
}

TEST_F(PluginTest, TakingARecordOverKeepsTheLargerSizes)
{
    Ptr hostBlock = NewPtrClear(12000);
    auto* host = reinterpret_cast<UTPlugin_data*>(hostBlock);
    std::strcpy(host->name, "Probe");
    host->recordSize = 12000;
    // A marker in the last byte shows later that the copy reached the end of the 12000 bytes.
    hostBlock[11999] = 'z';
    host->kindRecordSize = 64;

    TestImplementation impl;
    ASSERT_EQ(impl.mAdjustDataStorage(host), 0);
    UTPlugin_data* own = impl.mGetRecord();
    EXPECT_NE(own, host);
    EXPECT_EQ(own->recordSize, 12000);
    EXPECT_EQ(reinterpret_cast<char*>(own)[11999], 'z');
    EXPECT_STREQ(own->name, "Probe");
    EXPECT_EQ(host->kindRecordSize, 64);
    EXPECT_NE(impl.mGetKindRecord(), nullptr);
    // Both records must carry the same links, so that either side finds the implementation from
    // the block it holds.
    for (UTPlugin_data* r : {host, own}) {
        EXPECT_EQ(r->implRecord, own);
        EXPECT_EQ(r->implObject, &impl);
        EXPECT_EQ(r->kindRecord, impl.mGetKindRecord());
        EXPECT_STREQ(r->className, "TestImplementation");
    }
    // The test owns this block. impl is destroyed after it, at the end of the body, so its
    // destructor must not need the host's record.
    DisposePtr(hostBlock);
}

TEST_F(PluginTest, HostCallsHonourTheDisabledMessages)
{
    UUPlugin plugin;
    EXPECT_EQ(plugin.mCallback(1), 0); // no callback: nothing
    plugin.mSetCallback(testHostCallback);
    plugin.mDisableModalMessage(1);
    plugin.mDisableModelessMessage(1);
    // With both kinds of message disabled, 1, 2 and 3 stop inside the plug-in object and 5 alone
    // reaches the callback.
    for (long selector : {1L, 2L, 3L, 5L})
        plugin.mCallback(selector);
    EXPECT_EQ(gCalls.callbackSelectors, std::vector<long>{5});

    // Filling pb with a nonzero byte first makes the zero in params[0] proof that mPlayNote clears
    // it.
    std::memset(&plugin.mGetRecord()->pb, 0x5a, sizeof plugin.mGetRecord()->pb);
    EXPECT_EQ(plugin.mPlayNote(440.0, 0.25), 0);
    const UTPlugin_callbackPB& pb = plugin.mGetRecord()->pb;
    EXPECT_EQ(pb.noteA, 440.0);
    EXPECT_EQ(pb.noteB, 0.25);
    EXPECT_EQ(pb.params[0], 0);
    EXPECT_EQ(gCalls.callbackSelectors.back(), kUTPluginCallback_PlayNote);
}

TEST_F(PluginTest, SelectorDescriptions)
{
    UUPlugin plugin;
    char text[kUUPluginDescriptionSize];
    plugin.mGetSelectorDescription(0, text);
    EXPECT_STREQ(text, "Setup");
    plugin.mGetSelectorDescription(1, text);
    EXPECT_STREQ(text, "ShutDown");
    // The buffer still holds "ShutDown", so an unknown selector has to write the empty string
    // itself.
    plugin.mGetSelectorDescription(42, text);
    EXPECT_STREQ(text, "");
}

TEST_F(PluginTest, EntryRoutineFailures)
{
    EXPECT_EQ(UUPlugin_Main(nullptr, 0), kUUERR_nilPtr);

    UUPlugin host;
    UTPlugin_data* record = host.mGetRecord();
    std::strcpy(record->name, "Probe");
    EXPECT_EQ(UUPlugin_Main(record, kUTPluginSelector_Setup), kUUERR_nilPtr); // no create routine
    EXPECT_EQ(UUPlugin_Main(record, kSelectorPing), kUUERR_invalidObject);    // no implementation side

    record->createObjectProc = testCreateObject;
    // Setup creates the object before it looks for the main routine, so the object exists although
    // Setup failed, and the later calls use it.
    EXPECT_EQ(UUPlugin_Main(record, kUTPluginSelector_Setup), kUUERR_nilPtr); // no main routine
    EXPECT_EQ(TestImplementation::sLive, 1);
    record->mainProc = testMainRoutine;
    EXPECT_EQ(UUPlugin_Main(record, kSelectorFail), kUUERR_notFound);
    gCalls.shutDownResult = kUUERR_notReady;
    EXPECT_EQ(UUPlugin_Main(record, kUTPluginSelector_ShutDown), kUUERR_notReady);
    EXPECT_EQ(TestImplementation::sLive, 0); // gone whatever ShutDown answered
    EXPECT_EQ(record->implObject, nullptr);
}

TEST_F(PluginTest, TheEntryRoutineNamesTheReporterAfterThePluginForTheCall)
{
    UUError_SetAppName("Host");
    UUPlugin host;
    nameAndLoad(host, "Builtin Probe");
    ASSERT_EQ(host.mPreparePlugin(), 0);
    // testMainRoutine copied this name while Setup was running; by now the reporter is back to
    // "Host".
    EXPECT_EQ(gCalls.appNameDuringMain, "Builtin Probe");
    EXPECT_STREQ(gUUError_appName, "Host");
    host.mUnload();
    EXPECT_STREQ(gUUError_appName, "Host");
    // The reporter's name is global, so it is emptied for the tests that follow.
    UUError_SetAppName("");
}

} // namespace
