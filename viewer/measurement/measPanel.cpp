// The measurement panel's description and its sets: building the panel from the current
// proof image, the list of verification sets (built-in and the user's own), adding and
// removing a set, loading one, the tolerance and the switch between the two modes.
#include "viewer/measurement/qorMeasPanel.h"

#include "Profiling/CollectData.h"
#include "QOR_Instruments/instrument.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/HandyServices.h"
#include "foundation/OSXServices.h"
#include "foundation/myXmlDoc.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorMasterLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/ui.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/customElements.h"
#include "viewer/core/kxLocalFiles.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorImg.h"
#include "viewer/measurement/qorMeasurementState.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// Shared by the background box and the header, which have to be equally wide.
constexpr int32_t kPanelWidth = 450;

std::string tr(const std::string& text) { return ApplicationServices::translate(text); }
std::string n(int32_t value) { return std::to_string(value); }

// Null when the object is missing or is no combo box, so callers test the result.
std::shared_ptr<qorUIObjectComboBox> comboOf(qorUIGroup& group, const std::string& id)
{
    return std::dynamic_pointer_cast<qorUIObjectComboBox>(group.findUIObject(id));
}

// Drops the folder and the last extension only: "sets/a.b.cie" becomes "a.b".
std::string baseNameOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// The set files of a folder (extension "cie" or "CIE"), by name.
std::vector<std::string> setFilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    // With the error code passed in, a folder that is missing or can't be opened gives an empty
    // list instead of an exception.
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string extension = entry.path().extension().string();
        if ((extension == ".cie" || extension == ".CIE") && entry.is_regular_file(error))
            files.push_back(entry.path().string());
    }
    // Directory entries come in no defined order. The full paths are compared by character code,
    // so capitals sort before small letters.
    std::sort(files.begin(), files.end());
    return files;
}

// A button of the panel's description: a box with one centred label.
std::string buttonDescription(const std::string& box, const std::string& label, const std::string& fieldId = "text")
{
    // The label is escaped because it sits inside a quoted attribute. The box is inserted as it is
    // and must already be valid markup.
    return "<root type='rect'>" + box + "<textField id='" + fieldId +
           "' y='2' height='15' margin='0' width='100%' align='center' color='white' fontSize='13' text='" +
           xmlEscape(label) + "'/></root>";
}

std::string object64(const std::string& id, const std::string& content, const std::string& type)
{
    // The content is markup with quotes and angle brackets of its own; encoded, it can stand
    // inside the attribute.
    return "<object64 id='" + id + "' content='" + Base64::encode(content) + "' type='" + type + "'/>";
}

std::string readoutBox(const std::string& x, const std::string& title, const std::string& prefix, int fieldHeight)
{
    // The prefix makes the ids of the three fields: "adapted" gives adaptedLAB, adaptedXYZ and
    // adaptedDeltaE. The height applies to the first two; the last row is fixed at 20.
    const std::string h = n(fieldHeight);
    return "<root><VBox visible='true' x='" + x + "' y='215' width='200' height='" + n(85) +
           "' clip='false' color='rgba(60%,60%,60%,100%)' fadeEffect='false'/>"
           "<textField x='10' y='2' width='200' height='15' align='center' color='black' fontSize='10' text='" +
           title + "'/><textField id='" + prefix + "LAB' x='10' y='20' width='200' height='" + h +
           "' align='left' color='black' fontSize='12' text=''/><textField id='" + prefix +
           "XYZ' x='10' y='40' width='200' height='" + h +
           "' align='left' color='black' fontSize='12' text=''/><textField id='" + prefix +
           "DeltaE' x='10' y='60' width='200' height='20' align='center' color='rgb(25%,25%,25%)' fontSize='11' "
           "text=''/></root>";
}

} // namespace

// ---- the folders ----

std::string measUserSetsFolder() { return commonFolders::getSharedSupportPath4Sure("KX/Verification"); }

std::string measBuiltInSetsFolder()
{
    // Without a resources path the result is empty rather than "/Verification" at the root of the
    // disk, and setFilesIn returns no files for an empty folder.
    const std::string& resources = commonFolders::customViewerResourcesPath;
    return resources.empty() ? std::string() : resources + "/Verification";
}

