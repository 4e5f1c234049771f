// The measurement data set: storage, entry access, whole-set conversions, media white and
// black, K levels, the gamut table and control patches.
#include "Profiling/CollectData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Profiling/deltaE.h"

namespace {

// Values a spectrum header describes, 0 for a header that describes none.
int valueCount(const SPECTRUM& s) { return std::max(SpectrumCount(s), 0); }

// Entries start as zeroed bytes, so the -1 marks for absent values are not set here. The block
// comes from calloc and must be released with free.
G_COLOR* newEntries(int32_t n)
{
    // Null means both "nothing asked for" and "no memory", so callers must look at the count as
    // well as the pointer.
    if (n <= 0)
        return nullptr;
    G_COLOR* block = static_cast<G_COLOR*>(std::calloc(static_cast<size_t>(n), sizeof(G_COLOR)));
    return block;
}

// The tolerance absorbs rounding around 0. Near 100 neighbouring floats lie about 7.6e-6 apart, so
// there the test amounts to equality.
bool near(float v, float target) { return std::fabs(v - target) <= 1e-6f; }

// A float turned into a 16-bit channel, held inside the channel's range.
uint16_t to16(double v)
{
    // The negated test also catches NaN, whose conversion to an integer would be undefined.
    if (!(v > 0))
        return 0;
    if (v >= 65535.0)
        return 65535;
    return static_cast<uint16_t>(v);
}

} // namespace

int NCLRChannels(uint32_t sig)
{
    // The low three bytes must spell "CLR" and the top byte holds the digit. "6CLR" is 0x36434C52,
    // and 0x36 - 0x30 gives 6; a digit outside 2..8 gives 0.
    if ((sig & 0x00FFFFFFu) != 0x00434C52u)
        return 0;
    int n = int(sig >> 24) - '0';
    return (n >= 2 && n <= 8) ? n : 0;
}

CollectData::CollectData()
{
    for (float& v : mReservedColor)
        v = -1.0f;
}

CollectData::~CollectData() { mDispose(); }

// Nulling both pointers makes a second call harmless. mCount keeps its value, so a caller that
// goes on using the set must reset it, as mCopy does.
void CollectData::mDispose()
{
    std::free(mEntries);
    mEntries = nullptr;
    delete[] mGamut;
    mGamut = nullptr;
}

// The old entries are freed before the new block is requested, so their contents are lost even on
// failure; the set is then empty but consistent. Use mAppend to keep entries.
int16_t CollectData::mAllocate(int32_t n)
{
    std::free(mEntries);
    mEntries = newEntries(n);
    if (n > 0 && !mEntries) {
        mCount = 0;
        return kCDErrMemory;
    }
    mCount = std::max(n, 0);
    return 0;
}

// n is the new total, not the number to add: a smaller n cuts the list. The old block is freed
// after the new one is filled, so running out of memory leaves the set unchanged. Pointers into
// mEntries are stale after success.
int16_t CollectData::mAppend(int32_t n)
{
    n = std::max(n, 0);
    G_COLOR* block = newEntries(n);
    if (n > 0 && !block)
        return kCDErrMemory;
    const int32_t kept = std::min(mCount, n);
    if (kept > 0)
        std::memcpy(block, mEntries, sizeof(G_COLOR) * static_cast<size_t>(kept));
    if (mHasSpectra && mCount > 0 && n > mCount) {
        // New entries take the spectral grid of the first, so the set stays uniform.
        const SPECTRUM& first = (kept > 0 ? block : mEntries)[0].spectrum;
        // Just the wavelength range and step are filled in; the spectral values of the added
        // entries stay zero.
        for (int32_t i = mCount; i < n; ++i) {
            block[i].spectrum.start = first.start;
            block[i].spectrum.end = first.end;
            block[i].spectrum.interval = first.interval;
        }
    }
    std::free(mEntries);
    mEntries = block;
    mCount = n;
    return 0;
}

