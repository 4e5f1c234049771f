// Readers and escaping shared by the proof description, permissions, preferences and notes.
#include "server/qorProofXml.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace proofXml {

// Turns XML text into a libxml2 tree and reads typed values out of it, with a default where an
// attribute is missing. A caller parses with load, takes the tree's root and asks the readers
// about its nodes. The attribute readers exist twice, for tree nodes and for an AttributeSet
// filled during parsing, and both forms end in the attribute overloads, so they agree on what
// counts as present. The scaled readers use this factor at the moment of the call, so numbers read
// before it changes keep their old scale.
float sUIScale = 1.0f;

// Rounds to the nearest integer with exact halves going down: at scale 1.5 a length of 5 becomes
// 7.5 + 0.49 = 7.99 and is cut to 7, and -5 becomes -7.
int32_t scaleValue(int32_t length)
{
    // Negative lengths scale by magnitude so that a scale of 1 gives them back unchanged.
    const double magnitude = std::fabs(static_cast<double>(length)) * sUIScale + 0.49;
    // The limit has to come before the cast, because converting a double outside the int32_t range
    // is undefined. It also keeps the negation below within range.
    const double clamped = std::min(magnitude, static_cast<double>(std::numeric_limits<int32_t>::max()));
    const int32_t scaled = static_cast<int32_t>(clamped);
    return length < 0 ? -scaled : scaled;
}

namespace {

bool loadText(myXmlDoc& doc, const std::string& text, myXmlStartHook* hook, std::string* problem)
{
    std::string ignored;
    // Binding to a local string when the caller passed no pointer lets the code below write the
    // reason unconditionally. It is cleared at once so that a reused string carries no message
    // from an earlier load.
    std::string& why = problem ? *problem : ignored;
    why.clear();
    if (text.empty()) {
        why = "it is empty";
        return false;
    }
    if (text.size() > kMaxDocumentBytes) {
        why = "it is larger than " + std::to_string(kMaxDocumentBytes >> 20) + " MiB";
        return false;
    }
    // The size is bounded above; within it, libxml2's own limits would refuse sound documents.
    const bool loaded = doc.load(text, false, kXmlParseBoundedTextOptions, hook) && root(doc) != nullptr;
    // Asked before the result is looked at, so a document recovered from broken text returns true
    // and still reports its problem. A failure without a parser message means that no root element
    // came out.
    if (!doc.lastError().empty())
        why = "it is not well-formed (" + doc.lastError() + ")";
    else if (!loaded)
        why = "it holds no document";
    return loaded;
}

} // namespace

bool load(myXmlDoc& doc, const std::string& text, std::string* problem)
{
    return loadText(doc, text, nullptr, problem);
}

bool load(myXmlDoc& doc, const std::string& text, myXmlStartHook& hook, std::string* problem)
{
    return loadText(doc, text, &hook, problem);
}

xmlNodePtr root(const myXmlDoc& doc) { return doc.mDoc ? xmlDocGetRootElement(doc.mDoc) : nullptr; }

bool isElement(xmlNodePtr node, const char* nodeName)
{
    // The type test matters because libxml2 gives text nodes the name "text", which would
    // otherwise match an element name. The comparison is case-sensitive.
    return node && node->type == XML_ELEMENT_NODE && node->name &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(nodeName)) == 0;
}

std::string name(xmlNodePtr node) { return (node && node->name) ? reinterpret_cast<const char*>(node->name) : ""; }

bool attribute(xmlNodePtr node, const char* attr, std::string& value)
{
    if (!node || node->type != XML_ELEMENT_NODE)
        return false;
    // The result is a copy that has to be released with xmlFree. An attribute written as "" gives
    // an empty string rather than null, so it counts as present; when null comes back, `value` is
    // left as it was.
    xmlChar* raw = xmlGetProp(node, reinterpret_cast<const xmlChar*>(attr));
    if (!raw)
        return false;
    value = reinterpret_cast<const char*>(raw);
    xmlFree(raw);
    return true;
}

