// Spectra: resampling between 20, 10 and 5 nm and the conversion to XYZ and Lab, where every
// tristimulus value is divided by the sum of its own colour-matching function.
#include "Profiling/spectral.h"

#include <algorithm>
#include <cmath>

#include "Profiling/Curves.h"

namespace {

// Reflectances up to 200 % pass the smooth 20 -> 10 nm step in steps of about 0.003.
constexpr int64_t kSmoothingEntries = 65536;

// The two grids may be equal or differ by a factor of two, so the whole-number index advances in
// walk land on exact table entries. A 10 nm spectrum fits a 5 nm observer; a 20 nm one does not.
bool intervalFitsObserver(int64_t interval, int64_t observerInterval)
{
    return interval == observerInterval || 2 * interval == observerInterval || interval == 2 * observerInterval;
}

// Returns 0 for an unusable header, which walk checks before it divides by the interval.
int tableCount(int32_t start, int32_t end, int32_t interval)
{
    return interval > 0 && end >= start ? (end - start) / interval + 1 : 0;
}

// The wavelength walk shared by every XYZ form. It starts at the lowest start of the tables,
// runs to the highest end in steps of the coarsest interval, and counts a wavelength only when
// it lies inside every table. Each table's index advances once the walk reaches its start.
// w = S, or S * I / illuminantDivisor when an illuminant is given.
void walk(const SPECTRUM& spectrum, const SPECTRUM* illuminant, double illuminantDivisor, int illuminantAdvance,
          const XYZ_COEFFS& observer, XYZCol* xyz)
{
    const int spectrumCount = SpectrumCount(spectrum);
    const int observerCount = tableCount(observer.start, observer.end, observer.interval);
    const int illuminantCount = illuminant ? SpectrumCount(*illuminant) : 0;
    // Returning here leaves *xyz as the caller set it. Past this point the intervals are positive,
    // so the divisions below cannot be by zero.
    if (spectrumCount < 0 || observerCount == 0 || (illuminant && illuminantCount < 0))
        return;

    // 64-bit wavelengths: headers read from files may sit anywhere in the 32-bit range.
    int64_t lo = std::min(spectrum.start, observer.start);
    int64_t hi = std::max(spectrum.end, observer.end);
    int64_t step = std::max(spectrum.interval, observer.interval);
    if (illuminant) {
        lo = std::min<int64_t>(lo, illuminant->start);
        hi = std::max<int64_t>(hi, illuminant->end);
        step = std::max<int64_t>(step, illuminant->interval);
    }
    // Entries each index moves per wavelength step. With a 10 nm spectrum and a 5 nm observer the
    // step is 10, the spectrum advances by 1 and the observer by 2, so every second observer row
    // is used.
    const int64_t spectrumAdvance = step / spectrum.interval;
    const int64_t observerAdvance = step / observer.interval;
    // A positive advance from the caller is used as it is; 0 asks for it to be derived from the
    // step.
    int64_t lightAdvance = illuminantAdvance;
    if (illuminant && lightAdvance <= 0)
        lightAdvance = step / illuminant->interval;

    // The products are formed in double but accumulated in float, so changing these types alters
    // the last digits of the results.
    float sumX = 0.0f, sumY = 0.0f, sumZ = 0.0f;
    float normX = 0.0f, normY = 0.0f, normZ = 0.0f;
    int64_t is = 0, io = 0, ii = 0;
    for (int64_t wl = lo; wl <= hi; wl += step) {
        bool inside = wl >= spectrum.start && wl <= spectrum.end && wl >= observer.start && wl <= observer.end;
        if (illuminant)
            inside = inside && wl >= illuminant->start && wl <= illuminant->end;
        // The index checks only matter for headers whose starts do not sit on the walk's grid.
        if (inside && is < spectrumCount && io < observerCount && (!illuminant || ii < illuminantCount)) {
            double w = spectrum.values[is];
            if (illuminant)
                w = w * illuminant->values[ii] / illuminantDivisor;
            const float* cmf = observer.values[io];
            sumX = static_cast<float>(sumX + w * cmf[0]);
            sumY = static_cast<float>(sumY + w * cmf[1]);
            sumZ = static_cast<float>(sumZ + w * cmf[2]);
            normX += cmf[0];
            normY += cmf[1];
            normZ += cmf[2];
        }
        // An index moves on even when the wavelength was not counted; otherwise a table that
        // starts before the others would still be at its first entry when the common range begins.
        // For a spectrum from 400 on a 10 nm walk from 380, the index stays 0 at 380 and 390, is
        // read as 0 at 400 and becomes 1 for 410.
        if (wl >= spectrum.start)
            is += spectrumAdvance;
        if (wl >= observer.start)
            io += observerAdvance;
        if (illuminant && wl >= illuminant->start)
            ii += lightAdvance;
    }
    // The weights cancel for a flat spectrum: without an illuminant, a value of 100 throughout
    // gives X = Y = Z = 100.
    xyz->X = sumX / normX;
    xyz->Y = sumY / normY;
    xyz->Z = sumZ / normZ;
}

// Null covers a missing array, an index out of range and an empty slot alike; the callers test for
// it before they use the table.
const XYZ_COEFFS* observerAt(const XYZ_COEFFS* const observers[], int observer)
{
    if (!observers || observer < 0 || observer >= kObserverSlots)
        return nullptr;
    return observers[observer];
}

// Both forms that take an illuminant spectrum: the result is relative to that illuminant's
// white (Y = 100); with lab given, the spectrum is first widened to the observer's range and Lab
// is formed against the white.
// A copy of the spectrum; one of 20 nm steps comes in 10 nm steps, as the observers' tables
// take no coarser one.
SPECTRUM spectrumWith10nmSteps(const SPECTRUM& spectrum)
{
    SPECTRUM sample = spectrum;
    // The curve's error code is dropped. A spectrum that could not be resampled keeps its interval
    // of 20, which intervalFitsObserver then refuses for a 5 nm observer.
    if (sample.interval == 20)
        Spectral20toSpectral10c(&sample);
    return sample;
}

// Scales the illuminant so that its own Y becomes 1, then weights the sample with it. A sample of
// 100 at the wavelengths of the illuminant and observer therefore gives Y = 100, whatever the
// illuminant's level. A null lab skips both the widening and the Lab step.
void whiteRelative(const SPECTRUM& spectrum, XYZCol* xyz, LABCol* lab, const SPECTRUM& illuminant,
                   const XYZ_COEFFS* const observers[], int observerIndex)
{
    const XYZ_COEFFS* observer = observerAt(observers, observerIndex);
    if (!observer)
        return;
    // Both spectra are copied because the steps below resample and rescale them in place.
    SPECTRUM sample = spectrum;
    SPECTRUM light = illuminant;
    if (lab && observer->start < sample.start)
        SpectralExpand(&sample, observer->start, observer->end, 0);
    // The order matters: a 20 nm sample leaves this step at 10 nm and so also qualifies for the
    // next one, ending at 5 nm.
    if (sample.interval == 20)
        Spectral20toSpectral10c(&sample);
    if (sample.interval == 10)
        Spectral10toSpectral5(&sample);
    if (light.interval == 10)
        Spectral10toSpectral5(&light);

    // The white is the illuminant itself sent through the form without an illuminant. It must be
    // taken before the loop below divides the values by its Y.
    XYZCol white = {0.0f, 0.0f, 0.0f};
    Spectral2XYZ(light, &white, observers, observerIndex);
    const int lightCount = SpectrumCount(light);
    // With a white Y of 80, an illuminant value of 40 becomes 0.5, and a sample value of 100 there
    // weighs 50 in the walk.
    for (int i = 0; i < lightCount; ++i)
        light.values[i] /= white.Y;

    *xyz = {0.0f, 0.0f, 0.0f};
    // On this exit xyz is 0, 0, 0 and lab keeps what the caller had in it.
    if (!intervalFitsObserver(sample.interval, observer->interval))
        return;
    // The illuminant's advance is set against the observer's interval: 2 for a 5 nm illuminant
    // with a 10 nm observer, 1 when both are 5 nm.
    const int lightAdvance = 2 * light.interval == observer->interval ? 2 : 1;
    walk(sample, &light, 1.0, lightAdvance, *observer, xyz);

    if (lab) {
        // The sample's XYZ is already relative to Y = 100, so the white has to be brought to the
        // same scale before Lab is formed.
        const float scale = 100.0f / white.Y;
        const XYZCol reference = {white.X * scale, 100.0f, white.Z * scale};
        XYZ2Lab(*xyz, lab, reference);
    }
}

} // namespace

