// Fitting labels to a width with the Liberation faces (the metric-compatible stand-ins of
// the faces the client asks for): texts that fit stay, longer ones are cut and end in "...",
// and a cut never falls inside a UTF-8 character.
#include "foundation/HandyServices.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "panelFixture.h"
#include "support/testSupport.h"
#include "viewer/core/thumbDescriptions.h"

#include <FTGL/ftgl.h>
#include <gtest/gtest.h>

#include <libxml/tree.h>

using namespace lumivane_test;

namespace {

class TextFit : public panel_test::PrivateFoldersSuite {
protected:
    void SetUp() override
    {
        font = qorFont::selectFont(11, false, false);
        ASSERT_NE(font, nullptr);
        ASSERT_NE(qorFont::mCurrentFont->mPath.find("LiberationSans-Regular"), std::string::npos)
            << qorFont::mCurrentFont->mPath;
    }
    // The width the fitting measures: advance plus one pixel per byte.
    int widthOf(const std::string& text) const
    {
        return static_cast<int>(getStringLength(font, text, false) + static_cast<float>(text.size()));
    }
    FTPixmapFont* font = nullptr;
};

bool validUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

TEST_F(TextFit, FitsCutsAndEllipsis)
{
    const std::string text = "Proof of the spring catalogue, cover page";
    const int width = widthOf(text);
    ASSERT_GT(width, 100);

    EXPECT_EQ(formatStringLength(11, text, nullptr, "...", width), text) << "fits exactly";
    EXPECT_EQ(formatStringLength(11, text, nullptr, "...", width + 50), text);

    // Half the room: about half the bytes, less the room of the ending.
    const std::string half = formatStringLength(11, text, nullptr, "...", width / 2);
    ASSERT_GE(half.size(), 3u);
    EXPECT_EQ(half.substr(half.size() - 3), "...");
    const std::string kept = half.substr(0, half.size() - 3);
    EXPECT_EQ(text.rfind(kept, 0), 0u) << "a prefix of the text";
    const double share = static_cast<double>(width / 2 - widthOf("...")) / width;
    EXPECT_NEAR(static_cast<double>(kept.size()), text.size() * share, 1.0);
    EXPECT_LT(kept.size(), text.size() / 2);

    // Narrower than the ending itself: the ending alone.
    for (const int room : {0, 1, widthOf("...") - 1, -20})
        EXPECT_EQ(formatStringLength(11, text, nullptr, "...", room), "...") << room;

    // A prefix takes room but is not written; no suffix at all is an empty one.
    const std::string withPrefix = formatStringLength(11, text, "Name: ", "...", width / 2);
    EXPECT_LT(withPrefix.size(), half.size());
    EXPECT_EQ(withPrefix.substr(withPrefix.size() - 3), "...");
    EXPECT_EQ(text.rfind(formatStringLength(11, text, nullptr, nullptr, width / 2), 0), 0u);
}

TEST_F(TextFit, NeverCutsInsideACharacter)
{
    for (const std::string text : {std::string("Épreuve éèêë àâä ôö ûü çñ"),
                                   std::string("東京の校正刷り、表紙と裏表紙"), std::string("Müller 😀😀😀 Straße")}) {
        ASSERT_TRUE(validUtf8(text));
        const int width = widthOf(text);
        for (int room = 0; room <= width; ++room) {
            const std::string fitted = formatStringLength(11, text, nullptr, "...", room);
            EXPECT_TRUE(validUtf8(fitted)) << text << " at " << room;
            const std::string kept = fitted == text ? text : fitted.substr(0, fitted.size() - 3);
            EXPECT_EQ(text.rfind(kept, 0), 0u) << text << " at " << room;
        }
    }
}

TEST_F(TextFit, MeasuringWithoutAFont)
{
    EXPECT_EQ(getStringLength(nullptr, "text", false), 0.0f);
    EXPECT_EQ(getStringLength(font, "", false), 0.0f);
    EXPECT_EQ(getStringLengthW(font, "text", true), getStringLength(font, "text", false));
    EXPECT_EQ(fixString4AdvanceTest("a b", true), "a b");
}

std::string attribute(const std::string& xml, const char* element, const char* name)
{
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", 0);
    if (!doc)
        return "<unparsed>";
    std::string found = "<absent>";
    for (xmlNodePtr node = xmlDocGetRootElement(doc)->children; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE || !xmlStrEqual(node->name, BAD_CAST element))
            continue;
        if (xmlChar* value = xmlGetProp(node, BAD_CAST name)) {
            found = reinterpret_cast<const char*>(value);
            xmlFree(value);
        }
        break;
    }
    xmlFreeDoc(doc);
    return found;
}

// The thumbnail's name label shows the fitted name; the full name goes to its tooltip only
// when it was shortened, and always to the tile's "imageName".
TEST_F(TextFit, ThumbnailNameAndTooltip)
{
    struct Case {
        std::string name;
        bool shortened;
    };
    for (const Case& c : {Case{"cover.tif", false}, Case{"Spring catalogue 2027, cover and back, final proof", true},
                          Case{"Épreuve finale du catalogue de printemps, couverture", true}}) {
        uiBuilder b;
        const std::string tile =
            buildThumbObject(b, "http://h/f", c.name, "r1", 0, 0, 100, 120, 1, 1, 1, 1, true, "", "", "", "", false);
        const std::string label = attribute(tile, "textField", "text");
        EXPECT_EQ(attribute(tile, "HBox", "imageName"), c.name);
        if (c.shortened) {
            EXPECT_EQ(label, formatStringLength(11, c.name, nullptr, "...", 100));
            EXPECT_EQ(label.substr(label.size() - 3), "...");
            EXPECT_TRUE(validUtf8(label));
            EXPECT_EQ(attribute(tile, "textField", "tooltip"), c.name);
        } else {
            EXPECT_EQ(label, c.name);
            EXPECT_EQ(attribute(tile, "textField", "tooltip"), "<absent>");
        }
    }
}

} // namespace
