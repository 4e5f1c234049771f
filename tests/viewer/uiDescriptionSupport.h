// Reading UI descriptions back in tests: the entries of a window-level document (group
// and objects with their Base64 content decoded) and the attributes of the elements of an
// entry's own description.
#pragma once

#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"

#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumivane_test {

// One parsed description: its elements depth first.
class ParsedXml {
public:
    explicit ParsedXml(const std::string& xml) : mDoc(std::make_shared<myXmlDoc>(xml))
    {
        mOk = mDoc->mDoc && mDoc->lastError().empty();
        if (mOk)
            walk(xmlDocGetRootElement(mDoc->mDoc));
    }
    bool parsed() const { return mOk; }
    // The n-th element of that name (0 = first); null when there are fewer.
    xmlNodePtr find(const std::string& name, size_t n = 0) const
    {
        for (xmlNodePtr node : mElements)
            if (name == reinterpret_cast<const char*>(node->name) && n-- == 0)
                return node;
        return nullptr;
    }
    // An attribute of the n-th element of that name; nullopt when either is missing.
    std::optional<std::string> attr(const std::string& element, const std::string& name, size_t n = 0) const
    {
        return attrOf(find(element, n), name);
    }
    size_t count(const std::string& name) const
    {
        size_t total = 0;
        for (xmlNodePtr node : mElements)
            total += name == reinterpret_cast<const char*>(node->name) ? 1 : 0;
        return total;
    }
    const std::vector<xmlNodePtr>& elements() const { return mElements; }

    static std::optional<std::string> attrOf(xmlNodePtr node, const std::string& name)
    {
        if (!node)
            return std::nullopt;
        xmlChar* value = xmlGetProp(node, BAD_CAST name.c_str());
        if (!value)
            return std::nullopt;
        std::string text(reinterpret_cast<const char*>(value));
        xmlFree(value);
        return text;
    }

private:
    void walk(xmlNodePtr node)
    {
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            mElements.push_back(node);
            walk(node->children);
        }
    }
    std::shared_ptr<myXmlDoc> mDoc;
    std::vector<xmlNodePtr> mElements;
    bool mOk = false;
};

// The "groupBox" and "object64" entries of a window-level document, in order.
struct DescriptionEntry {
    std::string element; // "groupBox" or "object64"
    std::string id, type;
    ParsedXml content;
    xmlNodePtr node; // the entry itself, for its other attributes
};

class WindowDescription {
public:
    explicit WindowDescription(const std::string& xml) : mTop(xml)
    {
        if (!mTop.parsed())
            return;
        for (xmlNodePtr node : mTop.elements()) {
            const std::string name = reinterpret_cast<const char*>(node->name);
            if (name != "groupBox" && name != "object64")
                continue;
            mEntries.push_back({name, ParsedXml::attrOf(node, "id").value_or(""),
                                ParsedXml::attrOf(node, "type").value_or(""),
                                ParsedXml(Base64::decode(ParsedXml::attrOf(node, "content").value_or(""))), node});
        }
    }
    bool parsed() const { return mTop.parsed(); }
    const std::vector<DescriptionEntry>& entries() const { return mEntries; }
    // The entry of that id; null when there is none.
    const DescriptionEntry* entry(const std::string& id) const
    {
        for (const auto& e : mEntries)
            if (e.id == id)
                return &e;
        return nullptr;
    }
    std::vector<std::string> ids() const
    {
        std::vector<std::string> out;
        for (const auto& e : mEntries)
            out.push_back(e.id);
        return out;
    }

private:
    ParsedXml mTop;
    std::vector<DescriptionEntry> mEntries;
};

} // namespace lumivane_test
