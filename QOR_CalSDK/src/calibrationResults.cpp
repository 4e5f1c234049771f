// The calibration and validation result files of a display: their texts, writers and
// readers, and the conversion of the device layer's validation result.
#include "QOR_CalSDK/src/calibrationResults.h"

#include "QOR_CalSDK/DeviceLayer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Dates are 14-digit numbers (YYYYMMDDhhmmss): written with every digit. Files of the
// earlier form ("2.02612e+13") still read, as strtod takes the exponent form.
std::string dateText(double value)
{
    char text[64];
    // Fifteen significant digits hold a 14-digit date in full. The g format turns to an exponent
    // once the decimal exponent reaches the precision, and here it is 13, below 15; with the
    // default six digits the seconds down to the days would be lost.
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// The value after the key up to the line end, at most 255 characters, of the first line
// that starts with the key (a key met inside another line's value, as in a monitor named
// "A UCM: 0", is not that key); empty when the key is missing.
std::string valueAfter(const std::string& text, const char* key, const std::string& lineEnd, bool* found)
{
    // A match counts at the start of the text or right after a line end. In "MONITOR: A UCM:
    // 0\r\nUCM: 1" the first hit is at 11, behind a space, so the search goes on and the value is
    // "1". Testing at against the line end's length first keeps the subtraction from wrapping
    // below zero.
    size_t at = text.find(key);
    while (at != std::string::npos && at != 0 &&
           (at < lineEnd.size() || text.compare(at - lineEnd.size(), lineEnd.size(), lineEnd) != 0))
        at = text.find(key, at + 1);
    *found = at != std::string::npos;
    // A missing key and a key with an empty value both give an empty string; found is what tells
    // them apart.
    if (!*found)
        return {};
    const size_t start = at + std::strlen(key);
    size_t end = text.find(lineEnd, start);
    if (end == std::string::npos)
        end = text.size();
    return text.substr(start, std::min<size_t>(end - start, 255));
}

// The offset must lie within the line, which callers ensure by matching a key of that length
// first. Text that is no number gives 0.
double number(const std::string& line, size_t from) { return std::strtod(line.c_str() + from, nullptr); }

} // namespace

qorCalibrationResults::qorCalibrationResults() { clear(); }

// The folder goes back to qorDir() and not to empty, so a caller with its own folder must set it
// again after this call, or after qorReadCalibrationResults, which begins with it.
void qorCalibrationResults::clear()
{
    mRedXYZ = mGreenXYZ = mBlueXYZ = XYZCol{0, 0, 0};
    std::memset(&mTargetData, 0, sizeof mTargetData);
    mDate.clear();
    mProfile.clear();
    mMonitor.clear();
    mUCM = false;
    mFolder = qorDir();
}

qorValidationResults::qorValidationResults()
    : mCount(0), mAverageDeltaE(0), mMaximumDeltaE(0), mRunDate(0), mProfileDate(0), mTargetFlag(0),
      mColorSpace(kQorValidationColorSpaceRGB), mTargetCount(0), mAverageWhite{0, 0, 0},
      mAverageWhiteFlag(0), mBlackPoint{0, 0, 0}, mLuminance(0)
{
    // With both arrays zeroed, a patch row that breaks off early leaves zeros in its remaining
    // fields on a fresh record.
    std::memset(mPatches, 0, sizeof mPatches);
    std::memset(mTargets, 0, sizeof mTargets);
}

