// The programs of web-service calls: their exact text, the escaping of quoted values and
// the ticket argument.
#include "wsclientTestSupport.h"

#include <gtest/gtest.h>

using namespace lumivane_test;

namespace {

struct CallFixture : ::testing::Test {
    void SetUp() override { resetClient(instance); }
    void TearDown() override { resetClient(nullptr); }
    std::shared_ptr<RecordingInstance> instance = std::make_shared<RecordingInstance>();
};

} // namespace

TEST_F(CallFixture, ProofFetchProgramIsExact)
{
    DODizIdivaviv::wsGetProofData(42, "~stopEverything()~updateProofCallback()");
    ASSERT_EQ(instance->scriptCount(), 1u);
    EXPECT_EQ(instance->lastScript(),
              "function S_APIGetCompleteProofXMLString_success(res, xml, text, _proxy) { \n"
              "window.viewer_getProofDataReturned(res);\n"
              "}\n"
              "function S_APIGetCompleteProofXMLString_failure(res, xml, text, _proxy) { \n"
              "window.viewer_getProofDataReturned(0);\n"
              "}\n"
              "if (proxy.S_APIGetCompleteProofXMLString==undefined) {\n"
              "window.viewer_getProofDataReturned(0);\n"
              "}\n"
              "proxy.S_APIGetCompleteProofXMLString({inProofID:'42',securityTicket:ticket},true,"
              "S_APIGetCompleteProofXMLString_success,S_APIGetCompleteProofXMLString_failure);\n");
}

TEST_F(CallFixture, EmptyScriptsAndNoArguments)
{
    webServiceCall call(instance, "S_Op", "", "", false);
    EXPECT_EQ(call.program(), "if (proxy.S_Op==undefined) {\n;\n}\nproxy.S_Op({},false,null,null);\n");
    call.executeWebService();
    EXPECT_EQ(instance->lastScript(), call.program());

    webServiceCall none(nullptr, "S_Op", "", "", true);
    none.executeWebService(); // no instance: nothing to run it, nothing breaks
}

TEST_F(CallFixture, ArgumentForms)
{
    webServiceCall call(instance, "S_Op", "done()", "", true);
    call.addArgument("a", "it's", true);
    call.addArgument("b", "users", false);
    call.addIntArgument("c", -7, true);
    call.addIntArgument("d", 12, false);
    call.addBooleanArgument("e", true);
    call.addBooleanArgument("f", false);
    const std::string p = call.program();
    EXPECT_NE(p.find("proxy.S_Op({a:'it\\'s',b:users,c:'-7',d:12,e:true,f:false},true,S_Op_success,null);\n"),
              std::string::npos)
        << p;
    EXPECT_EQ(p.find("S_Op_failure"), std::string::npos);
}

TEST_F(CallFixture, TicketArgument)
{
    DODizIdivaviv::wsGetCompanies("colors");
    EXPECT_NE(instance->lastScript().find("proxy.S_APIGetCompanies({securityTicket:ticket},true,"), std::string::npos);
    EXPECT_NE(instance->lastScript().find("window.webservice_getCompaniesCallback(text,'colors');"), std::string::npos);

    kxGetClientState().setSecurityTicket("T-1'x");
    DODizIdivaviv::wsGetCompanies("colors");
    EXPECT_NE(instance->lastScript().find("({securityTicket:'T-1\\'x'},"), std::string::npos) << instance->lastScript();
    DODizIdivaviv::wsCheckServerAdministrator_linked();
    EXPECT_NE(instance->lastScript().find("proxy.S_IsValidServerAdminTicket({adminSecurityTicket:'T-1\\'x'},true,"),
              std::string::npos);
}

