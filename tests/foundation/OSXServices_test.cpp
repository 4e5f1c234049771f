// Operating-system services that need no display: version fields, display-name fixes,
// alert answers and the open panel through injected presenters, the downloads folder,
// the main-loop pass and the memory check.
#include "foundation/HandyServices.h"
#include "foundation/OSXServices.h"

#include "foundation/foundationTestSupport.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Replaces the alert presenter for one test, recording what it was asked to show.
class FakeAlerts {
public:
    explicit FakeAlerts(int answer)
    {
        // The setter hands back the presenter it replaces, which the destructor puts back. The
        // callback holds `this`, so the object has to stay in place for as long as it is
        // installed.
        mPrevious = OSXServices::setAlertPresenter(
            [this, answer](const std::string& title, const std::string& message, const std::vector<std::string>& b) {
                titles.push_back(title);
                messages.push_back(message);
                // Titles and messages pile up over the calls, but the buttons are overwritten, so
                // a test must look at them before the next alert.
                buttons = b;
                return answer;
            });
    }
    ~FakeAlerts() { OSXServices::setAlertPresenter(mPrevious); }
    std::vector<std::string> titles, messages, buttons;

private:
    OSXServices::AlertPresenter mPrevious;
};

} // namespace

TEST(OSXServicesText, VersionComponents)
{
    // Fields are counted from 1. A field that is not there, field 0, an empty text and a text that
    // does not start with a number all give 0, as the later checks show.
    EXPECT_EQ(OSXServices::versionComponent("13.4.1", 1), 13);
    EXPECT_EQ(OSXServices::versionComponent("13.4.1", 2), 4);
    EXPECT_EQ(OSXServices::versionComponent("13.4.1", 3), 1);
    EXPECT_EQ(OSXServices::versionComponent("12.4", 3), 0);
    EXPECT_EQ(OSXServices::versionComponent("12.4", 0), 0);
    EXPECT_EQ(OSXServices::versionComponent("", 1), 0);
    EXPECT_EQ(OSXServices::versionComponent("trixie/sid", 1), 0);
    // The version of the running system is not known here, so only the sign can be checked.
    EXPECT_GE(OSXServices::getOSXVersionComponent(1), 0);
}

TEST(OSXServicesText, DisplayNames)
{
    // Only a number above zero in the last pair of brackets is turned into "_n", and the blanks
    // before it go too: "EIZO CG279X  (2)" loses both. "(0)", "(main)" and brackets in the wrong
    // order leave the name as it was, and in "A (b) (12)" the earlier pair stays.
    const std::pair<const char*, const char*> cases[] = {
        {"DELL U2720Q", "DELL U2720Q"},
        {"DELL U2720Q (1)", "DELL U2720Q_1"},
        {"EIZO CG279X  (2)", "EIZO CG279X_2"},
        {"Screen (0)", "Screen (0)"},
        {"Screen (main)", "Screen (main)"},
        {"Screen )x(", "Screen )x("},
        {"A (b) (12)", "A (b)_12"},
        {"(3)", "_3"},
    };
    for (const auto& [given, fixed] : cases)
        EXPECT_EQ(OSXServices::fixDisplayName(given), fixed) << given;
}

TEST(OSXServicesText, ResolutionFromSize)
{
    // Pixels divided by millimetres, times 25.4 millimetres to the inch: 2560 / 597 * 25.4 is
    // about 108.9. A zero in either argument gives 96 instead.
    EXPECT_FLOAT_EQ(OSXServices::dpiFromSize(2560, 597), 2560.0f / 597.0f * 25.4f);
    EXPECT_FLOAT_EQ(OSXServices::dpiFromSize(1280, 0), 96.0f);
    EXPECT_FLOAT_EQ(OSXServices::dpiFromSize(0, 300), 96.0f);
}

TEST(OSXServicesAlerts, ButtonsAndAnswers)
{
    {
        FakeAlerts fake(0); // Return: the first, default button
        // The result is 1000 plus the index of the chosen button, so 0 gives 1000 here and 1 gives
        // 1001 in the next block.
        EXPECT_EQ(OSXServices::showAlert("Title", "Message"), 1000);
        EXPECT_EQ(fake.buttons, (std::vector<std::string>{"Cancel", "Ok"}));
        EXPECT_EQ(fake.titles.at(0), "Title");
        EXPECT_EQ(fake.messages.at(0), "Message");
        EXPECT_FALSE(OSXServices::showAlertYesNo("Q", "?"));
        EXPECT_EQ(fake.buttons, (std::vector<std::string>{"No", "Yes"}));
        // The SystemWidgets boxes end up at the same presenter, so the fake answers them as well,
        // with or without a third argument.
        EXPECT_FALSE(SystemWidgets::messageBox_YesNo("Q", "?", 7));
        EXPECT_EQ(SystemWidgets::messageBox_Ok("T", "M"), 1000);
    }
    {
        // Index 1 is the second button, "Ok" or "Yes", which is the only answer here that makes a
        // yes/no question true.
        FakeAlerts fake(1);
        EXPECT_EQ(OSXServices::showAlert("Title", "Message"), 1001);
        EXPECT_TRUE(OSXServices::showAlertYesNo("Q", "?"));
        EXPECT_TRUE(SystemWidgets::messageBox_YesNo("Q", "?"));
        EXPECT_EQ(SystemWidgets::messageBox_Ok("T", "M", 3), 1001);
    }
    {
        FakeAlerts fake(-1); // no alert could be shown: the safe first button
        EXPECT_EQ(OSXServices::showAlert("Title", "Message"), 1000);
        EXPECT_FALSE(OSXServices::showAlertYesNo("Q", "?"));
    }
}

