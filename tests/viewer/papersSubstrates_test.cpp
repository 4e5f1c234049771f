// The info panel's papers and substrates: the lists read from manifests and library files,
// the two combos' descriptions, the paper lookups and the Lab answer (no viewer); then, in
// a viewer with the panel open, the library chain filling the papers combo, a paper's Lab
// request and commit, the answers and failures that must leave the image's paper alone,
// and the substrate commit.
#include "proofPanelSupport.h"
#include "serverDownloads.h"

#include "Profiling/customPaperWhite.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/uiActions.h"
#include "server/DODizIdivaviv.h"
#include "server/downloadHandler.h"
#include "server/qorPermissions.h"
#include "server/qorProofLink.h"
#include "support/recordingPage.h"
#include "support/testSupport.h"
#include "viewer/core/qorQuickNotification.h"
#include "viewer/panels/papersSubstrates.h"
#include "viewer/panels/qorInfoPanel.h"
#include "viewer/uiDescriptionSupport.h"
#include "viewer/panels/qorPanelsState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace lumivane_test;

namespace {

[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

using V = std::vector<std::string>;

std::string spotManifest(const V& names)
{
    std::string xml = "<root>";
    for (const auto& name : names)
        xml += "<spotlib name=\"" + xmlEscape(name) + "\"/>";
    return xml + "</root>";
}

std::string substrateManifest(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string xml = "<root>";
    for (const auto& [name, folder] : entries)
        xml += "<substrate name=\"" + xmlEscape(name) + "\" folder=\"" + xmlEscape(folder) + "\"/>";
    return xml + "</root>";
}

std::string paperLibrary(const std::vector<std::pair<std::string, std::string>>& papers)
{
    std::string xml = "<library>";
    for (const auto& [name, colour] : papers)
        xml += "<p n=\"" + xmlEscape(name) + "\" c=\"" + colour + "\"/>";
    return xml + "</library>";
}

// The papers of the sample cache: a library both default and the company's, a withdrawn
// default one, a withdrawn company one, one without papers, and "White" in two libraries.
void writePaperCache(const TempDir& cache)
{
    cache.write("Spots/obsoletePapersManifest.xml", spotManifest({"Classic", "Retired"}));
    cache.write("Spots/defaultPapersManifest.xml", spotManifest({"Shared & 'Co'", "Classic"}));
    cache.write("Spots/12/papersManifest.xml", spotManifest({"Shared & 'Co'", "Retired", "House", "Empty", "../x"}));
    cache.write("Spots/Shared & 'Co'.xml", paperLibrary({{"White", "16777215"}, {"Bob's & Co", "15790320"}}));
    cache.write("Spots/Classic.xml", paperLibrary({{"Ivory", "16777200"}}));
    cache.write("Spots/House.xml", paperLibrary({{"White", "16711422"}}));
    cache.write("Spots/Empty.xml", "<library><q n='x' c='1'/></library>");
}

// ---- the lists without a viewer ----

TEST(PapersAndSubstrates, SubstrateListsByCompany)
{
    TempDir cache;
    cache.write("Substrates/0/manifest.xml", substrateManifest({{"Sample Paper", "sample_paper"}, {"Gloss", "g0"}}));
    cache.write("Substrates/12/manifest.xml", substrateManifest({{"Gloss", "gloss"}, {"Bad", "../up"}}));
    const std::string folder = cache.str() + "/";
    const struct {
        const char* what;
        bool companies;
        const char* id;
        V folders;
    } cases[] = {
        {"company 12", true, "12", {"Default", "0/sample_paper", "0/g0", "12/gloss"}},
        {"no companies on the server", false, "12", {"Default", "0/sample_paper", "0/g0"}},
        {"company 0", true, "0", {"Default", "0/sample_paper", "0/g0"}},
        {"no company id", true, "", {"Default", "0/sample_paper", "0/g0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto defs = readSubstrateDefs(folder, c.companies, c.id);
        V folders;
        for (const auto& def : defs)
            folders.push_back(def.folder);
        EXPECT_EQ(folders, c.folders);
        EXPECT_EQ(defs.front().name, "Default");
    }
    // The last entry of the image's substrate is selected; the data travels in Base64.
    const auto defs = readSubstrateDefs(folder, true, "12");
    const struct {
        const char* current;
        int32_t selected;
    } selections[] = {{"Gloss", 3}, {"Default", 0}, {"Unknown", 0}, {"Sample Paper", 1}};
    for (const auto& s : selections) {
        const listComboFill fill = substratesComboFill(defs, s.current);
        EXPECT_EQ(fill.selected, s.selected) << s.current;
        const ParsedXml list(fill.description);
        ASSERT_TRUE(list.parsed()) << fill.description;
        EXPECT_EQ(Base64::decode(list.attr("listItem", "data", 3).value_or("")), "Gloss|12/gloss");
        EXPECT_EQ(list.attr("listItem", "text", 1), "    Sample Paper");
    }
}

TEST(PapersAndSubstrates, PaperLibrariesPapersAndLookups)
{
    TempDir cache;
    writePaperCache(cache);
    const std::string folder = cache.str() + "/";
    const paperLibraryList list = readPaperLibraryList(folder, true, "12");
    // Default first (also the one the company lists), the withdrawn default still read; the
    // withdrawn company library and a name that would leave the folder are left out.
    EXPECT_EQ(list.libraries, (V{"Shared & 'Co'", "Classic", "House", "Empty"}));
    EXPECT_EQ(list.folders, (V{"", "", "12/", "12/"}));
    EXPECT_EQ(readPaperLibraryList(folder, false, "12").libraries, (V{"Shared & 'Co'", "Classic"}));

    std::vector<paperDef> defs = {{"None", "None", "0", false}};
    for (const auto& library : list.libraries)
        appendPaperLibrary(defs, folder + "Spots/" + library + ".xml", library);
    appendPaperLibrary(defs, folder + "Spots/Missing.xml", "Missing");
    // A file cut short or declaring entities adds nothing, not even the papers before the fault.
    cache.write("Spots/Cut.xml", "<library><p n='Early' c='1'/><p n='Late' c='2'>");
    cache.write("Spots/Entities.xml", "<!DOCTYPE library [<!ENTITY e 'x'>]><library><p n='&e;' c='1'/></library>");
    EXPECT_EQ(appendPaperLibrary(defs, folder + "Spots/Cut.xml", "Cut"), 0u);
    EXPECT_EQ(appendPaperLibrary(defs, folder + "Spots/Entities.xml", "Entities"), 0u);
    const struct {
        const char* name;
        bool library;
        const char* colour;
    } expected[] = {{"None", false, "0"},         {"Shared & 'Co'", true, ""},
                    {"White", false, "16777215"}, {"Bob's & Co", false, "15790320"},
                    {"Classic", true, ""},        {"Ivory", false, "16777200"},
                    {"House", true, ""},          {"White", false, "16711422"}};
    ASSERT_EQ(defs.size(), std::size(expected)) << "a library without papers adds no heading";
    for (size_t i = 0; i < defs.size(); ++i) {
        EXPECT_EQ(defs[i].name, expected[i].name) << i;
        EXPECT_EQ(defs[i].isLibrary, expected[i].library) << i;
        EXPECT_EQ(defs[i].colorOrg, expected[i].colour) << i;
    }

    const struct {
        const char *name, *colour, *library;
    } lookups[] = {{"White", "16777215", "Shared & 'Co'"},
                   {"Ivory", "16777200", "Classic"},
                   {"None", "0", ""},
                   {"Classic", "", ""},
                   {"white", "", ""}};
    for (const auto& l : lookups) {
        EXPECT_EQ(paperColorOrgFromName(defs, l.name), l.colour) << l.name;
        EXPECT_EQ(paperLibraryFromName(defs, l.name), l.library) << l.name;
    }
    // A paper of one name in two libraries: the one under the heading of the row chosen; a
    // heading that holds no such paper gives the first.
    const struct {
        const char *heading, *colour, *library;
    } headed[] = {{"[House]", "16711422", "House"},
                  {"[Shared & 'Co']", "16777215", "Shared & 'Co'"},
                  {"[Classic]", "16777215", "Shared & 'Co'"}};
    for (const auto& h : headed) {
        EXPECT_EQ(paperColorOrgFromName(defs, "White", h.heading), h.colour) << h.heading;
        EXPECT_EQ(paperLibraryFromName(defs, "White", h.heading), h.library) << h.heading;
    }

    // The combo: headings as branches, papers under their heading, the last "White"
    // selected, names intact in the rows' entries and the Base64 data.
    const listComboFill fill = papersComboFill(defs, "White");
    EXPECT_EQ(fill.selected, 7);
    EXPECT_EQ(papersComboFill(defs, "Nowhere").selected, 0);
    // With the colour of the image's paper, the "White" of that colour; of no such colour,
    // the last "White" still.
    EXPECT_EQ(papersComboFill(defs, "White", "16777215").selected, 2);
    EXPECT_EQ(papersComboFill(defs, "White", "16711422").selected, 7);
    EXPECT_EQ(papersComboFill(defs, "White", "5").selected, 7);
    const qorListRecords& rows = fill.rows;
    ASSERT_EQ(rows.size(), defs.size());
    EXPECT_EQ(rows[0].parent, -1);
    EXPECT_TRUE(rows[1].branch);
    EXPECT_EQ(rows.text(1), "[Shared & 'Co']");
    EXPECT_EQ(rows.textColor(1), "cyan");
    EXPECT_FALSE(rows[3].branch);
    ASSERT_EQ(rows[3].parent, 1);
    EXPECT_EQ(rows.text(3), "    Bob's & Co");
    EXPECT_EQ(rows.textColor(3), "white");
    EXPECT_EQ(fill.rowShape.pitch, 22);
    EXPECT_EQ(Base64::decode(std::string(rows.data(3))), "Bob's & Co");
    EXPECT_EQ(Base64::decode(std::string(rows.data(1))), "[]");
    EXPECT_EQ(rows[7].parent, 6) << "a paper belongs to the heading last written";
}

TEST(PapersAndSubstrates, LabAnswersIntoColourData)
{
    const auto quoted = [](const std::string& text) { return "'" + Base64::encode(text) + "'"; };
    const struct {
        const char* what;
        std::string argument;
        const char* data; // "" = refused
    } cases[] = {
        {"three numbers", quoted("95.5|0.25|-2.125"), "16777215_95.5|0.25|-2.125"},
        {"six significant digits", quoted("95.123456|0|0"), "16777215_95.1235|0|0"},
        {"not quoted, with blanks", " " + Base64::encode(" 50 | -3 |7 "), "16777215_50|-3|7"},
        {"a fourth piece is not read", quoted("1|2|3|4"), "16777215_1|2|3"},
        {"two pieces", quoted("95.5|0.25"), ""},
        {"an empty third piece", quoted("95.5|0.25|"), ""},
        {"text", quoted("unknown colour"), ""},
        {"a word among numbers", quoted("95|abc|3"), ""},
        {"an HTML page", quoted("<html><body>500|Internal|Error</body></html>"), ""},
        {"not a finite number", quoted("inf|0|0"), ""},
        {"nothing", "''", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto lab = readLabAnswer(c.argument);
        EXPECT_EQ(lab ? paperColorData("16777215", *lab) : std::string(), c.data);
    }
    // The colour data as the image's paper white reads it back.
    customPaperWhite paper;
    paper.setColor("16777215_95.5|0.25|-2.125");
    EXPECT_FLOAT_EQ(paper.mL, 95.5f);
    EXPECT_FLOAT_EQ(paper.mB, -2.125f);
}

// ---- a viewer with the info panel open ----


using viewertest::gStarts;
using viewertest::recordStart;

class PapersPanel : public viewertest::ProofImageOpen, public viewertest::ServerDownloads {
protected:
    void SetUp() override
    {
        ViewerImages::SetUp();
        params->serverCacheFolder = cache.str() + "/";
        params->supportsCompanies = true;
        params->companyId = "12";
        params->permissions.slots[qorPermissions::kEditSourceProfile] = true;
        viewer->mBaseURL = viewertest::kServer;
        openProof("cover.tif");
        linkPage();
        page = std::make_shared<RecordingPage>();
        DODizIdivaviv::vi = page;
        gStarts.clear();
        qorBrowserDownloadObject::sStartDownloadCallback = recordStart;
        downloader().suspended = false;
        downloader().clear();
        savedTimeout = qorViewer::sPaperLabAnswerTimeoutMs;
        ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer, &viewertest::runViewerCommand));
        viewertest::overlayOverView(*viewer, *viewer->layerMaster(), 800, 900);
    }
    void TearDown() override
    {
        qorViewer::sPaperLabAnswerTimeoutMs = savedTimeout;
        qorBrowserDownloadObject::sStartDownloadCallback = nullptr;
        downloader().clear();
        DODizIdivaviv::vi.reset();
        viewer->removeGroup("infos");
        ViewerImages::TearDown();
    }
    void act(const std::string& action) { viewertest::runViewerCommand(viewer, action, nullptr, 0); }
    void runQueue() { viewertest::runQueuedActions(*viewer, 40); }
    // Answers every download asked for: from `served` (a path after the base URL) or as a
    // failure, while the answers ask for more. The paths asked for are kept.
    void serve(const std::map<std::string, std::string>& served)
    {
        ServerDownloads::serve(
            served, cache, 40, [this] { runQueue(); }, false);
    }
    std::shared_ptr<qorInfoPanel> openPanel()
    {
        viewer->togglePanel("infos", true);
        return viewer->getInfoPanel();
    }
    std::shared_ptr<qorUIObjectComboBox> papers()
    {
        auto panel = viewer->getInfoPanel();
        return panel ? std::dynamic_pointer_cast<qorUIObjectComboBox>(panel->findUIObject("papersCombo")) : nullptr;
    }
    std::string selectedPaper()
    {
        auto combo = papers();
        auto item = combo ? combo->getSelectedItem() : nullptr;
        return item ? Base64::decode(item->mData) : "<none>";
    }
    int32_t selectedIndex()
    {
        auto combo = papers();
        for (int32_t i = 0; combo && combo->getItem(i); ++i)
            if (combo->getItem(i)->mSelected)
                return i;
        return -1;
    }
    // The Lab requests the page was given.
    V labRequests() const
    {
        V out;
        for (const auto& script : page->scripts)
            if (script.find("proxy.S_APIGetColorLAB(") != std::string::npos)
                out.push_back(script);
        return out;
    }
    std::string lastToast()
    {
        return viewer->mQuickNotifications.empty() ? std::string() : viewer->mQuickNotifications.back()->text();
    }
    // Opens the panel over the sample cache and lets the chain fill the papers combo.
    void openWithPapers()
    {
        writePaperCache(cache);
        ASSERT_TRUE(openPanel());
        serve({});
        ASSERT_TRUE(papers());
    }

    TempDir cache;
    std::shared_ptr<RecordingPage> page;
    int64_t savedTimeout = 0;
};

TEST_F(PapersPanel, TheLibraryChainFillsTheCombo)
{
    writePaperCache(cache);
    std::filesystem::remove(cache.path() / "Spots" / "House.xml");
    proof->paperColorName = "White";
    ASSERT_TRUE(openPanel());
    serve({{"/Spots/12/House.xml", paperLibrary({{"White", "16711422"}})}});
    // The manifests and all libraries but House were there: only House is fetched, from
    // its company folder, and kept under its name alone.
    EXPECT_EQ(requested, V{"/Spots/12/House.xml"});
    EXPECT_TRUE(std::filesystem::exists(cache.path() / "Spots" / "House.xml"));
    auto panel = viewer->getInfoPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->paperLibraries, (V{"Shared & 'Co'", "Classic", "House", "Empty"}));
    EXPECT_EQ(panel->paperLibraryIndex, 4);
    auto combo = papers();
    ASSERT_TRUE(combo);
    // The last "White" (House's) is selected; the other branches are collapsed.
    EXPECT_EQ(selectedIndex(), 7);
    EXPECT_EQ(selectedPaper(), "White");
    for (int32_t i = 0; combo->getItem(i); ++i) {
        auto item = combo->getItem(i);
        if (item->mBranch)
            EXPECT_EQ(item->mBranchCollapsed, item->getText() != "[House]") << item->getText();
    }
    // An action for a library this reading does not hold changes nothing.
    act("enumeratePapers(" + Base64::encode("../../etc/passwd") + ")");
    EXPECT_EQ(panel->paperLibraryIndex, 4);
    EXPECT_EQ(panel->paperDefs.size(), 8u);
}

TEST_F(PapersPanel, WithoutAPaperNoneIsSelectedAndItsRequestHasTheCompanyPathAlone)
{
    openWithPapers();
    EXPECT_EQ(selectedIndex(), 0);
    EXPECT_EQ(selectedPaper(), "None");
    act("papersCombo.changedTo(" + Base64::encode("None") + ")");
    ASSERT_EQ(labRequests().size(), 1u);
    EXPECT_NE(labRequests()[0].find("libraryPath:'12/',colorName:'None'"), std::string::npos) << labRequests()[0];
}

TEST_F(PapersPanel, APaperIsAskedForThenCommitted)
{
    openWithPapers();
    img->mSetupState = qorImg::kSetupReady;
    act("papersCombo.changedTo(" + Base64::encode("Bob's & Co") + ")");
    ASSERT_EQ(labRequests().size(), 1u);
    // The names reach the page as JavaScript string text.
    EXPECT_NE(labRequests()[0].find("libraryPath:'12/Shared & \\'Co\\'',colorName:'Bob\\'s & Co'"), std::string::npos)
        << labRequests()[0];
    EXPECT_TRUE(link->fields().empty()) << "nothing is sent before the answer";
    act("getAsyncColorLABValueReturn('" + Base64::encode("95.5|0.25|-2.125") + "')");
    EXPECT_EQ(link->fields(), (V{"paperColorName=Bob's & Co", "paperColorData=15790320_95.5|0.25|-2.125"}));
    EXPECT_EQ(proof->paperColorName, "Bob's & Co");
    EXPECT_EQ(proof->paperColorData, "15790320_95.5|0.25|-2.125");
    EXPECT_EQ(img->mPaperWhite.mName, "Bob's & Co");
    EXPECT_FLOAT_EQ(img->mPaperWhite.mL, 95.5f);
    EXPECT_TRUE(img->needsSetup());
    EXPECT_TRUE(img->mRestorePosition);
    // A second answer nobody waits for changes nothing.
    act("getAsyncColorLABValueReturn('" + Base64::encode("10|10|10") + "')");
    EXPECT_EQ(link->fields().size(), 2u);
}

TEST_F(PapersPanel, APaperNamedInTwoLibrariesIsTheOneOfTheRowChosen)
{
    // "White" is both in the shared library and in the company's "House", each its own
    // colour: the one the user picked is asked for and committed.
    const struct {
        const char* heading;
        const char* request;
        const char* data;
    } cases[] = {
        {"[Shared & 'Co']", "libraryPath:'12/Shared & \\'Co\\'',colorName:'White'", "16777215_96|0|-1"},
        {"[House]", "libraryPath:'12/House',colorName:'White'", "16711422_96|0|-1"},
    };
    openWithPapers();
    img->mSetupState = qorImg::kSetupReady;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        auto combo = papers();
        int32_t row = -1;
        for (int32_t i = 0; auto item = combo->getItem(i); ++i)
            if (!item->mBranch && item->mParentBranch == c.heading && item->getData() == Base64::encode("White"))
                row = i;
        ASSERT_GE(row, 0);
        combo->selectItem(row, false);
        page->scripts.clear();
        act("papersCombo.changedTo(" + Base64::encode("White") + ")");
        ASSERT_EQ(labRequests().size(), 1u);
        EXPECT_NE(labRequests()[0].find(c.request), std::string::npos) << labRequests()[0];
        act("getAsyncColorLABValueReturn('" + Base64::encode("96|0|-1") + "')");
        EXPECT_EQ(proof->paperColorData, c.data);
        // Shown again for the image, the combo selects the row chosen.
        combo->selectItem(0, false);
        viewer->getInfoPanel()->selectImagePaper();
        EXPECT_EQ(selectedIndex(), row);
    }
}

TEST_F(PapersPanel, AnAnswerWithoutTheColourLeavesTheImagesPaper)
{
    openWithPapers();
    proof->paperColorName = "Ivory";
    proof->paperColorData = "16777200_96|0|1";
    const std::string failed = Base64::encode("S_APIGetColorLAB");
    const struct {
        const char* what;
        std::vector<std::string> actions; // after the choice; "" = the wait runs out
        const char* toast;
    } cases[] = {
        {"two pieces", {"getAsyncColorLABValueReturn('" + Base64::encode("95.5|0.25") + "')"}, "White"},
        {"text", {"getAsyncColorLABValueReturn('" + Base64::encode("unknown colour") + "')"}, "White"},
        {"an HTML page",
         {"getAsyncColorLABValueReturn('" + Base64::encode("<html><body>Error 500</body></html>") + "')"},
         "White"},
        {"the request failed",
         {"webServiceFailed(" + failed + "," + Base64::encode("") + ")"},
         "S_APIGetColorLAB failed"},
        // No answer in time; the answer that comes later is ignored.
        {"no answer", {"", "getAsyncColorLABValueReturn('" + Base64::encode("1|2|3") + "')"}, "White"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        viewer->removeAllQuickNotifications();
        qorViewer::sPaperLabAnswerTimeoutMs = 30000;
        act("papersCombo.changedTo(" + Base64::encode("White") + ")");
        // The user's choice shows in the combo while the answer is awaited.
        ASSERT_NE(papers()->getItemIndexByData(Base64::encode("White")), -1);
        papers()->selectItemByData(Base64::encode("White"), false);
        for (const auto& action : c.actions) {
            if (action.empty()) {
                qorViewer::sPaperLabAnswerTimeoutMs = 0;
                viewer->checkPaperLabAnswerTimeout();
            } else {
                act(action);
            }
        }
        EXPECT_TRUE(link->fields().empty());
        EXPECT_EQ(proof->paperColorName, "Ivory");
        EXPECT_EQ(selectedPaper(), "Ivory") << "the combo shows the image's paper again";
        EXPECT_NE(lastToast().find(c.toast), std::string::npos) << lastToast();
        EXPECT_FALSE(viewer->mPanels->mPaperLabPending);
    }
}

TEST_F(PapersPanel, SubstratesComboAndCommits)
{
    cache.write("Substrates/0/manifest.xml", substrateManifest({{"Sample Paper", "sample_paper"}}));
    cache.write("Substrates/12/manifest.xml", substrateManifest({{"Bob's & Gloss", "gloss"}}));
    proof->substrateName = "Bob's & Gloss";
    proof->substrateURL = "12/gloss";
    // Effects for the user: the right and the database folder; without the editing right
    // the combo is disabled and shows the image's substrate.
    TempDir resources;
    std::filesystem::create_directories(resources.path() / "FX" / "Database");
    const std::string savedResources = qorViewerInstance::sResourcesFolder;
    qorViewerInstance::sResourcesFolder = resources.str();
    params->permissions.slots[qorPermissions::kUseFx] = true;
    params->permissions.slots[qorPermissions::kEditSourceProfile] = false;
    auto panel = openPanel();
    qorViewerInstance::sResourcesFolder = savedResources;
    ASSERT_TRUE(panel);
    act("gatherSubstrateDefinitionsAndDownloadDefaultPapers()");
    ASSERT_EQ(panel->substrateDefs.size(), 3u);
    EXPECT_EQ(panel->substrateDefs[2].folder, "12/gloss");
    auto substrates = std::dynamic_pointer_cast<qorUIObjectComboBox>(panel->findUIObject("substratesCombo"));
    ASSERT_TRUE(substrates);
    ASSERT_TRUE(substrates->getSelectedItem());
    EXPECT_EQ(Base64::decode(substrates->getSelectedItem()->mData), "Bob's & Gloss|12/gloss");
    EXPECT_EQ(substrates->getItemIndexByData(substrates->getSelectedItem()->mData), 2);
    EXPECT_EQ(substrates->mSelectionTextOnDisabled, "Bob's & Gloss");
    // The chain goes on with the paper manifests.
    EXPECT_FALSE(gStarts.empty());

    img->mRestorePosition = false;
    const struct {
        const char* what;
        std::string data;
        V fields;
        const char *storedName, *storedURL;
    } cases[] = {
        {"a company substrate",
         "Bob's & Gloss|12/gloss",
         {"substrateName=Bob's & Gloss", "substrateURL=12/gloss"},
         "Bob's & Gloss",
         "12/gloss"},
        {"Default keeps no address",
         "Default|Default",
         {"substrateName=Default", "substrateURL=Default"},
         "Default",
         ""},
        {"no bar: both are the whole text", "Plain", {"substrateName=Plain", "substrateURL=Plain"}, "Plain", "Plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        link->scripts.clear();
        act("substratesCombo.changedTo(" + Base64::encode(c.data) + ")");
        EXPECT_EQ(link->fields(), c.fields);
        EXPECT_EQ(proof->substrateName, c.storedName);
        EXPECT_EQ(proof->substrateURL, c.storedURL);
        EXPECT_EQ(img->mSubstrateURL, c.storedURL);
        EXPECT_TRUE(img->mRestorePosition);
    }
    // An update the page refuses changes nothing on screen.
    link->refuse = true;
    act("substratesCombo.changedTo(" + Base64::encode("Sample Paper|0/sample_paper") + ")");
    EXPECT_EQ(proof->substrateName, "Plain");
}

} // namespace
