// Reading the server-preferences document.
#include "server/qorServerPrefs.h"

#include "foundation/Base64.h"
#include "foundation/utils.h"
#include "server/qorProofXml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <utility>

namespace {

// Fills the preference fields from the server's XML document and keeps two lists, the print
// processes and the color sort map, that are also written back as text. parse first collects the
// simple fields and the raw text of both lists, then builds the lists, since a stored process may
// take its name from defaultPrintProcess. Building the process list ends by putting in the
// built-in processes. The upload methods record each text they hand out, and updateFrom consults
// those records to decide whether a newly received list replaces the current one. The remaining
// methods look up and edit processes by name.
constexpr size_t kMaxColorSortEntries = 4096;
// Largest number of processes and channels read from one list text.
constexpr size_t kMaxProcesses = 256;
constexpr size_t kMaxChannelsPerProcess = 256;

std::vector<qorFlexoEntry> nodesOf(std::initializer_list<std::pair<float, float>> pairs)
{
    std::vector<qorFlexoEntry> nodes;
    nodes.reserve(pairs.size());
    for (const auto& [in, out] : pairs)
        nodes.push_back({in, out});
    return nodes;
}

// Output equals input at every node, so the curve changes nothing. The 18 inputs are the same as
// in makeFlexoInkjetArray, closer together at both ends.
std::vector<qorFlexoEntry> identityNodes()
{
    return nodesOf({{1, 1},
                    {2, 2},
                    {3, 3},
                    {4, 4},
                    {5, 5},
                    {7, 7},
                    {10, 10},
                    {20, 20},
                    {30, 30},
                    {40, 40},
                    {50, 50},
                    {60, 60},
                    {70, 70},
                    {80, 80},
                    {90, 90},
                    {95, 95},
                    {98, 98},
                    {100, 100}});
}

// An opacity as stored: a number reads as itself (0 included); missing or not a number, 1.
float opacityOf(xmlNodePtr channel)
{
    if (!xmlHasProp(channel, reinterpret_cast<const xmlChar*>("opacity")))
        return 1.0f;
    const std::string text = proofXml::stringProp(channel, "opacity", "");
    // std::from_chars accepts neither leading white space nor a '+', so both are stepped over by
    // hand. In return it reads '.' as the decimal point whatever the locale.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    const char* begin = text.c_str() + i + (i < text.size() && text[i] == '+' ? 1 : 0);
    float value = 0;
    const auto result = std::from_chars(begin, text.c_str() + text.size(), value);
    // Only the start has to be a number: "0.5x" gives 0.5, while "x", a value out of float range
    // and "nan" give 1. No range is imposed, so "2" stays 2.
    if (result.ec != std::errc() || result.ptr == begin || std::isnan(value))
        return 1.0f;
    return value;
}

std::string fixFlexoName(const std::string& name)
{
    // Maps this spelling to the name the built-in process is stored under, so that looking up the
    // default process by name finds it.
    return name == "Flexo/Inkjet" ? qorPrintProcess::flexoProcessName : name;
}

} // namespace

// Puts the built-in processes in place before any document has been parsed.
qorServerPrefs::qorServerPrefs() { initPrintProcesses(""); }

qorServerPrefs& qorServerPrefs::operator=(qorServerPrefs&& other) noexcept
{
    // Without this test, assigning an object to itself would end in the clear() below and lose its
    // processes.
    if (this == &other)
        return *this;
    // The fields are listed by hand, so a new one must be added here as well, or updateFrom would
    // keep its old value.
    defaultProfileName = other.defaultProfileName;
    defaultProfileFingerprint = other.defaultProfileFingerprint;
    defaultRGBProfileName = other.defaultRGBProfileName;
    defaultRGBProfileFingerprint = other.defaultRGBProfileFingerprint;
    defaultRenderingIntent = other.defaultRenderingIntent;
    revisionLabel = other.revisionLabel;
    spotChannelWarnings = other.spotChannelWarnings;
    workflowStatusLabel = other.workflowStatusLabel;
    inkWarning = other.inkWarning;
    calibrationIntervalInDays = other.calibrationIntervalInDays;
    signoffModel = other.signoffModel;
    defaultPrintProcess = other.defaultPrintProcess;
    colorSortMap = other.colorSortMap;
    processesTexts = other.processesTexts;
    colorSortTexts = other.colorSortTexts;
    printProcesses = std::move(other.printProcesses);
    // A moved-from vector is valid but its contents are unspecified; clearing makes the source's
    // list definitely empty.
    other.printProcesses.clear();
    return *this;
}

