// The plug-in manager: a plug-in library loaded from its bundle, bundles whose manifest
// points outside their folder refused, listing, the built-in instruments, sorting, finding.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/Plugins/UUPluginMgr.h"
#include "pluginsTestSupport.h"

namespace {

using namespace plugins_test;
using lumivane_test::TempDir;
namespace fs = std::filesystem;

class PluginMgrTest : public testing::Test {
protected:
    void SetUp() override
    {
        // gCalls outlives the single test, so records from an earlier one would otherwise mix with
        // this one's.
        gCalls.clear();
        mLog = (mTemp.path() / "calls.log").string();
        // Set before a test can load the library, so that its calls are written to the file that
        // calls() reads. Each test has its own file in its own temporary folder.
        setenv("LUMIVANE_TEST_PLUGIN_LOG", mLog.c_str(), 1);
        mPlugins = mTemp.path() / "Monitors";
        fs::create_directories(mPlugins);
    }
    void TearDown() override
    {
        unsetenv("LUMIVANE_TEST_PLUGIN_LOG");
        // The managers are locals of the test bodies and are already destroyed when this runs, so
        // a count above 0 means that a plug-in was not shut down.
        EXPECT_EQ(TestImplementation::sLive, 0) << "implementation side left behind";
    }
    // A bundle holding a copy of the test plug-in library.
    fs::path libraryBundle(const std::string& bundle, const std::string& name, const std::string& executable)
    {
        const fs::path folder =
            makeBundle(mPlugins, bundle, "Name = " + name + "\nMAC/Executable = " + executable + "\n");
        // The copy is always named TestPlugin.so, whatever the manifest says. A bundle whose
        // manifest points elsewhere thus still holds a loadable library, and must be refused
        // because of the path alone.
        fs::copy_file(testPluginLibrary(), folder / "TestPlugin.so", fs::copy_options::overwrite_existing);
        return folder;
    }
    // Gives an empty text when there is no log, so a test can check that the library was never
    // run.
    std::string calls() const { return fs::exists(mLog) ? lumivane_test::readFile(mLog) : std::string(); }