void CollectData::mDeleteEntry(int32_t i)
{
    if (i < 0 || i >= mCount)
        return;
    // The ranges overlap, hence memmove. Deleting entry 2 of 5 moves entries 3 and 4 down one
    // place; the block itself does not shrink, and the K level tables are not adjusted.
    std::memmove(mEntries + i, mEntries + i + 1, sizeof(G_COLOR) * static_cast<size_t>(mCount - i - 1));
    --mCount;
}

int16_t CollectData::mCopy(CollectData* destination) const
{
    // Copying a set onto itself must stop here, because the next step would free the entries about
    // to be read.
    if (!destination || destination == this)
        return 0;
    destination->mDispose();
    // With the count at zero before the allocation, a failure leaves the destination empty instead
    // of counting entries it does not have.
    destination->mCount = 0;
    if (mCount > 0) {
        destination->mEntries = newEntries(mCount);
        if (!destination->mEntries)
            return kCDErrMemory;
        std::memcpy(destination->mEntries, mEntries, sizeof(G_COLOR) * static_cast<size_t>(mCount));
    }
    destination->mCount = mCount;
    destination->mDeviceSpace = mDeviceSpace;
    destination->mDeviceChannels = mDeviceChannels;
    destination->mMeasSpace = mMeasSpace;
    destination->mMeasChannels = mMeasChannels;
    destination->mHasSpectra = mHasSpectra;
    std::memcpy(destination->mLevelStart, mLevelStart, sizeof mLevelStart);
    std::memcpy(destination->mLevelK, mLevelK, sizeof mLevelK);
    std::memcpy(destination->mLevelGrid, mLevelGrid, sizeof mLevelGrid);
    destination->mLevelCount = mLevelCount;
    std::memcpy(destination->mReservedColor, mReservedColor, sizeof mReservedColor);
    // The gamut table is rebuilt from the copied entries and not copied, so an error from that
    // step becomes the result of the copy although the entries are already in place.
    if (mGamut)
        return destination->mComputeGamut();
    return 0;
}

int16_t CollectData::mLAB_Entry(int32_t i, LABCol* lab) const
{
    if (i < 0 || i >= mCount)
        return kCDErrIndex;
    const G_COLOR& e = mEntries[i];
    // With spectra the stored Lab is returned as it stands. Nothing is derived from the spectrum
    // here, so the Lab values must have been filled beforehand, for example by mSpectralToXYZ.
    if (mHasSpectra) {
        *lab = e.Lab;
    } else if (mDeviceSpace == kSigXYZ) {
        XYZ2Lab(e.XYZ, lab);
    } else if (mDeviceSpace == kSigLab || mMeasSpace == kSigLab) {
        *lab = e.Lab;
    } else if (mMeasSpace == kSigXYZ) {
        XYZ2Lab(e.XYZ, lab);
    } else {
        return kCDErrNoColorimetry;
    }
    return 0;
}

int16_t CollectData::mXYZ_Entry(int32_t i, XYZCol* xyz) const
{
    if (i < 0 || i >= mCount)
        return kCDErrIndex;
    const G_COLOR& e = mEntries[i];
    // XYZ wins over Lab when a set has spectra, since the spectral conversions store both forms.
    // On an error return *xyz is left untouched.
    if (mHasSpectra || mDeviceSpace == kSigXYZ) {
        *xyz = e.XYZ;
    } else if (mDeviceSpace == kSigLab || mMeasSpace == kSigLab) {
        Lab2XYZ(e.Lab, xyz);
    } else if (mMeasSpace == kSigXYZ) {
        *xyz = e.XYZ;
    } else {
        return kCDErrNoColorimetry;
    }
    return 0;
}

int16_t CollectData::mRGBtoCMY()
{
    if (mDeviceSpace != kSigRGB)
        return kCDErrUnsupportedSpace;
    for (int32_t i = 0; i < mCount; ++i) {
        float* d = mEntries[i].device;
        // RGB 0..255 becomes percent ink with the direction reversed: 255 gives 0, 51 gives 80 and
        // 0 gives 100.
        for (int c = 0; c < 3; ++c)
            d[c] = 100.0f - d[c] / 2.55f;
        // mGetKLevels and mGetMediaWhiteBlack read the fourth channel even for CMY sets, so it
        // must hold a defined value.
        d[3] = 0.0f;
    }
    mDeviceSpace = kSigCMY;
    return 0;
}