// Decides whether a set may be deleted, so every doubt, such as an empty path, a path that can't
// be resolved or something other than a regular file, answers false.
bool measIsUserSet(const std::string& path)
{
    if (path.empty())
        return false;
    std::string folderText = measUserSetsFolder();
    // A trailing slash could leave an empty last component, and then the folder would not equal a
    // file's parent path. A lone "/" is kept.
    while (folderText.size() > 1 && folderText.back() == '/')
        folderText.pop_back();
    std::error_code error;
    const auto folder = std::filesystem::weakly_canonical(folderText, error);
    if (error)
        return false;
    const auto file = std::filesystem::weakly_canonical(path, error);
    if (error || !std::filesystem::is_regular_file(file, error))
        return false;
    // Directly inside the folder, once every link and ".." is resolved.
    return file.parent_path() == folder;
}

// ---- the description ----

std::vector<std::string> qorMeasPanel::buildVerificationWedgePopup(const std::string& x, const std::string& y,
                                                                   const std::string& group)
{
    // The five descriptions come back in a fixed order that createMeasPanel reads by index: sets,
    // tolerance, label, certify, cancel. The position passed in moves the sets list alone; the
    // others have fixed places. The sets list is built empty and filled by updateWedgesPopupList.
    uiBuilder builder;
    const std::string sets = builder.buildComboBoxObject("mediaSetsCombo", group, x, y, "205", "500", 20, 20,
                                                         "rgb(50%,50%,50%)", "rgb(50%,50%,50%)", "black", "white", {},
                                                         {}, {}, false, false, false, "mediaSetCombo.changedTo",
                                                         "rgb(35%,35%,35%)", "rgb(25%,25%,25%)", 12, 12, "white", true);
    // updateMeasUI looks the current tolerance up by these exact texts, so they must keep the form
    // with ".0".
    const std::vector<std::string> tolerances = {"4.0", "3.0", "2.0", "1.0"};
    const std::string tolerance = builder.buildComboBoxObject(
        "mediaSetsToleranceCombo", group, "305", "348", "60", "500", 20, 20, "rgb(50%,50%,50%)", "rgb(50%,50%,50%)",
        "black", "white", tolerances, tolerances, {}, false, false, false, "mediaSetToleranceCombo.changedTo",
        "rgb(35%,35%,35%)", "rgb(25%,25%,25%)", 12, 12, "white", true);
    const std::string label =
        "<root type='rect'><VBox visible='true' enabled='true' x='205' y='347' width='100' height='20' "
        "shadow='off' shadowSize='4' color='rgba(15%,15%,15%,0%)' overHighlight='rgba(40%,40%,40%,0%)' "
        "clickHighlight='rgba(0%,0%,90%,0%)'/><textField id='text' y='2' height='15' margin='0' width='100%' "
        "align='right' color='white' fontSize='13' text='" +
        xmlEscape(tr("Tolerance:")) + "'/></root>";
    // Built disabled: updateCertifyButton enables it once a set is loaded and the sensor is ready.
    // The click passes true as its second argument, which lets certifyMeasPanel start a new run.
    const std::string certify = buttonDescription(
        "<VBox visible='true' enabled='false' x='20' y='350' onClick='certifyMeasPanel(true, true, false)' "
        "width='200' height='20' shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)' "
        "overHighlight='rgba(40%,40%,40%,100%)' clickHighlight='rgba(0%,0%,90%,100%)'/>",
        tr("CERTIFY"), "certify");
    // Lies exactly where the certify button is and starts hidden; showRunButtons swaps the two.
    // The click names the flush of the delayed actions before the cancel, as a run lives on in its
    // queued step.
    const std::string cancel =
        buttonDescription("<VBox visible='false' enabled='true' x='20' y='350' "
                          "onClick='~flushDelayedActions~cancelCertifyMeasPanel()' width='200' height='20' shadow='on' "
                          "shadowSize='4' color='rgba(15%,15%,15%,100%)' overHighlight='rgba(40%,40%,40%,100%)' "
                          "clickHighlight='rgba(0%,0%,90%,100%)'/>",
                          tr("CANCEL"));
    return {sets, tolerance, label, certify, cancel};
}

