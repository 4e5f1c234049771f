// The markups' XML form, kept inside their notes: a "markup" element whose "shape"
// children are its items ("line" children for pencil strokes), in stored image
// coordinates. Writing a markup keeps what the element it was read from carried besides
// its shapes (other attributes, the note's "text").
#include "qor_overdraw/qorAnnotationsLayer.h"

#include "foundation/myXmlDoc.h"
#include "foundation/utils.h"
#include "qor_overdraw/qor_uihelpers.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool isElement(xmlNodePtr node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && node->name &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The attribute without a namespace: one of the same name in a namespace is another one.
std::optional<std::string> attribute(xmlNodePtr node, const char* name)
{
    xmlChar* value = xmlGetNoNsProp(node, BAD_CAST name);
    if (!value)
        return std::nullopt;
    std::string text = uiUtils::xmlCharacters(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// Whether an element or attribute name (with its prefix) is one that XML allows.
bool validName(const xmlChar* name, xmlNsPtr ns)
{
    const auto valid = [](const xmlChar* text) {
        const char* chars = reinterpret_cast<const char*>(text);
        return text && xmlValidateNCName(text, 0) == 0 && uiUtils::xmlCharacters(chars) == chars;
    };
    return valid(name) && (!ns || !ns->prefix || valid(ns->prefix));
}

void repairElement(xmlNodePtr element);

// What a recovering parse kept of a broken text may hold names and characters that XML
// does not allow: such attributes and elements are dropped and such characters replaced,
// so that the markup is written as XML that reads back as written. Works through the
// nodes from `node` on and their descendants.
void repairNodes(xmlNodePtr node)
{
    while (node) {
        xmlNodePtr next = node->next;
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE || node->type == XML_COMMENT_NODE) {
            if (node->content) {
                const std::string text = reinterpret_cast<const char*>(node->content);
                const std::string repaired = uiUtils::xmlCharacters(text);
                if (repaired != text)
                    xmlNodeSetContent(node, BAD_CAST repaired.c_str());
            }
        } else if (node->type == XML_ELEMENT_NODE && !validName(node->name, node->ns)) {
            xmlUnlinkNode(node);
            xmlFreeNode(node);
        } else if (node->type == XML_ELEMENT_NODE) {
            repairElement(node);
        }
        node = next;
    }
}

// The element's attributes and descendants; the element itself stays.
void repairElement(xmlNodePtr element)
{
    for (xmlAttrPtr attr = element->properties; attr;) {
        xmlAttrPtr nextAttr = attr->next;
        // A name given twice keeps its first value.
        bool repeated = false;
        for (xmlAttrPtr earlier = element->properties; earlier != attr && !repeated; earlier = earlier->next)
            repeated = xmlStrEqual(earlier->name, attr->name) && earlier->ns == attr->ns;
        if (repeated || !validName(attr->name, attr->ns)) {
            xmlRemoveProp(attr);
            attr = nextAttr;
            continue;
        }
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attr));
        if (value) {
            const std::string text = reinterpret_cast<const char*>(value);
            xmlFree(value);
            const std::string repaired = uiUtils::xmlCharacters(text);
            if (repaired != text)
                xmlSetNsProp(element, attr->ns, attr->name, BAD_CAST repaired.c_str());
        }
        attr = nextAttr;
    }
    repairNodes(element->children);
}

// A value truncated toward zero, written as a decimal integer; stops at the ends of the
// int range.
std::string intText(double value)
{
    if (std::isnan(value))
        return "0";
    return std::to_string(static_cast<int64_t>(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX))));
}

void setIntProp(xmlNodePtr node, const char* name, double value)
{
    xmlNewProp(node, BAD_CAST name, BAD_CAST intText(value).c_str());
}

