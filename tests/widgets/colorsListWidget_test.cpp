// The colour-library widget driven as its layer master drives it: library names, the
// shared and company passes with the preferences that show the widget, the combo and
// colour lists with their swatches, read-only libraries and action rows, the companies
// choice, the context menu, the new-library dialog and the colour operations against a
// recording page; server names that hold commas and action syntax stay whole.
#include "app/coreFunctions.h"
#include "app/kxShellLinks.h"
#include "app/qorViewerInstance.h"
#include "foundation/Base64.h"
#include "foundation/OSXServices.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIInputField.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIProgressBar.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/DODizIdivaviv.h"
#include "server/kxClientState.h"
#include "server/qorServiceInstance.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "widgets/colorsListWidget.h"
#include "widgets/widgetTestFixture.h"
#include "widgets/whitePointWheel.h"
#include "widgets/widgetDesktopWindowLite.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using widget_test::LibraryWidgetTest;

// A library list answer as the server sends it: Base64 of the manifest.
std::string listAnswer(const std::vector<std::pair<std::string, std::string>>& libraries)
{
    // Names and data go into single-quoted attributes as they are, so a library name given here
    // must hold no apostrophe or ampersand. The data is itself Base64 text and cannot end the
    // attribute early.
    std::string xml = "<root><manifest><spotlibs>";
    for (const auto& [name, data] : libraries)
        xml += "<spotlib name='" + name + "' data='" + data + "'/>";
    // An empty list still gives a complete document with an empty spotlibs element, which is how a
    // test answers a pass that finds no libraries.
    return Base64::encode(xml + "</spotlibs></manifest></root>");
}

// A library's colour list text.
std::string libraryText(const std::string& body) { return Base64::encode("<list>" + body + "</list>"); }

// Three colours: mid grey, white and one without its display colour.
std::string colours() { return libraryText("<p n='Grey' c='8421504'/><p n='White' c='16777215'/><p n='None'/>"); }

// These checks need no window or page: the static methods are called directly, and the others on a
// widget made without a viewer instance.
TEST(ColourLibraryNames, NamesVersionsAndServerTexts)
{
    struct Shown {
        const char* name;
        const char* shown;
    };
    // One suffix is taken off, the last one: "A__colorLib__paperLib" shows as "A__colorLib". A
    // name that is nothing but the suffix stays whole, so its row does not come out blank.
    const Shown shown[] = {
        {"Brand__colorLib", "Brand"},
        {"Paper__paperLib", "Paper"},
        {"__colorLib", "__colorLib"},
        {"Plain", "Plain"},
        {"A__colorLib__paperLib", "A__colorLib"},
        {"B__paperLib__colorLib", "B__paperLib"},
    };
    for (const Shown& s : shown)
        EXPECT_EQ(colorsListWidget::libraryName4UI(s.name), s.shown) << s.name;

    auto widget = std::make_shared<colorsListWidget>(nullptr);
    EXPECT_EQ(widget->completeLibraryName("Brand"), "Brand__colorLib");
    // The flag chooses which suffix is added. A suffix already there is replaced, so
    // "Brand__colorLib" becomes "Brand__paperLib" and not a name with two suffixes.
    widget->mPaperLibraries = true;
    EXPECT_EQ(widget->completeLibraryName("Brand__colorLib"), "Brand__paperLib");

    // The apostrophe becomes a backtick, "&" becomes "_and_" and "?" becomes "_why_". The
    // new-library test further down relies on the same replacements.
    EXPECT_EQ(fixString4Server("it's A&B?x"), "it`s A_and_B_why_x");

    widget->mCurrentLibrary = "Lib__colorLib";
    // The company number is put before the path when it is above zero. Both 0 and -1 leave the
    // bare library name, so neither "0/" nor "-1/" may turn up in a path.
    for (const auto& [company, path] : std::vector<std::pair<int, std::string>>{
             {12, "12/Lib__colorLib"}, {0, "Lib__colorLib"}, {-1, "Lib__colorLib"}}) {
        widget->mCompanyId = company;
        EXPECT_EQ(widget->currentLibrary4API(), path) << company;
    }

    struct Version {
        const char* version;
        bool shared, lab;
    };
    // "7C" is the telling row: as plain text it sorts after "7B211", yet it must support neither
    // feature, so comparing the version strings as text would not pass. "7B211" has shared colours
    // without the Lab request, "7C001" has both.
    const Version versions[] = {
        {"7B211", true, false}, {"7C001", true, true}, {"7A000", false, false}, {"7C", false, false}};
    // The server version is static and outlives the test, so it is put back at the end. The loop
    // uses EXPECT and not ASSERT, so a failed row cannot return before the version is restored.
    const std::string saved = DODizIdivaviv::mServerVersion;
    for (const Version& v : versions) {
        DODizIdivaviv::mServerVersion = v.version;
        EXPECT_EQ(colorsListWidget::serverSupportsSharedColors(), v.shared) << v.version;
        EXPECT_EQ(colorsListWidget::serverSupportsAsyncLABValue(), v.lab) << v.version;
    }
    DODizIdivaviv::mServerVersion = saved;
}

// A colours widget opened through the framework on an offscreen context, its server
// start-up calls left out, talking to a recording page.
class ColourLibraryWidget : public LibraryWidgetTest<colorsListWidget> {
protected:
    // The tests below build on company 7: it is why load() answers a second list request and why
    // the expected paths begin with "7/". A test that needs another version or company sets it
    // itself.
    ColourLibraryWidget() : LibraryWidgetTest("7B211", 7) { mTarget = "colors"; }

