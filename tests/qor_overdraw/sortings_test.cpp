// Saved colour sortings of lists: the keys lists share, the stored content, the file's
// lines, applying a sorting to a list's tags, and the server's shared copy.
#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/uiActions.h"
#include "server/DODizIdivaviv.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace lumivane_test;

namespace {

using Tags = std::vector<std::string>;

// Cases here touch three things that outlive a single test: the file at `path`, the server's
// static map and `uiActions::mMaster`. SetUp puts all three back to empty, so the result of one
// case does not depend on which ran before it. A case starts without a viewer session and calls
// openSession() when it needs one.
class Sortings : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folders are redirected before the first case runs, because SetUp asks for the file's
        // path afterwards and then deletes whatever lies there. The one temporary folder serves
        // the whole suite.
        root = new TempDir;
        root->pointFolders({"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME", "HOME"});
    }
    static void TearDownTestSuite() { delete root; }
    void SetUp() override
    {
        path = uiActions::colorSortedListsPath();
        std::filesystem::remove(path);
        DODizIdivaviv::getColorSortedMap().clear();
        uiActions::mMaster.reset();
    }
    void TearDown() override
    {
        uiActions::mMaster.reset();
        master.reset();
        // The instance is null in cases that opened no session or have already closed it. Its id
        // is read through the pointer, so the deletion by id has to come before the reset.
        if (instance)
            qorViewerInstance::deleteInstanceById(instance->id());
        instance.reset();
        DODizIdivaviv::getColorSortedMap().clear();
    }
    // A viewer session: the command's layer master belongs to a live viewer instance.
    void openSession()
    {
        // Order matters: the master is built on the instance, and the session check at the end
        // needs both. A failed ASSERT_TRUE leaves this helper only, not the calling case.
        instance = qorViewerInstance::createInstance("sortingsTest");
        master = std::make_shared<qorLayerMaster>(instance, nullptr);
        uiActions::mMaster = master;
        ASSERT_TRUE(uiActions::viewerSessionOpen());
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next read. Binary mode keeps the line ends exactly as given.
    void writeFile(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string fileText() const { return std::filesystem::exists(path) ? readFile(path) : "<none>"; }
    static std::string content(const std::string& plain) { return Base64::encode(plain); }
    // The tags come in by value because the call changes them in place; the changed copy is the
    // result.
    static Tags apply(const std::string& list, const Tags& names, Tags tags = {})
    {
        uiActions::applySavedColorSortingToList(list, names, tags);
        return tags;
    }

    static inline TempDir* root = nullptr;
    std::string path;
    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<qorLayerMaster> master;
};

TEST_F(Sortings, ListsThatShareOneKey)
{
    for (const char* name : {"download4PrintProfilesCombo", "simProfilesCombo", "sourceProfilesList"})
        EXPECT_EQ(uiActions::getTrueListName(name), "sourceProfilesCombo") << name;
    EXPECT_EQ(uiActions::getTrueListName("papersList"), "papersList");

    EXPECT_TRUE(path.ends_with("/ZI Zevedad/colorSortedLists.txt")) << path;
    uiActions::saveColorSortingForList("simProfilesCombo", {"A", "B"}, {"Red"});
    // Names are joined by line ends before the "|", tags after it, in the same order. Two names
    // with one tag give "A\nB|Red\nnone".
    EXPECT_EQ(fileText(), "sourceProfilesCombo:" + content("A\nB|Red\nnone") + "\n");
    // Matching goes by name, not position: B was saved second and takes "none", A takes Red. A
    // colour gains the prefix "colorTag:" when applied, "none" does not.
    EXPECT_EQ(apply("download4PrintProfilesCombo", {"B", "A"}), (Tags{"none", "colorTag:Red"}));
    EXPECT_EQ(apply("sourceProfilesList", {"A"}), (Tags{"colorTag:Red"}));

    // Lines stay in key order; an empty list removes its line and nothing else.
    uiActions::saveColorSortingForList("papers", {"P"}, {"Blue"});
    uiActions::saveColorSortingForList("inks", {"I"}, {"Green"});
    EXPECT_EQ(fileText(), "inks:" + content("I|Green") + "\npapers:" + content("P|Blue") +
                              "\nsourceProfilesCombo:" + content("A\nB|Red\nnone") + "\n");
    // The line was stored through "simProfilesCombo" and is removed through another name for the
    // same key. With no names, the tag passed along has no effect.
    uiActions::saveColorSortingForList("sourceProfilesList", {}, {"Red"});
    EXPECT_EQ(fileText(), "inks:" + content("I|Green") + "\npapers:" + content("P|Blue") + "\n");
}

TEST_F(Sortings, StoredContent)
{
    struct Case {
        const char* what;
        Tags names, tags;
        std::string want; // the decoded content; "" for none
    };
    // A name and its tag are dropped together, so the remaining pairs do not shift: of A|B, C,
    // D\nE and F\r only C survives, still with its own Blue.
    const Case cases[] = {
        {"tags filled up with none", {"A", "B"}, {"Red"}, "A\nB|Red\nnone"},
        {"more tags than names", {"A"}, {"Red", "Blue"}, "A|Red"},
        {"no names", {}, {"Red"}, ""},
        {"a name holding | or a line end is left out",
         {"A|B", "C", "D\nE", "F\r"},
         {"Red", "Blue", "Green", "Cyan"},
         "C|Blue"},
        {"only such names: nothing stored", {"x|y"}, {"Red"}, ""},
        {"an empty tag is stored as none", {"A", "B"}, {"Red", ""}, "A\nB|Red\nnone"},
        {"a tag holding a line end is left out", {"A", "B"}, {"Re\nd", "Blue"}, "B|Blue"},
    };
    for (const Case& c : cases) {
        const std::string stored = uiActions::makeColorSortingContent(c.names, c.tags);
        EXPECT_EQ(stored.empty() ? "" : Base64::decode(stored), c.want) << c.what;
    }
    // What is stored reads back: the item with "|" keeps its own tag, the others take theirs.
    uiActions::saveColorSortingForList("L", {"A|B", "C", "D\nE"}, {"Red", "Blue", "Green"});
    // Only "C|Blue" was saved. The third item has neither a saved tag nor an incoming one, so it
    // is filled up with "none".
    EXPECT_EQ(apply("L", {"A|B", "C", "D\nE"}, {"colorTag:Red"}), (Tags{"colorTag:Red", "colorTag:Blue", "none"}));
}

TEST_F(Sortings, Applying)
{
    struct Case {
        const char* what;
        std::string plain; // the saved text before Base64
        Tags names, tagsIn, want;
    };
    // Once a sorting is accepted, an unmatched item keeps the tag it came with, or gets "none" if
    // it had none. An empty saved tag still counts as a match: it replaces Green with "" and takes
    // no prefix.
    const Case cases[] = {
        {"saved none taken, unknown item gets none", "A\nB|Red\nnone", {"B", "C"}, {}, {"none", "none"}},
        {"saved colour taken as a colour tag", "A\nB|Red\nBlue", {"B", "C"}, {}, {"colorTag:Blue", "none"}},
        {"an empty saved tag is taken as it is", "A\nB|\nRed", {"A"}, {"colorTag:Green"}, {""}},
        {"empty names are skipped", "A|Red", {"", "A"}, {}, {"none", "colorTag:Red"}},
        {"no match keeps the tag", "A|Red", {"X"}, {"colorTag:Cyan"}, {"colorTag:Cyan"}},
        {"names match exactly", "A|Red", {"a"}, {}, {"none"}},
        {"first saved name wins", "A\nA|Red\nBlue", {"A"}, {}, {"colorTag:Red"}},
        {"tags longer than the items stay", "A|Red", {"A"}, {"x", "y", "z"}, {"colorTag:Red", "y", "z"}},
        {"counts differ: ignored", "A\nB|Red", {"A"}, {"t"}, {"t"}},
        {"no separator: ignored", "A\nRed", {"A"}, {"t"}, {"t"}},
        {"two separators: ignored", "A|Red|Blue", {"A"}, {"t"}, {"t"}},
        {"empty text: ignored", "", {"A"}, {"t"}, {"t"}},
    };
    for (const Case& c : cases) {
        // Each row overwrites the same file, so the rows pass only if applying reads the file
        // again on each call.
        writeFile("L:" + content(c.plain) + "\n");
        EXPECT_EQ(apply("L", c.names, c.tagsIn), c.want) << c.what;
    }
    std::filesystem::remove(path);
    EXPECT_EQ(apply("L", {"A"}, {"t"}), (Tags{"t"})) << "no file";
}

TEST_F(Sortings, FileLines)
{
    const std::string c = content("A|Red");
    struct Case {
        const char* what;
        std::string file;
        bool taken;
    };
    // A colon at the end of the line is tolerated, one within the content is not. The five bytes
    // of "A|Red" encode to eight characters, so the split after four falls in the middle.
    const Case cases[] = {
        {"plain line", "L:" + c + "\n", true},
        {"a trailing colon", "L:" + c + ":\n", true},
        {"a carriage return", "L:" + c + "\r\n", true},
        {"no line end", "L:" + c, true},
        {"a colon inside the content", "L:" + c.substr(0, 4) + ":" + c.substr(4) + "\n", false},
        {"nothing after the key's colon", "L:\n", false},
        {"no colon", "L" + c + "\n", false},
        {"an empty key", ":" + c + "\n", false},
        {"a later line replaces an earlier one", "L:" + content("A|Blue") + "\nL:" + c + "\n", true},
        {"other lines around it", "junk\n\nM:" + content("A|Blue") + "\nL:" + c + "\n:::\n", true},
    };
    for (const Case& k : cases) {
        writeFile(k.file);
        EXPECT_EQ(apply("L", {"A"}, {"t"}), (Tags{k.taken ? "colorTag:Red" : "t"})) << k.what;
    }
    // A store rewrites the file from what it read: unreadable lines go, the rest stay.
    writeFile("junk\nM:" + content("B|Blue") + "\nL:x:y\n");
    uiActions::saveColorSortingForList("N", {"C"}, {"Cyan"});
    EXPECT_EQ(fileText(), "M:" + content("B|Blue") + "\nN:" + content("C|Cyan") + "\n");
}

TEST_F(Sortings, ServerCopyWhileASessionIsOpen)
{
    // This is a reference to the live map, so the assignments further down change what the next
    // apply() sees.
    auto& server = DODizIdivaviv::getColorSortedMap();
    server["shared"] = content("S|Red");
    server["mine"] = content("M|Red");

    // Without a session the server's copy is not read: the list has no sorting at all.
    EXPECT_EQ(apply("shared", {"S"}), Tags{});

    openSession();
    EXPECT_EQ(apply("shared", {"S"}), (Tags{"colorTag:Red"}));

    // A local store writes its own list only, and that list then takes the local sorting.
    uiActions::saveColorSortingForList("mine", {"M"}, {"Blue"});
    // The server's "shared" entry is not copied into the file by this store, which is why its
    // later change can still come through.
    EXPECT_EQ(fileText(), "mine:" + content("M|Blue") + "\n");
    EXPECT_EQ(apply("mine", {"M"}), (Tags{"colorTag:Blue"}));

    // A later change on the server still shows for every list not stored here.
    server["shared"] = content("S|Green");
    EXPECT_EQ(apply("shared", {"S"}), (Tags{"colorTag:Green"}));
    server["new"] = content("N|Yellow");
    EXPECT_EQ(apply("new", {"N"}), (Tags{"colorTag:Yellow"}));

    // Once the viewer instance is gone the session counts as closed.
    qorViewerInstance::deleteInstanceById(instance->id());
    instance.reset();
    // The fixture's master is still alive and still set in uiActions here, so it is the missing
    // instance alone that closes the session.
    EXPECT_FALSE(uiActions::viewerSessionOpen());
    // An empty result, not "none", shows that no sorting was found: the tags are not even filled
    // up to the number of items.
    EXPECT_EQ(apply("shared", {"S"}), Tags{});
}

TEST_F(Sortings, UnwritableFileLosesTheStoreQuietly)
{
    std::filesystem::create_directories(path); // a folder where the file should be
    uiActions::saveColorSortingForList("L", {"A"}, {"Red"});
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // The failed store left nothing in memory either, and reading a folder in place of the file
    // leaves the tags as they were.
    EXPECT_EQ(apply("L", {"A"}, {"t"}), (Tags{"t"}));
    std::filesystem::remove_all(path);
}

} // namespace