void qorViewer::createMeasPanel()
{
    // The panel describes one proof image, so without a current one an existing panel is left as
    // it is.
    if (!mCurrentProofImage)
        return;
    qorMeasurementState& state = *mMeasurement;
    const std::shared_ptr<qorProofImage> image = mCurrentProofImage;
    // Built before the image's colours have come, the panel is built again once they do.
    if (auto img = selectedImg())
        img->mPanelNeedsColors = img->mChannelColors.empty();
    // When the image's profile is not found, the name from before stays.
    if (const auto profile = proofImages::getProfileByID(mViewerParams.get(), image->srcProfID))
        state.mMediaSet.mSourceProfileName = profile->name;
    state._XF = state._YF = state._ZF = mConfig.lastCorrelationFactor;
    removeGroup("meas", true);
    // The document below uses the type "measPanel", so its maker is registered before createGroup
    // reads it.
    addCustomElements(ui(), {{"measHeader", &createMeasHeaderGroup}, {"measPanel", &createMeasPanelGroup}});

    const auto certification = qorMeasPanel::buildVerificationWedgePopup("20", "325", "meas");
    state.mMediaSet.mStripX = "20";
    state.mMediaSet.mStripY = "385";
    // The area below the strip follows from these numbers: 385 + 205 + 5 puts it at 595, and its
    // height becomes "100%-5-595". Moving the strip means changing the 385 in both places.
    state.mMediaSet.mStripWidth = 410;
    state.mMediaSet.mStripHeight = 205;
    state.mMediaSet.mBelowStripY = std::to_string(385 + state.mMediaSet.mStripHeight + 5);
    state.mMediaSet.mBelowStripHeight = "100%-5-" + state.mMediaSet.mBelowStripY;

    uiBuilder radio;
    // The first option is the certification, so a set mCertificationSelected selects index 0 and a
    // cleared one index 1.
    radio.addRadioGroup("MeasTypeRadio", true, true, "20", "132", "100%-40", 25, 0, "rgba(30%,30%,30%,80%)",
                        "rgba(100%,100%,100%,100%)", "measTypeOption(?*)", state.mCertificationSelected ? 0 : 1,
                        {tr("Certification"), tr("Spots Adjustment")}, {tr("Certification"), tr("Spots Adjustment")});
    const auto sensors = qorMeasPanel::buildSensorsPopup("20", "165", "meas");
    const auto spots = qorMeasPanel::buildSpotColorsPopup("100%-220", "165", selectedImg(), "meas");

    const std::string background =
        "<root><VBox x='100%-" + n(kPanelWidth) + "' y='" + n(0) + "' width='" + n(kPanelWidth) + "' height='100%-" +
        n(0) +
        "' cornerSize='10' clip='true' mouseEventsOnInvisible='true' visible='false' shadow='on' shadowSize='8' "
        "color='" +
        ui::getColor(ui::kPanelBox) + "' fadeEffect='true'/><scrollBar x='0' y='0' width='" + n(16) +
        "' height='100%' sticky='true' orientation='vertical' range='10000' align='center' "
        "color='rgba(20%,20%,20%,80%)' cursorColor='rgba(40%,40%,40%,100%)' body='box' barThickness='16' "
        "minusButton='toolbar/arrow_up_small.png' minusButtonDown='toolbar/arrow_up_small_lit.png' "
        "plusButton='toolbar/arrow_down_small.png' plusButtonDown='toolbar/arrow_down_small_lit.png'/></root>";
    // The read-out spans the panel: its widest text, a reading with its difference to the
    // patch, wraps in a narrower field, and its one row loses the difference.
    const std::string labInfo = "<root><VBox visible='true' x='0' y='" + n(81) + "' width='100%' height='" + n(40) +
                                "' clip='false' color='rgba(20%,20%,20%,100%)' fadeEffect='false'/>"
                                "<textField id='lab' x='10' y='18' width='100%-20' height='22' align='left' "
                                "color='white' fontSize='13' text='" +
                                xmlEscape(tr("Lab:")) + " '/></root>";

    // The ids given from here on are the ones the panel's methods look up. Those lookups skip a
    // missing object, so an id changed here alone makes its control stop responding without any
    // error.
    std::string document = "<root><groupBox id='meas' content='" + Base64::encode(background) + "' type='measPanel'/>";
    document += radio.mEntries;
    document += object64("labInfo", labInfo, "rect");
    document += object64("adaptAndApplyButton", spots[1], "button");
    document += object64("checkButton", spots[2], "button");
    document += object64("cancelAdaptButton", spots[3], "button");
    document += object64("measureButton", sensors[1], "button");
    document += object64("measureAdaptButton", sensors[2], "button");
    document += object64("cancelMeasureButton", sensors[3], "button");
    document += object64("certifyLabel", certification[2], "rect");
    document += object64("certifyButton", certification[3], "button");
    document += object64("cancelCertifyButton", certification[4], "button");
    document += object64("adaptedBox", readoutBox("100%-220", "Adapted", "adapted", 20), "rect");
    document += object64("measuredBox", readoutBox("20", "Measured", "measured", 22), "rect");
    document += object64("mediaSetsCombo", certification[0], "comboBox");
    document += object64("mediaSetsToleranceCombo", certification[1], "comboBox");
    document += object64("spotColorsCombo", spots[0], "comboBox");
    document += object64("sensorsCombo", sensors[0], "comboBox");
    document += "</root>";

    // Null if the group was not made or is of another type; nothing after this point can work
    // without the panel.
    auto panel = std::dynamic_pointer_cast<qorMeasPanel>(createGroup(document, true));
    if (!panel)
        return;
    // The previous panel object goes here, and with it its pointer callback.
    state.mMediaSet.mPanel = panel;

    auto header = createGroup(
        "<root>" + makePanelHeaderBase("measHeader", kPanelWidth, 78, image->name, "meas") + "</root>", false);
    panel->takeHeader(*this, "meas", header);
    panel->initBackground();

    // The list has to be filled before the selections are restored below, since an item is chosen
    // by looking up its value.
    panel->updateWedgesPopupList("", true);
    const std::pair<const char*, const char*> prompts[] = {{"mediaSetsCombo", "Select Certification Set..."},
                                                           {"spotColorsCombo", "Select Spot To Adjust..."},
                                                           {"sensorsCombo", "Select Instrument..."}};
    for (const auto& [id, prompt] : prompts)
        if (auto combo = comboOf(*panel, id)) {
            combo->mPlaceholderItemText = tr("None");
            combo->mPlaceholderLabel = tr(prompt);
        }
    adjustOverlappingGroups();

    // The sensor comes before the set, because loading a set ends in updateCertifyButton, which
    // looks at the sensor's state.
    panel->sensorSelectionChanged(state.mSensorSelection, true);
    if (state.mCertificationSelected)
        panel->mediaSetSelectionChanged(state.mMediaSet.mSetPath);
    // The spot chosen before is drawn and shown in the tile again, in both modes.
    panel->spotSelectionChanged(state.mSpotSelection);
    // The spot may come from another image. It is selected only if this image's list has it, and
    // without notification, as spotSelectionChanged has already run.
    if (auto combo = comboOf(*panel, "spotColorsCombo"); combo && !state.mSpotSelection.empty())
        if (const std::string value = Base64::encode(state.mSpotSelection); combo->getItemIndexByData(value) >= 0) {
            combo->selectItemByData(value, false);
            combo->setLabel(state.mSpotSelection);
        }
    panel->setEnablePixelDataCallback(true);
    panel->updateMeasUI(state.mCertificationSelected != 0);
    // Sensors are looked up by their plain name, while the spots above are looked up
    // Base64-encoded.
    if (!state.mSensorSelection.empty())
        if (auto combo = comboOf(*panel, "sensorsCombo");
            combo && combo->getItemIndexByData(state.mSensorSelection) >= 0) {
            combo->selectItemByData(state.mSensorSelection, false);
            combo->setLabel(state.mSensorSelection);
        }
}

