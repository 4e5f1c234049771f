// The digest tool, run as a program with real argument vectors, and its functions.
#include "support/testSupport.h"
#include "tools/hashling/hashling.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

using lumivane_test::runProcess;
using lumivane_test::TempDir;

namespace {

std::string hashlingPath() { return (lumivane_test::binDir() / "hashling").string(); }

lumivane_test::ProcessResult runHashling(std::vector<std::string> args)
{
    args.insert(args.begin(), hashlingPath());
    return runProcess(args);
}

// Runs hashling in a child with a memory cap (null: none) and an alarm, so that a tool
// that blocks ends with a signal instead of holding the test for ever.
lumivane_test::ProcessResult runHashlingLimited(const std::vector<std::string>& args,
                                                const lumivane_test::ChildMemoryCap* cap)
{
    std::vector<std::string> argv{hashlingPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargs;
    for (auto& a : argv)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        if (cap)
            cap->applyInChild();
        alarm(20);
        execv(cargs[0], cargs.data());
        _exit(127);
    }
    close(out[1]);
    lumivane_test::ProcessResult r;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;)
        if (n > 0)
            r.out.append(buf, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    close(out[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    r.exitStatus = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

struct DigestCase {
    const char* input;
    const char* md5;
};

// RFC 1321, appendix A.5.
const DigestCase kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Hashling, StringModeMatchesRfc1321Suite)
{
    for (const auto& c : kRfc1321Suite) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(hashling::MD5FromString(c.input), c.md5);
        auto r = runHashling({"string", c.input});
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, std::string(c.md5) + "\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST(Hashling, ValueIsOneArgumentTakenByteForByte)
{
    // Blanks, quotes, shell syntax and non-ASCII UTF-8 are all just bytes of the value.
    const std::string values[] = {
        "two words",
        "quote \" and ' and `tick`",
        "$(touch /tmp/hashling-must-not-exist) ; rm -rf x | cat && echo",
        "Grün – 色 – \xF0\x9F\x8E\xA8",
        " leading and trailing blanks ",
        "line\nfeed",
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v);
        auto r = runHashling({"string", v});
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, hashling::MD5FromBytes(v.data(), v.size()) + "\n");
    }
    EXPECT_NE(access("/tmp/hashling-must-not-exist", F_OK), 0);
    // "é" is digested as its two UTF-8 bytes, not as one Latin-1 byte.
    EXPECT_EQ(runHashling({"string", "\xC3\xA9"}).out, "66ddcd97cfdeabb2f6fb8a999b4bc76f\n");
}

TEST(Hashling, FileModeDigestsWholeContents)
{
    TempDir dir;
    std::string binary("abc\0def\xff\r\n", 10);
    std::string big(3 * 65536 + 17, 'x');
    struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"empty.bin", ""},
        {"abc.txt", "abc"},
        {"binary.bin", binary},
        {"big.bin", big},
        {"name with blanks & $(x).txt", "message digest"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        auto path = dir.write(f.name, f.bytes);
        auto r = runHashling({"file", path.string()});
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, hashling::MD5FromBytes(f.bytes.data(), f.bytes.size()) + "\n");
    }
    EXPECT_EQ(runHashling({"file", (dir.path() / "abc.txt").string()}).out, "900150983cd24fb0d6963f7d28e17f72\n");
}

TEST(Hashling, UnreadableFilesPrintOneErrorLine)
{
    TempDir dir;
    auto locked = dir.write("locked.txt", "secret");
    chmod(locked.c_str(), 0);
    std::vector<std::string> paths = {
        (dir.path() / "missing.txt").string(),
        dir.str(),   // a folder
        "",          // an empty path
        "/dev/zero", // a device that never ends
    };
    if (geteuid() != 0) // root reads files whatever their mode
        paths.push_back(locked.string());
    for (const auto& p : paths) {
        SCOPED_TRACE(p);
        auto r = runHashling({"file", p});
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, "error reading file\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST(Hashling, FileLargerThanAddressSpaceLimitStillDigests)
{
    // 96 MiB against a 48 MiB memory cap: the file cannot be held in memory, only streamed. Mostly a hole (no disk used), with marks across block edges and
    // at the very end so that a block out of order or a short last block shows.
    constexpr size_t kSize = 96u << 20;
    std::vector<unsigned char> expected(kSize, 0);
    const size_t marks[] = {0, (1u << 20) - 3, (1u << 20) * 47 + 5, kSize - 7};
    TempDir dir;
    auto path = dir.path() / "large.bin";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kSize)), 0);
    for (size_t m : marks) {
        const char text[] = "mark!\n";
        ASSERT_EQ(pwrite(fd, text, 6, static_cast<off_t>(m)), 6);
        std::copy(text, text + 6, expected.begin() + static_cast<long>(m));
    }
    close(fd);
    const lumivane_test::ChildMemoryCap cap(48);
    auto r = runHashlingLimited({"file", path.string()}, &cap);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, hashling::MD5FromBytes(expected.data(), expected.size()) + "\n");
}

TEST(Hashling, NamedPipeWithoutWriterFailsAtOnce)
{
    TempDir dir;
    auto fifo = dir.path() / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Without a writer a blocking open would wait for ever; the alarm in the child
    // turns that into a failed run instead of a hung test.
    auto r = runHashlingLimited({"file", fifo.string()}, nullptr);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "error reading file\n");
}

TEST(Hashling, WrongArgumentsPrintInvalidArguments)
{
    const std::vector<std::vector<std::string>> calls = {
        {},        {"string"},   {"file"}, {"string", "a", "b"}, {"File", "x"}, {"STRING", "x"}, {"string ", "x"},
        {"", "x"}, {"md5", "x"},
    };
    for (const auto& args : calls) {
        SCOPED_TRACE(testing::PrintToString(args));
        auto r = runHashling(args);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, "invalid arguments\n");
        EXPECT_EQ(r.err, "");
    }
}

} // namespace
