// The window, menu and image commands of a proof window: the clone's name and the test of
// an image already cloned, the clone request with its answer watch, the dispatcher's
// refusals, closing the selected image, the FX split undone, and the top-level group.
#include "viewerImagesFixture.h"

#include "support/recordingPage.h"
#include "app/runtime/qorTimer.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "server/DODizIdivaviv.h"
#include "server/kxClientState.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorFloatingBar.h"
#include "viewer/core/qorQuickNotification.h"
#include "viewer/core/qorTopLevelPanel.h"
#include "viewer/core/qorUIObjectThumb.h"
#include "viewer/core/qorViewer.h"

#include <gtest/gtest.h>

namespace {

// Its initialiser runs during static initialisation, so the private folders are requested before
// the first test body starts; nothing in these tests reads the pointer itself.
inline ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

using lumivane_test::RecordingPage;

// Builds a proof record, which is an entry of the image list and not a view; tests make views with
// item(). The location follows from the id, so record(11, ...) lies at "/ProofImages/11.tiles".
std::shared_ptr<qorProofImage> record(int32_t id, const std::string& name, int32_t version, int32_t page = 1)
{
    auto image = std::make_shared<qorProofImage>(nullptr);
    image->proofImageID = id;
    image->name = name;
    image->parentFileVersion = version;
    image->pageNumber = page;
    image->imageLocation = "/ProofImages/" + std::to_string(id) + ".tiles";
    return image;
}

// Puts a recording page in the static DODizIdivaviv::vi, so that scripts the commands send can be
// read back from page->scripts.
class WindowCommands : public viewertest::ViewerImages {
protected:
    // The base set-up goes first because the overlay is enabled on its viewer. A fatal failure
    // inside a helper returns from that helper alone; the ASSERT wrapper makes SetUp stop too.
    void SetUp() override
    {
        ViewerImages::SetUp();
        ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer));
        page = std::make_shared<RecordingPage>();
        DODizIdivaviv::vi = page;
    }
    // The page and the ticket outlive a single test, so they are cleared here for the next one.
    // The timer is reset while the viewer is still there, ahead of the base tear-down. Two tests
    // call this in mid-body and then SetUp again, so it has to leave a state SetUp can start from.
    void TearDown() override
    {
        DODizIdivaviv::vi.reset();
        kxGetClientState().setSecurityTicket("");
        viewer->mCloneAnswerTimer.reset();
        ViewerImages::TearDown();
    }
    // Replaces the whole list, so records of an earlier case never remain. All entries get the
    // same version, on page 1, and no view is made for them.
    void names(const std::vector<std::pair<int32_t, std::string>>& list, int32_t version = 1)
    {
        params->images.clear();
        for (const auto& [id, name] : list)
            params->images.push_back(record(id, name, version));
    }
    // A group standing for the print-process curve editor while it is open.
    void openCurveEditor()
    {
        // The inner layout is Base64 because it contains single quotes, which would otherwise end
        // the content attribute that carries it.
        ASSERT_TRUE(viewer->createGroup("<root><groupBox id='splineEditor' type='strip' content='" +
                                            Base64::encode("<root><HBox x='0' y='0' width='10' height='10'/></root>") +
                                            "'/></root>",
                                        true));
    }
    // Shared with DODizIdivaviv::vi; the test keeps its own pointer to read and clear the recorded
    // scripts.
    std::shared_ptr<RecordingPage> page;
};

} // namespace

TEST(ImageNames, CloneNamesOriginalsAndListLabels)
{
    // The suffix goes in front of the last dot, so "Cover.final.tif" keeps ".final" in its stem,
    // and ".tif" has an empty stem. Cloning a clone adds a second suffix. Going back removes one
    // suffix and gives an empty string when there is none.
    const struct {
        const char* name;
        const char* clone;
        const char* original; // "" for a name that is no clone's
    } names[] = {
        {"Cover.final.tif", "Cover.final (Clone).tif", ""},
        {"Cover", "Cover (Clone)", ""},
        {"Cover (Clone).tif", "Cover (Clone) (Clone).tif", "Cover.tif"},
        {"Cover (Clone)", "Cover (Clone) (Clone)", "Cover"},
        {".tif", " (Clone).tif", ""},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(cloneImageName(n.name), n.clone);
        EXPECT_EQ(cloneOriginalName(n.name), n.original);
    }

    // Page 1 and version 0 are left out of the label: page 2 with version 0 shows the page alone,
    // page 1 with version 1 the version alone.
    const struct {
        int32_t page, version;
        const char* label;
    } labels[] = {
        {3, 2, "Cover.tif (Page 3) - File Version: 2"},
        {1, 0, "Cover.tif"},
        {2, 0, "Cover.tif (Page 2)"},
        {1, 1, "Cover.tif - File Version: 1"},
    };
    for (const auto& l : labels) {
        SCOPED_TRACE(l.label);
        // record() takes the version before the page, the reverse of this table. Both are int32_t,
        // so swapping them would compile without complaint.
        EXPECT_EQ(imagesListLabel(*record(1, "Cover.tif", l.version, l.page)), l.label);
    }
}

