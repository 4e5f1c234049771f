// Reads the spot-ink characterisations of a CxF3 file: ink sets, their measurement sets over
// each background and the tint references into the file's colour objects.
#include "Profiling/CxF/cxfCharacterisation.h"

#include "Profiling/CxF/CxF.h"
#include "Profiling/CxF/cxfXml.h"

#include <libxml/parser.h>

#include <cmath>

namespace {

// Nested characterisations are searched no deeper than this.
constexpr int kMaxNesting = 64;
// Tints beyond this are held at it, so the whole-number control texts stay in range.
constexpr double kMaxTintMagnitude = 1.0e9;

// Each child `name` of the element that `parse` reads, in order; the others are left out.
template <class Item, class Parse>
void appendParsed(xmlNodePtr element, const char* name, Parse parse, std::vector<Item>& into)
{
    for (xmlNodePtr child : cxfxml::childElements(element, name)) {
        Item item;
        if (parse(child, item))
            into.push_back(std::move(item));
    }
}

void ignoreErrors(void*, xmlErrorPtr) {}

void parseCustomResourcesAt(xmlNodePtr element, std::vector<cxfInkSet>& inkSets, int depth)
{
    if (depth > kMaxNesting)
        return;
    for (xmlNodePtr child = element ? element->children : nullptr; child; child = child->next) {
        if (cxfxml::hasName(child, "SpotInkCharacterisation")) {
            cxfInkSet inkSet;
            if (parseInkSetHeader(child, inkSet))
                inkSets.push_back(std::move(inkSet));
            else
                parseCustomResourcesAt(child, inkSets, depth + 1);
        } else if (cxfxml::hasName(child, "SpotInkCharacterisationSet")) {
            cxfInkSet inkSet;
            if (parseInkSetHeader(child, inkSet))
                inkSets.push_back(std::move(inkSet));
        }
    }
}

void parseDocument(xmlDocPtr document, std::vector<cxfInkSet>& inkSets)
{
    xmlNodePtr root = document ? xmlDocGetRootElement(document) : nullptr;
    for (xmlNodePtr child : cxfxml::childElements(root, "CustomResources"))
        parseCustomResources(child, inkSets);
}

} // namespace

void parseSpotInkCharacterisationSetsFromMemory(const char* bytes, size_t length, std::vector<cxfInkSet>& inkSets)
{
    xmlDocPtr document = cxfxml::readDocument(bytes, length, nullptr, &ignoreErrors);
    if (!document)
        return;
    parseDocument(document, inkSets);
    xmlFreeDoc(document);
}

void parseSpotInkCharacterisationSets(const std::string& path, std::vector<cxfInkSet>& inkSets)
{
    std::string bytes;
    if (!cxfxml::readBoundedFile(path, cc::kMaxCxFFileBytes, &bytes))
        return;
    parseSpotInkCharacterisationSetsFromMemory(bytes.data(), bytes.size(), inkSets);
}

void parseCustomResources(xmlNodePtr element, std::vector<cxfInkSet>& inkSets)
{
    parseCustomResourcesAt(element, inkSets, 0);
}

bool parseInkSetHeader(xmlNodePtr element, cxfInkSet& inkSet)
{
    if (!cxfxml::propTextInto(element, "SpotInkName", inkSet.mInkName))
        return false;
    struct {
        const char* attribute;
        std::string* field;
    } const optional[] = {
        {"SubstrateName", &inkSet.mSubstrateName},
        {"SubstrateType", &inkSet.mSubstrateType},
        {"PrintProcess", &inkSet.mPrintProcess},
    };
    for (const auto& entry : optional)
        cxfxml::propTextInto(element, entry.attribute, *entry.field);
    appendParsed(element, "MeasurementSet", parseMeasSet, inkSet.mSets);
    return true;
}

bool parseMeasSet(xmlNodePtr element, cxfMeasSet& set)
{
    if (!cxfxml::propTextInto(element, "Background", set.mBackground))
        return false;
    appendParsed(element, "Measurement", parseMeasurement, set.mRefs);
    return true;
}

bool parseMeasurement(xmlNodePtr element, cxfMeasRef& reference)
{
    bool present = false;
    const std::string tint = cxfxml::propText(element, "TintLevel", &present);
    if (!present)
        return false;
    // A text without a leading number reads as 0, like the C library's conversion.
    double value = 0.0;
    cxfxml::parseNumber(tint, &value);
    value = std::trunc(std::fmax(-kMaxTintMagnitude, std::fmin(kMaxTintMagnitude, value)));
    reference.mTint = static_cast<float>(value);
    cxfxml::propTextInto(element, "ObjectRef", reference.mObjectRef);
    return true;
}