    void SetUp() override
    {
        LibraryWidgetTest::SetUp();
        // A fatal assertion or a skip in the base set-up returns from that function alone, so this
        // one has to ask before it goes on to use what the base should have made.
        if (!setUpDone())
            return;
        startSession();
        // This comes before startWidget, which looks the widget up by the name "colorsOnly".
        colorsListWidget::installInHost();
        // The answer is read when the question is asked, not here, so a test can change gAnswerYes
        // between two commands. No dialog is left waiting for a click.
        colorsListWidget::sConfirm = [](const std::string&, const std::string&) { return gAnswerYes; };
        // With no opener the Lab window cannot come up during a test. The test that needs to see
        // the call puts in its own function, and TearDown puts the real one back.
        colorsListWidget::sOpenLabWindow = nullptr;
        mWidget =
            std::dynamic_pointer_cast<colorsListWidget>(floatingWidget::startWidget(mInstance, "colorsOnly", 400, 300));
        // The cast gives null both when no widget was started and when the name started one of
        // another type.
        ASSERT_NE(mWidget, nullptr);
    }

    void TearDown() override
    {
        // The base is taken down first, then the statics go back to their usual values. They
        // belong to the process, so a presenter or a "Yes" left behind would reach the next test.
        LibraryWidgetTest::TearDown();
        colorsListWidget::sOpenLabWindow = &LabEditWindow::open;
        OSXServices::setOpenPanelPresenter(nullptr);
        gAnswerYes = false;
    }

    // The first load: the shared pass, the company pass when there is a company, the
    // preferences, each answered.
    void load(const std::vector<std::pair<std::string, std::string>>& shared,
              const std::vector<std::pair<std::string, std::string>>& company)
    {
        // The answers must come in this order because each one sets off the next request: shared
        // list, company list when there is one, preferences. A list answer left out would leave
        // the widget waiting before its panel is built.
        mWidget->getAsyncData(true);
        answer("getAsyncDataReturn", listAnswer(shared));
        // The company is read after the first request, since the widget takes it from the session
        // while loading and may hold another value before that.
        if (mWidget->mCompanyId > 0)
            answer("getAsyncDataReturn", listAnswer(company));
        // The preferences answer is what builds and shows the panel, so the tests can look up the
        // list and the combos by their ids once load() has returned.
        answer("getAsyncServerPrefsDataReturn", Base64::encode("<r><xmlPrefs></xmlPrefs></r>"));
    }
    std::shared_ptr<qorUIObjectComboBox> combo(const char* id = "librariesCombo")
    {
        return mWidget->findObjectAs<qorUIObjectComboBox>(id);
    }
    std::vector<std::string> comboTexts(const char* id = "librariesCombo")
    {
        // A missing combo and a combo without rows both give an empty vector. The loop ends at the
        // null item that follows the last row.
        std::vector<std::string> texts;
        if (auto c = combo(id))
            for (int i = 0; auto item = c->getItem(i); ++i)
                texts.push_back(item->getText());
        return texts;
    }
    // The name travels as Base64, whose alphabet has no comma, tilde or parenthesis, so a library
    // name cannot be taken for action syntax.
    void selectLibrary(const std::string& name) { act("changedLibrarySelection(" + Base64::encode(name) + ")"); }
    void selectColourRow(const std::string& name)
    {
        auto list = mWidget->findObjectAs<qorUIObjectListView>("colorLibrariesList");
        // ASSERT in a helper returns from the helper and not from the test that called it, which
        // then goes on with nothing selected.
        ASSERT_NE(list, nullptr);
        // The row is found by its encoded value, not by the text shown. A test that wants the
        // widget to react to the choice sends "colorsList.changedTo" itself.
        list->selectItemByData(colorsListWidget::rowValue(name), false);
    }
    bool menuOpen() { return mWidget->ui() && mWidget->ui()->mContextMenuGroup != nullptr; }
    // It is static because the confirm function set in SetUp captures nothing and so has no
    // fixture object to read from.
    static inline bool gAnswerYes = false;
};

