// libxml2 helpers of the CxF3 readers.
#include "Profiling/CxF/cxfXml.h"

#include "foundation/myXmlDoc.h"

#include <libxml/globals.h>
#include <libxml/parser.h>

#include <sys/stat.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace cxfxml {

namespace {

// Gives the CxF3 readers bounded file loading, XML parsing into a libxml2 tree, and lookups over
// that tree. Bytes from readBoundedFile go to readDocument, the element and attribute helpers then
// walk the resulting nodes, and the number parsers turn the text they return into doubles. The
// node helpers accept a null node and answer with null, false or empty, so lookups can be chained
// without checks between them. Nodes belong to their document and are valid until it is freed.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

bool readBoundedFile(const std::string& path, size_t maxBytes, std::string* bytes)
{
    bytes->clear();
    struct stat info {};
    // stat comes before the open, so a directory or a pipe is turned away without being opened;
    // opening a pipe could block.
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) > maxBytes)
        return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Checked before the append, so the string never exceeds the limit. With a limit of
        // 100000, a second full chunk would make 131072 and fails the read.
        if (bytes->size() + n > maxBytes) {
            ok = false; // grew while being read
            break;
        }
        bytes->append(buffer, n);
    }
    // fread returns 0 both at the end of the file and on an error, so this has to be asked before
    // the stream is closed.
    if (std::ferror(file))
        ok = false;
    std::fclose(file);
    // A failed read leaves no partial content behind. An empty regular file, by contrast, succeeds
    // with empty bytes.
    if (!ok)
        bytes->clear();
    return ok;
}

// The caller owns the returned document and releases it with xmlFreeDoc. Because of recover mode,
// a non-null result may be a partial tree from malformed input.
xmlDocPtr readDocument(const char* bytes, size_t length, void* errorContext, xmlStructuredErrorFunc handler)
{
    // libxml2 takes buffer sizes as int, so a longer length could not be passed on unchanged.
    if (!bytes || length == 0 || length > size_t(INT_MAX))
        return nullptr;
    // The handler is per thread in libxml2; put the caller's back afterwards.
    xmlStructuredErrorFunc previous = xmlStructuredError;
    void* previousContext = xmlStructuredErrorContext;
    xmlSetStructuredErrorFunc(errorContext, handler);
    xmlDocPtr document =
        readOutsideXml(bytes, length, nullptr, XML_PARSE_NONET | XML_PARSE_RECOVER | XML_PARSE_NOWARNING, "CxF file");
    // Without this, a later parse on the same thread would still call this handler with a context
    // that may be gone by then.
    xmlSetStructuredErrorFunc(previousContext, previous);
    return document;
}

bool isElement(xmlNodePtr node) { return node && node->type == XML_ELEMENT_NODE && node->name; }

bool hasName(xmlNodePtr node, const char* name)
{
    return isElement(node) && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

xmlNodePtr firstChild(xmlNodePtr node, const char* name)
{
    for (xmlNodePtr child = node ? node->children : nullptr; child; child = child->next)
        if (hasName(child, name))
            return child;
    return nullptr;
}

std::vector<xmlNodePtr> childElements(xmlNodePtr node, const char* name)
{
    std::vector<xmlNodePtr> result;
    for (xmlNodePtr child = node ? node->children : nullptr; child; child = child->next)
        if (hasName(child, name))
            result.push_back(child);
    return result;
}

// A missing attribute and an empty one both return an empty string; the present flag is what tells
// them apart.
std::string propText(xmlNodePtr node, const char* name, bool* present)
{
    if (present)
        *present = false;
    if (!isElement(node))
        return {};
    for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
        if (!attribute->name || std::strcmp(reinterpret_cast<const char*>(attribute->name), name) != 0)
            continue;
        if (present)
            *present = true;
        std::string text;
        for (xmlNodePtr child = attribute->children; child; child = child->next)
            if (child->type == XML_TEXT_NODE && child->content)
                text += reinterpret_cast<const char*>(child->content);
        return text;
    }
    return {};
}

bool propTextInto(xmlNodePtr node, const char* name, std::string& field)
{
    bool present = false;
    std::string text = propText(node, name, &present);
    if (present)
        field = std::move(text);
    return present;
}

// Text inside nested elements is not collected, as the loop looks at direct children alone.
std::string textOf(xmlNodePtr node)
{
    std::string text;
    for (xmlNodePtr child = node ? node->children : nullptr; child; child = child->next)
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
            text += reinterpret_cast<const char*>(child->content);
    return text;
}

// On failure the value is left untouched, so a caller can preset a default. Trailing text is
// ignored: " +12.5abc" gives 12.5, and "12,5" gives 12 in any locale.
bool parseNumber(std::string_view text, double* value)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by
    // hand.
    if (i < text.size() && text[i] == '+')
        ++i;
    double parsed = 0.0;
    const char* first = text.data() + i;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), parsed);
    // from_chars also reads "inf" and "nan", which the finite check rejects; a number too large
    // for a double comes back as an error.
    if (error != std::errc() || end == first || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

void parseNumberList(std::string_view text, size_t maxCount, std::vector<double>* values)
{
    values->clear();
    size_t i = 0;
    while (i < text.size() && values->size() < maxCount) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        size_t j = i;
        while (j < text.size() && !isBlank(text[j]))
            ++j;
        // Reached when nothing but blanks was left; past this point the token has at least one
        // character, which token[0] relies on.
        if (j == i)
            break;
        double value = 0.0;
        const std::string_view token = text.substr(i, j - i);
        const char* first = token.data() + (token[0] == '+' ? 1 : 0);
        const auto [end, error] = std::from_chars(first, token.data() + token.size(), value);
        // Unlike parseNumber, the whole token must be a number, so "12abc" ends the list instead
        // of adding 12.
        if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
            break;
        values->push_back(value);
        i = j;
    }
}

} // namespace cxfxml