// The result bounds the loops over values, so check for -1 before using it. An end off the grid is
// rounded down: 380..730 and 380..735 at 10 nm both give 36.
int SpectrumCount(const SPECTRUM& spectrum)
{
    if (spectrum.interval <= 0 || spectrum.end < spectrum.start)
        return -1;
    // The subtraction is done in 64 bits because start and end may lie at opposite ends of the
    // 32-bit range.
    const int64_t count = (static_cast<int64_t>(spectrum.end) - spectrum.start) / spectrum.interval + 1;
    return count <= kSpectrumValues ? static_cast<int>(count) : -1;
}

// The header is copied unchanged even when only the first 120 values fit; SpectrumCount then
// answers -1 for the record. Values past the count are not written, so a fresh record holds
// nothing usable there.
void Illu2Spectral(const ILLUM_COEFFS& illuminant, SPECTRUM* spectrum)
{
    spectrum->start = illuminant.start;
    spectrum->end = illuminant.end;
    spectrum->interval = illuminant.interval;
    if (illuminant.interval <= 0)
        return;
    const int64_t span = static_cast<int64_t>(illuminant.end) - illuminant.start;
    const int64_t count = std::min<int64_t>(span / illuminant.interval + 1, kSpectrumValues);
    for (int i = 0; i < count; ++i)
        spectrum->values[i] = illuminant.values[i];
}

