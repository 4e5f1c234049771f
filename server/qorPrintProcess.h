// Print processes as the proof model carries them: a named process with per-channel tone
// curves and opacities, and the Base64 list text in which the server sends them.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

class qorPrintProcess {
public:
    std::string name;
    bool projectDefault = false; // stands for the proof's own default process
    bool readOnly = false;
    std::map<std::string, float> opacities;    // channel name -> opacity 0..1
    std::map<std::string, std::string> curves; // channel name -> curve text

    // Curve nodes as text: input and output alternating, each followed by "|".
    static std::string makeProcessDataString(const std::vector<std::pair<int, int>>& nodes);
};

namespace printProcesses {

// Largest number of processes and channels read from one list text.
constexpr size_t kMaxProcesses = 256;
constexpr size_t kMaxChannelsPerProcess = 64;

// Decodes a Base64 list text ("<root>" with "<process name='…'>" elements holding
// "<channel id curve opacity>" children). "_ProjectDefault_" takes `defaultName` and is
// marked as the project default; repeated names after the first are dropped. Text that is
// not Base64 XML gives an empty list.
std::vector<qorPrintProcess> parse(const std::string& base64Text, const std::string& defaultName);

// The Base64 list text of `list`; with `asProjectDefault` a project-default process is
// written under the name "_ProjectDefault_".
std::string toString64(const std::vector<qorPrintProcess>& list, bool asProjectDefault);

// Identity curve nodes at 1, 2, 3, 4, 5, 7, 10, 20 … 90, 95, 98 and 100 percent.
std::vector<std::pair<int, int>> gravureArray();

} // namespace printProcesses
