// The viewer's side of the info panel: its two row builders, the building of the panel
// from the current proof image (combo rows, file status, versions, background, header,
// initial choices and rights), and the small services it asks of its neighbours.
#include "viewer/core/qorViewer.h"

#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_3D/fxDatabase.h"
#include "qor_overdraw/ui.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/qorPermissions.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/customElements.h"
#include "viewer/panels/qorInfoPanel.h"

#include <filesystem>

namespace {

// Shared by the status box, the background, the low box and the header. The first three sit at x
// '100%-450', so they stay flush with the right edge when the view is resized.
constexpr int32_t kPanelWidth = 450;
// The right that assigns simulation profiles.
constexpr int kAssignSimProfile = 27;

std::string n(int32_t value) { return std::to_string(value); }
std::string tr(const std::string& text) { return ApplicationServices::translate(text); }
// Text put into the single-quoted attributes below goes through here; an apostrophe or angle
// bracket in a file or profile name would otherwise end the attribute early.
std::string attr(const std::string& text) { return xmlEscape(text); }

// Null for a missing group, an unknown id or an object of another kind, so callers test the result
// instead of checking these cases themselves.
std::shared_ptr<qorUIObjectComboBox> comboOf(const std::shared_ptr<qorUIGroup>& group, const std::string& id)
{
    return group ? std::dynamic_pointer_cast<qorUIObjectComboBox>(group->findUIObject(id)) : nullptr;
}

// Selects the item of that data, without telling anyone; nothing when no item carries it
// (the list would otherwise take its first item and report that choice as the user's).
void selectQuietly(const std::shared_ptr<qorUIObjectComboBox>& combo, const std::string& data)
{
    if (combo && combo->getItemIndexByData(data) >= 0)
        combo->selectItemByData(data, false);
}

// A value field of the file status box.
std::string valueField(const char* editable, int32_t x, int32_t y, int32_t width, int32_t height, const char* align,
                       const char* colour, const std::string& text)
{
    // A null editable leaves the attribute out altogether, which is not the same as writing
    // editable='false'.
    std::string out = "<textField";
    if (editable)
        out += std::string(" editable='") + editable + "'";
    // Only the text is escaped; align and colour go in as they are and must stay plain literals.
    out += " x='" + n(x) + "' y='" + n(y) + "' width='" + n(width) + "' height='" + n(height) + "' align='" + align +
           "' color='" + colour + "' fontSize='11' text='" + attr(text) + "'/>";
    return out;
}

} // namespace

// Null without a layer master or before the panel is built. The cast is unchecked, so the id
// "infos" must belong to a qorInfoPanel and to nothing else; createInfoPanel asks for that type in
// its document.
std::shared_ptr<qorInfoPanel> qorViewer::getInfoPanel() const
{
    if (!mLayerMaster)
        return nullptr;
    return std::static_pointer_cast<qorInfoPanel>(findGroup("infos"));
}

std::shared_ptr<qorUIObjectComboBox> qorViewer::getPrintProcessCombo() const
{
    return comboOf(getInfoPanel(), "printProcessesCombo");
}

// Replaces whatever the output string held. An empty id writes no id attribute, so such a label
// cannot be looked up later. The field lands 2 above the y passed in, and the group is not used.
void qorViewer::makeLabelString(const std::string& id, const std::string& /*group*/, int32_t y, const std::string& text,
                                std::string& out)
{
    out = "<textField";
    if (!id.empty())
        out += " id='" + attr(id) + "'";
    out += " x='0' y='" + n(y - 2) + "' width='150' height='22' align='right' color='white' fontSize='11' text='" +
           attr(text) + "'/>";
}