// A pencil coordinate: two decimals, cut toward zero, in the shortest general form. A
// value read from such a text lies within a few float steps of its hundredths, which it
// keeps, so that a coordinate written once is written the same way ever after.
std::string pointText(float value)
{
    float hundredths = value * 100.0f;
    if (std::isfinite(hundredths)) {
        const float nearest = std::nearbyint(hundredths);
        const float step = std::nextafter(std::fabs(value), INFINITY) - std::fabs(value);
        hundredths = std::fabs(hundredths - nearest) <= 64 * step ? nearest : std::trunc(hundredths);
    }
    const float cut = hundredths / 100.0f;
    // Below 10000 the shortest general form of six digits is the whole hundredths
    // themselves: written directly, "%g" being slow for the many points of a pencil.
    if (std::fabs(hundredths) < 1e6f) {
        const auto whole = static_cast<uint32_t>(std::fabs(hundredths));
        char text[16];
        char* end = text;
        if (std::signbit(cut))
            *end++ = '-';
        end = std::to_chars(end, text + sizeof text, whole / 100).ptr;
        if (const uint32_t fraction = whole % 100; fraction != 0) {
            *end++ = '.';
            *end++ = char('0' + fraction / 10);
            if (fraction % 10 != 0)
                *end++ = char('0' + fraction % 10);
        }
        return std::string(text, end);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(cut));
    return text;
}

// The text of an attribute without a namespace held as one plain text (printable ASCII, which
// reading leaves as it is), straight from the tree; null for any other.
const char* plainAttributeText(xmlNodePtr node, const char* name)
{
    for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
        if (attr->ns || !xmlStrEqual(attr->name, BAD_CAST name))
            continue;
        xmlNodePtr text = attr->children;
        if (!text || text->next || text->type != XML_TEXT_NODE || !text->content)
            return nullptr;
        for (const xmlChar* c = text->content; *c; ++c)
            if (*c < 0x20 || *c > 0x7E)
                return nullptr;
        return reinterpret_cast<const char*>(text->content);
    }
    return nullptr;
}

// As atof, held as a float (a value past the float range stops at its largest).
float floatAttribute(xmlNodePtr node, const char* name, float otherwise)
{
    double value = 0;
    if (const char* plain = plainAttributeText(node, name)) {
        value = std::atof(plain);
    } else {
        const auto text = attribute(node, name);
        if (!text)
            return otherwise;
        value = std::atof(text->c_str());
    }
    if (std::isnan(value))
        return 0;
    return static_cast<float>(std::clamp(value, double(-FLT_MAX), double(FLT_MAX)));
}

} // namespace

// ---- writing ----

xmlNodePtr qorAnnotationBitmap::makeXmlNode()
{
    xmlNodePtr node = qorLayerItem::makeXmlNode();
    setIntProp(node, "x", mPosition.mUnrotated.x);
    setIntProp(node, "y", mPosition.mUnrotated.y);
    return node;
}

xmlNodePtr qorAnnotationShape::makeXmlNode()
{
    xmlNodePtr node = qorLayerItem::makeXmlNode();
    makeBoundingRect(true);
    setIntProp(node, "left", mBoundingRect.left);
    setIntProp(node, "top", mBoundingRect.top);
    setIntProp(node, "right", mBoundingRect.right);
    setIntProp(node, "bottom", mBoundingRect.bottom);
    setIntProp(node, "lineThickness", mLineThickness);
    makeBoundingRect(false);
    return node;
}

xmlNodePtr qorAnnotationMeasure::makeXmlNode()
{
    xmlNodePtr node = qorAnnotationShape::makeXmlNode();
    const char* mode = !mLineMode ? "area" : mDirection == 0 ? "diagonal" : mDirection == 1 ? "horizontal" : "vertical";
    xmlNewProp(node, BAD_CAST "mode", BAD_CAST mode);
    return node;
}

xmlNodePtr qorAnnotationPencil::makeXmlNode()
{
    xmlNodePtr node = qorLayerItem::makeXmlNode();
    setIntProp(node, "lineThickness", mLineThickness);
    for (const auto& line : mLines)
        for (size_t j = 0; j + 1 < line.size(); ++j) {
            xmlNodePtr segment = xmlNewChild(node, nullptr, BAD_CAST "line", nullptr);
            xmlNewProp(segment, BAD_CAST "x1", BAD_CAST pointText(line[j].x).c_str());
            xmlNewProp(segment, BAD_CAST "y1", BAD_CAST pointText(line[j].y).c_str());
            xmlNewProp(segment, BAD_CAST "x2", BAD_CAST pointText(line[j + 1].x).c_str());
            xmlNewProp(segment, BAD_CAST "y2", BAD_CAST pointText(line[j + 1].y).c_str());
        }
    return node;
}