// ---- the sets ----

void qorMeasPanel::updateWedgesPopupList(const std::string& name, bool notify)
{
    // Every value is carried Base64-encoded: a set's path is a file name the user chose and
    // may hold the commas and parentheses of an action text.
    std::vector<std::string> texts = {tr("None")}, values = {Base64::encode(tr("None"))}, types = {""};
    // Becomes true only if the given name is that of a file in the user's folder. An empty name
    // therefore never brings up the remove entry.
    bool userSet = false;
    const auto add = [&](const std::vector<std::string>& files, bool user) {
        for (const auto& file : files) {
            texts.push_back(baseNameOf(file));
            values.push_back(Base64::encode(file));
            types.push_back("");
            if (user && !name.empty() && baseNameOf(file) == name)
                userSet = true;
        }
    };
    // Built-in sets come first and can't set the flag; the user's sets follow, each group sorted
    // by itself.
    add(setFilesIn(measBuiltInSetsFolder()), false);
    add(setFilesIn(measUserSetsFolder()), true);
    // The three lists are read by position, so the separator too needs an entry in each.
    texts.push_back(tr(""));
    values.push_back("");
    types.push_back("listItemSeparation");
    texts.push_back(tr("Add Set..."));
    values.push_back(Base64::encode(tr("Add Set...")));
    types.push_back("");
    if (userSet) {
        texts.push_back(tr("Remove Set..."));
        values.push_back(Base64::encode(tr("Remove Set...")));
        types.push_back("");
    }
    auto combo = comboOf(*this, "mediaSetsCombo");
    const auto state = measurement();
    if (!combo || !state)
        return;
    uiBuilder builder;
    combo->setData(builder.buildListItemsCollection(texts, values, types, "100%", 20, "rgb(35%,35%,35%)",
                                                    "rgb(25%,25%,25%)", "white", 12));
    // The value is encoded like those of the list, otherwise it would not be found. An empty path
    // stands for the first entry, "None".
    const std::string selected =
        Base64::encode(state->mMediaSet.mSetPath.empty() ? tr("None") : state->mMediaSet.mSetPath);
    // A path that is not in the list, for instance because its file is gone, selects nothing here.
    if (combo->getItemIndexByData(selected) >= 0) {
        combo->selectItemByData(selected, notify);
        if (auto item = combo->getSelectedItem())
            combo->setLabel(item->getText());
    }
}

