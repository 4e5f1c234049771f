// The e-mail dialog: its descriptions, field and button actions, and the send call with
// its recipients and subject.
#include "wsclientTestSupport.h"

#include "foundation/Base64.h"
#include "server/email.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

using namespace lumivane_test;

namespace {

class RecordingViewer : public qorEmailViewer {
public:
    bool registerEmailDialogTypes() override
    {
        ++registrations;
        return hasUI;
    }
    int displayCount() const override { return displays; }
    qorEmailViewport viewport() const override { return port; }
    int intValueScaled(const std::string& expression, int, int parentLength) const override
    {
        // "<p>%-<n>": the percentage of the parent, less n (UI scale 1).
        const size_t pct = expression.find('%');
        const int percent = std::stoi(expression.substr(0, pct));
        return percent * parentLength / 100 - std::stoi(expression.substr(pct + 2));
    }
    std::string makeCheckBox(const std::string& label, const std::string&, const std::string&, int x, int y, int w,
                             int h, bool selected) const override
    {
        return "<root><checkbox text='" + label + "' x='" + std::to_string(x + 3) + "' y='" + std::to_string(y) +
               "' width='" + std::to_string(w) + "' height='" + std::to_string(h) + "'" +
               (selected ? " selected='true'" : "") + "/></root>";
    }
    std::vector<std::string> proofUsernames() const override { return users; }
    std::string proofName() const override { return name; }
    std::string signedInUsername() const override { return self; }
    void createGroup(const std::string& document) override { documents.push_back(document); }
    void setTextValue(const std::string& group, const std::string& box, const std::string& field,
                      const std::string& text) override
    {
        fields.push_back(group + "/" + box + "/" + field + "=" + text);
    }
    std::optional<bool> sendSelfSelected() const override { return checkBox; }
    void addDelayedAction(const std::string& action) override { actions.push_back(action); }
    std::pair<int, int> currentProofImageIDs() const override { return ids; }
    void missingArguments(const std::string& command) override { missing.push_back(command); }
    void alert(const std::string& message) override { alerts.push_back(message); }
    std::string translate(const std::string& key) const override { return key == "CANCEL" ? "ANNULER" : key; }

    bool hasUI = true;
    int registrations = 0;
    int displays = 1;
    qorEmailViewport port{0, 0, 1000, 1600};
    std::vector<std::string> users{"ann", "bob"};
    std::string name = "Spring <Catalogue> & 'Co'";
    std::string self = "pat";
    std::optional<bool> checkBox;
    std::pair<int, int> ids{101, 2001};
    std::vector<std::string> documents, fields, actions, missing, alerts;
};

// The documents inside a window-level document: the groupBox first, then the object64s.
std::vector<std::pair<std::string, std::string>> parts(const std::string& document)
{
    std::vector<std::pair<std::string, std::string>> out;
    xmlDocPtr doc =
        xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    if (!doc)
        return out;
    for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        auto prop = [n](const char* name) {
            xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
            std::string s = v ? reinterpret_cast<const char*>(v) : "";
            xmlFree(v);
            return s;
        };
        out.emplace_back(prop("id") + ":" + prop("type"), Base64::decode(prop("content")));
    }
    xmlFreeDoc(doc);
    return out;
}

// The attribute of the first element with that id attribute, or "<bad>" when the
// description is not well-formed.
std::string fieldText(const std::string& description, const std::string& id)
{
    xmlDocPtr doc =
        xmlReadMemory(description.data(), static_cast<int>(description.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    if (!doc)
        return "<bad>";
    std::string text = "<none>";
    for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n; n = n->next) {
        xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>("id"));
        const bool match = v && id == reinterpret_cast<const char*>(v);
        xmlFree(v);
        if (match) {
            xmlChar* t = xmlGetProp(n, reinterpret_cast<const xmlChar*>("text"));
            text = t ? reinterpret_cast<const char*>(t) : "";
            xmlFree(t);
        }
    }
    xmlFreeDoc(doc);
    return text;
}

struct EmailFixture : ::testing::Test {
    void SetUp() override { resetClient(instance); }
    void TearDown() override { resetClient(nullptr); }
    std::shared_ptr<RecordingInstance> instance = std::make_shared<RecordingInstance>();
    RecordingViewer viewer;
    qorEmailDialogController dialog{viewer};
};

} // namespace