std::string qorServerPrefs::printProcessesToUpload()
{
    std::string text = printProcesses2String64(printProcesses);
    // Recorded before the text is handed out, so updateFrom can take it into account when a text
    // arrives from the server. Text taken directly from printProcesses2String64 leaves no such
    // record.
    processesTexts.uploaded.insert(text);
    return text;
}

std::string qorServerPrefs::colorSortMapToUpload()
{
    std::string text = colorSortedMap2String64();
    colorSortTexts.uploaded.insert(text);
    return text;
}

void qorServerPrefs::updateFrom(qorServerPrefs& fresh)
{
    // The swap puts the current list into `fresh`, and the assignment at the end moves it back, so
    // the list in hand survives while the other fields take the new values. The question has to be
    // asked before the uploaded texts change places below.
    if (processesTexts.known(fresh.processesTexts.received))
        fresh.printProcesses.swap(printProcesses);
    if (colorSortTexts.known(fresh.colorSortTexts.received))
        fresh.colorSortMap.swap(colorSortMap);
    // The final assignment replaces both text records by those of `fresh`. Swapping the uploaded
    // sets in first carries them over; otherwise the memory of earlier uploads would be lost.
    fresh.processesTexts.uploaded.swap(processesTexts.uploaded);
    fresh.colorSortTexts.uploaded.swap(colorSortTexts.uploaded);
    *this = std::move(fresh);
}

// Answers true even for empty or unreadable text. The simple fields then keep their values, while
// both lists are rebuilt from empty text, leaving no color sort entries and only the built-in
// processes.
bool qorServerPrefs::parse(const std::string& xml)
{
    std::string processesText;
    std::string colorSortText;
    myXmlDoc doc;
    if (!xml.empty() && proofXml::load(doc, xml)) {
        for (xmlNodePtr node = proofXml::root(doc)->children; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            std::string text;
            // Each reader answers true only when the element has its name, so the chain stops at
            // the match and the value is already in its field. If an element occurs twice, the
            // later one wins.
            if (proofXml::getStringContent(defaultProfileName, node, "defaultProfileName") ||
                proofXml::getStringContent(defaultProfileFingerprint, node, "defaultProfileFingerprint") ||
                proofXml::getStringContent(defaultRGBProfileName, node, "defaultRGBProfileName") ||
                proofXml::getStringContent(defaultRGBProfileFingerprint, node, "defaultRGBProfileFingerprint"))
                continue;
            if (proofXml::getStringContent(text, node, "defaultRenderingIntent")) {
                // Any text other than these two, an empty one included, gives 2.
                defaultRenderingIntent = text == "Relative Colorimetric" ? 1 : text == "Absolute Colorimetric" ? 3 : 2;
                continue;
            }
            if (proofXml::getStringContent(revisionLabel, node, "revisionLabel") ||
                proofXml::getBoolContent(spotChannelWarnings, node, "spotChannelWarnings") ||
                proofXml::getStringContent(workflowStatusLabel, node, "workflowStatusLabel") ||
                proofXml::getIntContent(inkWarning, node, "inkWarning") ||
                proofXml::getIntContent(calibrationIntervalInDays, node, "calibrationIntervalInDays") ||
                proofXml::getStringContent(signoffModel, node, "signoffModel"))
                continue;
            if (proofXml::getStringContent(text, node, "defaultPrintProcess")) {
                defaultPrintProcess = fixFlexoName(text);
                continue;
            }
            if (proofXml::getStringContent(processesText, node, "defaultProcessesV6") ||
                proofXml::getStringContent(colorSortText, node, "colorSortMap"))
                continue;
        }
    }
    // initColorSortedMap only adds, so entries from an earlier parse must go first.
    colorSortMap.clear();
    initColorSortedMap(colorSortText);
    colorSortTexts.received = colorSortText;
    processesTexts.received = processesText;
    // Has to follow the loop: defaultPrintProcess may stand after the process list in the
    // document, and its final value is needed here.
    initPrintProcesses(processesText);
    return true;
}

