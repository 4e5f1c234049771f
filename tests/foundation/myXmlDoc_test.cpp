// The one escaping of texts the system writes into XML and HTML, checked by the parser
// that reads them back.
#include "foundation/myXmlDoc.h"

#include <gtest/gtest.h>

TEST(XmlEscaping, EscapeTableAndParsedBack)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a < b > c", "a &lt; b &gt; c"},
        {"fish & chips &amp;", "fish &amp; chips &amp;amp;"},
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"it's", "it&apos;s"},
        {"' onload='x", "&apos; onload=&apos;x"},
        {"</text><evil/>", "&lt;/text&gt;&lt;evil/&gt;"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"two\nlines\tand\r\n", "two&#10;lines&#9;and&#13;&#10;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xmlEscape(c.in), c.out) << c.in;
        // The escaped text reads back unchanged as content and in either quote.
        for (const std::string& doc : {"<r a='" + xmlEscape(c.in) + "'>" + xmlEscape(c.in) + "</r>",
                                       "<r a=\"" + xmlEscape(c.in) + "\">" + xmlEscape(c.in) + "</r>"}) {
            myXmlDoc parsed(doc);
            ASSERT_NE(parsed.mDoc, nullptr) << doc;
            xmlNodePtr root = xmlDocGetRootElement(parsed.mDoc);
            ASSERT_NE(root, nullptr) << doc;
            EXPECT_EQ(root->children ? root->children->next : nullptr, nullptr) << doc; // no element slipped in
            xmlChar* content = xmlNodeGetContent(root);
            xmlChar* attr = xmlGetProp(root, reinterpret_cast<const xmlChar*>("a"));
            EXPECT_EQ(std::string(content ? reinterpret_cast<const char*>(content) : ""), c.in) << doc;
            EXPECT_EQ(std::string(attr ? reinterpret_cast<const char*>(attr) : ""), c.in) << doc;
            xmlFree(content);
            xmlFree(attr);
        }
    }
}

TEST(XmlCharactersOnly, KeepsWhatADocumentHoldsAndReplacesTheRest)
{
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain & <marked> 'text'", "plain & <marked> 'text'"},
        {"Grüße, 東京, \xF0\x9F\x98\x80", "Grüße, 東京, \xF0\x9F\x98\x80"},
        {"tab\tline\ncr\r", "tab\tline\ncr\r"},
        {std::string("nul\0end", 7), "nul" + r + "end"},
        {"bell\x07", "bell" + r},
        {"cut \xC3", "cut " + r},                             // a sequence the text ends in
        {"lone \x8F\xDE!", "lone " + r + r + "!"},            // continuation bytes without a start
        {"long \xC0\xAF", "long " + r + r},                   // an over-long form
        {"surrogate \xED\xA0\x80", "surrogate " + r + r + r}, // not a character
        {"\xEF\xBF\xBE", r + r + r},                          // U+FFFE
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xmlCharactersOnly(c.in), c.out) << c.in;
        // Escaped and put in a document, the result reads back as itself.
        myXmlDoc parsed("<r a='" + xmlEscape(xmlCharactersOnly(c.in)) + "'/>");
        ASSERT_NE(parsed.mDoc, nullptr) << c.in;
        xmlChar* attr = xmlGetProp(xmlDocGetRootElement(parsed.mDoc), reinterpret_cast<const xmlChar*>("a"));
        EXPECT_EQ(std::string(attr ? reinterpret_cast<const char*>(attr) : ""), c.out) << c.in;
        xmlFree(attr);
    }
}