// Converts every entry through convert; kCDErrEmpty, converting nothing, for a set whose
// entries lack the colour converted from (none, or the first one unset).
template <class Convert>
static int16_t convertEntries(G_COLOR* entries, int32_t count, bool present, Convert convert)
{
    if (!present)
        return kCDErrEmpty;
    for (int32_t i = 0; i < count; ++i)
        convert(entries[i]);
    return 0;
}

int16_t CollectData::mLabToXYZ()
{
    // The first entry speaks for the whole set: later entries are converted without a check of
    // their own.
    return convertEntries(mEntries, mCount, mCount > 0 && mEntries[0].Lab.L != -1.0f,
                          [](G_COLOR& e) { Lab2XYZ(e.Lab, &e.XYZ); });
}

int16_t CollectData::mXYZToLab()
{
    return convertEntries(mEntries, mCount, mCount > 0 && mEntries[0].XYZ.X != -1.0f,
                          [](G_COLOR& e) { XYZ2Lab(e.XYZ, &e.Lab); });
}

// After a spectral conversion the set's colorimetry is XYZ.
static void markXYZ(CollectData& set)
{
    // A blank measurement space means that mDeviceSpace carries the measurement space, so the mark
    // has to go there. Otherwise the device space must survive.
    if (set.mMeasSpace == kSigBlank)
        set.mDeviceSpace = kSigXYZ;
    else
        set.mMeasSpace = kSigXYZ;
}

int16_t CollectData::mSpectralToXYZ()
{
    if (mCount <= 0 || !mHasSpectra)
        return kCDErrEmpty;
    // All intervals are checked before the first conversion, so a rejected set keeps its old
    // colours and space marks.
    for (int32_t i = 0; i < mCount; ++i) {
        const int interval = mEntries[i].spectrum.interval;
        if (interval != 10 && interval != 5)
            return kCDErrUnsupportedSpace;
    }
    for (int32_t i = 0; i < mCount; ++i)
        Spectral2XYZLAB(mEntries[i].spectrum, &mEntries[i].XYZ, &mEntries[i].Lab);
    markXYZ(*this);
    return 0;
}

int16_t CollectData::mSpectralToXYZ(const SPECTRUM& illuminant)
{
    if (mCount <= 0 || !mHasSpectra)
        return kCDErrEmpty;
    for (int32_t i = 0; i < mCount; ++i)
        Spectral2XYZLAB(mEntries[i].spectrum, &mEntries[i].XYZ, &mEntries[i].Lab, illuminant, Observers, kObserver2);
    markXYZ(*this);
    return 0;
}

