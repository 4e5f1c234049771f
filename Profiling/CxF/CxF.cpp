// Reads the colour-object part of CxF3 files with libxml2: objects, their colour values and
// tint quantity, and the wavelength ranges of the colour specifications.
#include "Profiling/CxF/CxF.h"

#include "Profiling/CxF/cxfXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>


#include <cmath>
#include <cstring>

namespace cc {

namespace {

using cxfxml::childElements;
using cxfxml::firstChild;
using cxfxml::isElement;
using cxfxml::propText;
using cxfxml::textOf;

// Parses CxF XML from a file or a memory block into plain Object and ColorSpecification records.
// loadFile reads the bytes and passes them to loadMemory, which parses them while collecting
// errors, lets loadParsed walk the tree, and then frees the tree. Strings and numbers are copied
// out, so no record points into the XML. Each load first clears the previous results. The
// accessors then answer by index from those records, giving empty values, 0 or -1 when nothing
// matches.
struct KindName {
    const char* name;
    ColorValueKind kind;
};

// Matched exactly, including case, by colorValueKindFromName. A name without a row here becomes
// Other, and its element is still stored, but without values.
constexpr KindName kKindNames[] = {
    {"ReflectanceSpectrum", ColorValueKind::ReflectanceSpectrum},
    {"TransmittanceSpectrum", ColorValueKind::TransmittanceSpectrum},
    {"EmissiveSpectrum", ColorValueKind::EmissiveSpectrum},
    {"CustomSpectrum", ColorValueKind::CustomSpectrum},
    {"ColorSRGB", ColorValueKind::ColorSRGB},
    {"ColorAdobeRGB", ColorValueKind::ColorAdobeRGB},
    {"ColorCIELab", ColorValueKind::ColorCIELab},
    {"ColorCIELCh", ColorValueKind::ColorCIELCh},
    {"ColorCIEXYZ", ColorValueKind::ColorCIEXYZ},
    {"ColorEmissiveCIEXYZ", ColorValueKind::ColorEmissiveCIEXYZ},
    {"ColorCIExyY", ColorValueKind::ColorCIExyY},
    {"ColorEmissiveCIExyY", ColorValueKind::ColorEmissiveCIExyY},
    {"ColorCIELuv", ColorValueKind::ColorCIELuv},
    {"ColorDensity", ColorValueKind::ColorDensity},
};

// The component elements of the colour kinds, in schema order.
struct KindComponents {
    // Unused trailing slots are null, which ends the reading loop early; a null must therefore not
    // come before a real name.
    ColorValueKind kind;
    const char* names[4];
};

// Kinds without a row, such as the spectra and Other, get nothing from this table.
constexpr KindComponents kKindComponents[] = {
    {ColorValueKind::ColorSRGB, {"R", "G", "B", nullptr}},
    {ColorValueKind::ColorAdobeRGB, {"R", "G", "B", "Alpha"}},
    {ColorValueKind::ColorCIELab, {"L", "A", "B", nullptr}},
    {ColorValueKind::ColorCIELCh, {"L", "C", "H", nullptr}},
    {ColorValueKind::ColorCIEXYZ, {"X", "Y", "Z", nullptr}},
    {ColorValueKind::ColorEmissiveCIEXYZ, {"X", "Y", "Z", nullptr}},
    {ColorValueKind::ColorCIExyY, {"x", "y", "Y", nullptr}},
    {ColorValueKind::ColorEmissiveCIExyY, {"x", "y", "Y", nullptr}},
    {ColorValueKind::ColorCIELuv, {"L", "U", "V", nullptr}},
    {ColorValueKind::ColorDensity, {"Density", nullptr, nullptr, nullptr}},
};

// CustomSpectrum is left out on purpose of storage: its values live in components, not in
// spectrum. readColorValue and colorValuesToVector both depend on this split.
bool isSpectrumKind(ColorValueKind kind)
{
    return kind == ColorValueKind::ReflectanceSpectrum || kind == ColorValueKind::TransmittanceSpectrum ||
           kind == ColorValueKind::EmissiveSpectrum;
}

// A wavelength attribute as the schema's unsigned 16-bit number; 0 when absent or unusable.
int32_t wavelengthAttribute(xmlNodePtr node, const char* name)
{
    bool present = false;
    const std::string text = propText(node, name, &present);
    double value = 0.0;
    if (!present || !cxfxml::parseNumber(text, &value) || value < 0.0 || value > 65535.0)
        return 0;
    // Fractions are dropped, so 380.7 becomes 380. Since 0 also stands for an absent attribute,
    // callers cannot tell the two apart.
    return static_cast<int32_t>(value);
}

ColorValue readColorValue(xmlNodePtr node)
{
    ColorValue entry;
    // For a declared namespace libxml2 keeps the prefix apart from node->name, so a prefixed
    // element still matches the plain names in the table.
    entry.name = reinterpret_cast<const char*>(node->name);
    entry.kind = colorValueKindFromName(entry.name);
    if (isSpectrumKind(entry.kind)) {
        entry.spectrum.StartWL = wavelengthAttribute(node, "StartWL");
        entry.spectrum.ColorSpecification = propText(node, "ColorSpecification");
        cxfxml::parseNumberList(textOf(node), kMaxSpectrumTokens, &entry.spectrum.values);
        return entry;
    }
    if (entry.kind == ColorValueKind::CustomSpectrum) {
        for (xmlNodePtr point : childElements(node, "SpectralPoint")) {
            // Points past the limit are dropped, and the ones already read are kept.
            if (entry.components.size() >= kMaxSpectralPoints)
                break;
            // Fresh zeros for each point, and both lists grow together, so components[k] always
            // belongs to wavelengths[k].
            double value = 0.0, wavelength = 0.0;
            cxfxml::parseNumber(textOf(point), &value);
            cxfxml::parseNumber(propText(point, "Wavelength"), &wavelength);
            entry.components.push_back(value);
            entry.wavelengths.push_back(wavelength);
        }
        return entry;
    }
    for (const KindComponents& kc : kKindComponents) {
        if (kc.kind != entry.kind)
            continue;
        // Positions are fixed by the table, not by the file: a ColorCIELab with L 50, B 10 and no
        // A gives 50, 0, 10.
        for (const char* component : kc.names) {
            if (!component)
                break;
            // A missing component reads as 0, as the generated records default it.
            double value = 0.0;
            if (xmlNodePtr child = firstChild(node, component))
                cxfxml::parseNumber(textOf(child), &value);
            // Channels are limited and cut to whole numbers: 300.7 becomes 300, 70000 becomes
            // 65535 and -5 becomes 0. Alpha keeps its parsed value.
            if (entry.kind == ColorValueKind::ColorAdobeRGB && std::strcmp(component, "Alpha") != 0)
                value = std::trunc(std::fmin(std::fmax(value, 0.0), 65535.0)); // 16-bit channel values
            entry.components.push_back(value);
        }
    }
    return entry;
}

Object readObject(xmlNodePtr node)
{
    Object object;
    object.Id = propText(node, "Id");
    object.Name = propText(node, "Name");
    if (xmlNodePtr values = firstChild(node, "ColorValues")) {
        // Set by the element's presence alone, so an empty ColorValues still counts as one.
        object.hasColorValues = true;
        // The child list also holds whitespace text and comments, which are skipped. Every element
        // gets an entry, even of unknown kind, so entry indexes follow the element order in the
        // file.
        for (xmlNodePtr child = values->children; child; child = child->next)
            if (isElement(child))
                object.colorValues.entries.push_back(readColorValue(child));
    }
    if (xmlNodePtr attributes = firstChild(node, "PhysicalAttributes")) {
        if (xmlNodePtr quantity = firstChild(attributes, "Quantity")) {
            bool present = false;
            object.quantityName = propText(quantity, "Units", &present);
            // Name is consulted only when Units is absent. The name may be filled even if the
            // number below fails to parse, so hasQuantity decides whether quantity counts.
            if (!present)
                object.quantityName = propText(quantity, "Name");
            object.hasQuantity = cxfxml::parseNumber(textOf(quantity), &object.quantity);
        }
    }
    return object;
}

// Collects the parser's errors instead of printing them, keeping the first code and whether an
// end tag failed to match.
struct ErrorCollector {
    int firstCode = 0;
    bool tagMismatch = false;

