// Curve texts, the stored print-process list and the colour sort map come from the proof
// server: any text must read without harm, and what is written again reads back the same.
// Input: a curve text, a NUL, a Base64 process list, a NUL, a colour sort map text.
#include "server/qorPrintProcess.h"
#include "server/qorServerPrefs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string part(const std::string& input, size_t index)
{
    size_t begin = 0;
    for (size_t i = 0; i < index; ++i) {
        begin = input.find('\0', begin);
        if (begin == std::string::npos)
            return {};
        ++begin;
    }
    const size_t end = input.find('\0', begin);
    return input.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    // Curve text: once written, the text reads back into itself.
    const std::vector<qorFlexoEntry> nodes = qorPrintProcess::parseProcessDataString(part(input, 0));
    const std::string written = qorPrintProcess::makeProcessDataString(nodes);
    if (qorPrintProcess::makeProcessDataString(qorPrintProcess::parseProcessDataString(written)) != written)
        __builtin_trap();
    const size_t lutSize = qorPrintProcess::computeProcessLuts(nodes).size();
    if (lutSize != (nodes.empty() ? 0u : 256u))
        __builtin_trap();

    // Process list: the built-ins always there and read-only; the stored form reads back
    // into processes of the same names (the project's default taking the same name as when
    // first read).
    qorServerPrefs prefs;
    prefs.initPrintProcesses(part(input, 1));
    for (const std::string* builtIn : {&qorPrintProcess::gravureProcessName, &qorPrintProcess::flexoProcessName}) {
        const qorPrintProcess* p = prefs.getAdminProcess(*builtIn);
        if (!p || !p->mReadOnly)
            __builtin_trap();
    }
    const std::vector<qorPrintProcess> again = prefs.parsePrintProcesses(
        qorServerPrefs::printProcesses2String64(prefs.printProcesses), prefs.defaultPrintProcess);
    if (again.size() != prefs.printProcesses.size())
        __builtin_trap();
    for (size_t i = 0; i < again.size(); ++i)
        if (!prefs.printProcesses[i].mIsDefault && again[i].mName != prefs.printProcesses[i].mName)
            __builtin_trap();
    for (qorPrintProcess& p : prefs.printProcesses)
        for (const std::string& channel : p.getChannelNames())
            p.getLutCurve4Channel(channel);
    prefs.makeUniqueProcessName();

    // Colour sort map: written and read again, the same map.
    prefs.initColorSortedMap(part(input, 2));
    const std::string map = prefs.colorSortedMap2String64();
    qorServerPrefs reread;
    reread.colorSortMap.clear();
    reread.initColorSortedMap(map);
    if (reread.colorSortMap != prefs.colorSortMap)
        __builtin_trap();
    return 0;
}
