// The engine's display profile: the monitor calibration record that travels with it, the
// profile-details file (copyright and creator), and the "mntr" RGB profile with its
// matrices, tone curves and look-up tables, written through the monitor profile writer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Profiling/deltaE.h"
#include "Profiling/iccByteOrder.h"
#include "Profiling/monProfile.h"
#include "Profiling/monProfileWriter.h"
#include "Profiling/polyData.h"
#include "Profiling/profStructure.h"
#include "QOR_CalSDK/MonitorCalibration.h"
#include "QOR_Monitors/colorSpaceMatrices.h"
#include "QOR_Monitors/UUPluginMonitor.h"
#include "foundation/HandyServices.h"
#include "platform/macmemory/MacMemory.h"

namespace {

constexpr long kMaxProfDetailsBytes = 255999;
constexpr size_t kCopyrightCapacity = 256; // 255 characters and a NUL
constexpr int kGrid = 17;
constexpr int kGridStep = 16;

constexpr uint32_t kSigMntr = iccSig("mntr");

bool isLut16(const CLUT& t) { return t.type == kSigMft2; }

// CIE lightness to relative luminance (0-1), and back.
double lightnessToY(double L)
{
    const double t = (L + 16.0) / 116.0;
    return t >= 0.20689656 ? t * t * t : (t - 0.13793103) * 0.12841855;
}

double yToLightness(double Y) { return Y > 0.008856 ? 116.0 * std::cbrt(Y) - 16.0 : 903.3 * Y; }

// The primary matrix of CalcMonMatrix holds the XYZ of red, then green, then blue.
void forward(const float m[9], const double rgb[3], double xyz[3])
{
    for (int r = 0; r < 3; ++r)
        xyz[r] = m[r] * rgb[0] + m[3 + r] * rgb[1] + m[6 + r] * rgb[2];
}

// The inverse is stored row by row: device channel r = row r · XYZ.
void inverse(const float m[9], const double xyz[3], double rgb[3])
{
    for (int r = 0; r < 3; ++r)
        rgb[r] = m[3 * r] * xyz[0] + m[3 * r + 1] * xyz[1] + m[3 * r + 2] * xyz[2];
}

void putGrid(CLUT* t, size_t index, double value)
{
    if (isLut16(*t)) {
        const uint16_t v = uint16_t(std::clamp(value, 0.0, 65535.0));
        std::memcpy(t->gridData + 2 * index, &v, 2);
    } else {
        t->gridData[index] = uint8_t(std::clamp(value, 0.0, 255.0));
    }
}

void putCurve(uint8_t* curve, bool lut16, int j, double value)
{
    if (lut16) {
        const uint16_t v = uint16_t(std::clamp(value, 0.0, 65535.0));
        std::memcpy(curve + 2 * j, &v, 2);
    } else {
        curve[j] = uint8_t(std::clamp(value, 0.0, 255.0));
    }
}

bool tableFits(const CLUT* t, int outputs)
{
    if (!t || !t->gridData || t->gridPoints != kGrid || t->inputChannels != 3 || t->outputChannels != outputs)
        return false;
    const uint64_t cells = uint64_t(kGrid) * kGrid * kGrid * uint64_t(outputs);
    return t->gridDataSize >= cells * (isLut16(*t) ? 2 : 1);
}

void labClamp(LABCol& lab)
{
    lab.L = std::clamp(lab.L, 0.0f, 100.0f);
    lab.a = std::clamp(lab.a, -128.0f, 127.99609375f);
    lab.b = std::clamp(lab.b, -128.0f, 127.99609375f);
}

} // namespace

double ChannelTones::at(int channel, double v) const
{
    const std::vector<double>& samples = light[channel];
    if (samples.size() < 2)
        return v;
    const double at = std::clamp(v, 0.0, 1.0) * double(samples.size() - 1);
    const size_t low = std::min(size_t(at), samples.size() - 2);
    const double t = at - double(low);
    return samples[low] * (1.0 - t) + samples[low + 1] * t;
}

namespace {

// A channel's native light (in units of its calibrated full light) over its drive, as
// ln light = p0 + p1 ln x + p2 (ln x)^2 fitted to the shares the greys gave it, each
// weighted by how much of its grey lies above the black (the dark greys' shares are the
// small difference of two readings and carry their noise many times over). A display's
// tone bends smoothly in these axes; the fit is refused where it would not rise.
struct NativeTone {
    double p[3] = {0.0, 0.0, 0.0};
    double operator()(double x) const
    {
        if (x <= 0.0)
            return 0.0;
        const double l = std::log(x);
        return std::exp(p[0] + p[1] * l + p[2] * l * l);
    }
};

bool fitNativeTone(const std::vector<double>& drive, const std::vector<double>& share,
                   const std::vector<double>& weight, NativeTone* tone)
{
    double n[3][3] = {}, r[3] = {};
    int used = 0;
    for (size_t i = 0; i < drive.size(); ++i) {
        if (drive[i] <= 0.0 || share[i] <= 0.0 || weight[i] <= 0.0)
            continue;
        const double l = std::log(drive[i]);
        const double basis[3] = {1.0, l, l * l};
        const double y = std::log(share[i]);
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b)
                n[a][b] += weight[i] * basis[a] * basis[b];
            r[a] += weight[i] * basis[a] * y;
        }
        ++used;
    }
    if (used < 6)
        return false;
    tMat3x3 normal{}, inverse{};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            normal.m[3 * a + b] = float(n[a][b]);
    if (!Mat_Invert(inverse, normal))
        return false;
    for (int a = 0; a < 3; ++a)
        tone->p[a] =
            double(inverse.m[3 * a]) * r[0] + double(inverse.m[3 * a + 1]) * r[1] + double(inverse.m[3 * a + 2]) * r[2];
    // Rising over every drive a table can give (1/4096 to 1): slope p1 + 2 p2 ln x > 0.
    const double lowest = std::log(1.0 / 4096.0);
    return tone->p[1] > 0.0 && tone->p[1] + 2.0 * tone->p[2] * lowest > 0.0;
}

} // namespace

