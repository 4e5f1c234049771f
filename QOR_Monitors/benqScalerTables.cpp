// BenQ scaler tables: the Realtek and MStar buffer forms, their paged transfers, the
// linearisation of every stage, and the tables built from tone curves, video look-up
// tables and measured greys.
#include "QOR_Monitors/benqScalerTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Profiling/Curves.h"
#include "Profiling/iccTagEncoders.h"
#include "foundation/ApplicationServices.h"

// While this is null, progress reports are dropped. The object pointer below is handed back
// unchanged as the first argument of each call.
BenQLutProgressProc mBENQLutProgressCallback = nullptr;
void* mBENQLutProgressObj = nullptr;

namespace {

// What the buffers of the known scaler families can carry. Outside these the monitor's
// description is refused rather than read or written past a buffer.
constexpr int kRTKSampledPreEntries = 197; // bytes of the packed sampled form, checksum apart
constexpr int kRTKMaxPreEntries = 4096;    // largest sampled-form length accepted
constexpr int kRTKSlowPreBytes = 199;      // the 128-entry form with its checksum
constexpr int kRTKPostEntries = 2200;      // bytes per channel of the Realtek post form
constexpr int kRTK2052PostEntries = 2052;  // bytes per channel of the SW2700 form
constexpr int kRTKPostInput = 1048576;     // entries of the Realtek post-gamma input
constexpr int kMSTMaxEntries = 4096;       // entries per channel of an MStar stage
// Nine coefficients of two bytes each. The MStar matrix transfer uses the same length.
constexpr int kRTKMatrixBytes = 18;

// Stores a value high byte first. The position counts words, not bytes: value 0x1234 at word 3
// puts 0x12 in byte 6 and 0x34 in byte 7. There is no bounds check, so the buffer must already be
// large enough.
void putWord(std::vector<uint8_t>& buffer, size_t word, uint16_t value)
{
    buffer[word * 2] = uint8_t(value >> 8);
    buffer[word * 2 + 1] = uint8_t(value & 0xFF);
}

// The Realtek post-gamma sample positions of one channel (1099 of them, zeros as -1).
const std::vector<int>& rtkPostSamples()
{
    static const std::vector<int> samples = [] {
        // The spacing widens with the level, from 1 through 4, 16, 64 and 256 up to 1024, so the
        // dark end is sampled far more densely than the bright end.
        std::vector<int> s = {0, 1, 2, 3, 4, 8, 12};
        for (int i = 16; i <= 240; i += 16)
            s.push_back(i);
        for (int i = 256; i <= 1984; i += 64)
            s.push_back(i);
        for (int i = 2048; i <= 7936; i += 256)
            s.push_back(i);
        // These eight places stay in the table as zero words, in both the linear and the supplied
        // form. Removing them would shift all later samples.
        for (int i = 0; i < 8; ++i)
            s.push_back(-1);
        for (int i = 8192; i <= 1047552; i += 1024)
            s.push_back(i);
        // One more step of 1024 would give 1048576, one past the last input entry, so the final
        // sample is placed on the last entry itself.
        s.push_back(1048575);
        return s;
    }();
    return samples;
}

// Packs 130 12-bit slots into 195 bytes, two slots per three bytes.
void packSlots(const uint16_t* slots, uint8_t* out)
{
    // For example the slots 0xABC and 0xDEF become the bytes 0xAB, 0xCD and 0xEF. A value above
    // 4095 loses its upper bits in the mask, so callers scale the values down first.
    for (int p = 0; p < 65; ++p) {
        const uint16_t a = slots[2 * p] & 0xFFF;
        const uint16_t b = slots[2 * p + 1] & 0xFFF;
        out[3 * p] = uint8_t(a >> 4);
        out[3 * p + 1] = uint8_t(((a & 0xF) << 4) | (b >> 8));
        out[3 * p + 2] = uint8_t(b & 0xFF);
    }
}

int roundMatrix(float v, float scale)
{
    // The cast cuts toward zero, so adding or subtracting almost a half rounds to the nearest step
    // evenly on both sides: 1.6 gives 2 and -1.6 gives -2. An exact half goes toward zero, 2.5
    // gives 2.
    if (v > 0)
        return int(v * scale + 0.4999f);
    if (v < 0)
        return int(v * scale - 0.4999f);
    return 0;
}

} // namespace

// Adds the bytes modulo 65536 and inverts the sum. The bytes 1, 2 and 3 add up to 6 and give
// 0xFFF9; no data gives 0xFFFF. Callers store the result high byte first, behind the data it
// covers.
uint16_t benqChecksum(const uint8_t* data, size_t length)
{
    uint16_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum = uint16_t(sum + data[i]);
    return uint16_t(~sum);
}

// ---- base

std::unique_ptr<BenQScaler> BenQScaler::make(int type, const BenQLUTInfo& info)
{
    std::unique_ptr<BenQScaler> s;
    switch (type) {
    case BenQDNA::RTK: s = std::make_unique<RTKScaler>(); break;
    case BenQDNA::SW2700_RTK: s = std::make_unique<SW2700_RTKScaler>(); break;
    case BenQDNA::SW271_RTK: s = std::make_unique<SW271_RTKScaler>(); break;
    case BenQDNA::SW240_RTK: s = std::make_unique<SW240_RTKScaler>(); break;
    case BenQDNA::SW320_RTK: s = std::make_unique<SW320_RTKScaler>(); break;
    case BenQDNA::P3200_MST: s = std::make_unique<P3200_MSTScaler>(); break;
    case BenQDNA::SW270C_MST: s = std::make_unique<SW270C_MSTScaler>(); break;
    // The plain MStar scaler serves type MST and also every value that has no case of its own.
    default: s = std::make_unique<MSTScaler>(); break;
    }
    // The description is assigned after construction, so a scaler's constructor cannot rely on it.
    s->lutInfo = info;
    return s;
}

BenQScaler::BenQScaler() = default;
BenQScaler::~BenQScaler() = default;

