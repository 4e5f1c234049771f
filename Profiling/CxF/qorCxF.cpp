// Reads CxF3 files into measured colours and spot-ink characterisations, cleans files whose
// tag collections break the parse, and makes display swatches of measured spectra.
#include "Profiling/CxF/qorCxF.h"

#include "Profiling/CxF/CxF.h"
#include "Profiling/spectral.h"
#include "foundation/ApplicationServices.h"
#include "foundation/logz.h"
#include "qor_2D/PixelAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace {

// The module's channel: why a file's cleaned copy could not be made.
logz gCxFLog("qorCxF", "", true);

constexpr int32_t kSystemInterval = 10; // the wavelength step of every spectrum handed out

// Part of the path before its last ".", after its last slash; "Default" without a ".".
std::string defaultInkName(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return "Default";
    std::string stem = path.substr(0, dot);
    std::replace(stem.begin(), stem.end(), '\\', '/');
    const size_t slash = stem.rfind('/');
    return slash == std::string::npos ? stem : stem.substr(slash + 1);
}

// The series word of a measurement set's background.
std::string seriesWord(const std::string& background)
{
    std::string lower = background;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "substrate")
        return "PAPER";
    if (lower == "process_black")
        return "BLACK";
    if (lower == "process_grey")
        return "GREY";
    return "PAPER_";
}

// The wavelength step of a spectrum: the increment of the colour specification it names, else
// of the first one, else the system's step.
int32_t spectrumIncrement(const cc::CxF& cxf, const cc::Spectrum& spectrum)
{
    if (const cc::ColorSpecification* own = cxf.findColorSpecification(spectrum.ColorSpecification))
        if (own->Increment > 0)
            return own->Increment;
    const auto& all = cxf.colorSpecifications();
    if (!all.empty() && all.front().Increment > 0)
        return all.front().Increment;
    return kSystemInterval;
}

// Puts values taken every `increment` nm from `start` on the system's 10 nm grid from the same
// start, by linear interpolation, keeping at most as many values as a SPECTRUM holds.
void toSystemGrid(int32_t start, int32_t increment, const std::vector<double>& values, cxfMeas* meas)
{
    meas->mStart = start;
    meas->mInterval = kSystemInterval;
    meas->mValues.clear();
    if (increment == kSystemInterval) {
        const size_t n = std::min<size_t>(values.size(), kSpectrumValues);
        meas->mValues.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
    } else if (!values.empty()) {
        const int64_t span = int64_t(increment) * int64_t(values.size() - 1);
        for (int64_t offset = 0; offset <= span && meas->mValues.size() < size_t(kSpectrumValues);
             offset += kSystemInterval) {
            const int64_t j = offset / increment;
            const double fraction = double(offset - j * increment) / increment;
            const double a = values[size_t(j)];
            const double b = size_t(j) + 1 < values.size() ? values[size_t(j) + 1] : a;
            meas->mValues.push_back(a + fraction * (b - a));
        }
    }
    meas->mEnd = start + (static_cast<int32_t>(meas->mValues.size()) - 1) * kSystemInterval;
}

// Writes the cleaned copy; false when the file cannot be read or the copy cannot be written.
bool writeWithoutTagCollections(const std::string& path, const std::string& copyPath)
{
    std::vector<std::string> lines;
    if (!ApplicationServices::readTextFile(path.c_str(), lines))
        return false;
    std::vector<std::string> kept;
    kept.reserve(lines.size());
    bool dropping = false;
    for (const std::string& line : lines) {
        if (dropping) {
            if (line.find("/cc:TagCollection") != std::string::npos)
                dropping = false;
            continue;
        }
        const size_t open = line.find("cc:TagCollection");
        if (open == std::string::npos) {
            kept.push_back(line);
            continue;
        }
        // A collection that closes on its own line (an end tag after the start, or an empty
        // element) ends the dropped block there; otherwise it runs to the closing line.
        const size_t close = line.find("/cc:TagCollection", open);
        const size_t tagEnd = line.find('>', open);
        const bool selfClosing = tagEnd != std::string::npos && tagEnd > 0 && line[tagEnd - 1] == '/';
        dropping = close == std::string::npos && !selfClosing;
    }
    return ApplicationServices::writeTextFile(copyPath.c_str(), kept);
}

} // namespace

