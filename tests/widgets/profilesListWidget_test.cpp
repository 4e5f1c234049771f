// The profiles widget driven as the page drives it: answers queued as actions for
// "profiles", the panel built from the preferences answer, the rows of its list and of the
// combos it fills, the default icons, the context menu under each view, the upload queue
// against the upload chain's answers, and the company and server operations it sends.
#include "app/qorViewerInstance.h"
#include "foundation/Base64.h"
#include "foundation/OSXServices.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIInputField.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIProgressBar.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiActions.h"
#include "server/DODizIdivaviv.h"
#include "server/kxClientState.h"
#include "server/qorServerPrefs.h"
#include "server/qorServiceInstance.h"
#include "support/glTestSupport.h"
#include "support/recordingPage.h"
#include "support/testSupport.h"
#include "widgets/profilesListWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using lumivane_test::RecordingPage;
using lumivane_test::TempDir;

// The fingerprint that prefsAnswer() names as the CMYK default, as kRgbPrint is for RGB. A test
// makes a profile a default simply by giving it one of these two, since the widget compares
// fingerprints when the preferences answer arrives.
constexpr const char* kCmykPrint = "c0ffee00c0ffee00c0ffee00c0ffee00";
constexpr const char* kRgbPrint = "beef0000beef0000beef0000beef0000";

// Without a fingerprint the record gets "f" plus its id, so profile 4 has "f4". That keeps
// fingerprints distinct between ids and unequal to both default fingerprints, so such a profile
// does not become a default by accident.
std::shared_ptr<qorProfile> profile(int32_t id, const std::string& name, std::vector<int32_t> companies,
                                    const std::string& fingerprint = "")
{
    auto p = std::make_shared<qorProfile>();
    p->profileID = id;
    p->name = name;
    p->companies = std::move(companies);
    p->fingerprint = fingerprint.empty() ? "f" + std::to_string(id) : fingerprint;
    return p;
}

// Returns plain XML; build() does the Base64 step, because the action carries its argument
// encoded. The two parameters let a test choose which fingerprints become the defaults, or pass
// build() something else entirely.
std::string prefsAnswer(const std::string& cmyk = kCmykPrint, const std::string& rgb = kRgbPrint)
{
    return "<soap><xmlPrefs><defaultProfileName>CMYK</defaultProfileName><defaultProfileFingerprint>" + cmyk +
           "</defaultProfileFingerprint><defaultRGBProfileName>RGB</defaultRGBProfileName>"
           "<defaultRGBProfileFingerprint>" +
           rgb + "</defaultRGBProfileFingerprint></xmlPrefs></soap>";
}

// What a test compares of one list row. The defaulted equality lets whole vectors be compared, so
// order and count are checked along with the contents.
struct Row {
    std::string text, data, tag;
    bool operator==(const Row&) const = default;
};

// Lets the test framework print a mismatch as {text|data|tag} instead of raw bytes. It has to stay
// in the namespace of Row, because the framework finds it through argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << "{" << row.text << "|" << row.data << "|" << row.tag << "}";
}

class ProfilesWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nothing below works without a GL context. TearDown still runs after a skip, which is why
        // it tests mWidget before touching it.
        if (!mContext.ok())
            LUMIVANE_SKIP_UNLESS_CI() << mContext.error();
        unsetenv("DISPLAY");
        // The folder variables are redirected into the temporary root before the instance is
        // created, so whatever it reads or writes through them belongs to this test alone.
        mRoot.pointFolders({"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "LUMIVANE_SHARED_DIR", "HOME"}, true);
        qorViewerInstance::sResourcesFolder = (lumivane_test::binDir().parent_path() / "resources").string();
        mSavedVersion = DODizIdivaviv::mServerVersion;
        DODizIdivaviv::mServerVersion = "7B211";
        // Company 5 is the logged-in user's company throughout unless a test says otherwise. It is
        // also the company the widget returns to when the administrator toggle is switched off.
        session(5, false, false);
        mInstance = qorViewerInstance::createInstance("Viewer");
        profilesListWidget::installInHost();
        // Must be replaced before startWidget() below. With an empty function the start sends no
        // linked calls, so a test decides which answers arrive and when; TearDown puts the real
        // function back.
        floatingWidget::sStartLinkedCalls = [](const std::shared_ptr<floatingWidget>&) {};
        mPage = std::make_shared<RecordingPage>();
        // Programs meant for the page are recorded in mPage->scripts from here on, which is what
        // sent() searches. It is set before the widget starts so that nothing is run without a
        // page.
        DODizIdivaviv::vi = mPage;
        mAlerts.clear();
        mSavedAlerts = OSXServices::setAlertPresenter(
            [this](const std::string&, const std::string& message, const std::vector<std::string>& buttons) {
                mAlerts.push_back(message);
                // Buttons are "No" then "Yes" for a question.
                const auto yes = std::find(buttons.begin(), buttons.end(), "Yes");
                // The presenter returns the index of the pressed button. With {"No", "Yes"} and
                // mSayYes set that is 1; with mSayYes clear, or for an alert that has no "Yes", it
                // is 0.
                return mSayYes && yes != buttons.end() ? static_cast<int>(yes - buttons.begin()) : 0;
            });
        // Stands in for the file panel: the files in mPicked are the user's choice, and an empty
        // mPicked is reported as a cancelled panel through the false result.
        mSavedPanel = OSXServices::setOpenPanelPresenter(
            [this](const std::vector<std::string>&, bool, bool, std::vector<std::string>& items) {
                items = mPicked;
                return !mPicked.empty();
            });
        // startWidget() returns the base type, so the cast also proves that "profiles" was
        // registered by installInHost(). A null here ends the set-up, as the helpers below use
        // mWidget unchecked.
        mWidget =
            std::dynamic_pointer_cast<profilesListWidget>(floatingWidget::startWidget(mInstance, "profiles", 300, 300));
        ASSERT_NE(mWidget, nullptr);
    }

    void TearDown() override
    {
        // The widget is ended only if it still has a layer master that is not closing already, so
        // a test that closed it does not cause a second end. The pointer is then dropped before
        // the instance is deleted.
        if (mWidget && mWidget->layerMaster() && !mWidget->layerMaster()->mClosing)
            mWidget->term();
        mWidget.reset();
        qorViewerInstance::deleteInstanceById("Viewer");
        DODizIdivaviv::vi.reset();
        DODizIdivaviv::mServerVersion = mSavedVersion;
        floatingWidget::sStartLinkedCalls = &DODizIdivaviv::startLinkedCalls;
        OSXServices::setAlertPresenter(mSavedAlerts);
        OSXServices::setOpenPanelPresenter(mSavedPanel);
        session(0, false, false);
    }

    // The client state is global to the process, so a test that changes it affects later ones
    // unless it is reset; TearDown does so with company 0 and no rights.
    static void session(int company, bool serverAdmin, bool companyAdmin)
    {
        kxGetClientState().setLoggedInUserCompany(company);
        kxGetClientState().setServerAdministrator(serverAdmin);
        kxGetClientState().setCompanyAdministrator(companyAdmin);
    }

    // Queues the action and drains the queue at once, so its effects can be checked on the next
    // line. Follow-up work that an action queues for a later pass needs another
    // performDelayedActionsMainThread(), as serverTakes() shows.
    void act(const std::string& action)
    {
        mInstance->addDelayedAction(action, "profiles");
        mInstance->performDelayedActionsMainThread();
    }

    // The panel as the preferences answer builds it, over these profiles.
    void build(const std::vector<std::shared_ptr<qorProfile>>& profiles, int32_t company, bool adminView,
               const std::string& prefs = prefsAnswer())
    {
        // Company, view and profiles are set before the answer is handled, since handling it is
        // what builds the panel and fills its rows from them. The assertion at the end leaves only
        // this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
        mWidget->mCompanyId = company;
        mWidget->mServerAdminMode = adminView;
        mWidget->setProfiles(profiles);
        act("getAsyncServerPrefsDataReturn(" + Base64::encode(prefs) + ")");
        ASSERT_NE(list(), nullptr);
    }

    // Null until the panel has been built. rows(), row() and select() dereference the result
    // without a check, so build() has to come first.
    std::shared_ptr<qorUIObjectListView> list() const
    {
        auto group = mWidget->group();
        return group ? group->findUIObjectAs<qorUIObjectListView>("sourceProfilesList") : nullptr;
    }

    std::vector<Row> rows() const
    {
        std::vector<Row> out;
        // A separator is reported with the tag "separator" in place of its colour tag, so it can
        // be told from an ordinary row whose text and data are empty.
        for (const auto& item : list()->mItems)
            out.push_back({item->getText(), item->getData(), item->isSeparation() ? "separator" : item->colorTag()});
        return out;
    }

    // Returns the first row with this data, or null. The separator's data is empty, so row("")
    // finds it; the context menu test selects it that way.
    std::shared_ptr<qorUIObjectListItem> row(const std::string& data) const
    {
        for (const auto& item : list()->mItems)
            if (item->getData() == data)
                return item;
        return nullptr;
    }

    // Exactly these rows selected, by their data.
    void select(std::initializer_list<const char*> data)
    {
        list()->unselectAll();
        // Data without a row is skipped silently, so a profile that the company filter hides is
        // simply not selected. The order of the arguments has no effect on the order of the
        // selection, which follows the list.
        for (const char* d : data)
            if (auto item = row(d))
                item->setSelected(true);
    }

    // The programs run in the page since the last call that name the operation.
    std::vector<std::string> sent(const std::string& operation)
    {
        // Looks through everything in mPage->scripts and removes nothing, so a test that counts a
        // second time clears the scripts first. The "({" after the name keeps one operation from
        // matching another that merely starts with the same name.
        std::vector<std::string> found;
        for (const auto& script : mPage->scripts)
            if (script.find("proxy." + operation + "({") != std::string::npos)
                found.push_back(script);
        return found;
    }
    // Whether the program passes the text as a quoted argument.
    static bool passes(const std::string& script, const std::string& text)
    {
        // The quotes on both sides make this a test of the whole argument: "2" is not found in
        // '2,4', so an id list must match completely and in order.
        return script.find("'" + text + "'") != std::string::npos ||
               script.find("\"" + text + "\"") != std::string::npos;
    }

    // Gives the click actions of the menu's rectangles in their order, leaving out those without
    // an action. No menu and a menu without entries both come back empty.
    std::vector<std::string> menu() const
    {
        std::vector<std::string> out;
        auto layer = mWidget->ui();
        auto group = layer ? layer->mContextMenuGroup : nullptr;
        if (!group)
            return out;
        for (const auto& object : group->objects())
            if (auto rect = std::dynamic_pointer_cast<qorUIObjectRect>(object))
                if (!rect->mOnClick.empty())
                    out.push_back(rect->mOnClick);
        return out;
    }

    void openMenuAt(int x, int y)
    {
        // An earlier menu is closed first; otherwise, when the widget refuses to open a new one,
        // menu() would report the old entries. The fixed list rectangle makes the outcome depend
        // on the given point and not on the panel's layout.
        mWidget->closeContextMenu();
        list()->setDynamicRect({0, 0, 400, 500}, false);
        mWidget->createContextMenu(x, y);
    }

    // Declared first so that it is destroyed last: members go in reverse order, and the objects
    // below may hold GL resources that need the context.
    lumivane_test::EglOffscreenContext mContext{64, 64};
    TempDir mRoot;
    std::string mSavedVersion;
    std::shared_ptr<qorViewerInstance> mInstance;
    std::shared_ptr<RecordingPage> mPage;
    std::shared_ptr<profilesListWidget> mWidget;
    OSXServices::AlertPresenter mSavedAlerts;
    OSXServices::OpenPanelPresenter mSavedPanel;
    std::vector<std::string> mAlerts;
    bool mSayYes = false;
    std::vector<std::string> mPicked;
};