void BenQScaler::progress(int done, int total)
{
    if (mBENQLutProgressCallback)
        mBENQLutProgressCallback(mBENQLutProgressObj, done, total);
}

// Sends one page and, if that fails, sends it once more straight away. The callable may therefore
// run twice and must produce the same page each time. A page that needed the second try is
// followed by 400 ms of waiting instead of 100, and a second failure makes the caller abandon its
// transfer.
template <typename Send>
bool BenQScaler::sendPage(const char* retryText, Send send)
{
    if (send()) {
        monitorWait(100);
        return true;
    }
    mLog.printf("%s", retryText);
    if (!send())
        return false;
    monitorWait(100);
    monitorWait(300);
    return true;
}

void BenQScaler::addDelayIfSlowodel(long milliseconds)
{
    // The extra time applies only to scalers whose slowModel() is true; for the others the call
    // costs nothing.
    if (slowModel())
        monitorWait(milliseconds);
}

void BenQScaler::waitAfterPreGamma()
{
    monitorWait(2000);
    addDelayIfSlowodel(2000);
}

void BenQScaler::waitAfterPostGamma()
{
    monitorWait(9000);
    addDelayIfSlowodel(2000);
}

void BenQScaler::waitAfterCalibMatrix()
{
    monitorWait(6000);
    monitorWait(2000);
    addDelayIfSlowodel(2000);
}

// Lets the monitor load its own linear tables, so no table data is transferred. Failures are
// logged by benqDNACall and do not stop the sequence, so the result is true in every case and says
// nothing about the single steps.
bool BenQScaler::linearizeFast()
{
    cancelRequested = false;
    benqSdk& sdk = benqSdk::shared();
    // calibrationMode counts from 1 as in BenQDNA::setCalibrationMode, while the SDK index starts
    // at 0.
    const int mode = calibrationMode - 1;
    ApplicationServices::appendLog("BenQ.log", "SetLinearPreGammaLUT\n");
    benqDNACall("SetLinearPreGammaLUT", sdk.SetLinearPreGammaLUT(mode));
    monitorWait(1000);
    ApplicationServices::appendLog("BenQ.log", "SetLinearPostGammaLUT\n");
    benqDNACall("SetLinearPostGammaLUT", sdk.SetLinearPostGammaLUT(mode));
    monitorWait(1500);
    ApplicationServices::appendLog("BenQ.log", "SetLinearCalibModeMatrix\n");
    benqDNACall("SetLinearCalibModeMatrix", sdk.SetLinearCalibModeMatrix(mode));
    monitorWait(3000);
    benqDNACall("SetLinear3DGammaLUT", sdk.SetLinear3DGammaLUT(mode));
    monitorWait(300);
    return true;
}

bool BenQScaler::linearizeSlow()
{
    cancelRequested = false;
    // A null table asks each stage for its linear form. The three results are held in variables
    // and combined at the end, so a failed stage does not keep the following ones from being sent.
    const bool post = sendPostGammaLUT(nullptr);
    const bool matrix = sendCalibMatrix(nullptr);
    const bool pre = sendPreGammaLUT(nullptr);
    return post && matrix && pre;
}

std::vector<uint16_t> BenQScaler::scaleLUT(std::vector<uint16_t> table, int channels, int inEntries, int outEntries,
                                           int inMax, int outMax)
{
    if (outEntries == inEntries)
        return table;
    // Channels lie one after the other, each outEntries long. If the input is unusable or shorter
    // than channels times inEntries, the caller gets this table of zeros in the requested size.
    std::vector<uint16_t> out(size_t(channels) * size_t(std::max(outEntries, 0)), 0);
    if (inEntries <= 0 || outEntries <= 0 || inMax <= 0 || table.size() < size_t(channels) * size_t(inEntries))
        return out;
    for (int c = 0; c < channels; ++c) {
        const uint16_t* in = table.data() + size_t(c) * size_t(inEntries);
        uint16_t* o = out.data() + size_t(c) * size_t(outEntries);
        for (int j = 0; j < outEntries; ++j) {
            // Maps output entry j to a fractional input position and interpolates between its
            // neighbours. With the input {0, 65535}, three output entries and outMax 16383, entry
            // 1 lies at 0.5, interpolates to 32767.5 and is stored as 8191. A single output entry
            // takes position 0, which avoids dividing by zero.
            const float p = outEntries > 1 ? float(j) / float(outEntries - 1) * float(inEntries - 1) : 0.0f;
            const int k = std::min(int(p), inEntries - 1);
            const float a = in[k];
            // The last input entry has no right neighbour; using it for both ends keeps the read
            // inside this channel.
            const float b = p >= float(inEntries - 1) ? a : float(in[k + 1]);
            const float v = ((b - a) * (p - float(k)) + a) * float(outMax) / float(inMax);
            o[j] = uint16_t(std::clamp(int(v), 0, 65535));
        }
    }
    return out;
}

std::vector<uint16_t> BenQScaler::makeLUTFromVideoLUT(const VideoLUT& lut)
{
    std::vector<uint16_t> out;
    // Missing data, a size of zero or less, or a width other than one or two bytes gives an empty
    // result, which sendVideoLUTPostGamma treats as failure.
    if (!lut.data || lut.channels <= 0 || lut.entries <= 0 || (lut.bytesPerEntry != 1 && lut.bytesPerEntry != 2))
        return out;
    out.resize(size_t(lut.channels) * size_t(lut.entries));
    // Eight-bit entries are widened but not rescaled: 255 stays 255. The caller must pass the
    // matching input maximum when it scales the table. The source array has to hold channels times
    // entries values, which cannot be checked here.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = lut.bytesPerEntry == 2 ? static_cast<const uint16_t*>(lut.data)[i]
                                        : static_cast<const uint8_t*>(lut.data)[i];
    return out;
}