TEST_F(CallFixture, ClientOperationsTable)
{
    const struct {
        std::function<void()> run;
        std::string call, success, failure;
    } cases[] = {
        {[] { DODizIdivaviv::wsCheckCompanyAdministrator_linked(); },
         "proxy.S_IsValidCompanyAdminTicket({adminSecurityTicket:ticket},true,",
         "window.webservice_setCompanyAdministrator(true);", "window.webservice_setCompanyAdministrator(false);"},
        {[] { DODizIdivaviv::wsGetLoggedInUsername_linked(); },
         "proxy.S_APIAuthenticateTicket({securityTicket:ticket},", "window.webservice_setLoggedInUsername(text);",
         "window.webservice_setLoggedInUsername(0);"},
        {[] { DODizIdivaviv::wsGetLoggedInUserCompany_linked(); },
         "proxy.S_APIGetCompanyIdFromTicket({securityTicket:ticket},", "window.webservice_setLoggedInUserCompany(res);",
         "window.webservice_setLoggedInUserCompany(0);"},
        {[] { DODizIdivaviv::wsGetServerVersion_linked(); }, "proxy.version({},true,version_success,version_failure);",
         "window.webservice_getServerVersion(res);", "window.webservice_getServerVersion(0);"},
        // The info panel's request (no context) reports a failure to the viewer; a
        // widget's keeps its alert.
        {[] { DODizIdivaviv::wsGetColorLABValue("", "Lib/One", "Red 'A'"); },
         "proxy.S_APIGetColorLAB({libraryPath:'Lib/One',colorName:'Red \\'A\\'',securityTicket:ticket},",
         "window.webservice_getColorLABValueCallback(res,'');",
         "if (typeof window.viewer_webServiceFailed=='function') "
         "window.viewer_webServiceFailed('S_APIGetColorLAB','');"},
        {[] { DODizIdivaviv::wsGetColorLABValue("papers", "Lib/One", "Red"); },
         "proxy.S_APIGetColorLAB({libraryPath:'Lib/One',colorName:'Red',securityTicket:ticket},",
         "window.webservice_getColorLABValueCallback(res,'papers');", "alert('S_APIGetColorLAB failed');"},
        {[] { DODizIdivaviv::wsUpdateServerPrefsData("<xmlPrefs>\n\t<a>1</a>\r\n</xmlPrefs>"); },
         "proxy.S_updateServerPrefs({newPrefsXML:'\\x3CxmlPrefs>\\x3Ca>1\\x3C/a>\\x3C/"
         "xmlPrefs>',adminSecurityTicket:ticket},true,null,"
         "null);",
         "", ""},
    };
    for (const auto& c : cases) {
        instance->clear();
        c.run();
        const std::string p = instance->lastScript();
        EXPECT_NE(p.find(c.call), std::string::npos) << p;
        if (!c.success.empty()) {
            EXPECT_NE(p.find("_success(res, xml, text, _proxy) { \n" + c.success + "\n}"), std::string::npos) << p;
        }
        if (!c.failure.empty()) {
            EXPECT_NE(p.find("_failure(res, xml, text, _proxy) { \n" + c.failure + "\n}"), std::string::npos) << p;
        } else {
            EXPECT_EQ(p.find("function"), std::string::npos) << p;
        }
    }
}

TEST_F(CallFixture, EmailCallRunsInItsOwnScope)
{
    kxGetClientState().setSecurityTicket("TK");
    DODizIdivaviv::wsSendEmail("a@x;b'c", 101, -1, "Sub 'j'", "line1\nline2");
    EXPECT_EQ(instance->lastScript(), "(function () {\n"
                                      "var recipients='a@x;b\\'c';"
                                      "var users = recipients.split(';');"
                                      "if (proxy.S_APISendArbitraryEmailEx==undefined) {\n;\n}\n"
                                      "proxy.S_APISendArbitraryEmailEx({recipients:users,inProofID:101,"
                                      "inProofImageID:-1,subject:'Sub \\'j\\'',emailContents:'line1\\x3Cbr>line2',"
                                      "securityTicket:'TK'},true,null,null);\n"
                                      "})();\n");
}

TEST_F(CallFixture, HostAddressProgramKeepsItsNameLocal)
{
    DODizIdivaviv::wsGetHostURL_linked();
    EXPECT_EQ(instance->lastScript(), "(function () {\n"
                                      "var host = window.location.protocol+'//'+window.location.host\n"
                                      "window.widget_getHostURLReturn(host);\n"
                                      "})();\n");
    DODizIdivaviv::loadWSDL();
    EXPECT_EQ(instance->lastScript(), "loadWSDLFile(window.webservice_loadWSDLReturned)");
}
