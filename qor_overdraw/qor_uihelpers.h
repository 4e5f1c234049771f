// The value grammar of UI descriptions: size expressions (a percentage of the parent
// length plus signed pixel terms, optionally scaled by the UI scale), the attribute and
// element-content readers, and colour texts.
#pragma once

#include "foundation/qorGeometry.h"

#include <libxml/tree.h>

#include <cmath>
#include <limits>
#include <string>

class FTPixmapFont;

// A length truncated toward zero to an int: NaN is 0, and a value at or past the largest
// the type holds below 2^31 (or at or below -2^31) is the int's limit.
template <class Real>
int truncatedInt(Real v)
{
    if (!(v == v))
        return 0;
    if (v >= std::nextafter(Real(2147483648.0), Real(0)))
        return std::numeric_limits<int>::max();
    if (v <= Real(-2147483648.0))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// One signed term at the start of `text`. `consumed` receives the bytes used (leading
// blanks and signs included), 0 when the text holds no usable term.
float parseNumber(std::string text, int& consumed, bool floatMode);

int intValue(const char* value, int defaultValue, int parentLength);
int intValueScaled(const char* value, int defaultValue, int parentLength);
float floatValue(const char* value, float defaultValue, float parentLength);
float floatValueScaled(const char* value, float defaultValue, float parentLength);

int intProp(xmlNodePtr node, const char* name, int defaultValue, int parentLength);
int intPropScaled(xmlNodePtr node, const char* name, int defaultValue, int parentLength);
float floatProp(xmlNodePtr node, const char* name, float defaultValue, float parentLength);
float floatPropScaled(xmlNodePtr node, const char* name, float defaultValue, float parentLength);
bool boolProp(xmlNodePtr node, const char* name, bool defaultValue);
std::string stringProp(xmlNodePtr node, const char* name, const std::string& defaultValue);
qorVector4 colorProp(xmlNodePtr node, const char* name, const qorVector4& defaultValue);

// An element node of that name (not null, not text or a comment).
bool elementNamed(xmlNodePtr node, const char* name);

// True when the node is named `elementName`; the out value is set only then, and only
// when the node has text content.
bool getStringContent(std::string& out, xmlNodePtr node, const char* elementName);
bool getIntContent(int& out, xmlNodePtr node, const char* elementName);
bool getBoolContent(bool& out, xmlNodePtr node, const char* elementName);

std::string FromUtf8(const std::string& text);

// The properties every UI part answers to by name, whatever its kind: "visible" and
// "enabled", set on by "true" or "1" (off by anything else) and read as "true" or
// "false". Other names are left alone and read as "".
template <class Part>
void setSwitchProperty(Part& part, const std::string& name, const std::string& value)
{
    const bool on = value == "true" || value == "1";
    if (name == "visible")
        part.setVisible(on);
    else if (name == "enabled")
        part.setEnable(on);
}
template <class Part>
std::string switchProperty(Part& part, const std::string& name)
{
    if (name == "visible")
        return part.isVisible() ? "true" : "false";
    if (name == "enabled")
        return part.isEnabled() ? "true" : "false";
    return "";
}

// Advance width of the whole text in the font; 0 for a null font or an empty text.
float getStringLength(FTPixmapFont* font, const std::string& text, bool unicode);
float getStringLengthW(FTPixmapFont* font, const std::string& text, bool unicode);

class uiColor {
public:
    // Named colours and the four rgb/rgba forms; anything else gives zeros and a line
    // on standard error.
    static qorVector4 parseColor4(const std::string& text);
    static qorVector4 parseColor4Base(const std::string& text);
    static qorVector3 parseColor3(const std::string& text);
    // "rgba(r,g,b,a)" with each channel × 255 truncated; reads back through parseColor4.
    static std::string makeColorString(const qorVector4& colour);
};
