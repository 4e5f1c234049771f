// The sign-offs panel in a live overlay: the rows and the users filter a build lists, the
// row texts and colours, the entry form's rows for each status and set of rights, Done
// with its password check over one image or all of them, the locked and uncalibrated
// refusals, the commands that void, delete and renumber rows, and the typed password's
// path from its field to the check without passing through any action or log.
#include "proofPanelSupport.h"

#include "app/qorViewerRun.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/mediaClock.h"
#include "foundation/secretText.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIInputField.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorPermissions.h"
#include "server/qorProofLink.h"
#include "support/testSupport.h"
#include "viewer/core/qorQuickNotification.h"
#include "viewer/signoffs/qorSignoffsPanel.h"
#include "viewer/signoffs/qorSignoffsState.h"

#include <FL/Fl_Input_.H>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::keep);

using namespace viewertest;

// The viewer with the calibration check under the test's control.
using SignoffViewer = CalibrationSetViewer;

std::shared_ptr<qorProofSignoff> makeSignoff(int32_t id, const std::string& user, const std::string& first,
                                             const std::string& last, const std::string& status,
                                             const std::string& comments)
{
    auto s = authored<qorProofSignoff>(id, user, first, last);
    s->setStatus(status);
    s->setComments(comments);
    s->setSignee(user);
    s->setStatusColor(qorProofSignoff::colorForStatus(status));
    return s;
}

class Signoffs : public ViewerImages {
protected:
    void SetUp() override
    {
        if (!hasXDisplay()) {
            mSkipped = true;
            LUMIVANE_SKIP_UNLESS_CI() << "no X display for the form's text input";
        }
        signoffViewer = openViewerAs<SignoffViewer>("signoffs", instance, viewer);
        ASSERT_NE(viewer, nullptr);
        params = openAnnsProof(*viewer, 13, 101);
        params->password = "s3cret";
        link = std::make_shared<RecordingLink>();
        link->signoffIdsTo = viewer;
        linkImages(*params, link, 101);
        proof = params->images[0];
        proof->name = "cover.tif";
        qorProofSignoff::mLastSignoffID = 20000;
        ASSERT_NO_FATAL_FAILURE(liveOverlay(*viewer, master, 800, 600));
        select(item(11, 0, 0));
        viewer->mCurrentProofImage = proof;
        setRight("CanApproveFiles", true);
        setRight("CanSignoffAllFiles", false);
        setRight("CanBypassPasswordForSignoff", false);
    }
    void TearDown() override
    {
        if (mSkipped || !viewer)
            return;
        viewer->removeGroup("signoffs");
        signoffViewer.reset();
        ViewerImages::TearDown();
    }
    void setRight(const char* name, bool granted) { viewertest::setRight(*params, name, granted); }
    std::shared_ptr<qorSignoffsListPanel> build()
    {
        viewer->createSignoffsListPanel();
        auto panel = viewer->getSignoffsPanel();
        EXPECT_NE(panel, nullptr);
        if (panel)
            EXPECT_NE(panel->header(), nullptr);
        return panel;
    }
    bool run(const std::string& command, const std::vector<std::string>& args = {})
    {
        return viewer->signoffsPanelCheck(command, args);
    }
    std::vector<std::string> notices() const { return viewertest::notices(*viewer); }
    static std::string fieldText(const std::shared_ptr<qorSignoffItem>& row, const char* id)
    {
        auto field = row->findTextField(id);
        return field ? field->text() : "<none>";
    }
    static std::vector<std::string> column(const std::shared_ptr<qorSignoffsListPanel>& panel, const char* id)
    {
        std::vector<std::string> out;
        for (auto& row : panel->signoffItems())
            out.push_back(fieldText(row, id));
        return out;
    }
    std::vector<std::string> usersEntries(const std::shared_ptr<qorSignoffsListPanel>& panel)
    {
        std::vector<std::string> out;
        auto combo =
            std::dynamic_pointer_cast<qorUIObjectComboBox>(panel->mHeader->findUIObject("usersListSignoffCombo"));
        if (!combo)
            return {"<no combo>"};
        for (auto& item : combo->mItems)
            out.push_back(Base64::decode(item->mData));
        return out;
    }
    static bool shown(const std::shared_ptr<qorSignoffsHeader>& header, const char* id)
    {
        auto object = header->findUIObject(id);
        return object && object->isVisible();
    }
    static bool warningShown(const std::shared_ptr<qorSignoffsHeader>& header)
    {
        auto warning = header->rowField("newSignoffPasswordBox", "warning");
        return warning && warning->isVisible();
    }
    // Opens the form, picks a status and types the comments, as the form's actions do.
    void fill(const std::string& status, const std::string& comments)
    {
        ASSERT_TRUE(run("newSignoff"));
        ASSERT_TRUE(run("signoffsStatusCombo.changedTo", {status}));
        ASSERT_TRUE(run("commitSignoffComments", {Base64::encode(comments)}));
    }
    // Types into the password field through its edit field, as the toolkit does.
    void typePassword(const std::shared_ptr<qorSignoffsHeader>& header, const std::string& text, bool commit)
    {
        auto field = header->rowField("newSignoffPasswordBox", "passwordText");
        ASSERT_NE(field, nullptr);
        if (!field->mEditField)
            field->startEditing(0);
        ASSERT_NE(field->mEditField, nullptr);
        // The keys land in the input window first; it hands them over from there.
        if (field->mEditField->input())
            field->mEditField->input()->value(text.c_str());
        field->mEditField->mCurrentText = text;
        (commit ? field->mEditField->mDone : field->mEditField->mChanged) = true;
        field->mEditField->manageInputAction();
    }
    std::vector<std::map<std::string, std::string>> sentSignoffs() const
    {
        std::vector<std::map<std::string, std::string>> out;
        for (const auto& script : link->calls("appendImageNote")) {
            const size_t open = script.find('\'');
            const std::string xml = Base64::decode(script.substr(open + 1, script.find('\'', open + 1) - open - 1));
            std::map<std::string, std::string> record;
            for (const char* key : {"ObjectID", "noteType", "signoffStatus"}) {
                const std::string k = std::string(key) + "='";
                const size_t at = xml.find(k);
                record[key] = at == std::string::npos
                                  ? ""
                                  : xml.substr(at + k.size(), xml.find('\'', at + k.size()) - at - k.size());
            }
            out.push_back(record);
        }
        return out;
    }