// Leaves mMonitor as it was, since nothing is copied into it here; the caller supplies the name.
// Entries beyond the new count also keep their former content, so mCount and mTargetCount mark
// where valid data ends.
void qorValidationResults::makeFromOld(const QOR_ValidationResults& old)
{
    // The device layer holds far more entries than this record: its counts are cut to
    // the capacity (and negative ones to 0), so that nothing past the arrays is written
    // here or read later.
    mCount = std::clamp<int64_t>(old.count, 0, kQorValidationMaxPatches);
    for (int64_t i = 0; i < mCount; ++i) {
        const QOR_ProofValue& from = old.patches[i];
        qorValidationPatch& to = mPatches[i];
        to.mColor[0] = from.R;
        to.mColor[1] = from.G;
        to.mColor[2] = from.B;
        // The copy takes its length from the destination, so equal sizes are required; a change on
        // either side stops the build instead of reading past the source.
        static_assert(sizeof to.mDeviceData == sizeof from.device);
        std::memcpy(to.mDeviceData, from.device, sizeof to.mDeviceData);
        to.mDeltaE = from.deltaE;
        for (int c = 0; c < 3; ++c)
            to.mRGB[c] = from.rgb[c];
        to.mXYZ[0] = from.xyz.X, to.mXYZ[1] = from.xyz.Y, to.mXYZ[2] = from.xyz.Z;
        to.mLab[0] = from.lab.L, to.mLab[1] = from.lab.a, to.mLab[2] = from.lab.b;
        to.mTargetLab[0] = from.targetLab.L, to.mTargetLab[1] = from.targetLab.a, to.mTargetLab[2] = from.targetLab.b;
    }
    mAverageDeltaE = old.averageDeltaE;
    mMaximumDeltaE = old.maximumDeltaE;
    mRunDate = static_cast<double>(old.runDate);
    // The name sits in a fixed array that may be filled to its last byte without a terminator, so
    // the length search is bounded by the array's size. The profile date below gets the same
    // treatment, as strtod needs terminated text.
    mProfile = std::string(old.profileName, strnlen(old.profileName, sizeof old.profileName));
    mProfileDate =
        std::strtod(std::string(old.profileDate, strnlen(old.profileDate, sizeof old.profileDate)).c_str(), nullptr);
    mTargetFlag = old.reservedFlag ? 1 : 0;
    mColorSpace = old.colorSpace;
    mTargetCount = std::clamp<int64_t>(old.controlCount, 0, kQorValidationMaxTargets);
    static_assert(sizeof(QOR_ValidationControl) == sizeof(qorValidationTarget), "control entries are copied whole");
    for (int64_t i = 0; i < mTargetCount; ++i)
        std::memcpy(mTargets[i].mBytes, &old.controls[i], sizeof mTargets[i].mBytes);
    mAverageWhite[0] = old.averageWhite.X, mAverageWhite[1] = old.averageWhite.Y, mAverageWhite[2] = old.averageWhite.Z;
    mAverageWhiteFlag = old.reservedFlag2 ? 1 : 0;
    mBlackPoint[0] = old.blackXYZ.X, mBlackPoint[1] = old.blackXYZ.Y, mBlackPoint[2] = old.blackXYZ.Z;
    mLuminance = 0;
}

size_t makeString7F(char* text)
{
    if (!text)
        return 0;
    size_t n = 0;
    for (; text[n]; ++n) {
        const unsigned char c = static_cast<unsigned char>(text[n]);
        if (c < 32 || c > 126)
            text[n] = '?';
    }
    return n;
}

// Goes by the string's size, so an embedded null byte is replaced too, where the pointer form
// would stop at it.
size_t makeString7F(std::string& text)
{
    for (char& ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || c > 126)
            ch = '?';
    }
    return text.size();
}

// Bytes from 128 up are kept, so UTF-8 names survive. Different names can meet in one result:
// "A/B" and "A-B" both give "A-B".
std::string qorSafeDisplayFileName(const std::string& name)
{
    std::string out = name;
    for (char& ch : out) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (ch == '/')
            ch = '-';
        else if (c < 32 || c == 127)
            ch = '?';
    }
    // These two would name a directory instead of a file; they become "-" and "--".
    if (out == "." || out == "..")
        out.assign(out.size(), '-');
    return out;
}

std::string qorCalibrationResultsText(const qorCalibrationResults& results, CalibTargetData* target)
{
    // Takes formatted numbers only, and 600 bytes hold even the largest double written with %f.
    // Names of any length are appended to the string directly.
    char line[600];
    std::string text;
    const double date = std::strtod(results.mDate.c_str(), nullptr);
    std::snprintf(line, sizeof line, "DATE: %.0f\r\n", date);
    text += line;
    text += "MONITOR: " + results.mMonitor + "\r\n";
    text += std::string("UCM: ") + (results.mUCM ? "1" : "0") + "\r\n";
    text += "PROFILE: " + results.mProfile + "\r\n";
    std::snprintf(line, sizeof line, "LUM_BEFORE: %f\r\n", static_cast<double>(results.luminanceBefore()));
    text += line;
    std::snprintf(line, sizeof line, "LUM_AFTER: %f\r\n", static_cast<double>(results.luminanceAfter()));
    text += line;
    // The caller's own record is changed: its dateTime is set to 0 before the tag text is made.
    if (target) {
        target->dateTime = 0;
        text += CalibTargetData_TagText(target);
    }
    return text;
}

