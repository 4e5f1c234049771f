// The profiles upload helper: "[Choose Profile...]" in a profile combo of the info panel
// opens the file chooser and uploads the chosen files one after another; the last one joins
// the proof's profiles, the three combos and the local profile cache and is selected in the
// combo it was chosen from, which commits it. Also the helper's own target when a second
// choice comes during an upload, a cancelled chooser, no current image, and the viewer's
// overlay kept when the helper goes.
#include "proofPanelSupport.h"

#include "foundation/Base64.h"
#include "foundation/OSXServices.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/uiActions.h"
#include "server/DODizIdivaviv.h"
#include "server/downloadHandler.h"
#include "server/qorPermissions.h"
#include "server/qorProofLink.h"
#include "support/recordingPage.h"
#include "support/testSupport.h"
#include "support/testSupport.h"
#include "viewer/panels/profilesUploadHelper.h"
#include "viewer/panels/qorInfoPanel.h"
#include "viewer/uiDescriptionSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace lumivane_test;

namespace {

// Nothing reads this pointer. It exists so that its initialiser runs during static initialisation,
// before any fixture is set up.
[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

using V = std::vector<std::string>;

// The page, with how many of its programs call the web-service operation.
class CountingPage : public lumivane_test::RecordingPage {
public:
    // Counts recorded scripts, not calls, so a script that names the operation twice still adds
    // one. The "proxy." prefix and the opening bracket keep a longer operation name that merely
    // contains this one from matching.
    size_t count(const std::string& operation) const
    {
        size_t n = 0;
        for (const auto& script : scripts)
            n += script.find("proxy." + operation + "(") != std::string::npos;
        return n;
    }
};

class UploadHelper : public viewertest::ProofImageOpen {
protected:
    void SetUp() override
    {
        ViewerImages::SetUp();
        params->companyId = "7";
        params->proofCompanyId = "12";
        params->supportsCompanies = true;
        params->permissions.slots[qorPermissions::kEditSourceProfile] = true;
        params->permissions.slots[27] = true;
        openProof();
        // The proof starts on profile 5, so a later commit of 77 is a real change of value.
        proof->srcProfID = 5;
        linkPage();
        // The names are chosen to tell name order from id order: "My Press" with id 77 must land
        // between Coated and Newspaper, while sorting by id would put it last.
        for (const auto& [id, name] : std::vector<std::pair<int32_t, std::string>>{{5, "Coated"}, {9, "Newspaper"}}) {
            auto profile = std::make_shared<qorProfile>();
            profile->profileID = id;
            profile->name = name;
            params->profiles.push_back(profile);
        }
        page = std::make_shared<CountingPage>();
        DODizIdivaviv::vi = page;
        // The lambda captures this fixture, so TearDown has to put the saved presenter back before
        // the fixture is destroyed. It fills items even when it reports a cancel by returning
        // false.
        savedPresenter = OSXServices::setOpenPanelPresenter(
            [this](const std::vector<std::string>&, bool, bool, std::vector<std::string>& items) {
                ++chooserShown;
                items = chosen;
                return !cancel;
            });
        ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer, &viewertest::runViewerCommand));
        viewertest::overlayOverView(*viewer, *viewer->layerMaster(), 800, 900);
        viewer->togglePanel("infos", true);
        ASSERT_TRUE(viewer->getInfoPanel());
        // Opening the overlay and the panel may leave actions waiting. The tests compare the whole
        // queue, so it must start empty.
        viewer->layerMaster()->clearDelayedActions();
    }
    void TearDown() override
    {
        // The upload object and the page pointer are statics that outlive the fixture, so they are
        // released here to keep one test's state from reaching the next.
        DODizIdivaviv::mProfileUpload.releaseWidget();
        OSXServices::setOpenPanelPresenter(savedPresenter);
        DODizIdivaviv::vi.reset();
        viewer->destroyProfilesUploadHelper();
        viewer->removeGroup("infos");
        ViewerImages::TearDown();
    }
    // Runs the action at once, unlike actions in the layer master's queue, which wait for
    // runQueue(). For a combo the string is its id followed by changedTo and the data of the
    // chosen item.
    void act(const std::string& action) { viewertest::runViewerCommand(viewer, action, nullptr, 0); }
    void runQueue() { viewertest::runQueuedActions(*viewer, 20); }
    std::string file(const std::string& name, const std::string& bytes) { return files.write(name, bytes).string(); }
    // Gives null when the panel is closed, the id is unknown or the object is not a combo box.
    std::shared_ptr<qorUIObjectComboBox> combo(const std::string& id)
    {
        auto panel = viewer->getInfoPanel();
        return panel ? std::dynamic_pointer_cast<qorUIObjectComboBox>(panel->findUIObject(id)) : nullptr;
    }
    std::string selected(const std::string& id)
    {
        auto c = combo(id);
        auto item = c ? c->getSelectedItem() : nullptr;
        return item ? item->mData : "<none>";
    }
    // Keeps the list's own order, so comparing the result checks the sorting as well as the
    // content.
    V proofProfiles() const
    {
        V out;
        for (const auto& profile : params->profiles)
            out.push_back(std::to_string(profile->profileID) + ":" + profile->name);
        return out;
    }
    // The server answers the upload's first question: it knows the file as `id`.
    void uploadFinishes(int32_t id) { DODizIdivaviv::wsGetProfileIDFromMD5Returned(id); }
    // Only works out the path from the profile's URL; the file itself need not exist, which the
    // test without an image relies on.
    std::filesystem::path cached(int32_t id) const
    {
        return localProfilePathFor(proofImages::profileURL(*params, id), false);
    }