xmlNodePtr qorAnnotationNode::makeXmlNode()
{
    xmlNodePtr node = nullptr;
    if (mOriginalNode) {
        node = xmlCopyNode(mOriginalNode, 1);
        for (const char* name : {"id", "created", "modified"})
            while (xmlUnsetProp(node, BAD_CAST name) == 0) {}
    }
    if (!node)
        node = xmlNewNode(nullptr, BAD_CAST "markup");
    xmlNewProp(node, BAD_CAST "id", BAD_CAST mID.c_str());
    xmlNewProp(node, BAD_CAST "created", BAD_CAST mCreated.c_str());
    xmlNewProp(node, BAD_CAST "modified", BAD_CAST mModified.c_str());
    for (const auto& item : mItems)
        if (xmlNodePtr shape = item->makeXmlNode())
            xmlAddChild(node, shape);
    return node;
}

std::string qorAnnotationNode::makeXmlText(bool shownOnly)
{
    xmlNodePtr node = makeXmlNode();
    if (!node)
        return {};
    if (shownOnly) {
        // The shapes again, of the shown items alone; the blanks between the elements as
        // read go too, so that a markup read back from this text writes the same text.
        for (xmlNodePtr child = node->children; child;) {
            xmlNodePtr next = child->next;
            if ((child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, BAD_CAST "shape")) ||
                xmlIsBlankNode(child)) {
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            }
            child = next;
        }
        for (const auto& item : mItems)
            if (!item->mWaitingForPlacement || item->mPlaced)
                if (xmlNodePtr shape = item->makeXmlNode())
                    xmlAddChild(node, shape);
    }
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlDocSetRootElement(doc, node);
    xmlChar* bytes = nullptr;
    int size = 0;
    xmlDocDumpFormatMemory(doc, &bytes, &size, 1);
    xmlFreeDoc(doc);
    if (!bytes)
        return {};
    std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    xmlFree(bytes);
    return text;
}

void qorAnnotationNode::storeOriginalNode(xmlNodePtr element)
{
    if (mOriginalNode) {
        xmlFreeNode(mOriginalNode);
        mOriginalNode = nullptr;
    }
    if (!element)
        return;
    // The shapes (most of a markup's text: every pencil segment) are not copied only to be
    // dropped: they are taken out of the element's child list for the copy and put back
    // in their places afterwards, without touching the nodes themselves.
    std::vector<xmlNodePtr> children;
    for (xmlNodePtr child = element->children; child; child = child->next)
        children.push_back(child);
    xmlNodePtr kept = nullptr;
    element->children = nullptr;
    for (xmlNodePtr child : children) {
        if (isElement(child, "shape"))
            continue;
        child->prev = kept;
        if (kept)
            kept->next = child;
        else
            element->children = child;
        kept = child;
    }
    if (kept)
        kept->next = nullptr;
    element->last = kept;
    mOriginalNode = xmlCopyNode(element, 1);
    xmlNodePtr previous = nullptr;
    element->children = children.empty() ? nullptr : children.front();
    for (xmlNodePtr child : children) {
        child->prev = previous;
        if (previous)
            previous->next = child;
        previous = child;
    }
    if (previous)
        previous->next = nullptr;
    element->last = previous;
    if (mOriginalNode)
        repairElement(mOriginalNode);
}

void qorAnnotationNode::updateOriginalNode(xmlNodePtr element)
{
    if (!mOriginalNode) {
        storeOriginalNode(element);
        return;
    }
    for (xmlAttrPtr attr = element->properties; attr; attr = attr->next) {
        if (!validName(attr->name, nullptr))
            continue;
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attr));
        const std::string text = uiUtils::xmlCharacters(value ? reinterpret_cast<const char*>(value) : "");
        if (value)
            xmlFree(value);
        while (xmlUnsetProp(mOriginalNode, attr->name) == 0) {}
        xmlNewProp(mOriginalNode, attr->name, BAD_CAST text.c_str());
    }
    for (xmlNodePtr child = element->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && !isElement(child, "shape") && validName(child->name, child->ns))
            if (xmlNodePtr copy = xmlCopyNode(child, 1)) {
                repairElement(copy);
                xmlAddChild(mOriginalNode, copy);
            }
}

// ---- reading ----