bool MeasuredChannelTones(const std::vector<GreyReading>& greys, const XYZCol primaryReadings[3], const VideoLUT& table,
                          ChannelTones* tones, const XYZCol* readBlack)
{
    if (!tones || greys.size() < 8 || !table.data || table.channels < 3 || table.entries < 2 ||
        table.bytesPerEntry != 2)
        return false;
    const GreyReading* black = nullptr;
    for (const GreyReading& g : greys)
        if (g.level <= 0.0f)
            black = &g;
    if (!black)
        return false;
    const auto* entries = static_cast<const uint16_t*>(table.data);
    const double top = table.type > 0 && table.type < 0xFFFF ? double(table.type) : 65535.0;
    const size_t count = size_t(table.entries);
    auto driveAt = [&](int c, double v) {
        const uint16_t* ramp = entries + size_t(c) * count;
        const double at = std::clamp(v, 0.0, 1.0) * double(count - 1);
        const size_t low = std::min(size_t(at), count - 2);
        const double t = at - double(low);
        return (double(ramp[low]) * (1.0 - t) + double(ramp[low + 1]) * t) / top;
    };
    // The primaries' light less the calibrated black. Without a reading of it, first less
    // the native black, then less the black the tones give: a second pass settles it (the
    // table's lowest entries show little light). The estimate leans on the tone below the
    // darkest grey read; a reading is better where it is at hand.
    const bool blackRead = readBlack && readBlack->Y > 0.0f;
    XYZCol calibratedBlack = blackRead ? *readBlack : black->xyz;
    NativeTone native[3];
    XYZCol light[3];
    for (int pass = 0; pass < (blackRead ? 1 : 2); ++pass) {
        tMat3x3 columns{}, split{};
        for (int c = 0; c < 3; ++c) {
            const XYZCol& p = primaryReadings[c];
            light[c] = {p.X - calibratedBlack.X, p.Y - calibratedBlack.Y, p.Z - calibratedBlack.Z};
            if (!(light[c].Y > 0.0f))
                return false;
            columns.m[c] = light[c].X;
            columns.m[3 + c] = light[c].Y;
            columns.m[6 + c] = light[c].Z;
        }
        // A grey less the black is the sum of the three channels' light.
        if (!Mat_Invert(split, columns))
            return false;
        std::vector<double> drive, share[3], weight;
        for (const GreyReading& g : greys) {
            if (g.level <= 0.0f || g.level > 100.0f)
                continue;
            const double above[3] = {double(g.xyz.X) - black->xyz.X, double(g.xyz.Y) - black->xyz.Y,
                                     double(g.xyz.Z) - black->xyz.Z};
            if (!(above[1] > 0.0) || !(g.xyz.Y > 0.0f))
                return false;
            drive.push_back(double(g.level) / 100.0);
            for (int c = 0; c < 3; ++c)
                share[c].push_back(double(split.m[3 * c]) * above[0] + double(split.m[3 * c + 1]) * above[1] +
                                   double(split.m[3 * c + 2]) * above[2]);
            const double part = above[1] / double(g.xyz.Y);
            weight.push_back(part * part);
        }
        for (int c = 0; c < 3; ++c)
            if (!fitNativeTone(drive, share[c], weight, &native[c]))
                return false;
        double raised[3] = {black->xyz.X, black->xyz.Y, black->xyz.Z};
        for (int c = 0; c < 3; ++c) {
            const double floor = native[c](driveAt(c, 0.0));
            raised[0] += floor * light[c].X;
            raised[1] += floor * light[c].Y;
            raised[2] += floor * light[c].Z;
        }
        if (!blackRead)
            calibratedBlack = {float(raised[0]), float(raised[1]), float(raised[2])};
    }
    tones->black = calibratedBlack;
    for (int c = 0; c < 3; ++c) {
        const double floor = native[c](driveAt(c, 0.0));
        const double full = native[c](driveAt(c, 1.0)) - floor;
        if (!(full > 0.0))
            return false;
        // The primary as read holds the other channels' lowest light, which the black holds.
        const XYZCol& p = primaryReadings[c];
        tones->primaryLight[c] = {p.X - calibratedBlack.X, p.Y - calibratedBlack.Y, p.Z - calibratedBlack.Z};
        std::vector<double>& samples = tones->light[c];
        samples.assign(ChannelTones::kSamples, 0.0);
        for (int j = 0; j < ChannelTones::kSamples; ++j) {
            const double v = double(j) / double(ChannelTones::kSamples - 1);
            samples[size_t(j)] = std::clamp((native[c](driveAt(c, v)) - floor) / full, 0.0, 1.0);
        }
        // A table that falls somewhere would make a curve no reader can invert: keep it rising.
        for (size_t j = 1; j < samples.size(); ++j)
            samples[j] = std::max(samples[j], samples[j - 1]);
    }
    return true;
}

double lightAboveBlack(double v, double gamma, double curveBlack, double toneBlack, double firstLevel)
{
    v = std::clamp(v, 0.0, 1.0);
    if (curveBlack <= 0.0 || curveBlack >= 1.0 || toneBlack < 0.0 || toneBlack >= curveBlack)
        return std::pow(v, gamma);
    // The drive that gives the raised black on the tone above toneBlack.
    const double raised = std::pow((curveBlack - toneBlack) / (1.0 - toneBlack), 1.0 / gamma);
    double drive = v;
    if (firstLevel > 0.0 && firstLevel < 1.0 && v < firstLevel)
        drive = raised + (firstLevel - raised) * v / firstLevel;
    const double Y = std::max(curveBlack, toneBlack + (1.0 - toneBlack) * std::pow(drive, gamma));
    return (Y - curveBlack) / (1.0 - curveBlack);
}

