// Size expressions, attribute readers and colour texts of UI descriptions.
#include "qor_overdraw/qor_uihelpers.h"

#include "qor_overdraw/qor_uiobjects.h"

#include <FTGL/ftgl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

bool isSkippable(unsigned char c) { return c == ' ' || c < 0x20 || c == 0x7f || c >= 0x80; }

bool isTermChar(unsigned char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'f'; }

// Descriptions come from outside: a length that does not fit an int is held at the
// nearest end instead of overflowing.
int clampToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// The leading decimal integer of a text: leading blanks and one sign allowed, 0 when
// nothing can be read.
int64_t leadingInteger(const char* text, size_t length)
{
    size_t i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' || text[i] == '\f' ||
                          text[i] == '\v'))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value < 100000000000LL)
            value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

xmlChar* fetch(xmlNodePtr node, const char* name)
{
    if (!node || !name)
        return nullptr;
    return xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
}

// Hands the reader the attribute's value, or null when the node has no such attribute.
// Descriptions are read thousands of times (every list row), so a parsed attribute's single
// text is handed over in place; any other form is read through a copy as libxml2 joins it.
template <typename T, typename F>
T withAttribute(xmlNodePtr node, const char* name, F&& reader)
{
    if (!node || !name)
        return reader(nullptr);
    xmlAttrPtr attribute = xmlHasProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!attribute)
        return reader(nullptr);
    if (attribute->type == XML_ATTRIBUTE_NODE) {
        xmlNodePtr text = attribute->children;
        if (!text)
            return reader("");
        if (!text->next && (text->type == XML_TEXT_NODE || text->type == XML_CDATA_SECTION_NODE))
            return reader(reinterpret_cast<const char*>(text->content));
    }
    xmlChar* value = fetch(node, name);
    T result = reader(reinterpret_cast<const char*>(value));
    if (value)
        xmlFree(value);
    return result;
}

// Evaluates an expression; `term` turns each read term into its contribution.
template <typename Sum, typename TermFn, typename PercentFn>
Sum evaluate(const char* value, bool floatMode, PercentFn&& percent, TermFn&& term)
{
    const std::string text(value);
    Sum sum = 0;
    size_t pos = 0;
    const size_t mark = text.find('%');
    if (mark != std::string::npos) {
        sum = percent(text.substr(0, mark));
        pos = mark + 1;
    }
    for (int n = 0; n < 10 && pos < text.size(); ++n) {
        int consumed = 0;
        const float v = parseNumber(text.substr(pos), consumed, floatMode);
        if (consumed == 0)
            break;
        sum = sum + term(v);
        pos += static_cast<size_t>(consumed);
    }
    return sum;
}

int intExpression(const char* value, int parentLength, bool scaled)
{
    const int64_t total = evaluate<int64_t>(
        value, false,
        [&](const std::string& p) {
            const int64_t percent = leadingInteger(p.data(), p.size());
            return static_cast<int64_t>(
                clampToInt(std::trunc(static_cast<double>(parentLength) * static_cast<double>(percent) / 100.0)));
        },
        [&](float v) {
            const int t = clampToInt(std::trunc(static_cast<double>(v)));
            return static_cast<int64_t>(scaled ? uiScaler::scaleValue(t) : t);
        });
    return clampToInt(static_cast<double>(total));
}

float floatExpression(const char* value, float parentLength, bool scaled)
{
    const double total = evaluate<double>(
        value, true,
        [&](const std::string& p) {
            const double percent = std::strtod(p.c_str(), nullptr);
            return static_cast<double>(static_cast<float>(static_cast<double>(parentLength) * percent / 100.0));
        },
        [&](float v) { return static_cast<double>(scaled ? v * uiScaler::mScale : v); });
    return static_cast<float>(total);
}

bool isTrueText(const char* text) { return text && (std::strcmp(text, "true") == 0 || std::strcmp(text, "1") == 0); }

} // namespace

float parseNumber(std::string text, int& consumed, bool floatMode)
{
    consumed = 0;
    float sign = 1.0f;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '-')
            sign = -1.0f;
        else if (!(c == '+' || isSkippable(c)))
            break;
        ++i;
    }
    const size_t start = i;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (isTermChar(c)) {
            ++i;
            continue;
        }
        if (isSkippable(c) || c == '+' || c == '-')
            break;
        return 0.0f; // a character that belongs to no term
    }
    if (i == start)
        return 0.0f;
    const std::string run = text.substr(start, i - start);
    consumed = static_cast<int>(i);
    if (floatMode)
        return sign * static_cast<float>(std::strtod(run.c_str(), nullptr));
    double value = 0;
    for (char c : run) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
    }
    return sign * static_cast<float>(value);
}

namespace {

// A missing or empty value is the default, scaled with the UI as the value would be.
template <class Number>
Number valueOr(const char* value, Number defaultValue, Number parentLength, bool scaled,
               Number (*expression)(const char*, Number, bool))
{
    if (!value || !*value)
        return scaled ? uiScaler::scaleValue(defaultValue) : defaultValue;
    return expression(value, parentLength, scaled);
}

} // namespace

int intValue(const char* value, int defaultValue, int parentLength)
{
    return valueOr(value, defaultValue, parentLength, false, intExpression);
}

int intValueScaled(const char* value, int defaultValue, int parentLength)
{
    return valueOr(value, defaultValue, parentLength, true, intExpression);
}

float floatValue(const char* value, float defaultValue, float parentLength)
{
    return valueOr(value, defaultValue, parentLength, false, floatExpression);
}