int16_t CollectData::mGetMediaWhiteBlack(XYZCol* white, XYZCol* black, LABCol* whiteLab, LABCol* blackLab,
                                         CMYKCol* blackDevice)
{
    // The start values lie outside the lightness range, so the first real patch replaces them in
    // the comparisons below.
    LABCol w = {-1.0f, 0.0f, 0.0f};
    LABCol k = {999.0f, 0.0f, 0.0f};
    CMYKCol kDevice = {0, 0, 0, 0};
    if (mCount <= 0)
        return kCDErrEmpty;

    int inks = 0;
    if (mDeviceSpace == kSigCMYK)
        inks = 4;
    else if (NCLRChannels(mDeviceSpace) >= 4)
        inks = NCLRChannels(mDeviceSpace);
    const bool cmy = mDeviceSpace == kSigCMY;
    const bool rgb = mDeviceSpace == kSigRGB;
    if (!inks && !cmy && !rgb)
        return kCDErrUnsupportedSpace;

    float largestSum = 0.0f;
    for (int32_t i = 0; i < mCount; ++i) {
        LABCol lab;
        if (int16_t err = mLAB_Entry(i, &lab))
            return err;
        const float* d = mEntries[i].device;
        if (inks) {
            // Running sum cut to a whole number after every addition but the last: a patch
            // whose inks each stay below 1 % counts as paper.
            float sum = d[0];
            for (int c = 1; c < inks; ++c) {
                sum += d[c];
                if (c < inks - 1)
                    sum = std::trunc(sum);
            }
            // Inks of 0.4 each give 0.8 cut to 0, then 0.4 cut to 0, then 0.4, which counts as
            // paper; 0.6 and 0.6 give 1.2 cut to 1, which does not. With several paper patches the
            // last one is kept.
            if (std::trunc(sum) == 0.0f)
                w = lab;
            // For ink sets black is the darkest patch by lightness, whatever its ink sum; of
            // equally dark patches the first is kept.
            if (lab.L < k.L) {
                k = lab;
                kDevice = {d[0], d[1], d[2], d[3]};
            }
        } else if (cmy) {
            float sum = std::trunc(std::trunc(d[0] + d[1]) + d[2]);
            if (sum == 0.0f)
                w = lab;
            // For CMY black is the patch with the largest ink sum, not the darkest: 100, 100, 100
            // gives 300 and beats any lighter coverage. Ties keep the first.
            if (sum > largestSum) {
                largestSum = sum;
                k = lab;
                kDevice = {d[0], d[1], d[2], d[3]};
            }
        } else {
            // RGB sets choose by lightness alone. kDevice is not touched and stays all zero, which
            // is RGB black.
            if (lab.L > -1.0f && lab.L > w.L)
                w = lab;
            if (lab.L < 999.0f && lab.L < k.L)
                k = lab;
        }
    }
    XYZCol wx, kx;
    Lab2XYZ(w, &wx);
    Lab2XYZ(k, &kx);
    // The black point is stored on each successful call, even when the caller passes null for
    // every output, as mNormalizeToWhite does.
    mReservedColor[3] = kx.X;
    mReservedColor[4] = kx.Y;
    mReservedColor[5] = kx.Z;
    if (white)
        *white = wx;
    if (black)
        *black = kx;
    if (whiteLab)
        *whiteLab = w;
    if (blackLab)
        *blackLab = k;
    if (blackDevice)
        *blackDevice = kDevice;
    return 0;
}

int16_t CollectData::mNormalizeToWhite(bool averaged)
{
    XYZCol white;
    if (int16_t err = mGetMediaWhiteBlack(&white, nullptr, nullptr, nullptr, nullptr))
        return err;
    const bool xyz = mDeviceSpace == kSigXYZ || mMeasSpace == kSigXYZ;
    const bool lab = mDeviceSpace == kSigLab || mMeasSpace == kSigLab;
    if (!xyz && !lab)
        return kCDErrNoColorimetry;

    // The factors carry the media white to the D50 white point, 96.42, 100, 82.49.
    float sX = 96.42f / white.X, sY = 100.0f / white.Y, sZ = 82.49f / white.Z;
    if (averaged) {
        // Averaging X and Z with the Y factor keeps part of the paper tint. A white with X 80.35
        // and Y 80 has factors 1.2 and 1.25, so X is scaled by 1.225 and ends at about 98.43
        // instead of 96.42.
        sX = (96.42f / white.X + sY) / 2.0f;
        sZ = (sY + 82.49f / white.Z) / 2.0f;
    }
    for (int32_t i = 0; i < mCount; ++i) {
        G_COLOR& e = mEntries[i];
        // Scaling is done in XYZ, so a Lab set is converted first; both forms are rewritten
        // afterwards and agree.
        if (!xyz)
            Lab2XYZ(e.Lab, &e.XYZ);
        e.XYZ.X = std::max(e.XYZ.X * sX, 0.0f);
        e.XYZ.Y = std::max(e.XYZ.Y * sY, 0.0f);
        e.XYZ.Z = std::max(e.XYZ.Z * sZ, 0.0f);
        XYZ2Lab(e.XYZ, &e.Lab);
        if (mHasSpectra) {
            const int n = valueCount(e.spectrum);
            // One factor for all wavelengths keeps the shape of the spectrum and matches the
            // scaling of Y.
            for (int v = 0; v < n; ++v)
                e.spectrum.values[v] *= sY;
        }
    }
    return 0;
}