    TempDir files;
    std::shared_ptr<CountingPage> page;
    OSXServices::OpenPanelPresenter savedPresenter;
    V chosen;
    bool cancel = false;
    int chooserShown = 0;
};

TEST_F(UploadHelper, OneProfileThroughTheSourceComboIsAddedCachedSelectedAndSent)
{
    chosen = {file("My Press.icc", "ICC bytes of my press")};
    act("sourceProfilesCombo.changedTo([Choose Profile...])");
    auto helper = viewer->profilesUploadHelperNow();
    ASSERT_TRUE(helper);
    EXPECT_EQ(chooserShown, 1);
    EXPECT_EQ(helper->mGroupName, "infos");
    EXPECT_EQ(helper->mComboId, "sourceProfilesCombo");
    EXPECT_EQ(helper->mProfilesListId, "sourceProfilesCombo");
    // The company ids differ on purpose: 12 is proofCompanyId, while companyId is 7.
    EXPECT_EQ(helper->mCompanyId, 12) << "the uploads are assigned to the proof's company";
    EXPECT_EQ(helper->layerMaster(), viewer->layerMaster());
    EXPECT_EQ(page->count("S_APIGetProfileIDV6"), 1u);
    EXPECT_TRUE(link->fields().empty()) << "nothing is committed before the upload ends";

    uploadFinishes(77);
    EXPECT_EQ(proofProfiles(), (V{"5:Coated", "77:My Press", "9:Newspaper"})) << "sorted by name";
    EXPECT_EQ(selected("sourceProfilesCombo"), "77");
    for (const char* id : {"sourceProfilesCombo", "scanProfilesCombo", "simProfilesCombo"}) {
        auto c = combo(id);
        ASSERT_TRUE(c) << id;
        EXPECT_GE(c->getItemIndexByData("77"), 0) << id;
        EXPECT_GE(c->getItemIndexByData("[Choose Profile...]"), 0) << id << " keeps its upload entry";
    }
    EXPECT_EQ(combo("simProfilesCombo")->getItem(0)->mData, "None");
    EXPECT_EQ(lumivane_test::readFile(cached(77)), "ICC bytes of my press");
    EXPECT_EQ(page->count("S_APIAssignProfiles2Company"), 1u);
    // The new profile is already selected, but the commit is still a queued action. Only running
    // the queue sends srcProfID and changes the proof.
    EXPECT_EQ(viewer->layerMaster()->queuedActions(), V{"sourceProfilesCombo.changedTo(77)"});
    runQueue();
    EXPECT_EQ(link->fields(), V{"srcProfID=77"});
    EXPECT_EQ(proof->srcProfID, 77);
}

TEST_F(UploadHelper, SeveralFilesAreAllUploadedAndTheLastIsSelected)
{
    chosen = {file("First.icc", "first"), file("Second.icc", "second")};
    act("simProfilesCombo.changedTo([Choose Profile...])");
    ASSERT_TRUE(viewer->profilesUploadHelperNow());
    uploadFinishes(80);
    // Not the last file yet: the proof is not changed, the next upload is asked for.
    EXPECT_EQ(proofProfiles(), (V{"5:Coated", "9:Newspaper"}));
    EXPECT_EQ(viewer->layerMaster()->queuedActions(), V{"uploadNextProfile()"});
    runQueue();
    // The second request comes from the queued uploadNextProfile(), so without running the queue
    // the count would stay at 1.
    EXPECT_EQ(page->count("S_APIGetProfileIDV6"), 2u) << "the second file is uploaded too";
    uploadFinishes(81);
    // Profile 80 is absent: of several files only the last joins the proof's list.
    EXPECT_EQ(proofProfiles(), (V{"5:Coated", "9:Newspaper", "81:Second"}));
    EXPECT_EQ(selected("simProfilesCombo"), "81");
    runQueue();
    EXPECT_EQ(link->fields(), V{"simProfID=81"});
}

