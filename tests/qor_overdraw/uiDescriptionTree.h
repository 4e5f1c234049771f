// Reading the builder's descriptions back in tests: every element depth first, with the
// Base64 content of nested entries parsed in place.
#pragma once

#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumivane_test {

// The elements of a parsed text, depth first, with the contents of "object64", "groupBox"
// and "listItem64" entries parsed in place of the entries themselves.
class Tree {
public:
    explicit Tree(const std::string& xml) { add(xml); }

    // The n-th element of that name (0 = first); null when there are fewer.
    xmlNodePtr find(const char* name, size_t n = 0) const
    {
        for (xmlNodePtr node : mElements)
            if (xmlStrEqual(node->name, BAD_CAST name) && n-- == 0)
                return node;
        return nullptr;
    }
    std::string attr(const char* element, size_t n, const char* name) const
    {
        xmlNodePtr node = find(element, n);
        if (!node)
            return "<no " + std::string(element) + ">";
        xmlChar* value = xmlGetProp(node, BAD_CAST name);
        if (!value)
            return "<absent>";
        std::string text(reinterpret_cast<const char*>(value));
        xmlFree(value);
        return text;
    }
    size_t count(const char* name) const
    {
        size_t n = 0;
        for (xmlNodePtr node : mElements)
            n += xmlStrEqual(node->name, BAD_CAST name) ? 1 : 0;
        return n;
    }
    bool parsed() const { return mOk; }

private:
    void add(const std::string& xml)
    {
        auto doc = std::make_unique<myXmlDoc>(xml);
        if (!doc->mDoc || !doc->lastError().empty()) {
            mOk = false;
            return;
        }
        walk(xmlDocGetRootElement(doc->mDoc));
        mDocs.push_back(std::move(doc));
    }
    void walk(xmlNodePtr node)
    {
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            mElements.push_back(node);
            xmlChar* content = xmlGetProp(node, BAD_CAST "content");
            if (content) {
                add(Base64::decode(reinterpret_cast<const char*>(content)));
                xmlFree(content);
            }
            walk(node->children);
        }
    }
    std::vector<std::unique_ptr<myXmlDoc>> mDocs;
    std::vector<xmlNodePtr> mElements;
    bool mOk = true;
};

// A table of built descriptions and the attributes each must carry, for the suites that
// read the geometry of compound controls back.
struct AttributeCheck {
    const char* element;
    size_t index; // the index-th element of that name
    const char* attribute;
    const char* want; // "<absent>" or "<no ELEMENT>" where it must be missing
};
struct DescriptionCase {
    const char* what;
    std::function<std::string()> call;
    std::vector<AttributeCheck> checks;
};

// Builds every case after `reset` (the counters the builder numbers ids with start afresh)
// and checks its attributes; a failure names the case and the attribute it read.
inline void expectDescriptions(const std::vector<DescriptionCase>& cases, const std::function<void()>& reset)
{
    for (const DescriptionCase& c : cases) {
        reset();
        const Tree tree(c.call());
        ASSERT_TRUE(tree.parsed()) << c.what;
        for (const AttributeCheck& check : c.checks)
            EXPECT_EQ(tree.attr(check.element, check.index, check.attribute), check.want)
                << c.what << ": " << check.element << "[" << check.index << "]." << check.attribute;
    }
}

} // namespace lumivane_test