void qorAnnotationsLayer::importMarkupsFromXML(const std::string& xml, const std::optional<std::string>& id)
{
    myXmlDoc doc(xml);
    xmlNodePtr root = doc.mDoc ? xmlDocGetRootElement(doc.mDoc) : nullptr;
    if (!root)
        return;
    const bool update = id.has_value();
    if (!isElement(root, "markup")) {
        readMarkupNodes(root->children, update);
        return;
    }
    if (id)
        xmlSetProp(root, BAD_CAST "id", BAD_CAST id->c_str());
    readMarkupNode(root, update);
}

void qorAnnotationsLayer::readMarkupNodes(xmlNodePtr first, bool update)
{
    for (xmlNodePtr node = first; node; node = node->next)
        if (isElement(node, "markup"))
            readMarkupNode(node, update);
}

void qorAnnotationsLayer::readMarkupNode(xmlNodePtr element, bool update)
{
    if (!isElement(element, "markup"))
        return;
    const auto id = attribute(element, "id");
    if (update && id) {
        if (auto node = getMarkupByID(*id)) {
            mCurrentNode = node;
            node->updateOriginalNode(element);
            node->mModified = getDate();
            readShapeNodes(element->children);
            return;
        }
    }
    const size_t before = mNodes.size();
    createAnnotationNode(id);
    auto node = mCurrentNode.lock();
    if (!node)
        return;
    // A markup made by this reading keeps the time it was first made, when it has one.
    if (mNodes.size() > before)
        if (const auto created = attribute(element, "created"); created && !created->empty())
            node->mCreated = *created;
    node->storeOriginalNode(element);
    readShapeNodes(element->children);
}

void qorAnnotationsLayer::readShapeNodes(xmlNodePtr first)
{
    for (xmlNodePtr node = first; node; node = node->next) {
        if (!isElement(node, "shape"))
            continue;
        const auto type = attribute(node, "type");
        if (!type)
            continue;
        if (*type == "pen") {
            readPenShapeNode(node);
            continue;
        }
        auto intAttribute = [node](const char* name, const char* otherwise) -> std::optional<int64_t> {
            auto text = attribute(node, name);
            if (!text && otherwise)
                text = attribute(node, otherwise);
            if (!text)
                return std::nullopt;
            return uiUtils::leadingInt(text->c_str());
        };
        const auto left = intAttribute("left", "x"), top = intAttribute("top", "y");
        const auto right = intAttribute("right", nullptr), bottom = intAttribute("bottom", nullptr);
        const int64_t x = left.value_or(0), y = top.value_or(0);
        const int64_t width = left && right ? *right - *left : 0;
        const int64_t height = top && bottom ? *bottom - *top : 0;
        if (const auto colour = attribute(node, "color"))
            mDrawColor = uiColor::parseColor3(*colour);
        auto item = createAnnotation(*type, {double(y), double(x), double(y + height), double(x + width)});
        if (!item || *type != "measure")
            continue;
        auto measure = std::dynamic_pointer_cast<qorAnnotationMeasure>(item);
        const auto mode = attribute(node, "mode");
        if (!measure || !mode)
            continue;
        if (*mode == "diagonal")
            measure->setLineMode(0);
        else if (*mode == "horizontal")
            measure->setLineMode(1);
        else if (*mode == "vertical")
            measure->setLineMode(2);
    }
}

void qorAnnotationsLayer::readPenShapeNode(xmlNodePtr element)
{
    if (const auto colour = attribute(element, "color"))
        mDrawColor = uiColor::parseColor3(*colour);
    auto pencil = std::dynamic_pointer_cast<qorAnnotationPencil>(createAnnotation("pen", {0, 0, 0, 0}));
    if (!pencil)
        return;
    pencil->newLine();
    for (xmlNodePtr line = element->children; line; line = line->next) {
        if (!isElement(line, "line"))
            continue;
        const float x1 = floatAttribute(line, "x1", 0), y1 = floatAttribute(line, "y1", 0);
        const float x2 = floatAttribute(line, "x2", x1), y2 = floatAttribute(line, "y2", y1);
        // A segment that starts where the last one ended, in whole pixels, continues it.
        const qorLine& current = pencil->currentLine();
        if (current.empty() || current.back().x != std::trunc(x1) || current.back().y != std::trunc(y1)) {
            pencil->newLine();
            pencil->addPoint({x1, y1});
        }
        pencil->addPoint({x2, y2});
    }
}