bool BenQScaler::sendVideoLUTPostGamma(const VideoLUT* lut)
{
    if (!lut)
        return false;
    std::vector<uint16_t> table = makeLUTFromVideoLUT(*lut);
    if (table.empty())
        return false;
    int in = 0, out = 0, maxValue = 0, channels = 0;
    getPostGammaSpecs(in, out, maxValue, channels);
    logz log("sendVideoLUTPostGamma");
    log.printf("post-gamma-specs: %d, %d, %d, %d\n", in, out, maxValue, channels);
    // A table of fewer channels repeats its last one.
    if (lut->channels < channels) {
        const size_t e = size_t(lut->entries);
        // The last channel is copied out before the loop, because a vector may not insert a range
        // of its own elements. A single channel of 256 entries grows to 768 for a three-channel
        // stage.
        const std::vector<uint16_t> last(table.end() - long(e), table.end());
        for (int c = lut->channels; c < channels; ++c)
            table.insert(table.end(), last.begin(), last.end());
    }
    // This cuts surplus channels: of a four-channel table the first three remain.
    table.resize(size_t(channels) * size_t(lut->entries));
    // The input range follows from the width of the entries, not from the largest value found in
    // them.
    const int lutMax = lut->bytesPerEntry == 2 ? 65535 : 255;
    const std::vector<uint16_t> scaled = scaleLUT(std::move(table), channels, lut->entries, out, lutMax, maxValue);
    return sendPostGammaLUT(scaled.data());
}

// Builds one curve, repeats it for each channel in the stage's own size and sends it.
// contrastFactor raises the dark end: with 0.1 and a maximum of 65535 the curve runs from about
// 6553 up to 65535.
bool BenQScaler::sendGammaCurvePreGamma(float gamma, float contrastFactor)
{
    mLog.printfBlue("BenQScaler::sendGammaCurvePreGamma gamma=%f, contrastFactor=%f\n", gamma, contrastFactor);
    int entries = 0, maxValue = 0, channels = 0;
    getPreGammaSpecs(entries, maxValue, channels);
    // An MStar scaler whose description was never read reports zero entries and stops here.
    if (entries <= 0 || channels <= 0)
        return false;
    // A gamma of exactly 0 stands for the native gamma of the model.
    if (gamma == 0.0f)
        gamma = getNativeGammaAproximation();
    const float offset = contrastFactor * float(maxValue);
    const float range = float(maxValue) - offset;
    // A gamma of 2.222 selects the sRGB curve instead of a power function. It is tested as a
    // narrow window because a float does not hold 2.222 exactly; 2.2 still takes the power
    // function.
    const bool srgb = gamma >= 2.2219f && gamma < 2.2221f;
    std::vector<uint16_t> table(size_t(channels) * size_t(entries));
    for (int c = 0; c < channels; ++c)
        for (int j = 0; j < entries; ++j) {
            // Positions run from 1/entries to exactly 1, so the first entry is slightly above zero
            // and the last reaches the full maximum.
            const float x = float(j + 1) / float(entries);
            float y;
            if (srgb)
                y = x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
            else
                y = std::pow(x, gamma);
            table[size_t(c) * size_t(entries) + size_t(j)] = uint16_t(std::clamp(int(y * range + offset), 0, 65535));
        }
    return sendPreGammaLUT(table.data());
}

// Turns measured greys into a table that undoes the tone curve. Element 0 of a grey is the input
// level, elements 1 to 3 are the three channels. For each channel the points are normalised, the
// curve is inverted and smoothed, and the inverse is stretched to the requested number of entries
// and scaled by the channel's end value.
std::vector<uint16_t> BenQScaler::createDeGammaLUT(const std::vector<BenQGrey>& greys, int redEnd, int greenEnd,
                                                   int blueEnd, int entries, int maxValue)
{
    logz log("createDeGammaLUT");
    log.printf("creating de-Gamma LUT\n");
    // The curves are computed on a coarser grid than the result: 4096 entries give n = 1024 steps
    // and 1025 points. Fewer than 4 entries give n = 0, and the table is then returned filled with
    // zeros.
    const int n = entries < 16385 ? entries / 4 : entries / 6400;
    const int points = n + 1;
    std::vector<uint16_t> table(3 * size_t(std::max(entries, 0)), 0);
    if (greys.empty() || n < 1 || maxValue <= 0)
        return table;
    // Greys beyond the capacity of Curves are ignored.
    const size_t count = std::min<size_t>(greys.size(), Curves::kMaxPoints);
    float largestX = 0, largestY[3] = {0, 0, 0};
    for (size_t i = 0; i < count; ++i) {
        largestX = std::max(largestX, greys[i][0]);
        // The first grey counts as black whatever was measured, and negative readings count as 0.
        // The points below are built by the same rule, so the maxima and the points agree.
        for (int c = 0; c < 3; ++c)
            largestY[c] = std::max(largestY[c], i == 0 ? 0.0f : std::max(greys[i][size_t(c) + 1], 0.0f));
    }
    const float ends[3] = {float(redEnd), float(greenEnd), float(blueEnd)};
    float scale[3];
    // An end value of 65535 or more leaves the channel unscaled, a smaller one lowers it in
    // proportion: 32768 gives about 0.5. The factor cannot raise a channel above its curve.
    for (int c = 0; c < 3; ++c)
        scale[c] = std::min(1.0f, ends[c] / 65535.0f);
    log.printf("MODIFIED scale=%f: scaleyr=%f,scaleyg=%f,scaleyb=%f\n", 1.0, scale[0], scale[1], scale[2]);

    for (int c = 0; c < 3; ++c) {
        int16_t err = 0;
        Curves forward(0, -1.0f, points, maxValue, &err);
        Curves inverse(0, -1.0f, points, maxValue, &err);
        forward.mNumPoints = int16_t(count);
        forward.mInMin = 0;
        forward.mInMax = float(maxValue);
        forward.mOutMin = 0;
        forward.mOutMax = float(maxValue);
        forward.mOutScaleMin = 0;
        forward.mOutScaleMax = 100;
        for (size_t i = 0; i < count; ++i) {
            // Input is spread over 0 to maxValue and output over 0 to 100. With a maxValue of
            // 16383, a grey at half the largest input and half the largest output becomes the
            // point (8191.5, 50). A largest value of 0 gives zeros instead of a division by zero.
            const float x = largestX > 0 ? greys[i][0] / largestX * float(maxValue) : 0.0f;
            float y = i == 0 ? 0.0f : std::max(greys[i][size_t(c) + 1], 0.0f);
            y = largestY[c] > 0 ? y / largestY[c] * float(maxValue) : 0.0f;
            forward.mPointX[i] = x;
            forward.mPointY[i] = y * 100.0f / float(maxValue);
        }
        // The inverse curve gets no points of its own in this method, so this call has to come
        // before its mCompute().
        InvertCurves(&forward, &inverse, 1);
        forward.mCompute();
        inverse.mCompute();
        for (Curves* curve : {&forward, &inverse}) {
            if (!curve->mTable)
                continue;
            float* t = curve->mTable;
            // Pins the start of the curve: entry 0 becomes exactly 0, and a negative value among
            // the next four is raised to 0.
            for (int i = 0; i < std::min(5, points); ++i) {
                if (i == 0)
                    t[i] = 0;
                else if (t[i] < 0) {
                    log.printf(curve == &forward ? "****curve at %d[%d] was %f, now set to zero\n"
                                                 : "****inverse curve at %d[%d] was %f, now set to zero\n",
                               i, c, double(t[i]));
                    t[i] = 0;
                }
            }
            // Each step replaces an entry by half of itself plus a quarter of each neighbour: 18
            // between 10 and 20 becomes 16.5. It works in place, the three passes touching odd,
            // even and again odd positions, and both ends of the curve keep their values.
            for (int start = 0; start < 3; ++start)
                for (int k = start; k < n - 3; k += 2)
                    t[k + 1] = ((t[k] + t[k + 2]) / 2 + t[k + 1]) / 2;
        }
        const float* inv = inverse.mTable;
        // Without a computed table the channel keeps the zeros it was created with.
        if (!inv)
            continue;
        uint16_t* out = table.data() + size_t(c) * size_t(entries);
        if (n < entries) {
            // q is the number of output entries per curve step. With 4096 entries and n = 1024 it
            // is 4, so entry 5 falls in step 1 and takes a quarter of the way from inv[1] to
            // inv[2].
            const float q = float(entries) / float(n);
            for (int j = 0; j < entries; ++j) {
                const int w = std::min(int(float(j) / q), n);
                float v;
                if (w + 1 >= n + 1 || w + 1 == n)
                    v = inv[w];
                else {
                    const float f = (float(j) - float(w) * q) / q;
                    v = inv[w] + (inv[w + 1] - inv[w]) * f;
                }
                out[j] = uint16_t(std::clamp(int(v * scale[c] + 0.49f), 0, 65535));
            }
        } else {
            for (int j = 0; j < entries; ++j)
                out[j] = uint16_t(std::clamp(int(inv[std::min(j, n)] * scale[c] + 0.49f), 0, 65535));
        }
    }
    return table;
}

