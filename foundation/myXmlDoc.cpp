// The XML document wrapper: parsing from memory and the element walk helpers.
#include "foundation/myXmlDoc.h"

#include <libxml/SAX2.h>

#include <cstdint>

#include <climits>
#include <string>
#include <cstdio>

namespace {

// libxml2 sets up its globals (its mutexes, the name dictionaries' lock) on first use, and that
// set-up is not safe when two threads make the first use together: each makes the globals and
// one thread's are lost. Every parse here makes sure it has been done once, whatever thread
// comes first.
void initialiseXmlLibraryOnce()
{
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    (void)initialised;
}

bool declaresEntities(xmlDtdPtr dtd) { return dtd && (dtd->entities || dtd->pentities); }

bool refusedForEntities(xmlDocPtr doc)
{
    return doc && (declaresEntities(doc->intSubset) || declaresEntities(doc->extSubset));
}

// The document, or null (and the document freed) when its DTD declares entities.
xmlDocPtr withoutDeclaredEntities(xmlDocPtr doc, const char* source)
{
    if (refusedForEntities(doc)) {
        logz("xml").printf("refused %s: the document declares entities\n", source ? source : "document");
        xmlFreeDoc(doc);
        return nullptr;
    }
    return doc;
}

// Every parse from memory on a thread goes through one parser context: setting up a context
// and its name dictionary costs as much as reading a list row's small description, and a
// list reads thousands of them. The documents share the context's dictionary (each holds a
// reference to it); the context is renewed once the dictionary has grown large, so that the
// short texts it keeps do not pile up over a long session.
class ThreadParser {
public:
    ~ThreadParser()
    {
        if (mContext)
            xmlFreeParserCtxt(mContext);
    }
    xmlParserCtxtPtr context()
    {
        constexpr size_t kRenewAtNames = 20000;
        if (mContext && (!mContext->dict || xmlDictSize(mContext->dict) > kRenewAtNames)) {
            xmlFreeParserCtxt(mContext);
            mContext = nullptr;
        }
        if (!mContext) {
            initialiseXmlLibraryOnce();
            mContext = xmlNewParserCtxt();
        }
        return mContext;
    }

private:
    xmlParserCtxtPtr mContext = nullptr;
};

thread_local ThreadParser tParser;

// The hook of the parse running on this thread, if it has one.
thread_local myXmlStartHook* tStartHook = nullptr;

void startElementThroughHook(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                             int namespaces, const xmlChar** namespaceList, int attributeCount, int defaulted,
                             const xmlChar** attributes)
{
    auto* context = static_cast<xmlParserCtxtPtr>(ctx);
    xmlNodePtr parent = context->node;
    if (!tStartHook || !tStartHook->takesAttributes(parent, localname, prefix, uri)) {
        xmlSAX2StartElementNs(ctx, localname, prefix, uri, namespaces, namespaceList, attributeCount, defaulted,
                              attributes);
        return;
    }
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, namespaces, namespaceList, 0, 0, nullptr);
    // The tree keeps no defaulted attributes either (they are found through the DTD when read).
    if (context->node && context->node != parent)
        tStartHook->attributes(context->node, attributeCount - defaulted, attributes);
}

// Shows the hook each start tag while it is set; the context's own handler comes back after.
class StartHookScope {
public:
    StartHookScope(xmlParserCtxtPtr context, myXmlStartHook* hook)
        : mContext(context), mSaved(context->sax->startElementNs), mSavedHook(tStartHook)
    {
        if (!hook)
            return;
        tStartHook = hook;
        context->sax->startElementNs = startElementThroughHook;
    }
    ~StartHookScope()
    {
        mContext->sax->startElementNs = mSaved;
        tStartHook = mSavedHook;
    }
    StartHookScope(const StartHookScope&) = delete;
    StartHookScope& operator=(const StartHookScope&) = delete;

private:
    xmlParserCtxtPtr mContext;
    startElementNsSAX2Func mSaved;
    myXmlStartHook* mSavedHook;
};

// The parse keeps going past errors; the last one it met is kept for the caller as the reason.
xmlDocPtr parseXmlText(const std::string& xml, std::string& error, myXmlStartHook* hook = nullptr,
                       int options = kXmlParseRecoverOptions)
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
    xmlParserCtxtPtr context = tParser.context();
    if (!context) {
        error = "out of memory";
        return nullptr;
    }
    xmlDocPtr doc = nullptr;
    {
        const StartHookScope scope(context, hook);
        // Entities are never substituted, nor anything fetched, whatever the caller asks.
        options &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR);
        doc = xmlCtxtReadMemory(context, xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                                options | XML_PARSE_NONET);
    }
    if (context->lastError.code != XML_ERR_OK) {
        std::string message = context->lastError.message ? context->lastError.message : "not well formed";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        error = "line " + std::to_string(context->lastError.line) + ": " + message;
    } else if (!doc) {
        error = "no document";
    }
    if (refusedForEntities(doc))
        error = "the document declares entities";
    return withoutDeclaredEntities(doc, "XML text");
}

} // namespace

xmlDocPtr readOutsideXml(const char* bytes, size_t length, const char* encoding, int options, const char* source)
{
    if (!bytes || length == 0 || length > static_cast<size_t>(INT_MAX))
        return nullptr;
    options &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR);
    xmlParserCtxtPtr context = tParser.context();
    if (!context)
        return nullptr;
    return withoutDeclaredEntities(
        xmlCtxtReadMemory(context, bytes, static_cast<int>(length), nullptr, encoding, options | XML_PARSE_NONET),
        source);
}

xmlDocPtr readOutsideXmlFile(const char* path, int options)
{
    options &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR);
    initialiseXmlLibraryOnce();
    return withoutDeclaredEntities(xmlReadFile(path, "UTF-8", options | XML_PARSE_NONET), path);
}

