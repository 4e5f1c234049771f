// The proof server's preferences: default profiles, rendering intent, labels and warnings,
// calibration interval, sign-off model, the print processes and the colour-sort map.
#pragma once

#include "server/qorPrintProcess.h"

#include <cstdint>
#include <map>
#include <set>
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

    // The company's print processes: rebuilt from their stored Base64 list text; the two
    // built-ins "Offset/Gravure" and "Flexo/InkJet" are always there, read-only, with their
    // fixed "All" curves.
    void initPrintProcesses(const std::string& base64Text);
    // A stored Base64 list text as new processes; "_ProjectDefault_" is read as a default
    // process named `defaultName`; a name seen before is dropped.
    std::vector<qorPrintProcess> parsePrintProcesses(const std::string& base64Text,
                                                     const std::string& defaultName) const;
    // The stored form of a list: a name once, a default process as "_ProjectDefault_",
    // only channels with a curve of their own that differs from the "All" curve.
    static std::string printProcesses2String64(const std::vector<qorPrintProcess>& list);
    static bool isProcessReadOnly(const std::string& name);
    // The first process of that name, or null.
    const qorPrintProcess* getAdminProcess(const std::string& name) const;
    qorPrintProcess* getAdminProcess(const std::string& name);
    void addPrintProcess(const qorPrintProcess& process, const std::string& name);
    void removePrintProcess(const std::string& name);
    // Overwrites the stored process of the same name, else the one stored under the
    // process's previous name (whose previous name is then forgotten).
    void replacePrintProcess(const qorPrintProcess& process);
    // "Process #n" with the smallest n that no process bears.
    std::string makeUniqueProcessName() const;
    // False when a process other than one named `ownName` bears `name`.
    bool isUniqueProcessName(const std::string& name, const std::string& ownName) const;
    // A channel's curve of the named process, else of the default process; none without.
    std::vector<qorFlexoEntry> getDefaultCurve4Channel(const std::string& processName,
                                                       const std::string& channel) const;
    std::vector<float> getDefaultLutCurve4Channel(const std::string& processName, const std::string& channel) const;
    void freePrintProcesses() { printProcesses.clear(); }
    static std::vector<qorFlexoEntry> makeProcessGravureArray();
    static std::vector<qorFlexoEntry> makeFlexoInkjetArray();
    static std::vector<qorFlexoEntry> makeDummyProcessDataArray();

    // The colour-sort map: "key:value" pieces joined by "|"; pieces that are not exactly two
    // parts are ignored, and the map is added to, not emptied first.
    void initColorSortedMap(const std::string& text);
    // The colour-sort map as the server stores it (plain text despite the name).
    std::string colorSortedMap2String64() const;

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

    // The texts one of the lists this session writes back whole was known by: the one the
    // server's document last held and each one this session uploaded.
    struct ListTexts {
        std::string received;
        std::set<std::string> uploaded;
        bool known(const std::string& text) const { return text == received || uploaded.count(text) != 0; }
    };
    ListTexts processesTexts;
    ListTexts colorSortTexts;

    // The stored texts of the print-process list and of the colour-sort map to upload, each
    // remembered as one this session uploaded.
    std::string printProcessesToUpload();
    std::string colorSortMapToUpload();
    // Takes a fresh server document in place of this one. The live print-process list and
    // colour-sort map hold what this session changed; a document whose text for one is a
    // text this session already knew says nothing new about it and the live one stays. The
    // server writes an upload in two steps (the document is read, then written whole), and
    // a description the page read before the last write carries an older text: the one
    // last received, or a list this session uploaded before (a process saved, then deleted).
    // A text the server changed comes in whole.
    void updateFrom(qorServerPrefs& fresh);
};