    bool mSkipped = false;
    std::shared_ptr<SignoffViewer> signoffViewer;
    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<qorProofImage> proof;
    std::shared_ptr<RecordingLink> link;
};

// ---- the panel ----

TEST_F(Signoffs, RowsAndUsersFilterFollowTheImagesSignoffs)
{
    proof->signoffs = {
        makeSignoff(1, "ann", "Ann", "Lee", "Approved", "fine"),
        makeSignoff(2, "bob", "Bob", "Stone", "Rejected", "too dark"),
        makeSignoff(3, "carl", "", "", "Approved", "ok"),
        makeSignoff(4, "amy", "All", "", "Rejected", "x"),
        makeSignoff(5, "bob", "Bob", "Stone", "OK with Changes", "a&b <c> 'd'"),
    };
    // "All" with a blank: first name "All" and no last name is not the fixed entry.
    proof->signoffs[3]->firstName = "All";
    proof->signoffs[3]->lastName = "";
    const std::vector<std::string> fixed{"All", "Mine", "Not Mine", "None"};
    struct Case {
        const char* filter;
        std::vector<std::string> comments;
    } cases[] = {
        {"All", {"fine", "too dark", "ok", "x", "a&b <c> 'd'"}},
        {"None", {}},
        {"Mine", {"fine"}},
        {"Not Mine", {"too dark", "ok", "x", "a&b <c> 'd'"}},
        {"Bob Stone", {"too dark", "a&b <c> 'd'"}},
        {"carl", {"ok"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        viewer->mSignoffs->mUserFilter = c.filter;
        auto panel = build();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(column(panel, "comments"), c.comments);
        EXPECT_EQ(usersEntries(panel),
                  (std::vector<std::string>{"All", "Mine", "Not Mine", "None", "Bob Stone", "carl", "All "}));
    }
    viewer->mSignoffs->mUserFilter = "All";
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(column(panel, "userName"), (std::vector<std::string>{"Me", "Bob Stone", "carl", "All ", "Bob Stone"}));
    EXPECT_EQ(column(panel, "statusText"),
              (std::vector<std::string>{"Approved", "Rejected", "Approved", "Rejected", "OK with Changes"}));
    // Each row is linked to its sign-off.
    for (int32_t id : {1, 2, 3, 4, 5})
        EXPECT_NE(panel->getSignoffItemForID(id), nullptr) << id;

    // No sign-offs: the four fixed entries and no rows.
    proof->signoffs.clear();
    panel = build();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->signoffItems().empty());
    EXPECT_EQ(usersEntries(panel), fixed);
    // A display name equal to a fixed entry is offered once.
    proof->signoffs = {makeSignoff(6, "nina", "Not", "Mine", "Approved", "")};
    panel = build();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(usersEntries(panel), fixed);
}

TEST_F(Signoffs, RowTextsSigneeSuffixAndTruncatedColour)
{
    struct Case {
        const char* what;
        std::string user, signee;
        qorVector3 colour;
        std::string comments, rgb;
    } cases[] = {
        {"own, signed by another", "ann", "boss", {1, 0, 0}, "done (Signed Off By:boss)", "rgb(255,0,0)"},
        {"own, signed by oneself", "ann", "ann", {0.5f, 0.999f, 0.0039f}, "done", "rgb(127,254,0)"},
        {"another's, signed by a third", "bob", "boss", {0, 0, 1}, "done", "rgb(0,0,255)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = makeSignoff(7, c.user, "X", "Y", "Approved", "done");
        s->setSignee(c.signee);
        s->setStatusColor(c.colour);
        const std::string xml = viewer->makeSignoffStringFromProofSignoff(*s);
        EXPECT_NE(xml.find("backgroundColor='" + c.rgb + "'"), std::string::npos) << xml;
        proof->signoffs = {s};
        auto panel = build();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(column(panel, "comments"), std::vector<std::string>{c.comments});
    }
    // A new panel is opaque; under a locked panel its fade is off, else on.
    for (bool locked : {true, false}) {
        viewer->mConfig.panelLocked = locked;
        auto panel = build();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->mOpacity, 255);
        EXPECT_EQ(panel->mFadeEffect, !locked);
    }
}

TEST_F(Signoffs, RowHeightsFollowTheCommentLines)
{
    // At a UI scale of 1 the comments' 12-pixel face gives 12 pixels a line over the row's
    // 100; rows stack 12 pixels apart.
    ASSERT_EQ(uiScaler::scaleValue(100), 100);
    proof->signoffs = {makeSignoff(1, "bob", "Bob", "Stone", "Approved", "one line"),
                       makeSignoff(2, "bob", "Bob", "Stone", "Rejected", "first\nsecond\nthird"),
                       makeSignoff(3, "bob", "Bob", "Stone", "Approved", ""),
                       makeSignoff(4, "bob", "Bob", "Stone", "Approved", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10")};
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    panel->onAlignObjects();
    const auto rows = panel->signoffItems();
    ASSERT_EQ(rows.size(), 4u);
    std::vector<double> heights, gaps;
    for (size_t k = 0; k < rows.size(); ++k) {
        const qorRect r = rows[k]->qorUIObjectRect::getRect(false);
        heights.push_back(r.bottom - r.top);
        if (k > 0)
            gaps.push_back(r.top - rows[k - 1]->qorUIObjectRect::getRect(false).bottom);
    }
    // Ten lines, drawn 15 pixels apart, need more than the face size gives (220): the row
    // holds them under its first 79 pixels.
    EXPECT_EQ(heights, (std::vector<double>{112, 136, 112, 79 + 10 * 15}));
    EXPECT_EQ(gaps, (std::vector<double>{12, 12, 12}));
    // Every comment line is drawn, in a field reaching down the row.
    panel->onPaintOpenGLContext();
    std::vector<size_t> drawn;
    for (const auto& row : rows)
        drawn.push_back(row->getTextField()->renderCache().cells.size());
    EXPECT_EQ(drawn, (std::vector<size_t>{1, 3, 0, 10}));
}

TEST_F(Signoffs, CenteringKeepsThePositionWhenNothingCanScroll)
{
    struct Case {
        double T, B, F, L, V;
        float expected;
    } cases[] = {
        {0, 100, 0, 400, 400, 7},       // the rows just fill the list
        {0, 100, 0, 300, 400, 7},       // fewer rows than room
        {300, 400, 0, 800, 400, 3750},  // middle: (350 - 200) / 400 of the range
        {700, 800, 0, 800, 400, 10000}, // the last row: the end
        {0, 100, 0, 800, 400, 0},       // the first row: the top
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(signoffScrollPosition(c.T, c.B, c.F, c.L, c.V, 10000, 7), c.expected)
            << c.T << " " << c.L << " " << c.V;
}

// ---- the entry form ----

TEST_F(Signoffs, FormRowsFollowTheStatusTheRightsAndTheModel)
{
    struct Model {
        const char* model;
        size_t items;
    } models[] = {{"5.x", 4}, {"", 4}, {"6.2", 3}};
    for (const auto& m : models) {
        SCOPED_TRACE(m.model);
        params->serverPrefs.signoffModel = m.model;
        auto panel = build();
        ASSERT_NE(panel, nullptr);
        auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(panel->mHeader->findUIObject("statusSignoffCombo"));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->mItems.size(), m.items);
    }
    params->serverPrefs.signoffModel = "5.x";

    struct Case {
        const char* what;
        bool bypass, allFiles, remembered;
        std::string status;
        bool comments, password, allFilesRow;
    } cases[] = {
        {"no rights", false, false, true, "Approved", true, true, false},
        {"right 51: no password row", true, false, true, "Rejected", true, false, false},
        {"right 49: the all-files row", false, true, false, "OK with Changes", true, true, true},
        {"a status outside the list counts as chosen", false, false, true, "Maybe", true, true, false},
        {"the empty status hides the rows", true, true, true, "", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setRight("CanBypassPasswordForSignoff", c.bypass);
        setRight("CanSignoffAllFiles", c.allFiles);
        viewer->mSignoffs->mAllFiles = c.remembered;
        auto panel = build();
        ASSERT_NE(panel, nullptr);
        auto header = panel->header();
        EXPECT_FALSE(header->formShown());
        ASSERT_TRUE(run("newSignoff"));
        // Opening: status row and buttons, Done disabled, no warning.
        header->onAlignObjects();
        EXPECT_TRUE(shown(header, "newSignoffStatusBox"));
        EXPECT_TRUE(shown(header, "doneButtonBox"));
        EXPECT_FALSE(header->findUIObjectRect("doneButtonBox")->isEnabled());
        EXPECT_FALSE(warningShown(header));
        ASSERT_TRUE(run("signoffsStatusCombo.changedTo", {c.status}));
        header->onAlignObjects();
        EXPECT_EQ(header->mStatus, c.status);
        EXPECT_EQ(shown(header, "newSignoffCommentsBox"), c.comments);
        EXPECT_EQ(shown(header, "newSignoffPasswordBox"), c.password);
        EXPECT_EQ(shown(header, "signoffAllFilesCheckBox"), c.allFilesRow);
        EXPECT_TRUE(shown(header, "newSignoffStatusBox"));
        EXPECT_TRUE(shown(header, "cancelButtonBox"));
        // Done becomes available once a status is chosen.
        EXPECT_EQ(header->findUIObjectRect("doneButtonBox")->isEnabled(), !c.status.empty());
        if (c.allFilesRow) {
            auto box = header->findUIObjectRect("signoffAllFilesCheckBox");
            ASSERT_NE(box, nullptr);
            auto toggle = box->findImage("signoffAllFiles");
            ASSERT_NE(toggle, nullptr);
            EXPECT_EQ(toggle->mIsDown, c.remembered);
        }
        // While the form shows the panel does not dock.
        EXPECT_FALSE(panel->checkDocking(qorTransformVector(500, 300, false, false, master)));
        // The next case starts from a closed form (a panel built anew keeps an open one).
        ASSERT_TRUE(run("cancelAddingSignoff"));
    }
    EXPECT_TRUE(std::make_shared<SignoffViewer>(nullptr)->mSignoffs->mAllFiles);
}

// ---- Done ----

TEST_F(Signoffs, DoneChecksThePassword)
{
    struct Case {
        const char* what;
        bool bypass;
        std::string stored, typed;
        bool accepted;
    } cases[] = {
        {"the right password", false, "s3cret", "s3cret", true},
        {"a wrong password", false, "s3cret", "s3cre", false},
        {"a longer one", false, "s3cret", "s3cret!", false},
        {"right 51 takes any password", true, "s3cret", "nonsense", true},
        {"empty stored and typed passwords are refused", false, "", "", false},
        {"stars are a password like any other", false, "***", "***", true},
        {"stars do not stand for the stored password", false, "s3cret", "***", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setRight("CanBypassPasswordForSignoff", c.bypass);
        params->password = c.stored;
        proof->signoffs.clear();
        link->scripts.clear();
        // Nothing a case before sent still waits for its id.
        proof->pendingAdditions() = qorPendingAdditions();
        auto panel = build();
        ASSERT_NE(panel, nullptr);
        auto header = panel->header();
        ASSERT_NO_FATAL_FAILURE(fill("Approved", "looks right"));
        ASSERT_NO_FATAL_FAILURE(typePassword(header, c.typed, true));
        ASSERT_TRUE(run("doneAddingSignoff"));
        EXPECT_EQ(link->calls("appendImageNote").size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(warningShown(header), !c.accepted);
        EXPECT_EQ(header->mEditing, !c.accepted);
        if (!c.accepted) {
            // The form keeps its texts; typing hides the warning.
            EXPECT_EQ(header->mComments, "looks right");
            EXPECT_EQ(header->mStatus, "Approved");
            ASSERT_NO_FATAL_FAILURE(typePassword(header, c.typed + "x", false));
            EXPECT_FALSE(warningShown(header));
            continue;
        }
        ASSERT_EQ(proof->signoffs.size(), 1u);
        const auto& s = proof->signoffs.front();
        EXPECT_EQ(s->getStatus(), "Approved");
        EXPECT_EQ(s->getComments(), "looks right");
        EXPECT_EQ(s->getSignee(), "ann");
        EXPECT_EQ(s->ObjectID, proof->proofImageID);
        EXPECT_EQ(sentSignoffs().front().at("noteType"), "pageSignoff");
        EXPECT_TRUE(header->mPassword.empty());
    }
}

TEST_F(Signoffs, AllFilesMakesOneSignoffPerImageEachAnsweredToItsImage)
{
    struct Case {
        const char* what;
        bool right, toggle;
        size_t count;
    } cases[] = {
        {"right 49 with the toggle on", true, true, 3},
        {"the toggle off", true, false, 1},
        {"without right 49", false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setRight("CanSignoffAllFiles", c.right);
        setRight("CanBypassPasswordForSignoff", true);
        viewer->mSignoffs->mAllFiles = c.toggle;
        qorProofSignoff::mLastSignoffID = 20000;
        for (auto& image : params->images)
            image->signoffs.clear();
        link->scripts.clear();
        // Nothing a case before sent still waits for its id.
        proof->pendingAdditions() = qorPendingAdditions();
        auto panel = build();
        ASSERT_NE(panel, nullptr);
        ASSERT_NO_FATAL_FAILURE(fill("Rejected", "no"));
        ASSERT_TRUE(run("doneAddingSignoff"));
        // One sign-off per image, each sent once the one before it has its id: the server's
        // ids, in send order, each to the sign-off it answers.
        for (size_t k = 0; k < c.count; ++k) {
            const auto sent = sentSignoffs();
            ASSERT_EQ(sent.size(), k + 1) << "not sent, or sent before the one before it had its id";
            auto image = params->images[k];
            ASSERT_EQ(image->signoffs.size(), 1u);
            EXPECT_EQ(image->signoffs.front()->NoteID, 20000 + static_cast<int32_t>(k));
            EXPECT_EQ(sent[k].at("ObjectID"), std::to_string(image->proofImageID));
            proof->receivedNewNoteIDFromServer(900 + static_cast<int32_t>(k));
        }
        EXPECT_EQ(sentSignoffs().size(), c.count);
        for (size_t k = 0; k < c.count; ++k)
            EXPECT_EQ(params->images[k]->signoffs.front()->NoteID, 900 + static_cast<int32_t>(k));
        // Only this image's sign-off is listed.
        std::vector<int32_t> rows;
        for (auto& row : panel->signoffItems())
            rows.push_back(row->mNoteID);
        EXPECT_EQ(rows, std::vector<int32_t>{900});
        EXPECT_TRUE(viewer->mSignoffs->mChanged);
        viewer->mSignoffs->mChanged = false;
    }
}

TEST_F(Signoffs, AnIdAsksForTheLockAndAMissingIdGivesUpWithANotice)
{
    setRight("CanBypassPasswordForSignoff", true);
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    ASSERT_NO_FATAL_FAILURE(fill("Approved", "first"));
    ASSERT_TRUE(run("doneAddingSignoff"));
    // The id comes: the next paint of the panel asks the page whether the image is locked.
    proof->receivedNewNoteIDFromServer(501);
    link->scripts.clear();
    panel->onPaintOpenGLContext();
    EXPECT_EQ(link->calls("checkImageIsLocked"), std::vector<std::string>{"checkImageIsLocked(11);"});
    panel->onPaintOpenGLContext();
    EXPECT_EQ(link->calls("checkImageIsLocked").size(), 1u);

    // A second one whose id does not come stays, the user told it is not saved yet; its late id
    // is still its own.
    ASSERT_NO_FATAL_FAILURE(fill("Rejected", "second"));
    ASSERT_TRUE(run("doneAddingSignoff"));
    ASSERT_EQ(proof->signoffs.size(), 2u);
    auto waiting = proof->signoffs.back();
    viewer->mQuickNotifications.clear();
    const double now = mediaClockSeconds();
    viewer->checkPendingNoteIds(now + qorPendingAdditions::kIdTimeoutSeconds / 2);
    EXPECT_TRUE(notices().empty());
    viewer->checkPendingNoteIds(now + qorPendingAdditions::kIdTimeoutSeconds + 1);
    EXPECT_EQ(notices(), std::vector<std::string>{"The sign-off is not saved yet"});
    EXPECT_EQ(proof->getProofSignoffForID(waiting->NoteID), waiting) << "the unsaved sign-off was dropped";
    proof->receivedNewNoteIDFromServer(502);
    EXPECT_EQ(proof->getProofSignoffForID(502), waiting);
    viewer->checkPendingNoteIds(now + qorPendingAdditions::kIdTimeoutSeconds + 2);
    EXPECT_EQ(notices().back(), "The sign-off is saved");

    // A third whose id never comes is sent again once its late id can no longer come.
    ASSERT_NO_FATAL_FAILURE(fill("Approved", "third"));
    ASSERT_TRUE(run("doneAddingSignoff"));
    auto third = proof->signoffs.back();
    const double sent = mediaClockSeconds();
    link->scripts.clear();
    viewer->checkPendingNoteIds(sent + qorPendingAdditions::kIdTimeoutSeconds + 1);
    viewer->checkPendingNoteIds(sent + qorPendingAdditions::kIdTimeoutSeconds + qorPendingAdditions::kLateIdSeconds +
                                1);
    const auto again = sentSignoffs();
    ASSERT_EQ(again.size(), 1u) << "not sent again";
    EXPECT_EQ(again[0].at("signoffStatus"), "Approved");
    EXPECT_EQ(proof->getProofSignoffForID(third->NoteID), third);
    proof->receivedNewNoteIDFromServer(503);
    EXPECT_EQ(third->NoteID, 503);
}

TEST_F(Signoffs, LockedOrUncalibratedKeepsTheFormClosed)
{
    for (const RefusedChange& c : kRefusedChanges) {
        SCOPED_TRACE(c.notice);
        auto panel = build();
        ASSERT_NE(panel, nullptr);
        proof->locked = c.locked;
        signoffViewer->calibrated = c.calibrated;
        viewer->mQuickNotifications.clear();
        ASSERT_TRUE(run("newSignoff"));
        EXPECT_EQ(notices(), std::vector<std::string>{c.notice});
        EXPECT_FALSE(panel->header()->mEditing);
    }
}

// A role without the right to approve: "+" still takes the press, and says why no form
// opens; the command alone opens none either.
TEST_F(Signoffs, WithoutTheRightToApproveThePlusSaysSoAndOpensNoForm)
{
    setRight("CanApproveFiles", false);
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    panel->onPaintOpenGLContext();
    auto button = panel->header()->findUIObject("newSignoffButton");
    ASSERT_NE(button, nullptr);
    const qorRect r = button->getRect(false);
    const int x = int((r.left + r.right) / 2), y = int((r.top + r.bottom) / 2);
    master->clearDelayedActions();
    master->manageMouseEvent(0, x, y);
    master->manageMouseEvent(1, x, y);
    const auto queued = master->queuedActions();
    EXPECT_NE(std::find(queued.begin(), queued.end(), "~setNeedsDisplay~newSignoff()"), queued.end())
        << "the press did not reach \"+\": " << ::testing::PrintToString(queued);

    viewer->mQuickNotifications.clear();
    ASSERT_TRUE(run("newSignoff"));
    EXPECT_EQ(notices(), std::vector<std::string>{"Not Allowed to Sign Off"});
    EXPECT_FALSE(panel->header()->mEditing);
    EXPECT_FALSE(panel->header()->formShown());
    EXPECT_TRUE(link->calls("appendImageNote").empty());

    // With the right the same press opens the form and says nothing.
    setRight("CanApproveFiles", true);
    panel = build();
    ASSERT_NE(panel, nullptr);
    viewer->mQuickNotifications.clear();
    ASSERT_TRUE(run("newSignoff"));
    EXPECT_TRUE(notices().empty());
    EXPECT_TRUE(panel->header()->mEditing);
}

// A proof update builds the panel anew over a fresh record of the same image (the form held as
// the update starts, the tool bar and panels taken away, the open panel selected again), as
// does a change of the users filter (the panel built over the old one): a form the user opened stays open with the status,
// comments and password given (and the warning of a refused password), and Done signs off
// with them. Built for another image, for an image locked meanwhile, without the right to
// approve or on a display not calibrated, the form is closed, as "+" would leave it.
TEST_F(Signoffs, AnOpenFormOutlivesThePanelBuiltAnewForItsImage)
{
    const auto rebuilt = [&](bool byUpdate) {
        if (!byUpdate)
            return build();
        viewer->holdSignoffForm();
        viewer->removePanels();
        viewer->setPanelSelected("signoffs");
        viewer->togglePanel("signoffs", true);
        return viewer->getSignoffsPanel();
    };
    const auto sameImageAnew = [&] {
        auto fresh = std::make_shared<qorProofImage>(nullptr);
        fresh->proofImageID = proof->proofImageID;
        fresh->instance = link;
        fresh->proofID = 101;
        params->images[0] = fresh;
        proof = fresh;
        viewer->mCurrentProofImage = fresh;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        bool kept;
    } cases[] = {
        {"the same record", [] {}, true},
        {"a fresh record of the same image", sameImageAnew, true},
        {"another image", [&] { viewer->mCurrentProofImage = params->images[1]; }, false},
        {"the image locked meanwhile", [&] { proof->locked = true; }, false},
        {"the right to approve taken away", [&] { setRight("CanApproveFiles", false); }, false},
        {"a display not calibrated", [&] { signoffViewer->calibrated = false; }, false},
    };
    for (const auto& c : cases) {
        for (const auto& [refused, byUpdate] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
            SCOPED_TRACE(std::string(c.what) + (refused ? ", a wrong password refused" : "") +
                         (byUpdate ? ", built again by a proof update" : ", built over the old panel"));
            viewer->mCurrentProofImage = proof;
            proof->locked = false;
            proof->signoffs.clear();
            setRight("CanApproveFiles", true);
            signoffViewer->calibrated = true;
            link->scripts.clear();
            // Nothing a case before sent still waits for its id.
            proof->pendingAdditions() = qorPendingAdditions();
            auto panel = build();
            ASSERT_NE(panel, nullptr);
            ASSERT_NO_FATAL_FAILURE(fill("Approved", "looks right"));
            ASSERT_NO_FATAL_FAILURE(typePassword(panel->header(), refused ? "s3cre" : "s3cret", true));
            if (refused) {
                ASSERT_TRUE(run("doneAddingSignoff"));
                ASSERT_TRUE(warningShown(panel->header()));
            }
            c.change();
            panel = rebuilt(byUpdate);
            ASSERT_NE(panel, nullptr);
            auto header = panel->header();
            header->onAlignObjects();
            EXPECT_EQ(header->mEditing, c.kept);
            EXPECT_EQ(header->formShown(), c.kept);
            if (!c.kept) {
                EXPECT_EQ(header->mStatus, "");
                EXPECT_EQ(header->mComments, "");
                EXPECT_TRUE(header->mPassword.empty());
                ASSERT_TRUE(run("doneAddingSignoff"));
                EXPECT_TRUE(link->calls("appendImageNote").empty());
                continue;
            }
            EXPECT_EQ(header->mStatus, "Approved");
            EXPECT_EQ(header->mComments, "looks right");
            EXPECT_TRUE(shown(header, "newSignoffCommentsBox"));
            EXPECT_TRUE(shown(header, "newSignoffPasswordBox"));
            EXPECT_EQ(warningShown(header), refused);
            auto comments = header->rowField("newSignoffCommentsBox", "commentsText");
            ASSERT_NE(comments, nullptr);
            EXPECT_EQ(comments->text(), "looks right");
            EXPECT_TRUE(header->findUIObjectRect("doneButtonBox")->isEnabled());
            if (refused)
                ASSERT_NO_FATAL_FAILURE(typePassword(header, "s3cret", true));
            ASSERT_TRUE(run("doneAddingSignoff"));
            ASSERT_EQ(sentSignoffs().size(), 1u);
            EXPECT_EQ(sentSignoffs().front().at("signoffStatus"), "Approved");
            EXPECT_EQ(sentSignoffs().front().at("ObjectID"), std::to_string(proof->proofImageID));
            ASSERT_EQ(proof->signoffs.size(), 1u);
            EXPECT_EQ(proof->signoffs.front()->getComments(), "looks right");
            EXPECT_FALSE(header->formShown());
        }
    }
}

// What the form had open when its panel was built anew is open again: the status list, or
// a field's input window with the text typed in it and not yet handed over, with its cursor;
// Done then signs off with that text. Over another image nothing of it is kept or sent.
TEST_F(Signoffs, TheFormsOpenListOrInputWindowOutlivesThePanelBuiltAnew)
{
    struct Editor {
        const char* what;
        const char* row; // the form row of the field typed in, or null for the status list
        const char* field;
    } editors[] = {
        {"the status list open", nullptr, nullptr},
        {"the comments' input window with text typed", "newSignoffCommentsBox", "commentsText"},
        {"the password's input window with text typed", "newSignoffPasswordBox", "passwordText"},
    };
    const auto statusCombo = [](const std::shared_ptr<qorSignoffsHeader>& header) {
        return std::dynamic_pointer_cast<qorUIObjectComboBox>(header->findUIObject("statusSignoffCombo"));
    };
    for (const auto& e : editors) {
        for (const bool byUpdate : {false, true}) {
            for (const bool sameImage : {true, false}) {
                SCOPED_TRACE(std::string(e.what) + (byUpdate ? ", built again by a proof update" : ", built anew") +
                             (sameImage ? "" : ", over another image"));
                viewer->mCurrentProofImage = proof;
                proof->signoffs.clear();
                link->scripts.clear();
                // Nothing a case before sent still waits for its id.
                proof->pendingAdditions() = qorPendingAdditions();
                auto panel = build();
                ASSERT_NE(panel, nullptr);
                ASSERT_NO_FATAL_FAILURE(fill("Approved", "looks"));
                auto header = panel->header();
                header->onAlignObjects();
                const bool typing = e.row != nullptr;
                const bool password = typing && std::string(e.field) == "passwordText";
                const std::string typed = password ? "s3cret" : "looks right";
                if (typing) {
                    // Keys the input window holds and has not handed over yet.
                    auto field = header->rowField(e.row, e.field);
                    ASSERT_NE(field, nullptr);
                    field->startEditing(0);
                    ASSERT_NE(field->mEditField, nullptr);
                    ASSERT_NE(field->mEditField->input(), nullptr);
                    field->mEditField->input()->value(typed.c_str());
                    field->mEditField->input()->position(3, 3);
                } else {
                    ASSERT_TRUE(run("signoffsStatusCombo.clicked"));
                    statusCombo(header)->setOpen();
                }
                if (!sameImage)
                    viewer->mCurrentProofImage = params->images[1];
                if (byUpdate) {
                    // As the running program's update: the form held as it starts, the panels
                    // taken away, the open panel built for the image selected again, then once
                    // more as the update ends.
                    viewer->holdSignoffForm();
                    viewer->removePanels();
                    viewer->setPanelSelected("signoffs");
                    viewer->togglePanel("signoffs", true);
                    viewer->togglePanel("signoffs", true);
                } else {
                    build();
                }
                panel = viewer->getSignoffsPanel();
                ASSERT_NE(panel, nullptr);
                header = panel->header();
                ASSERT_NE(header, nullptr);
                auto combo = statusCombo(header);
                ASSERT_NE(combo, nullptr);
                auto field = typing ? header->rowField(e.row, e.field) : nullptr;
                if (!sameImage) {
                    EXPECT_FALSE(header->mEditing);
                    EXPECT_FALSE(combo->isOpen());
                    if (field)
                        EXPECT_EQ(field->mEditField, nullptr);
                    EXPECT_TRUE(header->mComments.empty());
                    EXPECT_TRUE(header->mPassword.empty());
                    ASSERT_TRUE(run("doneAddingSignoff"));
                    EXPECT_TRUE(link->calls("appendImageNote").empty());
                    continue;
                }
                EXPECT_TRUE(header->mEditing);
                EXPECT_EQ(header->mStatus, "Approved");
                EXPECT_EQ(combo->isOpen(), !typing);
                if (typing) {
                    ASSERT_NE(field, nullptr);
                    EXPECT_TRUE(field->mEditing);
                    ASSERT_NE(field->mEditField, nullptr);
                    ASSERT_NE(field->mEditField->input(), nullptr);
                    EXPECT_EQ(std::string(field->mEditField->input()->value()), typed);
                    EXPECT_EQ(field->mEditField->input()->position(), 3);
                }
                EXPECT_EQ(header->mComments, password || !typing ? "looks" : "looks right");
                if (password)
                    EXPECT_EQ(header->mPassword, typed);
                else
                    ASSERT_NO_FATAL_FAILURE(typePassword(header, "s3cret", true));
                if (auto open = statusCombo(header); open && open->isOpen())
                    open->setClose();
                ASSERT_TRUE(run("doneAddingSignoff"));
                ASSERT_EQ(sentSignoffs().size(), 1u);
                EXPECT_EQ(sentSignoffs().front().at("signoffStatus"), "Approved");
                ASSERT_EQ(proof->signoffs.size(), 1u);
                EXPECT_EQ(proof->signoffs.front()->getComments(), password || !typing ? "looks" : "looks right");
                EXPECT_FALSE(header->formShown());
            }
        }
    }
}

// The header lies at the top of the panel's whole box, above the rows: a change that lays it
// out again (the panel built anew on a proof update, the form opened or closed) draws the
// "+" in its place from the next frame on, and a press there in that frame opens the form;
// so does a press before the first frame of a panel built anew, while the screen still
// shows the one it replaced.
TEST_F(Signoffs, TheHeadersPlusStaysInPlaceAndTakesThePressInTheFrameAfterALayout)
{
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    panel->onPaintOpenGLContext();
    panel->onPaintOpenGLContext();
    const auto plus = [&] {
        auto button = panel->header()->findUIObject("newSignoffButton");
        return button ? button->getRect(false) : qorRect{};
    };
    const qorRect drawn = plus();
    ASSERT_GT(drawn.bottom, drawn.top);
    ASSERT_LT(drawn.bottom, panel->getRect().top) << "the \"+\" is drawn in the header, above the rows";
    const int x = int((drawn.left + drawn.right) / 2), y = int((drawn.top + drawn.bottom) / 2);
    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"built again", [&] { panel = build(); }},
        {"built again, its first frame not painted yet", [&] { panel = build(); }},
        {"form opened", [&] { ASSERT_TRUE(run("newSignoff")); }},
        {"form closed", [&] { ASSERT_TRUE(run("cancelAddingSignoff")); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        ASSERT_NO_FATAL_FAILURE(c.make());
        ASSERT_NE(panel, nullptr);
        if (std::string(c.change).find("not painted") == std::string::npos)
            panel->onPaintOpenGLContext();
        const qorRect now = plus();
        EXPECT_EQ(std::vector<double>({now.left, now.top, now.right, now.bottom}),
                  std::vector<double>({drawn.left, drawn.top, drawn.right, drawn.bottom}));
        master->clearDelayedActions();
        EXPECT_TRUE(master->manageMouseEvent(0, x, y));
        master->manageMouseEvent(1, x, y);
        const auto queued = master->queuedActions();
        EXPECT_NE(std::find(queued.begin(), queued.end(), "~setNeedsDisplay~newSignoff()"), queued.end())
            << ::testing::PrintToString(queued);
    }
}

// ---- commands ----

TEST_F(Signoffs, CommandsActOnRowsLocallyAndServerIdsMakeRows)
{
    proof->signoffs = {makeSignoff(12, "bob", "Bob", "Stone", "Approved", "a"),
                       makeSignoff(0, "bob", "Bob", "Stone", "Rejected", "zero")};
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    link->scripts.clear();
    // "12abc" acts on 12; "abc" on 0.
    ASSERT_TRUE(run("voidSignoff", {"12abc"}));
    EXPECT_TRUE(panel->getSignoffItemForID(12)->mVoid);
    EXPECT_TRUE(proof->getProofSignoffForID(12)->isVoid);
    ASSERT_TRUE(run("deleteSignoff", {"abc"}));
    EXPECT_EQ(panel->getSignoffItemForID(0), nullptr);
    EXPECT_EQ(proof->getProofSignoffForID(0), nullptr);
    ASSERT_TRUE(run("deleteSignoff", {"12"}));
    EXPECT_TRUE(panel->signoffItems().empty());
    EXPECT_TRUE(proof->signoffs.empty());
    ASSERT_TRUE(run("deleteSignoff", {"77"})); // names nothing: nothing happens
    EXPECT_TRUE(link->scripts.empty());        // nothing went to the server

    // A server id N makes the row "signoff" + N; the id already held changes nothing.
    auto s = makeSignoff(20005, "ann", "Ann", "Lee", "Approved", "new");
    proof->signoffs.push_back(s);
    viewer->assignProofSignoffID(*s, 20005);
    EXPECT_FALSE(viewer->mSignoffs->mChanged);
    EXPECT_TRUE(panel->signoffItems().empty());
    auto layer = master->findUIObjects();
    ASSERT_NE(layer, nullptr);
    auto stale = layer->createUIObjectFromXml("rect", "signoff31", "<root type='rect'><VBox x='0' y='0'/></root>",
                                              nullptr, false);
    viewer->assignProofSignoffID(*s, 31);
    EXPECT_TRUE(viewer->mSignoffs->mChanged);
    EXPECT_EQ(s->NoteID, 31);
    auto rows = panel->signoffItems();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front()->mId, "signoff31");
    EXPECT_EQ(panel->getSignoffItemForID(31), rows.front());

    // A panel rebuilt before the id came lists the sign-off under its local id: the row
    // takes the new id, and no second row is made.
    auto later = makeSignoff(20006, "ann", "Ann", "Lee", "Rejected", "later");
    proof->signoffs.push_back(later);
    panel = build();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->signoffItems().size(), 2u);
    viewer->assignProofSignoffID(*later, 32);
    std::vector<int32_t> ids;
    for (auto& row : panel->signoffItems())
        ids.push_back(row->mNoteID);
    EXPECT_EQ(ids, (std::vector<int32_t>{31, 32}));

    // Without the panel the sign-off still takes the server's id (under its local one it
    // could never be found again), and the change is remembered for the proof's closing.
    viewer->removeGroup("signoffs");
    viewer->mSignoffs->mChanged = false;
    auto closed = makeSignoff(20007, "ann", "Ann", "Lee", "Approved", "no panel");
    proof->signoffs.push_back(closed);
    viewer->assignProofSignoffID(*closed, 33);
    EXPECT_EQ(closed->NoteID, 33);
    EXPECT_TRUE(viewer->mSignoffs->mChanged);
    panel = build();
    ASSERT_NE(panel, nullptr);

    // The toggle flips the flag alone.
    const bool before = viewer->mSignoffs->mAllFiles;
    ASSERT_TRUE(run("toggleSignoffAllFiles"));
    EXPECT_EQ(viewer->mSignoffs->mAllFiles, !before);
    EXPECT_FALSE(panel->header()->mEditing);
    // The users filter's value travels in Base64.
    ASSERT_TRUE(run("signoffsUsersCombo.changedTo", {Base64::encode("Bob, (Stone)")}));
    EXPECT_EQ(viewer->mSignoffs->mUserFilter, "Bob, (Stone)");
}

TEST_F(Signoffs, FormCommandsHideEndStoreAndRefuseMissingArguments)
{
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    auto header = panel->header();
    ASSERT_NO_FATAL_FAILURE(fill("Approved", "first"));
    // The colour picker's opening hides the users filter.
    auto combo = header->findUIObject("usersListSignoffCombo");
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->isVisible());
    ASSERT_TRUE(run("signoffsUsersCombo.hide"));
    EXPECT_FALSE(combo->isVisible());
    // Opening the status list ends the comment's input, keeping what was stored.
    auto comments = header->rowField("newSignoffCommentsBox", "commentsText");
    ASSERT_NE(comments, nullptr);
    comments->startEditing(0);
    ASSERT_NE(comments->mEditField, nullptr);
    ASSERT_TRUE(run("signoffsStatusCombo.clicked"));
    EXPECT_EQ(comments->mEditField, nullptr);
    EXPECT_EQ(header->mComments, "first");
    // A changed comment is stored as a committed one is.
    ASSERT_TRUE(run("signoffCommentsChanged", {Base64::encode("second & <last>")}));
    EXPECT_EQ(header->mComments, "second & <last>");
    EXPECT_EQ(comments->text(), "second & <last>");
    // A command that needs its argument and has none is not handled.
    for (const char* command : {"voidSignoff", "setSignoffDirty", "deleteSignoff", "signoffsUsersCombo.changedTo",
                                "signoffsStatusCombo.changedTo"}) {
        SCOPED_TRACE(command);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(run(command));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("missing arguments\n"), std::string::npos);
    }
    EXPECT_EQ(header->mComments, "second & <last>");
    EXPECT_FALSE(run("noSuchSignoffCommand"));
}

// The comments field sends its whole text with each edit, and an emptied field sends its
// action with nothing between the parentheses: the comments are then empty, where the last
// text left in the field had stayed and was signed off with.
TEST_F(Signoffs, AnEmptiedCommentsFieldLeavesTheCommentsEmpty)
{
    ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer, &uiObjectAction4Viewer_Callback));
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    auto header = panel->header();
    ASSERT_NO_FATAL_FAILURE(fill("Approved", "first"));
    auto field = header->rowField("newSignoffCommentsBox", "commentsText");
    ASSERT_NE(field, nullptr);
    ASSERT_FALSE(field->mEditCallback.empty());
    for (const std::string& callback : {field->mChangedCallback, field->mEditCallback}) {
        SCOPED_TRACE(callback);
        if (callback.empty())
            continue;
        for (const char* typed : {"ab", "a", "", "again", ""}) {
            SCOPED_TRACE(typed);
            master->addDelayedAction(qorUIInputField::insertText(callback, typed));
            for (int pass = 0; pass < 3 && !master->queuedActions().empty(); ++pass)
                master->performDelayedActionsMainThread();
            EXPECT_EQ(header->mComments, typed);
        }
    }
}

// ---- the password's secrecy ----

TEST_F(Signoffs, TypedPasswordReachesNoActionNoLogAndIsWipedAfterward)
{
    const std::string password = "Pw-9f3Zq";
    params->password = password;
    auto panel = build();
    ASSERT_NE(panel, nullptr);
    auto header = panel->header();
    master->clearDelayedActions();
    testing::internal::CaptureStderr();
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Cancel" : "Done");
        ASSERT_NO_FATAL_FAILURE(fill("Approved", "ok"));
        ASSERT_NO_FATAL_FAILURE(typePassword(header, password.substr(0, 3), false));
        ASSERT_NO_FATAL_FAILURE(typePassword(header, password, true));
        EXPECT_EQ(header->mPassword, password);
        ASSERT_TRUE(run(cancel ? "cancelAddingSignoff" : "doneAddingSignoff"));
        EXPECT_FALSE(header->mEditing);
        EXPECT_TRUE(header->mPassword.empty());
        auto field = header->rowField("newSignoffPasswordBox", "passwordText");
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->text().empty());
        EXPECT_EQ(field->mEditField, nullptr);
    }
    // The comments field, which has no secret, still sends its text as an action: the
    // queue was listening.
    ASSERT_NO_FATAL_FAILURE(fill("Approved", ""));
    auto comments = header->rowField("newSignoffCommentsBox", "commentsText");
    ASSERT_NE(comments, nullptr);
    comments->startEditing(0);
    ASSERT_NE(comments->mEditField, nullptr);
    comments->mEditField->mCurrentText = "visible";
    comments->mEditField->mDone = true;
    comments->mEditField->manageInputAction();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(proof->signoffs.size(), 1u);
    const std::string encoded = Base64::encode(password);
    const auto queued = master->queuedActions();
    EXPECT_NE(std::find(queued.begin(), queued.end(), "commitSignoffComments(" + Base64::encode("visible") + ")"),
              queued.end());
    for (const auto& action : queued) {
        EXPECT_EQ(action.find(password), std::string::npos) << action;
        EXPECT_EQ(action.find(encoded), std::string::npos) << action;
    }
    EXPECT_EQ(err.find(password), std::string::npos);
    EXPECT_EQ(err.find(encoded), std::string::npos);
    const std::filesystem::path logs = ApplicationServices::sharedLogsFolder();
    std::error_code ec;
    if (std::filesystem::is_directory(logs, ec))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(logs, ec)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(body.find(password), std::string::npos) << entry.path();
            EXPECT_EQ(body.find(encoded), std::string::npos) << entry.path();
        }

    // A password typed and left in the form goes with the panel.
    ASSERT_NO_FATAL_FAILURE(fill("Approved", "ok"));
    ASSERT_NO_FATAL_FAILURE(typePassword(header, password, false));
    auto field = header->rowField("newSignoffPasswordBox", "passwordText");
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(header->mPassword, password);
    panel.reset();
    viewer->removeGroup("signoffs");
    EXPECT_EQ(viewer->getSignoffsPanel(), nullptr);
    EXPECT_TRUE(header->mPassword.empty());
    EXPECT_TRUE(field->text().empty());
    EXPECT_EQ(field->mEditField, nullptr);
}

TEST(SecretText, ComparesWholeTextsAndWipes)
{
    struct Case {
        std::string a, b;
        bool equal;
    } cases[] = {{"", "", true},       {"abc", "abc", true}, {"abc", "abd", false},
                 {"abc", "ab", false}, {"ab", "abc", false}, {std::string("a\0b", 3), std::string("a\0c", 3), false}};
    for (const auto& c : cases)
        EXPECT_EQ(constantTimeEquals(c.a, c.b), c.equal) << c.a << "|" << c.b;
    std::string secret = "hunter2";
    wipeSecret(secret);
    EXPECT_TRUE(secret.empty());
}

} // namespace