bool BenQScaler::setDeGammaPostGammaLUT(const std::vector<BenQGrey>& greys, int redEnd, int greenEnd, int blueEnd)
{
    int in = 0, out = 0, maxValue = 0, channels = 0;
    getPostGammaSpecs(in, out, maxValue, channels);
    if (greys.empty()) {
        mLog.printf("No Gamma curve to deGamma\n");
        return false;
    }
    // The de-gamma table has three channels whatever the stage reports, so a scaler used here must
    // report three as well, as the Realtek and MStar ones do.
    std::vector<uint16_t> table = createDeGammaLUT(greys, redEnd, greenEnd, blueEnd, in, maxValue);
    // Input and output maximum are the same, so this changes the number of entries and not the
    // levels. On the Realtek form 2200 entries grow to 1048576 per channel; where both counts
    // agree the table passes through unchanged.
    table = scaleLUT(std::move(table), channels, in, out, maxValue, maxValue);
    return sendPostGammaLUT(table.data());
}

// ---- Realtek

void RTKScaler::getPreGammaSpecs(int& entries, int& maxValue, int& channels)
{
    // The size a caller's table must have, not the size sent: preparePreGammaLUT reads entries up
    // to 4095 and has no way to check the length.
    entries = 4096;
    maxValue = 65535;
    channels = 1;
}

void RTKScaler::getPostGammaSpecs(int& entriesIn, int& entriesOut, int& maxValue, int& channels)
{
    // The input count is the monitor's reported number, while the output count is the length
    // preparePostGammaLUT indexes. A supplied table must hold three channels of 1048576 entries
    // each.
    entriesIn = lutInfo.postEntries();
    entriesOut = kRTKPostInput;
    maxValue = 16383;
    channels = 3;
}

std::array<int32_t, 9> RTKScaler::formatMatrixData(const tMat3x3& m)
{
    std::array<int32_t, 9> out{};
    for (int i = 0; i < 9; ++i) {
        float v = m.m[i];
        // Diagonal coefficients (0, 4 and 8) are kept as their difference from 1. The identity
        // matrix therefore becomes nine zeros, which is what prepareCalibMatrix fills in when it
        // gets no matrix.
        if (i % 4 == 0)
            v -= 1.0f;
        int q = roundMatrix(v, 1024.0f);
        // Thirteen-bit two's complement. A negative value that rounds to 0 stays 0: taken
        // as 4096 it would set the sign bit alone, the largest negative coefficient.
        if (q < 0)
            q += 4096;
        // Splits the number: the part above its lowest three bits goes to the bottom of the word
        // and those three bits to the top. A coefficient of 0.01 rounds to 10, which splits into 1
        // and 2 and is stored as 1 + 2 * 8192 = 16385.
        out[size_t(i)] = ((q >> 3) & 0x3FF) | ((q & 7) << 13);
    }
    return out;
}