long qorWriteCalibrationResults(const std::string& path, const std::string& text, UUTextParser_Callback callback)
{
    if (path.empty())
        return -1;
    UUTextParser parser;
    parser.mSetText(text.c_str(), static_cast<long>(text.size()));
    return parser.mWriteTextToFile(path.c_str(), callback);
}

long qorReadCalibrationResults(const char* text, qorCalibrationResults& results)
{
    // Clearing comes before the null test, so a failed call leaves an empty record and not the
    // previous display's results. Keys missing from the text likewise keep their cleared values,
    // and the result is still 0.
    results.clear();
    if (!text)
        return -1;
    const std::string all = text;
    // The pair must be tested first, as it contains a lone "\r" as well. With "\r" chosen for such
    // a text, a "\n" would stand before every later key and valueAfter would reject them all.
    const std::string lineEnd = all.find("\r\n") != std::string::npos ? "\r\n"
                                : all.find('\r') != std::string::npos ? "\r"
                                                                      : "\n";
    bool found = false;
    const std::string date = valueAfter(all, "DATE: ", lineEnd, &found);
    if (found) {
        // The writer puts 0 for an empty date, and this turns 0 back into empty. An exponent form
        // is spelled out: "2.02612e+13" becomes "20261200000000".
        const double value = std::strtod(date.c_str(), nullptr);
        results.mDate = value != 0 ? dateText(value) : std::string();
    }
    results.mMonitor = valueAfter(all, "MONITOR: ", lineEnd, &found);
    const std::string ucm = valueAfter(all, "UCM: ", lineEnd, &found);
    results.mUCM = found && std::strtol(ucm.c_str(), nullptr, 10) != 0;
    results.mProfile = valueAfter(all, "PROFILE: ", lineEnd, &found);
    const std::string before = valueAfter(all, "LUM_BEFORE: ", lineEnd, &found);
    if (found)
        results.mTargetData.whiteBeforeCalibY = static_cast<float>(std::strtod(before.c_str(), nullptr));
    const std::string after = valueAfter(all, "LUM_AFTER: ", lineEnd, &found);
    if (found)
        results.mTargetData.whiteAfterCalibY = static_cast<float>(std::strtod(after.c_str(), nullptr));
    return 0;
}

// Gives "validation.txt" for an empty text and "validation_A.txt" for "A". The text goes in
// unchanged, so it must already suit a file name.
std::string qorValidationResultsFileName(const std::string& profileText)
{
    std::string name = "validation";
    if (!profileText.empty())
        name += "_" + profileText;
    return name + ".txt";
}

std::string qorValidationResultsText(const qorValidationResults& results, const std::string& profileText)
{
    // The stream writes doubles with six significant digits, enough for the colour figures but not
    // for dates, which therefore go through dateText.
    std::ostringstream out;
    out << "RUN_DATE: " << dateText(results.mRunDate) << "\n";
    out << "MONITOR: " << results.mMonitor << "\n";
    out << "PROFILE: " << profileText << "\n";
    out << "PROFILE_DATE: " << dateText(results.mProfileDate) << "\n";
    out << "AVG_DE: " << results.mAverageDeltaE << "\n";
    out << "MAX_DE: " << results.mMaximumDeltaE << "\n";
    const int64_t count = std::clamp<int64_t>(results.mCount, 0, kQorValidationMaxPatches);
    // The luminance is the Y of the first patch, not mLuminance. Without patches the line is left
    // out.
    if (results.mCount != 0)
        out << "LUMINANCE: " << results.mPatches[0].mXYZ[1] << "\n";
    out << "BLACK_POINT_X: " << results.mBlackPoint[0] << "\n";
    out << "BLACK_POINT_Y: " << results.mBlackPoint[1] << "\n";
    out << "BLACK_POINT_Z: " << results.mBlackPoint[2] << "\n";
    out << "NUM: " << count << "\n";
    // Neither the heading nor the blank lines begin with a key, so qorReadValidationResults passes
    // over them.
    out << "\r\n# Following are RGB, target Lab, measured Lab, dE values, RGB color\r\n\r\n";
    for (int64_t i = 0; i < count; ++i) {
        const qorValidationPatch& p = results.mPatches[i];
        // Thirteen values, in the order the reader's sscanf expects; change both together. The
        // measured XYZ is not among them, so after reading a file the luminance is found in
        // mLuminance.
        out << "> " << p.mRGB[0] << " " << p.mRGB[1] << " " << p.mRGB[2] << " " << p.mTargetLab[0] << " "
            << p.mTargetLab[1] << " " << p.mTargetLab[2] << " " << p.mLab[0] << " " << p.mLab[1] << " " << p.mLab[2]
            << " " << p.mDeltaE << " " << p.mColor[0] << " " << p.mColor[1] << " " << p.mColor[2] << "\n";
    }
    return out.str();
}

