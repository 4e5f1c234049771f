// The colour-object part of a CxF3 file (ISO 17972-1) read into plain records: objects with
// their colour values, physical attributes and the file's colour specifications.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cc {

// Result codes of CxF::loadFile and CxF::loadMemory.
enum : int {
    kCxFNoError = 0,
    kCxFCannotOpen = 1,      // missing, unreadable or oversized file
    kCxFParseError = 2,      // not well-formed XML (what could be recovered is kept)
    kCxFNotCxF = 3,          // well-formed, but the root is not "CxF"
    kCxFBadEndOfElement = 10 // an end tag that does not match its start tag
};

// The choices of a ColorValues entry, as the schema names them.
enum class ColorValueKind {
    ReflectanceSpectrum,
    TransmittanceSpectrum,
    EmissiveSpectrum,
    CustomSpectrum,
    ColorSRGB,
    ColorAdobeRGB,
    ColorCIELab,
    ColorCIELCh,
    ColorCIEXYZ,
    ColorEmissiveCIEXYZ,
    ColorCIExyY,
    ColorEmissiveCIExyY,
    ColorCIELuv,
    ColorDensity,
    Other,
};

// Limits on what one file may make us hold; values past them are dropped.
inline constexpr size_t kMaxSpectrumTokens = 2048; // a 1 nm spectrum from 300 to 1100 nm fits
inline constexpr size_t kMaxSpectralPoints = 2048;
inline constexpr uint64_t kMaxCxFFileBytes = 256ull * 1024 * 1024;

// A reflectance, transmittance or emissive spectrum: values from StartWL on, one per step of
// the increment of its colour specification.
struct Spectrum {
    int32_t StartWL = 0; // 0 when the attribute is absent
    std::string ColorSpecification;
    std::vector<double> values;
};

// One entry of ColorValues. Spectra fill `spectrum`; the other kinds keep their components in
// schema order in `components` (a custom spectrum keeps its points' values there, and their
// wavelengths in `wavelengths`).
struct ColorValue {
    ColorValueKind kind = ColorValueKind::Other;
    std::string name; // the element's local name
    Spectrum spectrum;
    std::vector<double> components;
    std::vector<double> wavelengths;
};

struct ColorValues {
    std::vector<ColorValue> entries;
};

struct ColorSpecification {
    std::string Id;
    int32_t StartWL = 0;   // WavelengthRange "StartWL", 0 when absent
    int32_t Increment = 0; // WavelengthRange "Increment", 0 when absent
};

struct Object {
    std::string Id;
    std::string Name;
    bool hasColorValues = false;
    ColorValues colorValues;
    bool hasQuantity = false; // PhysicalAttributes/Quantity present with a number
    std::string quantityName; // its "Units" (or "Name") attribute
    double quantity = 0.0;
};

class CxF {
public:
    // Parses the file into the object; kCxFCannotOpen when it cannot be opened, else one of the
    // codes above. On parse errors the objects that could be recovered are kept.
    int loadFile(const std::string& path);
    int loadMemory(const char* bytes, size_t length);
    void clear();

    size_t get_SizeOfObject() const { return mObjects.size(); }
    // 1 when object i has a ColorValues element, else 0 (also for an index out of range).
    int get_ColorValues_count(size_t i) const;
    // A copy of object i's ColorValues; empty for an index out of range.
    ColorValues get_ColorValues(size_t i) const;
    // Index of the first entry of object i whose choice is the kind, or -1.
    int indexOfColorSpace(size_t i, ColorValueKind kind) const;
    // Copies of the first spectrum of that kind of object i, or an empty spectrum.
    Spectrum get_ReflectanceSpectrum(size_t i) const;
    Spectrum get_EmissiveSpectrum(size_t i) const;
    // The values of ColorValues entry `entry` of object i by kind (empty when absent).
    std::vector<double> colorValuesToVector(size_t i, size_t entry) const;
    std::vector<double> colorValuesToVector(size_t i, size_t entry, ColorValueKind* kind) const;

    const std::vector<Object>& objects() const { return mObjects; }
    const std::vector<ColorSpecification>& colorSpecifications() const { return mColorSpecifications; }
    // The colour specification with that Id, or null.
    const ColorSpecification* findColorSpecification(const std::string& id) const;

private:
    int loadParsed(void* document, int parseCode);

    std::vector<Object> mObjects;
    std::vector<ColorSpecification> mColorSpecifications;
};

// The kind named by a ColorValues child element (local name), Other when unknown.
ColorValueKind colorValueKindFromName(const std::string& name);

} // namespace cc
