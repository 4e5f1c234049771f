// The proof's layout file in a temporary per-user folder: what is written, what reads
// back (in reversed order, one record per proof image), what a damaged or partial file
// gives, the file's name, and servers whose text could lead out of the "Configs" folder.
#include "viewer/core/qorViewerConfig.h"

#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lumivane_test::TempDir;

const std::string kServer = "proofs.example.test";
// The name layoutFileName gives for kServer and proof 42, including the space before the second
// dot. writeLayout has to use exactly this name, or loadLayout would not find the text a test
// prepared.
const std::string kFileName = "layout.proofs.example.test .42.xml";

class LayoutFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The per-user folder becomes "data" below the temporary root; mConfigs and
        // filesBelowUserFolder both build on that name.
        mRoot.pointFolders({"XDG_DATA_HOME"});
        // Log files go elsewhere: the per-user folder holds only what the layout writes.
        mRoot.pointFolders({"LUMIVANE_SHARED_DIR", "XDG_STATE_HOME"});
        mConfigs = mRoot.path() / "data" / "lumivane" / "RUV" / "Configs";
    }
    void TearDown() override
    {
        // Environment variables belong to the whole process, so without this later tests would
        // inherit paths into a folder of this test.
        lumivane_test::unsetFolders({"XDG_DATA_HOME", "LUMIVANE_SHARED_DIR", "XDG_STATE_HOME"});
    }

    // Server and proof ID together choose the file, so this has to run before saveLayout or
    // loadLayout. Two configurations given the same pair share one file, which is how the tests
    // read back what they saved.
    static void forProof(qorViewerConfig& config, const std::string& server = kServer)
    {
        config.layoutServer = server;
        config.layoutProofID = 42;
    }
    // Returns a new record that the caller hands to storeImagePosition. The configuration keeps
    // that very pointer, not a copy, so a test may still read the record through it while it is
    // stored. Fields not set here keep their defaults.
    static qorViewerConfigImagePosition* position(int32_t id)
    {
        auto* p = new qorViewerConfigImagePosition;
        p->proofImageID = id;
        p->url = "https://" + kServer + "/ProofImages/" + std::to_string(id) + ".tiles";
        return p;
    }
    // Lists the IDs in stored order, so comparing the result checks order and duplicates as well
    // as presence.
    static std::vector<int32_t> ids(const qorViewerConfig& config)
    {
        std::vector<int32_t> out;
        for (const auto* p : config.imagePositions)
            out.push_back(p->proofImageID);
        return out;
    }
    void writeLayout(const std::string& text) const
    {
        fs::create_directories(mConfigs);
        // The unnamed stream is closed at the end of this statement, so the whole text is on disk
        // before a test calls loadLayout. An existing file is truncated.
        std::ofstream(mConfigs / kFileName, std::ios::binary) << text;
    }
    // Every file below the per-user folder, relative to it.
    std::set<std::string> filesBelowUserFolder() const
    {
        std::set<std::string> out;
        const fs::path base = mRoot.path() / "data";
        // Iterating over a folder that does not exist would throw; a save that wrote nothing
        // simply gives an empty set. Folders are not listed, so those a test creates itself do not
        // count.
        if (fs::exists(base))
            for (const auto& entry : fs::recursive_directory_iterator(base))
                if (!entry.is_directory())
                    out.insert(fs::relative(entry.path(), base).string());
        return out;
    }

    TempDir mRoot;
    fs::path mConfigs;
};