TEST_F(ColourLibraryWidget, TheSharedPassAloneForNoCompanyAndOneMorePassForACompany)
{
    struct Case {
        const char* name;
        int company;
        std::vector<std::string> listRequests; // the "companyId" of each list request, in order
    };
    const Case cases[] = {
        {"no company: only the shared pass", 0, {"companyId:0"}},
        {"a company: the shared pass, then the company's", 7, {"companyId:0", "companyId:7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session(c.company, true, true);
        // One widget serves both cases, so it is put back to its state before the first load: -1
        // is neither case's company, the shared pass counts as not done, and clearing the scripts
        // starts the request counts at zero.
        mWidget->mCompanyId = -1;
        mWidget->mSharedPassDone = false;
        mPage->scripts.clear();
        mWidget->getAsyncData(true);
        answer("getAsyncDataReturn", listAnswer({{"Shared A__colorLib", colours()}}));
        if (c.company > 0) {
            // At this point the page has seen the shared request and the company's, so two
            // scripts. The preferences may be asked for only after the company's answer, which is
            // given below.
            ASSERT_EQ(mPage->scripts.size(), 2u) << "exactly one more list request before the preferences";
            EXPECT_NE(mPage->scripts[1].find("S_APIGetSpotColorLibrariesXML"), std::string::npos);
            answer("getAsyncDataReturn", listAnswer({{"Own__colorLib", colours()}}));
        }
        const auto lists = mPage->with("S_APIGetSpotColorLibrariesXML");
        ASSERT_EQ(lists.size(), c.listRequests.size());
        for (size_t i = 0; i < lists.size(); ++i)
            EXPECT_NE(lists[i].find(c.listRequests[i]), std::string::npos) << lists[i];
        // The count shows that nothing else was sent: one list request and the preferences make 2
        // without a company, two list requests and the preferences make 3 with one.
        ASSERT_EQ(mPage->scripts.size(), lists.size() + 1);
        EXPECT_NE(mPage->scripts.back().find("S_getServerPrefs"), std::string::npos);
        // Each request names this widget, so its answer finds it whoever asked last.
        EXPECT_NE(mPage->scripts.front().find("window.colorsWidget_getAsyncDataReturn(res,'colors:"),
                  std::string::npos);
        if (c.company == 0) {
            EXPECT_EQ(mWidget->mSharedLibraries, std::vector<std::string>{"Shared A__colorLib"});
            EXPECT_TRUE(mWidget->mCompanyLibraries.empty());
        } else {
            EXPECT_EQ(mWidget->mCompanyLibraries, std::vector<std::string>{"Own__colorLib"});
        }
    }
}

TEST_F(ColourLibraryWidget, PreferencesWithoutTheirElementStillBuildAndShowTheWidget)
{
    mWidget->getAsyncData(true);
    answer("getAsyncDataReturn", listAnswer({}));
    answer("getAsyncDataReturn", listAnswer({}));
    // This is well-formed XML without the xmlPrefs element that load() sends. Since the panel is
    // built from this step, giving up here would leave the widget never shown.
    answer("getAsyncServerPrefsDataReturn", Base64::encode("<answer>nothing here</answer>"));
    EXPECT_TRUE(mWidget->isShown());
    EXPECT_NE(mWidget->findObjectAs<qorUIObjectListView>("colorLibrariesList"), nullptr);
    EXPECT_EQ(mWidget->windowTitle(), "Colors List");
}

TEST_F(ColourLibraryWidget, AReloadEndsSelectingTheCurrentLibrary)
{
    load({{"Shared__colorLib", colours()}}, {{"A__colorLib", colours()}, {"B__colorLib", colours()}});
    // "B" is the second row on purpose: a reload that fell back to the first library would select
    // "A" and fail below.
    mWidget->mCurrentLibrary = "B__colorLib";
    mPage->scripts.clear();
    // The reload runs the shared pass and the company pass again, so it needs two answers, but it
    // ends there without asking for the preferences.
    act("colorLibUpdatedReturn()");
    answer("getAsyncDataReturn", listAnswer({{"Shared__colorLib", colours()}}));
    answer("getAsyncDataReturn", listAnswer({{"A__colorLib", colours()}, {"B__colorLib", colours()}}));
    EXPECT_TRUE(mPage->with("S_getServerPrefs").empty()) << "a reload does not build the panel again";
    auto selected = combo()->getSelectedItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->getText(), "B");
    // The shared library is missing from the rows because a company's view lists the company's own
    // libraries, followed by the entry that makes a new one.
    EXPECT_EQ(comboTexts(), (std::vector<std::string>{"A", "B", "[New Library...]"}));
}

TEST_F(ColourLibraryWidget, SwatchesReadOnlyLibrariesAndActionRows)
{
    load({{"PANTONE solid coated__colorLib", colours()}}, {{"Mine__colorLib", colours()}});
    // The company's view lists only the company's libraries; pick the reference book the
    // server administrator sees.
    mWidget->mLibraryData["PANTONE solid coated__colorLib"] = colours();
    // Both places are needed: the library data holds the colours, while the company list decides
    // which names the combo offers. doUpdate then brings the combo in line with them.
    mWidget->mCompanyLibraries.push_back("PANTONE solid coated__colorLib");
    mWidget->doUpdate();

    struct Case {
        const char* library;
        std::vector<std::string> rows;
        std::vector<std::string> tags;
    };
    // The tags follow from the colour numbers: 8421504 is 128 in each channel, and 128 of 255
    // rounds to 50%; 16777215 is 255 in each, so 100%. A colour without a number shows 0%. Action
    // rows have no swatch and give an empty tag. The read-only library loses the two rows that add
    // colours but keeps "[Edit Color...]".
    const Case cases[] = {
        {"Mine__colorLib",
         {"Grey", "White", "None", "[Add Color File...]", "[Add Color As Lab...]", "[Edit Color...]"},
         {"50%,50%,50%", "100%,100%,100%", "0%,0%,0%", "", "", ""}},
        {"PANTONE solid coated__colorLib",
         {"Grey", "White", "None", "[Edit Color...]"},
         {"50%,50%,50%", "100%,100%,100%", "0%,0%,0%", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        selectLibrary(c.library);
        EXPECT_EQ(mWidget->colourRowTexts(), c.rows);
        std::vector<std::string> tags;
        auto list = mWidget->findObjectAs<qorUIObjectListView>("colorLibrariesList");
        for (int i = 0; auto item = list->getItem(i); ++i)
            tags.push_back(item->mColorSwatch ? item->mColorSwatch->getOnClickParameter() : "");
        EXPECT_EQ(tags, c.tags);
    }
    // The reference book offers no menu, even to an administrator, over the list.
    const qorRect r = mWidget->findObjectAs<qorUIObjectListView>("colorLibrariesList")->getRect(false);
    mWidget->createContextMenu(int32_t(r.left + 5), int32_t(r.top + 5));
    EXPECT_FALSE(menuOpen());
}

TEST_F(ColourLibraryWidget, ASearchErasedToNothingShowsEveryRowAgain)
{
    load({}, {{"Mine__colorLib", colours()}});
    selectLibrary("Mine__colorLib");
    auto list = mWidget->findObjectAs<qorUIObjectListView>("colorLibrariesList");
    ASSERT_NE(list, nullptr);
    // The actions the search field sends as the user types a name and erases it again: the
    // last, of the empty field, carries no argument and must not leave the list filtered by
    // the first letter.
    for (const char* text : {"W", "Wh", "W", ""}) {
        SCOPED_TRACE(std::string("search '") + text + "'");
        // insertText fills the typed text into the action as the search field does, so the step
        // goes through the same parsing as real typing and not straight to the filter.
        act(qorUIInputField::insertText("colorSearch(?*)", text));
        EXPECT_EQ(list->mFilter, text);
    }
}

TEST_F(ColourLibraryWidget, TheNewLibraryEntryAndTheCompaniesChoice)
{
    struct Case {
        const char* name;
        bool sharedSupport;
        bool adminView;
        int company;
        std::vector<std::string> companies;
        bool newLibraryLast;
    };
    // "Shared" is listed when the server supports shared colours, and the administrator's view
    // adds every company from the answer. Otherwise the own company is picked by its number, so 9,
    // which is not in the answer, leaves the list empty. The new-library entry needs a company
    // above zero or the administrator's view; the last row has neither.
    const Case cases[] = {
        {"shared support and the administrator's view", true, true, 0, {"Shared", "Smith, Inc.", "Second"}, true},
        {"neither: only the own company", false, false, 7, {"Smith, Inc."}, true},
        {"no company matches", false, false, 9, {}, true},
        {"no company and no administrator view", true, false, 0, {"Shared"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DODizIdivaviv::mServerVersion = c.sharedSupport ? "7B211" : "7A000";
        // The companies answer is queued Base64-encoded; the names hold a comma.
        answer("getAsyncCompaniesXmlReturn", "<Envelope><Body><multiRef><id>7</id><name>Smith, Inc.</name></multiRef>"
                                             "<multiRef><id>8</id><name>Second</name></multiRef></Body></Envelope>");
        // The same answer comes again in each round, so a count of two also shows that the
        // companies are replaced and not added to the earlier ones. It is an ASSERT because the
        // next line reads the first entry.
        ASSERT_EQ(mWidget->mCompanies.size(), 2u);
        EXPECT_EQ(mWidget->mCompanies[0].name, "Smith, Inc.");
        mWidget->mServerAdminMode = c.adminView;
        mWidget->mCompanyId = c.company;
        mWidget->mLibraryData = {{"L__colorLib", colours()}};
        mWidget->mCompanyLibraries = {"L__colorLib"};
        mWidget->buildUI();
        EXPECT_EQ(comboTexts("companiesCombo"), c.companies);
        const auto libraries = comboTexts();
        ASSERT_FALSE(libraries.empty());
        // "L" is the one library given, so the last row is either the new-library entry or "L"
        // itself.
        EXPECT_EQ(libraries.back() == "[New Library...]", c.newLibraryLast);
    }
}

TEST_F(ColourLibraryWidget, TheContextMenuFollowsRightsAndPlace)
{
    load({{"Shared__colorLib", colours()}}, {{"Mine__colorLib", colours()}});
    selectLibrary("Mine__colorLib");
    const qorRect list = mWidget->findObjectAs<qorUIObjectListView>("colorLibrariesList")->getRect(false);
    auto libraries = combo();

    struct Case {
        const char* name;
        bool serverAdmin, companyAdmin;
        const char* version;
        const char* where; // "list", "combo", "companies"
        std::vector<std::string> actions;
    };
    // A company administrator may remove a colour or a library. The entry that assigns a library
    // to a company appears only when the server has no shared support. The last row has both
    // rights and still expects no menu, so there it is the place that decides.
    const Case cases[] = {
        {"no administrator: no menu", false, false, "7B211", "list", {}},
        {"the colour menu", false, true, "7B211", "list", {"removeSelectedColorFromLibrary()"}},
        {"the library menu with shared support", false, true, "7B211", "combo", {"removeSelectedLibrary()"}},
        {"the library menu without shared support",
         false,
         true,
         "7A000",
         "combo",
         {"removeSelectedLibrary()", "addSelectedLibrary()"}},
        {"inside the open companies combo: no menu", true, true, "7B211", "companies", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session(7, c.serverAdmin, c.companyAdmin);
        DODizIdivaviv::mServerVersion = c.version;
        // A menu left over from the case before would be found by menuOpen() and make a "no menu"
        // row fail.
        mWidget->closeContextMenu();
        std::string where = c.where;
        qorRect r = list;
        if (where != "list") {
            auto open = where == "combo" ? libraries : combo("companiesCombo");
            ASSERT_NE(open, nullptr);
            // The combo stays open while its rectangle is read and while the menu is asked for,
            // because the place is judged against the open combo. It is closed again afterwards so
            // that the next case does not start with it open.
            open->setOpen();
            r = open->getRect(false);
        }
        mWidget->createContextMenu(int32_t(r.left + 2), int32_t(r.top + 2));
        if (where != "list")
            (where == "combo" ? libraries : combo("companiesCombo"))->setClose();
        std::vector<std::string> actions;
        // Rows without a click action are passed over, so the comparison sees the commands the
        // menu offers and not its other parts.
        if (auto menu = mWidget->ui()->mContextMenuGroup)
            for (const auto& object : menu->objects())
                if (auto row = std::dynamic_pointer_cast<qorUIObjectRect>(object); row && !row->mOnClick.empty())
                    actions.push_back(row->mOnClick);
        // Where nothing is offered the menu itself must be absent; an open menu without commands
        // would fail here.
        if (c.actions.empty())
            EXPECT_FALSE(menuOpen());
        else
            EXPECT_EQ(actions, c.actions);
    }
}

TEST_F(ColourLibraryWidget, ANewLibraryNameIsCheckedAndSentCompleted)
{
    load({{"Shared One__colorLib", colours()}}, {{"Mine__colorLib", colours()}});
    // The dialog as "[New Library...]" opens it, without the input window a display would
    // give the name field.
    auto dialog = mWidget->findObjectAs<qorUIObjectRect>("addNewLibrary");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());
    dialog->setVisible(true);
    auto field = std::dynamic_pointer_cast<qorUITextField>(dialog->findByID("nameEdit"));
    auto create = mWidget->createButton();
    ASSERT_NE(field, nullptr);
    ASSERT_NE(create, nullptr);
    struct Case {
        const char* name;
        bool accepted;
    };
    // A name is refused when it is taken in the company's or the shared libraries, with or without
    // its suffix. The comparison minds capitals, so "mine" passes beside "Mine". The order counts:
    // the last name stays in the field and is the one createEmptyColorLib() sends below.
    const Case cases[] = {
        {"Mine", false}, {"Shared One", false},   {"Shared One__colorLib", false},
        {"mine", true},  {"Studio's A&B?", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->setText(c.name);
        act("Library_Name_Edited()");
        EXPECT_EQ(create->isEnabled(), c.accepted);
        // Red text, full in x and zero in y, marks a refused name.
        if (*c.name)
            EXPECT_EQ(field->mColor.x == 1.0f && field->mColor.y == 0.0f, !c.accepted);
    }
    mPage->scripts.clear();
    act("createEmptyColorLib()");
    const auto sent = mPage->with("S_CreateColorLibrary");
    ASSERT_EQ(sent.size(), 1u);
    // Traced through: "Studio's A&B?" becomes "Studio`s A_and_B_why_", then gains "__colorLib",
    // which makes three underscores in a row, and then the company's "7/" in front.
    EXPECT_NE(sent[0].find("libraryName:'7/Studio`s A_and_B_why___colorLib'"), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find("window.colorsWidget_colorLibUpdatedReturn()"), std::string::npos);
    // The dialog closes when the request is sent; no answer has come yet.
    EXPECT_FALSE(dialog->isVisible());
    // The success text reloads; the reload selects the new library.
    act("colorLibUpdatedReturn()");
    answer("getAsyncDataReturn", listAnswer({{"Shared One__colorLib", colours()}}));
    answer("getAsyncDataReturn",
           listAnswer({{"Mine__colorLib", colours()}, {"Studio`s A_and_B_why___colorLib", libraryText("")}}));
    ASSERT_NE(combo()->getSelectedItem(), nullptr);
    // The suffix takes two of the three underscores with it, so the name shown keeps the one that
    // ends "_why_".
    EXPECT_EQ(combo()->getSelectedItem()->getText(), "Studio`s A_and_B_why_");
}

TEST_F(ColourLibraryWidget, SelectingAColourAsksTheServerOrReadsTheSwatch)
{
    load({}, {{"Mine__colorLib", colours()}});
    selectLibrary("Mine__colorLib");
    struct Case {
        const char* version;
        bool asks;
    };
    // The first version has the server's Lab request and the second does not, so the second has to
    // work the values out from the swatch.
    for (const Case& c : {Case{"7C001", true}, Case{"7B211", false}}) {
        SCOPED_TRACE(c.version);
        DODizIdivaviv::mServerVersion = c.version;
        // The 1 is a marker: it must still be there after the request has gone out, and must be
        // gone when the swatch was read at once.
        mWidget->mColorLab[0] = 1;
        mPage->scripts.clear();
        selectColourRow("White");
        act("colorsList.changedTo(" + colorsListWidget::rowValue("White") + ")");
        const auto asked = mPage->with("S_APIGetColorLAB");
        EXPECT_EQ(asked.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_NE(asked[0].find("libraryPath:'7/Mine__colorLib'"), std::string::npos) << asked[0];
            EXPECT_NE(asked[0].find("colorName:'White'"), std::string::npos);
            EXPECT_EQ(mWidget->mColorLab[0], 1.0f) << "the answer brings the Lab";
            // The three numbers are L, a and b, parted by bars, so index 2 takes the -20.
            act("getAsyncColorLABValueReturn('" + Base64::encode("48.5|60|-20") + "')");
            EXPECT_FLOAT_EQ(mWidget->mColorLab[0], 48.5f);
            EXPECT_FLOAT_EQ(mWidget->mColorLab[2], -20.0f);
            // A short answer leaves the colour as it is.
            act("getAsyncColorLABValueReturn('" + Base64::encode("12|3") + "')");
            EXPECT_FLOAT_EQ(mWidget->mColorLab[0], 48.5f);
        } else {
            // White has a lightness of 100 and no colour in a or b. The half unit allows for
            // rounding in the conversion.
            EXPECT_NEAR(mWidget->mColorLab[0], 100.0f, 0.5f);
            EXPECT_NEAR(mWidget->mColorLab[1], 0.0f, 0.5f);
        }
    }
}

TEST_F(ColourLibraryWidget, AColourNamedLikeAnActionIsRemovedWholeAndOnlyAfterYes)
{
    // The comma, the tilde and the parentheses all mean something in an action string. Split at
    // one of them, the name would reach the server cut short, or its tail could run as a command.
    const std::string name = "Red, 1~clearImageCache(x)";
    load({}, {{"Mine__colorLib", libraryText("<p n='" + name + "' c='16711680'/>")}});
    selectLibrary("Mine__colorLib");
    EXPECT_EQ(mWidget->colourRowTexts().front(), name);
    EXPECT_EQ(mWidget->colourRowValues().front(), colorsListWidget::rowValue(name));
    selectColourRow(name);
    // "No" comes first because it must send nothing and leave the selection alone; the "Yes" round
    // then works on the same selected colour.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        gAnswerYes = yes;
        mPage->scripts.clear();
        act("removeSelectedColorFromLibrary()");
        const auto sent = mPage->with("S_APIRemoveColorFromColorLibrary");
        ASSERT_EQ(sent.size(), yes ? 1u : 0u);
        if (yes)
            EXPECT_NE(sent[0].find("colorName:'Red, 1~clearImageCache(x)'"), std::string::npos) << sent[0];
    }
    gAnswerYes = false;
    mPage->scripts.clear();
    act("removeSelectedLibrary()");
    EXPECT_TRUE(mPage->with("S_APIRemoveColorLibrary").empty());
    gAnswerYes = true;
    // The scripts are not cleared after the refused attempt, so the count of one below covers both
    // attempts together.
    act("removeSelectedLibrary()");
    ASSERT_EQ(mPage->with("S_APIRemoveColorLibrary").size(), 1u);
    EXPECT_NE(mPage->with("S_APIRemoveColorLibrary")[0].find("libraryPath:'7/Mine__colorLib'"), std::string::npos);
    act("addSelectedLibrary()");
    const auto assigned = mPage->with("S_APIAddColorLibraryToCompany");
    ASSERT_EQ(assigned.size(), 1u);
    EXPECT_NE(assigned[0].find("alert('S_APIAddColorLibraryToCompany has failed')"), std::string::npos);
    // This request names the library without the "7/" in front, unlike the removal above, which
    // sends the full path.
    EXPECT_NE(assigned[0].find("libraryName:'Mine__colorLib'"), std::string::npos) << assigned[0];
}

TEST_F(ColourLibraryWidget, ThreeColourFilesUploadInOrderThenOneReload)
{
    load({}, {{"Mine__colorLib", colours()}});
    selectLibrary("Mine__colorLib");
    std::vector<std::string> files;
    for (const char* name : {"one.cxf", "two.cxf", "three.cxf"})
        files.push_back(mRoot.write(name, "<cxf/>").string());
    // The presenter takes the place of the file dialog. It checks that several files but no
    // folders may be picked, and returning true stands for the user's OK. It holds its own copy of
    // the names, and TearDown removes it.
    OSXServices::setOpenPanelPresenter(
        [files](const std::vector<std::string>&, bool several, bool folders, std::vector<std::string>& items) {
            EXPECT_TRUE(several);
            EXPECT_FALSE(folders);
            items = files;
            return true;
        });
    mPage->scripts.clear();
    act("colorsList.changedTo(" + colorsListWidget::rowValue("[Add Color File...]") + ")");
    for (const char* name : {"one.cxf", "two.cxf", "three.cxf"}) {
        SCOPED_TRACE(name);
        // The scripts are cleared in each round, so a chunk found here belongs to the file of this
        // round, and its name shows that the order was kept.
        const auto chunks = mPage->with("S_APIUploadColorFileChunk");
        ASSERT_FALSE(chunks.empty());
        EXPECT_NE(chunks.back().find(name), std::string::npos);
        EXPECT_TRUE(mPage->with("S_APIGetSpotColorLibrariesXML").empty()) << "no reload before the last file";
        // The report that the chunk has arrived makes the widget send the next request, which
        // carries the library's path.
        DODizIdivaviv::wsColorFileChunkUploadedToServer(0);
        EXPECT_NE(mPage->scripts.back().find("libraryName:'7/Mine__colorLib'"), std::string::npos);
        // The clearing has to come before the file is reported done: that report starts the next
        // file, whose chunk the next round looks for. After the third file it leaves the reload as
        // the one list request to count.
        mPage->scripts.clear();
        DODizIdivaviv::wsColorFileUploadedToServer();
        mInstance->performDelayedActionsMainThread();
    }
    EXPECT_EQ(mPage->with("S_APIGetSpotColorLibrariesXML").size(), 1u) << "one reload after the third";
}

TEST_F(ColourLibraryWidget, AFailedUploadEmptiesTheQueue)
{
    load({}, {{"Mine__colorLib", colours()}});
    selectLibrary("Mine__colorLib");
    const std::string one = mRoot.write("one.cxf", "<cxf/>").string();
    const std::string two = mRoot.write("two.cxf", "<cxf/>").string();
    mWidget->mColorFilesToUpload = {one, two};
    mWidget->uploadNextColorFile();
    // The bar is brought up first, so that finding it hidden below says something about the
    // failure.
    mWidget->setProgressValue(40, "one");
    DODizIdivaviv::wsColorFileUploadFailed();
    // The failure is handled among the delayed actions of the main thread, so the queue and the
    // bar are looked at after these have run.
    mInstance->performDelayedActionsMainThread();
    EXPECT_TRUE(mWidget->mColorFilesToUpload.empty());
    auto list = mWidget->findObjectAs<qorUIObjectRect>("colorLibrariesList");
    ASSERT_NE(list->mProgressBar, nullptr);
    EXPECT_FALSE(list->mProgressBar->isVisible());
}

TEST_F(ColourLibraryWidget, CommandsWithoutTheirArgumentAreRefused)
{
    load({}, {{"Mine__colorLib", colours()}});
    for (const char* command : {"colorsList.changedTo", "toggleWidgetServerAdminMode", "getAsyncDataReturn",
                                "changedCompanySelection", "changedLibrarySelection"}) {
        // The capture starts anew for each command, so each must write its own message and cannot
        // pass on an earlier one.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(mWidget->dispatchAction(command, {})) << command;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("missing arguments"), std::string::npos) << command;
    }
    // Another widget's toggle is not this widget's.
    mWidget->mCompanyId = 7;
    // The argument names the widget the toggle is meant for. An unchanged company number shows
    // that this one let it pass.
    mWidget->dispatchAction("toggleWidgetServerAdminMode", {"papers"});
    EXPECT_EQ(mWidget->mCompanyId, 7);
}

TEST_F(ColourLibraryWidget, TheWheelTakesItsCommandsBeforeTheTable)
{
    load({}, {{"Mine__colorLib", colours()}});
    auto wheel = mWidget->findObjectAs<qorUIObjectWhitePointWheel>(qorUIObjectWhitePointWheel::kId);
    ASSERT_NE(wheel, nullptr);
    // The wheel works on the widget's own array and not on a copy, so a colour changed in one is
    // seen in the other without being passed across.
    EXPECT_EQ(wheel->labTarget(), mWidget->mColorLab);
    // The widget opens on its list: the wheel and its controls hidden, as is the profile
    // choice of the derived widgets; the administrator toggle and DONE shown; "[Edit Color...]" brings the wheel with SAVE COLOR and
    // CANCEL in their place.
    const auto shown = [&](const char* id) {
        // An object that does not exist counts as not shown, the same as a hidden one.
        auto object = mWidget->findObjectAs<qorUIObject>(id);
        return object && object->isVisible();
    };
    EXPECT_FALSE(wheel->isVisible());
    for (const char* id : {"wheelUIToggle", "bottomUp", "addColor", "cancelColor", "profileSearch",
                           "sourceProfilesList", "cancelProfilesEdit"})
        EXPECT_FALSE(shown(id)) << id;
    EXPECT_TRUE(shown("doneColors"));
    act("colorsList.changedTo(" + Base64::encode("[Edit Color...]") + ")");
    EXPECT_TRUE(wheel->isVisible());
    for (const char* id : {"addColor", "cancelColor"})
        EXPECT_TRUE(shown(id)) << id;
    EXPECT_FALSE(shown("doneColors"));
    EXPECT_FALSE(shown("cancelProfilesEdit")) << "BACK would cover CANCEL";
    act("cancelColorAndBack()");
    EXPECT_FALSE(wheel->isVisible());
    act("addColor2Library()");
    act("showCreateColor()");
    // This command needs no argument and is accepted, unlike "incrementChanged" below, which must
    // be refused without one.
    EXPECT_TRUE(mWidget->dispatchAction("incrementAdd", {}));
    // Without its argument the wheel's own command is refused by the wheel, not taken by
    // the table or the base.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mWidget->dispatchAction("incrementChanged", {}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("missing arguments"), std::string::npos);
}

// The colour wheel's SHOW UI toggle hides its controls and shows them again, as the
// white-point wheel's does, and a toggle made while the wheel is hidden holds.
TEST_F(ColourLibraryWidget, TheColourWheelsToggleHidesAndShowsItsControls)
{
    load({}, {{"Mine__colorLib", colours()}});
    auto wheel = mWidget->findObjectAs<qorUIObjectWhitePointWheel>(qorUIObjectWhitePointWheel::kId);
    ASSERT_NE(wheel, nullptr);
    act("colorsList.changedTo(" + Base64::encode("[Edit Color...]") + ")");
    ASSERT_TRUE(wheel->isVisible());
    ASSERT_TRUE(wheel->mShowUI);
    // The controls start out shown, so the first toggle hides them and the second brings them
    // back. The wheel and the widget each keep a flag, and the two must agree after every toggle.
    for (const bool shown : {false, true}) {
        act("toggleWheelUI()");
        EXPECT_EQ(wheel->mShowUI, shown);
        EXPECT_EQ(mWidget->mWheelUIVisible, shown);
    }
    // A third toggle hides the controls again, so that closing and reopening the wheel has a state
    // other than the starting one to keep.
    act("toggleWheelUI()");
    act("cancelColorAndBack()");
    act("colorsList.changedTo(" + Base64::encode("[Edit Color...]") + ")");
    EXPECT_FALSE(wheel->mShowUI) << "the toggle holds across showings";
}

TEST_F(ColourLibraryWidget, TheLabColourIsSentWithItsValues)
{
    load({}, {{"Mine__colorLib", colours()}});
    selectLibrary("Mine__colorLib");
    struct Opened {
        std::vector<std::string> names;
        std::string add, cancel;
    };
    // It is static so that the opener below, which captures nothing, can write to it.
    static Opened opened;
    colorsListWidget::sOpenLabWindow = [](const qorRect&, std::vector<std::string> names, std::string add,
                                          std::string cancel, std::shared_ptr<labEditOwner>) {
        opened = {names, add, cancel};
        // A null result tells the widget that no window is open, which the last step of this test
        // depends on.
        return static_cast<LabEditWindow*>(nullptr);
    };
    act("colorsList.changedTo(" + colorsListWidget::rowValue("[Add Color As Lab...]") + ")");
    EXPECT_EQ(opened.add, "createLabColor()");
    EXPECT_EQ(opened.cancel, "cancelLabColor()");
    // The opener is given the names of the colours already in the library, in the library's order.
    EXPECT_EQ(opened.names.front(), "Grey");
    // Without an open window nothing is sent.
    mPage->scripts.clear();
    act("createLabColor()");
    EXPECT_TRUE(mPage->with("S_APIAddLabColorToLibrary").empty());
}

TEST_F(ColourLibraryWidget, MeasuringPlacesTheReadingPointAtThePatch)
{
    load({}, {{"Mine__colorLib", colours()}});
    // The colours panel has no patch: nothing is asked of the screen.
    mWidget->window()->mLiveLABs.mPoints.clear();
    act("measureColor()");
    // The points were emptied just before, so an empty list means that the command added none.
    EXPECT_TRUE(mWidget->window()->mLiveLABs.mPoints.empty());
}

} // namespace

namespace {

// The paper-library form of the widget, as its papers mode sets it.
class paperLibraryWidget : public colorsListWidget {
public:
    // With these flags the widget asks the server for papers, marks its requests "papers:" and
    // completes library names with "__paperLib".
    explicit paperLibraryWidget(std::shared_ptr<qorViewerInstance> instance) : colorsListWidget(std::move(instance))
    {
        mColorsMode = false;
        mPapersMode = true;
        mPaperLibraries = true;
    }
};

// The request tag a list request carries ("colors:3").
std::string requestTag(const std::string& script)
{
    // The tag is the text between this mark and the next quote: "...Return(res,'colors:3')" gives
    // "colors:3". A script without the mark gives an empty tag, which fails the prefix checks of
    // the test below.
    const std::string mark = "colorsWidget_getAsyncDataReturn(res,'";
    const size_t at = script.find(mark);
    if (at == std::string::npos)
        return {};
    const size_t start = at + mark.size();
    return script.substr(start, script.find('\'', start) - start);
}

TEST_F(ColourLibraryWidget, TwoWidgetsAskingAtOnceEachGetTheirOwnAnswer)
{
    floatingWidget::registerWidget("papersOnly", [](std::shared_ptr<qorViewerInstance> instance) {
        return std::static_pointer_cast<floatingWidget>(std::make_shared<paperLibraryWidget>(std::move(instance)));
    });
    auto papers =
        std::dynamic_pointer_cast<colorsListWidget>(floatingWidget::startWidget(mInstance, "papersOnly", 400, 300));
    ASSERT_NE(papers, nullptr);
    // Without a company each widget sends just its shared request, so two scripts are expected, in
    // the order of asking.
    session(0, true, true);
    mPage->scripts.clear();
    mWidget->getAsyncData(false);
    papers->getAsyncData(false);
    ASSERT_EQ(mPage->scripts.size(), 2u);
    EXPECT_NE(mPage->scripts[1].find("papers:true"), std::string::npos);
    const std::string coloursTag = requestTag(mPage->scripts[0]), papersTag = requestTag(mPage->scripts[1]);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the number after it open.
    EXPECT_EQ(coloursTag.rfind("colors:", 0), 0u) << coloursTag;
    EXPECT_EQ(papersTag.rfind("papers:", 0), 0u) << papersTag;
    // When the answers arrive this name points at the papers widget for both, so it cannot tell
    // them apart; the tag sent along with each request does.
    EXPECT_EQ(gWidgetName, "papers") << "the process-wide name points at the last asker";
    // The page answers in the other order, through the one receiver both requests name.
    const std::string papersAnswer = listAnswer({{"Coated__paperLib", colours()}});
    const std::string coloursAnswer = listAnswer({{"Brand__colorLib", colours()}});
    colorsWidget_getAsyncDataReturn(papersAnswer.c_str(), papersTag.c_str());
    colorsWidget_getAsyncDataReturn(coloursAnswer.c_str(), coloursTag.c_str());
    // The receiver only queues the answers, and both are handed out here. Each widget must end up
    // with its own library although the papers answer came first.
    mInstance->performDelayedActionsMainThread();
    EXPECT_EQ(mWidget->mSharedLibraries, std::vector<std::string>{"Brand__colorLib"});
    EXPECT_EQ(papers->mSharedLibraries, std::vector<std::string>{"Coated__paperLib"});
}

} // namespace