// ---- rows ----

TEST_F(ProfilesWidget, RowsFollowTheCompanyFilterTheModeAndTheUploadedBatch)
{
    // In the list of company 5, "Assigned" appears because its companies include 5 and
    // "ServerWide" because its only company is 0. "WithZero" does not: a 0 beside another company
    // does not make a profile server-wide. "DefaultCMYK" belongs to company 3 alone but is listed
    // because it is a default.
    const std::vector<std::shared_ptr<qorProfile>> profiles = {
        profile(1, "Assigned", {3, 5}), profile(2, "ServerWide", {0}), profile(3, "WithZero", {0, 3}),
        profile(4, "Nobody", {}), profile(5, "DefaultCMYK", {3}, kCmykPrint)};
    ASSERT_NO_FATAL_FAILURE(build(profiles, 5, false));

    const Row separator{"", "", "separator"};
    const Row choose{"[Choose Profile...]", "[Choose Profile...]", "Grey"};
    const auto p = [](const char* name, const char* id) { return Row{name, id, "Grey"}; };
    struct Case {
        const char* name;
        bool comboMode;
        bool withNone;
        bool empty;
        std::vector<Row> expected;
    };
    const Case cases[] = {
        {"list of company 5",
         false,
         false,
         false,
         {p("Assigned", "1"), p("ServerWide", "2"), p("DefaultCMYK", "5"), separator, choose}},
        {"combo lists every profile",
         true,
         false,
         false,
         {p("Assigned", "1"), p("ServerWide", "2"), p("WithZero", "3"), p("Nobody", "4"), p("DefaultCMYK", "5"),
          separator, choose}},
        {"None first",
         true,
         true,
         false,
         {{"None", "None", ""},
          p("Assigned", "1"),
          p("ServerWide", "2"),
          p("WithZero", "3"),
          p("Nobody", "4"),
          p("DefaultCMYK", "5"),
          separator,
          choose}},
        {"no profiles", false, false, true, {separator, choose}},
    };
    // The cases refill the same list, so they also show that updateListView() replaces the earlier
    // rows instead of adding to them. Even without profiles the separator and the Choose row
    // remain.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mWidget->setProfiles(c.empty ? std::vector<std::shared_ptr<qorProfile>>{} : profiles);
        mWidget->updateListView(list(), 0, 20, c.comboMode, c.withNone);
        EXPECT_EQ(rows(), c.expected);
    }

    // A row that arrived in this batch takes the Choose row's mark.
    uiActions::saveColorSortingForList("sourceProfilesList", {"[Choose Profile...]"}, {"colorTag:Red"});
    // The last case left the widget without profiles, so they are set again before the batch is
    // simulated. Only id 1 counts as uploaded; row 2 is the control that must not take the mark.
    mWidget->setProfiles(profiles);
    mWidget->mUploadedProfileIds = {1};
    mWidget->doUpdate();
    ASSERT_NE(row("1"), nullptr);
    const std::string chooseTag = row("[Choose Profile...]")->colorTag();
    EXPECT_NE(chooseTag.find("Red"), std::string::npos) << chooseTag;
    EXPECT_EQ(row("1")->colorTag(), chooseTag);
    EXPECT_NE(row("2")->colorTag(), chooseTag);
}

TEST_F(ProfilesWidget, TheCombosOfOtherPanelsSelectTheGivenProfile)
{
    // Neither profile applies to company 5: one belongs to 9, the other to none. Selecting id 2
    // below therefore also shows that updateCombo() offers profiles the company's list would leave
    // out. The companies combo serves merely as a combo at hand.
    ASSERT_NO_FATAL_FAILURE(build({profile(1, "A", {9}), profile(2, "B", {})}, 5, false));
    auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(mWidget->group()->findUIObject("companiesCombo"));
    ASSERT_NE(combo, nullptr);
    mWidget->updateCombo(combo, 2, 20, true);
    ASSERT_NE(combo->getSelectedItem(), nullptr);
    EXPECT_EQ(combo->getSelectedItem()->getData(), "2");
    // An id the widget does not hold leaves the first row chosen.
    mWidget->updateCombo(combo, 77, 20, true);
    EXPECT_EQ(combo->getSelectedItem()->getData(), "None");
}

// ---- icons ----