bool RTKScaler::preparePreGammaLUT(const uint16_t* table)
{
    const int e = lutInfo.preEntries();
    // The lower bound makes room for the 195 packed bytes and the two range markers; the upper one
    // limits what a wrong description can ask for.
    if (e < kRTKSampledPreEntries || e > kRTKMaxPreEntries) {
        mLog.printfRed("pre-gamma entries %d do not fit the sampled form\n", e);
        return false;
    }
    std::vector<uint16_t> input(4096);
    for (int i = 0; i < 4096; ++i)
        input[size_t(i)] = table ? table[i] : uint16_t(int(double(i) / 4095.0 * 65535.0));
    uint16_t slots[130] = {};
    int counter = -1, low = 0, mid = 0;
    for (int s = 0; s < 128; ++s) {
        // Takes every 32nd entry, from 0 to 4064. The last entry, 4095, is added after the loop as
        // slot 128, so the end of the curve is not lost.
        const uint16_t v = input[size_t(s) * 32];
        // A slot holds 12 bits, so larger values are divided by 4 or 16: both 10000 and 40000 are
        // stored as 2500. low and mid record the last slot of the first two ranges and so tell
        // them apart, which works only for a rising table. The linear table gives low = 7 and mid
        // = 31.
        if (v <= 4095) {
            slots[s] = v;
            low = ++counter;
        } else if (v <= 16383) {
            slots[s] = uint16_t(v / 4);
            mid = ++counter;
        } else {
            slots[s] = uint16_t(v / 16);
        }
    }
    slots[128] = uint16_t(input[4095] / 16);
    slots[129] = 0;
    std::vector<uint8_t> buffer(size_t(e) + 2, 0);
    packSlots(slots, buffer.data());
    buffer[195] = uint8_t(low & 0xFF);
    buffer[196] = uint8_t(mid & 0xFF);
    // The sum covers all e bytes, including the zeros between the markers and the end when e is
    // larger than 197.
    const uint16_t sum = benqChecksum(buffer.data(), size_t(e));
    buffer[size_t(e)] = uint8_t(sum >> 8);
    buffer[size_t(e) + 1] = uint8_t(sum & 0xFF);
    storePreData(buffer.data(), buffer.size());
    return true;
}

bool RTKScaler::preparePostGammaLUT(const uint16_t* table)
{
    mLog.printf("RTKScaler:preparePostGammaLUT\n");
    // The layout below is fixed at 1100 words per channel, so only a reported size of exactly 2200
    // bytes is accepted. Three channels and the checksum make the 6602 bytes of the buffer.
    if (lutInfo.postEntries() != kRTKPostEntries) {
        mLog.printfRed("post-gamma entries %d do not fit the Realtek form\n", lutInfo.postEntries());
        return false;
    }
    const std::vector<int>& samples = rtkPostSamples();
    std::vector<uint8_t> buffer(6602, 0);
    for (int c = 0; c < 3; ++c)
        for (size_t w = 0; w < samples.size(); ++w) {
            // There are 1099 samples for 1100 words, so the last word of each channel stays 0.
            const int at = samples[w];
            uint16_t v = 0;
            if (at >= 0)
                v = table ? table[size_t(c) * kRTKPostInput + size_t(at)]
                          : uint16_t(int(double(at) / 1048575.0 * 16383.0));
            putWord(buffer, size_t(c) * 1100 + w, v);
        }
    // Word 3300 starts at byte 6600, directly behind the three channels the sum covers.
    putWord(buffer, 3300, benqChecksum(buffer.data(), 6600));
    storePostData(buffer.data(), buffer.size());
    return true;
}

bool RTKScaler::prepareCalibMatrix(const uint8_t* matrix)
{
    mLog.printf("RTKScaler::prepareCalibMatrix(%p)\n", static_cast<const void*>(matrix));
    // All zeros is the identity here, since formatMatrixData stores the diagonal as a difference
    // from 1. A supplied matrix must be at least 18 bytes long.
    uint8_t bytes[kRTKMatrixBytes] = {};
    if (matrix)
        std::memcpy(bytes, matrix, sizeof bytes);
    storeMatrixData(bytes, sizeof bytes);
    return true;
}

bool RTKScaler::writePreGammaBuffer()
{
    mLog.printf("RTKScaler::writePreGammaBuffer(%p)\n", static_cast<const void*>(mPre.data()));
    // Called without a prepared buffer, the writer falls back to the linear table.
    if (mPre.empty() && !preparePreGammaLUT(nullptr))
        return false;
    const int page = lutInfo.prePage();
    if (page <= 0)
        return false;
    const size_t total = size_t(lutInfo.preEntries()) + 2;
    if (total > mPre.size())
        return false;
    // Rounds up so that a partial page is sent too: 199 bytes in pages of 64 would need 4 pages.
    const int pages = int((total + size_t(page) - 1) / size_t(page));
    std::vector<uint8_t> bytes(static_cast<size_t>(page));
    for (int k = 0; k < pages; ++k) {
        progress(k, pages);
        for (int i = 0; i < page; ++i) {
            // A cancel request leaves the loop before the current page is sent. Pages already sent
            // stay in the monitor, which then holds part of the new table.
            if (cancelRequested)
                return false;
            const size_t at = size_t(k) * size_t(page) + size_t(i);
            // Bytes past the stage's data go out as zeros.
            bytes[size_t(i)] = at < total ? mPre[at] : 0;
        }
        if (!sendPage("writePreGammaBuffer trying again\n", [&] {
                return benqDNACall("SetCalibModePreGammaLUT",
                                   benqSdk::shared().SetCalibModePreGammaLUT(k, 0, bytes.data(), uint32_t(page)));
            }))
            return false;
    }
    // Reports completion before the long wait and sets the display back to zero after it.
    progress(1, 1);
    waitAfterPreGamma();
    progress(0, 1);
    return true;
}

