// Reading and writing the server's print-process list texts.
#include "server/qorPrintProcess.h"

#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "server/qorProofXml.h"

#include <cstdio>
#include <cstdlib>
#include <set>

std::string qorPrintProcess::makeProcessDataString(const std::vector<std::pair<int, int>>& nodes)
{
    std::string out;
    for (const auto& [in, value] : nodes)
        out += std::to_string(in) + "|" + std::to_string(value) + "|";
    return out;
}

namespace printProcesses {

namespace {
const std::string kProjectDefault = "_ProjectDefault_";

std::string formatOpacity(float value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(value));
    return buf;
}
} // namespace

std::vector<qorPrintProcess> parse(const std::string& base64Text, const std::string& defaultName)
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
        process.name = proofXml::stringProp(node, "name", "");
        if (process.name == kProjectDefault) {
            process.name = defaultName;
            process.projectDefault = true;
        }
        process.readOnly = proofXml::boolProp(node, "readOnly", false);
        if (!seen.insert(process.name).second)
            continue;
        for (xmlNodePtr ch = node->children; ch; ch = ch->next) {
            if (!proofXml::isElement(ch, "channel") || process.curves.size() >= kMaxChannelsPerProcess)
                continue;
            const std::string id = proofXml::stringProp(ch, "id", "");
            process.curves[id] = proofXml::stringProp(ch, "curve", "");
            process.opacities[id] = std::strtof(proofXml::stringProp(ch, "opacity", "1").c_str(), nullptr);
        }
        list.push_back(std::move(process));
    }
    return list;
}

std::string toString64(const std::vector<qorPrintProcess>& list, bool asProjectDefault)
{
    std::string xml = "<root>";
    for (const qorPrintProcess& p : list) {
        const std::string name = (asProjectDefault && p.projectDefault) ? kProjectDefault : p.name;
        xml += "<process name='" + xmlEscape(name) + "'";
        if (p.readOnly)
            xml += " readOnly='true'";
        xml += ">";
        for (const auto& [channel, curve] : p.curves) {
            const auto op = p.opacities.find(channel);
            xml += "<channel id='" + xmlEscape(channel) + "' curve='" + xmlEscape(curve) + "' opacity='" +
                   formatOpacity(op == p.opacities.end() ? 1.0f : op->second) + "'/>";
        }
        xml += "</process>";
    }
    xml += "</root>";
    return Base64::encode(xml);
}

std::vector<std::pair<int, int>> gravureArray()
{
    static const int kNodes[] = {1, 2, 3, 4, 5, 7, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95, 98, 100};
    std::vector<std::pair<int, int>> nodes;
    for (const int n : kNodes)
        nodes.emplace_back(n, n);
    return nodes;
}

} // namespace printProcesses
