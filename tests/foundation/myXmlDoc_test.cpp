// The one escaping of texts the system writes into XML and HTML, checked by the parser
// that reads them back.
#include "foundation/myXmlDoc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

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

// Parses from memory share a parser context per thread; each one still answers as a parse
// of its own: errors, strictness and the entity refusal do not carry over to the next text,
// and documents stay whole once the shared context has been renewed.
TEST(XmlParsing, EveryParseStandsOnItsOwn)
{
    const std::string good = "<r a='1'><b>text</b></r>";
    const std::string broken = "<r><b></r>";
    const std::string entities = "<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>";
    const auto readStrict = [](const std::string& text) {
        return readOutsideXml(text.data(), text.size(), "UTF-8", kXmlParseStrictOptions, "test");
    };
    const auto readRecovering = [](const std::string& text) {
        return readOutsideXml(text.data(), text.size(), "UTF-8", kXmlParseRecoverOptions, "test");
    };

    const struct {
        const char* what;
        std::string before, text;
        bool parsed;
        bool error;
    } cases[] = {
        {"good after broken", broken, good, true, false},
        {"broken after good", good, broken, true, true},
        {"good after refused entities", entities, good, true, false},
        {"entities after good", good, entities, false, true},
    };
    for (const auto& c : cases) {
        myXmlDoc first(c.before);
        myXmlDoc second(c.text);
        EXPECT_EQ(second.mDoc != nullptr, c.parsed) << c.what;
        EXPECT_EQ(!second.lastError().empty(), c.error) << c.what << ": " << second.lastError();
    }

    // Strictness is the caller's: a recovering read first does not make a strict one recover.
    xmlDocPtr recovered = readRecovering(broken);
    EXPECT_NE(recovered, nullptr);
    xmlFreeDoc(recovered);
    EXPECT_EQ(readStrict(broken), nullptr);
    xmlDocPtr strict = readStrict(good);
    ASSERT_NE(strict, nullptr);
    xmlFreeDoc(strict);
    xmlDocPtr refused = readRecovering(entities);
    EXPECT_EQ(refused, nullptr);

    // Enough distinct names to renew the shared context; the documents read before it keep
    // their names and texts (the sanitizers see any use of a freed dictionary).
    myXmlDoc kept("<kept name='row'><child>still here</child></kept>");
    ASSERT_NE(kept.mDoc, nullptr);
    for (int round = 0; round < 3; ++round) {
        std::string many = "<r>";
        for (int i = 0; i < 12000; ++i)
            many += "<n" + std::to_string(round) + "_" + std::to_string(i) + "/>";
        myXmlDoc big(many + "</r>");
        ASSERT_NE(big.mDoc, nullptr);
        EXPECT_EQ(xmlChildElementCount(xmlDocGetRootElement(big.mDoc)), 12000u);
    }
    myXmlDoc after(good);
    ASSERT_NE(after.mDoc, nullptr);
    xmlNodePtr root = xmlDocGetRootElement(kept.mDoc);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "kept");
    xmlChar* content = xmlNodeGetContent(root);
    EXPECT_STREQ(reinterpret_cast<const char*>(content), "still here");
    xmlFree(content);
}

// A document streamed element by element gives what its tree gives below the root: each
// child element by its local name with its attributes as read, never the deeper ones; a
// broken document fails unless recovering, one that declares entities is always refused.
TEST(XmlStreaming, ChildrenOfTheRootAsTheTreeHasThem)
{
    const struct {
        const char* what;
        std::string text;
        int options;
        bool read;
        const char* root;
        const char* seen; // "name:n" of each visited element, one after another (null: not read)
    } cases[] = {
        {"plain rows", "<list><p n='A &amp; B' c='1'/><q n='x'/><p n='&#233;t&#233;'><p n='deep'/></p></list>",
         kXmlParseStrictOptions, true, "list", "p:A & B|q:x|p:\xc3\xa9t\xc3\xa9|"},
        {"a namespaced root and row", "<x:list xmlns:x='u'><x:p n='N'/>text<!-- c --></x:list>", kXmlParseStrictOptions,
         true, "list", "p:N|"},
        {"broken, strict", "<list><p n='A'/><p n='B'></list>", kXmlParseStrictOptions, false, nullptr, nullptr},
        {"broken, recovering", "<list><p n='A'/><p n='B'></list>", kXmlParseRecoverOptions, true, "list", "p:A|p:B|"},
        {"entities declared", "<!DOCTYPE list [<!ENTITY e 'x'>]><list><p n='&e;'/></list>", kXmlParseRecoverOptions,
         false, "", ""},
        {"no root", "just text", kXmlParseRecoverOptions, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string root, seen;
        int restarts = 0;
        const bool read = streamOutsideXml(
            c.text.data(), c.text.size(), "UTF-8", c.options, "test", root,
            [&](xmlTextReaderPtr reader, const xmlChar* name) {
                seen += reinterpret_cast<const char*>(name);
                seen += ":" + readerAttribute(reader, "n") + "|";
            },
            [&] {
                seen.clear();
                ++restarts;
            });
        EXPECT_EQ(read, c.read);
        EXPECT_LE(restarts, 1);
        if (c.seen) {
            EXPECT_EQ(root, c.root);
            EXPECT_EQ(seen, c.seen);
        }
    }
}

// Threads parse side by side, each through its own context.
TEST(XmlParsing, ThreadsParseSideBySide)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 200; ++i) {
                const std::string value = std::to_string(t) + "-" + std::to_string(i);
                myXmlDoc doc("<r v='" + value + "'/>");
                xmlChar* read = doc.mDoc ? xmlGetProp(xmlDocGetRootElement(doc.mDoc), BAD_CAST "v") : nullptr;
                if (!read || value != reinterpret_cast<const char*>(read))
                    ++wrong;
                xmlFree(read);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