AttributeSet::AttributeSet(xmlNodePtr element, int count, const xmlChar** attributes) : mElement(element)
{
    if (count <= 0 || !attributes)
        return;
    // Entries store offsets into mText rather than pointers, since the string may move as it
    // grows. The attributes id="7" and w="20" give "id7w20", with name and value at 0 and 2 for
    // the first, 3 and 4 for the second.
    mEntries.reserve(static_cast<size_t>(count));
    // A name can come twice: with prefixes bound to one namespace, and, in a recovering
    // parse, an attribute written twice. The tree keeps the first; so does this set.
    for (int i = 0; i < count; ++i) {
        // The parser passes five pointers for each attribute: local name, prefix, namespace, start
        // of the value and the position just past its end. The value is not null-terminated, so
        // its length must come from the last two.
        const xmlChar** group = attributes + 5 * i;
        const auto* local = reinterpret_cast<const char*>(group[0]);
        const auto* prefix = reinterpret_cast<const char*>(group[1]);
        const auto* from = reinterpret_cast<const char*>(group[3]);
        const auto* to = reinterpret_cast<const char*>(group[4]);
        if (!local || !from || !to || to < from)
            continue;
        Entry entry{};
        entry.name = mText.size();
        // An attribute whose prefix is bound to no namespace is named with its prefix.
        if (prefix && !group[2]) {
            mText += prefix;
            mText += ':';
        }
        mText += local;
        entry.nameLength = mText.size() - entry.name;
        // This view points into mText and holds only until the next append, so the search for a
        // duplicate has to finish before the value is added.
        const std::string_view name(mText.data() + entry.name, entry.nameLength);
        bool seen = false;
        for (size_t e = 0; e < mEntries.size() && !seen; ++e)
            seen = std::string_view(mText.data() + mEntries[e].name, mEntries[e].nameLength) == name;
        if (seen) {
            // Takes the duplicate's name off again, so mText holds nothing that no entry refers
            // to.
            mText.resize(entry.name);
            continue;
        }
        entry.value = mText.size();
        const auto length = static_cast<size_t>(to - from);
        // Only values with a reference need the costly detour through a temporary node list; the
        // others are copied directly. If no text results, the entry remains with an empty value
        // and still counts as present.
        if (std::memchr(from, '&', length)) {
            // References the parser left in the value are resolved as the tree resolves them.
            xmlNodePtr list =
                xmlStringLenGetNodeList(element ? element->doc : nullptr, group[3], static_cast<int>(length));
            xmlChar* text = xmlNodeListGetString(element ? element->doc : nullptr, list, 1);
            if (text)
                mText += reinterpret_cast<const char*>(text);
            xmlFree(text);
            xmlFreeNodeList(list);
        } else {
            mText.append(from, length);
        }
        entry.valueLength = mText.size() - entry.value;
        mEntries.push_back(entry);
    }
}

bool AttributeSet::find(const char* attr, std::string& value) const
{
    const std::string_view wanted(attr);
    for (size_t step = 0; step < mEntries.size(); ++step) {
        // The search goes round once from mNext: with three entries and mNext at 2 it looks at 2,
        // 0 and 1. After a match on the last entry mNext equals the size, and the remainder brings
        // it back to 0. An empty set never gets here, so there is no division by zero.
        const size_t index = (mNext + step) % mEntries.size();
        const Entry& entry = mEntries[index];
        if (std::string_view(mText.data() + entry.name, entry.nameLength) == wanted) {
            value.assign(mText, entry.value, entry.valueLength);
            // This write happens in a const method, so one set must not be searched from two
            // threads at once.
            mNext = index + 1;
            return true;
        }
    }
    // Not given: the element itself answers with a default its document's DTD declares.
    return attribute(mElement, attr, value);
}

bool attribute(const AttributeSet& attrs, const char* attr, std::string& value) { return attrs.find(attr, value); }