// The combo and its label live in different frames. The combo is an object of its own and is
// placed at top + row; the label goes into the file status document, whose box already carries
// top, so it gets the row alone. For row 12 and top 78 the combo stands at 90, while the label is
// written at 12 - 2 - 2 = 8 inside the box. Null items or tags give an empty list.
void qorViewer::makeComboString(const std::string& id, const std::string& group, int32_t top, int32_t row,
                                const std::string& labelText, const std::string& labelId, const std::string& action,
                                bool colorTags, bool progressBar, bool searchField, std::string& comboOut,
                                std::string& labelOut, bool visible, const std::vector<std::string>* items,
                                const std::vector<std::string>* tags)
{
    uiBuilder builder;
    comboOut = builder.buildComboBoxObject(
        id, group, "100%-290", n(top + row), "262", "500", 20, 20, "rgb(50%,50%,50%)", "rgb(50%,50%,50%)", "black",
        "white", items ? *items : std::vector<std::string>(), tags ? *tags : std::vector<std::string>(), {}, colorTags,
        progressBar, searchField, action, "rgb(35%,35%,35%)", "rgb(25%,25%,25%)", 12, 12, "white", visible);
    makeLabelString(labelId, group, row - 2, labelText, labelOut);
}

// Builds the panel in one pass: the rows become markup, the markup becomes one group document, and
// the created group is then given its header, choices and rights. The steps after createGroup look
// the combos up by id, so they cannot move ahead of it.
void qorViewer::createInfoPanel()
{
    // Without an image the return comes before removeGroup, so a panel already up stays as it is.
    if (!mCurrentProofImage)
        return;
    // The local pointer keeps one image alive and in use for the whole build, even if a call below
    // changes the current one.
    const std::shared_ptr<qorProofImage> image = mCurrentProofImage;
    removeGroup("infos");
    // Registered before createGroup runs, because the document below names the custom type
    // infoPanel.
    addCustomElements(ui(), {{"monitorStatus", &createMonitorStatusGroup},
                             {"fileStatus", &createFileStatusGroup},
                             {"infoHeader", &createInfoHeaderGroup},
                             {"infoPanel", &createInfoPanelGroup}});
    // 78 is also the height given to makePanelHeaderBase below; change the two together or the
    // rows will overlap the header or leave a gap.
    const int32_t top = 78 + floatingBarHeight();
    const bool fx = FXenabled4User();
    // Offset of the papers row, from which everything lower is measured. The substrate row at 64
    // takes one step of 26, so the papers start at 90 with it and move up to 64 without it.
    const int32_t Y = fx ? 90 : 64;

    // The combo rows, each with its label.
    struct Row {
        // The rows are filled by position, so a member added or moved here shifts the values in
        // each initialiser below.
        const char* id;
        int32_t row;
        const char* label;
        const char* labelId;
        bool colorTags, progress, search, visible;
        // Items are the texts shown, tags the data behind them; the two run in parallel, and
        // selections are made by the data.
        std::vector<std::string> items, tags;
        // Left empty in the table and written by the makeComboString loop.
        std::string combo, labelText;
    };
    // These English names stay the data while the translated ones are shown, so the selection by
    // intentNameForCode further down does not depend on the user's language.
    const std::vector<std::string> intents = {"Absolute Colorimetric", "Relative Colorimetric", "Perceptual"};
    std::vector<std::string> intentItems;
    for (const auto& intent : intents)
        intentItems.push_back(tr(intent));
    // Item data that travels in action text is Base64, as the papers and substrates
    // combos write every entry.
    std::vector<Row> rows = {
        {"sourceProfilesCombo", 12, "Source Profile:", "", true, true, true, true, {}, {}, {}, {}},
        {"scanProfilesCombo", 38, "Scanner Profile", "embeddedProfileLabel", true, true, true, false, {}, {}, {}, {}},
        {"substratesCombo",
         64,
         "Substrate:",
         "",
         false,
         false,
         false,
         true,
         {"Default"},
         {Base64::encode("Default")},
         {},
         {}},
        {"papersCombo",
         Y,
         "Paper Substitution:",
         "",
         false,
         false,
         true,
         true,
         {"None"},
         {Base64::encode("None")},
         {},
         {}},
        {"printProcessesCombo", Y + 26, "Print Process:", "", true, false, true, true, {}, {}, {}, {}},
        {"renderingIntentCombo",
         Y + 52,
         "Rendering Intent:",
         "",
         false,
         false,
         false,
         true,
         intentItems,
         intents,
         {},
         {}},
        {"simProfilesCombo", Y + 78, "Simulation Profile:", "", true, true, true, true, {}, {}, {}, {}},
    };
    // Removes by position: the substrates row must stay third in the table. Afterwards rowOf gives
    // null for it, the document leaves it out, and the later comboOf lookup skips its set-up.
    if (!fx)
        rows.erase(rows.begin() + 2);
    for (auto& row : rows) {
        const bool withItems = !row.items.empty();
        // The action is the id plus ".changedTo". papersCommands listens for
        // "papersCombo.changedTo" and "substratesCombo.changedTo", so renaming one of those ids
        // cuts the combo off from its handler.
        makeComboString(row.id, "infos", top, row.row, tr(row.label), row.labelId, std::string(row.id) + ".changedTo",
                        row.colorTags, row.progress, row.search, row.combo, row.labelText, row.visible,
                        withItems ? &row.items : nullptr, withItems ? &row.tags : nullptr);
    }
    // Hands out pointers into the vector, so no row may be added or removed from here on.
    const auto rowOf = [&](const std::string& id) -> const Row* {
        for (const auto& row : rows)
            if (row.id == id)
                return &row;
        return nullptr;
    };

    // The file status box.
    const std::string unit = mLayerMaster ? mLayerMaster->getGlobablProperty("measurementsUnit", "Pixels") : "Pixels";
    // The unit goes in untranslated, as the property holds it; only the caption below shows it
    // translated.
    const auto [widthText, heightText] = infoPanelDimensions(unit, image->width, image->height, image->dpi);
    std::string status = "<root type='rect'><VBox id='fileStatusBox' visible='true' x='100%-" + n(kPanelWidth) +
                         "' y='" + n(top) + "' width='" + n(kPanelWidth) +
                         "' height='294' shadow='off' color='dark grey'/>";
    for (const auto& row : rows)
        status += row.labelText;
    // Unlike makeLabelString this does not shift y, so a label and the value field beside it take
    // the same number.
    const auto plainLabel = [](int32_t y, const std::string& text) {
        return "<textField x='0' y='" + n(y) +
               "' width='150' height='22' align='right' color='white' fontSize='11' text='" + attr(text) + "'/>";
    };
    status += plainLabel(Y + 102, tr("Dimensions") + " (" + tr(unit) + "):");
    status += plainLabel(Y + 124, tr("Resolution:"));
    status += plainLabel(Y + 146, tr("Channels:"));
    // Shares offset 38 with the scanner combo, which is built hidden; the output intent fills that
    // row meanwhile.
    status += valueField("false", 166, 38, 262, 15, "center", "light grey", image->outputIntent);
    status += valueField("false", 158, Y + 102, 40, 22, "right", "white", widthText);
    // Sits between a right-aligned width ending at 198 and a left-aligned height starting at 218,
    // so the three fields read as one "width X height".
    status += valueField(nullptr, 198, Y + 102, 20, 22, "center", "white", "X");
    status += valueField("false", 218, Y + 102, 40, 22, "left", "white", heightText);
    status += valueField("false", 158, Y + 124, 40, 22, "right", "white", n(image->dpi));
    status += valueField(nullptr, 158, Y + 146, 40, 22, "right", "white", n(image->numChannels));
    status += "</root>";

    // The background with its scroll bar.
    const std::string background =
        "<root><VBox x='100%-" + n(kPanelWidth) + "' y='0' width='" + n(kPanelWidth) +
        "' height='100%' cornerSize='10' clip='true' mouseEventsOnInvisible='true' visible='false' shadow='on' "
        "shadowSize='8' color='" +
        ui::getColor(ui::kPanelBox) +
        "' fadeEffect='true'/><scrollBar x='0' y='0' width='16' height='100%' sticky='true' orientation='vertical' "
        "range='10000' align='center' color='rgba(20%,20%,20%,80%)' cursorColor='rgba(40%,40%,40%,100%)' "
        "body='box' barThickness='16' minusButton='toolbar/arrow_up_small.png' "
        "minusButtonDown='toolbar/arrow_up_small_lit.png' plusButton='toolbar/arrow_down_small.png' "
        "plusButtonDown='toolbar/arrow_down_small_lit.png'/></root>";

    // The low box: project and versions.
    const auto lowField = [](int32_t x, int32_t y, const char* align, const std::string& text) {
        return "<textField x='" + n(x) + "' y='" + n(y) + "' width='440' height='22' align='" + align +
               "' color='white' fontSize='11' text='" + attr(text) + "'/>";
    };
    const int32_t proofId = mViewerParams ? mViewerParams->proofID : 0;
    // A separate object, so its y includes top: with no floating bar and the substrate row, 78 +
    // 90 + 176 = 344. The Channels line ends at Y + 168, which leaves 8 between them.
    const std::string low = "<root type='rect'><HBox visible='true' x='100%-" + n(kPanelWidth) + "' y='" +
                            n(top + Y + 176) + "' width='" + n(kPanelWidth) +
                            "' height='34' shadow='off' color='rgba(20%,20%,20%,100%)'/>" +
                            lowField(8, -4, "left", tr("Project ID: " + n(proofId))) +
                            lowField(8, 13, "left", tr("Server: " + qorViewerInstance::sServerVersion)) +
                            lowField(0, 13, "right", tr("Client: " + qorViewerInstance::sClientVersion)) + "</root>";

    // The group document; the combos from the bottom row up, so that an open list of a
    // higher combo lies over the combos below it.
    std::string document = "<root><groupBox id='infos' content='" + Base64::encode(background) +
                           "' type='infoPanel'/><object64 id='fileStatusBox' content='" + Base64::encode(status) +
                           "' type='rect'/><object64 id='lowButtonsBoxInfo' content='" + Base64::encode(low) +
                           "' type='rect'/>";
    // Each combo's markup is nested as Base64, since its own quotes and brackets would break the
    // content attribute around it.
    for (const char* id : {"simProfilesCombo", "renderingIntentCombo", "printProcessesCombo", "papersCombo",
                           "substratesCombo", "scanProfilesCombo", "sourceProfilesCombo"})
        if (const Row* row = rowOf(id))
            document +=
                "<object64 id='" + std::string(id) + "' content='" + Base64::encode(row->combo) + "' type='comboBox'/>";
    document += "</root>";

    auto panel = std::dynamic_pointer_cast<qorInfoPanel>(createGroup(document, true));
    if (!panel)
        return;

    // The header belongs to the panel alone.
    auto header = createGroup(
        "<root>" + makePanelHeaderBase("infoHeader", kPanelWidth, 78, image->name, "infos") + "</root>", false);
    // Header and panel are linked both ways before takeHeader. A header of another type is still
    // kept by the panel and merely lacks the way back.
    panel->mHeader = header;
    if (auto own = std::dynamic_pointer_cast<qorInfoHeader>(header))
        own->mPanel = panel;
    panel->takeHeader(*this, "infos", header);

    // The initial choices and the user's rights.
    const bool edit = canEditSourceProfile();
    // Assigning a simulation profile takes both rights; right 27 alone leaves the combo disabled.
    const bool assign = edit && canAssignSimProfile();
    const auto source = proofImages::getProfileByID(mViewerParams.get(), image->srcProfID);
    const auto simulation = proofImages::getProfileByID(mViewerParams.get(), image->simProfID);
    if (auto combo = comboOf(panel, "sourceProfilesCombo")) {
        // The label is set from the profile itself because the list was built without items, and
        // selectQuietly does nothing until one carries the id as text, such as "42". An unknown
        // profile leaves the label untouched.
        if (source) {
            combo->setLabel(source->name);
            selectQuietly(combo, n(image->srcProfID));
        }
        combo->setEnable(edit);
        if (!edit && source)
            combo->setSelectionTextOnDisabled(source->name);
    }
    if (auto combo = comboOf(panel, "scanProfilesCombo"))
        combo->setEnable(edit);
    if (auto combo = comboOf(panel, "simProfilesCombo")) {
        // Here a missing profile is a normal state and shows as "None", unlike in the source row.
        combo->setLabel(simulation ? simulation->name : "None");
        combo->setEnable(assign);
        if (!assign && simulation)
            combo->setSelectionTextOnDisabled(simulation->name);
    }
    if (auto combo = comboOf(panel, "renderingIntentCombo")) {
        selectQuietly(combo, intentNameForCode(image->renderingIntent));
        combo->setEnable(edit);
    }
    // The process combo sets its own enabled state (also off while the curve editor is up).
    populatePrintProcessCombo();
    if (auto combo = comboOf(panel, "printProcessesCombo"); combo && edit)
        addPrintProcessContextMenu(*combo);
    if (auto combo = comboOf(panel, "substratesCombo")) {
        // Default is the fallback, then the image's own substrate is tried. Its data is name and
        // folder joined by '|', the form substratesComboChanged splits again. At this point the
        // list normally holds Default alone, so the image's entry is selected later by
        // enumerateSubstrates.
        selectQuietly(combo, Base64::encode("Default"));
        if (!image->substrateURL.empty())
            selectQuietly(combo, Base64::encode(image->substrateName + "|" + image->substrateURL));
        combo->setEnable(edit);
    }
    if (auto combo = comboOf(panel, "papersCombo")) {
        // A placeholder until the libraries are read; enumeratePapers then selects the image's
        // real paper.
        selectQuietly(combo, Base64::encode("None"));
        combo->setEnable(edit);
    }

    panel->initBackground();
    adjustOverlappingGroups();
    updateProfileCombos();
    // The scanner row as the selected image's last scan check left it: the check runs while
    // the image sets up, and this panel is built anew whenever another image is selected.
    if (auto item = selectedImg(); item && item->proofImageId() == image->proofImageID && item->mScanChoiceOffered)
        enableScanCombo(true, item->mScanProfileMissing);
    enableInfoPanelDone(false);
    // The library files are fetched through the selected image, so without one no chain starts.
    // With fx the substrates come first, and gatherSubstrateDefinitionsAndDownloadDefaultPapers
    // then asks for the papers manifest; without it the papers are asked for at once.
    if (selectedImg()) {
        if (fx)
            downloadDefaultSubstratesManifest();
        else
            downloadObsoletePapersManifest();
    }
}