namespace {

// Halves the interval: even positions keep the old values, odd ones take the mean of their
// neighbours. Left unchanged when the result would not fit the record.
void halveInterval(SPECTRUM* spectrum, int32_t fromInterval)
{
    if (spectrum->interval != fromInterval)
        return;
    const int count = SpectrumCount(*spectrum);
    // 60 values become 119 and fit; 61 would become 121 and are refused, with the interval left as
    // it was. Callers can tell from the interval whether the step took place.
    if (count < 0 || 2 * count - 1 > kSpectrumValues)
        return;
    const int n = count - 1;
    // The copy is needed because the spread-out values overwrite slots that are still to be read:
    // old value 1 goes to slot 2, where old value 2 was.
    double old[kSpectrumValues];
    std::copy(spectrum->values, spectrum->values + count, old);
    for (int i = 0; i <= n; ++i)
        spectrum->values[2 * i] = old[i];
    for (int i = 0; i < n; ++i)
        spectrum->values[2 * i + 1] = (old[i] + old[i + 1]) / 2.0;
    // Start and end stay as they are. For 380..720 at 20 nm, 18 values become 35, and the new
    // header agrees: 340 / 10 + 1.
    spectrum->interval = fromInterval / 2;
}

} // namespace

// The straight-line variant; the XYZ conversions here take the smooth Spectral20toSpectral10c
// instead.
void Spectral20toSpectral10(SPECTRUM* spectrum) { halveInterval(spectrum, 20); }

void Spectral10toSpectral5(SPECTRUM* spectrum) { halveInterval(spectrum, 10); }

// A return of 0 also covers a record that was left alone for its interval or size, so look at the
// interval to learn whether it changed.
int16_t Spectral20toSpectral10c(SPECTRUM* spectrum)
{
    if (spectrum->interval != 20)
        return 0;
    const int n = SpectrumCount(*spectrum);
    if (n < 0 || 2 * n - 1 > kSpectrumValues)
        return 0;
    // A single value has no neighbours to fill between, and n - 1 would be a zero divisor below.
    if (n == 1) {
        spectrum->interval = 10;
        return 0;
    }
    int16_t err = 0;
    Curves curve(kSmoothingEntries, &err);
    if (err != 0)
        return err;
    // Halved on the way in and doubled on the way out, so values of 0..200 fit the curve's 0..100.
    for (int i = 0; i < n; ++i) {
        // The points are spread evenly over the curve's 0..100 axis, so position stands for
        // wavelength.
        curve.mPointX[i] = static_cast<float>(i) * 100.0f / static_cast<float>(n - 1);
        curve.mPointY[i] = static_cast<float>(spectrum->values[i] * 0.5);
    }
    curve.mNumPoints = static_cast<int16_t>(n);
    curve.mCompute();

    double old[kSpectrumValues];
    std::copy(spectrum->values, spectrum->values + n, old);
    const int64_t last = kSmoothingEntries - 1;
    // The given values are put back from the copy, not read off the curve, so only the new ones
    // carry its 16-bit rounding.
    for (int j = 0; j < n; ++j)
        spectrum->values[2 * j] = old[j];
    for (int j = 0; j + 1 < n; ++j) {
        // a and b are the table positions of two neighbouring points, and the new value is read
        // halfway between them. With n = 3 the first pair is 0 and 32767, so entry 16383 is read,
        // a quarter of the way along.
        const int64_t a = j * last / (n - 1);
        const int64_t b = (j + 1) * last / (n - 1);
        // Dividing by 655.35 turns 65535 into 100, and the factor 2 undoes the halving on the way
        // in.
        spectrum->values[2 * j + 1] = curve.mTable16[(a + b) / 2] / 655.35 * 2.0;
    }
    spectrum->interval = 10;
    return 0;
}

