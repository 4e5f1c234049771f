// The e-mail dialog in the viewer: the group and objects its descriptions make in the
// overlay, the fields following their actions, SEND and CANCEL clicked through the
// overlay, SEND without a recipient refused with an alert, the copy-to-self box, and the
// cover that keeps the pointer while it is open; on a viewer drawing into an offscreen EGL
// context.
#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/HandyServices.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/DODizIdivaviv.h"
#include "server/qorProofImage.h"
#include "server/qorServiceInstance.h"
#include "support/recordingPage.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "viewer/core/qorAlertDialog.h"
#include "viewer/core/qorEmailDialog.h"
#include "viewer/core/qorViewer.h"
#include "overlayViewerFixture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace lumivane_test;

namespace {

const auto* gFolders = usePrivateFolders({"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME", "HOME"},
                                         [](const TempDir&) { qorFont::sKXClient = true; });


constexpr int kWidth = 1000, kHeight = 600;

class EmailDialogTest : public viewertest::OverlayViewerTest {
protected:
    EmailDialogTest() : OverlayViewerTest("emailDialogTest", kWidth, kHeight) {}

    void arrange() override
    {
        viewer->mViewerParams = viewertest::proofWithUsers("Spring <Catalogue> & 'Co'", "pat", {"ann", "bob"});
        page = std::make_shared<RecordingPage>();
        DODizIdivaviv::vi = page;
    }

    void TearDown() override
    {
        DODizIdivaviv::vi.reset();
        OverlayViewerTest::TearDown();
    }

    std::shared_ptr<qorUIGroup> dialog() { return layer->findUIGroup("eMailDialog"); }

    std::shared_ptr<qorUIObject> object(const std::string& id)
    {
        auto group = dialog();
        return group ? group->findUIObject(id) : nullptr;
    }

    // The text a field of the fields box shows; "?" when it does not exist.
    std::string field(const std::string& id)
    {
        auto box = std::dynamic_pointer_cast<qorUIObjectRect>(object("emailLabelsBox"));
        auto text = box ? std::dynamic_pointer_cast<qorUITextField>(box->findByID(id)) : nullptr;
        return text ? text->text() : "?";
    }

    // Runs the queued actions pass by pass, as the main loop does, until none is left.
    void runQueue()
    {
        for (int pass = 0; pass < 5 && !master->queuedActions().empty(); ++pass)
            master->performDelayedActionsMainThread();
    }

    void click(const std::string& id) { clickIn(dialog(), id); }

    // A press and release in the middle of an object of that group, as the pointer gives them.
    void clickIn(const std::shared_ptr<qorUIGroup>& group, const std::string& id)
    {
        ASSERT_TRUE(group) << id;
        auto box = std::dynamic_pointer_cast<qorUIObjectRect>(group->findUIObject(id));
        ASSERT_TRUE(box) << id;
        const qorRect r = box->getRect(false);
        const int x = int((r.left + r.right) / 2), y = int((r.top + r.bottom) / 2);
        master->manageMouseEvent(0, x, y);
        master->manageMouseEvent(1, x, y);
    }

    void paint()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        master->containerPaint();
        glFinish();
    }

    // The recipients and subject of the e-mail programs sent so far.
    std::vector<std::string> sent() const
    {
        std::vector<std::string> mails;
        for (const std::string& s : page->scripts) {
            if (s.find("S_APISendArbitraryEmailEx") == std::string::npos)
                continue;
            const size_t r = s.find("var recipients='");
            const size_t subject = s.find("subject:'");
            mails.push_back(s.substr(r + 16, s.find('\'', r + 16) - r - 16) + " | " +
                            s.substr(subject + 9, s.find('\'', subject + 9) - subject - 9));
        }
        return mails;
    }

    std::shared_ptr<RecordingPage> page;
};

} // namespace

