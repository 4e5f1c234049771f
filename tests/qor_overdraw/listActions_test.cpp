// The list commands: reading action texts, what dispatching answers, the commands on a list
// built by the builder (colour mark, colour picker, colour strip, search field), and
// clearing and uploading a list's colour sorting against the local file and the server's
// copy, with and without a viewer session.
#include "app/qorViewerInstance.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiActions.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/DODizIdivaviv.h"
#include "panelFixture.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace lumivane_test;

namespace {

using Texts = std::vector<std::string>;

TEST(ListActionText, CommandAndArguments)
{
    struct Case {
        std::string action, command;
        Texts args;
    } cases[] = {
        {"plainCommand", "plainCommand", {}},
        {"(starts,with,a,parenthesis)", "(starts,with,a,parenthesis)", {}},
        {"cmd()", "cmd", {}},
        {"cmd( a , b )", "cmd", {"a", "b"}},
        {"cmd(\ta\t, b)", "cmd", {"\ta\t", "b"}},
        {"cmd(a,,b)", "cmd", {"a", "", "b"}},
        {"cmd(a,b,)", "cmd", {"a", "b"}},
        {"cmd(a, ,b)", "cmd", {"a", "", "b"}},
        {"cmd(a,b", "cmd", {"a", "b"}},
        {"cmd(a,(b),c)", "cmd", {"a", "(b)", "c"}},
        {"cmd(f(x),g(y))", "cmd", {"f(x)", "g(y)"}},
        {"cmd(a) trailing", "cmd", {"a"}},
        {"listItemColorPicked(rows,colors,255, 0, 0)", "listItemColorPicked", {"rows", "colors", "255", "0", "0"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uiActions::getCommand(c.action), c.command) << c.action;
        EXPECT_EQ(uiActions::getArgs(c.action), c.args) << c.action;
    }
}

class ListActions : public panel_test::PrivateFoldersSuite {
protected:
    void SetUp() override
    {
        path = uiActions::colorSortedListsPath();
        std::filesystem::remove(path);
        DODizIdivaviv::getColorSortedMap().clear();
        makeMaster(nullptr);
    }
    void TearDown() override
    {
        uiActions::mMaster.reset();
        layer.reset();
        master.reset();
        if (instance)
            qorViewerInstance::deleteInstanceById(instance->id());
        instance.reset();
        DODizIdivaviv::getColorSortedMap().clear();
    }
    void makeMaster(std::shared_ptr<qorViewerInstance> viewer)
    {
        master = std::make_shared<qorLayerMaster>(viewer, nullptr);
        master->mViewportRect = {0, 0, 600, 800};
        master->mOwnViewport.mViewport = master->mViewportRect;
        master->mResourcesPath = panel_test::builtResources();
        master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
        layer = master->createUIObjectsLayer(0);
        uiActions::mMaster = master;
        uiActions::mResourcePath = master->mResourcesPath;
    }
    // A viewer session: the commands' layer master belongs to a live viewer instance.
    void openSession()
    {
        instance = qorViewerInstance::createInstance("listActionsTest");
        makeMaster(instance);
        ASSERT_TRUE(uiActions::viewerSessionOpen());
    }
    // The group "rows" with the list "colors" as the builder writes it: colour tags, a search
    // field, the colour picker and the colour strip. The tags are "colorTag:" entries.
    std::shared_ptr<qorUIObjectListView> buildList(const Texts& names, const Texts& extras)
    {
        uiGroupParams params;
        params.id = "rows";
        uiBuilder builder;
        builder.startGroup(params);
        Texts data;
        for (const auto& name : names)
            data.push_back("d" + name);
        builder.addListView("colors", "rows", "0", "0", "300", "200", 24, "white", names, data, extras, true, false,
                            true, "", "white", "white", 12, "black", true);
        builder.finishGroup();
        group = layer->createGroup(builder.mDocument, true, nullptr, nullptr);
        if (!group)
            return nullptr;
        return std::dynamic_pointer_cast<qorUIObjectListView>(group->findUIObject("colors"));
    }
    static Texts tagsOf(const std::shared_ptr<qorUIObjectListView>& list)
    {
        Texts tags;
        for (const auto& item : list->mItems)
            tags.push_back(item->colorTag());
        return tags;
    }
    static bool dispatch(const std::string& action)
    {
        uiActions actions;
        return actions.dispatchAction(uiActions::getCommand(action), uiActions::getArgs(action));
    }
    void writeFile(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string fileText() const { return std::filesystem::exists(path) ? readFile(path) : ""; }
    static std::string content(const std::string& plain) { return Base64::encode(plain); }

    std::string path;
    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<qorUIObjectsLayer> layer;
    std::shared_ptr<qorUIGroup> group;
};

TEST_F(ListActions, DispatchAnswers)
{
    auto list = buildList({"A", "B"}, {"colorTag:Red", "colorTag:Blue"});
    ASSERT_TRUE(list);
    struct Case {
        std::string action;
        bool answer;
    } cases[] = {
        {"listItemImageClicked(rows,nowhere,0)", true},
        {"listItemColorPicked(nogroup,colors,1,2,3)", true},
        {"imageClickedFromImageStrip(rows,nowhere,Red)", true},
        {"clearLocalSortedList(rows,nowhere)", true},
        {"uploadSortedList(rows,nowhere)", true},
        {"searchFilterList(defaultListSearch,rows,nowhere)", false},
        {"searchFilterList(defaultListSearch,rows,colors)", false},
        {"listItemColorPicked", true},
        {"listitemcolorpicked(rows,colors,255,0,0)", false},
        {"somethingElse(rows,colors,0)", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dispatch(c.action), c.answer) << c.action;
    // Nothing of the list changed but the (empty) filter.
    EXPECT_EQ(tagsOf(list), (Texts{"Red", "Blue"}));
    EXPECT_EQ(list->mColorPickerIndex, -1);
    EXPECT_EQ(fileText(), "");

    // Without a layer master every command is answered and does nothing.
    uiActions::mMaster.reset();
    EXPECT_TRUE(dispatch("listItemColorPicked(rows,colors,255,0,0)"));
    EXPECT_FALSE(dispatch("searchFilterList(defaultListSearch,rows,colors)"));
    EXPECT_EQ(tagsOf(list), (Texts{"Red", "Blue"}));
}

TEST_F(ListActions, CommandsOnAList)
{
    auto list = buildList({"A", "B", "C"}, {"colorTag:Red", "colorTag:Blue", "colorTag:Green"});
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->mColorPicker);
    ASSERT_TRUE(list->mSearchField);
    ASSERT_EQ(list->shownItemCount(), 3);

    // A colour mark's click toggles the picker of its row; a non-number index is row 0.
    struct Toggle {
        std::string action;
        int pickerAfter;
    } toggles[] = {
        {"listItemImageClicked(rows,colors,abc)", 0}, {"listItemImageClicked(rows,colors, 2)", 2},
        {"listItemImageClicked(rows,colors,2)", -1},  {"listItemImageClicked(rows,colors,7)", -1},
        {"listItemImageClicked(rows,colors,-1)", -1}, {"listItemImageClicked(rows,colors,+1x)", 1},
    };
    for (const Toggle& t : toggles) {
        EXPECT_TRUE(dispatch(t.action)) << t.action;
        EXPECT_EQ(list->mColorPickerIndex, t.pickerAfter) << t.action;
    }

    // The picked colour goes to the row whose picker is open (none is selected), is stored
    // and closes the picker.
    list->unselectAll();
    EXPECT_TRUE(dispatch("listItemColorPicked(rows,colors,255, 0, 0)"));
    EXPECT_EQ(tagsOf(list), (Texts{"Red", "Red", "Green"}));
    EXPECT_EQ(list->mColorPickerIndex, -1);
    EXPECT_EQ(fileText(), "colors:" + content("A\nB\nC|Red\nRed\nGreen") + "\n");
    // With rows selected, every selected row takes the colour.
    list->selectItem(0, false);
    EXPECT_TRUE(dispatch("listItemColorPicked(rows,colors,0,0,255)"));
    EXPECT_EQ(tagsOf(list), (Texts{"Blue", "Red", "Green"}));
    EXPECT_EQ(fileText(), "colors:" + content("A\nB\nC|Blue\nRed\nGreen") + "\n");

    // A strip image sorts the list by its colour and scrolls to the top.
    if (auto bar = list->getVScrollbar())
        bar->mValue = 0.5f;
    EXPECT_TRUE(dispatch("imageClickedFromImageStrip(rows,colors,Red)"));
    EXPECT_EQ(list->mSortMode, "Red");
    EXPECT_TRUE(list->mNeedsSort);
    if (auto bar = list->getVScrollbar())
        EXPECT_EQ(bar->mValue, 0.0f);

    // The search field's text filters the list; the callers still see the command.
    auto text = list->mSearchField->findTextField("defaultListSearchText");
    ASSERT_TRUE(text);
    text->setText("b");
    EXPECT_FALSE(dispatch("searchFilterList(defaultListSearch,rows,colors)"));
    EXPECT_EQ(list->mFilter, "b");
    // A field of another id gives the empty filter.
    EXPECT_FALSE(dispatch("searchFilterList(otherSearch,rows,colors)"));
    EXPECT_EQ(list->mFilter, "");
}

TEST_F(ListActions, ClearingAndUploadingSortings)
{
    auto& server = DODizIdivaviv::getColorSortedMap();
    const std::string serverSort = content("A\nB\nC|Green\nnone\nCyan");
    const std::string localSort = content("A\nB\nC|Red\nRed\nRed");
    const std::string otherLine = "other:" + content("X|Blue") + "\n";
    struct Case {
        const char* what;
        bool session;
        bool serverKnows;
        std::string file;
        std::string command;
        Texts tagsAfter; // of the rows A, B, C
        std::string fileAfter;
        std::string serverAfter; // the server's entry for "colors"; "" for none
    } cases[] = {
        {"clear, server knows the list: the server's tags come back",
         true,
         true,
         otherLine + "colors:" + localSort + "\n",
         "clearLocalSortedList(rows,colors)",
         {"Green", "Alpha", "Cyan"},
         otherLine,
         serverSort},
        {"clear, server does not know the list: the line goes, the tags stay",
         true,
         false,
         "colors:" + localSort + "\n" + otherLine,
         "clearLocalSortedList(rows,colors)",
         {"Red", "Red", "Red"},
         otherLine,
         ""},
        {"clear without a session: the server's copy is not read",
         false,
         true,
         "colors:" + localSort + "\n",
         "clearLocalSortedList(rows,colors)",
         {"Red", "Red", "Red"},
         "",
         serverSort},
        {"upload without a session: nothing is sent",
         false,
         true,
         "colors:" + localSort + "\n",
         "uploadSortedList(rows,colors)",
         {"Red", "Red", "Red"},
         "colors:" + localSort + "\n",
         serverSort},
        {"upload without a session, unknown to the server",
         false,
         false,
         "colors:" + localSort + "\n",
         "uploadSortedList(rows,colors)",
         {"Red", "Red", "Red"},
         "colors:" + localSort + "\n",
         ""},
        {"upload in a session: the local sorting is sent",
         true,
         true,
         "colors:" + localSort + "\n",
         "uploadSortedList(rows,colors)",
         {"Red", "Red", "Red"},
         "colors:" + localSort + "\n",
         localSort},
        {"upload in a session, new to the server",
         true,
         false,
         "colors:" + localSort + "\n",
         "uploadSortedList(rows,colors)",
         {"Red", "Red", "Red"},
         "colors:" + localSort + "\n",
         localSort},
        {"upload in a session with no local line: the server keeps its own",
         true,
         true,
         otherLine,
         "uploadSortedList(rows,colors)",
         {"Green", "", "Cyan"},
         otherLine,
         serverSort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.session)
            openSession();
        if (c.serverKnows)
            server["colors"] = serverSort;
        writeFile(c.file);
        // The builder applies the saved sorting while it writes the list.
        auto list = buildList({"A", "B", "C"}, {"colorTag:grey", "colorTag:grey", "colorTag:grey"});
        ASSERT_TRUE(list);
        EXPECT_TRUE(dispatch(c.command));
        EXPECT_EQ(tagsOf(list), c.tagsAfter);
        EXPECT_EQ(fileText(), c.fileAfter);
        const auto entry = server.find("colors");
        EXPECT_EQ(entry == server.end() ? "" : entry->second, c.serverAfter);
    }
}

} // namespace
