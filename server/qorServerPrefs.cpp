// Reading the server-preferences document.
#include "server/qorServerPrefs.h"

#include "foundation/utils.h"
#include "server/qorProofXml.h"

const std::string qorServerPrefs::gravureProcessName = "Offset/Gravure";
const std::string qorServerPrefs::flexoProcessName = "Flexo/InkJet";

namespace {

constexpr size_t kMaxColorSortEntries = 4096;

std::string fixFlexoName(const std::string& name)
{
    return name == "Flexo/Inkjet" ? qorServerPrefs::flexoProcessName : name;
}

} // namespace

qorServerPrefs::qorServerPrefs() { initPrintProcesses(""); }

qorServerPrefs& qorServerPrefs::operator=(qorServerPrefs&& other) noexcept
{
    if (this == &other)
        return *this;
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
    printProcesses = std::move(other.printProcesses);
    other.printProcesses.clear();
    return *this;
}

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
            if (proofXml::getStringContent(defaultProfileName, node, "defaultProfileName") ||
                proofXml::getStringContent(defaultProfileFingerprint, node, "defaultProfileFingerprint") ||
                proofXml::getStringContent(defaultRGBProfileName, node, "defaultRGBProfileName") ||
                proofXml::getStringContent(defaultRGBProfileFingerprint, node, "defaultRGBProfileFingerprint"))
                continue;
            if (proofXml::getStringContent(text, node, "defaultRenderingIntent")) {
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
    initColorSortedMap(colorSortText);
    initPrintProcesses(processesText);
    return true;
}

void qorServerPrefs::initPrintProcesses(const std::string& base64Text)
{
    printProcesses = printProcesses::parse(base64Text, defaultPrintProcess);
    // The two built-in processes are always on offer.
    for (const std::string& builtIn : {gravureProcessName, flexoProcessName}) {
        if (getAdminProcess(builtIn))
            continue;
        qorPrintProcess process;
        process.name = builtIn;
        process.curves["All"] = qorPrintProcess::makeProcessDataString(printProcesses::gravureArray());
        process.opacities["All"] = 1.0f;
        printProcesses.push_back(std::move(process));
    }
}

void qorServerPrefs::initColorSortedMap(const std::string& text)
{
    colorSortMap.clear();
    for (const std::string& pair : uiUtils::split(text, '|')) {
        if (colorSortMap.size() >= kMaxColorSortEntries)
            break;
        const size_t colon = pair.rfind(':');
        if (colon == std::string::npos || colon == 0)
            continue;
        colorSortMap[pair.substr(0, colon)] = pair.substr(colon + 1);
    }
}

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

std::vector<qorPrintProcess> qorServerPrefs::parsePrintProcesses(const std::string& base64Text,
                                                                 const std::string& defaultName) const
{
    return printProcesses::parse(base64Text, defaultName);
}

std::string qorServerPrefs::printProcesses2String64(const std::vector<qorPrintProcess>& list, bool flag)
{
    return printProcesses::toString64(list, flag);
}

const qorPrintProcess* qorServerPrefs::getAdminProcess(const std::string& name) const
{
    for (const qorPrintProcess& p : printProcesses)
        if (p.name == name)
            return &p;
    return nullptr;
}