TEST_F(EmailDialogTest, TheToolBarActionOpensTheDialogWithItsGroupAndObjects)
{
    master->addDelayedAction("openEmailDialog()");
    runQueue();
    auto group = dialog();
    ASSERT_TRUE(group);
    EXPECT_TRUE(std::dynamic_pointer_cast<qorEmailDialog>(group)) << "the group type \"emailDialog\"";
    EXPECT_TRUE(group->mVisible);

    struct Expected {
        const char* id;
        bool (*isKind)(const std::shared_ptr<qorUIObject>&);
    };
    const auto titled = [](const std::shared_ptr<qorUIObject>& o) {
        auto t = std::dynamic_pointer_cast<qorUIObjectTitle>(o);
        return t && t->titleBar();
    };
    const auto checkBox = [](const std::shared_ptr<qorUIObject>& o) {
        return std::dynamic_pointer_cast<qorUIObjectCheckBox>(o) != nullptr;
    };
    const auto box = [](const std::shared_ptr<qorUIObject>& o) {
        return std::dynamic_pointer_cast<qorUIObjectRect>(o) != nullptr;
    };
    const Expected objects[] = {
        {"mainBoxEmail", titled}, {"emailLabelsBox", box},   {"sendSelf", checkBox},
        {"emailLowButton", box},  {"emailEmailButton", box}, {"emailCancelButton", box},
    };
    for (const Expected& e : objects)
        EXPECT_TRUE(e.isKind(object(e.id))) << e.id;

    // One display: the 470 × 430 box in the middle of the view.
    const qorRect main = std::dynamic_pointer_cast<qorUIObjectRect>(object("mainBoxEmail"))->getRect(false);
    EXPECT_DOUBLE_EQ(main.left, kWidth / 2 - 235);
    EXPECT_DOUBLE_EQ(main.top, kHeight / 2 - 215);
    EXPECT_DOUBLE_EQ(main.right - main.left, 470);

    // Texts with quotes and angle brackets reach the fields unchanged.
    EXPECT_EQ(field("toInput"), "ann;bob");
    EXPECT_EQ(field("subjectInput"), "Information about Lumivane Project :Spring <Catalogue> & 'Co'");
    EXPECT_EQ(field("contentInput"), "");
    EXPECT_EQ(std::dynamic_pointer_cast<qorUIObjectRect>(object("emailEmailButton"))->mOnClick, "email()");
    EXPECT_EQ(std::dynamic_pointer_cast<qorUIObjectRect>(object("emailCancelButton"))->mOnClick, "cancelEmail()");
    // The types the dialog uses are known to the layer from now on.
    EXPECT_TRUE(layer->getCreateCustomGroupElementCallback("alertDialog"));
    EXPECT_TRUE(layer->getCreateCustomObjectElementCallback("titledObject"));
}

TEST_F(EmailDialogTest, TheFieldsFollowTheirActions)
{
    viewer->openEmailDialog();
    ASSERT_TRUE(dialog());
    struct Case {
        std::string action;
        const char* fieldId;
        std::string shown; // the field's text afterwards
        bool missing;      // "missing arguments" written
    };
    const Case cases[] = {
        {"emailToChanged(" + Base64::encode("ann;cid") + ")", "toInput", "ann;cid", false},
        {"emailSubjectChanged(" + Base64::encode("Proof <2> \"final\"") + ")", "subjectInput", "Proof <2> \"final\"",
         false},
        {"emailContentChanged(" + Base64::encode("Line one\nLine two") + ")", "contentInput", "Line one\nLine two",
         false},
        // Without an argument, as an emptied field sends it: the field and its text empty.
        {"emailToChanged()", "toInput", "", false},
        {"emailSubjectChanged()", "subjectInput", "", false},
        {"emailContentChanged()", "contentInput", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ::testing::internal::CaptureStderr();
        master->addDelayedAction(c.action);
        runQueue();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("missing arguments\n") != std::string::npos, c.missing) << err;
        EXPECT_EQ(field(c.fieldId), c.shown);
    }
    const qorViewerEmailOptions& options = viewer->emailOptions();
    EXPECT_EQ(options.recipients, "");
    EXPECT_EQ(options.subject, "");
    EXPECT_EQ(options.content, "");
}