// Takes either a set's path or the text of a command entry, both decoded. Commands are compared
// with the same translated texts the list was built from, and they return before the stored path
// is changed.
void qorMeasPanel::mediaSetSelectionChanged(const std::string& value)
{
    auto v = viewer();
    if (!v || !v->selectedImg())
        return;
    mediaWedgeDesc& set = v->mMeasurement->mMediaSet;
    auto combo = comboOf(*this, "mediaSetsCombo");
    // Command entries are not sets, so the combo is put back on the set in use. An empty path and
    // the stored text "None" lead to the same entry.
    const auto reselect = [&] {
        const std::string current = Base64::encode(set.mSetPath.empty() ? tr("None") : set.mSetPath);
        if (combo && combo->getItemIndexByData(current) >= 0)
            combo->selectItemByData(current, true);
    };
    if (value == tr("Remove Set...")) {
        // Only a set the user added may go: a built-in set, or a path outside the user's
        // folder, is never deleted.
        std::error_code error;
        if (measIsUserSet(set.mSetPath))
            std::filesystem::remove(set.mSetPath, error);
        // Rebuilt without a name, so the list comes back without its remove entry. This also
        // happens when nothing was deleted.
        updateWedgesPopupList("", true);
        return;
    }
    if (value == tr("Add Set...")) {
        reselect();
        std::vector<std::string> paths;
        // Goes on only with exactly one chosen file; a cancelled dialog changes nothing.
        if (OSXServices::openFile(paths, "cie", true, false) && paths.size() == 1) {
            std::error_code error;
            if (std::filesystem::is_regular_file(paths[0], error)) {
                // The copy keeps its file name and lands directly in the user's folder, which is
                // where measIsUserSet expects a removable set.
                const std::string target =
                    (std::filesystem::path(measUserSetsFolder()) / std::filesystem::path(paths[0]).filename()).string();
                localCopyFile(paths[0].c_str(), target.c_str(), true);
                // The list gains the new set, but the selection stays on the set in use, since its
                // path has not changed.
                updateWedgesPopupList("", true);
            }
        }
        return;
    }
    if (value == tr("Locate Sets...")) {
        reselect();
        mediaWedgeDesc::locateFolder();
        return;
    }
    if (value == tr("Refresh List...")) {
        updateWedgesPopupList("", true);
        return;
    }
    set.mSetPath = value;
    set.mSetName = baseNameOf(value);
    bool loaded = false;
    // No set means no strip, and with loaded still false the certify button ends up disabled.
    if (value.empty() || value == tr("None")) {
        removeMediaStrip();
    } else {
        // A file that can't be read leaves the old patches, the strip and the button as they are.
        if (!loadMediaSet(value))
            return;
        // The old strip goes first: the new one has the same id, "mediaSetStrip", by which the run
        // methods find it.
        removeMediaStrip();
        const std::string strip = buildWedgeStrip();
        auto layer = masterUILayer(*this);
        if (!strip.empty() && layer)
            if (auto object = layer->createUIObjectFromXml("colorStrip", "mediaSetStrip", strip, nullptr, true))
                addObjectRef(object, layer, 0);
        // Rebuilt with the name, so that a user's set gets its remove entry. Notification is off
        // because this selection is already being handled.
        updateWedgesPopupList(set.mSetName, false);
        // A set without patches has nothing to certify.
        loaded = set.mFirstSpotIndex > 0;
    }
    updateCertifyButton(loaded);
}