TEST(OSXServicesPanel, ExtensionsByKind)
{
    using V = std::vector<std::string>;
    // The lists are compared in order, with each lower case form directly before its upper case
    // one.
    const V images{"png", "PNG", "tif", "TIF", "tiff", "TIFF", "jpg", "JPG", "jpeg", "JPEG"};
    EXPECT_EQ(OSXServices::openPanelExtensions("icc"), (V{"icc", "ICC"}));
    EXPECT_EQ(OSXServices::openPanelExtensions("cie"), (V{"cie", "CIE", "xml", "XML"}));
    EXPECT_EQ(OSXServices::openPanelExtensions("cxf"), (V{"cxf", "CXF", "cie", "CIE", "xml", "XML"}));
    for (const char* kind : {"png", "tif", "jpg"})
        EXPECT_EQ(OSXServices::openPanelExtensions(kind), images) << kind;
    // Kinds are matched by exact case, so "ICC" is as unknown as "pdf". An unknown kind gives an
    // empty list, not an error.
    for (const char* kind : {"pdf", "ICC", ""})
        EXPECT_TRUE(OSXServices::openPanelExtensions(kind).empty()) << kind;
}

TEST(OSXServicesPanel, ChosenItemsBecomePaths)
{
    std::vector<std::string> offered;
    bool several = false, folders = true;
    std::vector<std::string> chosen;
    bool confirm = true;
    // The presenter captures these locals by reference, so the test steers it through `chosen` and
    // `confirm` and reads back what it was offered.
    const auto previous =
        OSXServices::setOpenPanelPresenter([&](const std::vector<std::string>& extensions, bool allowSeveral,
                                               bool allowFolders, std::vector<std::string>& items) {
            offered = extensions;
            several = allowSeveral;
            folders = allowFolders;
            items = chosen;
            return confirm;
        });

    chosen = {"file:///tmp/My%20Proofs/a%23b.tif", "/home/u/plain name %20.png", "file:///x/ends in blank "};
    // The entry already in the list must be gone afterwards: a confirmed panel replaces the list
    // and does not add to it.
    std::vector<std::string> paths{"stale"};
    EXPECT_TRUE(OSXServices::openFile(paths, "tif", true, false));
    EXPECT_EQ(offered.size(), 10u);
    EXPECT_TRUE(several);
    EXPECT_FALSE(folders);
    EXPECT_EQ(paths, (std::vector<std::string>{"/tmp/My Proofs/a%23b.tif", "/home/u/plain name %20.png",
                                               "/x/ends in blank "}));

    confirm = false;
    // With "pdf" the presenter is offered no extensions at all, and the call still goes through to
    // it.
    EXPECT_FALSE(OSXServices::openFile(paths, "pdf", false, true));
    EXPECT_TRUE(offered.empty());
    EXPECT_TRUE(folders);
    EXPECT_EQ(paths.size(), 3u) << "a cancelled panel leaves the list alone";

    // Must happen before the captured locals go out of scope. The checks above are all EXPECT,
    // which does not leave the test early, so a failed one still gets here.
    OSXServices::setOpenPanelPresenter(previous);
}

TEST(OSXServicesFolders, DownloadFolder)
{
    lumivane_test::ScopedFolderRoots roots;
    const std::string downloads = roots.temp().str() + "/downloads";
    EXPECT_EQ(OSXServices::getDownloadsDirectory(), downloads);
    // This call ends the folder with a slash where getDownloadsDirectory does not, and a null
    // subfolder means the downloads folder itself.
    EXPECT_EQ(commonFolders::getDownloadFolder(nullptr), downloads + "/");
    // With true the whole chain of subfolders is there afterwards, not just the last one.
    EXPECT_EQ(commonFolders::getDownloadFolder("Lumivane/print", true), downloads + "/Lumivane/print/");
    EXPECT_TRUE(fs::is_directory(downloads + "/Lumivane/print"));
    // The colon comes back as an underscore in the folder name.
    EXPECT_EQ(commonFolders::local_getDownloadFolder("a:b", false), downloads + "/a_b/");
}

TEST(OSXServicesLoop, OnePassOnTheMainThreadOnly)
{
    OSXServices::activateMultiThread();
    EXPECT_TRUE(OSXServices::processMessages());
    // Starts as true so that the false checked below can only come from the call. The join makes
    // the value ready to read.
    bool offMain = true;
    std::thread([&] { offMain = OSXServices::processMessages(); }).join();
    EXPECT_FALSE(offMain);
}