TEST_F(ProfilesWidget, EachRowShowsTheIconOfItsDefaultsOrItsReadOnlyMark)
{
    // The icon's x is kept as text because the layout takes an expression relative to the right
    // edge. The last case sets the precedence: a server-wide profile that is also a default shows
    // the default's icon, not the read-only mark.
    struct Case {
        const char* name;
        std::vector<int32_t> companies;
        const char* fingerprint;
        const char* icon; // nullptr: none
        const char* x;
    };
    const Case cases[] = {
        {"server-wide", {0}, "a1", "toolbar/readonly.png", "100%-36"},
        {"assigned", {5}, "a2", nullptr, ""},
        {"default CMYK and RGB", {5}, "both", "toolbar/colors_cmyk_rgb.png", "100%-146"},
        {"default RGB", {5}, kRgbPrint, "toolbar/colors_rgb.png", "100%-68"},
        {"server-wide default CMYK", {0}, kCmykPrint, "toolbar/colors_cmyk.png", "100%-84"},
    };
    std::vector<std::shared_ptr<qorProfile>> profiles;
    int32_t id = 1;
    // Ids are given in table order from 1, so the case at index i is the row with data i + 1,
    // which the loop below relies on.
    for (const Case& c : cases)
        profiles.push_back(profile(id++, c.name, c.companies, c.fingerprint));
    ASSERT_NO_FATAL_FAILURE(build(profiles, 5, false, prefsAnswer(kCmykPrint, kRgbPrint)));
    // One profile that is both defaults.
    mWidget->getProfileByID(3)->defaultCMYK = true;
    // A single fingerprint cannot equal both of the different defaults in the answer, so the two
    // flags are set by hand. The refresh then redraws the icons from the flags.
    mWidget->getProfileByID(3)->defaultRGB = true;
    mWidget->refreshDefaultsInItems(-1, -1);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        auto item = row(std::to_string(i + 1));
        ASSERT_NE(item, nullptr);
        if (!c.icon) {
            EXPECT_FALSE(item->hasIcon());
            continue;
        }
        ASSERT_TRUE(item->hasIcon());
        EXPECT_EQ(item->mIcon->mSource, c.icon);
        EXPECT_EQ(item->mIcon->box()->mX, c.x);
    }

    // (-1, -1) keeps the flags; a new CMYK default moves the icon and keeps RGB.
    EXPECT_TRUE(mWidget->getProfileByID(3)->defaultCMYK);
    // Profile 2 becomes the CMYK default, so 3 drops from the combined icon to the RGB one.
    // Profile 5, CMYK default until now through its fingerprint, loses the flag too and falls back
    // to the read-only mark because it is server-wide.
    mWidget->refreshDefaultsInItems(2, -1);
    EXPECT_FALSE(mWidget->getProfileByID(3)->defaultCMYK);
    EXPECT_TRUE(mWidget->getProfileByID(3)->defaultRGB);
    EXPECT_EQ(row("3")->mIcon->mSource, "toolbar/colors_rgb.png");
    EXPECT_EQ(row("2")->mIcon->mSource, "toolbar/colors_cmyk.png");
    EXPECT_EQ(row("1")->mIcon->mSource, "toolbar/readonly.png");
    EXPECT_EQ(row("5")->mIcon->mSource, "toolbar/readonly.png") << "server-wide, no longer a default";
}

TEST_F(ProfilesWidget, ACompanyChangeRecoloursTheRowsOnly)
{
    // A server administrator's view lists every company's profiles.
    session(5, true, false);
    ASSERT_NO_FATAL_FAILURE(
        build({profile(1, "Mine", {5}), profile(2, "Other", {7}), profile(3, "All", {0})}, 5, true));
    // Only the first colour component is looked at: exactly 1 counts as white, the colour of a row
    // that applies to the chosen company.
    const auto white = [this](const char* data) { return row(data)->mTextField->mColor.x == 1.0f; };
    // For company 7, row 2 matches directly and row 3 through its company 0, while row 1 belongs
    // to 5 and is dimmed along with the Choose row. No row disappears. Company 0 below stands for
    // no particular company and turns the four rows white.
    mWidget->changedCompanySelection(7);
    EXPECT_FALSE(white("1"));
    EXPECT_TRUE(white("2"));
    EXPECT_TRUE(white("3"));
    EXPECT_FALSE(white("[Choose Profile...]"));
    act("changedCompanySelection(0)");
    EXPECT_EQ(mWidget->mCompanyId, 0);
    for (const char* data : {"1", "2", "3", "[Choose Profile...]"})
        EXPECT_TRUE(white(data)) << data;
}

// ---- context menu ----