void ComputeA2Bx(CLUT* table, float gamma, const float matrix[9], const XYZCol* white, bool adapt, bool lightness,
                 uint32_t pcs, double blackShare, double curveBlack, double toneBlack, double firstLevel,
                 const ChannelTones* tones)
{
    if (!tableFits(table, 3) || !matrix)
        return;
    const bool lut16 = isLut16(*table);
    const XYZCol reference = adapt || !white ? kD50White : *white;
    // A channel's light (0 to 1) for its device value.
    auto light = [&](int channel, double v) {
        if (tones)
            return tones->at(channel, v);
        if (lightness)
            return std::pow(std::max(0.0, lightnessToY(100.0 * v)), double(gamma));
        return lightAboveBlack(v, gamma, curveBlack, toneBlack, firstLevel);
    };
    // The 16-bit table carries the tone curve in its input curves, so that its grid is
    // spaced where the colours change evenly: in light for an XYZ connection space (where
    // the grid's interpolation then gives the matrix exactly), in lightness for Lab (exact
    // along the greys). Spaced in device values, the grid's first cell alone would span the
    // whole of the shadows and mispredict the dark colours. The 8-bit curves are too coarse
    // to carry a tone curve: that table keeps its grid in device values.
    const bool shaped = lut16 && table->inputTables;
    const bool labSpaced = pcs == kSigLab;
    if (shaped) {
        constexpr int n = 4096;
        for (int c = 0; c < 3; ++c) {
            uint8_t* curve = table->inputTables[c];
            if (!curve)
                continue;
            for (int j = 0; j < n; ++j) {
                const double y = light(c, double(j) / double(n - 1));
                const double u = labSpaced ? yToLightness(y) / 100.0 : y;
                putCurve(curve, true, j, std::round(u * 65535.0));
            }
        }
    }
    // The grid coordinate's light.
    auto gridLight = [&](int channel, double u) {
        if (!shaped)
            return light(channel, u);
        return labSpaced ? lightnessToY(100.0 * u) : u;
    };
    size_t index = 0;
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j)
            for (int k = 0; k < kGrid; ++k) {
                double v[3] = {double(i * kGridStep) / 256.0, double(j * kGridStep) / 256.0,
                               double(k * kGridStep) / 256.0};
                for (int c = 0; c < 3; ++c)
                    v[c] = gridLight(c, v[c]);
                double xyz[3];
                forward(matrix, v, xyz);
                // A relative black, added as light adds: a neutral of the white's colour.
                if (blackShare > 0.0) {
                    const double ones[3] = {1.0, 1.0, 1.0};
                    double whiteXYZ[3];
                    forward(matrix, ones, whiteXYZ);
                    for (int c = 0; c < 3; ++c)
                        xyz[c] = blackShare * whiteXYZ[c] + (1.0 - blackShare) * xyz[c];
                }
                for (double& c : xyz)
                    c = std::clamp(std::max(0.0, c) * 100.0, 0.0, 200.0);
                if (pcs == kSigLab) {
                    LABCol lab{};
                    XYZ2Lab(XYZCol{float(xyz[0]), float(xyz[1]), float(xyz[2])}, &lab, reference);
                    labClamp(lab);
                    if (lut16) {
                        // 16-bit tables always hold Lab in the legacy encoding, lightness
                        // 100 at 0xFF00: read on the full 16-bit scale, every lightness
                        // would come out 0.4 % high (the white at 100.39).
                        putGrid(table, index++, double(lab.L) * 65280.0 / 100.0);
                        putGrid(table, index++, double(lab.a) * 256.0 + 32768.0);
                        putGrid(table, index++, double(lab.b) * 256.0 + 32768.0);
                    } else {
                        putGrid(table, index++, double(lab.L) * 255.0 / 100.0);
                        putGrid(table, index++, double(lab.a) + 128.0);
                        putGrid(table, index++, double(lab.b) + 128.0);
                    }
                } else {
                    for (double c : xyz)
                        putGrid(table, index++, std::trunc(c * (lut16 ? 65535.0 : 255.0) / 200.0));
                }
            }
}

void ComputeB2Ax(CLUT* table, float gamma, const float inverseMatrix[9], bool gamutAlarm, const XYZCol*, bool,
                 bool lightness, uint32_t)
{
    if (!tableFits(table, 3) || !table->inputTables)
        return;
    const bool lut16 = isLut16(*table);
    const int n = lut16 ? 4096 : 256;
    for (int c = 0; c < 3; ++c) {
        uint8_t* curve = table->inputTables[c];
        if (!curve)
            continue;
        for (int j = 0; j < n; ++j) {
            const double v = double(j) / double(n - 1);
            double entry;
            if (lightness) {
                const double f = v > 0.008856 ? std::cbrt(v) : 7.787 * v + 16.0 / 116.0;
                entry = (116.0 * f - 16.0) * (lut16 ? 655.35 : 2.55);
            } else {
                entry = std::pow(v, 1.0 / double(gamma)) * (lut16 ? 65535.0 : 255.0);
            }
            putCurve(curve, lut16, j, entry);
        }
    }
    size_t index = 0;
    const double top = lut16 ? 65535.0 : 255.0;
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j)
            for (int k = 0; k < kGrid; ++k) {
                const double in[3] = {double(i * kGridStep) / 256.0, double(j * kGridStep) / 256.0,
                                      double(k * kGridStep) / 256.0};
                double out[3];
                for (int c = 0; c < 3; ++c)
                    out[c] = std::clamp(in[c] * 100.0, 0.0, 100.0);
                if (gamutAlarm && inverseMatrix) {
                    double rgb[3];
                    inverse(inverseMatrix, in, rgb);
                    const bool outside = std::any_of(rgb, rgb + 3, [](double v) { return v < 0.0 || v > 1.0; });
                    if (outside) {
                        out[0] = 0.0;
                        out[1] = 100.0;
                        out[2] = 0.0;
                    }
                }
                for (double v : out)
                    putGrid(table, index++, v * top / 100.0);
            }
}

