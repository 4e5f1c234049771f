// The XML document wrapper: parsing from memory and the element walk helpers.
#include "foundation/myXmlDoc.h"

#include <climits>
#include <cstdio>

namespace {

xmlDocPtr parseXmlText(const std::string& xml)
{
    if (xml.empty() || xml.size() > static_cast<size_t>(INT_MAX))
        return nullptr;
    return xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                         kXmlParseRecoverOptions);
}

} // namespace

myXmlDoc::myXmlDoc() = default;

myXmlDoc::myXmlDoc(const std::string& xml)
{
    mDoc = parseXmlText(xml);
}

myXmlDoc::~myXmlDoc()
{
    if (!mKeep && mDoc) {
        if (!mNodeFreed)
            xmlFreeDoc(mDoc);
        mDoc = nullptr;
    }
}

bool myXmlDoc::load(const std::string& xml, bool keep)
{
    // A document this wrapper owns would otherwise be lost: release it first.
    if (mDoc && !mKeep && !mNodeFreed)
        xmlFreeDoc(mDoc);
    mDoc = parseXmlText(xml);
    mKeep = keep;
    return mDoc != nullptr;
}

xmlNodePtr myXmlDoc::getFixElementNode(xmlNodePtr node, myXmlDoc*)
{
    return (node && node->type == XML_ELEMENT_NODE) ? node : nullptr;
}

void myXmlDoc::checkFreeFixElementNode(xmlNodePtr element, xmlNodePtr node, myXmlDoc* doc)
{
    if (element == node || !element)
        return;
    std::fprintf(stderr, "checkFreeFixElementNode...\n");
    xmlUnlinkNode(element);
    xmlFreeNode(element);
    if (doc)
        doc->mNodeFreed = true;
}

std::string xmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c; break;
        }
    }
    return out;
}