bool qorViewer::canEditSourceProfile() const
{
    // No permissions object counts as no right, so the combos stay disabled.
    const qorPermissions* rights = permissions();
    return rights && rights->get(qorPermissions::kEditSourceProfile);
}

bool qorViewer::canAssignSimProfile() const
{
    const qorPermissions* rights = permissions();
    return rights && rights->get(kAssignSimProfile);
}

// Does nothing while the panel or its Done box does not exist, so the list steps can call it at
// any time.
void qorViewer::enableInfoPanelDone(bool enabled)
{
    auto panel = getInfoPanel();
    if (!panel)
        return;
    if (auto box = panel->findUIObject("doneButtonBoxInfo"))
        box->setEnable(enabled);
}

// ---- neighbours' services ----

void qorViewer::notifyImageLocked() { notifyAtPointer("Image Locked"); }

// Needs both the user's right and the database folder on disk. The answer is worked out anew at
// each call, which is why createInfoPanel takes it once and uses that value for the layout and the
// downloads alike.
bool qorViewer::FXenabled4User() const
{
    const qorPermissions* rights = permissions();
    if (!rights || !rights->get(qorPermissions::kUseFx))
        return false;
    // With an error code, a missing or unreadable folder gives false instead of throwing.
    std::error_code error;
    return std::filesystem::is_directory(fxdb::databaseFolder(qorViewerInstance::sResourcesFolder), error);
}