TEST_F(WindowCommands, AnImageCountsAsClonedByItsNameOrByItsCloneOfTheSameVersion)
{
    // One view serves all the cases. The names and versions come from the records, so replacing
    // the list is enough to change the answer.
    auto img = item(11, 0, 0);
    const struct {
        const char* what;
        std::vector<std::pair<int32_t, std::string>> proof;
        int32_t cloneVersion;
        bool cloned;
    } cases[] = {
        {"a clone itself", {{11, "Cover (Clone).tif"}}, 1, true},
        {"its clone of the same version", {{11, "Cover.tif"}, {12, "Cover (Clone).tif"}}, 1, true},
        {"its clone of another version", {{11, "Cover.tif"}, {12, "Cover (Clone).tif"}}, 2, false},
        {"another file of the same picture", {{11, "Cover.tif"}, {12, "Cover copy.tif"}}, 1, false},
        {"alone", {{11, "Cover.tif"}}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        names(c.proof);
        // names() gave both records version 1; a cloneVersion of 2 makes the second differ from
        // the first. Lists of one record have no second entry and ignore the column.
        if (params->images.size() > 1)
            params->images[1]->parentFileVersion = c.cloneVersion;
        EXPECT_EQ(viewer->imageAlreadyCloned(img), c.cloned);
    }
    EXPECT_FALSE(viewer->imageAlreadyCloned(nullptr));
}

TEST_F(WindowCommands, TheCloneRequestNamesTheCloneAndItsAnswerIsWatched)
{
    // Image 11 has a view and a record, image 12 just a record, so the request must pick its name
    // by id from a list of several.
    item(11, 0, 0);
    names({{11, "Cover.final.tif"}, {12, "Inside.tif"}});
    const struct {
        const char* ticket;
        // Without a ticket the script carries the bare identifier, which the page's own script
        // resolves; with one it carries the value as a quoted literal.
        const char* sent;
    } tickets[] = {
        {"", "securityTicket:ticket}"},
        {"T-9", "securityTicket:'T-9'}"},
    };
    for (const auto& t : tickets) {
        SCOPED_TRACE(t.sent);
        kxGetClientState().setSecurityTicket(t.ticket);
        // Cleared so that the count of one below covers this request alone. In the second round
        // the first clone is still pending, which must not hold back a new request.
        page->scripts.clear();
        EXPECT_TRUE(viewer->extraCheck("cloneImgById", {"11"}));
        ASSERT_EQ(page->scripts.size(), 1u);
        const std::string& script = page->scripts[0];
        EXPECT_NE(script.find(std::string("proxy.S_cloneProofImage({inProofID:42,inProofImageID:11,newImageName:'Cover."
                                          "final (Clone).tif',") +
                              t.sent),
                  std::string::npos)
            << script;
        // Success reloads the proof; failure tells the user.
        const size_t success = script.find("function S_cloneProofImage_success");
        // The success handler is expected before the failure handler: the difference of the two
        // positions bounds the success body, so the reload call has to be inside it and not merely
        // somewhere in the script.
        const size_t failure = script.find("function S_cloneProofImage_failure");
        ASSERT_NE(success, std::string::npos);
        ASSERT_NE(failure, std::string::npos);
        EXPECT_NE(script.substr(success, failure - success).find("proxy.S_APIGetCompleteProofXMLString("),
                  std::string::npos);
        // Searching from the failure handler's position keeps a match in earlier text from
        // counting.
        EXPECT_NE(script.find("viewer_webServiceFailed('S_cloneProofImage','Cover.final (Clone).tif')", failure),
                  std::string::npos);
        EXPECT_EQ(viewer->mPendingClone.name, "Cover.final (Clone).tif");
        ASSERT_TRUE(viewer->mCloneAnswerTimer);
    }

    // The three ends of the watch: the reloaded proof holds the clone (nothing shown), the
    // page reports a failure (its toast only), or no answer comes in time (a toast).
    const struct {
        const char* what;
        // A plain function pointer, so the lambdas capture nothing and get the viewer and its
        // parameters as arguments.
        void (*end)(qorViewer&, qorViewerParams&);
        size_t toasts;
    } ends[] = {
        {"the clone arrived",
         [](qorViewer& v, qorViewerParams& p) {
             p.images.push_back(record(13, "Cover.final (Clone).tif", 1));
             v.checkCloneArrived();
             // The timeout is called by hand after the watch has ended. It must find nothing
             // pending, or this case would show a toast.
             v.cloneAnswerTimedOut();
         },
         0},
        {"the page failed",
         [](qorViewer& v, qorViewerParams&) {
             // Both arguments travel as Base64: the name of the failed call, then the clone's
             // name. The timeout that follows must not add a second toast to the one shown here.
             v.webServiceFailed(Base64::encode("S_cloneProofImage"), Base64::encode("Cover.final (Clone).tif"));
             v.cloneAnswerTimedOut();
         },
         1},
        {"no answer", [](qorViewer& v, qorViewerParams&) { v.cloneAnswerTimedOut(); }, 1},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.what);
        // Drops the clone the first case added and the toasts of the case before, so each count
        // starts at zero.
        names({{11, "Cover.final.tif"}});
        viewer->removeAllQuickNotifications();
        ASSERT_TRUE(viewer->extraCheck("cloneImgById", {"11"}));
        e.end(*viewer, *params);
        EXPECT_EQ(viewer->mQuickNotifications.size(), e.toasts);
        // However the watch ends, both the pending name and the timer are gone.
        EXPECT_TRUE(viewer->mPendingClone.name.empty());
        EXPECT_FALSE(viewer->mCloneAnswerTimer);
    }

    // An id that matches no view sends nothing.
    page->scripts.clear();
    // True means the command was recognised, not that it did something.
    EXPECT_TRUE(viewer->extraCheck("cloneImgById", {"99"}));
    EXPECT_TRUE(page->scripts.empty());
}