void ComputeGamut(CLUT* table, float, const float matrix[9], const float inverseMatrix[9], const XYZCol* white,
                  bool adapt, bool)
{
    if (!tableFits(table, 1) || !matrix || !inverseMatrix)
        return;
    const bool lut16 = isLut16(*table);
    const XYZCol reference = adapt || !white ? kD50White : *white;
    size_t index = 0;
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j) {
            bool inside = false;
            for (int k = 0; k < kGrid; ++k) {
                const LABCol lab{float(i * kGridStep / 2.56), float(j * kGridStep - 128), float(k * kGridStep - 128)};
                XYZCol xyz{};
                Lab2XYZ(lab, &xyz, reference);
                const double pcs[3] = {xyz.X / 100.0, xyz.Y / 100.0, xyz.Z / 100.0};
                double rgb[3];
                inverse(inverseMatrix, pcs, rgb);
                for (double& c : rgb)
                    c = std::clamp(c, 0.0, 1.0);
                double back[3];
                forward(matrix, rgb, back);
                XYZCol again{float(std::clamp(back[0] * 100.0, 0.0, 200.0)),
                             float(std::clamp(back[1] * 100.0, 0.0, 200.0)),
                             float(std::clamp(back[2] * 100.0, 0.0, 200.0))};
                LABCol lab2{};
                XYZ2Lab(again, &lab2, reference);
                labClamp(lab2);
                float d;
                if (lab.L > 0.0f && lab.L < 100.0f)
                    d = DeltaE2000(lab, lab2, nullptr);
                else
                    d = lab.a == 0.0f && lab.b == 0.0f ? 0.0f : 999.0f;
                // The inside state is entered only on the negative side of b* and left
                // only on its positive side.
                if (!inside && d < 2.0f && lab.b < 0.0f)
                    inside = true;
                else if (inside && d >= 2.0f && lab.b > 0.0f)
                    inside = false;
                putGrid(table, index++, inside ? 0.0 : (lut16 ? 65535.0 : 255.0));
            }
        }
}

int16_t MonCalib::mReadProfDetails(char* copyright, uint32_t* creator)
{
    std::FILE* file = std::fopen(fProfDetailsPath, "rb");
    if (!file)
        return 1;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    if (size <= 0 || size > kMaxProfDetailsBytes) {
        std::fclose(file);
        return 1;
    }
    std::unique_ptr<char[]> block(new (std::nothrow) char[size_t(size) + 1]);
    if (!block) {
        std::fclose(file);
        return kMonCalErrMemory;
    }
    const size_t got = std::fread(block.get(), 1, size_t(size), file);
    std::fclose(file);
    if (got != size_t(size))
        return 1;
    block[size_t(size)] = 0;

    std::string collected;
    bool inData = false;
    size_t pos = 0;
    const size_t length = size_t(size);
    while (pos < length) {
        size_t end = pos;
        while (end < length && block[end] != '\r' && block[end] != '\n')
            ++end;
        const std::string line(block.get() + pos, end - pos);
        pos = end + 1;
        if (line.compare(0, 8, "END_DATA") == 0) {
            inData = false;
        } else if (inData && !line.empty() && line[0] != '#') {
            char key[256] = {}, value[256] = {};
            const int fields = std::sscanf(line.c_str(), "%255s%*[,\t ]%255s", key, value);
            if (fields >= 1 && std::strstr(key, "COPYRIGHT")) {
                const size_t tab = line.find('\t');
                if (tab != std::string::npos) {
                    collected += line.substr(tab + 1);
                    if (collected.size() > kCopyrightCapacity - 1)
                        collected.resize(kCopyrightCapacity - 1);
                    if (copyright)
                        std::memcpy(copyright, collected.c_str(), collected.size() + 1);
                }
            } else if (fields >= 2 && std::strstr(key, "PROFCREATOR") && creator) {
                uint32_t code = 0;
                for (int c = 0; c < 4; ++c)
                    code = (code << 8) | uint8_t(value[c]);
                *creator = code;
            }
        }
        if (line.compare(0, 10, "BEGIN_DATA") == 0)
            inData = true;
    }
    return inData ? 1 : 0;
}

