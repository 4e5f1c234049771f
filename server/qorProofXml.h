// Attribute and content readers for the server's XML documents.
#pragma once

#include "foundation/myXmlDoc.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace proofXml {

// Largest server document the proof model reads; anything longer counts as unreadable.
constexpr size_t kMaxDocumentBytes = 64u * 1024u * 1024u;

// The interface's scale factor (1 unless high-resolution scaling is on); the UI scaler
// sets it once the display is known.
extern float sUIScale;
int32_t scaleValue(int32_t length);

// Parses a server text with the recovery options; false when no document with a root
// element results (an empty or oversized text included). `problem`, when given, says what
// was wrong with the text, also when a document was recovered from it; empty for a sound one.
bool load(myXmlDoc& doc, const std::string& text, std::string* problem = nullptr);
// The same, with `hook` shown each element's start tag.
bool load(myXmlDoc& doc, const std::string& text, myXmlStartHook& hook, std::string* problem = nullptr);
xmlNodePtr root(const myXmlDoc& doc);

bool isElement(xmlNodePtr node, const char* name);
std::string name(xmlNodePtr node);
// Whether the attribute is present, and its value when it is.
bool attribute(xmlNodePtr node, const char* attr, std::string& value);

// The attributes of an element taken straight from the parser (see myXmlStartHook): the
// element stands in the tree without them, and they read as its own would have.
class AttributeSet {
public:
    AttributeSet() = default;
    // Copies the parser's attribute groups for `element`: the first of several with one name
    // answers, as on an element, and a name with an unbound prefix keeps it, as the tree would.
    AttributeSet(xmlNodePtr element, int count, const xmlChar** attributes);
    // Whether the attribute is present (given or defaulted by the document's DTD), and its value.
    bool find(const char* attr, std::string& value) const;
    xmlNodePtr element() const { return mElement; }

private:
    struct Entry {
        size_t name, nameLength, value, valueLength;
    };
    xmlNodePtr mElement = nullptr;
    std::string mText; // every name and value, one after the other
    std::vector<Entry> mEntries;
    mutable size_t mNext = 0; // readers ask in the order of the attributes: the search starts here
};

bool attribute(const AttributeSet& attrs, const char* attr, std::string& value);

// Integer expression: an optional "P%" prefix taking P percent of `base`, then up to ten
// signed numbers added; a missing or empty attribute gives the default, text that does not
// start with a number gives 0.
int32_t intProp(xmlNodePtr node, const char* attr, int32_t def, int32_t base = 0);
// As intProp, with every absolute number and the default scaled to the interface.
int32_t intPropScaled(xmlNodePtr node, const char* attr, int32_t def, int32_t base = 0);
int32_t intProp(const AttributeSet& attrs, const char* attr, int32_t def, int32_t base = 0);
int32_t intPropScaled(const AttributeSet& attrs, const char* attr, int32_t def, int32_t base = 0);
// "true" or "1" gives true, another present value false, a missing attribute the default.
bool boolProp(xmlNodePtr node, const char* attr, bool def);
bool boolProp(const AttributeSet& attrs, const char* attr, bool def);
// The value exactly as written (also when empty), or the default when missing.
std::string stringProp(xmlNodePtr node, const char* attr, const std::string& def);
std::string stringProp(const AttributeSet& attrs, const char* attr, const std::string& def);

// When the element has that name, `out` takes its text content and the answer is true.
bool getStringContent(std::string& out, xmlNodePtr node, const char* nodeName);
bool getIntContent(int32_t& out, xmlNodePtr node, const char* nodeName);
bool getBoolContent(bool& out, xmlNodePtr node, const char* nodeName);

// Leading decimal digits (with an optional sign) as a number; none gives 0; clamped.
int32_t leadingInt(const std::string& text);

// The element and everything below it as XML text (no declaration), as libxml2 writes it.
std::string serialize(const myXmlDoc& doc, xmlNodePtr node);
// The first element of that name at `node`, below it, or at or below its following
// siblings, in document order; null when there is none.
xmlNodePtr findElement(xmlNodePtr node, const char* name);
// Replaces the element's contents by the text (escaped when written out).
void setTextContent(xmlNodePtr node, const std::string& text);

} // namespace proofXml