// The callback is handed the first helper directly while the viewer already holds the second.
// Profile 90 must therefore follow the combo stored in the helper it was given, not the viewer's
// current one. The local pointer keeps the first helper alive after it is replaced.
TEST_F(UploadHelper, ASecondChoiceDuringAnUploadLeavesTheRunningOneItsCombo)
{
    chosen = {file("Source.icc", "source")};
    act("sourceProfilesCombo.changedTo([Choose Profile...])");
    auto first = viewer->profilesUploadHelperNow();
    ASSERT_TRUE(first);
    chosen = {file("Sim.icc", "sim")};
    act("simProfilesCombo.changedTo([Choose Profile...])");
    auto second = viewer->profilesUploadHelperNow();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->mComboId, "simProfilesCombo");
    // The first upload ends on its own helper: its profile goes to the source combo.
    profilesListCallbacks::profileUploadedCallback(first, chosen.empty() ? "" : files.str() + "/Source.icc", 90, "f");
    EXPECT_EQ(selected("sourceProfilesCombo"), "90");
    EXPECT_EQ(viewer->layerMaster()->queuedActions(), V{"sourceProfilesCombo.changedTo(90)"});
    // The end of the older upload must not displace the newer helper.
    EXPECT_EQ(viewer->profilesUploadHelperNow(), second);
}

TEST_F(UploadHelper, TheUploadsGoToTheProofsCompanyWhenItHasOne)
{
    // Only a positive company number leads to an assignment; zero, empty and negative text give
    // none.
    const struct {
        const char* company;
        size_t assignments;
    } cases[] = {{"12", 1}, {"0", 0}, {"", 0}, {"-3", 0}};
    // Incremented before each use, giving 61 to 64, so no case reuses an id that an earlier one
    // added to the proof.
    int32_t id = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.company);
        params->proofCompanyId = c.company;
        // Cleared for each case, because the counts below are per case and not running totals.
        page->scripts.clear();
        chosen = {file("Assigned.icc", c.company)};
        act("sourceProfilesCombo.changedTo([Choose Profile...])");
        uploadFinishes(++id);
        EXPECT_EQ(page->count("S_APIAssignProfiles2Company"), c.assignments);
        if (c.assignments)
            EXPECT_NE(page->scripts.back().find("companyId:12"), std::string::npos) << page->scripts.back();
        // The selection queued by this case is dropped unrun, so it cannot carry over into the
        // next one.
        viewer->layerMaster()->clearDelayedActions();
    }
}

TEST_F(UploadHelper, CancelNoImageAndTheViewersOverlayKept)
{
    struct Case {
        const char* what;
        bool cancel;
        bool image;
    } cases[] = {{"the chooser cancelled", true, true}, {"no current image", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const V before = proofProfiles();
        cancel = c.cancel;
        chosen = c.cancel ? V{} : V{file("Loose.icc", "loose")};
        if (!c.image)
            select(nullptr);
        page->scripts.clear();
        act("scanProfilesCombo.changedTo([Choose Profile...])");
        ASSERT_TRUE(viewer->profilesUploadHelperNow());
        if (c.cancel) {
            EXPECT_EQ(page->count("S_APIGetProfileIDV6"), 0u);
            // With no file chosen the helper still exists but has nothing left to upload.
            EXPECT_TRUE(viewer->profilesUploadHelperNow()->done());
            EXPECT_EQ(proofProfiles(), before);
        } else {
            // The upload completes even with no image selected: profile 95 is added to the list,
            // and only the local copy is left out.
            uploadFinishes(95);
            EXPECT_EQ(proofProfiles().size(), before.size() + 1) << "the profile joins the proof";
            EXPECT_FALSE(std::filesystem::exists(cached(95))) << "nothing is copied without an image";
        }
        // The queue has not been run, so even the finished upload has committed nothing.
        EXPECT_TRUE(link->fields().empty());
        viewer->layerMaster()->clearDelayedActions();
        // Restores the image that the second case deselected.
        select(img);
    }
    // Dropping the helper leaves the viewer's overlay working.
    viewer->destroyProfilesUploadHelper();
    DODizIdivaviv::mProfileUpload.releaseWidget();
    EXPECT_FALSE(viewer->profilesUploadHelperNow());
    EXPECT_TRUE(viewer->getInfoPanel());
    // The helper shared the viewer's layer master, so an action added through the viewer must
    // still reach that queue once the helper is gone.
    viewer->addDelayedAction("enumerateSubstrates()");
    EXPECT_EQ(viewer->layerMaster()->queuedActions(), V{"enumerateSubstrates()"});
}

} // namespace