    TempDir mTemp;
    std::string mLog;
    fs::path mPlugins;
};

TEST_F(PluginMgrTest, APluginLibraryIsLoadedFromItsBundleAndShutDownOnUnload)
{
    // Stops here with the path in the message if the library is not there, instead of failing
    // later with a plug-in that cannot be found.
    ASSERT_TRUE(fs::exists(testPluginLibrary())) << testPluginLibrary();
    libraryBundle("Probe.bundle", "BundleProbe", "TestPlugin.so");

    UUPluginMgr manager;
    manager.mSetPluginCallback(testHostCallback);
    UUPlugin prototype;
    EXPECT_EQ(manager.mListPlugins(mPlugins.c_str(), &prototype), 0);
    ASSERT_EQ(manager.mNumPlugins(), 1);

    UUPlugin* plugin = manager.mFindPluginByName("BundleProbe");
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(plugin->mIsBundleLoaded());
    const UTPlugin_data* record = plugin->mGetRecord();
    EXPECT_STREQ(record->className, "TestBundleImplementation");
    EXPECT_EQ(record->implVersion, 2.5);
    EXPECT_STREQ(reinterpret_cast<const char*>(record->kindStatus), "ready");
    EXPECT_EQ(record->hostObject, plugin);
    // Listing alone has already loaded the library and run its set-up, exactly once.
    EXPECT_EQ(calls(), "Setup\n");

    EXPECT_EQ(plugin->mMain(100), 0);
    EXPECT_STREQ(plugin->mGetRecord()->pb.params, "pong from TestBundleImplementation");
    // A selector the plug-in does not know comes back as an error code, unlike 100 above.
    EXPECT_EQ(plugin->mMain(7), kUUERR_notFound);

    manager.mUnloadPlugins();
    // The order counts: the implementation is told to shut down before it is destroyed, and the
    // list is empty afterwards.
    EXPECT_EQ(calls(), "Setup\nShutDown\ndestroyed\n");
    EXPECT_EQ(manager.mNumPlugins(), 0);
}

TEST_F(PluginMgrTest, ExecutablesOutsideTheirBundleAreNeverLoaded)
{
    // A library outside any bundle, for manifests to point at.
    fs::copy_file(testPluginLibrary(), mPlugins / "Outside.so");
    fs::copy_file(testPluginLibrary(), mTemp.path() / "Elsewhere.so");

    // Seen from Monitors/Up.bundle, one step up is Monitors and two steps up is the temporary
    // folder. The targets of this and the next two bundles exist, so a missing file cannot be the
    // reason for the refusal.
    libraryBundle("Up.bundle", "BundleUp", "../Outside.so");
    libraryBundle("Far.bundle", "BundleFar", "../../Elsewhere.so");
    libraryBundle("Absolute.bundle", "BundleAbsolute", (mTemp.path() / "Elsewhere.so").string());
    const fs::path linked = libraryBundle("Link.bundle", "BundleLink", "Linked.so");
    // By its text this path stays inside the bundle; only following the link shows that it leads
    // out.
    fs::create_symlink(mTemp.path() / "Elsewhere.so", linked / "Linked.so");
    const fs::path folderExe = libraryBundle("Folder.bundle", "BundleFolder", "Sub");
    // Here the executable exists inside the bundle but is a folder, and the next bundle names a
    // file that does not exist.
    fs::create_directory(folderExe / "Sub");
    libraryBundle("Missing.bundle", "BundleMissing", "Nothing.so");
    // A bundle folder that is a link to a folder outside the plug-ins folder.
    const fs::path outsideBundle =
        makeBundle(mTemp.path(), "Away", "Name = BundleAway\nMAC/Executable = TestPlugin.so\n");
    fs::copy_file(testPluginLibrary(), outsideBundle / "TestPlugin.so");
    // The manifest and the library fit together here, and only the place the bundle folder really
    // has is wrong.
    fs::create_directory_symlink(outsideBundle, mPlugins / "Away.bundle");

    UUPluginMgr manager;
    manager.mSetPluginCallback(testHostCallback);
    UUPlugin prototype;
    manager.mListPlugins(mPlugins.c_str(), &prototype);
    EXPECT_EQ(manager.mNumPlugins(), 0);
    EXPECT_EQ(calls(), ""); // no library was ever run

    // The same manifest value inside its bundle is loaded.
    libraryBundle("Good.bundle", "BundleGood", "TestPlugin.so");
    manager.mListPlugins(mPlugins.c_str(), &prototype);
    EXPECT_EQ(manager.mNumPlugins(), 1);
    EXPECT_NE(manager.mFindPluginByName("BundleGood"), nullptr);
}

TEST_F(PluginMgrTest, ResolvingTheExecutable)
{
    const fs::path bundle = libraryBundle("R.bundle", "BundleR", "TestPlugin.so");
    fs::copy_file(testPluginLibrary(), mPlugins / "Outside.so");
    const std::string folder = bundle.string() + "/";
    // An accepted executable comes back as its canonical path, with links and dots resolved. Every
    // refusal is an empty text.
    EXPECT_EQ(UUPlugin_ResolveExecutable(folder.c_str(), (folder + "TestPlugin.so").c_str()),
              fs::canonical(bundle / "TestPlugin.so").string());
    // This path leaves the bundle and comes back to it. It is accepted, because the resolved place
    // decides and not the dots in the text.
    EXPECT_EQ(UUPlugin_ResolveExecutable(folder.c_str(), (folder + "./../R.bundle/TestPlugin.so").c_str()),
              fs::canonical(bundle / "TestPlugin.so").string());
    EXPECT_EQ(UUPlugin_ResolveExecutable(folder.c_str(), (folder + "../Outside.so").c_str()), "");
    // The folder itself is not an executable, and an empty path or a null folder is refused in the
    // same way.
    EXPECT_EQ(UUPlugin_ResolveExecutable(folder.c_str(), folder.c_str()), "");
    EXPECT_EQ(UUPlugin_ResolveExecutable(folder.c_str(), ""), "");
    EXPECT_EQ(UUPlugin_ResolveExecutable(nullptr, (folder + "TestPlugin.so").c_str()), "");
}

TEST_F(PluginMgrTest, ListingNumbersSortsAndFinds)
{
    makeBundle(mPlugins, "Charlie.bundle", "Name = Builtin Charlie\nUIName = Third\n");
    makeBundle(mPlugins, "Alpha.bundle", "Name = Builtin Alpha\nUIName = First\n");
    makeBundle(mPlugins, "Bravo.bundle", "Name = Builtin Bravo\n");
    makeBundle(mPlugins, "08RID.bundle", "Name = Builtin RID\n");                   // always skipped
    makeBundle(mPlugins, "Other.bundle", "Name = Builtin Other\nAppCodes = KXC\n"); // not for this program
    makeBundle(mPlugins, "Broken", "Name = FailCreate\n");                          // set-up fails
    mTemp.write("Monitors/notes.txt", "Name = Builtin Notes\n");                    // a file: dropped

    UUPluginMgr manager;
    manager.mSetPluginCallback(testHostCallback);
    // Set before listing, because the manifests' codes are compared with it then: Other.bundle
    // admits only KXC and drops out.
    manager.mSetAppCode("KXV");
    UUPlugin prototype;
    EXPECT_EQ(manager.mListPlugins(mPlugins.c_str(), &prototype), 0);
    // Of six bundles and one file, three remain. The count of live implementations matches, so the
    // failed set-up left nothing behind.
    ASSERT_EQ(manager.mNumPlugins(), 3);
    EXPECT_EQ(TestImplementation::sLive, 3);
    // A plug-in's own index agrees with its place in the list even before sorting.
    for (short i = 0; i < 3; ++i)
        EXPECT_EQ(manager.mFindPluginByIndex(i)->mGetPluginIndex(), i);

    manager.mSortPlugins(0);
    const char* sorted[] = {"Builtin Alpha", "Builtin Bravo", "Builtin Charlie"};
    for (short i = 0; i < 3; ++i) {
        EXPECT_STREQ(manager.mFindPluginByIndex(i)->mGetRecord()->name, sorted[i]);
        // Sorting moves the plug-ins, so their indexes have to be given out again to match the new
        // places.
        EXPECT_EQ(manager.mFindPluginByIndex(i)->mGetPluginIndex(), i);
    }
    EXPECT_EQ(manager.mFindPluginByIndex(-1), nullptr);
    EXPECT_EQ(manager.mFindPluginByIndex(3), nullptr);
    EXPECT_EQ(manager.mFindPluginByName("Builtin Bravo"), manager.mFindPluginByIndex(1));
    // Names are compared by exact case, and an empty or null name finds nothing.
    EXPECT_EQ(manager.mFindPluginByName("Builtin bravo"), nullptr);
    EXPECT_EQ(manager.mFindPluginByName(""), nullptr);
    EXPECT_EQ(manager.mFindPluginByName(nullptr), nullptr);
    EXPECT_EQ(manager.mFindPluginByUIName("Third"), manager.mFindPluginByIndex(2));
    // Bravo's manifest has no UIName, so it is found by its plain name here.
    EXPECT_EQ(manager.mFindPluginByUIName("Builtin Bravo"), manager.mFindPluginByIndex(1));

    EXPECT_EQ(manager.mUnloadPlugins(), 0);
    EXPECT_EQ(manager.mNumPlugins(), 0);
    // Lookups on an emptied manager return null, not pointers to plug-ins that are gone.
    EXPECT_EQ(manager.mFindPluginByIndex(0), nullptr);
    EXPECT_EQ(manager.mFindPluginByName("Builtin Alpha"), nullptr);
    EXPECT_EQ(TestImplementation::sLive, 0);
}

TEST_F(PluginMgrTest, AManagerHoldsAtMost128Plugins)
{
    // Two bundles more than the manager can hold.
    for (int i = 0; i < 130; ++i)
        makeBundle(mPlugins, "P" + std::to_string(i) + ".bundle", "Name = Builtin " + std::to_string(i) + "\n");
    UUPluginMgr manager;
    manager.mSetPluginCallback(testHostCallback);
    UUPlugin prototype;
    manager.mListPlugins(mPlugins.c_str(), &prototype);
    EXPECT_EQ(manager.mNumPlugins(), 128);
    EXPECT_EQ(TestImplementation::sLive, 128); // the ones left over were shut down
}

TEST_F(PluginMgrTest, BuiltInInstrumentsArePickedByBundleName)
{
    const fs::path instruments = mTemp.path() / "Instruments";
    makeBundle(instruments, "Spyder5.bundle", "Name = Spyder5\n");
    makeBundle(instruments, "SpyderX.bundle", "Name = SpyderX\n");
    makeBundle(instruments, "i1Display 2.bundle", "Name = i1Display 2\n");
    makeBundle(instruments, "i1Display Pro.bundle", "Name = i1Display Pro\nUIName = i1Display Pro\n");
    makeBundle(instruments, "Unknown.bundle", "Name = Unknown\n");
    // The ending decides: a folder that is not named .bundle is passed over, even with a manifest
    // in it, and so is the text file below.
    makeBundle(instruments, "Discus.plugin", "Name = Discus\n"); // not a bundle
    mTemp.write("Instruments/ColorMunki.txt", "");

    // Has to come before the listing, which calls the factories to make the instruments.
    registerTestInstrumentFactories();
    UUPluginMgr manager;
    manager.mSetPluginCallback(testHostCallback);
    // No prototype is passed here: the plug-ins come from the factories instead.
    EXPECT_EQ(manager.mListPluginsSimple(instruments.c_str(), nullptr), 0);
    ASSERT_EQ(manager.mNumPlugins(), 3);
    std::vector<std::string> factories = gCalls.factories;
    // The copy is sorted so that the check does not depend on the order in which the folders were
    // met.
    std::sort(factories.begin(), factories.end());
    EXPECT_EQ(factories, (std::vector<std::string>{"i1DisplayPro", "spyder", "spyderx"}));

    manager.mSortPlugins(0);
    // The manifest gave "i1Display Pro" as the shown name, but the longer text is what the record
    // holds in the end.
    EXPECT_STREQ(manager.mFindPluginByName("i1Display Pro")->mGetRecord()->uiName,
                 "X-rite i1 Display Pro / Calibrite ColorChecker Display Pro");
    // Capital letters come before small ones in byte order, so both Spyder names stand ahead of
    // "i1Display Pro", which gets index 2.
    EXPECT_STREQ(manager.mFindPluginByIndex(2)->mGetRecord()->name, "i1Display Pro"); // byte order
    EXPECT_EQ(manager.mFindPluginByName("SpyderX")->mGetKindCode(), kUUPluginKind_Instrument);
    EXPECT_EQ(manager.mFindPluginByIndex(2)->mGetPluginIndex(), 2);
}

class RecordingMgr : public UUPluginMgr {
public:
    // Collects the manager's debug lines in place of the inherited output, so that a test can
    // compare them.
    void mDebugMessage(const char* text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

TEST_F(PluginMgrTest, SortingListsThePluginsWhenDebugging)
{
    libraryBundle("B.bundle", "BundleB", "TestPlugin.so");
    makeBundle(mPlugins, "A.bundle", "Name = Builtin A\n");
    RecordingMgr manager;
    manager.mSetPluginCallback(testHostCallback);
    // Switched on before listing, and each plug-in found then carries the setting in its record,
    // as the last check shows.
    manager.mEnableDebug(1);
    UUPlugin prototype;
    manager.mListPlugins(mPlugins.c_str(), &prototype);
    manager.mSortPlugins(0);
    // "Builtin A" sorts before "BundleB" because they first differ at the third letter, i against
    // n, so the library plug-in is at index 1.
    const std::string exe = manager.mFindPluginByIndex(1)->mGetRecord()->executablePath;
    // The whole list is compared, so the listing itself must not have reported anything. A
    // built-in plug-in has no executable, which leaves its brackets empty.
    EXPECT_EQ(manager.lines,
              (std::vector<std::string>{"Found 2 Plugins:", "0) Builtin A ()", "1) BundleB (" + exe + ")"}));
    EXPECT_EQ(manager.mFindPluginByIndex(1)->mGetRecord()->debug, 1);
}

} // namespace