TEST_F(ProfilesWidget, TheContextMenuOffersWhatTheSelectionViewAndServerAllow)
{
    // A server administrator's view lists every company's profiles.
    session(5, true, false);
    ASSERT_NO_FATAL_FAILURE(build({profile(1, "ServerWide", {0}), profile(2, "Nobody", {}), profile(3, "Assigned", {5}),
                                   profile(4, "Other", {7})},
                                  5, true));
    const std::string assign = "assignSelectedProfilesToCompany()";
    const std::string unassign = "unAssignSelectedProfilesFromCompany()";
    const std::string remove = "removeSelectedProfilesFromServer()";
    const std::string cmyk = "setDefaultCMYKProfile()";
    const std::string rgb = "setDefaultRGBProfile()";
    using Entries = std::vector<std::string>;
    struct Case {
        const char* row;
        bool adminView;
        int32_t company;
        const char* version;
        Entries expected;
    };
    // A server-wide profile offers only the defaults. Otherwise the administrator's view offers
    // assigning when the company is missing from the record and unassigning when it is present,
    // but neither for company 0. Removal with company 5 needs 7B211, while with company 0 it is
    // offered under 7B210 too. The user's view offers unassigning alone.
    const Case cases[] = {
        {"1", true, 5, "7B211", {cmyk, rgb}},
        {"2", true, 5, "7B211", {assign, remove, cmyk, rgb}},
        {"3", true, 5, "7B211", {unassign, remove, cmyk, rgb}},
        {"4", true, 5, "7B211", {assign, remove, cmyk, rgb}},
        {"4", true, 5, "7B210", {assign, cmyk, rgb}},
        {"4", true, 0, "7B210", {remove, cmyk, rgb}},
        {"4", true, 0, "7B211", {remove, cmyk, rgb}},
        {"3", false, 5, "7B211", {unassign}},
        {"2", false, 5, "7B210", {}},
        {"1", false, 0, "7B211", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("row ") + c.row + (c.adminView ? " admin" : " user") + " company " +
                     std::to_string(c.company) + " " + c.version);
        // View, company and version are changed directly, without rebuilding the rows. The rows of
        // the administrator's view thus stay available to the user cases, which test the menu's
        // own rules and not the list's filter.
        mWidget->mServerAdminMode = c.adminView;
        mWidget->mCompanyId = c.company;
        DODizIdivaviv::mServerVersion = c.version;
        select({c.row});
        openMenuAt(10, 10);
        EXPECT_EQ(menu(), c.expected);
    }

    mWidget->mServerAdminMode = true;
    mWidget->mCompanyId = 5;
    DODizIdivaviv::mServerVersion = "7B211";
    // Row 3 is assigned to company 5 and row 4 is not, so one selection offers both directions: an
    // entry appears as soon as one selected row calls for it.
    select({"3", "4"});
    openMenuAt(10, 10);
    EXPECT_EQ(menu(), (Entries{assign, unassign, remove})) << "two rows: no default entries";

    openMenuAt(600, 10);
    EXPECT_EQ(menu(), Entries{}) << "outside the list";
    openMenuAt(500, 10);
    EXPECT_EQ(menu(), Entries{}) << "the list's right edge is outside";

    auto combo = mWidget->group()->findUIObjectAs<qorUIObjectComboBox>("companiesCombo");
    ASSERT_NE(combo, nullptr);
    // The point (10, 10) now lies in both the list and the open combo, and the combo has to win.
    // It is closed again before the check so that the next menu can open over the list.
    combo->mOpen = true;
    combo->setDynamicRect({0, 0, 300, 500}, false);
    openMenuAt(10, 10);
    combo->mOpen = false;
    EXPECT_EQ(menu(), Entries{}) << "inside the open companies combo";

    // The separator alone still offers removal from the company, which sends nothing.
    mWidget->mServerAdminMode = false;
    select({""});
    openMenuAt(10, 10);
    EXPECT_EQ(menu(), Entries{unassign});
    mPage->scripts.clear();
    act(unassign);
    EXPECT_TRUE(sent("S_APIUnAssignProfilesFromCompany").empty());
}

// ---- operations ----

TEST_F(ProfilesWidget, CompanyOperationsChangeTheLocalRecordsAndSendTheIds)
{
    ASSERT_NO_FATAL_FAILURE(build({profile(1, "ServerWide", {0}), profile(2, "Nobody", {}), profile(3, "Assigned", {5}),
                                   profile(4, "Other", {7})},
                                  0, true));
    // Company 0: no assignment, no unassignment; removal still works.
    select({"2", "3"});
    act("assignSelectedProfilesToCompany()");
    act("unAssignSelectedProfilesFromCompany()");
    EXPECT_TRUE(sent("S_APIAssignProfiles2Company").empty());
    EXPECT_TRUE(sent("S_APIUnAssignProfilesFromCompany").empty());

    // Of the selected 1, 2 and 4, only 2 and 4 are sent, as the server-wide profile already
    // applies everywhere. The local records change without waiting for an answer, and the new
    // company goes at the end: {7} becomes {7, 5}.
    mWidget->mCompanyId = 5;
    select({"1", "2", "4"});
    act("assignSelectedProfilesToCompany()");
    ASSERT_EQ(sent("S_APIAssignProfiles2Company").size(), 1u);
    EXPECT_TRUE(passes(sent("S_APIAssignProfiles2Company")[0], "2,4"));
    EXPECT_EQ(mWidget->getProfileByID(2)->companies, (std::vector<int32_t>{5}));
    EXPECT_EQ(mWidget->getProfileByID(4)->companies, (std::vector<int32_t>{7, 5}));
    EXPECT_EQ(mWidget->getProfileByID(1)->companies, (std::vector<int32_t>{0})) << "server-wide stays";

    // Unassigning a profile that is not assigned still sends its id.
    mPage->scripts.clear();
    mWidget->getProfileByID(2)->companies.clear();
    select({"2"});
    act("unAssignSelectedProfilesFromCompany()");
    ASSERT_EQ(sent("S_APIUnAssignProfilesFromCompany").size(), 1u);
    EXPECT_TRUE(passes(sent("S_APIUnAssignProfilesFromCompany")[0], "2"));
}

TEST_F(ProfilesWidget, RemovalFromTheServerIsSentOnlyAfterYes)
{
    ASSERT_NO_FATAL_FAILURE(build({profile(1, "ServerWide", {0}), profile(2, "B", {5}), profile(3, "C", {})}, 0, true));
    // Three rows are selected but the question counts 2, because the server-wide profile is left
    // out before the user is asked. The same selection serves the second attempt, since answering
    // No leaves it as it was.
    select({"1", "2", "3"});
    mSayYes = false;
    act("removeSelectedProfilesFromServer()");
    ASSERT_EQ(mAlerts.size(), 1u);
    EXPECT_EQ(mAlerts[0], "Remove 2 profile(s) from the server?");
    EXPECT_TRUE(sent("S_APIRemoveSelectedProfilesFromServer").empty());
    EXPECT_NE(mWidget->getProfileByID(2), nullptr) << "No keeps the profiles";

    mSayYes = true;
    // After Yes the local records go as soon as the request is sent. The rows are checked only
    // after the return action, which is the point at which they must follow.
    act("removeSelectedProfilesFromServer()");
    ASSERT_EQ(sent("S_APIRemoveSelectedProfilesFromServer").size(), 1u);
    EXPECT_TRUE(passes(sent("S_APIRemoveSelectedProfilesFromServer")[0], "2,3"));
    EXPECT_EQ(mWidget->getProfileByID(2), nullptr);
    EXPECT_EQ(mWidget->getProfileByID(3), nullptr);
    act("removeSelectedProfilesFromServerReturn()");
    for (const Row& r : rows())
        EXPECT_TRUE(r.data != "2" && r.data != "3") << r;
}