float floatValueScaled(const char* value, float defaultValue, float parentLength)
{
    return valueOr(value, defaultValue, parentLength, true, floatExpression);
}

int intProp(xmlNodePtr node, const char* name, int defaultValue, int parentLength)
{
    return withAttribute<int>(node, name, [&](const char* v) { return intValue(v, defaultValue, parentLength); });
}

int intPropScaled(xmlNodePtr node, const char* name, int defaultValue, int parentLength)
{
    return withAttribute<int>(node, name, [&](const char* v) { return intValueScaled(v, defaultValue, parentLength); });
}

float floatProp(xmlNodePtr node, const char* name, float defaultValue, float parentLength)
{
    return withAttribute<float>(node, name, [&](const char* v) { return floatValue(v, defaultValue, parentLength); });
}

float floatPropScaled(xmlNodePtr node, const char* name, float defaultValue, float parentLength)
{
    return withAttribute<float>(node, name,
                                [&](const char* v) { return floatValueScaled(v, defaultValue, parentLength); });
}

bool boolProp(xmlNodePtr node, const char* name, bool defaultValue)
{
    return withAttribute<bool>(node, name, [&](const char* v) { return v ? isTrueText(v) : defaultValue; });
}

std::string stringProp(xmlNodePtr node, const char* name, const std::string& defaultValue)
{
    return withAttribute<std::string>(node, name, [&](const char* v) { return v ? std::string(v) : defaultValue; });
}

qorVector4 colorProp(xmlNodePtr node, const char* name, const qorVector4& defaultValue)
{
    return withAttribute<qorVector4>(node, name,
                                     [&](const char* v) { return v ? uiColor::parseColor4(v) : defaultValue; });
}

namespace {

template <typename Apply>
bool readContent(xmlNodePtr node, const char* elementName, Apply&& apply)
{
    if (!node || !elementName || !node->name ||
        std::strcmp(reinterpret_cast<const char*>(node->name), elementName) != 0)
        return false;
    xmlChar* content = xmlNodeGetContent(node);
    if (content) {
        apply(reinterpret_cast<const char*>(content));
        xmlFree(content);
    }
    return true;
}

} // namespace

bool elementNamed(xmlNodePtr node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

bool getStringContent(std::string& out, xmlNodePtr node, const char* elementName)
{
    return readContent(node, elementName, [&](const char* t) { out = t; });
}

bool getIntContent(int& out, xmlNodePtr node, const char* elementName)
{
    return readContent(node, elementName, [&](const char* t) {
        out = clampToInt(static_cast<double>(leadingInteger(t, std::strlen(t))));
    });
}

bool getBoolContent(bool& out, xmlNodePtr node, const char* elementName)
{
    return readContent(node, elementName, [&](const char* t) { out = isTrueText(t); });
}

std::string FromUtf8(const std::string& text) { return text; }

float getStringLength(FTPixmapFont* font, const std::string& text, bool unicode)
{
    return getStringLengthW(font, text, unicode);
}

float getStringLengthW(FTPixmapFont* font, const std::string& text, bool)
{
    if (!font || text.empty())
        return 0.0f;
    return font->Advance(text.c_str());
}

qorVector4 uiColor::parseColor4(const std::string& text) { return parseColor4Base(text); }

qorVector4 uiColor::parseColor4Base(const std::string& text)
{
    struct Named {
        const char* name;
        qorVector4 colour;
    };
    static const Named names[] = {
        {"orange", {1, 0.5f, 0, 1}},
        {"cyan", {0, 1, 1, 1}},
        {"magenta", {1, 0, 1, 1}},
        {"yellow", {1, 1, 0, 1}},
        {"red", {1, 0, 0, 1}},
        {"green", {0, 1, 0, 1}},
        {"blue", {0, 0, 1, 1}},
        {"white", {1, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},
        {"light grey", {0.8f, 0.8f, 0.8f, 1}},
        {"light gray", {0.8f, 0.8f, 0.8f, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}},
        {"dark grey", {0.3f, 0.3f, 0.3f, 1}},
        {"dark gray", {0.3f, 0.3f, 0.3f, 1}},
    };
    for (const Named& n : names)
        if (text == n.name)
            return n.colour;

    const char* s = text.c_str();
    float r = 0, g = 0, b = 0, a = 0;
    if (std::sscanf(s, "rgb(%f%%,%f%%,%f%%)", &r, &g, &b) == 3)
        return {r / 100.0f, g / 100.0f, b / 100.0f, 1.0f};
    if (std::sscanf(s, "rgba(%f%%,%f%%,%f%%,%f", &r, &g, &b, &a) == 4)
        return {r / 100.0f, g / 100.0f, b / 100.0f, a / 100.0f};
    if (std::sscanf(s, "rgb(%f,%f,%f", &r, &g, &b) == 3)
        return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
    if (std::sscanf(s, "rgba(%f,%f,%f,%f", &r, &g, &b, &a) == 4)
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};

    std::fprintf(stderr, "Unknown annotation color format, default to black: %s\n", s);
    return {0, 0, 0, 0};
}

qorVector3 uiColor::parseColor3(const std::string& text)
{
    const qorVector4 c = parseColor4(text);
    return {c.x, c.y, c.z};
}

std::string uiColor::makeColorString(const qorVector4& colour)
{
    auto channel = [](float v) { return clampToInt(std::trunc(static_cast<double>(v * 255.0f))); };
    return "rgba(" + std::to_string(channel(colour.x)) + "," + std::to_string(channel(colour.y)) + "," +
           std::to_string(channel(colour.z)) + "," + std::to_string(channel(colour.w)) + ")";
}