TEST_F(LayoutFile, RoundTripReversesTheOrderAndKeepsEveryField)
{
    qorViewerConfig first;
    forProof(first);
    auto* a = position(11);
    // The ampersand, quotes and angle brackets have to be escaped in an XML attribute and come
    // back unchanged.
    a->url = "https://" + kServer + "/ProofImages/a&b \"<c>\".tiles/clone/";
    a->rotation = 270;
    // This value and those of x and y need at most six significant digits, so text of that
    // precision brings them back.
    a->zoomFactor = 0.123457f;
    a->x = -12.5f;
    a->y = 1024.25f;
    a->indexInLayout = 9;
    a->indexInList = 3;
    a->row = 1;
    a->column = 1;
    a->optimizedCaching = true;
    auto* b = position(12);
    // Record 11 sets only the one caching flag and record 12 only the other, so exchanging the two
    // attributes would be noticed.
    b->preemptiveOptimizedCaching = true;
    first.storeImagePosition(a);
    first.storeImagePosition(b);
    first.storeImagePosition(position(13));
    first.imagesSynchEnabled = false;
    first.saveLayout();

    const std::string text = lumivane_test::readFile(mConfigs / kFileName);
    // rfind with position 0 tries only the start of the text, making this a prefix check.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n<root><layout><imagePos url=", 0), 0u) << text;
    // Apart from the flag, record 12 was left at its defaults, so this also pins them: zoom 1,
    // indexInLayout -1 and the rest 0 or false.
    EXPECT_NE(text.find("<imagePos url=\"https://proofs.example.test/ProofImages/12.tiles\" proofImageID=\"12\" "
                        "zoomFactor=\"1\" x=\"0\" y=\"0\" rotation=\"0\" indexInLayout=\"-1\" indexInList=\"0\" "
                        "row=\"0\" column=\"0\" optimizedCaching=\"false\" preemptiveOptimizedCaching=\"true\"/>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<layoutState imagesSynchEnabled=\"false\"/></root>"), std::string::npos) << text;

    qorViewerConfig second;
    forProof(second);
    second.loadLayout();
    EXPECT_EQ(ids(second), (std::vector<int32_t>{13, 12, 11}));
    EXPECT_FALSE(second.imagesSynchEnabled);
    // Stored as 11, 12, 13 and read as 13, 12, 11, so the record with all the changed fields is
    // now the last.
    const qorViewerConfigImagePosition& read = *second.imagePositions.back();
    EXPECT_EQ(read.url, a->url);
    EXPECT_EQ(read.rotation, 270);
    EXPECT_FLOAT_EQ(read.zoomFactor, 0.123457f);
    EXPECT_FLOAT_EQ(read.x, -12.5f);
    EXPECT_FLOAT_EQ(read.y, 1024.25f);
    EXPECT_EQ(read.indexInLayout, 9);
    EXPECT_EQ(read.indexInList, 3);
    EXPECT_EQ(read.row, 1);
    EXPECT_EQ(read.column, 1);
    EXPECT_TRUE(read.optimizedCaching);
    EXPECT_FALSE(read.preemptiveOptimizedCaching);
    EXPECT_TRUE(second.imagePositions[1]->preemptiveOptimizedCaching);

    // Saved and read once more: the order is back to the first.
    second.saveLayout();
    qorViewerConfig third;
    forProof(third);
    third.loadLayout();
    EXPECT_EQ(ids(third), (std::vector<int32_t>{11, 12, 13}));
}

TEST_F(LayoutFile, ReadRecordsReplaceThoseOfTheSameImageAndPartialOnesTakeDefaults)
{
    // Elements other than imagePos give no record, even with a proofImageID such as 99, and
    // unknown elements do not stop the reading.
    writeLayout("<?xml version=\"1.0\"?><root><layout>"
                "<imagePos proofImageID=\"12\" zoomFactor=\"2\" rotation=\"89.9\" optimizedCaching=\"1\"/>"
                "<other proofImageID=\"99\"/>"
                "<imagePos proofImageID=\"14\" url=\"u\" x=\"7\" preemptiveOptimizedCaching=\"yes\"/>"
                "</layout><somethingElse/></root>");
    qorViewerConfig config;
    forProof(config);
    config.imagesSynchEnabled = false;
    auto* kept = position(11);
    auto* replaced = position(12);
    // Three different zooms are in play: 5 in memory, 2 in the file and 1 by default. Reading 2
    // afterwards proves the value came from the file.
    replaced->zoomFactor = 5;
    config.storeImagePosition(kept);
    config.storeImagePosition(replaced);
    config.loadLayout();

    EXPECT_EQ(ids(config), (std::vector<int32_t>{11, 12, 14}));
    EXPECT_EQ(config.imagePositions[0], kept);
    const auto& twelve = *config.imagePositions[1];
    EXPECT_FLOAT_EQ(twelve.zoomFactor, 2);
    // The fraction is dropped, not rounded: 89.9 becomes 89.
    EXPECT_EQ(twelve.rotation, 89);
    // The stored record 12 had a URL and the file's has none. The empty result shows that the read
    // record replaces the old one whole, without merging fields.
    EXPECT_EQ(twelve.url, "");
    EXPECT_EQ(twelve.indexInLayout, -1);
    EXPECT_TRUE(twelve.optimizedCaching);
    const auto& fourteen = *config.imagePositions[2];
    EXPECT_EQ(fourteen.url, "u");
    EXPECT_FLOAT_EQ(fourteen.zoomFactor, 1);
    EXPECT_FLOAT_EQ(fourteen.x, 7);
    EXPECT_FALSE(fourteen.preemptiveOptimizedCaching) << "only \"true\" and \"1\" are true";
    EXPECT_FALSE(config.imagesSynchEnabled) << "no layoutState element: the value stays";
}

TEST_F(LayoutFile, MissingOrBrokenFilesLoadNothing)
{
    for (const char* text : {"", "<root><layout><imagePos proofImageID=\"3\"></layout>",
                             "<!DOCTYPE root [<!ENTITY e \"x\">]><root><layout><imagePos proofImageID=\"3\" "
                             "url=\"&e;\"/></layout><layoutState imagesSynchEnabled=\"false\"/></root>"}) {
        SCOPED_TRACE(text);
        fs::remove_all(mConfigs);
        // The empty text stands for no file at all, not for a file of length zero.
        if (*text)
            writeLayout(text);
        qorViewerConfig config;
        forProof(config);
        config.storeImagePosition(position(5));
        config.loadLayout();
        EXPECT_EQ(ids(config), (std::vector<int32_t>{5}));
        // The DOCTYPE text carries imagesSynchEnabled="false", so a value still true shows that
        // nothing of a refused file is applied, not even its later elements.
        EXPECT_TRUE(config.imagesSynchEnabled);
    }
    // A layoutState element without the attribute turns linking on.
    writeLayout("<root><layoutState/></root>");
    qorViewerConfig config;
    forProof(config);
    config.imagesSynchEnabled = false;
    config.loadLayout();
    EXPECT_TRUE(config.imagesSynchEnabled);
}

