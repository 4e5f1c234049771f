// The digest tool, run as a program with real argument vectors, and its functions.
#include "support/testSupport.h"
#include "tools/hashling/hashling.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using lumivane_test::runProcess;
using lumivane_test::TempDir;

namespace {

std::string hashlingPath() { return (lumivane_test::binDir() / "hashling").string(); }

lumivane_test::ProcessResult runHashling(std::vector<std::string> args) {
    args.insert(args.begin(), hashlingPath());
    return runProcess(args);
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
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Hashling, StringModeMatchesRfc1321Suite) {
    for (const auto& c : kRfc1321Suite) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(hashling::MD5FromString(c.input), c.md5);
        auto r = runHashling({"string", c.input});
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, std::string(c.md5) + "\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST(Hashling, ValueIsOneArgumentTakenByteForByte) {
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

TEST(Hashling, FileModeDigestsWholeContents) {
    TempDir dir;
    std::string binary("abc\0def\xff\r\n", 10);
    std::string big(3 * 65536 + 17, 'x');
    struct { const char* name; std::string bytes; } files[] = {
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
    EXPECT_EQ(runHashling({"file", (dir.path() / "abc.txt").string()}).out,
              "900150983cd24fb0d6963f7d28e17f72\n");
}

TEST(Hashling, UnreadableFilesPrintOneErrorLine) {
    TempDir dir;
    auto locked = dir.write("locked.txt", "secret");
    chmod(locked.c_str(), 0);
    std::vector<std::string> paths = {
        (dir.path() / "missing.txt").string(),
        dir.str(),                      // a folder
        "",                             // an empty path
        "/dev/zero",                    // a device that never ends
    };
    if (geteuid() != 0)                 // root reads files whatever their mode
        paths.push_back(locked.string());
    for (const auto& p : paths) {
        SCOPED_TRACE(p);
        auto r = runHashling({"file", p});
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, "error reading file\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST(Hashling, WrongArgumentsPrintInvalidArguments) {
    const std::vector<std::vector<std::string>> calls = {
        {},
        {"string"},
        {"file"},
        {"string", "a", "b"},
        {"File", "x"},
        {"STRING", "x"},
        {"string ", "x"},
        {"", "x"},
        {"md5", "x"},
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