// Builds a separate list and leaves printProcesses alone. Text that yields no document gives an
// empty list.
std::vector<qorPrintProcess> qorServerPrefs::parsePrintProcesses(const std::string& base64Text,
                                                                 const std::string& defaultName) const
{
    std::vector<qorPrintProcess> list;
    myXmlDoc doc;
    if (!proofXml::load(doc, Base64::decode(base64Text)))
        return list;
    std::set<std::string> seen;
    for (xmlNodePtr node = proofXml::root(doc)->children; node; node = node->next) {
        if (!proofXml::isElement(node, "process") || list.size() >= kMaxProcesses)
            continue;
        qorPrintProcess process;
        // The server's text: what no XML document can hold is read as U+FFFD, so that the
        // list this program writes back is a document that reads whole again.
        process.mName = xmlCharactersOnly(proofXml::stringProp(node, "name", ""));
        // The stored placeholder is replaced by the real default name, and mIsDefault remembers
        // that. With the default "Offset" the process is listed as "Offset", and
        // printProcesses2String64 writes the placeholder again.
        if (process.mName == qorPrintProcess::projectDefaultPrintProcess) {
            process.mIsDefault = true;
            process.mName = defaultName;
        }
        // Checked after the placeholder was replaced, so a default process and an ordinary one of
        // the same name count as duplicates; the first in the document stays.
        if (seen.count(process.mName))
            continue;
        for (xmlNodePtr ch = node->children; ch; ch = ch->next) {
            if (!proofXml::isElement(ch, "channel"))
                continue;
            const std::string id = xmlCharactersOnly(proofXml::stringProp(ch, "id", "unknown"));
            // The limit counts distinct ids. Once it is reached new ids are skipped, but a
            // repeated id still replaces its earlier curve and opacity.
            if (!process.mCurves.count(id) && process.mCurves.size() >= kMaxChannelsPerProcess)
                continue;
            process.mCurves[id] = xmlCharactersOnly(proofXml::stringProp(ch, "curve", ""));
            process.mOpacities[id] = opacityOf(ch);
        }
        // Lists written before the read-only mark was left out of the stored form still
        // carry it.
        process.mReadOnly = isProcessReadOnly(process.mName) || proofXml::boolProp(node, "readOnly", false);
        // Must come before the move, which may leave the name empty.
        seen.insert(process.mName);
        list.push_back(std::move(process));
    }
    return list;
}

void qorServerPrefs::initPrintProcesses(const std::string& base64Text)
{
    // Starts from an empty list, so nothing from an earlier text remains. defaultPrintProcess must
    // already be set, as it is handed to the parser below.
    freePrintProcesses();
    if (!base64Text.empty())
        printProcesses = parsePrintProcesses(base64Text, defaultPrintProcess);
    // The two built-ins are always on offer, read-only, with their own "All" curves.
    const std::pair<const std::string*, std::vector<qorFlexoEntry>> builtIns[] = {
        {&qorPrintProcess::gravureProcessName, makeProcessGravureArray()},
        {&qorPrintProcess::flexoProcessName, makeFlexoInkjetArray()}};
    for (const auto& [name, nodes] : builtIns) {
        // A received process with a built-in's name is reused: its "All" curve and opacity are
        // overwritten, and its other channels stay.
        qorPrintProcess* process = getAdminProcess(*name);
        if (!process) {
            printProcesses.emplace_back();
            // Taken after the append, which may move the whole vector and invalidate earlier
            // pointers to processes.
            process = &printProcesses.back();
        }
        process->mName = *name;
        process->mCurves["All"] = qorPrintProcess::makeProcessDataString(nodes);
        process->mOpacities["All"] = 1.0f;
        process->mReadOnly = true;
    }
}

