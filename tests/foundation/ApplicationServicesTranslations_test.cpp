// Translations, library manifests and the XML document wrapper.
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/myXmlDoc.h"

#include "support/testSupport.h"

#include <gtest/gtest.h>

using lumivane_test::TempDir;

// The resources path, the dictionary and the language are global, so each test gets its own folder
// and an empty en-US dictionary, and puts the globals back afterwards.
class Translations : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old path must be saved before the next line overwrites it.
        mSavedResources = commonFolders::customCalibratorResourcesPath;
        commonFolders::customCalibratorResourcesPath = mTemp.str();
        ApplicationServices::setTranslationSet({}, "en-US");
    }
    // This runs before the members are destroyed, so the global path stops pointing at the
    // temporary folder while that folder still exists.
    void TearDown() override
    {
        commonFolders::customCalibratorResourcesPath = mSavedResources;
        ApplicationServices::setTranslationSet({}, "en-US");
    }
    TempDir mTemp;
    std::string mSavedResources;
};

TEST_F(Translations, LoadsTheLanguageFile)
{
    // Lines are split at the first "=", so Formula keeps "a=b". A value may be empty, the later of
    // two Cancel lines wins, and the carriage returns do not end up in the values.
    mTemp.write("lang/fr-FR.txt", "Cancel=Annuler\r\nFormula=a=b\nno separator\nEmpty=\nCancel=Abandonner\n"
                                  "Chinese=\xe4\xb8\xad\xe6\x96\x87\n");
    ApplicationServices::parseTranslations("fr-FR");
    EXPECT_EQ(ApplicationServices::localLanguage, "fr-FR");
    EXPECT_EQ(ApplicationServices::translate("Cancel"), "Abandonner");
    EXPECT_EQ(ApplicationServices::translate("Formula"), "a=b");
    EXPECT_EQ(ApplicationServices::translate("Empty"), "");
    EXPECT_EQ(ApplicationServices::translate("Chinese"), "\xe4\xb8\xad\xe6\x96\x87");
    // A text without an entry is returned unchanged, so this line alone would not show that the
    // separator-less line was skipped; the count below does.
    EXPECT_EQ(ApplicationServices::translate("no separator"), "no separator");
    EXPECT_EQ(ApplicationServices::translate("Missing key"), "Missing key");
    // The four entries are Cancel, Formula, Empty and Chinese.
    EXPECT_EQ(ApplicationServices::localLangDictionary.size(), 4u);
}

TEST_F(Translations, MissingFileAndRefusedCodesChangeNothing)
{
    // A set is loaded first, so that a code which wrongly took effect would change either the
    // language or the word for Ok.
    ApplicationServices::setTranslationSet({"Ok=D'accord"}, "fr");
    // This file lies one level above the lang folder, where "../secret" would lead, and the next
    // one where "sub/x" would. Both exist, so the codes must be turned down for their form and not
    // for a missing file.
    mTemp.write("secret.txt", "Ok=leaked\n");
    mTemp.write("lang/sub/x.txt", "Ok=leaked\n");
    // Only "de" is a well-formed code here; it has no file, and then the current language stays as
    // well.
    for (const char* code : {"de", "../secret", "sub/x", "..", "", "fr FR", "fr\nFR", "%2e%2e"}) {
        ApplicationServices::parseTranslations(code);
        EXPECT_EQ(ApplicationServices::localLanguage, "fr") << code;
        EXPECT_EQ(ApplicationServices::translate("Ok"), "D'accord") << code;
    }
    EXPECT_TRUE(ApplicationServices::isValidLanguageCode("zh_CN"));
    EXPECT_TRUE(ApplicationServices::isValidLanguageCode("en-US"));
}

// Both lists start with an earlier entry to show that the parsers append. Names and folders run in
// parallel: the same index belongs to the same library.
class Manifests : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& xml) { return mTemp.write(name, xml).string(); }
    TempDir mTemp;
    std::vector<std::string> names{"earlier"};
    std::vector<std::string> folders{"/earlier/"};
};

TEST_F(Manifests, Substrates)
{
    // Only substrate elements directly below the root count; the comment, the other element and
    // the nested substrate are passed over.
    const std::string path = write("substrates.xml", R"(<?xml version="1.0"?>
<substrates>
  <substrate name="Gloss 250" folder="gloss250"/>
  <!-- comment -->
  <other name="x" folder="y"/>
  <substrate name="No folder"/>
  <group><substrate name="Nested" folder="nested"/></group>
</substrates>)");
    EXPECT_TRUE(ApplicationServices::parseSubstrateManifestFile(path, "/cache/", names, folders));
    EXPECT_EQ(names, (std::vector<std::string>{"earlier", "Gloss 250", "No folder"}));
    // The base path is put in front as it stands, so it has to end with a slash. An entry without
    // a folder attribute is kept and gets the bare base path.
    EXPECT_EQ(folders, (std::vector<std::string>{"/earlier/", "/cache/gloss250", "/cache/"}));
}

