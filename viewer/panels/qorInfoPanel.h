// The info panel: the side panel that shows the current proof image's profiles, substrate,
// paper, print process, rendering intent, dimensions, resolution and channels, with the
// project and version line below; its header, which the panel lays out, paints and feeds
// itself; and the two status groups whose place is the panel's content rectangle.
#pragma once

#include "viewer/panels/papersSubstrates.h"
#include "viewer/panels/qorChannelsPanel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qorInfoPanel : public qorPanel {
public:
    explicit qorInfoPanel(const std::shared_ptr<qorLayerMaster>& master);

    // The panel is laid out and painted as the side-panel base does: its content box and
    // header align their objects as they are placed, a scroll bar that came or went paints
    // the panel again at once, and the background covers the whole group. A press is taken
    // when the header takes it; a press in the content of a locked image tells the user so
    // and is taken; a press in the content nobody takes is taken, a release is not.

    int32_t mPanelWidth = 450;
    std::weak_ptr<qorImg> mImage;
    std::shared_ptr<qorProofImage> mProofImage;
    // The paper and substrate libraries the panel's combos are filled from
    // (infoPanelPapers.cpp).
    std::vector<std::string> paperLibraries, paperLibraryFolders;
    std::vector<paperDef> paperDefs;
    std::vector<substrateDef> substrateDefs;
    int32_t paperLibraryIndex = 0;
    // Rebuilds the substrate list, fills its combo and starts the paper manifests.
    void gatherSubstrateDefinitionsAndDownloadDefaultPapers();
    void enumerateSubstrates();
    // Rebuilds the paper library list and starts reading the first library.
    void gatherPaperDefinitions();
    // Fetches library `index` of the list; its arrival queues "enumeratePapers(<Base64>)".
    void fetchPaperLibrary(size_t index);
    // Reads one library's papers, then fetches the next one or fills the papers combo.
    void enumeratePapers(const std::string& library);
    // The paper's colour and library; `heading` is the combo heading of the row chosen,
    // which tells apart papers of one name in two libraries (papersSubstrates.h).
    std::string getPaperColorOrgFromName(const std::string& name, const std::string& heading = {}) const;
    std::string getPaperLibraryFromName(const std::string& name, const std::string& heading = {}) const;
    // The heading above the papers combo's chosen row when that row is the paper of that
    // name; "" otherwise.
    std::string chosenPaperHeading(const std::string& name);
    // Selects, without telling anyone, the entry of the current proof image's paper.
    void selectImagePaper();
};

class qorInfoHeader : public qorUIGroup {
public:
    using qorUIGroup::qorUIGroup;
    ~qorInfoHeader() override;

    void onAlignObjects() override;
    // The panel's group rectangle while the panel lives; else its own, at the top edge.
    qorRect getParentBox() override;

    std::weak_ptr<qorInfoPanel> mPanel;
};

// A status group placed in the info panel's content rectangle; it draws nothing itself.
class qorFileStatus : public qorUIGroup {
public:
    using qorUIGroup::qorUIGroup;
    ~qorFileStatus() override;

    void onUpdateProperties() override {}
    void setUpdateProperties() override {}
    void onAlignObjects() override;
    void onPaintOpenGLContext() override {}
    void setOpacity(int) override {}
    qorRect getParentBox() override;

    std::weak_ptr<qorInfoPanel> mPanel;
};

class qorMonitorStatus : public qorFileStatus {
public:
    using qorFileStatus::qorFileStatus;
    ~qorMonitorStatus() override;
};

// The group factories the panel builder registers.
std::shared_ptr<qorUIGroup> createInfoPanelGroup(std::shared_ptr<qorLayerMaster> master);
std::shared_ptr<qorUIGroup> createInfoHeaderGroup(std::shared_ptr<qorLayerMaster> master);
std::shared_ptr<qorUIGroup> createFileStatusGroup(std::shared_ptr<qorLayerMaster> master);
std::shared_ptr<qorUIGroup> createMonitorStatusGroup(std::shared_ptr<qorLayerMaster> master);

// ---- the panel's descriptions ----

// The values the dimension fields show for a unit ("Pixels", "Inches", "Centimeters",
// "Millimeters"; any other gives "0" and "0"). Without a resolution the three physical units
// give "n/a" in both fields.
std::pair<std::string, std::string> infoPanelDimensions(const std::string& unit, int32_t width, int32_t height,
                                                        int32_t dpi);
// The intent name a proof image's rendering-intent code selects: 0 and 2 "Perceptual",
// 1 "Relative Colorimetric", 3 "Absolute Colorimetric", any other "Unknown Intent".
std::string intentNameForCode(int32_t code);
// The code kept for an intent name: "Perceptual" 0, "Absolute Colorimetric" 3, any other 1.
int32_t intentCodeForName(const std::string& name);
// The name sent for an intent: the table's own name, and for any other text the name of
// the code kept for it ("Relative Colorimetric"), so the server and the screen agree.
std::string intentNameToSend(const std::string& name);