std::string removeTagFromCxFAndWrite(const std::string& path)
{
    const std::string copyPath = path + "changed.cxf";
    writeWithoutTagCollections(path, copyPath);
    return copyPath;
}

void qorCxF::clear()
{
    mMeasurements.clear();
    mInkSets.clear();
}

int32_t qorCxF::read(std::string path, bool invertTints)
{
    clear();
    const std::string inkName = defaultInkName(path);

    cc::CxF cxf;
    int error = cxf.loadFile(path);
    if (error == cc::kCxFBadEndOfElement) {
        const std::string copyPath = path + "changed.cxf";
        // Without a copy on disk the first attempt's recovered objects are kept.
        if (writeWithoutTagCollections(path, copyPath)) {
            path = copyPath;
            error = cxf.loadFile(path);
        } else {
            gCxFLog.printf("cannot write the cleaned copy %s\n", copyPath.c_str());
        }
    }
    if (error != cc::kCxFNoError) {
        if (cxf.get_SizeOfObject() == 0) {
            std::fprintf(stderr, "This is not a CxF file, ignoring it...\n");
            return 1;
        }
        std::fprintf(stderr, "We found some errors but we are proceeding...\n");
    }

    const auto& specifications = cxf.colorSpecifications();
    const int32_t fallbackStart = specifications.empty() ? 0 : specifications.front().StartWL;
    const std::string defaultControl = invertTints ? "PAPER_0" : "PAPER_100";

    const size_t count = cxf.get_SizeOfObject();
    mMeasurements.assign(count, cxfMeas{});
    for (size_t i = 0; i < count; ++i) {
        cxfMeas& meas = mMeasurements[i];
        if (!cxf.get_ColorValues_count(i)) {
            meas.mInkName = "out";
            continue;
        }
        bool found = false;
        const cc::Spectrum emissive = cxf.get_EmissiveSpectrum(i);
        if (!emissive.values.empty()) {
            toSystemGrid(emissive.StartWL, spectrumIncrement(cxf, emissive), emissive.values, &meas);
            found = true;
        } else if (cxf.indexOfColorSpace(i, cc::ColorValueKind::ReflectanceSpectrum) >= 0) {
            const cc::Spectrum reflectance = cxf.get_ReflectanceSpectrum(i);
            const int32_t start = reflectance.StartWL ? reflectance.StartWL : fallbackStart;
            toSystemGrid(start, spectrumIncrement(cxf, reflectance), reflectance.values, &meas);
            found = true;
        } else {
            std::fprintf(stderr, "neither emission or reflectance spectrum found, looking for color value\n");
            const std::vector<double> values = cxf.colorValuesToVector(i, 0);
            if (values.size() == 3) {
                meas.mIsColourValue = true;
                std::copy(values.begin(), values.end(), meas.mColour);
                found = true;
            } else {
                std::fprintf(stderr, "not a color value\n");
            }
        }
        if (!found)
            continue;
        const cc::Object& object = cxf.objects()[i];
        meas.mId = object.Id;
        meas.mName = object.Name;
        meas.mInkName = object.Name;
        meas.mControl = defaultControl;
        if (object.hasQuantity && object.quantityName == "TINT PERCENT") {
            const double tint = std::trunc(std::fmax(-1.0e9, std::fmin(1.0e9, object.quantity)));
            const long long whole = static_cast<long long>(tint);
            meas.mControl = "PAPER_" + std::to_string(invertTints ? 100 - whole : whole);
        }
    }

    parseSpotInkCharacterisationSets(path, mInkSets);

    // The first usable object of each Id answers the references to it.
    std::unordered_map<std::string, size_t> byId;
    for (size_t i = 0; i < mMeasurements.size(); ++i)
        if (mMeasurements[i].mInkName != "out")
            byId.emplace(mMeasurements[i].mId, i);

    for (cxfInkSet& inkSet : mInkSets) {
        const std::string displayName = inkSet.mInkName.empty() ? inkName : inkSet.mInkName;
        if (displayName == "out")
            continue;
        for (cxfMeasSet& set : inkSet.mSets) {
            const std::string series = seriesWord(set.mBackground);
            for (const cxfMeasRef& reference : set.mRefs) {
                const auto match = byId.find(reference.mObjectRef);
                if (match == byId.end())
                    continue;
                cxfMeas copy = mMeasurements[match->second];
                copy.mInkName = displayName;
                copy.mControl = series + "_" + std::to_string(static_cast<long long>(reference.mTint));
                copy.mTint = reference.mTint;
                copy.mBackground = set.mBackground;
                set.mMeasurements.push_back(std::move(copy));
            }
        }
    }
    return 0;
}

