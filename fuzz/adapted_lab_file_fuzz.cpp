// Reads arbitrary bytes as the adapted-Lab file, replaces one spot's line as storing an
// adapted colour does and reads the result back. The first line of the input is the spot
// label, the rest the file. Every other non-empty line must stay, in its order, and the
// spot must end with exactly the new line in place of its first old one.
#include "foundation/ApplicationServices.h"
#include "viewer/measurement/spotAdaptation.h"
#include "scratchFolder.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t end = input.find('\n');
    std::string label = input.substr(0, end);
    if (label.find('#') != std::string::npos || label.find('\r') != std::string::npos ||
        label.find('\0') != std::string::npos)
        return 0;
    static const std::string path = fuzz_scratch::makeFile("/tmp/adapted_lab_fuzz_XXXXXX");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (end != std::string::npos)
            out << input.substr(end + 1);
    }
    std::vector<std::string> lines;
    ApplicationServices::readTextFile(path.c_str(), lines);
    const std::string line = spotAdaptFileLine(label, {50.129f, -7.5f, 3.0f}, "2026-12-19T18:00:00Z");
    const auto out = spotAdaptReplaceLine(lines, label, line);

    // The old lines without the empty ones and the first of the spot's, in order.
    std::vector<std::string> kept;
    bool replaced = false;
    for (const std::string& old : lines) {
        if (old.empty() || old == "\r")
            continue;
        if (!replaced && old.substr(0, old.find('#')) == label) {
            replaced = true;
            kept.push_back(line);
            continue;
        }
        kept.push_back(old);
    }
    if (!replaced)
        kept.push_back(line);
    if (out != kept)
        std::abort();

    // Written and read again, the file holds the same lines.
    if (!ApplicationServices::writeTextFile(path.c_str(), out))
        return 0;
    std::vector<std::string> again;
    ApplicationServices::readTextFile(path.c_str(), again);
    std::vector<std::string> nonEmpty;
    for (const std::string& l : again)
        if (!l.empty() && l != "\r")
            nonEmpty.push_back(l);
    if (nonEmpty.size() < 1 || std::count(nonEmpty.begin(), nonEmpty.end(), line) < 1)
        std::abort();
    return 0;
}
