// Print processes as the proof model carries them: a named process with per-channel tone
// curves (input percent to output percent) and opacities, the text form of a curve, and
// the 256-entry look-up table a curve gives.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The number forms of the curve texts, the stored lists and the curve blob; none depends on
// the program's locale.
namespace printProcessText {
// Appends a number as a standard stream writes it by default: at most six significant
// digits, no trailing zeros, exponent form below 1e-4 and from 1e6 on.
void appendNumber(std::string& out, double value);
// The leading number of a text as the C library's atof reads it (0 when there is none).
double leadingDouble(std::string_view text);
} // namespace printProcessText

// One curve node: input percentage (0..100) and output percentage (0..100).
struct qorFlexoEntry {
    float input = 0;
    float output = 0;
};

class qorPrintProcess {
public:
    // Process names with a fixed meaning across the system.
    static const std::string linearProcessName;          // "Linear"
    static const std::string gravureProcessName;         // "Offset/Gravure": identity curve
    static const std::string flexoProcessName;           // "Flexo/InkJet": flexo/inkjet gain curve
    static const std::string serverDefaultPrintProcess;  // "_ServerDefault_"
    static const std::string projectDefaultPrintProcess; // "_ProjectDefault_"

    qorPrintProcess() = default;
    // A copy starts without a previous name; assignment takes every field.
    qorPrintProcess(const qorPrintProcess& other);
    qorPrintProcess& operator=(const qorPrintProcess& other) = default;
    qorPrintProcess(qorPrintProcess&& other) noexcept = default;
    qorPrintProcess& operator=(qorPrintProcess&& other) noexcept = default;

    bool mIsDefault = false; // stands for the proof's default process
    bool mReadOnly = false;  // may not be edited, renamed or deleted by the user
    std::string mName;
    std::string mPreviousName;                  // the name still stored in the company list after a rename
    std::map<std::string, float> mOpacities;    // channel id -> opacity
    std::map<std::string, std::string> mCurves; // channel id -> curve text ("" = no curve)

    // Curve text: each node's input and output in default stream formatting (six
    // significant digits), each followed by "|".
    static std::string makeProcessDataString(const std::vector<qorFlexoEntry>& nodes);
    // Reads a curve text; a last pair without its closing "|" is dropped, an empty or
    // non-numeric field reads as 0.
    static std::vector<qorFlexoEntry> parseProcessDataString(const std::string& text);
    // The 256-entry table of a curve on a 0..255 scale: entry j is the curve's output at
    // input 100·j/255 percent, the curve running straight from (0, 0) through the nodes.
    // Inputs beyond the last node give 0 (and a line on standard error). No nodes: empty.
    static std::vector<float> computeProcessLuts(const std::vector<qorFlexoEntry>& nodes);

    // The nodes of a channel's curve; a channel without an entry gets an empty one.
    std::vector<qorFlexoEntry> getCurve4Channel(const std::string& channel);
    std::vector<float> getLutCurve4Channel(const std::string& channel);
    // The channel's opacity, 1 when it has none (nothing is added).
    float getOpacity4Channel(const std::string& channel) const;
    bool hasCustomData() const;
    bool hasCustomData4Channel(const std::string& channel);
    // The ids of every curve entry in map order, empty ones included.
    std::vector<std::string> getChannelNames() const;
    // Sets both flags; another name also drops every curve and opacity.
    void changeTo(const std::string& name, bool isDefault, bool readOnly);
    // The name; for display a default process reads "Default (name)", and " (*)" marks
    // custom curves.
    std::string getProcessName(bool forDisplay) const;
};