void SpectralExpand(SPECTRUM* spectrum, int32_t start, int32_t end, int32_t /*unused*/)
{
    const int count = SpectrumCount(*spectrum);
    if (count < 0)
        return;
    // The range can only grow; a narrower start or end than the record's own has no effect.
    const int32_t newStart = std::min(spectrum->start, start);
    const int32_t newEnd = std::max(spectrum->end, end);
    const int64_t newCount = (static_cast<int64_t>(newEnd) - newStart) / spectrum->interval + 1;
    if (newCount > kSpectrumValues)
        return;
    double old[kSpectrumValues];
    std::copy(spectrum->values, spectrum->values + count, old);
    int from = 0;
    for (int i = 0; i < newCount; ++i) {
        // The ends are held flat: 400..700 widened to 380..720 at 10 nm repeats the first value at
        // 380 and 390 and the last at 710 and 720. Old values are taken in order, without
        // interpolation, so they keep their wavelengths only if the new start lies whole intervals
        // below the old one.
        const int64_t wl = newStart + static_cast<int64_t>(i) * spectrum->interval;
        if (wl < spectrum->start)
            spectrum->values[i] = old[0];
        else if (wl > spectrum->end)
            spectrum->values[i] = old[count - 1];
        else
            spectrum->values[i] = old[std::min(from++, count - 1)];
    }
    // The header changes last because the loop compares against the old start and end.
    spectrum->start = newStart;
    spectrum->end = newEnd;
}

void Spectral2Spectral(SPECTRUM* spectrum, int32_t start, int32_t end, int16_t interval)
{
    const int oldCount = SpectrumCount(*spectrum);
    if (oldCount < 0 || interval <= 0 || end < start)
        return;
    // The stride through the old values. Going from 5 to 20 nm takes every fourth value as it is,
    // with no averaging.
    const int k = interval / spectrum->interval;
    if (k == 0)
        return; // a finer grid is never made
    const int64_t newCount = (static_cast<int64_t>(end) - start) / interval + 1;
    if (newCount > kSpectrumValues)
        return;

    // Zeros to begin with, so new wavelengths outside the old range come out as 0, unlike
    // SpectralExpand, which repeats the end values.
    double result[kSpectrumValues] = {};
    const int64_t step = std::max<int32_t>(interval, spectrum->interval);
    const int64_t lo = std::min(start, spectrum->start);
    const int64_t hi = std::max(end, spectrum->end);
    int64_t in = 0, out = 0;
    // Taking 380..730 at 10 nm to 400..700 at 20 nm, k is 2: at 380 only the input index moves, to
    // 2, and at 400 old value 2 goes to result 0.
    for (int64_t wl = lo; wl <= hi; wl += step) {
        const bool inside = wl >= start && wl <= end && wl >= spectrum->start && wl <= spectrum->end;
        if (inside && out < newCount && in < oldCount)
            result[out] = spectrum->values[in];
        if (wl >= start)
            ++out;
        if (wl >= spectrum->start)
            in += k;
    }
    std::copy(result, result + kSpectrumValues, spectrum->values);
    spectrum->start = start;
    spectrum->end = end;
    spectrum->interval = interval;
}

// Clears xyz first, so a missing observer or an interval that does not fit yields 0, 0, 0.
void Spectral2XYZ(const SPECTRUM& spectrum, XYZCol* xyz, const XYZ_COEFFS* const observers[], int observerIndex)
{
    *xyz = {0.0f, 0.0f, 0.0f};
    const XYZ_COEFFS* observer = observerAt(observers, observerIndex);
    if (!observer)
        return;
    SPECTRUM sample = spectrumWith10nmSteps(spectrum);
    if (sample.interval == 10)
        Spectral10toSpectral5(&sample);
    if (!intervalFitsObserver(sample.interval, observer->interval))
        return;
    walk(sample, nullptr, 1.0, 0, *observer, xyz);
}

