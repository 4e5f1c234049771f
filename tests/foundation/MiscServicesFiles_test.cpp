// Digests through the digest tool and folder listings.
#include "foundation/MiscServices.h"

#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using lumivane_test::TempDir;

namespace {

// The reference digest of a file's bytes, from the system's md5sum.
std::string md5sumOf(const fs::path& file)
{
    // The two dashes end the options, so a path that began with a dash would still be read as a
    // file.
    const lumivane_test::ProcessResult r = lumivane_test::runProcess({"/usr/bin/md5sum", "--", file.string()});
    // md5sum prints 32 hexadecimal digits and then the file name; only the digits are kept.
    return r.out.substr(0, 32);
}

using Entry = std::map<std::string, std::string>;

// The pointer refers into the vector passed in and is valid only as long as that is. It is null
// for an unknown name, so callers that use it directly rely on the entry being listed.
const Entry* find(const std::vector<Entry>& entries, const std::string& name)
{
    for (const Entry& e : entries)
        if (e.at("filename") == name)
            return &e;
    return nullptr;
}

std::vector<std::string> names(const std::vector<Entry>& entries)
{
    std::vector<std::string> out;
    for (const Entry& e : entries)
        out.push_back(e.at("filename"));
    // A folder is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(MiscServicesDigest, ToolIsBesideTheProgram)
{
    // The link in /proc leads to the running program, whatever the working folder is. The path
    // ends without a slash, which is why one is added below.
    EXPECT_EQ(fs::path(kxGetAppPath()), fs::canonical("/proc/self/exe").parent_path());
    EXPECT_TRUE(fs::exists(kxGetAppPath() + "/hashling"));
}

TEST(MiscServicesDigest, StringsFollowRfc1321)
{
    EXPECT_EQ(MiscServices::getMD5DigestFor("", false), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MiscServices::getMD5DigestFor("abc", false), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MiscServices::getMD5DigestFor("message digest", false), "f96b697d7cb7938d525a2f31aaf161d0");
}

// Values with blanks, quotes and shell characters reach the tool as one argument.
TEST(MiscServicesDigest, ValuesReachTheToolUnchanged)
{
    TempDir tmp;
    const std::string values[] = {
        "two words",
        "it's \"quoted\"",
        "$(touch pwned); `id` | cat && echo $HOME > x",
        "--help",
        "-",
        "line\nbreak",
        "*?[a]",
        "\xe4\xb8\xad\xe6\x96\x87",
    };
    int n = 0;
    for (const std::string& value : values) {
        // The same bytes go into a file with a plain name, so the reference digest is made without
        // the value ever being an argument.
        const fs::path file = tmp.write("v" + std::to_string(n++), value);
        EXPECT_EQ(MiscServices::getMD5DigestFor(value, false), md5sumOf(file)) << value;
    }
    // Had a shell run the third value, its touch would have left this file in the working folder.
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST(MiscServicesDigest, Files)
{
    TempDir tmp;
    // The length of 9 counts three control bytes and six characters; without it the string would
    // end at the zero byte in front.
    const fs::path file = tmp.write("odd name $(x) 'q' ;.bin", std::string("\0\1\2 bytes", 9));
    const std::string digest = MiscServices::getMD5DigestFor(file.string(), true);
    // Checked first, as two empty results would pass the comparison below as equal.
    EXPECT_EQ(digest.size(), 32u);
    EXPECT_EQ(digest, md5sumOf(file));

    // What the tool prints for a file it cannot read is no digest.
    EXPECT_EQ(MiscServices::getMD5DigestFor(tmp.str() + "/missing", true), "");
    EXPECT_EQ(MiscServices::getMD5DigestFor(tmp.str(), true), "");
}

TEST(MiscServicesListing, WantedExtensionsAndFolders)
{
    TempDir tmp;
    for (const char* f : {"a.icc", "b.cie", "noext", "c.txt", "d.ICC"})
        tmp.write(f, "x");
    tmp.write("x.tiles/Icon.jpg", "jpg");
    tmp.write("y.tiles/tile", "t");
    tmp.write("plain/f", "f");

    const std::vector<std::string> wanted{"icc", "cie"};
    const std::vector<Entry> withFolders = MiscServices::getEntriesForDirectoryAtPath(tmp.str(), &wanted, true);
    // Extensions are compared with their case, so d.ICC is left out just like c.txt. Names without
    // an extension and folders are listed whether wanted or not.
    EXPECT_EQ(names(withFolders), (std::vector<std::string>{"a.icc", "b.cie", "noext", "plain", "x.tiles", "y.tiles"}));
    const Entry& tiles = *find(withFolders, "x.tiles");
    EXPECT_EQ(tiles.at("isDir"), "true");
    EXPECT_EQ(tiles.at("isTOF"), "true");
    // A folder can be listed without being a match: only the list of extensions decides this flag.
    EXPECT_EQ(tiles.at("isAMatch"), "false");
    EXPECT_EQ(tiles.at("iconPath"), tmp.str() + "/x.tiles/Icon.jpg");
    // Without an Icon.jpg inside, the key is missing altogether rather than empty, so reading it
    // with at would throw.
    EXPECT_EQ(find(withFolders, "y.tiles")->count("iconPath"), 0u);
    const Entry& icc = *find(withFolders, "a.icc");
    EXPECT_EQ(icc.at("isDir"), "false");
    EXPECT_EQ(icc.at("isTOF"), "false");
    EXPECT_EQ(icc.at("isAMatch"), "true");
    // The four keys are filename, isDir, isTOF and isAMatch; a plain file gets no iconPath.
    EXPECT_EQ(icc.size(), 4u);
    EXPECT_EQ(find(withFolders, "plain")->at("isAMatch"), "false");

    // Without folders a tile folder counts as a file and needs its extension wanted.
    const std::vector<Entry> noFolders = MiscServices::getEntriesForDirectoryAtPath(tmp.str(), &wanted, false);
    EXPECT_EQ(names(noFolders), (std::vector<std::string>{"a.icc", "b.cie", "noext", "plain"}));
    // It is a folder on disk, yet isDir says false because folders were not asked for. A caller
    // cannot use the flag in this mode to tell folders from files.
    EXPECT_EQ(find(noFolders, "plain")->at("isDir"), "false");
    const std::vector<std::string> tilesWanted{"tiles"};
    const std::vector<Entry> tileFiles = MiscServices::getEntriesForDirectoryAtPath(tmp.str(), &tilesWanted, false);
    EXPECT_EQ(names(tileFiles), (std::vector<std::string>{"noext", "plain", "x.tiles", "y.tiles"}));
    const Entry& tileFile = *find(tileFiles, "x.tiles");
    EXPECT_EQ(tileFile.at("isTOF"), "true");
    EXPECT_EQ(tileFile.at("isDir"), "false");
    EXPECT_EQ(tileFile.at("isAMatch"), "true");

    const std::vector<std::string> none;
    // An empty list and a null one differ. The empty list wants no extension, so only folders and
    // names without one remain; null lifts the filter and gives all eight entries, c.txt and d.ICC
    // among them.
    EXPECT_EQ(names(MiscServices::getEntriesForDirectoryAtPath(tmp.str(), &none, true)),
              (std::vector<std::string>{"noext", "plain", "x.tiles", "y.tiles"}));
    EXPECT_EQ(MiscServices::getEntriesForDirectoryAtPath(tmp.str(), nullptr, true).size(), 8u);
    // A folder that does not exist gives an empty list and no exception.
    EXPECT_TRUE(MiscServices::getEntriesForDirectoryAtPath(tmp.str() + "/missing", nullptr, true).empty());
}
