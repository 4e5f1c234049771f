// The spot libraries of the channels panel: the manifest chains with their requests, the
// company-keyed copies and the steps that go on after a failure; the picker's library
// entries, its rows, search and bar; a library colour dropped onto a spot channel; and the
// names applied or reverted through the page, with the answer and its time-out.
#include "proofPanelSupport.h"
#include "serverDownloads.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIInputField.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiActions.h"
#include "server/downloadHandler.h"
#include "server/libraryPaths.h"
#include "server/qorPermissions.h"
#include "server/qorProofLink.h"
#include "support/testSupport.h"
#include "viewer/core/qorQuickNotification.h"
#include "viewer/panels/qorChannelsPanel.h"
#include "viewer/panels/spotLibraries.h"
#include "viewer/panels/qorPanelsState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace lumivane_test;

namespace {

[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

std::string manifest(const std::vector<std::string>& names)
{
    std::string xml = "<root>";
    for (const auto& name : names)
        xml += "<spotlib name='" + name + "'/>";
    return xml + "</root>";
}

// ---- paths and entries (no viewer) ----

TEST(LibraryPaths, CompanyKeysAndPlainValues)
{
    const struct {
        bool companies;
        const char* id;
        const char* folder;
        bool hasLibrary;
        const char* local;
    } cases[] = {
        {false, "7", "", false, "/c/Spots/spotsManifest.xml"},
        {true, "7", "7/", true, "/c/Spots/7/spotsManifest.xml"},
        {true, "0", "0/", false, "/c/Spots/0/spotsManifest.xml"},
        {true, "", "", false, "/c/Spots/spotsManifest.xml"},
        {true, "..", "", false, "/c/Spots/spotsManifest.xml"},
        {true, "7/../../x", "", false, "/c/Spots/spotsManifest.xml"},
        {true, "a\\b", "", false, "/c/Spots/spotsManifest.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.companies ? "companies, id " : "no companies, id ") + c.id);
        EXPECT_EQ(libraryCompanyFolder(c.companies, c.id), c.folder);
        EXPECT_EQ(hasCompanyLibrary(c.companies, c.id), c.hasLibrary);
        EXPECT_EQ(companyManifestLocalPath("/c/", "Spots", c.companies, c.id, "spotsManifest.xml"), c.local);
    }
    for (const char* good : {"PANTONE Solid", "7/Brand__colorLib", "a,b~c"})
        EXPECT_TRUE(isPlainLibraryValue(good)) << good;
    for (const char* bad : {"", "../x", "/etc/passwd", "a//b", "a/", "a\\b", "7/..", "."})
        EXPECT_FALSE(isPlainLibraryValue(bad)) << bad;
}

TEST(SpotLibraryEntries, LeaveOutRulesLabelsAndValues)
{
    using V = std::vector<std::string>;
    const struct {
        const char* what;
        V obsolete, defaults, company;
        bool companies;
        const char* id;
        V labels, values;
    } cases[] = {
        {"defaults first, then the company's with its prefix",
         {},
         {"Solid"},
         {"Brand__colorLib"},
         true,
         "7",
         {"Solid", "Brand"},
         {"Solid", "7/Brand__colorLib"}},
        {"a company library also in the defaults is offered once, as the default",
         {},
         {"Solid"},
         {"Solid", "Own"},
         true,
         "7",
         {"Solid", "Own"},
         {"Solid", "7/Own"}},
        {"the obsolete list filters the company's, not the defaults",
         {"Old", "Solid"},
         {"Solid"},
         {"Old", "New"},
         true,
         "7",
         {"Solid", "New"},
         {"Solid", "7/New"}},
        {"without companies the company libraries keep their plain names",
         {},
         {},
         {"Paper__paperLib", "__colorLib"},
         false,
         "7",
         {"Paper", "__colorLib"},
         {"Paper__paperLib", "__colorLib"}},
        {"company 0 has no prefix", {}, {}, {"Mine"}, true, "0", {"Mine"}, {"Mine"}},
        {"a name that cannot name a file is not offered", {}, {"..", "Good"}, {}, false, "", {"Good"}, {"Good"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string folder = dir.str() + "/";
        dir.write("Spots/obsoleteSpotsManifest.xml", manifest(c.obsolete));
        dir.write("Spots/defaultSpotsManifest.xml", manifest(c.defaults));
        const std::string company =
            companyManifestLocalPath(folder, "Spots", c.companies, c.id, "spotsManifest.xml").substr(folder.size());
        dir.write(company, manifest(c.company));
        const spotLibraryEntries entries = assembleSpotLibraryEntries(folder, c.companies, c.id);
        EXPECT_EQ(entries.labels, c.labels);
        EXPECT_EQ(entries.values, c.values);
    }
    // Missing manifests and an error page saved in place of one offer nothing.
    TempDir dir;
    dir.write("Spots/defaultSpotsManifest.xml", "<html>\n<body><h1>404 Not Found</h1></body>\n</html>\n");
    dir.write("Spots/spotsManifest.xml", "<html><body>Internal error</body>");
    const spotLibraryEntries none = assembleSpotLibraryEntries(dir.str() + "/", false, "");
    EXPECT_TRUE(none.labels.empty());
    EXPECT_TRUE(none.values.empty());
}

TEST(SpotLibraryRows, AlternationOverColoursEscapingAndSwatches)
{
    TempDir dir;
    const auto path =
        dir.write("lib.xml", "<lib><p n='Red' c='16711680' o='0.5'/><note/><p n='Tom &amp; Jerry&apos;s' c='8421504'/>"
                             "<!-- x --><p n='&lt;none&gt;'/><p/></lib>");
    const auto rows = spotLibraryRows(path.string());
    ASSERT_TRUE(rows);
    const std::string expected =
        "<root>"
        "<listItem color='dark grey' height='22' text='Red' textColor='white' info='' colorSwatch='rgb(100%,0%,0%)' "
        "swatchWidth='50'/>"
        "<listItem color='grey' height='22' text='Tom &amp; Jerry&apos;s' textColor='white' info='' "
        "colorSwatch='rgb(50%,50%,50%)' swatchWidth='50'/>"
        "<listItem color='dark grey' height='22' text='&lt;none&gt;' textColor='white' info='' "
        "colorSwatch='rgb(0%,0%,0%)' swatchWidth='50'/>"
        "<listItem color='grey' height='22' text='' textColor='white' info='' colorSwatch='rgb(0%,0%,0%)' "
        "swatchWidth='50'/>"
        "</root>";
    EXPECT_EQ(*rows, expected);
    EXPECT_FALSE(spotLibraryRows(dir.write("bad.xml", "<lib><p n='x'>").string()));
    EXPECT_FALSE(spotLibraryRows(dir.str() + "/missing.xml"));
}

TEST(SpotNamesPayload, ChannelsInTheirOwnOrderWithoutDummies)
{
    const auto dummy = [](const std::vector<std::string>& names) {
        return [names](int32_t p) { return names[size_t(p)].rfind("unused", 0) == 0; };
    };
    const auto element = [](const std::string& name) {
        return "<channel name64='" + Base64::encode(name) + "' spotOpacity='1'/>";
    };
    const struct {
        const char* what;
        std::vector<std::string> names;
        const char* order;
        std::vector<std::string> sent;
    } cases[] = {
        {"no order text: the names' own order", {"Cyan", "Gold", "Silver"}, "", {"Cyan", "Gold", "Silver"}},
        {"the first two swapped in the panel", {"Magenta", "Cyan", "Gold"}, "bac", {"Cyan", "Magenta", "Gold"}},
        {"a dummy channel is left out", {"Cyan", "unused (1)", "Gold"}, "abc", {"Cyan", "Gold"}},
        {"a dot never matches", {"Cyan", "Gold"}, "a.", {"Cyan"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string expected = "<root>";
        for (const auto& name : c.sent)
            expected += element(name);
        EXPECT_EQ(spotNamesPayload(c.names, c.order, dummy(c.names)), expected + "</root>");
    }
}

// ---- a viewer with an image of spot channels ----

// An element's tooltip text, which the toolkit keeps for its painting.
struct TooltipOf : qorUIRender {
    static std::string of(const qorUIRender& element) { return element.*(&TooltipOf::mTooltip); }
};
std::string tooltipOf(const qorUIRender& element) { return TooltipOf::of(element); }

std::vector<std::string> gRan;

// Runs the overlay's actions through the viewer's command table, as the program does.
void runThroughTable(std::shared_ptr<qorViewer> viewer, const std::string& action, void* data, int64_t number)
{
    gRan.push_back(action);
    viewertest::runViewerCommand(viewer, action, data, number);
}

using viewertest::gStarts;
using viewertest::recordStart;

class SpotLibraries : public viewertest::ProofImageOpen, public viewertest::ServerDownloads {
protected:
    void SetUp() override
    {
        ViewerImages::SetUp();
        params->serverCacheFolder = cache.str() + "/";
        viewer->mBaseURL = viewertest::kServer;
        openProof("cover.tif");
        linkPage();
        // The page of a session without a sign-off model.
        link->user = "tester";
        link->model = "";
        params->permissions.slots[qorPermissions::kEditSourceProfile] = true;
        setChannels({"Cyan", "Magenta", "Yellow", "Black", "Gold", "Silver"});
        gStarts.clear();
        gRan.clear();
        qorBrowserDownloadObject::sStartDownloadCallback = recordStart;
        downloader().suspended = false;
        downloader().clear();
        viewertest::recordPageScripts();
        savedTimeout = qorViewer::sSpotsAnswerTimeoutMs;
        savedClock = qorViewer::sSpotsClock;
        qorViewer::sSpotsClock = [this] { return now; };
    }
    void TearDown() override
    {
        qorViewer::sSpotsAnswerTimeoutMs = savedTimeout;
        qorViewer::sSpotsClock = savedClock;
        qorBrowserDownloadObject::sStartDownloadCallback = nullptr;
        qorViewerInstance::sCallJavascriptV6Callback = nullptr;
        downloader().clear();
        viewer->removeGroup("channels");
        ViewerImages::TearDown();
    }
    void setChannels(const std::vector<std::string>& names)
    {
        viewertest::setChannels(*img, names, {{"R", "0.5"}, {"G", "0.25"}, {"B", "1"}});
    }
    void withOverlay()
    {
        ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer, &runThroughTable));
        viewertest::overlayOverView(*viewer, *viewer->layerMaster(), 800, 900);
        viewer->mViewRect = {0, 0, 900, 800};
    }
    void runQueue() { viewertest::runQueuedActions(*viewer, 20); }
    // Answers every download asked for so far: from `served` (a path after the base URL)
    // or as a failure; repeats while the answers ask for more.
    void serve(const std::map<std::string, std::string>& served)
    {
        ServerDownloads::serve(
            served, cache, 20, [this] { runQueue(); }, true);
    }
    // The chain-ending actions that ran, in order.
    std::vector<std::string> ends() const
    {
        std::vector<std::string> out;
        for (const auto& action : gRan)
            if (action.rfind("download", 0) != 0)
                out.push_back(action);
        return out;
    }
    std::shared_ptr<qorChannelsPanel> openPanel()
    {
        viewer->togglePanel("channels", true);
        return viewer->getChannelsPanel();
    }
    template <class T>
    std::shared_ptr<T> pickerObject(const char* id)
    {
        auto panel = viewer->getChannelsPanel();
        return panel ? std::dynamic_pointer_cast<T>(panel->findUIObject(id)) : nullptr;
    }

    TempDir cache;
    int64_t now = 1000;
    int64_t savedTimeout = 0;
    std::function<int64_t()> savedClock;
};

TEST_F(SpotLibraries, ManifestChainsRequestsAndEnds)
{
    withOverlay();
    using V = std::vector<std::string>;
    const std::string ok = manifest({});
    const struct {
        const char* what;
        bool companies;
        const char* id;
        std::map<std::string, std::string> served;
        V requested;
    } cases[] = {
        {"a server without companies",
         false,
         "7",
         {{"/Spots/manifest_obsolete.xml", ok},
          {"/Spots/manifest_default.xml", ok},
          {"/Spots/manifest.xml", ok},
          {"/Spots/paper_manifest_obsolete.xml", ok},
          {"/Spots/paper_manifest_default.xml", ok},
          {"/Spots/paper_manifest.xml", ok},
          {"/Substrates/0/manifest.xml", ok},
          {"/Substrates/manifest.xml", ok}},
         {"/Spots/manifest_obsolete.xml", "/Spots/manifest_default.xml", "/Spots/manifest.xml",
          "/Spots/paper_manifest_obsolete.xml", "/Spots/paper_manifest_default.xml", "/Spots/paper_manifest.xml",
          "/Substrates/0/manifest.xml", "/Substrates/manifest.xml"}},
        {"company 12",
         true,
         "12",
         {{"/Spots/manifest_obsolete.xml", ok},
          {"/Spots/manifest_default.xml", ok},
          {"/Spots/12/manifest.xml", ok},
          {"/Spots/paper_manifest_obsolete.xml", ok},
          {"/Spots/paper_manifest_default.xml", ok},
          {"/Spots/12/paper_manifest.xml", ok},
          {"/Substrates/0/manifest.xml", ok},
          {"/Substrates/12/manifest.xml", ok}},
         {"/Spots/manifest_obsolete.xml", "/Spots/manifest_default.xml", "/Spots/12/manifest.xml",
          "/Spots/paper_manifest_obsolete.xml", "/Spots/paper_manifest_default.xml", "/Spots/12/paper_manifest.xml",
          "/Substrates/0/manifest.xml", "/Substrates/12/manifest.xml"}},
        // Nothing is served: every failed step goes on, so each chain still ends.
        {"company 0 asks for no company list",
         true,
         "0",
         {},
         {"/Spots/manifest_obsolete.xml", "/Spots/manifest_default.xml", "/Spots/paper_manifest_obsolete.xml",
          "/Spots/paper_manifest_default.xml", "/Substrates/0/manifest.xml"}},
        {"an empty company id asks for none either",
         true,
         "",
         {},
         {"/Spots/manifest_obsolete.xml", "/Spots/manifest_default.xml", "/Spots/paper_manifest_obsolete.xml",
          "/Spots/paper_manifest_default.xml", "/Substrates/0/manifest.xml"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(cache.path() / "Spots");
        std::filesystem::remove_all(cache.path() / "Substrates");
        params->supportsCompanies = c.companies;
        params->companyId = c.id;
        requested.clear();
        gRan.clear();
        viewer->downloadObsoleteSpotsManifest();
        serve(c.served);
        viewer->downloadObsoletePapersManifest();
        serve(c.served);
        viewer->downloadDefaultSubstratesManifest();
        serve(c.served);
        EXPECT_EQ(requested, c.requested);
        // The ends run once each; the shortcut of company "0" runs only those of open panels.
        const bool shortcut = c.companies && (std::string(c.id).empty() || std::string(c.id) == "0");
        const V all = {"createPantoneLibObjects()", "gatherPaperDefinitions()",
                       "gatherSubstrateDefinitionsAndDownloadDefaultPapers()"};
        EXPECT_EQ(ends(), shortcut ? V{} : all);

        // With every copy present the chains run again without a request.
        requested.clear();
        gRan.clear();
        viewer->downloadObsoleteSpotsManifest();
        viewer->downloadObsoletePapersManifest();
        viewer->downloadDefaultSubstratesManifest();
        serve({});
        if (!c.served.empty()) {
            EXPECT_EQ(requested, V{});
            EXPECT_EQ(ends().size(), 3u);
        }
    }
}

TEST_F(SpotLibraries, TwoCompaniesOnOneServerGetTheirOwnLibraries)
{
    withOverlay();
    params->supportsCompanies = true;
    const std::map<std::string, std::string> served = {
        {"/Spots/manifest_obsolete.xml", manifest({})},
        {"/Spots/manifest_default.xml", manifest({"Solid"})},
        {"/Spots/7/manifest.xml", manifest({"Seven"})},
        {"/Spots/9/manifest.xml", manifest({"Nine"})},
    };
    for (const auto& [id, own] : {std::pair{"7", "Seven"}, std::pair{"9", "Nine"}, std::pair{"7", "Seven"}}) {
        SCOPED_TRACE(id);
        params->companyId = id;
        viewer->downloadObsoleteSpotsManifest();
        serve(served);
        EXPECT_EQ(assembleSpotLibraryEntries(params->serverCacheFolder, true, id).values,
                  (std::vector<std::string>{"Solid", std::string(id) + "/" + own}));
    }
    // Each company's list was fetched once; the defaults once for all.
    EXPECT_EQ(std::count(requested.begin(), requested.end(), "/Spots/7/manifest.xml"), 1);
    EXPECT_EQ(std::count(requested.begin(), requested.end(), "/Spots/9/manifest.xml"), 1);
    EXPECT_EQ(std::count(requested.begin(), requested.end(), "/Spots/manifest_default.xml"), 1);
}

TEST_F(SpotLibraries, PickerBuiltOnlyForSpotImagesAndTheRight)
{
    withOverlay();
    cache.write("Spots/defaultSpotsManifest.xml", manifest({"Solid", "a,b~c"}));
    const struct {
        size_t channels;
        bool right;
        bool built;
    } cases[] = {{4, true, false}, {6, false, false}, {6, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + (c.right ? " with" : " without") + " the right");
        const std::vector<std::string> all = {"Cyan", "Magenta", "Yellow", "Black", "Gold", "Silver"};
        setChannels({all.begin(), all.begin() + long(c.channels)});
        params->permissions.slots[qorPermissions::kEditSourceProfile] = c.right;
        auto panel = openPanel();
        ASSERT_TRUE(panel);
        panel->createPantoneLibObjects(0);
        for (const char* id : {"resizePantone", "search", "pantoneButtonsLow", "pantoneRevert", "pantoneApply",
                               "pantoneColorsList", "pantoneLibsCombo"})
            EXPECT_EQ(panel->findUIObject(id) != nullptr, c.built) << id;
    }
    // The combo's items carry their values in Base64; a choice reaches the list intact.
    auto combo = pickerObject<qorUIObjectComboBox>("pantoneLibsCombo");
    ASSERT_TRUE(combo);
    ASSERT_EQ(combo->mItems.size(), 2u);
    EXPECT_EQ(combo->mItems[1]->getData(), Base64::encode("a,b~c"));
    EXPECT_EQ(combo->mItems[1]->getText(), "a,b~c");
    cache.write("Spots/a,b~c.xml", "<lib><p n='Comma, Tilde~' c='255'/></lib>");
    runQueue();
    const size_t starts = gStarts.size();
    viewer->addDelayedAction("pantoneLibsCombo.changedTo(" + combo->mItems[1]->getData() + ")");
    runQueue();
    EXPECT_EQ(viewer->mPanels->mSelectedPantoneLibrary, "a,b~c");
    EXPECT_EQ(combo->getLabel(true), "a,b~c");
    auto list = pickerObject<qorUIObjectListView>("pantoneColorsList");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->mItems.size(), 1u);
    EXPECT_EQ(list->mItems[0]->getText(), "Comma, Tilde~");
    EXPECT_EQ(gStarts.size(), starts) << "a library file in the cache is not fetched again";
}

TEST_F(SpotLibraries, ListFilledSearchedAndKeptOnAnUnreadableFile)
{
    withOverlay();
    cache.write("Spots/defaultSpotsManifest.xml", manifest({"Solid"}));
    cache.write("Spots/Solid.xml", "<lib><p n='Warm Red'/><p n='Cool Gray'/><p n='Reflex Blue'/></lib>");
    cache.write("Spots/Broken.xml", "<lib><p n='x'");
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    panel->createPantoneLibObjects(0);
    runQueue();
    auto list = pickerObject<qorUIObjectListView>("pantoneColorsList");
    auto combo = pickerObject<qorUIObjectComboBox>("pantoneLibsCombo");
    ASSERT_TRUE(list && combo);
    EXPECT_EQ(list->mItems.size(), 3u);
    EXPECT_EQ(list->mDragCallback, &onDragPantoneItemCallback);
    EXPECT_EQ(combo->getLabel(true), "Solid");

    const auto shown = [&] {
        list->buildFilteredList();
        std::vector<std::string> names;
        for (int i = 0; i < list->shownItemCount(); ++i)
            names.push_back(list->getItem(i)->getText());
        return names;
    };
    viewer->pantoneSearch(Base64::encode("RE"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"Warm Red", "Reflex Blue"}));
    auto box = pickerObject<qorUIObjectRect>("search");
    ASSERT_TRUE(box && box->findTextField("search"));
    EXPECT_EQ(box->findTextField("search")->text(), "RE");
    viewer->pantoneSearch("");
    EXPECT_EQ(shown().size(), 3u);
    // The same through the actions the field sends as the user types and then erases the
    // text: the last one, of an empty field, carries no argument.
    const auto typed = [&](const std::string& text) {
        viewer->addDelayedAction(qorUIInputField::insertText("pantoneSearch(?*)", text));
        runQueue();
        return shown();
    };
    EXPECT_EQ(typed("RE"), (std::vector<std::string>{"Warm Red", "Reflex Blue"}));
    EXPECT_EQ(typed("").size(), 3u) << "an erased search shows every colour again";
    EXPECT_EQ(box->findTextField("search")->text(), "");

    // A file that does not parse leaves list, label and choice as they were.
    viewer->channelsPanelSetPantonesList("Broken");
    EXPECT_EQ(list->mItems.size(), 3u);
    EXPECT_EQ(combo->getLabel(true), "Solid");
    EXPECT_EQ(viewer->mPanels->mSelectedPantoneLibrary, "Solid");
    // A value that could leave the cache folder reads nothing.
    viewer->channelsPanelSetPantonesList("../../Spots/Solid");
    EXPECT_EQ(viewer->mPanels->mSelectedPantoneLibrary, "Solid");
}

TEST_F(SpotLibraries, TheButtonsSendTheirActions)
{
    withOverlay();
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    panel->createPantoneLibObjects(0);
    panel->onPaintOpenGLContext();
    runQueue();
    for (const char* id : {"pantoneRevert", "pantoneApply"}) {
        SCOPED_TRACE(id);
        auto box = pickerObject<qorUIObjectRect>(id);
        ASSERT_TRUE(box);
        // APPLY is disabled until a colour is dropped; REVERT always answers.
        if (std::string(id) == "pantoneApply")
            viewer->enableChannelsPanelDone(true);
        const qorRect r = box->getRect(false);
        const int x = int((r.left + r.right) / 2), y = int((r.top + r.bottom) / 2);
        gRan.clear();
        viewer->layerMaster()->manageMouseEvent(0, x, y);
        viewer->layerMaster()->manageMouseEvent(1, x, y);
        runQueue();
        EXPECT_NE(
            std::find(gRan.begin(), gRan.end(),
                      std::string(id) == "pantoneApply" ? "applyChannelNameChanges()" : "revertChannelNameChanges()"),
            gRan.end())
            << r.top << " " << r.left << " " << r.bottom << " " << r.right;
    }
}

// The picker stands on the screen where it is put, below the panel's header: built, it takes
// the panel's lowest 400 pixels and leaves the rows whole above it; dragged, its bar follows
// the pointer within its limits; the split is kept across a rebuild.
TEST_F(SpotLibraries, BarAtItsLimitsDockAndKeptAcrossRebuilds)
{
    withOverlay();
    setChannels({"Cyan", "Magenta", "Yellow", "Black", "Gold"});
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    panel->createPantoneLibObjects(0);
    const qorRect R = panel->getRect();
    const int32_t height = static_cast<int32_t>(R.bottom - R.top);
    ASSERT_GT(height, 500);
    const int32_t top = static_cast<int32_t>(R.top);
    // The header lies between the group's top and its content: the fault shows only then.
    ASSERT_GT(R.top, panel->qorUIGroup::getRect().top);
    const auto screenTop = [&](const char* id) { return pickerObject<qorUIObjectRect>(id)->getRect(false).top; };
    EXPECT_EQ(screenTop("resizePantone"), R.bottom - 400);
    panel->onPaintOpenGLContext();
    const auto rows = panel->channelItems();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_LE(rows.back()->getRect(false).bottom, panel->mScrollArea.bottom) << "the last row lies under the picker";
    EXPECT_LT(panel->mScrollArea.bottom, screenTop("resizePantone"));

    const struct {
        int32_t y, offset;
    } cases[] = {{top + 10, 95}, {top + 200, 200}, {top + height, height - 140}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        viewer->resizePantoneCombo(c.y);
        EXPECT_EQ(viewer->mPanels->mPantoneSplit, c.offset);
        EXPECT_EQ(screenTop("resizePantone"), top + c.offset);
        EXPECT_EQ(screenTop("search"), top + c.offset + 16);
        EXPECT_EQ(screenTop("pantoneColorsList"), top + c.offset + 50);
    }
    viewer->resizePantoneCombo(top + 200);
    const auto listHeight = [&] { return std::stoi(pickerObject<qorUIObject>("pantoneColorsList")->mBox.mH); };
    viewer->mConfig.toolbarLocked = true;
    viewer->resizePantoneCombo(-1);
    const int docked = listHeight();
    // Docked, the list ends above the buttons' box at the panel's bottom.
    EXPECT_EQ(screenTop("pantoneColorsList") + docked, R.bottom - 40);
    viewer->mConfig.toolbarLocked = false;
    viewer->resizePantoneCombo(-1);
    EXPECT_EQ(docked - listHeight(), 35);
    EXPECT_EQ(docked, height - 40 - 250);

    panel = openPanel();
    ASSERT_TRUE(panel);
    panel->createPantoneLibObjects(0);
    EXPECT_EQ(viewer->mPanels->mPantoneSplit, 200);
    EXPECT_EQ(screenTop("resizePantone"), top + 200);
}

TEST_F(SpotLibraries, FloatingColourOverRowsAndItsDrop)
{
    withOverlay();
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    panel->createPantoneLibObjects(0);
    viewer->enableChannelsPanelDone(false);
    panel->onPaintOpenGLContext();
    runQueue();
    viewer->layerMaster()->clearDelayedActions();
    auto layer = viewer->ui();
    ASSERT_TRUE(layer);
    const std::string description = qorViewer::makeFloatingPantoneListItemObjectXML(
        "Gold*1, matte", "", "rgba(255,127,0,255)", "rgba(60,60,60,255)", "white", 50, "moving color", 0, 0, 100, 20);
    auto floating = std::dynamic_pointer_cast<qorFloatingPantoneListItem>(
        layer->createUIObjectFromXml("floatingPantoneListItem", "floatingColor", description, nullptr, false));
    ASSERT_TRUE(floating);
    floating->mPanel = panel;
    floating->mLibraryOrigin = "7/Brand__colorLib";
    auto spot = panel->getChannelItemByIndex(5);
    auto process = panel->getChannelItemByIndex(1);
    ASSERT_TRUE(spot && process);
    ASSERT_TRUE(spot->mIsSpot);
    ASSERT_FALSE(process->mIsSpot);
    const qorRect s = spot->getRect(false);
    const qorRect p = process->getRect(false);
    // The item's centre placed exactly on a point: its box is 20 by 20 around it.
    const auto centreAt = [&](double x, double y) {
        floating->mBox.mAbsolute = {y - 10, x - 10, y + 10, x + 10};
        floating->mBox.mOverloaded = floating->mBox.mAbsolute;
    };
    const struct {
        const char* what;
        double x, y;
        bool overSpot;
    } cases[] = {
        {"inside", (s.left + s.right) / 2, (s.top + s.bottom) / 2, true},
        {"on the top edge", (s.left + s.right) / 2, s.top, true},
        {"on the left edge", s.left, (s.top + s.bottom) / 2, true},
        {"on the bottom edge", (s.left + s.right) / 2, s.bottom, false},
        {"on the right edge", s.right, (s.top + s.bottom) / 2, false},
        {"over a process row", (p.left + p.right) / 2, (p.top + p.bottom) / 2, false},
    };
    auto forbid = floating->mImage;
    ASSERT_TRUE(forbid && forbid->mId == "forbid");
    floating->mFromList = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        centreAt(c.x, c.y);
        EXPECT_EQ(floating->getChannelBeneath() == spot, c.overSpot);
        EXPECT_EQ(floating->getChannelBeneath() != nullptr, c.overSpot);
        // Floating there, the item shows "forbid" exactly where a release would do nothing.
        floating->onPaintOpenGLContext();
        EXPECT_EQ(forbid->isVisible(), !c.overSpot);
        // Released there: a drop is queued only over a spot row.
        viewer->layerMaster()->clearDelayedActions();
        floating->setEndMoving();
        EXPECT_EQ(viewer->layerMaster()->queuedActions(),
                  c.overSpot ? std::vector<std::string>{floating->dropAction(5)} : std::vector<std::string>{});
    }
    const std::string drop = floating->dropAction(5);
    EXPECT_EQ(drop, "validateFloatingColor(5," + Base64::encode("Gold*1, matte*7/Brand__colorLib") + ",1,0.498039,0)");
    viewer->layerMaster()->clearDelayedActions();
    EXPECT_EQ(img->mChannelNames[5], "Silver") << "a release only queues its drop";

    // The drop through the command table: a "," stays in the name, and only the last "*"
    // parts the library off.
    viewer->addDelayedAction(drop);
    runQueue();
    EXPECT_EQ(img->mChannelNames[5], "Gold*1, matte");
    EXPECT_EQ(spot->mName, "Gold*1, matte");
    auto name = spot->findTextField("name");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "Gold*1, matte");
    EXPECT_EQ(tooltipOf(*name), "Origin='7/Brand__colorLib'");
    ASSERT_TRUE(spot->mSwatch);
    EXPECT_FLOAT_EQ(spot->mSwatch->mColor.y, 0.498039f);
    auto apply = pickerObject<qorUIObjectRect>("pantoneApply");
    ASSERT_TRUE(apply);
    EXPECT_TRUE(apply->mEnabled) << "APPLY waits for the dropped name";

    // An index outside the channels changes nothing.
    const auto before = img->mChannelNames;
    viewer->addDelayedAction("validateFloatingColor(17," + Base64::encode("X*lib") + ",1,1,1)");
    viewer->addDelayedAction("validateFloatingColor(-1," + Base64::encode("X*lib") + ",1,1,1)");
    runQueue();
    EXPECT_EQ(img->mChannelNames, before);
}

TEST_F(SpotLibraries, ApplyAndRevertThroughTheSetUpWithAnswerAndTimeOut)
{
    withOverlay();
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    img->mHasExtraChannels = true;
    img->mChannelOrder = "bacdef";

    // APPLY: the set-up sends the names in the channels' own order and waits.
    img->mApplyChannelNames = true;
    ASSERT_TRUE(img->setupProviderAndImage_updateSpotsOnServer());
    ASSERT_EQ(viewertest::gPageScripts.size(), 1u);
    const std::string payload = "<root><channel name64='" + Base64::encode("Magenta") + "' spotOpacity='1'/>";
    const std::string& script = viewertest::gPageScripts[0];
    ASSERT_EQ(script.rfind("updateSpots4Image(42,11,'", 0), 0u) << script;
    const std::string sent = Base64::decode(script.substr(25, script.size() - 25 - 3));
    EXPECT_EQ(sent.rfind(payload, 0), 0u) << sent;
    EXPECT_FALSE(img->setupProviderAndImage_setup_waitSpotUpdatedReturn());

    // The answer ends the wait once, refreshes the rows and clears the image's files.
    // The tiles stay; the image's description and spot definitions are fetched again.
    img->plainFileFolder = (cache.path() / "ProofImages/11.tiles").string();
    cache.write("ProofImages/11.tiles/ImageProperties.xml", "<p/>");
    cache.write("ProofImages/11.tiles/SpotDefinitions.CIE", "x");
    cache.write("ProofImages/11.tiles/TIF/0_0.tif", "x");
    img->mChannelNames[4] = "Renamed";
    // The image's spinner is the layout's: the answer ends it.
    viewer->startGlobalSpinner();
    ASSERT_TRUE(viewer->mGlobalSpinner);
    viewer->spotsUpdatedReturn();
    EXPECT_FALSE(viewer->mGlobalSpinner);
    EXPECT_FALSE(std::filesystem::exists(cache.path() / "ProofImages/11.tiles/ImageProperties.xml"));
    EXPECT_FALSE(std::filesystem::exists(cache.path() / "ProofImages/11.tiles/SpotDefinitions.CIE"));
    EXPECT_TRUE(std::filesystem::exists(cache.path() / "ProofImages/11.tiles/TIF/0_0.tif"));
    EXPECT_EQ(panel->getChannelItemByIndex(4)->mName, "Renamed");
    EXPECT_TRUE(img->setupProviderAndImage_setup_waitSpotUpdatedReturn());
    img->mApplyChannelNames = false;

    // REVERT: a print-process update only when an opacity was not 1.
    const struct {
        const char* what;
        std::map<std::string, float> opacities;
        bool update;
    } cases[] = {
        {"every opacity 1", {{"C", 1}, {"M", 1}, {"Y", 1}, {"K", 1}, {"Gold", 1}, {"Silver", 1}}, false},
        {"one at 0.5", {{"C", 1}, {"M", 1}, {"Y", 1}, {"K", 1}, {"Gold", 0.5f}, {"Silver", 1}}, true},
        {"one missing", {{"C", 1}, {"M", 1}, {"Y", 1}, {"K", 1}, {"Gold", 1}}, true},
    };
    img->mChannelNames = {"Cyan", "Magenta", "Yellow", "Black", "Gold", "Silver"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        proof->printProcess.mOpacities = c.opacities;
        link->scripts.clear();
        viewertest::gPageScripts.clear();
        img->mRevertChannelNames = true;
        ASSERT_TRUE(img->setupProviderAndImage_updateSpotsOnServer());
        EXPECT_EQ(viewertest::gPageScripts, std::vector<std::string>{"revertSpots4Image(42,11);"});
        const bool updated = !link->scripts.empty() && link->scripts[0].find("updateProofImage(") != std::string::npos;
        EXPECT_EQ(updated, c.update);
        for (const auto& [key, value] : proof->printProcess.mOpacities)
            EXPECT_EQ(value, 1.0f) << key;
        EXPECT_EQ(proof->printProcess.mOpacities.size(), 6u);
        viewer->spotsUpdatedReturn();
        EXPECT_TRUE(img->setupProviderAndImage_setup_waitSpotUpdatedReturn());
    }
    img->mRevertChannelNames = false;

    // A page that never answers: the wait ends after the time-out with the user told,
    // APPLY enabled again, and the names sent stay the user's when the set-up goes on and
    // reads the image's stored ones again; a late answer does not end the next wait, and
    // the names are then the server's.
    qorViewer::sSpotsAnswerTimeoutMs = 5000;
    img->mChannelNames[4] = "Sample Blue";
    img->mApplyChannelNames = true;
    ASSERT_TRUE(img->setupProviderAndImage_updateSpotsOnServer());
    now += 4999;
    EXPECT_FALSE(img->setupProviderAndImage_setup_waitSpotUpdatedReturn());
    now += 1;
    const size_t toasts = viewer->mQuickNotifications.size();
    // A panel docked on the right leaves the images the left 450 pixels.
    const qorRect savedImages = viewer->mImagesRect;
    viewer->mImagesRect = {0, 0, 800, 450};
    viewer->startGlobalSpinner();
    EXPECT_TRUE(img->setupProviderAndImage_setup_waitSpotUpdatedReturn());
    EXPECT_FALSE(viewer->mGlobalSpinner) << "the time-out stops the spinner";
    ASSERT_EQ(viewer->mQuickNotifications.size(), toasts + 1);
    EXPECT_EQ(viewer->mQuickNotifications.back()->text(), "The spot names could not be stored on the server");
    // The toast stands over the images, where no docked panel hides part of it.
    const qorRect toast = viewer->mQuickNotifications.back()->getRect();
    EXPECT_GE(toast.left, 0);
    EXPECT_LE(toast.right, 450);
    EXPECT_NEAR((toast.left + toast.right) / 2, 225, 1);
    viewer->mImagesRect = savedImages;
    EXPECT_TRUE(pickerObject<qorUIObjectRect>("pantoneApply") == nullptr ||
                pickerObject<qorUIObjectRect>("pantoneApply")->mEnabled);
    const std::vector<std::string> sentNames = img->mChannelNames;
    img->mChannelNames[4] = "Gold";
    img->restoreUnstoredChannelNames();
    EXPECT_EQ(img->mChannelNames, sentNames);
    EXPECT_EQ(panel->getChannelItemByIndex(4)->mName, "Sample Blue");
    viewer->spotsUpdatedReturn();
    EXPECT_FALSE(viewer->mPanels->mSpotsUpdated);
    img->mChannelNames[4] = "Gold";
    img->restoreUnstoredChannelNames();
    EXPECT_EQ(img->mChannelNames[4], "Gold");
    // A sent request is the set-up's no more: a second APPLY asks again.
    EXPECT_FALSE(img->mApplyChannelNames);
    img->mApplyChannelNames = true;
    ASSERT_TRUE(img->setupProviderAndImage_updateSpotsOnServer());
    EXPECT_FALSE(img->setupProviderAndImage_setup_waitSpotUpdatedReturn());
    viewer->spotsUpdatedReturn();
    EXPECT_TRUE(img->setupProviderAndImage_setup_waitSpotUpdatedReturn());
    img->mApplyChannelNames = false;

    // A proof update may start the image's set-up over while it waits: the view's paint
    // still ends the wait when its time is up.
    img->mRevertChannelNames = true;
    ASSERT_TRUE(img->setupProviderAndImage_updateSpotsOnServer());
    img->mRevertChannelNames = false;
    viewer->removeAllQuickNotifications();
    now += 4999;
    EXPECT_FALSE(viewer->checkSpotsAnswerTimeout());
    now += 1;
    EXPECT_TRUE(viewer->checkSpotsAnswerTimeout());
    ASSERT_EQ(viewer->mQuickNotifications.size(), 1u);
    EXPECT_FALSE(viewer->mPanels->mSpotsUpdatePending);

    // APPLY pressed after an unanswered one, before the set-up going on has put the user's
    // names back over the stored ones it read again: the user's names are sent.
    img->mChannelNames[4] = "Sample Blue";
    img->mUnstoredChannelNames = img->mChannelNames;
    img->mChannelNames[4] = "Gold";
    viewertest::gPageScripts.clear();
    viewer->applyChannelNameChanges();
    ASSERT_EQ(viewertest::gPageScripts.size(), 1u);
    const std::string& again = viewertest::gPageScripts[0];
    ASSERT_EQ(again.rfind("updateSpots4Image(42,11,'", 0), 0u) << again;
    const std::string againSent = Base64::decode(again.substr(25, again.size() - 25 - 3));
    EXPECT_NE(againSent.find(Base64::encode("Sample Blue")), std::string::npos) << againSent;
    EXPECT_EQ(againSent.find(Base64::encode("Gold")), std::string::npos) << againSent;
    EXPECT_EQ(panel->getChannelItemByIndex(4)->mName, "Sample Blue");
}

// The buttons pressed while the image's set-up cannot send at once: the press is kept
// and sent when it can be, never dropped. The steps before the names' step need the
// image's files: each set-up is taken up at that step, frame by frame from there.
TEST_F(SpotLibraries, APressWhileTheSetUpCannotSendItIsSentLater)
{
    withOverlay();
    ASSERT_TRUE(openPanel());
    img->mHasExtraChannels = true;
    const auto press = [&](const char* button) {
        viewer->addDelayedAction(std::string(button) + "()");
        runQueue();
        EXPECT_EQ(img->mSetupState, 0) << button << " starts the set-up over";
    };
    const auto frameFrom = [&](int32_t state) {
        img->mSetupState = state;
        img->checkSetupProviderAndImageDone();
        return img->mSetupState;
    };
    const auto sent = [&](const char* call) {
        return std::count_if(viewertest::gPageScripts.begin(), viewertest::gPageScripts.end(),
                             [&](const std::string& script) { return script.rfind(call, 0) == 0; });
    };

    // APPLY while the page has not answered REVERT TO ORIGINAL: APPLY waits for that
    // answer, then goes, and waits for its own answer (the earlier one does not end it).
    press("revertChannelNameChanges");
    EXPECT_EQ(frameFrom(3), 4);
    ASSERT_EQ(sent("revertSpots4Image("), 1);
    press("applyChannelNameChanges");
    EXPECT_EQ(frameFrom(3), 3) << "held while the revert is not answered";
    img->checkSetupProviderAndImageDone();
    EXPECT_EQ(img->mSetupState, 3);
    EXPECT_EQ(sent("revertSpots4Image("), 1) << "the revert is not sent again";
    EXPECT_EQ(sent("updateSpots4Image("), 0);
    viewer->spotsUpdatedReturn();
    img->checkSetupProviderAndImageDone();
    EXPECT_EQ(img->mSetupState, 4);
    EXPECT_EQ(sent("updateSpots4Image("), 1) << "APPLY goes once the revert is answered";
    img->checkSetupProviderAndImageDone();
    EXPECT_EQ(img->mSetupState, 4) << "the revert's answer does not end APPLY's wait";
    viewer->spotsUpdatedReturn();
    img->checkSetupProviderAndImageDone();
    EXPECT_EQ(img->mSetupState, 5);
    EXPECT_FALSE(img->mApplyChannelNames || img->mRevertChannelNames);
    // The set-up ends without another round.
    EXPECT_EQ(frameFrom(13), qorImg::kSetupReady);

    // APPLY while an earlier request's time-out has not come: it goes after the time-out.
    qorViewer::sSpotsAnswerTimeoutMs = 5000;
    press("applyChannelNameChanges");
    EXPECT_EQ(frameFrom(3), 4);
    press("applyChannelNameChanges");
    EXPECT_EQ(frameFrom(3), 3);
    now += 5000;
    img->checkSetupProviderAndImageDone();
    EXPECT_EQ(img->mSetupState, 4);
    EXPECT_EQ(sent("updateSpots4Image("), 3) << "the second APPLY goes after the first's time-out";
    viewer->spotsUpdatedReturn();

    // APPLY while a set-up between making the renderer and setting the profile has not yet
    // found the image's spot channels again: that set-up cannot send it, and once it has
    // found them it starts over and sends it.
    img->mHasExtraChannels = false;
    press("applyChannelNameChanges");
    EXPECT_EQ(frameFrom(3), 5);
    EXPECT_EQ(sent("updateSpots4Image("), 3);
    img->mHasExtraChannels = true;
    EXPECT_EQ(frameFrom(13), 0) << "the set-up ends with the press not sent";
    EXPECT_TRUE(img->mApplyChannelNames);
    EXPECT_EQ(frameFrom(3), 4);
    EXPECT_EQ(sent("updateSpots4Image("), 4);
    viewer->spotsUpdatedReturn();
    EXPECT_EQ(frameFrom(4), 5);
    EXPECT_EQ(frameFrom(13), qorImg::kSetupReady);

    // An image without spot channels has no names to send: the press ends with its set-up.
    img->mHasExtraChannels = false;
    press("applyChannelNameChanges");
    EXPECT_EQ(frameFrom(3), 5);
    EXPECT_EQ(frameFrom(13), qorImg::kSetupReady);
    EXPECT_FALSE(img->mApplyChannelNames);
    EXPECT_EQ(sent("updateSpots4Image("), 4);
}

} // namespace