// Expects entries ordered by rising K, with a patch of CMY all 0 or all 100 first. The tables are
// written after the scan succeeds, so an error leaves the previous levels intact.
int16_t CollectData::mGetKLevels()
{
    if (mCount <= 0) {
        mLevelCount = 1;
        mLevelStart[0] = 0;
        mLevelStart[1] = 0;
        mLevelK[0] = 0.0f;
        mLevelGrid[0] = 0;
        return 0;
    }
    const float* first = mEntries[0].device;
    float paper;
    if (near(first[0], 0) && near(first[1], 0) && near(first[2], 0))
        paper = 0.0f;
    else if (near(first[0], 100) && near(first[1], 100) && near(first[2], 100))
        paper = 100.0f;
    else
        return kCDErrNoPaper;

    int levels = 1;
    int32_t starts[kLevelSlots];
    float ks[kLevelSlots];
    starts[0] = 0;
    ks[0] = first[3];
    for (int32_t i = 1; i < mCount; ++i) {
        // A level begins where K exceeds that of the current level; a lower K does not open one. K
        // values 0, 0, 40, 40, 100 give starts 0, 2, 4 and the end mark 5.
        if (mEntries[i].device[3] > ks[levels - 1]) {
            // The start table keeps one slot for the end mark.
            if (levels >= kLevelSlots - 1)
                return kCDErrTooManyLevels;
            starts[levels] = i;
            ks[levels] = mEntries[i].device[3];
            ++levels;
        }
    }
    std::copy(starts, starts + levels, mLevelStart);
    std::copy(ks, ks + levels, mLevelK);
    mLevelStart[levels] = mCount;
    mLevelCount = static_cast<int16_t>(levels);

    for (int l = 0; l < levels; ++l) {
        const int32_t c = mLevelStart[l];
        G_COLOR& e = mEntries[c];
        int32_t grid = 0;
        for (int j = 0; j < 3; ++j) {
            int32_t run = 0;
            // Counts how long each channel stays at its paper value from the level's start. In a
            // 5-step grid with Y changing fastest the runs are 25, 5 and 1; the smallest above 1
            // is the grid size, 5.
            if (near(e.device[j], paper)) {
                int32_t x = c;
                while (x < mCount && near(mEntries[x].device[j], paper))
                    ++x;
                run = x - c;
            }
            e.axisRuns[j] = run;
            if (run > 1 && (grid == 0 || run < grid))
                grid = run;
        }
        mLevelGrid[l] = static_cast<int16_t>(std::min<int32_t>(grid, INT16_MAX));
        // The last level stores 0 here; its size still follows from mLevelStart, whose end mark is
        // the entry count.
        e.levelSize = (l + 1 < levels) ? mLevelStart[l + 1] - c : 0;
    }
    return 0;
}