std::string qorServerPrefs::printProcesses2String64(const std::vector<qorPrintProcess>& list)
{
    std::string xml = "<root>";
    std::set<std::string> written;
    for (const qorPrintProcess& p : list) {
        // A second process of the same name is left out, just as parsePrintProcesses would drop it
        // on reading.
        if (!written.insert(p.mName).second)
            continue;
        const std::string& name = p.mIsDefault ? qorPrintProcess::projectDefaultPrintProcess : p.mName;
        xml += "<process name='" + xmlEscape(xmlCharactersOnly(name)) + "'>";
        const auto all = p.mCurves.find("All");
        const std::string allCurve = all == p.mCurves.end() ? std::string() : all->second;
        for (const auto& [channel, curve] : p.mCurves) {
            // Channels that merely repeat the "All" curve are not written: with All "a", Cyan "a"
            // and Black "b", only All and Black appear. Without an "All" entry allCurve is empty,
            // and every channel that has a curve is written.
            if (curve.empty() || (channel != "All" && curve == allCurve))
                continue;
            std::string opacity;
            printProcessText::appendNumber(opacity, p.getOpacity4Channel(channel));
            xml += "<channel id='" + xmlEscape(xmlCharactersOnly(channel)) + "' curve='" +
                   xmlEscape(xmlCharactersOnly(curve)) + "' opacity='" + opacity + "'/>";
        }
        xml += "</process>";
    }
    xml += "</root>";
    return Base64::encode(xml);
}

bool qorServerPrefs::isProcessReadOnly(const std::string& name)
{
    return name == qorPrintProcess::linearProcessName || name == qorPrintProcess::gravureProcessName ||
           name == qorPrintProcess::flexoProcessName || name == qorPrintProcess::serverDefaultPrintProcess ||
           name == qorPrintProcess::projectDefaultPrintProcess;
}

const qorPrintProcess* qorServerPrefs::getAdminProcess(const std::string& name) const
{
    // The pointer returned leads into the vector and is good only until a process is added or
    // removed.
    for (const qorPrintProcess& p : printProcesses)
        if (p.mName == name)
            return &p;
    return nullptr;
}

qorPrintProcess* qorServerPrefs::getAdminProcess(const std::string& name)
{
    // as_const selects the const overload; without it this method would call itself forever.
    // Casting const away is allowed because the object is not const here.
    return const_cast<qorPrintProcess*>(std::as_const(*this).getAdminProcess(name));
}

void qorServerPrefs::addPrintProcess(const qorPrintProcess& process, const std::string& name)
{
    // Copying first means `process` may itself be an element of printProcesses, even when
    // push_back moves the vector. Uniqueness of the name is not checked here; the caller can ask
    // isUniqueProcessName.
    qorPrintProcess copy(process);
    copy.mName = name;
    printProcesses.push_back(std::move(copy));
}

void qorServerPrefs::removePrintProcess(const std::string& name)
{
    const auto found = std::find_if(printProcesses.begin(), printProcesses.end(),
                                    [&](const qorPrintProcess& p) { return p.mName == name; });
    // Only the first process of that name goes; an unknown name changes nothing.
    if (found != printProcesses.end())
        printProcesses.erase(found);
}

void qorServerPrefs::replacePrintProcess(const qorPrintProcess& process)
{
    if (qorPrintProcess* stored = getAdminProcess(process.mName)) {
        *stored = process;
        return;
    }
    // Handles a rename: a process now called "B" with previous name "A" takes the place of the
    // stored "A" when no "B" exists. The previous name is cleared in the stored copy, as the
    // rename is done. If neither name is found, nothing is stored.
    if (qorPrintProcess* stored = getAdminProcess(process.mPreviousName)) {
        qorPrintProcess renamed = process;
        renamed.mPreviousName.clear();
        *stored = renamed;
    }
}