TEST_F(WindowCommands, TheDispatcherRefusesMissingArgumentsAndKeepsTheEditorsSelection)
{
    auto first = item(11, 0, 0);
    auto second = item(12, 0, 1);
    select(first);
    // Both indexes start at 1, so a refused display command that fell back to display 0 would be
    // noticed.
    viewer->mConfig.lastSelectedDisplayIndex = 1;
    viewer->mDisplayIndex = 1;
    const struct {
        const char* what;
        const char* command;
        std::vector<std::string> args;
        bool editor;
        // False both for missing arguments and for a command this dispatcher does not know; the
        // message on stderr tells the two apart.
        bool handled;
        bool missing; // "missing arguments" written
        std::shared_ptr<qorImg> selected;
    } cases[] = {
        {"restart without a display", "restartViewer", {}, false, false, true, first},
        {"display change without a display", "displaysCombo.changedTo", {}, false, false, true, first},
        {"clearing without a location", "clearImageCache", {}, false, false, true, first},
        {"select without an id", "selectImgById", {}, false, false, true, first},
        {"select while the curve editor is open", "selectImgById", {"12"}, true, true, false, first},
        {"select an id of no view", "selectImgById", {"99"}, false, true, false, first},
        {"select", "selectImgById", {"12"}, false, true, false, second},
        {"a command of another dispatcher", "openEmailDialog", {}, false, false, false, first},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have moved the selection to the second image or left the editor
        // open, so both are put back first.
        select(first);
        viewer->removeGroup("splineEditor");
        if (c.editor)
            ASSERT_NO_FATAL_FAILURE(openCurveEditor());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(viewer->extraCheck(c.command, c.args), c.handled);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("missing arguments") != std::string::npos, c.missing);
        EXPECT_EQ(viewer->selectedImg(), c.selected);
        EXPECT_EQ(viewer->mConfig.lastSelectedDisplayIndex, 1);
        EXPECT_EQ(viewer->mDisplayIndex, 1);
    }
}

