// Writing and reading the print-process curve blob; the channel keys and kinds.
#include "viewer/printing/printProcessBlob.h"

#include "foundation/utils.h"
#include "server/qorPrintProcess.h"

#include <algorithm>
#include <cctype>

// Turns curves into blob text and back, and decides which inks count as process colours. Writing
// appends one curve per call and reading rebuilds the whole list, so the order of the three
// leading fields must agree in both functions. A curve of channel 4, process 0, spot 1 begins
// "4#0#1#", and its values follow. The key and spot tests share one colour table, which ties a
// name to its position.
void appendLut2Blob(std::string& blob, int32_t channel, int32_t processIndex, int32_t spotIndex,
                    const std::vector<float>& values)
{
    if (values.empty())
        return;
    if (!blob.empty())
        blob += ':';
    blob += std::to_string(channel);
    blob += '#';
    blob += std::to_string(processIndex);
    blob += '#';
    blob += std::to_string(spotIndex);
    for (const float value : values) {
        blob += '#';
        printProcessText::appendNumber(blob, value);
    }
}

void extractLUTsFromBlob(const std::string& blob, std::vector<processLUT>& curves)
{
    curves.clear();
    std::vector<std::string> fields;
    for (const std::string& piece : uiUtils::split(blob, ':')) {
        fields.clear();
        uiUtils::split(piece, '#', fields);
        if (fields.empty())
            continue;
        // A piece with fewer than four fields still gives a curve: missing indices become 0 and
        // the value list stays empty.
        processLUT curve;
        curve.channel = uiUtils::leadingInt(fields[0]);
        curve.processIndex = fields.size() > 1 ? uiUtils::leadingInt(fields[1]) : 0;
        curve.spotIndex = fields.size() > 2 ? uiUtils::leadingInt(fields[2]) : 0;
        if (fields.size() > 3) {
            curve.values.reserve(fields.size() - 3);
            for (size_t i = 3; i < fields.size(); ++i)
                curve.values.push_back(float(printProcessText::leadingDouble(fields[i])));
        }
        curves.push_back(std::move(curve));
    }
}

namespace {

// The key of a process colour in its own position ("cyan" first, "red" first, …), or null.
const char* processColourKey(int index, const std::string& name)
{
    // The row is the channel index; each pair holds the lower-case name to match and the key to
    // return.
    static const char* const kColours[4][2][2] = {{{"cyan", "C"}, {"red", "Red"}},
                                                  {{"magenta", "M"}, {"green", "Green"}},
                                                  {{"yellow", "Y"}, {"blue", "Blue"}},
                                                  {{"black", "K"}, {nullptr, nullptr}}};
    if (index < 0 || index > 3)
        return nullptr;
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // The fourth row has no second colour, so the null test must come before the string
    // comparison.
    for (const auto& colour : kColours[index])
        if (colour[0] && lower == colour[0])
            return colour[1];
    return nullptr;
}

} // namespace

std::string printProcessChannelKey(int index, const std::string& name)
{
    const char* key = processColourKey(index, name);
    return key ? std::string(key) : name;
}

bool printProcessChannelIsSpot(int index, const std::string& name, int profileChannelCount,
                               const std::vector<int32_t>& profileChannelPositions)
{
    if (processColourKey(index, name))
        return false;
    // Within the profile's count, the index itself is searched for: with positions {0, 1, 3} and a
    // count of 3, channel 1 is no spot and channel 2 is one.
    if (index >= 0 && index < profileChannelCount && size_t(index) < profileChannelPositions.size())
        return std::find(profileChannelPositions.begin(), profileChannelPositions.end(), index) ==
               profileChannelPositions.end();
    return true;
}