void qorMeasPanel::updateCertifyButton(bool setLoaded)
{
    auto button = findButton("certifyButton");
    const auto state = measurement();
    if (!button || !state)
        return;
    // The tests run from left to right: the sensor pointer is checked before it is asked for its
    // connection, and a sensor still to be calibrated counts as not ready.
    const bool sensorReady =
        !state->mSensorSelection.empty() && state->mSensor && state->mSensor->connected() && !requiresCalibration();
    button->setEnable(setLoaded && sensorReady);
}

bool qorMeasPanel::loadMediaSet(const std::string& path)
{
    const auto state = measurement();
    if (!state)
        return false;
    CollectData* data = nullptr;
    const int16_t result = CollectTheData(path.c_str(), &data);
    // Takes ownership before the result is looked at, so the data is freed on the failing return
    // as well.
    std::unique_ptr<CollectData> owned(data);
    // Leaves before anything is cleared, so a failed load keeps the set that was there.
    if (result != 0 || !owned)
        return false;
    mediaWedgeDesc& set = state->mMediaSet;
    // The readings go together with the patches: they are matched by index and would otherwise
    // belong to the wrong colours.
    set.mReferenceLab.clear();
    set.mDeviceValues.clear();
    set.mDisplayRGB.clear();
    set.mPatchNames.clear();
    set.mMeasuredXYZ.clear();
    set.mMeasuredDeltaE.clear();
    set.mExpectedXYZ.clear();
    // A negative count becomes 0 here; cast directly, it would turn into a huge size.
    const size_t count = static_cast<size_t>(std::max(owned->mCount, 0));
    set.mReferenceLab.reserve(count + 1);
    set.mDeviceValues.reserve(count + 1);
    set.mDisplayRGB.reserve(count + 1);
    set.mPatchNames.reserve(count + 1);
    for (size_t i = 0; i < count; ++i) {
        const G_COLOR& patch = owned->mEntries[i];
        set.mDeviceValues.push_back({patch.device[0], patch.device[1], patch.device[2], patch.device[3]});
        // Only a place holder that keeps the lists equally long. The conversion below replaces it
        // if there is a selected image.
        set.mDisplayRGB.push_back({0, 0, 0});
        LABCol lab{};
        owned->mLAB_Entry(static_cast<int32_t>(i), &lab);
        set.mReferenceLab.push_back(lab);
        set.mPatchNames.emplace_back();
    }
    owned.reset();
    // Set here as well, because appendSpotsToMediaset returns without setting it when no image is
    // selected.
    set.mFirstSpotIndex = static_cast<int32_t>(set.mReferenceLab.size());
    appendSpotsToMediaset();
    // All or nothing, with the spots counted in. If mCorrelationPatches were 10, a set of 11 would
    // correlate over 10 patches and a set of 10 over none.
    set.mCorrelationCount =
        static_cast<int32_t>(set.mDisplayRGB.size()) > set.mCorrelationPatches ? set.mCorrelationPatches : 0;
    auto v = viewer();
    if (auto img = v ? v->selectedImg() : nullptr) {
        // Kept for the entries without device values: the spots' channel colours are in here and
        // must outlast the conversion.
        const std::vector<qorVector3> before = set.mDisplayRGB;
        // The conversion fills a list of the set's size. A patch without ink is left as it
        // is there: bare paper, shown as the display's white, where the chain's relative
        // last step puts it.
        std::vector<qorVector3> rgb(set.mDeviceValues.size(), qorVector3{255, 255, 255});
        img->convertColorsCMYK2RGB(set.mDeviceValues, rgb);
        // A list of another size could not be matched to the patches, so the colours then stay as
        // they were. A first device value of exactly -1 marks an entry to be kept instead of
        // converted.
        if (rgb.size() == set.mDisplayRGB.size())
            for (size_t i = 0; i < rgb.size(); ++i)
                set.mDisplayRGB[i] = set.mDeviceValues[i].x == -1.0f ? before[i] : rgb[i];
    }
    return true;
}