TEST_F(EmailFixture, OpeningBuildsTheDialog)
{
    dialog.openEmailDialog();
    EXPECT_EQ(viewer.registrations, 1);
    EXPECT_EQ(dialog.options.recipients, "ann;bob");
    EXPECT_EQ(dialog.options.subject, "Information about Lumivane Project :Spring <Catalogue> & 'Co'");
    ASSERT_EQ(viewer.documents.size(), 1u);
    const auto p = parts(viewer.documents[0]);
    ASSERT_EQ(p.size(), 7u);
    const std::vector<std::string> ids = {
        "eMailDialog:emailDialog", "mainBoxEmail:titledObject", "emailLabelsBox:rect",   "sendSelf:checkbox",
        "emailLowButton:rect",     "emailEmailButton:rect",     "emailCancelButton:rect"};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(p[i].first, ids[i]);
    // Centred: x = 50% of 1600 - 235, y = 50% of 1000 - 215.
    EXPECT_NE(p[1].second.find("<HBox visible='true' x='565' y='285' width='470' height='430'"), std::string::npos)
        << p[1].second;
    EXPECT_NE(p[1].second.find("text=' EMAIL PROJECT VIEWERS'"), std::string::npos);
    EXPECT_NE(p[2].second.find("<VBox visible='true' x='570' y='313' width='70' height='55'"), std::string::npos);
    // Texts with quotes and angle brackets keep the descriptions well-formed and unchanged.
    EXPECT_EQ(fieldText(p[2].second, "subjectInput"), dialog.options.subject);
    EXPECT_EQ(fieldText(p[2].second, "toInput"), "ann;bob");
    EXPECT_NE(p[2].second.find("changedCallback='emailToChanged(?*)' editCallback='emailToChanged(?*)'"),
              std::string::npos);
    EXPECT_NE(p[3].second.find("x='583' y='647' width='380' height='20'"), std::string::npos) << p[3].second;
    EXPECT_EQ(p[3].second.find("selected"), std::string::npos);
    EXPECT_NE(p[5].second.find("x='935' y='681' onClick='email()' width='90'"), std::string::npos) << p[5].second;
    EXPECT_NE(p[6].second.find("onClick='cancelEmail()' width='100'"), std::string::npos);
    EXPECT_NE(p[6].second.find("text='ANNULER'"), std::string::npos);
    for (const auto& part : p)
        EXPECT_NE(fieldText(part.second, "x"), "<bad>") << part.second;
}

TEST_F(EmailFixture, TwoDisplaysAndNoUsers)
{
    viewer.displays = 2;
    viewer.users.clear();
    viewer.hasUI = false; // nothing registered; the group is still handed on
    dialog.openEmailDialog();
    EXPECT_EQ(dialog.options.recipients, "");
    ASSERT_EQ(viewer.documents.size(), 1u);
    const auto p = parts(viewer.documents[0]);
    ASSERT_EQ(p.size(), 7u);
    EXPECT_NE(p[1].second.find("x='165' y='285'"), std::string::npos) << p[1].second; // 25% of 1600 - 235
}

TEST_F(EmailFixture, ActionDispatch)
{
    dialog.openEmailDialog();
    EXPECT_TRUE(dialog.emailCheck("emailToChanged", {Base64::encode("zoe;kim")}));
    EXPECT_TRUE(dialog.emailCheck("emailSubjectChanged", {Base64::encode("Hello")}));
    EXPECT_TRUE(dialog.emailCheck("emailContentChanged", {Base64::encode("Body\ntext")}));
    EXPECT_EQ(dialog.options.recipients, "zoe;kim");
    EXPECT_EQ(dialog.options.subject, "Hello");
    EXPECT_EQ(dialog.options.content, "Body\ntext");
    EXPECT_EQ(viewer.fields, (std::vector<std::string>{"eMailDialog/emailLabelsBox/toInput=zoe;kim",
                                                       "eMailDialog/emailLabelsBox/subjectInput=Hello",
                                                       "eMailDialog/emailLabelsBox/contentInput=Body\ntext"}));
    // An emptied field sends its action without an argument: each text is emptied, so
    // that recipients the user erased are not sent to.
    EXPECT_TRUE(dialog.emailCheck("emailToChanged", {}));
    EXPECT_TRUE(dialog.emailCheck("emailSubjectChanged", {}));
    EXPECT_TRUE(dialog.emailCheck("emailContentChanged", {}));
    EXPECT_TRUE(viewer.missing.empty());
    EXPECT_EQ(dialog.options.recipients, "");
    EXPECT_EQ(dialog.options.subject, "");
    EXPECT_EQ(dialog.options.content, "");
    EXPECT_FALSE(dialog.emailCheck("emailSomethingElse", {}));
    EXPECT_TRUE(dialog.emailCheck("cancelEmail", {}));
    EXPECT_EQ(viewer.actions, std::vector<std::string>{"removeGroup(eMailDialog)"});
    EXPECT_EQ(instance->scriptCount(), 0u);
}

