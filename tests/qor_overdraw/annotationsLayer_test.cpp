// The markups layer's bookkeeping: markups by id, editing, deletion with the selection,
// highlights, the XML element of a markup, and the change handler.
#include "qor_overdraw/qorAnnotationsLayer.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <memory>
#include <string>

namespace {

std::shared_ptr<qorAnnotationNode> markup(const std::string& id)
{
    auto node = std::make_shared<qorAnnotationNode>();
    node->mID = id;
    node->mShapes.push_back(std::make_shared<qorAnnotationShape>(std::weak_ptr<qorLayerMaster>{}));
    return node;
}

} // namespace

TEST(AnnotationsLayer, MarkupsByIdEditingDeletionAndSelection)
{
    qorAnnotationsLayer layer({});
    auto a = markup("101"), b = markup("102");
    layer.addMarkup(a);
    layer.addMarkup(b);
    EXPECT_EQ(layer.getMarkupByID("101"), a);
    EXPECT_EQ(layer.getMarkupByID("999"), nullptr);

    layer.setEnableMarkupEditing("102", true);
    EXPECT_TRUE(b->mEditable);
    EXPECT_FALSE(a->mEditable);
    layer.setEnableMarkupEditing("999", true); // unknown: nothing

    // Highlights count only while the highlighted markup is there.
    EXPECT_FALSE(layer.hasHighlights());
    layer.mHighlightedID = "101";
    EXPECT_TRUE(layer.hasHighlights());

    // Deleting a markup takes its selected shape with it; another markup's stays.
    layer.selectAnnotation(b->mShapes[0]);
    layer.deleteMarkupWithID("101");
    EXPECT_EQ(layer.getMarkupByID("101"), nullptr);
    EXPECT_FALSE(layer.hasHighlights());
    EXPECT_EQ(layer.selectedAnnotation(), b->mShapes[0]);
    layer.selectAnnotation(a->mShapes[0]);
    layer.addMarkup(a);
    layer.deleteMarkupWithID("101");
    EXPECT_EQ(layer.selectedAnnotation(), nullptr);

    b->mSelected = b->mShapes[0];
    layer.selectAnnotation(b->mShapes[0]);
    layer.unselectAllMarkups();
    EXPECT_EQ(layer.selectedAnnotation(), nullptr);
    EXPECT_EQ(b->mSelected.lock(), nullptr);
}

TEST(AnnotationsLayer, XmlElementAndChangeHandler)
{
    auto node = markup("7&\"<x>");
    xmlNodePtr element = node->makeXmlNode();
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(element->name), "markup");
    xmlChar* id = xmlGetProp(element, BAD_CAST "id");
    EXPECT_STREQ(reinterpret_cast<const char*>(id), "7&\"<x>") << "kept as text, not markup";
    xmlFree(id);
    xmlFreeNode(element);

    qorAnnotationsLayer layer({});
    int calls = 0;
    layer.setHandlerForAnnotationChangeEvents(
        nullptr, [&](std::shared_ptr<qorImg>, const std::string&) { ++calls; }, "changed");
    EXPECT_TRUE(static_cast<bool>(layer.mChangeFunction));
    EXPECT_EQ(layer.mChangeText, "changed");
    layer.setHandlerForAnnotationChangeEvents(nullptr, nullptr, "");
    EXPECT_FALSE(static_cast<bool>(layer.mChangeFunction));
    EXPECT_EQ(layer.mChangeText, "");
    EXPECT_EQ(calls, 0);
}