const cxfMeas* cxfInkSet::find(const std::string& control) const
{
    for (const cxfMeasSet& set : mSets)
        for (const cxfMeas& meas : set.mMeasurements)
            if (meas.mControl == control)
                return &meas;
    return nullptr;
}

void cxfInkSet::clear()
{
    mInkName.clear();
    mSubstrateName = "None";
    mSubstrateType = "None";
    mPrintProcess = "None";
    mSets.clear();
}

void cxfMeas::makeRGBSwatch(SpotColor* /*engine*/, PixelAccessNearestNeighbor& lookup, const float matrix[9])
{
    mSwatch[0] = mSwatch[1] = mSwatch[2] = 0;
    // Only a spectrum on a usable grid makes a colour; a record never takes more values than
    // it holds.
    const size_t n = std::min<size_t>(mValues.size(), kSpectrumValues);
    if (n == 0 || mInterval <= 0 || !matrix)
        return;
    SPECTRUM spectrum{};
    spectrum.start = mStart;
    spectrum.interval = mInterval;
    spectrum.end = mStart + static_cast<int32_t>(n - 1) * mInterval;
    for (size_t k = 0; k < n; ++k)
        spectrum.values[k] = mValues[k] * 100.0;

    XYZCol xyz{};
    LABCol lab{};
    Spectral2XYZLAB(spectrum, &xyz, &lab);
    const auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 200.0f) * 0.01f : 0.0f; };
    const float X = unit(xyz.X), Y = unit(xyz.Y), Z = unit(xyz.Z);
    const float rgb[3] = {
        matrix[0] * X + matrix[3] * Y + matrix[6] * Z,
        matrix[1] * X + matrix[4] * Y + matrix[7] * Z,
        matrix[2] * X + matrix[5] * Y + matrix[8] * Z,
    };
    const float lastColumn = static_cast<float>(lookup.width() - 1);
    for (int c = 0; c < 3; ++c) {
        const float value = std::isfinite(rgb[c]) ? std::clamp(rgb[c], 0.0f, 1.0f) : 0.0f;
        FloatPixel pixel(4);
        lookup.getPixelAt(value * lastColumn, 0.0f, pixel);
        const float sample = pixel.values[c] / 65535.0f * 255.0f;
        mSwatch[c] = std::isfinite(sample) ? static_cast<int32_t>(std::clamp(sample, 0.0f, 255.0f)) : 0;
    }
}

std::vector<float> spectrumFrom400nm(const cxfMeas& meas, size_t count)
{
    size_t k = 0;
    const size_t size = meas.mValues.size();
    if (meas.mStart <= 399 && meas.mInterval > 0)
        while (k < size && int64_t(meas.mStart) + int64_t(k) * meas.mInterval < 400)
            ++k;
    const size_t step = meas.mInterval == 5 ? 2 : 1;
    std::vector<float> spectrum;
    spectrum.reserve(count);
    for (; k < size && spectrum.size() < count; k += step)
        spectrum.push_back(static_cast<float>(meas.mValues[k]));
    spectrum.resize(count, 1.0f);
    return spectrum;
}