namespace {

// Reads one unsigned decimal number at `pos`; false when there is no digit there.
bool readNumber(const std::string& text, size_t& pos, double& out)
{
    size_t start = pos;
    // Summed as a double so that a long run of digits cannot overflow an integer; clampInt brings
    // the result into range later.
    double value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    out = value;
    return pos > start;
}

int32_t clampInt(double value)
{
    // Both bounds are tested before the cast, which would be undefined outside them. Inside them
    // the fraction is dropped towards zero, so -12.7 gives -12.
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// With base 200, "50%+10-3" gives 100 + 10 - 3 = 107. Scaled by 1.5 the terms become 15 and 4 and
// the result 111, because the percentage part is not scaled.
int32_t evalExpression(const std::string& text, int32_t base, bool scaled)
{
    constexpr int kMaxTerms = 10;
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    double total = 0;
    // An optional leading percentage of the base length.
    {
        // Reads ahead on a copy of the position: in "120" no '%' follows, so `pos` stays put and
        // the loop below reads the number as an ordinary term.
        size_t probe = pos;
        double percent = 0;
        if (readNumber(text, probe, percent) && probe < text.size() && text[probe] == '%') {
            total = percent * base / 100.0;
            pos = probe + 1;
        }
    }
    bool any = pos > 0 && total != 0;
    for (int term = 0; term < kMaxTerms && pos < text.size(); ++term) {
        double sign = 1;
        if (text[pos] == '+' || text[pos] == '-') {
            sign = text[pos] == '-' ? -1 : 1;
            ++pos;
        }
        double number = 0;
        // Ends at the first thing that is no number and keeps the sum so far: "10px" gives 10, and
        // so does "10 + 5", since spaces are skipped only at the start.
        if (!readNumber(text, pos, number))
            break;
        any = true;
        const int32_t n = clampInt(number);
        total += sign * (scaled ? scaleValue(n) : n);
    }
    return any ? clampInt(total) : 0;
}

// One body serves both sources, as the type of `node` selects the attribute overload. The default
// is scaled like a number from the text, so callers pass it unscaled.
template <class Element>
int32_t readInt(const Element& node, const char* attr, int32_t def, int32_t base, bool scaled)
{
    std::string value;
    if (!attribute(node, attr, value) || value.empty())
        return scaled ? scaleValue(def) : def;
    return evalExpression(value, base, scaled);
}

} // namespace

int32_t intProp(xmlNodePtr node, const char* attr, int32_t def, int32_t base)
{
    // With the base left at 0 a percentage adds nothing, so "50%+8" gives 8.
    return readInt(node, attr, def, base, false);
}

int32_t intPropScaled(xmlNodePtr node, const char* attr, int32_t def, int32_t base)
{
    return readInt(node, attr, def, base, true);
}

int32_t intProp(const AttributeSet& attrs, const char* attr, int32_t def, int32_t base)
{
    return readInt(attrs, attr, def, base, false);
}

int32_t intPropScaled(const AttributeSet& attrs, const char* attr, int32_t def, int32_t base)
{
    return readInt(attrs, attr, def, base, true);
}

bool boolProp(const AttributeSet& attrs, const char* attr, bool def)
{
    std::string value;
    if (!attribute(attrs, attr, value))
        return def;
    // The match is exact: "TRUE", " true" and an empty value all give false, not the default.
    return value == "true" || value == "1";
}

std::string stringProp(const AttributeSet& attrs, const char* attr, const std::string& def)
{
    std::string value;
    if (attribute(attrs, attr, value))
        return value; // moved out, not copied as the two arms of a choice would be
    return def;
}

bool boolProp(xmlNodePtr node, const char* attr, bool def)
{
    std::string value;
    if (!attribute(node, attr, value))
        return def;
    return value == "true" || value == "1";
}

std::string stringProp(xmlNodePtr node, const char* attr, const std::string& def)
{
    std::string value;
    if (attribute(node, attr, value))
        return value; // moved out, not copied as the two arms of a choice would be
    return def;
}

bool getStringContent(std::string& out, xmlNodePtr node, const char* nodeName)
{
    if (!isElement(node, nodeName))
        return false;
    // Collects the text of all descendants, so <a>x<b>y</b></a> gives "xy". On a name mismatch
    // `out` was not touched, which lets callers try several names in a row.
    xmlChar* content = xmlNodeGetContent(node);
    out = content ? reinterpret_cast<const char*>(content) : "";
    if (content)
        xmlFree(content);
    return true;
}

bool getIntContent(int32_t& out, xmlNodePtr node, const char* nodeName)
{
    std::string text;
    if (!getStringContent(text, node, nodeName))
        return false;
    // A matching element without a leading number still answers true and sets 0, overwriting what
    // `out` held.
    out = leadingInt(text);
    return true;
}

bool getBoolContent(bool& out, xmlNodePtr node, const char* nodeName)
{
    std::string text;
    if (!getStringContent(text, node, nodeName))
        return false;
    out = text == "true" || text == "1";
    return true;
}

int32_t leadingInt(const std::string& text)
{
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
        ++pos;
    double sign = 1;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        sign = text[pos] == '-' ? -1 : 1;
        ++pos;
    }
    double number = 0;
    if (!readNumber(text, pos, number))
        return 0;
    return clampInt(sign * number);
}

std::string serialize(const myXmlDoc& doc, xmlNodePtr node)
{
    if (!doc.mDoc || !node)
        return "";
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer)
        return "";
    // The last two arguments ask for no indentation, so no whitespace is added that would read
    // back as content.
    xmlNodeDump(buffer, doc.mDoc, node, 0, 0);
    std::string out(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                    static_cast<size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return out;
}

xmlNodePtr findElement(xmlNodePtr node, const char* name)
{
    // Siblings are walked by the loop and only children by recursion, so stack use follows nesting
    // depth, not width. To search just the inside of an element, pass its first child, whose
    // siblings all lie within it.
    for (; node; node = node->next) {
        if (isElement(node, name))
            return node;
        if (xmlNodePtr inner = findElement(node->children, name))
            return inner;
    }
    return nullptr;
}

void setTextContent(xmlNodePtr node, const std::string& text)
{
    if (!node)
        return;
    // Removes the old children first, since the call below appends. Pointers to those children are
    // invalid afterwards.
    xmlNodeSetContent(node, nullptr);
    // Added as plain text: "&" and "<" in it are characters, never markup.
    xmlNodeAddContentLen(node, reinterpret_cast<const xmlChar*>(text.data()), static_cast<int>(text.size()));
}

} // namespace proofXml