void MonCalib::mGetPrefs(MonCal* record, CalibTargetData* target)
{
    if (!record)
        return;
    auto copyLum = [&]() {
        if (!fLumCurve)
            return;
        const int count = std::clamp<int>(fLumCurve->mNumPoints, 0, kMonCalLumPoints);
        record->lumCount = int16_t(count);
        for (int i = 0; i < count; ++i) {
            record->lumX[i] = fLumCurve->mPointX[i];
            record->lumY[i] = fLumCurve->mPointY[i];
        }
    };
    auto copyChannels = [&]() {
        if (fMonCurves[0])
            record->curveCount = int16_t(std::clamp<int>(fMonCurves[0]->mNumPoints, 0, kMonCalCurvePoints));
        for (int c = 0; c < 3; ++c) {
            const Curves* curve = fMonCurves[c];
            if (!curve)
                continue;
            record->gamma[c] = curve->mGamma;
            const int count = std::clamp<int>(curve->mNumPoints, 0, kMonCalCurvePoints);
            for (int i = 0; i < count; ++i) {
                record->curveX[c][i] = curve->mPointX[i];
                record->curveY[c][i] = curve->mPointY[i];
            }
        }
    };
    copyLum();
    copyChannels();

    XYZCol white{};
    xyY2XYZ(fTargetWhitexy.x, fTargetWhitexy.y, fWhiteForConv.Y, &white.X, &white.Y, &white.Z);
    fWhiteForConv = white;
    if (target) {
        target->whiteAfterCalibX = white.X;
        target->whiteAfterCalibY = white.Y;
        target->whiteAfterCalibZ = white.Z;
        target->whiteGammaValue = fGamma;
        mGetCurveEndpoints(&target->whiteOriginR, &target->whiteOriginG, &target->whiteOriginB);
    }
    if (!fPlugin)
        return;
    if (target) {
        const UTPlugin_data* data = fPlugin->mGetRecord();
        if (data)
            std::snprintf(target->monitorPlugin, sizeof target->monitorPlugin, "%.127s",
                          data->uiName[0] ? data->uiName : data->name);
    }
    if (fPlugin->mGetCurrentValues(record) != 0)
        return;
    const int32_t flags = record->monitorValues[kMonCalUseSpecialFeatures];
    if ((flags & 0x804) == 0x4 || (flags & 0x8)) {
        mResetLumCurve();
    } else {
        copyLum();
    }
    if ((flags & 0x1008) == 0x8) {
        for (auto*& curve : fMonCurves) {
            int16_t err = 0;
            auto* fresh = new Curves(0, fGamma, 256, 255, &err);
            if (err) {
                delete fresh;
                continue;
            }
            delete curve;
            curve = fresh;
        }
    } else {
        copyChannels();
    }
}

int16_t MonCalib::mSetPrefs(MonDevice*, const MonCal* record, const CalibTargetData* target, void*)
{
    if (!record || record->lumCount == 0)
        return 0;
    for (auto*& curve : fMonCurves)
        if (!curve) {
            int16_t err = 0;
            curve = new Curves(0, fGamma, 256, 255, &err);
            if (err) {
                delete curve;
                curve = nullptr;
                return err;
            }
        }
    DefaultCurves(fMonCurves, fCalPointsPath, fPatchKinds, &fNumDisplayControlCIEPoints, nullptr, nullptr);
    if (!fLumCurve)
        if (int16_t err = mResetLumCurve())
            return err;
    // Counts come from a stored profile: never read past the record's arrays.
    const int lumCount = std::clamp<int>(record->lumCount, 0, kMonCalLumPoints);
    const int curveCount = std::clamp<int>(record->curveCount, 0, kMonCalCurvePoints);
    fLumCurve->mSetPoints(record->lumX, record->lumY, lumCount);
    fLumCurve->mGamma = -1.0f;
    for (int c = 0; c < 3; ++c) {
        Curves* curve = fMonCurves[c];
        curve->mSetPoints(record->curveX[c], record->curveY[c], curveCount);
        curve->mGamma = record->gamma[c];
        curve->mOutScaleMax = 100.0f;
    }
    if (int16_t err = mSetCalibration(nullptr, 0))
        return err;
    if (target) {
        fWhiteForConv = {target->whiteAfterCalibX, target->whiteAfterCalibY, target->whiteAfterCalibZ};
        fGamma = target->whiteGammaValue;
    }
    return 0;
}