void Spectral2XYZ(const SPECTRUM& spectrum, XYZCol* xyz, const ILLUM_COEFFS* const illuminants[], int illuminant,
                  const XYZ_COEFFS* const observers[], int observerIndex)
{
    // Unlike the form without an illuminant, a bad slot here or a missing observer leaves *xyz
    // untouched.
    if (!illuminants || illuminant < 0 || illuminant >= kIlluminantSlots || !illuminants[illuminant])
        return;
    const XYZ_COEFFS* observer = observerAt(observers, observerIndex);
    if (!observer)
        return;
    const SPECTRUM sample = spectrumWith10nmSteps(spectrum);
    *xyz = {0.0f, 0.0f, 0.0f};
    if (!intervalFitsObserver(sample.interval, observer->interval))
        return;
    SPECTRUM light;
    Illu2Spectral(*illuminants[illuminant], &light);
    // The divisor makes an illuminant value of 100 neutral: a sample of 50 under 80 weighs 40.
    // Nothing is scaled to the illuminant's white, so a flat sample of 100 gives the illuminant's
    // own XYZ over the shared wavelengths.
    walk(sample, &light, 100.0, 0, *observer, xyz);
}

void Spectral2XYZ(const SPECTRUM& spectrum, XYZCol* xyz)
{
    Spectral2XYZ(spectrum, xyz, Illuminants, kIlluminantD50, Observers, kObserver2);
}

void Spectral2XYZ(const SPECTRUM& spectrum, XYZCol* xyz, const SPECTRUM& illuminant,
                  const XYZ_COEFFS* const observers[], int observer)
{
    whiteRelative(spectrum, xyz, nullptr, illuminant, observers, observer);
}

void Spectral2XYZLAB(const SPECTRUM& spectrum, XYZCol* xyz, LABCol* lab, const SPECTRUM& illuminant,
                     const XYZ_COEFFS* const observers[], int observer)
{
    whiteRelative(spectrum, xyz, lab, illuminant, observers, observer);
}

// Goes through whiteRelative, so its XYZ is scaled to a white of Y = 100, which the default
// Spectral2XYZ does not do.
void Spectral2XYZLAB(const SPECTRUM& spectrum, XYZCol* xyz, LABCol* lab)
{
    SPECTRUM d50;
    Illu2Spectral(IlluminantD50, &d50);
    Spectral2XYZLAB(spectrum, xyz, lab, d50, Observers, kObserver2);
}

float SpectralRMSError(SPECTRUM* first, SPECTRUM* second)
{
    // 0 is also the result for spectra of identical shape, so it does not prove that both records
    // were valid.
    if (SpectrumCount(*first) < 0 || SpectrumCount(*second) < 0)
        return 0.0f;
    // p and q are the last indices, one less than the number of values.
    int p = (first->end - first->start) / first->interval;
    int q = (second->end - second->start) / second->interval;
    if (p != q) {
        // The first spectrum is cut to the shared range at the coarser interval, and the second
        // then follows the first's new header, so the order matters. 380..730 at 10 nm against
        // 400..700 at 20 nm leaves both at 400..700 in 20 nm steps, with p = 15.
        Spectral2Spectral(first, std::max(first->start, second->start), std::min(first->end, second->end),
                          static_cast<int16_t>(std::max(first->interval, second->interval)));
        Spectral2Spectral(second, first->start, first->end, static_cast<int16_t>(first->interval));
        p = (first->end - first->start) / first->interval;
        q = (second->end - second->start) / second->interval;
    }
    // Both records hold 120 values, so the sums stay inside them whatever the headers say.
    p = std::clamp(p, 0, kSpectrumValues - 1);
    double m1 = 0.0, m2 = 0.0;
    for (int i = 0; i <= p; ++i) {
        m1 += first->values[i];
        m2 += second->values[i];
    }
    m1 /= p + 1;
    m2 /= q + 1;
    // Removes a difference in level so that only the shape counts: means of 50 and 25 double the
    // second spectrum.
    const double factor = m1 / m2;
    double sum = 0.0;
    for (int i = 0; i <= p; ++i) {
        second->values[i] *= factor;
        const double d = first->values[i] - second->values[i];
        sum += d * d;
    }
    // The sum is not divided by the number of values: a difference of 1 at each of 16 wavelengths
    // gives 4.
    return static_cast<float>(std::sqrt(sum));
}