TEST_F(EmailDialogTest, SendAndCancelClickedCloseTheDialogOnALaterPass)
{
    struct Case {
        const char* button;
        size_t mailsSent;
    };
    const Case cases[] = {{"emailCancelButton", 0}, {"emailEmailButton", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        page->scripts.clear();
        viewer->openEmailDialog();
        paint();
        // While the dialog is open, the cover takes the pointer everywhere in the view.
        EXPECT_TRUE(master->manageMouseEvent(0, 10, 10));
        EXPECT_TRUE(master->manageMouseEvent(1, 10, 10));
        master->clearDelayedActions();

        click(c.button);
        runQueue();
        EXPECT_FALSE(dialog());
        EXPECT_EQ(sent().size(), c.mailsSent);
        EXPECT_FALSE(master->manageMouseEvent(0, 10, 10)) << "the pointer is free again";
        master->manageMouseEvent(1, 10, 10);
        master->clearDelayedActions();
    }
    // The apostrophes of the subject travel as double quotes (escaped in the program).
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].substr(0, 10), "ann;bob | ");
    EXPECT_TRUE(sent()[0].ends_with("& \\\"Co\\\"")) << sent()[0];
}

// SEND with the recipients erased sends nothing: an alert over the dialog says why, and the
// dialog stays with what the user wrote. OK closes the alert alone; SEND with a recipient
// then sends and closes.
TEST_F(EmailDialogTest, SendWithoutARecipientTellsTheUserAndKeepsTheDialog)
{
    viewer->openEmailDialog();
    paint();
    master->addDelayedAction("emailToChanged()");
    master->addDelayedAction("emailContentChanged(" + Base64::encode("Please look at page 2.") + ")");
    runQueue();
    click("emailEmailButton");
    runQueue();
    EXPECT_TRUE(sent().empty());
    ASSERT_TRUE(dialog()) << "the dialog closed";
    EXPECT_EQ(field("contentInput"), "Please look at page 2.");
    auto alert = layer->findUIGroup("alertDialogLast");
    ASSERT_TRUE(alert) << "the user was not told";
    EXPECT_EQ(alertLines(), (std::vector<std::string>{"The e-mail was not sent: it has no recipient.",
                                                      "Enter at least one user name in the To field."}));

    paint();
    clickIn(alert, "msgOKButton_alertDialogLast");
    runQueue();
    EXPECT_FALSE(layer->findUIGroup("alertDialogLast"));
    ASSERT_TRUE(dialog());
    master->addDelayedAction("emailToChanged(" + Base64::encode("cid") + ")");
    runQueue();
    click("emailEmailButton");
    runQueue();
    EXPECT_FALSE(dialog());
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].substr(0, 6), "cid | ");
}

TEST_F(EmailDialogTest, TheCopyToSelfChoiceIsKeptForTheNextOpening)
{
    // Ticked by a click and sent: the signed-in user gets a copy.
    viewer->openEmailDialog();
    paint();
    click("sendSelf");
    master->clearDelayedActions();
    viewer->email();
    EXPECT_TRUE(viewer->emailOptions().copyToSelf);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].substr(0, sent()[0].find(' ')), "ann;bob;pat");
    runQueue();
    ASSERT_FALSE(dialog());

    // Opened again: fresh texts, the box as it was left. Sent at once, before anything was
    // drawn, the box still counts as ticked.
    viewer->emailOptions().subject = "old";
    viewer->openEmailDialog();
    EXPECT_EQ(field("subjectInput"), "Information about Lumivane Project :Spring <Catalogue> & 'Co'");
    page->scripts.clear();
    viewer->email();
    EXPECT_TRUE(viewer->emailOptions().copyToSelf);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].substr(0, sent()[0].find(' ')), "ann;bob;pat");
}

TEST_F(EmailDialogTest, WithoutOverlayNothingIsBuiltAndNothingBreaks)
{
    auto bare = qorViewerInstance::createInstance("emailDialogBare");
    auto other = std::dynamic_pointer_cast<qorViewer>(bare->KXCreateViewer_MainThread());
    ASSERT_TRUE(other);
    ASSERT_FALSE(other->ui());
    other->mViewerParams = viewer->mViewerParams;
    other->openEmailDialog();
    EXPECT_EQ(other->emailOptions().recipients, "ann;bob") << "the options are filled all the same";
    other->emailToChanged(Base64::encode("x"));
    EXPECT_EQ(other->emailOptions().recipients, "x");
    other->cancelEmail();
    other->email();
    EXPECT_EQ(sent().size(), 1u);
    other.reset();
    qorViewerInstance::deleteInstanceById("emailDialogBare");
}