std::string qorServerPrefs::makeUniqueProcessName() const
{
    // Counting goes on past the first 199 names, so the name given is never a taken one.
    for (int64_t n = 1;; ++n) {
        const std::string candidate = "Process #" + std::to_string(n);
        if (isUniqueProcessName(candidate, std::string()))
            return candidate;
    }
}

// `ownName` lets a process keep its name while it is edited: when both arguments are equal the
// answer is true.
bool qorServerPrefs::isUniqueProcessName(const std::string& name, const std::string& ownName) const
{
    for (const qorPrintProcess& p : printProcesses)
        if (p.mName == name && p.mName != ownName)
            return false;
    return true;
}

std::vector<qorFlexoEntry> qorServerPrefs::getDefaultCurve4Channel(const std::string& processName,
                                                                   const std::string& channel) const
{
    const qorPrintProcess* process = getAdminProcess(processName);
    // Only an unknown process falls back to the default one. A known process that lacks the
    // channel gives an empty curve below, without trying its "All" curve.
    if (!process && !printProcesses.empty())
        process = getAdminProcess(defaultPrintProcess);
    if (!process)
        return {};
    const auto curve = process->mCurves.find(channel);
    return curve == process->mCurves.end() ? std::vector<qorFlexoEntry>()
                                           : qorPrintProcess::parseProcessDataString(curve->second);
}

std::vector<float> qorServerPrefs::getDefaultLutCurve4Channel(const std::string& processName,
                                                              const std::string& channel) const
{
    return qorPrintProcess::computeProcessLuts(getDefaultCurve4Channel(processName, channel));
}

std::vector<qorFlexoEntry> qorServerPrefs::makeProcessGravureArray() { return identityNodes(); }

std::vector<qorFlexoEntry> qorServerPrefs::makeDummyProcessDataArray() { return identityNodes(); }

std::vector<qorFlexoEntry> qorServerPrefs::makeFlexoInkjetArray()
{
    // Lifts the middle of the range, 10 to 30 and 50 to 69, drops 1 to 0 and reaches 100 from 95
    // on.
    return nodesOf({{1, 0},
                    {2, 11},
                    {3, 13},
                    {4, 19},
                    {5, 22},
                    {7, 26},
                    {10, 30},
                    {20, 41},
                    {30, 49},
                    {40, 59},
                    {50, 69},
                    {60, 77},
                    {70, 84},
                    {80, 89},
                    {90, 96},
                    {95, 100},
                    {98, 100},
                    {100, 100}});
}

void qorServerPrefs::initColorSortedMap(const std::string& text)
{
    // Reads "Cyan:1|Black:2" as two entries. A repeated name takes the later value, and after the
    // size limit is reached the remaining pieces are ignored.
    for (const std::string& piece : uiUtils::split(text, '|')) {
        if (colorSortMap.size() >= kMaxColorSortEntries)
            break;
        // A piece without a value ("k:", "k::", "::") is no entry: it could not be written
        // back in a form that reads as itself.
        const std::vector<std::string> parts = uiUtils::split(piece, ':');
        // Exactly two parts are required, so "a:b:c" is dropped whole rather than cut.
        if (parts.size() == 2 && !parts[1].empty())
            colorSortMap[parts[0]] = parts[1];
    }
}

// Writes plain text, not Base64, in the form initColorSortedMap reads: "a:1|b:2". Nothing is
// escaped, so names and values must contain neither ':' nor '|'.
std::string qorServerPrefs::colorSortedMap2String64() const
{
    std::string text;
    for (const auto& [name, value] : colorSortMap) {
        if (!text.empty())
            text += "|";
        text += name + ":" + value;
    }
    return text;
}