// A spot library has no folder attribute: its name is also its folder, so "A" gives "/cache/A".
TEST_F(Manifests, SpotLibrariesWithExclusions)
{
    const std::string path = write("spots.xml", R"(<libs><spotlib name="A"/><spotlib name="B"/></libs>)");
    const std::vector<std::string> excluded{"B"};
    EXPECT_TRUE(ApplicationServices::parseSpotManifestFile(path, "/cache/", names, folders, &excluded));
    EXPECT_EQ(names, (std::vector<std::string>{"earlier", "A"}));
    EXPECT_EQ(folders, (std::vector<std::string>{"/earlier/", "/cache/A"}));

    // An empty exclusion list and none at all both exclude nothing. Each call adds A and B again
    // without looking for duplicates, so 2 names grow to 4 and then 6.
    const std::vector<std::string> none;
    EXPECT_TRUE(ApplicationServices::parseSpotManifestFile(path, "/c/", names, folders, &none));
    EXPECT_TRUE(ApplicationServices::parseSpotManifestFile(path, "/c/", names, folders));
    EXPECT_EQ(names.size(), 6u);
}

TEST_F(Manifests, TraversalNamesAreRefused)
{
    // The folder must be a single plain name: parent steps, absolute paths, either kind of slash,
    // a lone dot and control characters drop the entry. The check has to see the decoded value,
    // since &#10; turns into a line feed only in the parser.
    const std::string substrates = write("s.xml", R"(<r>
  <substrate name="up" folder="../../etc"/>
  <substrate name="abs" folder="/etc/passwd"/>
  <substrate name="sub" folder="a/b"/>
  <substrate name="back" folder="a\b"/>
  <substrate name="dot" folder="."/>
  <substrate name="ctl" folder="a&#10;b"/>
  <substrate name="ok" folder="Fogra 39 (Gloss) &amp; Co.-v2_ü"/>
</r>)");
    // Dropped entries do not make the call fail, and they are missing from both lists, which keeps
    // the indexes in step.
    EXPECT_TRUE(ApplicationServices::parseSubstrateManifestFile(substrates, "/cache/", names, folders));
    EXPECT_EQ(names, (std::vector<std::string>{"earlier", "ok"}));
    // Blanks, parentheses, an ampersand and non-ASCII letters are allowed; the ü arrives as its
    // two UTF-8 bytes.
    EXPECT_EQ(folders.back(), "/cache/Fogra 39 (Gloss) & Co.-v2_\xc3\xbc");

    // Here the name itself is checked, because it becomes the folder.
    const std::string spots = write("p.xml", R"(<r><spotlib name=".."/><spotlib name="x/../../y"/>
<spotlib name="a:b"/><spotlib name="Good Lib"/></r>)");
    EXPECT_TRUE(ApplicationServices::parseSpotManifestFile(spots, "/cache/", names, folders));
    EXPECT_EQ(names.back(), "Good Lib");
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(folders.size(), 3u);
}

TEST_F(Manifests, ErrorPagesAndBrokenFiles)
{
    const std::string page = write("404.xml", "<html><body><h1>404 Not Found</h1></body></html>\n");
    // Only an error page gives false. A missing file and text that is no XML give true and add
    // nothing, so true does not prove that a manifest was read.
    EXPECT_FALSE(ApplicationServices::parseSubstrateManifestFile(page, "/c/", names, folders));
    EXPECT_FALSE(ApplicationServices::parseSpotManifestFile(page, "/c/", names, folders));
    EXPECT_TRUE(ApplicationServices::parseSpotManifestFile(mTemp.str() + "/missing.xml", "/c/", names, folders));
    EXPECT_TRUE(ApplicationServices::parseSpotManifestFile(write("junk", "not xml at all"), "/c/", names, folders));
    EXPECT_EQ(names.size(), 1u);
}