int16_t MonCalib::mCreateProfile(const char* path, uint32_t creator, const char* copyright, const MonCal* record,
                                 CalibTargetData* target, uint16_t options, const char* description)
{
    if (fLightnessCalibration)
        fGamma = 1.0f;
    if (!fProfileReady || !path)
        return kMonCalErrMissing;

    const bool labPCS = options & kProfOptLabPCS;
    // 8-bit tables only with a Lab connection space: XYZ has no 8-bit encoding, and in
    // 256 steps up to twice the white the darkest greys all fall on black.
    const bool lut8 = (options & kProfOpt8BitTables) && labPCS;
    const bool adapt = options & kProfOptChromaticAdapt;
    const uint32_t pcs = labPCS ? kSigLab : kSigXYZ;

    int16_t err = 0;
    std::unique_ptr<Curves> curves[3];
    for (auto& curve : curves) {
        curve.reset(new Curves(2, fGamma, 4096, 65535, &err));
        if (err)
            return err;
    }
    PolyData poly(1, &err);
    if (err)
        return err;

    auto record_ = std::make_unique<PROF_STRUCTURE>();
    PROF_STRUCTURE& rec = *record_;
    std::snprintf(rec.name, sizeof rec.name, "%s", description ? description : path);
    rec.deviceClass = kSigMntr;
    rec.colourSpace = kSigRGB;
    rec.pcs = pcs;
    const XYZCol measuredWhite = fWhiteForConv;
    rec.white = measuredWhite;
    rec.black = {fBlackXYZ.X / 100.0f, fBlackXYZ.Y / 100.0f, fBlackXYZ.Z / 100.0f};

    // The measured primaries, each component scaled so the three add up to the profile white.
    XYZCol profileWhite{};
    xyY2XYZ(fProfileWhitexy.x, fProfileWhitexy.y, 100.0f, &profileWhite.X, &profileWhite.Y, &profileWhite.Z);
    const float sums[3] = {fRedXYZ.X + fGreenXYZ.X + fBlueXYZ.X, fRedXYZ.Y + fGreenXYZ.Y + fBlueXYZ.Y,
                           fRedXYZ.Z + fGreenXYZ.Z + fBlueXYZ.Z};
    const float scale[3] = {sums[0] > 0 ? profileWhite.X / sums[0] : 1.0f,
                            sums[1] > 0 ? profileWhite.Y / sums[1] : 1.0f,
                            sums[2] > 0 ? profileWhite.Z / sums[2] : 1.0f};
    for (XYZCol* p : {&fRedXYZ, &fGreenXYZ, &fBlueXYZ}) {
        p->X *= scale[0];
        p->Y *= scale[1];
        p->Z *= scale[2];
    }
    rec.red = {fRedXYZ.X / 100.0f, fRedXYZ.Y / 100.0f, fRedXYZ.Z / 100.0f};
    rec.green = {fGreenXYZ.X / 100.0f, fGreenXYZ.Y / 100.0f, fGreenXYZ.Z / 100.0f};
    rec.blue = {fBlueXYZ.X / 100.0f, fBlueXYZ.Y / 100.0f, fBlueXYZ.Z / 100.0f};
    const uint32_t lutType = lut8 ? kSigMft1 : kSigMft2;
    rec.A2B0.type = rec.B2A0.type = rec.B2A1.type = lutType;
    rec.A2B1.present = fRelativeBlack ? 1 : 0;
    rec.B2A1.present = rec.A2B2.present = rec.B2A2.present = 0;

    ICC_MntProf_DATA writer(&rec, &err);
    auto finish = [&](int16_t code) {
        std::fprintf(stderr, "mCreateProfile done\n");
        return code;
    };
    if (err)
        return finish(err);
    writer.mInjectCallback = fInjectCallback;

    const std::string targetPath = MonCalibWorkingFile("MonData.CIE");
    if (writer.mSetTarget(targetPath.c_str()) != 0)
        std::fprintf(stderr, "Error Reading MonData.CIE...\n");
    if (fVideoLUT && writer.mSetVideoLuts(*fVideoLUT, true) != 0) {
        std::fprintf(stderr, "Error setting Video LUTs...\n");
        return finish(kMonCalErrMissing);
    }
    if (fMonitorLUT && writer.mSetVideoLuts(*fMonitorLUT, false) != 0) {
        std::fprintf(stderr, "Error setting Monitor LUTs...\n");
        return finish(kMonCalErrMissing);
    }

    // Tone response curves. With a relative black the calibration brings the display onto
    // its tone curve lifted by its black (the black's share of the white added as light
    // adds, the white kept), so the curves carry that lift: a bare gamma would tell every
    // reader of the colorants and curves that the display's black is 0 and mispredict its
    // shadows by up to the whole black. Each channel's curve lifted by the black's share
    // gives, through the colorants, the black itself at the white's chromaticity.
    // (Taken before the matrices, which rescale fWhiteForConv.)
    // Where the calibration's readings carry them, each channel's tone is the one the display
    // shows through the video table it ended with: the grey points, balanced on single noisy
    // readings, leave the greys off the aimed tone, and the black point gives each channel
    // its own lowest level; a curve of the aimed tone for all three channels would tell every
    // reader of the profile the greys and dark saturated colours are where they are not.
    // Only where the video table is all the calibration loads: a monitor's own table would
    // shape the tone beyond what the video table says.
    ChannelTones measured;
    bool tonesMeasured = false;
    if (!fLightnessCalibration && fVideoLUT && !fMonitorLUT && fCalData) {
        std::vector<GreyReading> greys;
        const int count = std::min<int>(fGrayLUT.count, fCalData->mCount);
        for (int i = 0; i < count; ++i)
            greys.push_back({fCalData->mEntries[i].device[0], fCalData->mEntries[i].XYZ});
        tonesMeasured = MeasuredChannelTones(greys, fPrimaryReadings, *fVideoLUT, &measured, &fCalibratedBlackXYZ);
    }
    const float blackY = tonesMeasured ? measured.black.Y : fBlackXYZ.Y;
    const double blackShare =
        fRelativeBlack && fWhiteForConv.Y > 0 ? std::clamp(double(blackY) / double(fWhiteForConv.Y), 0.0, 0.5) : 0.0;
    // The measured black split between the channels (each primary's share of it), so that the
    // curves give the black's own colour; a black outside the primaries' span stays neutral.
    double channelBlack[3] = {blackShare, blackShare, blackShare};
    bool blackSplit = false;
    if (tonesMeasured && blackShare > 0.0) {
        tMat3x3 columns{}, split{};
        for (int c = 0; c < 3; ++c) {
            columns.m[c] = measured.primaryLight[c].X;
            columns.m[3 + c] = measured.primaryLight[c].Y;
            columns.m[6 + c] = measured.primaryLight[c].Z;
        }
        if (Mat_Invert(split, columns)) {
            const XYZCol& k = measured.black;
            double share[3];
            for (int c = 0; c < 3; ++c)
                share[c] =
                    double(split.m[3 * c]) * k.X + double(split.m[3 * c + 1]) * k.Y + double(split.m[3 * c + 2]) * k.Z;
            if (std::all_of(share, share + 3, [](double v) { return v >= 0.0 && v < 1.0; })) {
                // A channel's curve at 0 is its black share of the channel at full (its light
                // and its share of the black).
                for (int c = 0; c < 3; ++c)
                    channelBlack[c] = share[c] / (1.0 + share[c]);
                blackSplit = true;
            }
        }
    }
    // The black the grey points were aimed from, when the calibration set them.
    const double toneBlack = blackShare > 0.0 && fGrayAimBlackY >= 0.0f
                                 ? std::clamp(double(fGrayAimBlackY) / double(fWhiteForConv.Y), 0.0, blackShare)
                                 : blackShare;
    if (fLightnessCalibration || blackShare > 0.0 || tonesMeasured) {
        for (int c = 0; c < 3; ++c) {
            rec.trcCount[c] = kProfTRCEntries;
            for (int j = 0; j < kProfTRCEntries; ++j) {
                const double v = double(j) / double(kProfTRCEntries - 1);
                const double tone =
                    tonesMeasured ? measured.at(c, v)
                    : fLightnessCalibration
                        ? lightnessToY(v * 100.0)
                        : lightAboveBlack(v, std::max(0.0, double(fGamma)), blackShare, toneBlack, fGrayAimFirstLevel);
                const double Y = channelBlack[c] + tone * (1.0 - channelBlack[c]);
                rec.trc[c][j] = uint16_t(std::clamp(Y * 65535.0, 0.0, 65535.0));
            }
        }
        if (tonesMeasured)
            std::fprintf(stderr, "TRC as measured above a black of %f (%s)\n", blackShare,
                         blackSplit ? "its own colour" : "neutral");
        else if (!fLightnessCalibration)
            std::fprintf(stderr, "TRC using gamma in=%f above a black of %f\n", double(fGamma), blackShare);
    } else {
        for (int c = 0; c < 3; ++c) {
            rec.trcCount[c] = 1;
            rec.trc[c][0] = uint16_t(std::clamp(double(fGamma) * 1000.0, 0.0, 65535.0));
        }
        std::fprintf(stderr, "TRC using gamma in=%f\n", double(fGamma));
    }

    // Relative black: A2B1 adds the display's black, a neutral of its luminance relative
    // to the white, to every colour as light adds. In XYZ its output curves do it: each
    // component is lifted by the black's share of the white and scaled to keep the white
    // (the curves span the encoding's 0 to 2 of the white). In Lab a curve could only lift
    // the lightness and would leave the dark colours' a* and b* as saturated as without
    // the black, so the Lab grid itself holds the lifted colours and its curves stay plain.
    if (rec.A2B1.present && rec.A2B1.outputTables) {
        const double whiteY = fWhiteForConv.Y > 0 ? double(fWhiteForConv.Y) : 100.0;
        // Curves that carry the black's own colour leave nothing to add here (XYZ only, below).
        const double tableBlackY = blackSplit ? 0.0 : std::clamp(double(blackY) / whiteY, 0.0, 0.5);
        const double d50[3] = {kD50White.X / 100.0, 1.0, kD50White.Z / 100.0};
        const bool lut16 = !lut8;
        const int n = lut16 ? 4096 : 256;
        const int channels = labPCS ? 1 : 3;
        for (int c = 0; c < channels; ++c) {
            uint8_t* curve = rec.A2B1.outputTables[c];
            if (!curve)
                continue;
            for (int j = 0; j < n; ++j) {
                const double in = double(j) / double(n - 1);
                double out;
                if (labPCS) {
                    out = in;
                } else {
                    out = (d50[c] * tableBlackY + 2.0 * in * (1.0 - tableBlackY)) / 2.0;
                }
                putCurve(curve, lut16, j, std::round(out * (lut16 ? 65535.0 : 255.0)));
            }
        }
    }

    // B2A0 output curves: identity.
    for (int c = 0; c < 3; ++c) {
        curves[c]->mGamma = 1.0f;
        curves[c]->mCompute();
        uint8_t* out = rec.B2A0.outputTables ? rec.B2A0.outputTables[c] : nullptr;
        if (!out)
            continue;
        for (int j = 0; j < (lut8 ? 256 : 4096); ++j) {
            if (lut8)
                out[j] = uint8_t(curves[c]->mTable16[j * 16] / 257);
            else
                std::memcpy(out + 2 * j, &curves[c]->mTable16[j], 2);
        }
    }

    // Matrices.
    float M[9];
    // With the black in the tone curves the colorants are the primaries' own light: each
    // reading holds the display's black too, which the curves already add (counted twice,
    // a saturated red would gain the blue's share of the black).
    xyColor primaries[3] = {fPrimariesxy[0], fPrimariesxy[1], fPrimariesxy[2]};
    if (blackShare > 0.0 || tonesMeasured)
        for (int c = 0; c < 3; ++c) {
            const XYZCol& p = fPrimaryReadings[c];
            const XYZCol light = tonesMeasured ? measured.primaryLight[c]
                                               : XYZCol{p.X - fBlackXYZ.X, p.Y - fBlackXYZ.Y, p.Z - fBlackXYZ.Z};
            // A primary with none of a component (a P3 red has no Z) reads a hair below
            // the black there through the readings' noise: that is none of it. Refused, the
            // primary fell back to its reading with the black in it, and the black's Z gave
            // the red a blue cast its dark mixtures showed by up to 8 b*.
            const float slack = 0.02f * light.Y;
            if (p.Y > 0.0f && light.Y > 0.0f && light.X >= -slack && light.Z >= -slack) {
                const XYZCol kept{std::max(0.0f, light.X), light.Y, std::max(0.0f, light.Z)};
                const float sum = kept.X + kept.Y + kept.Z;
                primaries[c] = {kept.X / sum, kept.Y / sum};
            }
        }
    CalcMonMatrix(primaries, fProfileWhitexy, M, &fWhiteForConv);
    for (int i = 0; i < 9; ++i)
        rec.adaptation[i] = (i % 4 == 0) ? 1.0f : 0.0f;
    if (adapt) {
        const double d50[3] = {kMonD50[0], kMonD50[1], kMonD50[2]};
        const double w[3] = {fWhiteForConv.X / 100.0, fWhiteForConv.Y / 100.0, fWhiteForConv.Z / 100.0};
        double rhoD50[3], rhoW[3];
        for (int r = 0; r < 3; ++r) {
            rhoD50[r] = kBradford[r][0] * d50[0] + kBradford[r][1] * d50[1] + kBradford[r][2] * d50[2];
            rhoW[r] = kBradford[r][0] * w[0] + kBradford[r][1] * w[1] + kBradford[r][2] * w[2];
        }
        double cat[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                double s = 0.0;
                for (int k = 0; k < 3; ++k)
                    s += kBradfordInverse[r][k] * (rhoW[k] != 0.0 ? rhoD50[k] / rhoW[k] : 1.0) * kBradford[k][c];
                cat[r][c] = s;
                rec.adaptation[3 * r + c] = float(s);
            }
        float adapted[9];
        for (int p = 0; p < 3; ++p)
            for (int r = 0; r < 3; ++r)
                adapted[3 * p + r] = float(cat[r][0] * M[3 * p] + cat[r][1] * M[3 * p + 1] + cat[r][2] * M[3 * p + 2]);
        std::copy(adapted, adapted + 9, M);
        rec.red = {M[0], M[1], M[2]};
        rec.green = {M[3], M[4], M[5]};
        rec.blue = {M[6], M[7], M[8]};
    }

    const ChannelTones* tones = tonesMeasured ? &measured : nullptr;
    ComputeA2Bx(&rec.A2B0, fGamma, M, &fWhiteForConv, adapt, fLightnessCalibration, pcs, 0.0, 0.0, 0.0, 0.0, tones);
    if (rec.A2B1.present) {
        // The relative XYZ table holds the black as the curves do: with its own colour, each
        // channel lifted by its share, where the black could be split between the channels.
        // The Lab grid keeps adding it as a neutral: lifted inputs would start its lightness
        // spaced grid at the black's lightness and mispredict dark saturated colours more
        // (its interpolation, 0.6 against 0.3) than the black's colour gains.
        ChannelTones lifted;
        if (blackSplit) {
            lifted = measured;
            for (int c = 0; c < 3; ++c)
                for (double& v : lifted.light[c])
                    v = channelBlack[c] + v * (1.0 - channelBlack[c]);
        }
        ComputeA2Bx(&rec.A2B1, fGamma, M, &fWhiteForConv, adapt, fLightnessCalibration, pcs, labPCS ? blackShare : 0.0,
                    fLightnessCalibration ? 0.0 : blackShare, toneBlack, fGrayAimFirstLevel,
                    blackSplit && !labPCS ? &lifted : tones);
    }
    if ((options & kProfOptAdjustLightness) && !fLightnessCalibration)
        writer.mAdjustLightness(fBlackXYZ, fWhiteForConv);

    // The inverse, row by row (device channel from XYZ).
    MATRIX* inv = MatrixAllocate(3, 3, &err);
    if (!inv)
        return finish(err ? err : int16_t(kMonCalErrMemory));
    std::unique_ptr<MATRIX, void (*)(MATRIX*)> invHolder(inv, MatrixDispose);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inv->data[r][c] = M[3 * c + r];
    if (int16_t e = poly.mGetInverseMatrix(inv))
        return finish(e);
    float Minv[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            Minv[3 * r + c] = float(inv->data[r][c]);
            rec.pcsToDevice[3 * r + c] = labPCS ? Minv[3 * r + c] : 2.0f * Minv[3 * r + c];
        }

    if (labPCS) {
        float params[8];
        std::fill(params, params + 8, fLightnessCalibration ? -1.0f : 1.0f);
        if (int16_t e = poly.mSetTransform(inv, params))
            return finish(e);
        if (int16_t e = poly.mComputeGamutMap(&rec.B2A0, fWhiteForConv, kSigLab, kSigRGB))
            return finish(e);
        ComputeGamut(&rec.gamut, fGamma, M, Minv, &fWhiteForConv, adapt, fLightnessCalibration);
    } else {
        ComputeGamut(&rec.gamut, fGamma, M, Minv, &fWhiteForConv, adapt, fLightnessCalibration);
        ComputeB2Ax(&rec.B2A0, fGamma, Minv, options & kProfOptGamutAlarm, &fWhiteForConv, adapt, fLightnessCalibration,
                    pcs);
    }

    if (target) {
        target->whiteBeforeCalibX = fMaxWhite.X;
        target->whiteBeforeCalibY = fMaxWhite.Y;
        target->whiteBeforeCalibZ = fMaxWhite.Z;
        target->whiteAfterCalibX = measuredWhite.X;
        target->whiteAfterCalibY = measuredWhite.Y;
        target->whiteAfterCalibZ = measuredWhite.Z;
        target->blackBeforeCalibX = fGrayBlackXYZ.X;
        target->blackBeforeCalibY = fGrayBlackXYZ.Y;
        target->blackBeforeCalibZ = fGrayBlackXYZ.Z;
        target->blackAfterCalibX = fBlackXYZ.X;
        target->blackAfterCalibY = fBlackXYZ.Y;
        target->blackAfterCalibZ = fBlackXYZ.Z;
        target->dateTime = 0;
        char* text = nullptr;
        long length = 0;
        if (CalibTargetData_ConvertToTagData(target, &text, &length) == 0 && text)
            writer.mSetCalibTargetData(text, int32_t(length));
        DisposePtr(text);
    }

    rec.gamma = fGamma;
    err = writer.mWriteProfile(path, creator, copyright ? copyright : "", options & kProfOptMatrixOnly, record,
                               options & kProfOptVersion4);
    if (err)
        std::fprintf(stderr, "Error writing profile: %s\n", path);
    return finish(err);
}