void qorMeasPanel::mediaSetToleranceSelectionChanged(qorMeasurementState& state, const std::string& text)
{
    state.mMediaSet.mTolerance = uiUtils::string2Float(text);
}

void qorMeasPanel::updateMeasUI(bool certification)
{
    const auto state = measurement();
    if (!state)
        return;
    state->mCertificationSelected = certification ? 1 : 0;
    // Ids the panel does not have are skipped, so one list can serve whichever controls exist.
    const auto show = [&](std::initializer_list<const char*> ids, bool visible) {
        for (const char* id : ids)
            if (auto object = findUIObject(id))
                object->setVisible(visible);
    };
    show({"measureButton"}, !certification);
    show({"sensorsCombo", "measuredBox"}, true);
    // Hidden in both modes: a mode starts with no run or adaptation under way.
    show({"checkButton", "measureAdaptButton", "cancelMeasureButton", "cancelAdaptButton", "cancelCertifyButton"},
         false);
    show({"adaptAndApplyButton", "adaptedBox", "spotColorsCombo"}, !certification);
    show({"certifyLabel", "certifyButton", "mediaSetsCombo", "mediaSetsToleranceCombo"}, certification);
    if (certification) {
        // Fills the list afresh on entering the mode, so files added to the folders meanwhile
        // appear.
        updateWedgesPopupList("", true);
        if (auto combo = comboOf(*this, "mediaSetsToleranceCombo")) {
            // The suffix brings the number to the form of the list's values, such as "3.0". A
            // tolerance the list does not have leaves the combo as it is.
            const std::string value = uiUtils::float2String(state->mMediaSet.mTolerance, -1) + ".0";
            if (combo->getItemIndexByData(value) >= 0) {
                combo->selectItemByData(value, false);
                combo->setLabel(value);
            }
        }
    } else {
        // The strip is a separate object outside the lists above, so it has to be removed on
        // leaving the certification.
        removeMediaStrip();
    }
    // The measure button's label and visibility follow the mode; what is enabled stays.
    auto measure = findButton("measureButton");
    setEnableMeasureButtons(measure && measure->isEnabled(), false);
}