// Slashes and backslashes become underscores, while ".." anywhere in the server gives an empty
// name. For example "/etc/passwd" with proof 1 becomes "layout._etc_passwd .1.xml". An empty
// server still gives a name.
TEST(LayoutFileName, ServerTextNeverLeadsOutOfTheFolder)
{
    struct Case {
        std::string server;
        int32_t proofID;
        std::string name; // empty: no file
    };
    // The last server is built with an explicit length of 10 because a plain literal would end at
    // the NUL after "host", and the ".." behind it would never reach the function.
    const Case cases[] = {
        {"proofs.example.test", 42, "layout.proofs.example.test .42.xml"},
        {"proofs.example.test:8443", 7, "layout.proofs.example.test:8443 .7.xml"},
        {"", 0, "layout. .0.xml"},
        {"proofs.example.test/portal/", 42, "layout.proofs.example.test_portal_ .42.xml"},
        {"/etc/passwd", 1, "layout._etc_passwd .1.xml"},
        {"host\\share", 1, "layout.host_share .1.xml"},
        {"../../.ssh/x", 1, ""},
        {"proofs..example", 1, ""},
        {"..", 1, ""},
        {std::string("host\0/../x", 10), 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        EXPECT_EQ(qorViewerConfig::layoutFileName(c.server, c.proofID), c.name);
    }
}

TEST_F(LayoutFile, AServerWithSeparatorsKeepsTheFileInConfigs)
{
    qorViewerConfig config;
    forProof(config, "proofs.example.test/portal/");
    config.storeImagePosition(position(11));
    config.saveLayout();
    // Comparing the complete set also catches a file in a "portal" subfolder or a leftover
    // temporary file.
    EXPECT_EQ(filesBelowUserFolder(),
              (std::set<std::string>{"lumivane/RUV/Configs/layout.proofs.example.test_portal_ .42.xml"}));

    qorViewerConfig again;
    forProof(again, "proofs.example.test/portal/");
    again.loadLayout();
    EXPECT_EQ(ids(again), (std::vector<int32_t>{11}));
}

TEST_F(LayoutFile, AServerWithDotDotGivesNoFileAndSaysSo)
{
    // Put after "layout.", the server "./../../x" would make the path "layout../../../x .42.xml".
    // With the folder "layout.." present that path resolves to a place in RUV, above Configs, so a
    // file written there would show up in the comparison below.
    fs::create_directories(mConfigs / "layout..");
    const auto before = filesBelowUserFolder();

    qorViewerConfig config;
    forProof(config, "./../../x");
    config.storeImagePosition(position(11));
    testing::internal::CaptureStderr();
    config.saveLayout();
    config.loadLayout();
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(filesBelowUserFolder(), before);
    // Neither call disturbs the record in memory: without a file name, loading leaves the
    // positions as they were.
    EXPECT_EQ(ids(config), (std::vector<int32_t>{11}));
    EXPECT_NE(log.find("no layout file"), std::string::npos) << log;
}

TEST_F(LayoutFile, AFailedSaveIsLoggedAndLeavesNothingBehind)
{
    // The file's place is taken by a folder: the new file cannot take its name.
    fs::create_directories(mConfigs / kFileName / "inside");
    qorViewerConfig config;
    forProof(config);
    config.storeImagePosition(position(11));
    testing::internal::CaptureStderr();
    config.saveLayout();
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_NE(log.find("could not be written"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_directory(mConfigs / kFileName / "inside"));
    // The blocking folders are not counted, so anything listed here would be a file the failed
    // save left behind.
    EXPECT_EQ(filesBelowUserFolder(), std::set<std::string>{}) << "no temporary file is left";
}

TEST_F(LayoutFile, ASaveReplacesTheFileWhole)
{
    // The padding puts the old record beyond byte 4096, far past the end of the new text. Writing
    // over the start without cutting the rest would leave proofImageID="1" in the file. The old
    // file is not loaded first, so the save must not carry its record over either.
    writeLayout(std::string(4096, ' ') + "<root><layout><imagePos proofImageID=\"1\"/></layout></root>");
    qorViewerConfig config;
    forProof(config);
    config.storeImagePosition(position(11));
    config.saveLayout();
    const std::string text = lumivane_test::readFile(mConfigs / kFileName);
    EXPECT_EQ(text.find("proofImageID=\"1\""), std::string::npos);
    qorViewerConfig again;
    forProof(again);
    again.loadLayout();
    EXPECT_EQ(ids(again), (std::vector<int32_t>{11}));
}

} // namespace
