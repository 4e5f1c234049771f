// The one file replacer: permissions by purpose, links followed, and the old file whole
// after a full disk or a kill in the middle of the write.
#include "foundation/atomicFile.h"

#include "foundation/foundationTestSupport.h"
#include "support/smallDisk.h"
#include "support/testSupport.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;
using lumivane_test::modeOf;
using lumivane_test::readFile;
using lumivane_test::TempDir;

namespace {

// Names in the folder that a user sees (hidden names start with a dot).
std::vector<std::string> visibleNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string()[0] != '.')
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Restores the test process's umask when a case ends.
struct UmaskScope {
    explicit UmaskScope(mode_t mask) : previous(umask(mask)) {}
    ~UmaskScope() { umask(previous); }
    mode_t previous;
};

} // namespace

TEST(AtomicFile, ModesAndContentsByPurpose)
{
    const struct {
        const char* what;
        mode_t umask;
        int existingMode; // -1: no file before
        FileAccess access;
        mode_t expected;
    } cases[] = {
        {"new shared file", 022, -1, FileAccess::shared, 0644},
        {"new private file", 022, -1, FileAccess::ownerOnly, 0600},
        {"a strict umask narrows a shared file", 077, -1, FileAccess::shared, 0600},
        {"a loose umask never widens it", 0, -1, FileAccess::shared, 0644},
        {"a replaced file keeps its bits", 022, 0640, FileAccess::shared, 0640},
        {"a private file is never widened", 022, 0664, FileAccess::ownerOnly, 0600},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        const std::string path = tmp.str() + "/out.txt";
        if (c.existingMode >= 0) {
            tmp.write("out.txt", "old contents, longer than the new");
            chmod(path.c_str(), static_cast<mode_t>(c.existingMode));
        }
        {
            UmaskScope mask(c.umask);
            ASSERT_TRUE(writeFileAtomically(path, "new", 3, c.access)) << c.what;
        }
        EXPECT_EQ(readFile(path), "new") << c.what;
        EXPECT_EQ(modeOf(path), c.expected) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1) << c.what;
    }
}

TEST(AtomicFile, LinksEmptyContentsAndFailures)
{
    TempDir tmp;
    const std::string path = tmp.write("target", "old").string();
    fs::create_symlink(path, tmp.path() / "link");
    // Through a link the link stays and its target gets the contents.
    ASSERT_TRUE(writeFileAtomically(tmp.str() + "/link", "via link", 8));
    EXPECT_TRUE(fs::is_symlink(tmp.path() / "link"));
    EXPECT_EQ(readFile(path), "via link");
    ASSERT_TRUE(writeFileAtomically(path, nullptr, 0));
    EXPECT_EQ(readFile(path), "");

    errno = 0;
    EXPECT_FALSE(writeFileAtomically(tmp.str() + "/no/such/folder/f", "x", 1));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(writeFileAtomically("", "x", 1));
    EXPECT_FALSE(writeFileAtomically(path, nullptr, 1));
    // A writer that cannot produce the whole contents replaces nothing.
    tmp.write("target", "kept");
    EXPECT_FALSE(writeFileAtomically(path, [](FILE* f) {
        std::fputs("half", f);
        return false;
    }));
    EXPECT_EQ(readFile(path), "kept");
    EXPECT_EQ(visibleNames(tmp.path()), (std::vector<std::string>{"link", "target"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 2);
}

// A full disk (a file size limit in a child, with the limit's signal ignored so the
// write fails instead) leaves the old file whole and no new file in the folder.
TEST(AtomicFile, FullDiskKeepsTheOldFile)
{
    TempDir tmp;
    const std::string path = tmp.str() + "/profile.icc";
    const std::string good(1000, 'g');
    ASSERT_TRUE(writeFileAtomically(path, good.data(), good.size()));

    const std::optional<int> outcome = lumivane_test::exitCodeWithFileLimit(64 * 1024, [&] {
        const std::string big(1024 * 1024, 'x');
        errno = 0;
        const bool written = writeFileAtomically(path, big.data(), big.size());
        return written ? 1 : errno == EFBIG ? 0 : 2;
    });
    ASSERT_TRUE(outcome) << "the writing child did not start or did not exit";
    EXPECT_EQ(*outcome, 0) << "the failure is reported with its cause";
    EXPECT_EQ(readFile(path), good);
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

// A process killed in the middle of writing leaves the old file whole under its name,
// and nothing of the half-written file where a user or program would take it up.
TEST(AtomicFile, KillDuringTheWriteKeepsTheOldFile)
{
    TempDir tmp;
    const std::string path = tmp.str() + "/list.txt";
    const std::string good = "the old list\n";
    ASSERT_TRUE(writeFileAtomically(path, good.data(), good.size()));

    int started[2], hold[2];
    ASSERT_EQ(pipe(started), 0);
    ASSERT_EQ(pipe(hold), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(started[0]);
        close(hold[1]);
        const std::string block(1024 * 1024, 'n');
        writeFileAtomically(path, [&](FILE* f) {
            for (int i = 0; i < 8; ++i)
                std::fwrite(block.data(), 1, block.size(), f);
            std::fflush(f);
            // Half the file is out: tell the parent, then wait for the end that never comes.
            (void)!write(started[1], "s", 1);
            char c;
            (void)!read(hold[0], &c, 1);
            return true;
        });
        _exit(0);
    }
    close(started[1]);
    char c = 0;
    ASSERT_EQ(read(started[0], &c, 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    close(started[0]);
    close(hold[0]);
    close(hold[1]);

    EXPECT_EQ(readFile(path), good);
    EXPECT_EQ(visibleNames(tmp.path()), std::vector<std::string>{"list.txt"});
    // Where the folder's file system has unnamed files, nothing at all is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

// A process killed after naming its file leaves it beside the target; the next write
// removes such files of processes that no longer run, and nothing else.
TEST(AtomicFile, StaleFilesOfEndedWritersAreRemoved)
{
    TempDir tmp;
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        _exit(0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);

    const std::string stale = ".m.CIE." + std::to_string(ended) + "-0-123";
    const std::string running = ".m.CIE." + std::to_string(getppid()) + "-1-7";
    // Not of this naming: another name's, a visible one, a name without the three numbers.
    const char* const kept[] = {".m.CIE.notours", ".m.CIEX.1-2-3", "m.CIE.1-2-3", ".m.CIE.1-2"};
    tmp.write(stale, "torn");
    tmp.write(running, "in progress");
    for (const char* name : kept)
        tmp.write(name, "x");

    ASSERT_TRUE(writeFileAtomically(tmp.str() + "/m.CIE", "whole", 5, FileAccess::shared));
    EXPECT_EQ(readFile(tmp.path() / "m.CIE"), "whole");
    EXPECT_FALSE(fs::exists(tmp.path() / stale));
    EXPECT_TRUE(fs::exists(tmp.path() / running));
    for (const char* name : kept)
        EXPECT_TRUE(fs::exists(tmp.path() / name)) << name;
}
