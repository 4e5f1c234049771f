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