bool RTKScaler::writePostGammaBuffer()
{
    mLog.printf("RTKScaler::writePostGammaBuffer(%p)\n", static_cast<const void*>(mPost.data()));
    mLog.printf("go\n");
    if (mPost.empty() && !preparePostGammaLUT(nullptr))
        return false;
    const int b = lutInfo.postEntries();
    const int page = lutInfo.postPage();
    if (page <= 0 || b <= 0 || mPost.size() < size_t(3 * b) + 2)
        return false;
    const size_t data = size_t(3 * b);
    const int pages = b / page + ((3 * b) % page ? 1 : 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(page));
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < pages; ++k) {
            if (cancelRequested)
                return false;
            if (k % 4 == 0)
                progress(c * pages + k, 3 * pages);
            for (int i = 0; i < page; ++i) {
                // Each channel starts again at c * b, so its last page may run on into the first
                // bytes of the next channel. Behind the third channel zeros are sent; the checksum
                // is left out here and follows in a page of its own.
                const size_t at = size_t(c) * size_t(b) + size_t(k) * size_t(page) + size_t(i);
                bytes[size_t(i)] = at < data ? mPost[at] : 0;
            }
            if (!sendPage("writePostGammaBuffer trying again\n", [&] {
                    return benqDNACall("SetCalibModePostGammaLUT",
                                       benqSdk::shared().SetCalibModePostGammaLUT(k, c, bytes.data(), uint32_t(page)));
                }))
                return false;
        }
        if (c == 2) {
            // After the third channel the checksum goes out alone, at the start of one extra page
            // numbered directly after the data pages. Its outcome is logged but does not change
            // the result.
            std::fill(bytes.begin(), bytes.end(), 0);
            bytes[0] = mPost[data];
            if (page > 1)
                bytes[1] = mPost[data + 1];
            benqDNACall("SetCalibModePostGammaLUT",
                        benqSdk::shared().SetCalibModePostGammaLUT(pages, 2, bytes.data(), uint32_t(page)));
            monitorWait(100);
        }
        mLog.printf("channel wait\n");
        // The monitor gets six seconds after each channel, on top of the wait at the end.
        monitorWait(6000);
    }
    progress(1, 1);
    mLog.printf("wait\n");
    waitAfterPostGamma();
    mLog.printf("free\n");
    mLog.printf("progress\n");
    progress(0, 1);
    mLog.printf("done\n");
    return true;
}

bool RTKScaler::writeCalibMatrixBuffer()
{
    mLog.printf("RTKScaler::writeCalibMatrixBuffer(%p)\n", static_cast<const void*>(mMatrix.data()));
    // A matrix buffer that is missing or has another length is replaced by the identity.
    if (mMatrix.size() != kRTKMatrixBytes)
        prepareCalibMatrix(nullptr);
    benqSdk& sdk = benqSdk::shared();
    if (!benqDNACall("SetCalibModeMatrix", sdk.SetCalibModeMatrix(mMatrix.data(), kRTKMatrixBytes))) {
        monitorWait(500);
        mLog.printf("retrying SetCalibModeMatrix...\n");
        benqDNACall("SetCalibModeMatrix", sdk.SetCalibModeMatrix(mMatrix.data(), kRTKMatrixBytes));
    }
    // Cancelling at this point leaves the matrix sent but skips the call that stores it in the
    // EEPROM. It is also the one way this method returns false, as failed SDK calls are retried
    // once and then only logged.
    if (cancelRequested)
        return false;
    monitorWait(2500);
    if (!benqDNACall("SetCalibModeToEEPROM", sdk.SetCalibModeToEEPROM())) {
        monitorWait(500);
        mLog.printf("retrying SetCalibModeToEEPROM...\n");
        benqDNACall("SetCalibModeToEEPROM", sdk.SetCalibModeToEEPROM());
    }
    monitorWait(2500);
    waitAfterCalibMatrix();
    return true;
}

bool RTKScaler::sendPreGammaLUT(const uint16_t* table)
{
    mLog.printf("RTKScaler::sendPreGammaLUT(%p)\n", static_cast<const void*>(table));
    // A refused table ends here, before anything reaches the monitor.
    return preparePreGammaLUT(table) && writePreGammaBuffer();
}

bool RTKScaler::sendPostGammaLUT(const uint16_t* table)
{
    mLog.printf("RTKScaler::sendPostGammaLUT(%p)\n", static_cast<const void*>(table));
    return preparePostGammaLUT(table) && writePostGammaBuffer();
}

bool RTKScaler::sendCalibMatrix(const uint8_t* matrix)
{
    mLog.printf("RTKScaler::sendCalibMatrix(%p)\n", static_cast<const void*>(matrix));
    return prepareCalibMatrix(matrix) && writeCalibMatrixBuffer();
}

bool RTKScaler::linearizeSlow()
{
    cancelRequested = false;
    // All three buffers are built before the first transfer, so a description that does not fit is
    // refused while the monitor still has its old tables.
    if (!preparePreGammaLUT(nullptr) || !prepareCalibMatrix(nullptr) || !preparePostGammaLUT(nullptr))
        return false;
    bool ok = writePostGammaBuffer();
    // A cancel ends the sequence and clears the flag. A plain write failure does not end it: the
    // next stages are still sent and the final result is false.
    if (cancelRequested) {
        cancelRequested = false;
        return false;
    }
    // The write stands left of ok on purpose of evaluation: with the operands swapped, an earlier
    // failure would skip this stage.
    ok = writeCalibMatrixBuffer() && ok;
    if (cancelRequested) {
        cancelRequested = false;
        return false;
    }
    ok = writePreGammaBuffer() && ok;
    if (cancelRequested) {
        cancelRequested = false;
        return false;
    }
    return ok;
}

// ---- Realtek 128-entry pre-gamma

void RTKScaler_Slow::getPreGammaSpecs(int& entries, int& maxValue, int& channels)
{
    // As with the larger form, this is the number of entries preparePreGammaLUT reads from a
    // supplied table.
    entries = 128;
    maxValue = 65535;
    channels = 1;
}