    // Static because libxml2 calls it through a plain function pointer; the collector itself comes
    // back as context.
    static void handle(void* context, xmlErrorPtr error)
    {
        auto* self = static_cast<ErrorCollector*>(context);
        // Warnings are ignored, so a document that raises nothing worse still loads with
        // kCxFNoError.
        if (!error || error->level < XML_ERR_ERROR)
            return;
        if (!self->firstCode)
            self->firstCode = error->code;
        // Tested on every error, not just the first, because a mismatched tag may be reported
        // after another problem.
        if (error->code == XML_ERR_TAG_NAME_MISMATCH)
            self->tagMismatch = true;
    }
};

} // namespace

ColorValueKind colorValueKindFromName(const std::string& name)
{
    for (const KindName& kn : kKindNames)
        if (name == kn.name)
            return kn.kind;
    return ColorValueKind::Other;
}

void CxF::clear()
{
    mObjects.clear();
    mColorSpecifications.clear();
}

int CxF::loadFile(const std::string& path)
{
    // Cleared here as well as in loadMemory, since an unreadable file returns before reaching it
    // and would otherwise leave the previous file's objects in place.
    clear();
    std::string bytes;
    if (!cxfxml::readBoundedFile(path, kMaxCxFFileBytes, &bytes))
        return kCxFCannotOpen;
    return loadMemory(bytes.data(), bytes.size());
}

int CxF::loadMemory(const char* bytes, size_t length)
{
    clear();
    if (!bytes || length > kMaxCxFFileBytes)
        return kCxFCannotOpen;

    ErrorCollector errors;
    // The parser may return a tree despite errors, so the document and the error state are judged
    // separately.
    xmlDocPtr document = cxfxml::readDocument(bytes, length, &errors, &ErrorCollector::handle);
    int code = kCxFNoError;
    // A tag mismatch outranks other errors: if a different error came first and a mismatch
    // followed, the result is 10, not 2.
    if (errors.tagMismatch)
        code = kCxFBadEndOfElement;
    else if (errors.firstCode || !document)
        code = kCxFParseError;
    const int result = loadParsed(document, code);
    // Freed only after loadParsed has copied everything it needs.
    if (document)
        xmlFreeDoc(document);
    return result;
}

// Takes void* so that the header needs no libxml2 types. A null document is accepted and ends in
// the root check.
int CxF::loadParsed(void* documentPointer, int parseCode)
{
    auto* document = static_cast<xmlDocPtr>(documentPointer);
    xmlNodePtr root = document ? xmlDocGetRootElement(document) : nullptr;
    // A parse error takes precedence over a wrong root: a well-formed file with another root gives
    // 3, a broken one gives its parse code.
    if (!root || !root->name || std::strcmp(reinterpret_cast<const char*>(root->name), "CxF") != 0)
        return parseCode ? parseCode : kCxFNotCxF;

    // Missing sections are not errors; they just leave the matching list empty.
    if (xmlNodePtr resources = firstChild(root, "Resources")) {
        if (xmlNodePtr collection = firstChild(resources, "ObjectCollection"))
            for (xmlNodePtr object : childElements(collection, "Object"))
                mObjects.push_back(readObject(object));
        if (xmlNodePtr collection = firstChild(resources, "ColorSpecificationCollection")) {
            for (xmlNodePtr node : childElements(collection, "ColorSpecification")) {
                ColorSpecification specification;
                specification.Id = propText(node, "Id");
                if (xmlNodePtr spec = firstChild(node, "MeasurementSpec")) {
                    if (xmlNodePtr range = firstChild(spec, "WavelengthRange")) {
                        specification.StartWL = wavelengthAttribute(range, "StartWL");
                        specification.Increment = wavelengthAttribute(range, "Increment");
                    }
                }
                // Added even without a WavelengthRange, with StartWL and Increment left at 0, so
                // the Id can still be found.
                mColorSpecifications.push_back(specification);
            }
        }
    }
    return parseCode;
}

int CxF::get_ColorValues_count(size_t i) const { return i < mObjects.size() && mObjects[i].hasColorValues ? 1 : 0; }

// Returns a copy, so the result stays valid after clear or another load.
ColorValues CxF::get_ColorValues(size_t i) const
{
    return i < mObjects.size() ? mObjects[i].colorValues : ColorValues{};
}

// The result can be passed as entry to colorValuesToVector. With several entries of one kind, the
// first in file order wins.
int CxF::indexOfColorSpace(size_t i, ColorValueKind kind) const
{
    if (i >= mObjects.size())
        return -1;
    const auto& entries = mObjects[i].colorValues.entries;
    for (size_t k = 0; k < entries.size(); ++k)
        if (entries[k].kind == kind)
            return static_cast<int>(k);
    return -1;
}

Spectrum CxF::get_ReflectanceSpectrum(size_t i) const
{
    const int k = indexOfColorSpace(i, ColorValueKind::ReflectanceSpectrum);
    // A non-negative k proves that i is in range, so no second check is needed. An empty result
    // may mean no such entry or one without values.
    return k < 0 ? Spectrum{} : mObjects[i].colorValues.entries[size_t(k)].spectrum;
}

Spectrum CxF::get_EmissiveSpectrum(size_t i) const
{
    const int k = indexOfColorSpace(i, ColorValueKind::EmissiveSpectrum);
    return k < 0 ? Spectrum{} : mObjects[i].colorValues.entries[size_t(k)].spectrum;
}

std::vector<double> CxF::colorValuesToVector(size_t i, size_t entry) const
{
    return colorValuesToVector(i, entry, nullptr);
}

std::vector<double> CxF::colorValuesToVector(size_t i, size_t entry, ColorValueKind* kind) const
{
    // Set before the range check, so the caller's variable is defined even when the result is
    // empty.
    if (kind)
        *kind = ColorValueKind::Other;
    if (i >= mObjects.size() || entry >= mObjects[i].colorValues.entries.size())
        return {};
    const ColorValue& value = mObjects[i].colorValues.entries[entry];
    if (kind)
        *kind = value.kind;
    if (isSpectrumKind(value.kind))
        return value.spectrum.values;
    // For a custom spectrum this returns the point values only; their wavelengths have to be read
    // from the record.
    return value.components;
}

// The pointer refers into this object's own list and becomes invalid with clear, another load or
// destruction. For duplicate Ids the first one is returned.
const ColorSpecification* CxF::findColorSpecification(const std::string& id) const
{
    for (const ColorSpecification& specification : mColorSpecifications)
        if (specification.Id == id)
            return &specification;
    return nullptr;
}

} // namespace cc
