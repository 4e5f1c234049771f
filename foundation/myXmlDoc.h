// One parsed XML document (libxml2) for the UI object model and the panels that walk it
// element by element.
#pragma once

#include "foundation/logz.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <functional>
#include <string>

// Sees each element's start tag while a document is parsed, before the tree gets the element.
// An element whose attributes the hook takes is put in the tree without them: reading a few
// values straight from the parser costs far less than a node and a text for each attribute.
class myXmlStartHook {
public:
    virtual ~myXmlStartHook() = default;
    // Whether the hook takes the attributes of the element named `localname` (with its
    // namespace prefix and URI as the parser gives them) about to be placed under `parent`.
    virtual bool takesAttributes(xmlNodePtr parent, const xmlChar* localname, const xmlChar* prefix,
                                 const xmlChar* uri) = 0;
    // The taken attributes of `element`, now in the tree without them: `count` groups of
    // local name, prefix, URI, value start and value end, as the parser's start-tag event
    // holds them (the value ends are valid only during the call).
    virtual void attributes(xmlNodePtr element, int count, const xmlChar** attributes) = 0;
};

class myXmlDoc {
public:
    myXmlDoc();
    // Parses the text at once; the document stays null when nothing can be made of it.
    explicit myXmlDoc(const std::string& xml);
    virtual ~myXmlDoc();
    myXmlDoc(const myXmlDoc&) = delete;
    myXmlDoc& operator=(const myXmlDoc&) = delete;

    // Parses the text into the document and stores `keep`; true when a document resulted.
    bool load(const std::string& xml, bool keep);
    // The same parse, with `hook` shown each element's start tag.
    bool load(const std::string& xml, bool keep, myXmlStartHook& hook);
    // The same parse with other options (kXmlParseRecoverOptions and more); `hook` may be null.
    bool load(const std::string& xml, bool keep, int options, myXmlStartHook* hook);
    // Why the last parse failed or what it had to repair ("line 3: ..."); empty when the
    // text was well formed.
    const std::string& lastError() const { return mLastError; }

    // The node itself when it is an element node, otherwise null.
    static xmlNodePtr getFixElementNode(xmlNodePtr node, myXmlDoc* doc);
    // Frees `element` when it is a substitute made for `node` (never the case today).
    static void checkFreeFixElementNode(xmlNodePtr element, xmlNodePtr node, myXmlDoc* doc);

    xmlDocPtr mDoc = nullptr;
    std::string mText;
    bool mKeep = false;      // the user keeps the document: never free it here
    bool mNodeFreed = false; // a substitute node was freed: leave the document alone
    logz mLogs;
    std::string mLastError;
};

// Parse options for every document the system reads: recover what can be recovered,
// never fetch anything from the network, never expand entities.
constexpr int kXmlParseRecoverOptions = XML_PARSE_RECOVER | XML_PARSE_NONET;
constexpr int kXmlParseStrictOptions = XML_PARSE_NONET;
// For a text whose size the caller has bounded: libxml2's own limits are off. Past its first
// 10 MB it refuses every attribute value longer than a few hundred bytes ("Huge input
// lookup"), and any value or text of 10 MB wherever it stands.
constexpr int kXmlParseBoundedTextOptions = kXmlParseRecoverOptions | XML_PARSE_HUGE;

// Every document from outside (proof descriptions, manifests, CxF files, UI descriptions)
// is parsed here. Entities are never substituted while parsing, but libxml2 expands them
// when an attribute is read, and a few hundred references to one long entity then cost
// minutes: a document that declares entities of its own is refused. `source` names the
// document in the log line; `encoding` overrides the document's own (null: its own).
// Null when nothing could be parsed or the document was refused.
xmlDocPtr readOutsideXml(const char* bytes, size_t length, const char* encoding, int options, const char* source);
// The same for a document still in its file.
xmlDocPtr readOutsideXmlFile(const char* path, int options);

// A document from outside read element by element, never as a whole tree: a long list
// costs only what the caller keeps of it (its tree took some twenty times the text). The
// same options and refusals as readOutsideXml; `visit` is shown each element directly below
// the root, by its local name, with the reader on its start tag (readerAttribute reads it
// there), and `root` is given the root element's local name. False when the document was
// refused or, without XML_PARSE_RECOVER, not well formed: what was visited is then to be
// dropped. A broken document read with XML_PARSE_RECOVER gives what its recovered tree
// holds: its elements are shown again from the first, after `restart` (when given).
using xmlElementVisitor = std::function<void(xmlTextReaderPtr reader, const xmlChar* name)>;
bool streamOutsideXml(const char* bytes, size_t length, const char* encoding, int options, const char* source,
                      std::string& root, const xmlElementVisitor& visit, const std::function<void()>& restart = {});
bool streamOutsideXmlFile(const char* path, int options, std::string& root, const xmlElementVisitor& visit,
                          const std::function<void()>& restart = {});
// The attribute of the element the reader stands on; empty when it has none.
std::string readerAttribute(xmlTextReaderPtr reader, const char* name);

// The one escaping for texts the system writes into XML or HTML itself: "&", "<", ">" and
// both quote characters become entities, so the result is safe as element content and as
// an attribute value in either quote.
std::string xmlEscape(const std::string& text);
// The text with what no XML document can hold (ill-formed UTF-8, NUL and the other control
// characters but tab, line feed and carriage return) replaced by U+FFFD: outside text
// written into a description must not end or break the document it is put in.
std::string xmlCharactersOnly(const std::string& text);