TEST_F(WindowCommands, ClosingTheSelectedImageSelectsTheNextCellWithAView)
{
    for (bool firstHasView : {true, false}) {
        SCOPED_TRACE(firstHasView ? "cell 0 has a view" : "cell 0 has none");
        // Each round needs its own images. The first TearDown pairs with the framework's SetUp,
        // and the last SetUp with the framework's TearDown.
        TearDown();
        SetUp();
        auto a = item(11, 0, 0);
        auto b = item(12, 0, 1);
        auto c = item(13, 0, 2);
        if (!firstHasView)
            a->mView.reset();
        select(c);
        EXPECT_TRUE(viewer->extraCheck("removeImgById", {"13"}));
        EXPECT_EQ(viewer->getImgById("13"), nullptr);
        // Image 13 was in cell 2. The choice falls on cell 0, not on the neighbour in cell 1; when
        // cell 0 has lost its view it is passed over and image 12 in cell 1 is selected.
        EXPECT_EQ(viewer->selectedImg(), firstHasView ? a : b);
        // An id of no view changes nothing.
        const auto before = viewer->mImages;
        EXPECT_TRUE(viewer->extraCheck("removeImgById", {"99"}));
        EXPECT_EQ(viewer->mImages, before);
    }
}

TEST_F(WindowCommands, UndoingASplitClosesTheUnselectedViewOfTheSameImageOnly)
{
    auto a = item(11, 0, 0);
    auto b = item(12, 0, 1);
    select(a);
    // Two views count as the same image by their plainFileFolder, not by id. With different
    // folders the first call closes nothing; once 12 shares the folder of 11, it is closed and the
    // selected 11 stays.
    a->plainFileFolder = "/cache/ProofImages/11.tiles";
    b->plainFileFolder = "/cache/ProofImages/12.tiles";
    viewer->unSplitAnyFx();
    EXPECT_EQ(viewer->getImgById("11"), a);
    EXPECT_EQ(viewer->getImgById("12"), b);

    b->plainFileFolder = a->plainFileFolder;
    viewer->unSplitAnyFx();
    EXPECT_EQ(viewer->getImgById("11"), a);
    EXPECT_EQ(viewer->getImgById("12"), nullptr);
}

TEST_F(WindowCommands, TheTopLevelGroupFloatsAboveEverythingAndLeavesEditingAlone)
{
    viewer->createTopLevelGroup();
    auto group = viewer->findGroup("topLevel");
    ASSERT_TRUE(std::dynamic_pointer_cast<qorTopLevelPanel>(group));
    EXPECT_EQ(group->mPriority, 6);
    EXPECT_EQ(viewer->getGroupProperty("topLevel", "opacity"), "255");
    EXPECT_TRUE(group->mMouseEventsOnInvisible);
    EXPECT_FALSE(group->mBackgroundVisible);
    // Made again, it replaces the one there.
    viewer->createTopLevelGroup();
    // Counted in the full list because findGroup returns a single group and would not reveal a
    // duplicate.
    EXPECT_EQ(std::count_if(viewer->ui()->groups().begin(), viewer->ui()->groups().end(),
                            [](const auto& g) { return g->mId == "topLevel"; }),
              1);
}

// "Move File Position" lifts the view's picture as a floating tile: the image folder's icon,
// joined as the strip joins it. The server's locations end with "/"; a second one gave an
// address the download cache has no place for, so the tile was never fetched and stayed grey.
TEST_F(WindowCommands, MovingAFilePositionLiftsTheImagesIconAsTheFloatingTile)
{
    const std::string content = "<root><HBox x='0' y='0' width='800' height='600' visible='true'/></root>";
    for (const char* folder : {"http://s/p/a.tif/", "http://s/p/a.tif"}) {
        SCOPED_TRACE(folder);
        TearDown();
        SetUp();
        registerThumbnailTypes(viewer->ui());
        // Set up by hand under the id "topLevel", the group in which the moved tile is looked up
        // below.
        ASSERT_TRUE(viewer->createGroup(
            "<root><groupBox id='topLevel' content='" + Base64::encode(content) + "' type='strip'/></root>", true));
        auto a = item(11, 0, 0);
        a->baseURL = folder;
        EXPECT_TRUE(viewer->extraCheck("moveImgById", {"11"}));
        auto topLevel = viewer->findGroup("topLevel");
        ASSERT_TRUE(topLevel);
        // The cast gives null for a missing object as well as for one of another type, so the next
        // assertion covers both.
        auto floating = std::dynamic_pointer_cast<qorUIObjectFloatingThumb>(topLevel->findUIObject("floatingTest"));
        ASSERT_TRUE(floating);
        // Both spellings of the folder must give this one address, with a single slash before the
        // icon's name.
        EXPECT_EQ(floating->sourceText(), "http://s/p/a.tif/icon.jpg");
    }
}
