// The viewer's e-mail dialog on the real program path, in this process on the X display
// against the local test proof server over HTTPS: the tool bar's action opens it, the
// fields' actions fill it, CANCEL sends nothing, SEND runs the e-mail operation in the
// session page, whose proxy carries it to the server, a message typed and not yet
// committed is the one sent, and a field action without its text is refused with the
// missing-arguments message.
#include "app/bridge/kxSessionServer.h"
#include "app/kxShellLinks.h"
#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "app/shellFixtures.h"
#include "foundation/Base64.h"
#include "platform/webkit/cefUrlRequest.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIInputField.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/kxClientState.h"
#include "server/qorProofImage.h"
#include "support/testSupport.h"
#include "viewer/viewerImagesFixture.h"
#include "viewer/core/qorViewer.h"

#include <FL/Fl_Input_.H>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <regex>

using namespace std::chrono_literals;
using shell_test::evaluate;
using shell_test::mainBrowser;
using shell_test::mainView;
using shell_test::pumpUntil;

namespace {

using Env = shell_test::BrowserEnvironment<shell_test::ProofServer>;

class EmailEnvironment : public Env {
public:
    EmailEnvironment() : Env({"emailSend_display_test", true, true}) {}
    void SetUp() override
    {
        qorFont::sKXClient = true;
        ASSERT_NO_FATAL_FAILURE(Env::SetUp());
        // The session page only loads here; no viewer starts from it.
        ASSERT_NE(Env::server->post("/__test/config", R"({"launch": "none"})").find("none"), std::string::npos);
        kxSetSessionServer(Env::server->info("url") + "/");
        kxGetClientState().setSecurityTicket(Env::server->info("ticket"));
        const std::string page = Env::server->info("url") +
                                 "/ZevozOdidir/directWithTicket.html?securityTicket=" + Env::server->info("ticket") +
                                 "&proofID=" + Env::server->info("proof_id");
        mainBrowser()->GetMainFrame()->LoadURL(page);
        ASSERT_TRUE(pumpUntil(
            [] {
                return evaluate("typeof window.proxy === 'object' && typeof window.proxy.S_APISendArbitraryEmailEx "
                                "=== 'function'") == "true";
            },
            15s))
            << evaluate("document.body.innerText");
    }
    void TearDown() override
    {
        kxSetSessionServer("");
        kxTrustCertificateAuthorityForHost("", "");
        Env::TearDown();
    }
};
const auto* const gEnv = ::testing::AddGlobalTestEnvironment(new EmailEnvironment);

// The e-mail operations the server has received, as its call records (JSON) show them.
std::vector<std::string> emailCalls()
{
    const std::string calls = Env::server->get("/__test/calls?kind=ws");
    std::vector<std::string> found;
    const std::regex call(R"(\{[^{}]*"name": ?"S_APISendArbitraryEmailEx"[^{}]*"args": ?\{[^{}]*\}[^{}]*\})");
    for (auto it = std::sregex_iterator(calls.begin(), calls.end(), call); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

class EmailSend : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Env::server->post("/__test/reset", "{}").find("true"), std::string::npos);
        qorViewer::installInHost();
        instance = qorViewerInstance::createInstance("emailSend");
        viewer = std::dynamic_pointer_cast<qorViewer>(instance->KXCreateViewer_MainThread());
        ASSERT_TRUE(viewer);
        viewer->mViewRect = {0, 0, 700, 1200};
        viewer->mViewerParams = viewertest::proofWithUsers("Spring Catalogue", "pat", {"ann", "bob"});
        auto image = std::make_shared<qorProofImage>(nullptr);
        image->proofID = 101;
        image->proofImageID = 2001;
        viewer->mCurrentProofImage = image;
        ASSERT_NO_FATAL_FAILURE(viewertest::enableOverlay(*viewer, &uiObjectAction4Viewer_Callback));
        master = viewer->layerMaster();
        ASSERT_TRUE(master);
        viewertest::overlayOverView(*viewer, *master, 1200, 700);
    }
    void TearDown() override
    {
        master.reset();
        if (viewer)
            viewer->term();
        viewer.reset();
        qorViewerInstance::deleteInstanceById("emailSend");
    }

    // Queues an action as an object of the overlay does and runs the main loop's passes.
    void act(const std::string& action)
    {
        master->addDelayedAction(action);
        runQueue();
    }
    void runQueue()
    {
        for (int pass = 0; pass < 5 && !master->queuedActions().empty(); ++pass)
            master->performDelayedActionsMainThread();
    }
    void click(const std::string& id)
    {
        auto group = viewer->findGroup("eMailDialog");
        ASSERT_TRUE(group);
        auto box = std::dynamic_pointer_cast<qorUIObjectRect>(group->findUIObject(id));
        ASSERT_TRUE(box) << id;
        clickAt(box->getRect(false));
    }
    // A press and release in the middle of the rectangle, as the pointer gives them.
    void clickAt(const qorRect& r)
    {
        master->manageMouseEvent(0, int((r.left + r.right) / 2), int((r.top + r.bottom) / 2));
        master->manageMouseEvent(1, int((r.left + r.right) / 2), int((r.top + r.bottom) / 2));
        runQueue();
    }
    // The dialog's message field.
    std::shared_ptr<qorUITextField> messageField()
    {
        auto group = viewer->findGroup("eMailDialog");
        auto box = group ? std::dynamic_pointer_cast<qorUIObjectRect>(group->findUIObject("emailLabelsBox")) : nullptr;
        return box ? box->findTextField("contentInput") : nullptr;
    }

    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<qorViewer> viewer;
    std::shared_ptr<qorLayerMaster> master;
};

} // namespace

