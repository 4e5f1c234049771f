// The viewer's commands as rows of one table. Each subsystem lists its commands (the name,
// how many arguments the command reads, what it does) from its own folder; the table keeps
// the subsystems' lists in their fixed order of precedence, and a command goes to the first
// row of its name. A command that came with fewer arguments than it reads writes "missing
// arguments" to standard error and does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class qorViewer;

// One command: its name, the number of arguments it reads, and its work. The work sees
// the arguments (at least `arguments` of them) and the main loop's data and number.
struct qorViewerCommand {
    using Args = std::vector<std::string>;
    using Work = std::function<void(qorViewer& viewer, const Args& args, void* data, int64_t number)>;

    std::string name;
    size_t arguments = 0;
    Work run;

    // A command that reads no argument and calls an operation of the viewer.
    static qorViewerCommand call(std::string name, void (qorViewer::*operation)());
    // A command that reads one text argument and hands it to an operation of the viewer.
    static qorViewerCommand withText(std::string name, void (qorViewer::*operation)(const std::string&));
    // The same for a text that may be empty: "name()", what a field or an entry sends when
    // its value is empty, hands the operation the empty text.
    static qorViewerCommand withTextOrEmpty(std::string name, void (qorViewer::*operation)(const std::string&));
    // A command whose work needs only the viewer and the arguments.
    static qorViewerCommand simple(std::string name, size_t arguments, void (*work)(qorViewer&, const Args&));
};

using qorViewerCommands = std::vector<qorViewerCommand>;

// The commands of one subsystem, under its name.
struct qorViewerCommandSection {
    std::string name;
    qorViewerCommands rows;
};

class qorViewerCommandTable {
public:
    explicit qorViewerCommandTable(std::vector<qorViewerCommandSection> sections);

    // What became of a command.
    enum class Outcome {
        unknown, // no row of that name
        done,    // its row's work ran
        refused, // it came with too few arguments: "missing arguments", nothing done
    };

    // Runs a command through the first row of its name; with sections named, only through
    // theirs. `runRow` does the row's work (the viewer's hook, see qorViewer::runCommand).
    using RunRow = std::function<void(const std::string& section, const qorViewerCommand& row)>;
    Outcome run(const std::string& command, const qorViewerCommand::Args& args, const RunRow& runRow,
                const std::vector<std::string_view>& sections = {}) const;

    // The row a command goes to and its section's name; null and empty when none.
    const qorViewerCommand* find(const std::string& command, std::string* section = nullptr) const;

    const std::vector<qorViewerCommandSection>& sections() const { return mSections; }

private:
    std::vector<qorViewerCommandSection> mSections;
    // The first row of each name: its section and its place there.
    std::unordered_map<std::string, std::pair<size_t, size_t>> mFirst;
};