TEST_F(EmailFixture, SendCallWithRecipientsAndSubject)
{
    dialog.openEmailDialog();
    dialog.emailSubjectChanged(Base64::encode("Proof's ready"));
    dialog.emailContentChanged(Base64::encode("See 'page 2'\nThanks"));
    viewer.checkBox = true;
    EXPECT_TRUE(dialog.emailCheck("email", {}));
    EXPECT_TRUE(dialog.options.copyToSelf);
    EXPECT_EQ(dialog.options.subject, "Proof\"s ready");
    EXPECT_EQ(dialog.options.content, "See \"page 2\"\nThanks");
    ASSERT_EQ(instance->scriptCount(), 1u);
    const std::string p = instance->lastScript();
    EXPECT_NE(p.find("var recipients='ann;bob;pat';var users = recipients.split(';');"), std::string::npos) << p;
    EXPECT_NE(
        p.find("proxy.S_APISendArbitraryEmailEx({recipients:users,inProofID:101,inProofImageID:2001,"
               "subject:'Proof\\\"s ready',emailContents:'See \\\"page 2\\\"\\x3Cbr>Thanks',securityTicket:ticket},"
               "true,null,null);"),
        std::string::npos)
        << p;
    EXPECT_EQ(viewer.actions, std::vector<std::string>{"removeGroup(eMailDialog)"});

    // The check box remembers the choice at the next opening; the texts start afresh.
    dialog.openEmailDialog();
    EXPECT_EQ(dialog.options.subject, "Information about Lumivane Project :Spring <Catalogue> & 'Co'");
    EXPECT_EQ(dialog.options.content, "");
    const auto parts2 = parts(viewer.documents.back());
    EXPECT_NE(parts2.at(3).second.find("selected='true'"), std::string::npos);
}

TEST_F(EmailFixture, CopyToSelf)
{
    const struct {
        std::string recipients, self;
        std::optional<bool> box;
        std::string sent;
    } cases[] = {
        {"ann;bob", "pat", true, "ann;bob;pat"},
        {"ann;patricia", "pat", true, "ann;patricia"}, // already there as part of a longer name
        {"ann;pat", "pat", true, "ann;pat"},
        {"ann", "pat", false, "ann"},
        {"ann", "pat", std::nullopt, "ann;pat"}, // no check box: the last choice (set above) stays
    };
    for (const auto& c : cases) {
        instance->clear();
        dialog.options.recipients = c.recipients;
        viewer.self = c.self;
        viewer.checkBox = c.box;
        if (!c.box)
            dialog.options.copyToSelf = true;
        dialog.email();
        EXPECT_NE(instance->lastScript().find("var recipients=" + webServiceCall::quoted(c.sent) + ";"),
                  std::string::npos)
            << c.recipients;
    }
    viewer.ids = {-1, -1};
    dialog.email();
    EXPECT_NE(instance->lastScript().find("inProofID:-1,inProofImageID:-1,"), std::string::npos);
}

// SEND with no one to send to sends nothing and keeps the dialog: the user is told why, and
// what they wrote stays. With the copy to themselves ticked, the mail goes to them alone.
TEST_F(EmailFixture, SendWithoutARecipientTellsTheUserAndKeepsTheDialog)
{
    const struct {
        const char* recipients;
        bool copy;
        const char* sent; // nullptr: nothing sent
    } cases[] = {
        {"", false, nullptr}, {" ", false, nullptr}, {";", false, nullptr}, {" ; ;", false, nullptr},
        {"", true, "pat"},    {" ; ", true, "pat"},  {"ann", false, "ann"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.recipients + "'" + (c.copy ? " with a copy" : ""));
        instance->clear();
        viewer.actions.clear();
        viewer.alerts.clear();
        dialog.openEmailDialog();
        dialog.emailToChanged(Base64::encode(c.recipients));
        dialog.emailSubjectChanged(Base64::encode("Proof's ready"));
        viewer.checkBox = c.copy;
        dialog.email();
        if (!c.sent) {
            EXPECT_EQ(instance->scriptCount(), 0u);
            EXPECT_TRUE(viewer.actions.empty()) << "the dialog closed";
            ASSERT_EQ(viewer.alerts.size(), 1u);
            EXPECT_EQ(viewer.alerts[0].substr(0, viewer.alerts[0].find('\n')),
                      "The e-mail was not sent: it has no recipient.");
            EXPECT_EQ(dialog.options.recipients, c.recipients);
            EXPECT_EQ(dialog.options.subject, "Proof's ready");
        } else {
            ASSERT_EQ(instance->scriptCount(), 1u);
            EXPECT_NE(instance->lastScript().find("var recipients=" + webServiceCall::quoted(c.sent) + ";"),
                      std::string::npos)
                << instance->lastScript();
            EXPECT_EQ(viewer.actions, std::vector<std::string>{"removeGroup(eMailDialog)"});
            EXPECT_TRUE(viewer.alerts.empty());
        }
    }
}
