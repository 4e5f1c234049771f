// The XML document wrapper: parsing from memory and the element walk helpers.
#include "foundation/myXmlDoc.h"

#include <climits>
#include <string>
#include <cstdio>

namespace {

// The parse keeps going past errors; the last one it met is kept for the caller as the reason.
xmlDocPtr parseXmlText(const std::string& xml, std::string& error)
{
    error.clear();
    if (xml.empty()) {
        error = "empty text";
        return nullptr;
    }
    if (xml.size() > static_cast<size_t>(INT_MAX)) {
        error = "text too long";
        return nullptr;
    }
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context) {
        error = "out of memory";
        return nullptr;
    }
    xmlDocPtr doc = xmlCtxtReadMemory(context, xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                                      kXmlParseRecoverOptions);
    if (context->lastError.code != XML_ERR_OK) {
        std::string message = context->lastError.message ? context->lastError.message : "not well formed";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        error = "line " + std::to_string(context->lastError.line) + ": " + message;
    } else if (!doc) {
        error = "no document";
    }
    xmlFreeParserCtxt(context);
    return doc;
}

} // namespace

myXmlDoc::myXmlDoc() = default;

myXmlDoc::myXmlDoc(const std::string& xml)
{
    mDoc = parseXmlText(xml, mLastError);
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
    mDoc = parseXmlText(xml, mLastError);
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
