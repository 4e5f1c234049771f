// The proof server's preferences: default profiles, rendering intent, labels and warnings,
// calibration interval, sign-off model, the print processes and the colour-sort map.
#pragma once

#include "server/qorPrintProcess.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class qorServerPrefs {
public:
    qorServerPrefs();
    qorServerPrefs(const qorServerPrefs&) = delete;
    qorServerPrefs& operator=(const qorServerPrefs&) = delete;
    // Takes every field of `other`; the print processes pass over and `other` is left
    // without any.
    qorServerPrefs& operator=(qorServerPrefs&& other) noexcept;

    // Reads a server-preferences document; an empty or unreadable text keeps the fields and
    // rebuilds the print processes and colour-sort map from empty texts. Always true.
    bool parse(const std::string& xml);

    void initPrintProcesses(const std::string& base64Text);
    void initColorSortedMap(const std::string& text);
    // The colour-sort map as the server stores it, "name:value|…" (plain text despite the
    // name; initColorSortedMap reads it back).
    std::string colorSortedMap2String64() const;
    std::vector<qorPrintProcess> parsePrintProcesses(const std::string& base64Text,
                                                     const std::string& defaultName) const;
    static std::string printProcesses2String64(const std::vector<qorPrintProcess>& list, bool flag);
    // The server's own process of that name, or null.
    const qorPrintProcess* getAdminProcess(const std::string& name) const;
    void freePrintProcesses() { printProcesses.clear(); }

    std::string defaultProfileName = "SWOP2006_Coated3v2";
    std::string defaultProfileFingerprint = "69613d578c77c794cce4d05f8a3f8263";
    std::string defaultRGBProfileName = "QOR RGB (Default)";
    std::string defaultRGBProfileFingerprint = "900115f945b69c5e8325a91277f9ce16";
    int32_t defaultRenderingIntent = 3;
    std::string revisionLabel;
    bool spotChannelWarnings = true;
    std::string workflowStatusLabel;
    int32_t inkWarning = 280;
    int32_t calibrationIntervalInDays = 7;
    std::string signoffModel = "5.x";
    std::string defaultPrintProcess = "Offset/Gravure";
    std::vector<qorPrintProcess> printProcesses;
    std::map<std::string, std::string> colorSortMap;

    static const std::string gravureProcessName; // "Offset/Gravure"
    static const std::string flexoProcessName;   // "Flexo/InkJet"
};