// A refused entry or an unreadable manifest is logged with the manifest's file and the
// line of the refused input.
TEST_F(Manifests, RefusalsNameTheFileAndLine)
{
    using Parse =
        bool (*)(const std::string&, const std::string&, std::vector<std::string>&, std::vector<std::string>&);
    // The lambdas give both parsers one pointer type. The spot parser has an optional exclusion
    // list besides, and a default argument cannot be left out in a call through a function
    // pointer.
    const Parse substrates = [](const std::string& m, const std::string& b, std::vector<std::string>& n,
                                std::vector<std::string>& f) {
        return ApplicationServices::parseSubstrateManifestFile(m, b, n, f);
    };
    const Parse spots = [](const std::string& m, const std::string& b, std::vector<std::string>& n,
                           std::vector<std::string>& f) {
        return ApplicationServices::parseSpotManifestFile(m, b, n, f);
    };
    const struct {
        const char* file;
        const char* xml;
        Parse parse;
        int line;
    } cases[] = {
        {"s1.xml", "<r>\n  <substrate name=\"up\" folder=\"../etc\"/>\n</r>", substrates, 2},
        {"s2.xml", "<r>\n<substrate name=\"ok\" folder=\"ok\"/>\n\n\n<substrate name=\"x\" folder=\"a/b\"/></r>",
         substrates, 5},
        {"p1.xml", "<r><spotlib name=\"..\"/></r>", spots, 1},
        // A start tag over two lines: the line that ends it, where the refused name stands.
        {"p2.xml", "<r>\n<spotlib name=\"Good\"/>\n<spotlib\n name=\"a:b\"/></r>", spots, 4},
        {"broken.xml", "<r>\n<spotlib name=\"A\"/>\n<spotlib name=\"B\" name=\"C\"/>\n</r>\n", spots, 3},
    };
    // The channel is quiet by default; the test listens to it.
    const bool wasEnabled = gAppServicesLogs.mEnabled;
    // The flag is global and is put back after the loop. The checks inside are EXPECTs, which
    // carry on after a failure; an ASSERT there would return early and leave the channel on.
    gAppServicesLogs.mEnabled = true;
    for (const auto& c : cases) {
        const std::string path = write(c.file, c.xml);
        testing::internal::CaptureStderr();
        // The parse still reports success, so the log is where the caller's user learns of the
        // dropped entry.
        EXPECT_TRUE(c.parse(path, "/cache/", names, folders)) << c.file;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(path + ":" + std::to_string(c.line) + ": "), std::string::npos) << c.file << "\n" << log;
        if (std::string(c.file) == "broken.xml") { // ours, not only the parser's own line
            EXPECT_NE(log.find("the manifest cannot be read"), std::string::npos) << log;
        }
    }
    gAppServicesLogs.mEnabled = wasEnabled;
}

// A document that declares entities is refused by every reader of outside XML: external
// entities would reach the file system, and internal ones are expanded when an attribute
// is read, at a cost that grows with the square of the references (a small description
// held the reader for minutes).
TEST_F(Manifests, DocumentsDeclaringEntitiesAreRefused)
{
    // The file really exists, so its text would turn up if the external entity were resolved.
    const std::string secret = mTemp.write("secret.txt", "topsecret").string();
    // 500 references to an entity of 100000 characters would expand to 50 million characters.
    std::string refs;
    for (int i = 0; i < 500; ++i)
        refs += "&e;";
    // Each level refers three times to the one below, so l9 would expand to 3^9 = 19683 copies of
    // "ha".
    std::string laughs = "<!ENTITY l0 \"ha\">";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) +
                  ";&l" + std::to_string(i - 1) + ";\">";
    const struct {
        const char* what;
        std::string doctype;
        // The parameter entity's case has plain text here: the declaration alone is enough for the
        // document to be turned down, even if nothing uses it.
        std::string reference;
    } cases[] = {
        {"external entity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]>", "&x;"},
        {"quadratic expansion", "<!DOCTYPE r [<!ENTITY e \"" + std::string(100000, 'A') + "\">]>", refs},
        {"nested expansion", "<!DOCTYPE r [" + laughs + "]>", "&l9;"},
        {"parameter entity", "<!DOCTYPE r [<!ENTITY % p \"x\">]>", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write("entities.xml", "<?xml version=\"1.0\"?>\n" + c.doctype +
                                                           "\n<r><spotlib name=\"" + c.reference + "\"/></r>");
        names.clear();
        // The call returns true even so; the empty list, cleared just before, is what shows that
        // nothing was read.
        EXPECT_TRUE(ApplicationServices::parseSpotManifestFile(path, "/c/", names, folders));
        EXPECT_TRUE(names.empty());

        // The reference stands in the attribute and in the text, because XML does not allow
        // external entities in attribute values.
        myXmlDoc doc("<?xml version=\"1.0\"?>" + c.doctype + "<r a=\"" + c.reference + "\">" + c.reference + "</r>");
        EXPECT_EQ(doc.mDoc, nullptr);
    }
    // A document type without entity declarations still reads.
    myXmlDoc plain("<?xml version=\"1.0\"?><!DOCTYPE r><r a=\"1\"/>");
    EXPECT_NE(plain.mDoc, nullptr);
}