bool RTKScaler_Slow::preparePreGammaLUT(const uint16_t* table)
{
    mLog.printf("RTKScaler_Slow:preparePreGammaLUT\n");
    uint16_t input[128];
    for (int i = 0; i < 128; ++i)
        input[i] = table ? table[i] : uint16_t(int(double(i) / 127.0 * 65535.0));
    uint16_t slots[130] = {};
    slots[0] = input[0];
    int low = 0, mid = 0;
    for (int i = 0; i < 128; ++i) {
        const uint16_t v = input[i];
        // The values sit one slot higher than their index, with the first one repeated in slot 0.
        // The limits differ from RTKScaler: 4095 itself is already divided by 4.
        slots[i + 1] = v < 4095 ? v : (v < 16383 ? uint16_t(v / 4) : uint16_t(v / 16));
        // These are counts, not positions, and mid includes the values counted in low. The linear
        // table gives low = 8 and mid = 32, where the sampled form of RTKScaler has 7 and 31.
        low += v < 4095;
        mid += v < 16383;
    }
    slots[129] = 0;
    uint8_t buffer[kRTKSlowPreBytes] = {};
    packSlots(slots, buffer);
    buffer[195] = uint8_t(low);
    buffer[196] = uint8_t(mid);
    // This form has a fixed size, 197 bytes and the checksum; the number of entries the monitor
    // reports is not used.
    const uint16_t sum = benqChecksum(buffer, 197);
    buffer[197] = uint8_t(sum >> 8);
    buffer[198] = uint8_t(sum & 0xFF);
    storePreData(buffer, sizeof buffer);
    return true;
}

bool RTKScaler_Slow::writePreGammaBuffer()
{
    mLog.printf("RTKScaler::writePreGammaBuffer(%p)\n", static_cast<const void*>(mPre.data()));
    if (mPre.size() != kRTKSlowPreBytes)
        preparePreGammaLUT(nullptr);
    const int page = lutInfo.prePage();
    if (page <= 0)
        return false;
    const int pages = (kRTKSlowPreBytes + page - 1) / page;
    std::vector<uint8_t> bytes(static_cast<size_t>(page));
    for (int k = 0; k < pages; ++k) {
        progress(k, pages);
        std::fill(bytes.begin(), bytes.end(), 0);
        // The last page is sent with its real length instead of being padded: with pages of 64
        // bytes the sizes are 64, 64, 64 and 7. This also keeps the copy below inside the 199-byte
        // buffer.
        const int size = std::min(page, kRTKSlowPreBytes - k * page);
        std::memcpy(bytes.data(), mPre.data() + size_t(k) * size_t(page), size_t(size));
        mLog.printf("page=%d size=%d\n", k, size);
        if (!sendPage("writePreGammaBuffer trying again\n", [&] {
                return benqDNACall("SetCalibModePreGammaLUT",
                                   benqSdk::shared().SetCalibModePreGammaLUT(k, 0, bytes.data(), uint32_t(size)));
            }))
            return false;
    }
    progress(1, 1);
    waitAfterPreGamma();
    progress(0, 1);
    return true;
}

// ---- SW2700

void SW2700_RTKScaler::getPostGammaSpecs(int& entriesIn, int& entriesOut, int& maxValue, int& channels)
{
    // Monitors that report 2052 bytes per channel take 1024 values directly, the others use the
    // sampled Realtek form. preparePostGammaLUT makes the same test, and the two must stay in step
    // or a table of the wrong length is read.
    if (lutInfo.postEntries() == kRTK2052PostEntries) {
        entriesIn = entriesOut = 1024;
        maxValue = 16383;
        channels = 3;
        return;
    }
    RTKScaler::getPostGammaSpecs(entriesIn, entriesOut, maxValue, channels);
}

bool SW2700_RTKScaler::preparePostGammaLUT(const uint16_t* table)
{
    if (lutInfo.postEntries() == kRTK2052PostEntries)
        return preparePostGammaLUT_2052(table);
    return RTKScaler::preparePostGammaLUT(table);
}

bool SW2700_RTKScaler::preparePostGammaLUT_2052(const uint16_t* table)
{
    mLog.printf("SW2700_RTKScaler:preparePostGammaLUT\n");
    // Three channels of 1026 words and one checksum word make 3079 words, or 6158 bytes. This
    // equals three times 2052 plus 2, the size writePostGammaBuffer checks for.
    std::vector<uint8_t> buffer(3079 * 2, 0);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 1024; ++i) {
            const uint16_t v =
                table ? table[size_t(c) * 1024 + size_t(i)] : uint16_t(int(double(i) / 1023.0 * 16383.0));
            // Each channel's 1024 values have one zero word before and one after them, so the
            // second channel starts at word 1026 and its first value is word 1027.
            putWord(buffer, size_t(c) * 1026 + 1 + size_t(i), v);
        }
    putWord(buffer, 3078, benqChecksum(buffer.data(), 6156));
    storePostData(buffer.data(), buffer.size());
    return true;
}

// ---- MStar

void MSTScaler::getPreGammaSpecs(int& entries, int& maxValue, int& channels)
{
    // Size and range come from the monitor's description, so they are 0 until it has been read.
    entries = lutInfo.preEntries();
    maxValue = BenQLUTInfo::maxValue(lutInfo.preBits());
    channels = 3;
}

void MSTScaler::getPostGammaSpecs(int& entriesIn, int& entriesOut, int& maxValue, int& channels)
{
    // Both counts are the same, as MStar stages take every entry and not a sampled selection.
    entriesIn = entriesOut = lutInfo.postEntries();
    maxValue = BenQLUTInfo::maxValue(lutInfo.postBits());
    channels = 3;
}

std::array<int32_t, 9> MSTScaler::formatMatrixData(const tMat3x3& m)
{
    std::array<int32_t, 9> out{};
    for (int i = 0; i < 9; ++i) {
        const float v = m.m[i];
        int q = roundMatrix(v, 1024.0f);
        // Negative coefficients are stored as 8192 plus the value: -0.25 becomes -256 and then
        // 7936.
        if (v < 0)
            q += 8192;
        // A tiny negative value such as -0.0001 rounds to 0 and would become 8192, which no longer
        // fits into 13 bits. It is stored as 8191, the smallest negative step.
        if (q == 8192)
            q = 8191;
        out[size_t(i)] = q;
    }
    return out;
}