TEST_F(ProfilesWidget, SettingADefaultUsesTheFirstSelectedRowAndWritesThePreferences)
{
    // A server administrator's view lists every company's profiles.
    session(5, true, false);
    ASSERT_NO_FATAL_FAILURE(build({profile(1, "First", {5}, "aaaa"), profile(2, "Second", {7}, "bbbb")}, 5, true));
    // The widget needs the company list here: a new default is assigned to the companies it knows.
    // Profile 1 has 5 already and gains 7, giving {5, 7} without a duplicate.
    mWidget->setCompanies(
        {std::make_shared<qorCompany>(qorCompany{"Five", 5}), std::make_shared<qorCompany>(qorCompany{"Seven", 7})});
    // Passed in reverse on purpose. "First" means first in the list, so profile 1 becomes the
    // default although 2 was selected earlier.
    select({"2", "1"});
    act("setDefaultRGBProfile()");
    EXPECT_TRUE(mWidget->getProfileByID(1)->defaultRGB);
    EXPECT_FALSE(mWidget->getProfileByID(2)->defaultRGB);
    EXPECT_EQ(mWidget->getProfileByID(1)->companies, (std::vector<int32_t>{5, 7}));
    // The two pending lists run in parallel: the value at an index belongs to the tag at the same
    // index, so they have to be filled in the same order.
    EXPECT_EQ(DODizIdivaviv::mPendingTags,
              (std::vector<std::string>{"defaultRGBProfileName", "defaultRGBProfileFingerprint"}));
    EXPECT_EQ(DODizIdivaviv::mPendingTagsData, (std::vector<std::string>{"First", "aaaa"}));
    // The preferences the server sends back are written with the two values.
    mPage->scripts.clear();
    // The given preferences hold an old name and no fingerprint element at all. The name must be
    // replaced and the fingerprint must still appear, so a tag missing from the server's answer
    // does not lose its value.
    const std::string written = DODizIdivaviv::wsUpdateServerInjectPhase(
        "<xmlPrefs><defaultRGBProfileName>x</defaultRGBProfileName></xmlPrefs>", true);
    EXPECT_NE(written.find("<defaultRGBProfileName>First</defaultRGBProfileName>"), std::string::npos) << written;
    EXPECT_NE(written.find("aaaa"), std::string::npos) << written;
}

// ---- the search field and the administrator toggle ----