TEST(OSXServicesMisc, MyPrintf)
{
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(myPrintf(f, "%s=%d", "x", 42), 4);
    // A stream open for both reading and writing must be repositioned before it changes from one
    // to the other.
    rewind(f);
    char buf[16] = {};
    ASSERT_NE(fgets(buf, sizeof buf, f), nullptr);
    EXPECT_STREQ(buf, "x=42");
    fclose(f);
}

TEST(MemoryCheck, ReturnsZeroWhenMemoryIsThere)
{
    // Keeps a failing check from putting up a real alert, and the empty title list shows that none
    // was asked for.
    FakeAlerts fake(0);
    EXPECT_EQ(SystemServices::checkOutOfMemory(), 0);
    EXPECT_EQ(SystemServices::checkOutOfMemory(nullptr), 0);
    EXPECT_TRUE(fake.titles.empty());
}

namespace {

// The first number in statm is the total size of the address space in pages, the same quantity
// that RLIMIT_AS limits.
size_t addressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

struct ChildResult {
    // Stays -1 when no pipe could be made, and is also -1 when the child was ended by a signal, so
    // it never equals a normal exit status.
    int status = -1;
    std::string err;
};

// The limit has to reach a freshly started program, and the environment is kept across execl while
// variables in memory are not.
constexpr const char* kRoomVariable = "LUMIVANE_MEMORY_CHECK_ROOM";

// Runs the memory check in a new run of this program whose address space may grow by `room`
// bytes only. A new run, not a fork of this one: a thread of an earlier case leaves its
// allocator arena behind, whose reserved and unused space is already counted in the address
// space, so a forked child could take its blocks from there whatever the limit.
ChildResult checkUnderLimit(size_t room)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        // Standard error now leads into the pipe and stays so after execl. The two original
        // descriptors are not needed once it is copied.
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        setenv(kRoomVariable, std::to_string(room).c_str(), 1);
        // Under the address sanitizer a refused allocation ends the program unless told to
        // answer it as the system's allocator does, with no block.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Adds to the options already set instead of replacing them, so the child keeps the
        // settings the parent was run with.
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":allocator_may_return_null=1").c_str(), 1);
        // /proc/self/exe is the running test program itself. The filter picks the one disabled
        // test, and the other flag is needed because disabled tests are skipped even when a filter
        // names them.
        execl("/proc/self/exe", "OSXServices_test", "--gtest_also_run_disabled_tests",
              "--gtest_filter=MemoryCheck.DISABLED_RunsUnderTheLimitItsParentSet", static_cast<char*>(nullptr));
        // Reached only when execl failed. _exit skips the exit handlers and buffered output that
        // the child copied from its parent.
        _exit(127);
    }
    // While the parent holds a write end open, read never reports the end of the data and the loop
    // below would not finish.
    close(fds[1]);
    ChildResult result;
    char buf[512];
    ssize_t n;
    // The pipe is emptied before the wait: a child that filled it would block on writing and never
    // exit.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        result.err.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace

// The child's side of checkUnderLimit: only run by it, with the room it names.
TEST(MemoryCheck, DISABLED_RunsUnderTheLimitItsParentSet)
{
    const char* room = std::getenv(kRoomVariable);
    if (!room)
        GTEST_SKIP() << "run by MemoryCheck.EndsTheProcessWithFailureWhenMemoryIsShort";
    // Printing the alert to standard error sends it through the pipe, where the parent looks for
    // it. The answer is the first button.
    OSXServices::setAlertPresenter(
        [](const std::string& title, const std::string& message, const std::vector<std::string>&) {
            std::fprintf(stderr, "ALERT %s / %s\n", title.c_str(), message.c_str());
            return 0;
        });
    // Measured after the start-up of the program and the test library, so the room counts only
    // what is allocated from here on.
    const rlim_t limit = addressSpaceInUse() + std::stoull(room);
    struct rlimit rl {
        limit, limit
    };
    // Sets the soft and the hard limit together, so from here on new memory is refused once the
    // address space has grown by the room given.
    setrlimit(RLIMIT_AS, &rl);
    SystemServices::checkOutOfMemory();
    _exit(0); // the check came back: that is the failure
}

TEST(MemoryCheck, EndsTheProcessWithFailureWhenMemoryIsShort)
{
    constexpr size_t kMiB = 1024 * 1024;
    // 50331648 bytes are 48 MiB, more than either room, so both runs must end in failure. The
    // number closing the message tells them apart: 0 with 8 MiB, 1 with 32 MiB.
    const ChildResult none = checkUnderLimit(8 * kMiB);
    EXPECT_EQ(none.status, SystemServices::kOutOfMemoryExitStatus);
    EXPECT_NE(none.err.find("ALERT Out Of Memory / The application will Quit"), std::string::npos) << none.err;
    EXPECT_NE(none.err.find("Memory Check-->Not enough memory to allocate 50331648 after 0"), std::string::npos)
        << none.err;

    const ChildResult one = checkUnderLimit(32 * kMiB);
    EXPECT_EQ(one.status, SystemServices::kOutOfMemoryExitStatus);
    EXPECT_NE(one.err.find("Not enough memory to allocate 50331648 after 1"), std::string::npos) << one.err;
}
