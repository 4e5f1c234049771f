// Attribute readers of the server documents and the escaping of texts the model writes.
#include "server/qorProofXml.h"

#include <gtest/gtest.h>

namespace {

// One row is one document and what three readers must make of its attribute "a". Sharing the row
// shows how the same text reads differently by type, such as "42", which is a number but not true.
struct AttrCase {
    const char* xml;
    int32_t intValue; // intProp with default 7
    bool boolValue;   // boolProp with default true
    const char* text; // stringProp with default "dflt"
};

TEST(ProofXmlReaders, AttributeKindsAndDefaults)
{
    // "1" and "true" are the texts here that read as true, and the match minds case. The integer
    // reader adds up a sum, so "10+5" gives 15, and a number too large for int32_t stops at
    // 2147483647.
    const AttrCase cases[] = {
        {"<e/>", 7, true, "dflt"},   // missing: every default
        {"<e a=''/>", 7, false, ""}, // empty: integer default, text kept empty
        {"<e a='42'/>", 42, false, "42"},
        {"<e a='-3'/>", -3, false, "-3"},
        {"<e a='1'/>", 1, true, "1"},
        {"<e a='true'/>", 0, true, "true"}, // text without a number gives 0
        {"<e a='TRUE'/>", 0, false, "TRUE"},
        {"<e a='yes'/>", 0, false, "yes"},
        {"<e a='10+5'/>", 15, false, "10+5"},
        {"<e a='99999999999'/>", 2147483647, false, "99999999999"},
        {"<e a='&lt;x&amp;'/>", 0, false, "<x&"},
    };
    for (const AttrCase& c : cases) {
        myXmlDoc doc;
        ASSERT_TRUE(proofXml::load(doc, c.xml)) << c.xml;
        xmlNodePtr e = proofXml::root(doc);
        EXPECT_EQ(proofXml::intProp(e, "a", 7), c.intValue) << c.xml;
        EXPECT_EQ(proofXml::boolProp(e, "a", true), c.boolValue) << c.xml;
        EXPECT_EQ(proofXml::stringProp(e, "a", "dflt"), c.text) << c.xml;
    }
}

TEST(ProofXmlReaders, ScaledIntegersFollowTheInterfaceScale)
{
    myXmlDoc doc;
    ASSERT_TRUE(proofXml::load(doc, "<e w='100' n='-10'/>"));
    xmlNodePtr e = proofXml::root(doc);
    EXPECT_EQ(proofXml::intPropScaled(e, "w", 0), 100);
    // The scale is shared by the whole process, so the test sets it back to 1 at its end;
    // otherwise tests run later would read doubled sizes.
    proofXml::sUIScale = 2.0f;
    EXPECT_EQ(proofXml::intPropScaled(e, "w", 0), 200);
    EXPECT_EQ(proofXml::intPropScaled(e, "n", 0), -20);
    // The default is scaled like a value that was read: 5 * 2 = 10.
    EXPECT_EQ(proofXml::intPropScaled(e, "missing", 5), 10);
    proofXml::sUIScale = 1.0f;
}

TEST(ProofXmlReaders, UnreadableTextsGiveNoDocument)
{
    myXmlDoc doc;
    EXPECT_FALSE(proofXml::load(doc, ""));
    EXPECT_FALSE(proofXml::load(doc, "just text"));
    EXPECT_FALSE(proofXml::load(doc, std::string(proofXml::kMaxDocumentBytes + 1, ' ')));
    // Damaged markup is recovered as far as the library can.
    EXPECT_TRUE(proofXml::load(doc, "<a><b x='1'></a>"));
}

TEST(ProofXmlReaders, ExternalEntitiesAreNeverLoaded)
{
    myXmlDoc doc;
    const std::string xml = "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r a='&x;'>&x;</r>";
    // Refusing the text is as good as loading it. If it loads, neither the element's content nor
    // its attribute may hold text from the named file.
    if (proofXml::load(doc, xml)) {
        std::string content;
        proofXml::getStringContent(content, proofXml::root(doc), "r");
        EXPECT_EQ(content.find("root:"), std::string::npos);
        EXPECT_EQ(proofXml::stringProp(proofXml::root(doc), "a", "").find("root:"), std::string::npos);
    }
}

TEST(ProofXmlReaders, ContentReaders)
{
    myXmlDoc doc;
    ASSERT_TRUE(proofXml::load(doc, "<n>  12abc</n>"));
    int32_t n = -1;
    EXPECT_FALSE(proofXml::getIntContent(n, proofXml::root(doc), "other"));
    // A wrong element name returns false and leaves the caller's variable as it was.
    EXPECT_EQ(n, -1);
    EXPECT_TRUE(proofXml::getIntContent(n, proofXml::root(doc), "n"));
    // Leading blanks are skipped and reading stops at the first character that is no digit.
    EXPECT_EQ(n, 12);
    EXPECT_EQ(proofXml::leadingInt("x12"), 0);
    EXPECT_EQ(proofXml::leadingInt("-7 days"), -7);
}

} // namespace