TEST(myXmlDocTest, ParsesRecoversAndWalks)
{
    myXmlDoc empty;
    EXPECT_EQ(empty.mDoc, nullptr);
    EXPECT_FALSE(empty.mKeep);

    myXmlDoc doc("<ui><group id=\"g\">text<obj/></group>"); // unclosed root: recovered
    ASSERT_NE(doc.mDoc, nullptr);
    // Loading into a wrapper that already holds a document replaces that document.
    EXPECT_TRUE(doc.load("<a><b/><c>unclosed</a>", false));
    ASSERT_NE(doc.mDoc, nullptr);
    // An empty text fails and also drops the earlier document, so after a failed load no old tree
    // is left to be used by mistake.
    EXPECT_FALSE(doc.load("", false));
    EXPECT_EQ(doc.mDoc, nullptr);

    myXmlDoc walk("<r>text<x/><!--c--><y/></r>");
    std::vector<std::string> elements;
    for (xmlNodePtr child = xmlDocGetRootElement(walk.mDoc)->children; child; child = child->next) {
        // Text and comment nodes give null, so of the root's four children only x and y are
        // collected.
        xmlNodePtr element = myXmlDoc::getFixElementNode(child, &walk);
        if (element)
            elements.emplace_back(reinterpret_cast<const char*>(element->name));
        // Called once for each step with the node just obtained. Here no substitute was made, so
        // nothing is freed and mNodeFreed stays false.
        myXmlDoc::checkFreeFixElementNode(element, child, &walk);
    }
    EXPECT_EQ(elements, (std::vector<std::string>{"x", "y"}));
    EXPECT_FALSE(walk.mNodeFreed);
}

TEST(myXmlDocTest, KeptDocumentsBelongToTheUser)
{
    xmlDocPtr kept = nullptr;
    {
        myXmlDoc doc;
        // With true as the second argument the wrapper's destructor leaves the document alone, and
        // whoever took the pointer has to free it, as this test does below.
        ASSERT_TRUE(doc.load("<r/>", true));
        kept = doc.mDoc;
    }
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(xmlDocGetRootElement(kept), nullptr);
    xmlFreeDoc(kept);

    // A substitute node freed during a walk marks the document as not to be freed here.
    myXmlDoc doc("<r><a/></r>");
    xmlNodePtr child = xmlDocGetRootElement(doc.mDoc)->children;
    xmlNodePtr substitute = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("copy"));
    testing::internal::CaptureStderr();
    // The node differs from the child it stands for, so it is freed here and must not be used
    // afterwards.
    myXmlDoc::checkFreeFixElementNode(substitute, child, &doc);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "checkFreeFixElementNode...\n");
    // The flag keeps the destructor from freeing the document, which makes the test free it
    // itself.
    EXPECT_TRUE(doc.mNodeFreed);
    xmlFreeDoc(doc.mDoc); // the wrapper leaves it alone now
}

// The wrapper keeps why a text failed or had to be repaired, with the line, for the
// caller to report; a well-formed text leaves no reason.
TEST(myXmlDocTest, KeepsTheReasonAndLineOfARefusedText)
{
    const struct {
        const char* xml;
        const char* reason; // the start of lastError(); "" for none
        // This is what load returns. It is true for repaired texts too, so only an empty
        // lastError() tells a well-formed text from a repaired one.
        bool parsed;
    } cases[] = {
        {"<ui>\n<group/>\n</ui>\n", "", true},
        {"<ui>\n<group>\n</ui>\n", "line 4: Premature end of data", true}, // the last error met
        {"<ui>\n\n\n<a b=\"1\" b=\"2\"/></ui>", "line 4: ", true},
        {"", "empty text", false},
        {"not xml at all", "line 1: Start tag expected", true},
    };
    for (const auto& c : cases) {
        myXmlDoc doc;
        EXPECT_EQ(doc.load(c.xml, false), c.parsed) << c.xml;
        // rfind with position 0 tests whether the message starts with the reason, which leaves the
        // parser's exact wording after it open.
        EXPECT_EQ(doc.lastError().rfind(c.reason, 0), 0u) << c.xml << " -> " << doc.lastError();
        // An empty reason is a prefix of any message, so the check above would pass whatever was
        // reported; these cases need the exact comparison.
        if (!*c.reason) {
            EXPECT_EQ(doc.lastError(), "");
        }
    }
}