namespace {

enum class streamed { whole, refused, broken };

// Shows `visit` the children of the root as the reader meets them; frees the reader. A
// reader over a text makes a document of its own, which asking for it (to see its entities)
// leaves for the caller to free; a walker's document is the caller's already (`walked`).
streamed streamElements(xmlTextReaderPtr reader, const char* source, std::string& root, const xmlElementVisitor& visit,
                        bool walked = false)
{
    root.clear();
    if (!reader)
        return streamed::broken;
    xmlDocPtr asked = nullptr;
    const auto finish = [&](streamed result) {
        xmlFreeTextReader(reader);
        if (asked && !walked)
            xmlFreeDoc(asked);
        return result;
    };
    bool rootSeen = false;
    int status = 0;
    while ((status = xmlTextReaderRead(reader)) == 1) {
        if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT)
            continue;
        const int depth = xmlTextReaderDepth(reader);
        if (depth == 0 && !rootSeen) {
            // The document type, entities and all, has been read before its root.
            asked = xmlTextReaderCurrentDoc(reader);
            if (refusedForEntities(asked)) {
                logz("xml").printf("refused %s: the document declares entities\n", source ? source : "document");
                root.clear();
                return finish(streamed::refused);
            }
            rootSeen = true;
            root = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
        } else if (depth == 1) {
            visit(reader, xmlTextReaderConstLocalName(reader));
        }
    }
    return finish(status == 0 && rootSeen ? streamed::whole : streamed::broken);
}

int streamOptions(int options)
{
    return (options & ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR)) | XML_PARSE_NONET;
}

// The reader stops at a document's first fault, where a recovering parse keeps going: a
// broken document asked for with recovery is read again as the tree that parse makes (rare,
// and only then at a tree's cost), its elements shown again from the first after `restart`.
bool readStreamedOrRecovered(streamed result, int options, const char* source, std::string& root,
                             const xmlElementVisitor& visit, const std::function<void()>& restart,
                             const std::function<xmlDocPtr()>& recovered)
{
    if (result == streamed::whole)
        return true;
    if (result == streamed::refused || !(options & XML_PARSE_RECOVER))
        return false;
    xmlDocPtr doc = recovered();
    if (!doc)
        return false;
    if (restart)
        restart();
    // A walker reads the tree as the reader reads a text, and frees nothing of it.
    streamElements(xmlReaderWalker(doc), source, root, visit, true);
    xmlFreeDoc(doc);
    return !root.empty();
}

} // namespace

bool streamOutsideXml(const char* bytes, size_t length, const char* encoding, int options, const char* source,
                      std::string& root, const xmlElementVisitor& visit, const std::function<void()>& restart)
{
    root.clear();
    if (!bytes || length == 0 || length > static_cast<size_t>(INT_MAX))
        return false;
    initialiseXmlLibraryOnce();
    const streamed result =
        streamElements(xmlReaderForMemory(bytes, static_cast<int>(length), nullptr, encoding, streamOptions(options)),
                       source, root, visit);
    return readStreamedOrRecovered(result, options, source, root, visit, restart,
                                   [&] { return readOutsideXml(bytes, length, encoding, options, source); });
}

bool streamOutsideXmlFile(const char* path, int options, std::string& root, const xmlElementVisitor& visit,
                          const std::function<void()>& restart)
{
    initialiseXmlLibraryOnce();
    const streamed result = streamElements(xmlReaderForFile(path, "UTF-8", streamOptions(options)), path, root, visit);
    return readStreamedOrRecovered(result, options, path, root, visit, restart,
                                   [&] { return readOutsideXmlFile(path, options); });
}

std::string readerAttribute(xmlTextReaderPtr reader, const char* name)
{
    xmlChar* value = xmlTextReaderGetAttribute(reader, BAD_CAST name);
    if (!value)
        return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

myXmlDoc::myXmlDoc() = default;

myXmlDoc::myXmlDoc(const std::string& xml) { mDoc = parseXmlText(xml, mLastError); }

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

bool myXmlDoc::load(const std::string& xml, bool keep, myXmlStartHook& hook)
{
    if (mDoc && !mKeep && !mNodeFreed)
        xmlFreeDoc(mDoc);
    mDoc = parseXmlText(xml, mLastError, &hook);
    mKeep = keep;
    return mDoc != nullptr;
}

bool myXmlDoc::load(const std::string& xml, bool keep, int options, myXmlStartHook* hook)
{
    if (mDoc && !mKeep && !mNodeFreed)
        xmlFreeDoc(mDoc);
    mDoc = parseXmlText(xml, mLastError, hook, options);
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
        // Written as references: a parser turns the raw characters in attribute values into blanks.
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string xmlCharactersOnly(const std::string& text)
{
    static const std::string kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 0;
        uint32_t code = length == 1 ? c : length == 2 ? (c & 0x1f) : length == 3 ? (c & 0x0f) : (c & 0x07);
        bool good = length != 0 && i + length <= text.size();
        for (size_t k = 1; good && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            good = (next & 0xc0) == 0x80;
            code = (code << 6) | (next & 0x3f);
        }
        static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        good = good && code >= kLeast[length] &&
               (code == 0x9 || code == 0xa || code == 0xd || (code >= 0x20 && code <= 0xd7ff) ||
                (code >= 0xe000 && code <= 0xfffd) || (code >= 0x10000 && code <= 0x10ffff));
        if (good) {
            out.append(text, i, length);
            i += length;
        } else {
            // One replacement per byte that starts no good character.
            out += kReplacement;
            ++i;
        }
    }
    return out;
}
