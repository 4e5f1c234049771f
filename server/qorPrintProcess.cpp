// The print-process record, the text form of its curves and their look-up tables.
#include "server/qorPrintProcess.h"

#include "foundation/ApplicationServices.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace printProcessText {

namespace {

// Whether a decimal number text (digits, point, exponent) stands for a magnitude below 1.
bool magnitudeBelowOne(std::string_view number)
{
    // With no exponent e is npos, so substr takes the whole text as the mantissa.
    const size_t e = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, e);
    int64_t exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = number.substr(e + 1);
        const bool negative = !digits.empty() && digits[0] == '-';
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+'))
            digits.remove_prefix(1);
        // The cap at 2 to the power 40 leaves room for the next times ten, so an exponent of
        // hundreds of digits cannot overflow the 64-bit count.
        for (const char c : digits)
            exponent = std::min<int64_t>(exponent * 10 + (c - '0'), int64_t(1) << 40);
        if (negative)
            exponent = -exponent;
    }
    // The position of the first non-zero digit relative to the decimal point.
    int64_t integerDigits = 0, leadingZeros = 0;
    bool seenPoint = false, seenDigit = false;
    for (const char c : mantissa) {
        if (c == '.') {
            seenPoint = true;
        } else if (!seenDigit && c == '0') {
            if (seenPoint)
                ++leadingZeros;
        } else {
            seenDigit = true;
            if (!seenPoint)
                ++integerDigits;
        }
    }
    // This is the power of ten of the first non-zero digit. 123e-2 gives 3 - 1 - 2 = 0, so not
    // below 1; 0.00123e2 has two leading zeros and gives -2 - 1 + 2 = -1, so below 1.
    const int64_t magnitude = integerDigits > 0 ? integerDigits - 1 + exponent : -leadingZeros - 1 + exponent;
    return magnitude < 0;
}

} // namespace

void appendNumber(std::string& out, double value)
{
    // Six significant digits with sign and exponent, such as -1.23457e-308, fit easily, so the
    // result's error code is not looked at. to_chars writes no terminator; the end comes from
    // result.ptr.
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    out.append(buf, result.ptr);
}

double leadingDouble(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    // from_chars refuses a leading plus, so the sign is taken off here and put back at the end.
    // Without the check that follows, +-5 would reach from_chars as -5 and be read.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // A second sign is not a number.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return 0;
    double value = 0;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    // from_chars leaves value unchanged here and does not say which limit was passed, so the
    // matched characters are measured instead: 1e400 becomes infinity, 1e-400 becomes 0.
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: infinity or 0, as the C library gives.
        value = magnitudeBelowOne(text.substr(i, size_t(result.ptr - (text.data() + i)))) ? 0.0 : HUGE_VAL;
    } else if (result.ec != std::errc()) {
        value = 0;
    }
    return negative ? -value : value;
}

} // namespace printProcessText

// mPreviousName is left out on purpose of this list and starts empty. A new field has to be added
// here by hand, while the defaulted assignment and moves pick it up themselves.
qorPrintProcess::qorPrintProcess(const qorPrintProcess& other)
    : mIsDefault(other.mIsDefault), mReadOnly(other.mReadOnly), mName(other.mName), mOpacities(other.mOpacities),
      mCurves(other.mCurves)
{}

// Nodes (0, 0) and (50, 68.5) give 0|0|50|68.5| as text. The last bar is needed:
// parseProcessDataString drops a pair that lacks it.
std::string qorPrintProcess::makeProcessDataString(const std::vector<qorFlexoEntry>& nodes)
{
    std::string out;
    for (const qorFlexoEntry& node : nodes) {
        printProcessText::appendNumber(out, node.input);
        out += '|';
        printProcessText::appendNumber(out, node.output);
        out += '|';
    }
    return out;
}

std::vector<qorFlexoEntry> qorPrintProcess::parseProcessDataString(const std::string& text)
{
    std::vector<qorFlexoEntry> nodes;
    std::string_view rest = text;
    // Each turn cuts one pair off the front, so the loop ends at the first missing bar. 10|20|30|
    // gives the single node (10, 20).
    for (;;) {
        const size_t first = rest.find('|');
        if (first == std::string_view::npos)
            break;
        const double input = printProcessText::leadingDouble(rest.substr(0, first));
        rest.remove_prefix(first + 1);
        const size_t second = rest.find('|');
        if (second == std::string_view::npos)
            break;
        const double output = printProcessText::leadingDouble(rest.substr(0, second));
        rest.remove_prefix(second + 1);
        nodes.push_back({float(input), float(output)});
    }
    return nodes;
}

