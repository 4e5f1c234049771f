// Small libxml2 helpers shared by the CxF3 readers: bounded file reading, safe parsing, element
// lookup by local name and number parsing that does not depend on the locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

namespace cxfxml {

// Reads a regular file of at most maxBytes into bytes.
bool readBoundedFile(const std::string& path, size_t maxBytes, std::string* bytes);
// Parses XML from memory without network access, DTD loading or entity substitution, in
// recover mode; errors go to the handler (never to the terminal). Null when nothing parsed.
xmlDocPtr readDocument(const char* bytes, size_t length, void* errorContext, xmlStructuredErrorFunc handler);

bool isElement(xmlNodePtr node);
// The local name, whatever the namespace.
bool hasName(xmlNodePtr node, const char* name);
xmlNodePtr firstChild(xmlNodePtr node, const char* name);
std::vector<xmlNodePtr> childElements(xmlNodePtr node, const char* name);
// An attribute's text from its text children only (entity references are never expanded);
// present tells whether the attribute exists.
std::string propText(xmlNodePtr node, const char* name, bool* present = nullptr);
// That text into field when the attribute exists, field kept as it was otherwise; whether it
// exists.
bool propTextInto(xmlNodePtr node, const char* name, std::string& field);
// The text and CDATA children of an element, concatenated.
std::string textOf(xmlNodePtr node);

// The leading number of the text (blanks around it allowed, "+" accepted); false when there is
// none or it is not finite.
bool parseNumber(std::string_view text, double* value);
// Blank-separated numbers, up to maxCount, stopping at the first that does not parse.
void parseNumberList(std::string_view text, size_t maxCount, std::vector<double>* values);

} // namespace cxfxml