TEST_F(ProfilesWidget, TheSearchFiltersTheRowsAndTheToggleReloadsTheAdministratorView)
{
    // Both kinds of administrator: the toggle is on the panel.
    session(5, true, true);
    ASSERT_NO_FATAL_FAILURE(build({profile(1, "Sheetfed Coated", {5}), profile(2, "Newsprint", {5})}, 5, false));

    // The filter is applied when the filtered list is built, so it is rebuilt before every count
    // here. The full count is taken now and not written as a number, because it includes the rows
    // that are not profiles.
    list()->buildFilteredList();
    const int everyRow = list()->shownItemCount();
    // The search text travels as Base64. Lower-case "coated" must find "Sheetfed Coated", so case
    // is ignored, and the separator and the Choose row are filtered out along with "Newsprint".
    act("profileSearch(" + Base64::encode("coated") + ")");
    auto field = std::dynamic_pointer_cast<qorUIObjectRect>(mWidget->group()->findUIObject("profileSearch"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->getTextField(0), nullptr);
    EXPECT_EQ(field->getTextField(0)->text(), "coated");
    list()->buildFilteredList();
    std::vector<std::string> shown;
    for (int i = 0; i < list()->shownItemCount(); ++i)
        shown.push_back(list()->getItem(i)->getText());
    EXPECT_EQ(shown, std::vector<std::string>{"Sheetfed Coated"});
    // Erased to nothing, the field's action comes without an argument: every row again.
    act(qorUIInputField::insertText("profileSearch(?*)", ""));
    list()->buildFilteredList();
    EXPECT_EQ(list()->shownItemCount(), everyRow);
    EXPECT_EQ(field->getTextField(0)->text(), "");

    auto toggle = std::dynamic_pointer_cast<qorUIObjectButton>(mWidget->group()->findUIObject("serverAdminModeToggle"));
    ASSERT_NE(toggle, nullptr);
    // The action carries only the widget's name; the new state is read from the button. It
    // therefore has to be switched before the action is sent, as a click would do.
    toggle->setSelected(true);
    struct Case {
        const char* action;
        bool adminView;
        int32_t company;
        size_t queries; // profile list queries sent
    };
    // The order matters: the first case must leave view and company untouched, and the second then
    // starts from that state. Entering the administrator's view sets company 0 and asks for the
    // profiles again with one query.
    const Case cases[] = {
        {"toggleWidgetServerAdminMode(colors)", false, 5, 0}, // another widget's toggle
        {"toggleWidgetServerAdminMode(profiles)", true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        mPage->scripts.clear();
        act(c.action);
        EXPECT_EQ(mWidget->mServerAdminMode, c.adminView);
        EXPECT_EQ(mWidget->mCompanyId, c.company);
        EXPECT_EQ(sent("S_APIGetFavoriteProfilesXML").size(), c.queries);
    }
    // Off again: the user's own company.
    toggle->setSelected(false);
    act("toggleWidgetServerAdminMode(profiles)");
    EXPECT_FALSE(mWidget->mServerAdminMode);
    EXPECT_EQ(mWidget->mCompanyId, 5);
}

// ---- answers ----

TEST_F(ProfilesWidget, AnswersThatDoNotReadGiveEmptyListsAndCommandsNeedTheirArgument)
{
    // The preferences answer without its element still builds and shows the panel.
    ASSERT_NO_FATAL_FAILURE(build({profile(1, "A", {5})}, 5, false, "<html>Internal Server Error</html>"));
    EXPECT_TRUE(mWidget->isShown());
    EXPECT_EQ(mWidget->windowTitle(), "Profiles List");

    const std::string profilesXml = "<root><profiles><profile ProfileID=\"9\" Name=\"Nine\" Fingerprint=\"ff\" "
                                    "Favorite=\"true\" companies=\"3,5\"/></profiles></root>";
    mWidget->mAsyncRequest = false;
    // The profile list is encoded twice, unlike the preferences and the companies, which are
    // encoded once. Encoding it only once here would not give the widget readable XML.
    act("getAsyncDataReturn(" + Base64::encode(Base64::encode(profilesXml)) + ")");
    ASSERT_EQ(mWidget->mProfiles.size(), 1u);
    EXPECT_EQ(mWidget->mProfiles[0].companies, (std::vector<int32_t>{3, 5}));
    EXPECT_NE(row("9"), nullptr) << "the rows follow the new list";
    // An unreadable answer empties the list; profile 9 from the previous answer is not kept. The
    // companies behave the same way below.
    act("getAsyncDataReturn(" + Base64::encode(Base64::encode("not xml <<<")) + ")");
    EXPECT_TRUE(mWidget->mProfiles.empty());

    act("getAsyncCompaniesXmlReturn(" +
        Base64::encode("<Envelope><Body><multiRef><id>1</id><name>Studio</name></multiRef></Body></Envelope>") + ")");
    ASSERT_EQ(mWidget->mCompanies.size(), 1u);
    EXPECT_EQ(mWidget->mCompanies[0].name, "Studio");
    act("getAsyncCompaniesXmlReturn(" + Base64::encode("<<<") + ")");
    EXPECT_TRUE(mWidget->mCompanies.empty());

    // Calls dispatchAction() directly because act() gives no result back. Both signs are needed:
    // false for a command not handled, and the message on the error stream. Each capture is closed
    // before the next begins, as only one may be active.
    for (const char* command : {"getAsyncDataReturn", "getAsyncServerPrefsDataReturn", "getAsyncCompaniesXmlReturn",
                                "changedCompanySelection"}) {
        testing::internal::CaptureStderr();
        const bool handled = mWidget->dispatchAction(command, {});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(handled) << command;
        EXPECT_NE(err.find("missing arguments"), std::string::npos) << command;
    }
}

// ---- uploads ----

class ProfileUploads : public ProfilesWidget {
protected:
    void SetUp() override
    {
        ProfilesWidget::SetUp();
        // A skip or a failed assertion in the base set-up returns only from that function, so
        // without this check the code would go on with a null mWidget.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(build({profile(1, "Held", {5}, "held")}, 5, false));
        // Real files with differing contents. Their order in mPicked is the order of upload, which
        // the tests rely on when they expect "web.icc" to be second.
        for (const char* name : {"sheetfed", "web", "news"})
            mPicked.push_back(mRoot.write(std::string(name) + ".icc", std::string("icc ") + name).string());
    }
    // The server's answers to the upload of the file in flight: a new record with that id,
    // or the id of the profile the server holds already.
    void serverTakes(int32_t id, bool known = false)
    {
        if (known) {
            DODizIdivaviv::wsGetProfileIDFromMD5Returned(id);
        } else {
            // A new file takes three answers in this order: id 0 for a fingerprint the server does
            // not know, the id of the created record, then success for the chunk. A file the
            // server already holds is finished by the first answer alone.
            DODizIdivaviv::wsGetProfileIDFromMD5Returned(0);
            DODizIdivaviv::wsAddProfileRecordReturned(id);
            DODizIdivaviv::wsProfileChunkUploadedToServer(0);
        }
        // The next file goes on the next main-loop pass.
        mInstance->performDelayedActionsMainThread();
    }
    bool cancelEnabled() { return mWidget->group()->findUIObject("cancelProfileUpload")->isEnabled(); }
};

TEST_F(ProfileUploads, ABatchShowsItsProgressTextsAndIsAssignedAtTheEnd)
{
    struct Case {
        size_t files;
        std::vector<std::string> texts;
    };
    // A single file is shown by its name without the extension; from several on, its position and
    // the total are added.
    const Case cases[] = {{1, {"sheetfed"}}, {3, {"sheetfed (1 Of 3)", "web (2 Of 3)", "news (3 Of 3)"}}};
    int32_t id = 40;
    // Each case shortens mPicked, so the full list is kept aside and the second case can take
    // three files again.
    const std::vector<std::string> all = mPicked;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        mPicked.assign(all.begin(), all.begin() + static_cast<long>(c.files));
        mPage->scripts.clear();
        // Choosing the Choose row opens the file panel and starts the first upload, so its text is
        // set when the loop begins.
        act("sourceProfilesList.changedTo([Choose Profile...])");
        std::vector<std::string> texts, ids;
        for (size_t i = 0; i < c.files; ++i) {
            // Read before the answer, since serverTakes() moves on to the next file and replaces
            // the text. With id starting at 40 the first batch gets 41 and the second 42, 43 and
            // 44, which must be assigned in one call as "42,43,44".
            texts.push_back(mWidget->mUploadingProfile);
            EXPECT_TRUE(cancelEnabled());
            ids.push_back(std::to_string(++id));
            serverTakes(id);
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_FALSE(cancelEnabled());
        EXPECT_TRUE(mWidget->done());
        const auto assigned = sent("S_APIAssignProfiles2Company");
        ASSERT_EQ(assigned.size(), 1u);
        std::string joined;
        for (const auto& i : ids)
            joined += (joined.empty() ? "" : ",") + i;
        EXPECT_TRUE(passes(assigned[0], joined)) << assigned[0];
        EXPECT_NE(row(ids.back()), nullptr);
    }

    // The bar shows a percentage with the file's text; 100 hides it.
    mWidget->mUploadingProfile = "web (2 Of 3)";
    // No upload is running at this point, so the text was set by hand and the callback is called
    // directly. The bar is looked up by its id inside the list, not in the panel's group.
    profilesListCallbacks::profileUploadProgressCallback(mWidget, 40);
    auto bar = std::dynamic_pointer_cast<qorUIProgressBar>(list()->findByID("progress"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->mValue, 40);
    EXPECT_EQ(bar->mLabel, "web (2 Of 3)");
    profilesListCallbacks::profileUploadProgressCallback(mWidget, 100);
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(ProfileUploads, ACancelledBrowseAndACancelDuringAnUpload)
{
    // Nothing picked: Cancel is enabled by the browse and disabled by the next upload step.
    std::vector<std::string> none;
    std::swap(none, mPicked);
    EXPECT_TRUE(mWidget->browse4Profiles(false).empty());
    EXPECT_TRUE(cancelEnabled());
    // With nothing queued this step sends no fingerprint query and only ends the browse, which is
    // what disables Cancel again.
    mWidget->uploadNextProfile();
    EXPECT_FALSE(cancelEnabled());
    EXPECT_TRUE(sent("S_APIGetProfileIDV6").empty());

    // Cancel while the first of three uploads: it ends, then the batch finishes.
    std::swap(none, mPicked);
    mPage->scripts.clear();
    act("sourceProfilesList.changedTo([Choose Profile...])");
    // Cancelling drops the waiting files but not the one in flight. Its answers must still be
    // accepted, so profile 60 arrives and is assigned on its own.
    act("cancelProfileUpload()");
    EXPECT_FALSE(cancelEnabled());
    serverTakes(60);
    EXPECT_EQ(sent("S_APIGetProfileIDV6").size(), 1u) << "only the file in flight";
    ASSERT_EQ(sent("S_APIAssignProfiles2Company").size(), 1u);
    EXPECT_TRUE(passes(sent("S_APIAssignProfiles2Company")[0], "60"));
}

TEST_F(ProfileUploads, AProfileTheServerHoldsAddsNoRowButIsTheLastUploaded)
{
    mPicked.resize(1);
    act("sourceProfilesList.changedTo([Choose Profile...])");
    const size_t before = mWidget->mProfiles.size();
    // The server recognises the file as profile 1, which the widget already has. No record is
    // added, yet the last uploaded id and file are set, so code that waits for the upload still
    // learns which profile to use.
    serverTakes(1, true);
    EXPECT_EQ(mWidget->mProfiles.size(), before);
    EXPECT_EQ(mWidget->mLastUploadedProfileId, 1);
    EXPECT_EQ(mWidget->mLastUploadedFile, mPicked[0]);
    EXPECT_TRUE(sent("S_APIAssignProfiles2Company").empty()) << "the batch added nothing";
}

TEST_F(ProfileUploads, AFailedUploadEndsTheBatchAndAssignsWhatArrived)
{
    act("sourceProfilesList.changedTo([Choose Profile...])");
    serverTakes(70);
    // The second file's chunk fails: the page alerts and tells the client.
    DODizIdivaviv::wsGetProfileIDFromMD5Returned(0);
    // The second file gets its record, 71, before its chunk fails. Having an id is not enough:
    // only 70, whose upload was completed, is assigned. The two fingerprint queries belong to the
    // first and second files.
    DODizIdivaviv::wsAddProfileRecordReturned(71);
    DODizIdivaviv::wsProfileUploadFailed();
    mInstance->performDelayedActionsMainThread();
    EXPECT_TRUE(mWidget->done()) << "the third file is not sent";
    EXPECT_FALSE(cancelEnabled());
    ASSERT_FALSE(mAlerts.empty());
    EXPECT_NE(mAlerts.back().find("web.icc"), std::string::npos) << mAlerts.back();
    ASSERT_EQ(sent("S_APIAssignProfiles2Company").size(), 1u);
    EXPECT_TRUE(passes(sent("S_APIAssignProfiles2Company")[0], "70"));
    EXPECT_EQ(sent("S_APIGetProfileIDV6").size(), 2u);
}

TEST_F(ProfileUploads, AHelperWithoutACompanySendsNoAssignment)
{
    for (int32_t company : {-1, 0}) {
        SCOPED_TRACE(company);
        mPage->scripts.clear();
        mPicked.resize(1);
        act("sourceProfilesList.changedTo([Choose Profile...])");
        // The company is changed while the upload is in flight, so the value that counts is the
        // one at the end of the batch. Neither -1 nor 0 names a company to assign to; the
        // differing ids make both uploads new profiles.
        mWidget->mCompanyId = company;
        serverTakes(company == -1 ? 80 : 81);
        EXPECT_TRUE(mWidget->done());
        EXPECT_TRUE(sent("S_APIAssignProfiles2Company").empty());
    }
}

} // namespace