std::vector<float> qorPrintProcess::computeProcessLuts(const std::vector<qorFlexoEntry>& nodes)
{
    std::vector<float> lut;
    if (nodes.empty())
        return lut;
    // The origin goes in front of the nodes. If the first node also has input 0, the segment
    // between them does not rise and is skipped, so the table starts at that node's output.
    std::vector<qorFlexoEntry> points;
    points.reserve(nodes.size() + 1);
    points.push_back({0, 0});
    points.insert(points.end(), nodes.begin(), nodes.end());

    // How far the curve's half-percent steps reach: a curve that stops short of 100 % is
    // reported, as it always was.
    constexpr int kSteps = 200;
    // Inputs are doubled to count half percents, 200 for the full range. The count serves the
    // message below and does not shape the table: a single node at 50 reports index=100.
    int reached = 0;
    for (size_t p = 0; p + 1 < points.size() && reached < kSteps; ++p) {
        const float a = 2.0f * points[p].input;
        const float e = 2.0f * points[p + 1].input;
        if (!(a < e))
            continue;
        // The count stays in double and is limited to 200 before the conversion to int, so a huge
        // or infinite input cannot overflow it.
        const double first = std::trunc(double(a));
        const double count = std::ceil(double(e) - first);
        if (count > 0)
            reached = int(std::min<double>(kSteps, double(reached) + count));
    }
    if (reached != kSteps)
        std::fprintf(stderr, "computeProcessLuts out of bound!!! index=%d\n", reached);

    // Entry j is the curve's output at input 100·j/255 %, on a 0..255 scale. Segments whose
    // input does not rise are skipped; inputs beyond the last node stay 0.
    lut.assign(256, 0.0f);
    // x grows with j, so segment moves forward and is not reset; one pass over the points fills
    // the whole table.
    size_t segment = 0;
    for (int j = 0; j < 256; ++j) {
        const double x = 100.0 * j / 255.0;
        // For a single node (50, 60), j = 64 gives x = 25.1, y = 30.1 and an entry of 76.8. At j =
        // 128 x is 50.2, no segment is left, and entries 128 to 255 keep their 0. The negated
        // comparison also skips inputs that are not numbers.
        while (segment + 1 < points.size() && (!(double(points[segment].input) < double(points[segment + 1].input)) ||
                                               x > double(points[segment + 1].input)))
            ++segment;
        if (segment + 1 >= points.size())
            break;
        const double x0 = points[segment].input, x1 = points[segment + 1].input;
        const double y0 = points[segment].output, y1 = points[segment + 1].output;
        // A skipped node whose input is not a number can leave a gap before this segment; entries
        // inside it stay 0.
        if (x < x0)
            continue;
        // The loop above stops at a segment with x0 < x1, so the divisor is above 0.
        const double y = y0 + (x - x0) / (x1 - x0) * (y1 - y0);
        lut[size_t(j)] = float(y * 255.0 / 100.0);
    }
    return lut;
}

std::vector<qorFlexoEntry> qorPrintProcess::getCurve4Channel(const std::string& channel)
{
    // The map's operator[] adds the missing entry, which is why this method is not const.
    // getChannelNames lists the channel from then on, while hasCustomData still ignores its empty
    // text.
    return parseProcessDataString(mCurves[channel]);
}

std::vector<float> qorPrintProcess::getLutCurve4Channel(const std::string& channel)
{
    // The table is worked out anew on each call, and its size is either 256 or, for a channel
    // without nodes, 0; check it before indexing.
    return computeProcessLuts(getCurve4Channel(channel));
}

float qorPrintProcess::getOpacity4Channel(const std::string& channel) const
{
    const auto found = mOpacities.find(channel);
    return found == mOpacities.end() ? 1.0f : found->second;
}

bool qorPrintProcess::hasCustomData() const
{
    for (const auto& [channel, curve] : mCurves)
        if (!curve.empty())
            return true;
    return false;
}

// Asking about an unknown channel adds an empty entry for it, as getCurve4Channel does.
bool qorPrintProcess::hasCustomData4Channel(const std::string& channel) { return !mCurves[channel].empty(); }

std::vector<std::string> qorPrintProcess::getChannelNames() const
{
    std::vector<std::string> names;
    names.reserve(mCurves.size());
    for (const auto& entry : mCurves)
        names.push_back(entry.first);
    return names;
}

// The flags are set before the names are compared, so a call with the current name changes them
// and keeps the curves and opacities.
void qorPrintProcess::changeTo(const std::string& name, bool isDefault, bool readOnly)
{
    mIsDefault = isDefault;
    mReadOnly = readOnly;
    if (name == mName)
        return;
    mName = name;
    mCurves.clear();
    mOpacities.clear();
}

// A default process named Linear with a curve reads "Default (Linear) (*)". That form is
// translated, so use the plain one for look-ups and comparisons.
std::string qorPrintProcess::getProcessName(bool forDisplay) const
{
    std::string name = mName;
    if (forDisplay && mIsDefault)
        name = ApplicationServices::translate("Default") + " (" + mName + ")";
    if (forDisplay && hasCustomData())
        name += " (*)";
    return name;
}