int16_t CollectData::mComputeGamut()
{
    if (mCount <= 0)
        return kCDErrEmpty;
    const bool rgb = mDeviceSpace == kSigRGB;
    if (!rgb && mDeviceSpace != kSigCMYK)
        return kCDErrUnsupportedSpace;
    delete[] mGamut;
    mGamut = new (std::nothrow) float[kGamutRows * kGamutColumns];
    if (!mGamut)
        return kCDErrMemory;
    // -1 marks a cell no patch has reached; the gap filling below depends on it.
    std::fill(mGamut, mGamut + kGamutRows * kGamutColumns, -1.0f);

    for (int32_t i = 0; i < mCount; ++i) {
        const float* d = mEntries[i].device;
        RGB16Col c;
        if (rgb) {
            // The factor 257 maps 255 exactly to 65535.
            c = {to16(d[0] * 257.0), to16(d[1] * 257.0), to16(d[2] * 257.0)};
        } else {
            // Black scales down what each ink leaves: C 20 with K 50 gives 80 * 327.675, or 26214,
            // which is 40 % of full scale.
            const double k = (100.0 - d[3]) / 100.0 * 65535.0 / 100.0;
            c = {to16((100.0 - d[0]) * k), to16((100.0 - d[1]) * k), to16((100.0 - d[2]) * k)};
        }
        HLS16Col hls;
        RGB2HSLa(c, &hls);
        const double h = hls.H / 65535.0 * 100.0, l = hls.L / 65535.0 * 100.0, s = hls.S / 65535.0 * 100.0;
        // Rounds to the nearest row of 5 % lightness and column of 2 % hue: lightness 47 goes to
        // row 9 and 48 to row 10. Full scale lands on the last row and column, 20 and 50.
        const int row = static_cast<int>(l * 0.2 + 0.5), column = static_cast<int>(h * 0.5 + 0.5);
        const int cell = row * kGamutColumns + column;
        // Patches falling into the same cell overwrite each other, so the last one in the list
        // sets the saturation.
        if (cell <= kGamutRows * kGamutColumns - 1)
            mGamut[cell] = std::floor(static_cast<float>(s) + 0.5f);
    }

    // Fill the gaps of each row along hue between the cells that were seen.
    for (int r = 0; r < kGamutRows; ++r) {
        float* row = mGamut + r * kGamutColumns;
        int known = -1;
        for (int c = 0; c < kGamutColumns; ++c) {
            if (row[c] < 0)
                continue;
            // Interpolates linearly: 40 in column 10 and 60 in column 14 put 45 in column 11.
            // Cells before the first and after the last seen one stay -1, as hue is not wrapped
            // around.
            if (known >= 0 && c - known > 1) {
                for (int g = known + 1; g < c; ++g)
                    row[g] = row[known] + (row[c] - row[known]) * float(g - known) / float(c - known);
            }
            known = c;
        }
    }
    return 0;
}

int16_t CollectData::mAddBW_ControlPatches(uint32_t period, bool addBlack)
{
    if (mCount <= 0)
        return kCDErrEmpty;
    // A period of 1 would make every position a control patch (and divide by zero below).
    if (period == 1)
        return kCDErrFile;
    const int64_t a = period;
    const int32_t n = mCount;
    // Each stretch of period positions holds period - 1 chart patches, so 6 patches with period 4
    // make room for 6 / 3 = 2 whites, and as many blacks if requested.
    const int32_t e = period == 0 ? 0 : static_cast<int32_t>(n / (a - 1));
    const int64_t grown = int64_t(n) + (addBlack ? 2 * int64_t(e) : e);
    if (grown > INT32_MAX)
        return kCDErrMemory;
    if (int16_t err = mAppend(static_cast<int32_t>(grown)))
        return err;
    if (period == 0)
        return 0;

    // Entries are moved from the back to the front within the same block, so that no entry is
    // overwritten before it has been read.
    int32_t dest = mCount - 1, src = n - 1;
    while (src >= 1 && src < dest) {
        mEntries[dest] = mEntries[src];
        --src;
        if ((dest - 1) % a == 0) {
            G_COLOR& w = mEntries[dest - 1];
            std::memset(w.control, 0, sizeof w.control);
            std::strcpy(w.control, "W");
            for (int c = 0; c < 4; ++c)
                w.device[c] = 0.0f;
            // Control patches receive ideal Lab values, 100 for white and 0 for black, not the
            // measured paper and solid.
            w.Lab = {100.0f, 0.0f, 0.0f};
            dest -= 2;
            if (addBlack) {
                G_COLOR& k = mEntries[dest];
                std::memset(k.control, 0, sizeof k.control);
                std::strcpy(k.control, "K");
                for (int c = 0; c < 4; ++c)
                    k.device[c] = 100.0f;
                k.Lab = {0.0f, 0.0f, 0.0f};
                --dest;
            }
        } else {
            --dest;
        }
    }
    return 0;
}