// Does not clear the record first: a key missing from the file keeps its former value, so start
// with a fresh one. Lines should come without their line ends, as a trailing "\r" would stay in
// the monitor and profile names.
void qorReadValidationResults(const std::vector<std::string>& lines, qorValidationResults& results)
{
    results.mColorSpace = kQorValidationColorSpaceRGB;
    int64_t row = 0;
    bool countRead = false;
    for (const std::string& line : lines) {
        // Each number given below is the length of its key with colon and space. The colon also
        // keeps "PROFILE: " from matching a "PROFILE_DATE: " line.
        if (line.starts_with("RUN_DATE: "))
            results.mRunDate = number(line, 10);
        else if (line.starts_with("MONITOR: "))
            results.mMonitor = line.substr(9);
        else if (line.starts_with("PROFILE: "))
            results.mProfile = line.substr(9);
        else if (line.starts_with("PROFILE_DATE: "))
            results.mProfileDate = number(line, 14);
        else if (line.starts_with("AVG_DE: "))
            results.mAverageDeltaE = number(line, 8);
        else if (line.starts_with("MAX_DE: "))
            results.mMaximumDeltaE = number(line, 8);
        else if (line.starts_with("NUM: ")) {
            // The count decides how many patches a reader of the record looks at, so it
            // never exceeds what the record holds.
            const long long n = std::strtoll(line.c_str() + 5, nullptr, 10);
            // A count of -3 becomes 0, and one beyond the capacity becomes the capacity.
            results.mCount = std::clamp<int64_t>(n, 0, kQorValidationMaxPatches);
            countRead = true;
        } else if (line.starts_with("LUMINANCE: "))
            results.mLuminance = static_cast<float>(number(line, 11));
        else if (line.starts_with("BLACK_POINT_X: "))
            results.mBlackPoint[0] = static_cast<float>(number(line, 15));
        else if (line.starts_with("BLACK_POINT_Y: "))
            results.mBlackPoint[1] = static_cast<float>(number(line, 15));
        else if (line.starts_with("BLACK_POINT_Z: "))
            results.mBlackPoint[2] = static_cast<float>(number(line, 15));
        else if (line.starts_with("> ")) {
            // Rows past the capacity, or past the count the file gave, are not kept.
            if (row >= kQorValidationMaxPatches || (countRead && row >= results.mCount))
                continue;
            qorValidationPatch& p = results.mPatches[row++];
            // Read as int, as %d requires, and then limited to 16 bits: 70000 is stored as 65535
            // instead of wrapping to 4464. A row without colours gets zeros.
            int color[3] = {0, 0, 0};
            std::sscanf(line.c_str() + 2, "%f %f %f %f %f %f %f %f %f %lf %d %d %d", &p.mRGB[0], &p.mRGB[1], &p.mRGB[2],
                        &p.mTargetLab[0], &p.mTargetLab[1], &p.mTargetLab[2], &p.mLab[0], &p.mLab[1], &p.mLab[2],
                        &p.mDeltaE, &color[0], &color[1], &color[2]);
            for (int i = 0; i < 3; ++i)
                p.mColor[i] = static_cast<uint16_t>(std::clamp(color[i], 0, 65535));
        }
    }
}