std::array<int32_t, 9> P3200_MSTScaler::formatMatrixData(const tMat3x3& m)
{
    std::array<int32_t, 9> out{};
    // This model uses 256 steps per unit, and negative results stay negative: 1.0 gives 256 and
    // -0.5 gives -128.
    for (int i = 0; i < 9; ++i)
        out[size_t(i)] = roundMatrix(m.m[i], 256.0f);
    return out;
}

std::vector<uint8_t> MSTScaler::buildTable(const uint16_t* table, int entries, int bits)
{
    const size_t n = size_t(std::max(entries, 0));
    // Three channels of n two-byte words, followed by the checksum.
    std::vector<uint8_t> buffer(6 * n + 2, 0);
    const int maxValue = BenQLUTInfo::maxValue(bits);
    for (size_t c = 0; c < 3; ++c)
        for (size_t i = 0; i < n; ++i) {
            // Supplied values are written as they are and not limited to the bit depth, so the
            // caller must scale them beforehand. The linear form ends at the maximum for the given
            // bits, and a single entry is 0, which avoids dividing by zero.
            const uint16_t v =
                table ? table[c * n + i] : uint16_t(int(n > 1 ? double(i) / double(n - 1) * maxValue : 0.0));
            putWord(buffer, c * n + i, v);
        }
    putWord(buffer, 3 * n, benqChecksum(buffer.data(), 6 * n));
    return buffer;
}

bool MSTScaler::sendTable(bool pre, const uint16_t* table)
{
    const int n = pre ? lutInfo.preEntries() : lutInfo.postEntries();
    const int bits = pre ? lutInfo.preBits() : lutInfo.postBits();
    const int page = pre ? lutInfo.prePage() : lutInfo.postPage();
    // The description is checked before any memory is sized by it: a page size of 0 would divide
    // by zero below, and a bit count outside 1 to 16 gives a maximum of 0.
    if (page <= 0 || n > kMSTMaxEntries || BenQLUTInfo::maxValue(bits) == 0) {
        mLog.printfRed("%s-gamma description refused: entries=%d bits=%d page=%d\n", pre ? "pre" : "post", n, bits,
                       page);
        return false;
    }
    const std::vector<uint8_t> buffer = buildTable(table, n, bits);
    const size_t data = 6 * size_t(n);
    // Counts the pages of one channel, 2 * n bytes: 1024 entries in pages of 256 bytes give 8
    // pages for each channel.
    const int pages = (2 * n) / page + ((6 * n) % page ? 1 : 0);
    std::vector<uint8_t> bytes;
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < pages; ++k) {
            if (pre || k % 3 == 0)
                progress(c * pages + k, 3 * pages);
            // Unlike the Realtek form, the checksum gets no page of its own. It is attached to the
            // last page of the third channel, which is therefore two bytes longer than the others.
            const bool last = c == 2 && k == pages - 1;
            bytes.assign(size_t(page) + (last ? 2 : 0), 0);
            for (int i = 0; i < page; ++i) {
                const size_t at = size_t(c) * 2 * size_t(n) + size_t(k) * size_t(page) + size_t(i);
                // The final partial page carries zeros past the stage's data.
                bytes[size_t(i)] = at < data ? buffer[at] : 0;
            }
            if (last) {
                bytes[size_t(page)] = buffer[data];
                bytes[size_t(page) + 1] = buffer[data + 1];
            }
            const char* label = pre ? "SetCalibModePreGammaLUT" : "SetCalibModePostGammaLUT";
            if (!sendPage(pre ? "writePreGammaBuffer trying again\n" : "writePostGammaBuffer trying again\n", [&] {
                    benqSdk& sdk = benqSdk::shared();
                    // The length is taken from the buffer and not from the page size, so the two
                    // checksum bytes of the last page are sent as well.
                    const uint32_t length = uint32_t(bytes.size());
                    return benqDNACall(label, pre ? sdk.SetCalibModePreGammaLUT(k, c, bytes.data(), length)
                                                  : sdk.SetCalibModePostGammaLUT(k, c, bytes.data(), length));
                })) {
                if (!pre) {
                    logz log("MSTScaler::sendPostGammaLUT");
                    log.printf("     ***error\n");
                }
                // A page that fails twice ends the transfer, and the pages before it remain in the
                // monitor.
                return false;
            }
        }
        if (!pre)
            monitorWait(3000);
    }
    progress(1, 1);
    if (pre)
        waitAfterPreGamma();
    else
        waitAfterPostGamma();
    progress(0, 1);
    return true;
}

bool MSTScaler::sendPreGammaLUT(const uint16_t* table) { return sendTable(true, table); }

bool MSTScaler::sendPostGammaLUT(const uint16_t* table) { return sendTable(false, table); }

bool MSTScaler::sendCalibMatrix(const uint8_t* matrix)
{
    // Read high byte first, each 4, 0 pair is 1024, which is 1.0 in the scale of
    // MSTScaler::formatMatrixData. Here the identity has real diagonal values, while the Realtek
    // form uses all zeros.
    static const uint8_t kIdentity[kRTKMatrixBytes] = {4, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 4, 0};
    const uint8_t* bytes = matrix ? matrix : kIdentity;
    mLog.printf("MATRIX=\n");
    for (int r = 0; r < 3; ++r)
        mLog.printf("%d %d %d\n", bytes[3 * r], bytes[3 * r + 1], bytes[3 * r + 2]);
    benqSdk& sdk = benqSdk::shared();
    // The matrix is sent first and stored in the EEPROM after a short wait. Neither call is
    // retried, and a failure is visible only in the log, because the method returns true in any
    // case.
    benqDNACall("SetCalibModeMatrix", sdk.SetCalibModeMatrix(bytes, kRTKMatrixBytes));
    monitorWait(300);
    benqDNACall("SetCalibModeToEEPROM", sdk.SetCalibModeToEEPROM());
    monitorWait(3000);
    waitAfterCalibMatrix();
    return true;
}