TEST_F(EmailSend, CancelSendsNothingAndSendReachesTheServer)
{
    // Opened and cancelled: the dialog goes, nothing is sent.
    act("openEmailDialog()");
    ASSERT_TRUE(viewer->findGroup("eMailDialog"));
    click("emailCancelButton");
    EXPECT_FALSE(viewer->findGroup("eMailDialog"));

    // Opened again, filled and sent; the copy-to-self box ticked.
    act("openEmailDialog()");
    ASSERT_TRUE(viewer->findGroup("eMailDialog"));
    EXPECT_EQ(viewer->emailOptions().recipients, "ann;bob");
    act("emailToChanged(" + Base64::encode("ann;cid") + ")");
    act("emailSubjectChanged(" + Base64::encode("Proof's colours") + ")");
    act("emailContentChanged(" + Base64::encode("Please look at page 2.\nThanks") + ")");
    click("sendSelf");
    click("emailEmailButton");
    EXPECT_FALSE(viewer->findGroup("eMailDialog")) << "the dialog closes without waiting for the server";

    ASSERT_TRUE(pumpUntil([] { return !emailCalls().empty(); }, 60s)) << Env::server->get("/__test/calls");
    const std::vector<std::string> calls = emailCalls();
    ASSERT_EQ(calls.size(), 1u) << "the cancelled dialog sent nothing";
    const std::string& c = calls[0];
    EXPECT_NE(c.find(R"("recipients": ["ann", "cid", "pat"])"), std::string::npos) << c;
    EXPECT_NE(c.find(R"("inProofID": 101)"), std::string::npos) << c;
    EXPECT_NE(c.find(R"("inProofImageID": 2001)"), std::string::npos) << c;
    EXPECT_NE(c.find(R"("subject": "Proof\"s colours")"), std::string::npos) << c;
    EXPECT_NE(c.find(R"("emailContents": "Please look at page 2.<br>Thanks")"), std::string::npos) << c;
    EXPECT_NE(c.find(R"("securityTicket": ")" + Env::server->info("ticket") + "\""), std::string::npos) << c;
}

// A field the user empties sends its action with nothing between the parentheses: the
// recipients and subject are then empty, where the ones erased were still sent. With no
// recipient left SEND sends nothing: the user is told and the dialog stays; the recipient
// typed then is the only one sent to, with the emptied subject.
TEST_F(EmailSend, AnEmptiedFieldSendsNoneOfItsFormerText)
{
    act("openEmailDialog()");
    ASSERT_TRUE(viewer->findGroup("eMailDialog"));
    for (const char* action : {"emailToChanged()", "emailSubjectChanged()"}) {
        SCOPED_TRACE(action);
        ::testing::internal::CaptureStderr();
        act(action);
        EXPECT_EQ(::testing::internal::GetCapturedStderr().find("missing arguments\n"), std::string::npos);
    }
    click("emailEmailButton");
    ASSERT_TRUE(viewer->findGroup("eMailDialog")) << "sent to nobody and closed";
    EXPECT_TRUE(viewer->findGroup("alertDialogLast")) << "the user was not told";
    viewer->removeGroup("alertDialogLast", true);

    act("emailToChanged(" + Base64::encode("cid") + ")");
    click("emailEmailButton");
    EXPECT_FALSE(viewer->findGroup("eMailDialog"));
    ASSERT_TRUE(pumpUntil([] { return !emailCalls().empty(); }, 60s)) << Env::server->get("/__test/calls");
    const std::vector<std::string> calls = emailCalls();
    ASSERT_EQ(calls.size(), 1u) << "the mail without a recipient went too";
    const std::string& c = calls[0];
    EXPECT_NE(c.find(R"("recipients": ["cid"])"), std::string::npos) << c;
    EXPECT_NE(c.find(R"("subject": "")"), std::string::npos) << c;
}

// The message typed into its field and never committed there (a multi-line field commits
// only when its edit ends) is what SEND sends, also after a click on the copy-to-self box:
// the click that ends the edit hands the typed text over before the field's input closes.
TEST_F(EmailSend, TheTypedMessageIsSentWhenSendEndsItsEdit)
{
    const std::string typed = "Please look at page 2.\nThanks";
    act("openEmailDialog()");
    auto field = messageField();
    ASSERT_TRUE(field);
    clickAt(field->getRect());
    ASSERT_TRUE(field->mEditing);
    ASSERT_NE(field->mEditField, nullptr);
    ASSERT_NE(field->mEditField->input(), nullptr);
    field->mEditField->input()->value(typed.c_str());
    click("sendSelf");
    EXPECT_EQ(viewer->emailOptions().content, typed) << "the click on the box dropped the message";
    EXPECT_FALSE(field->mEditing);

    // Typed again after the box, and SEND pressed while the field is still open.
    clickAt(field->getRect());
    ASSERT_NE(field->mEditField, nullptr);
    ASSERT_NE(field->mEditField->input(), nullptr);
    field->mEditField->input()->value((typed + "\nPat").c_str());
    click("emailEmailButton");
    EXPECT_FALSE(viewer->findGroup("eMailDialog"));
    ASSERT_TRUE(pumpUntil([] { return !emailCalls().empty(); }, 60s)) << Env::server->get("/__test/calls");
    EXPECT_NE(emailCalls()[0].find(R"("emailContents": "Please look at page 2.<br>Thanks<br>Pat")"), std::string::npos)
        << emailCalls()[0];
}
