// The set-up of a calibration or a validation run of the calibration display: the set-up
// dialog with the proof's targets, the display driver and sensor choice and the options;
// the plug-in lists from the calibrator and the rules that follow the chosen driver; the
// prompt that asks for the sensor's calibration position; and the report pane shown when a
// run ends.
#include "QOR_CalSDK/reports/CalibrationReports.h"
#include "QOR_CalSDK/src/QORCalibrator.h"
#include "QOR_Display/ExtendedDisplayServices.h"
#include "Profiling/DisplayServices.h"
#include "foundation/HandyServices.h"
#include "foundation/OSXServices.h"
#include "foundation/qorPathFormat.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/qorViewerParams.h"
#include "viewer/calibration/calibrationDialogParts.h"
#include "viewer/calibration/qorCalibrationDialogs.h"
#include "viewer/calibration/viewerCalibration.h"
#include "viewer/core/customElements.h"
#include "viewer/core/qorAlertDialog.h"
#include "viewer/core/qorViewer.h"
#include "viewer/calibration/qorCalibrationState.h"

#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

using namespace calibrationDialogs;

// Files whose presence on disk makes checkEnableColorNavigatorWarning show its warning image.
// While the list is empty, that image stays hidden for every driver.
std::vector<std::string> qorViewer::sColorNavigatorPaths;

namespace {

// Serves as both the id and the type of the set-up group, and pluginCombo builds its combos for
// the same name. The functions below find the dialog again by it, so one that runs after the
// dialog has closed gets no group and must cope with that.
const char* const kSetupGroup = "calibrate";
// The set-up dialog's status line while no instrument is there to calibrate with.
const char* const kNoSensorHint = "No sensor connected: plug one in and open this dialog again";
const char* const kSensorGroup = "calibrateSensor";
// The id of the report's group only. Its type is "validationReport", so the id is the one to use
// for hiding or removing the pane, and the type for registering it.
const char* const kReportGroup = "showValidationReport";
const char* const kSensorPicture = "calibrate_i1Studio.png";
// What a plug-in combo's label reads while nothing is chosen: the prompt the combo is built
// with before its list arrives.
const char* const kNoChoicePrompt = "Select an item...";

// Starting rfind at position 0 lets it test that one position only, so a long text is not
// searched. The test is case sensitive, and a text shorter than the prefix does not match.
bool beginsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The name of the display the status dialog shows, from the desktop's configuration; empty
// when no display has that index.
std::string desktopDisplayName(int32_t displayIndex)
{
    std::string name;
    // The index is compared with each display's own index field, not with its place in the list.
    // An unknown index gives an empty name, and the dialog titles then end after the colon and
    // blank.
    for (const displayConfiguration& display : ExtendedDisplayServices::getDesktopConfiguration().displays)
        if (display.index == displayIndex)
            name += display.name;
    return name;
}

// Gives null for a null group, for an id that is not there and for an object of another type, so
// callers need a single test.
std::shared_ptr<qorUIObjectComboBox> combo(const std::shared_ptr<qorUIGroup>& group, const char* id)
{
    return group ? std::dynamic_pointer_cast<qorUIObjectComboBox>(group->findUIObject(id)) : nullptr;
}

void show(const std::shared_ptr<qorUIObject>& object, bool on)
{
    if (object)
        object->setVisible(on);
}

// The items of a plug-in combo: text and data are both the plug-in's name.
std::string pluginItems(const std::vector<std::string>& names)
{
    std::string xml = "<root>";
    // The names go into single-quoted attributes, so they are escaped: an apostrophe or an
    // ampersand in a plug-in's name would otherwise break the item list. No names at all give an
    // empty but well-formed root.
    for (const std::string& name : names)
        xml += "<listItem color='dark grey' height='22' text='" + xmlEscape(name) + "'  data='" + xmlEscape(name) +
               "' textColor='white'></listItem>";
    return xml + "</root>";
}

// Chooses the item of that name with notification. The label shows the choice at once: a
// launch reads it, and it may come before the dialog was ever drawn.
void choose(const std::shared_ptr<qorUIObjectComboBox>& box, const std::string& name)
{
    // The box must not be null. When nothing is selected after the call, the label is left as it
    // was, which is why fillPluginCombo puts the prompt back itself.
    box->selectItemByData(name, true);
    if (auto item = box->getSelectedItem())
        if (box->mLabelField)
            box->setLabel(item->getText());
}

void fillPluginCombo(const std::shared_ptr<qorUIObjectComboBox>& box, const std::vector<std::string>& names,
                     const std::string& chosen)
{
    // The order matters: the new items go in first, the filtered list is built from them, and only
    // then can the remembered name be looked for among them.
    box->setData(pluginItems(names));
    box->buildFilteredList();
    choose(box, chosen);
    // A list that arrives empty (the sensor unplugged) leaves nothing chosen: the label goes
    // back to the prompt rather than keep naming a plug-in that is no longer offered.
    if (!box->getSelectedItem() && box->mLabelField)
        box->setLabel(tr(kNoChoicePrompt));
}

// A float as the default stream format prints it, whatever the user's locale.
std::string floatText(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // Default formatting gives at most six significant digits and drops trailing zeros, so 5.0
    // prints as "5" and 12.34 as "12.34".
    out << static_cast<float>(value);
    return out.str();
}

// Cut, not rounded, to that many decimals.
double cut(double value, int decimals)
{
    // Cutting keeps a printed figure on the same side of its limit as the value that was judged:
    // 0.9996 cut to 3 decimals goes through 999.6 and 999 to 0.999, where rounding would print 1
    // beside a passed verdict.
    const double scale = std::pow(10.0, decimals);
    return std::trunc(value * scale) / scale;
}

// ---- the set-up dialog's description ----

struct setupTexts {
    // textsFor fills these by position, so the order here must match its two lists. The two
    // actions are not shown as text: they become the onClick commands of the CONTINUE and CANCEL
    // buttons.
    std::string title, intro, reportOption, continueAction, cancelAction;
};

// The kind of run decides the wording and also where the buttons lead: a validation has its own
// launch and cancel commands. The display name is joined on untranslated.
setupTexts textsFor(bool validate, const std::string& displayName)
{
    if (validate)
        return {tr("Monitor Validation:") + " " + displayName, tr("Validate this monitor to the following targets:"),
                tr("Show validation report after validation"), "launchValidation()", "cancelValidate()"};
    return {tr("Monitor Calibration:") + " " + displayName, tr("Calibrate this monitor to the following targets:"),
            tr("Show validation report after calibration"), "launchCalibration()", "cancelCalibrate()"};
}

// Builds the text column as one box whose rows are 26 apart. The field ids matter: status,
// displayDriver, calibrationSensor and calibrationSetupText are how a field is found again, and
// the functions below look up the last three to hide them or change their text. Without viewer
// parameters the illuminant and luminance values are left blank.
std::string setupLabels(const std::string& a, const std::string& intro, const qorViewerParams* params)
{
    const std::string illuminant = params ? params->getIlluminantDesc() : std::string();
    const std::string luminance = params ? params->getLuminanceDesc() : std::string();
    std::string s = "<root><VBox visible='true' x='" + a +
                    "-245' y='50%-176' width='120' height='140' shadow='off' color='rgba(0,0,0,0)'/>";
    // The box is only as wide as the labels' column; the intro line spans the dialog, centred
    // on it, or it wraps and its one row keeps only the first words.
    s += textField("", "0", 45, "490", "center", "white", intro);
    s += textField("", "0", 75, "120", "right", "white", tr("Color Temperature:") + " ");
    s += textField("", "120", 75, "340", "left", "white", illuminant);
    s += textField("", "0", 101, "120", "right", "white", tr("Luminance: "));
    s += textField("status", "120", 101, "340", "left", "white", luminance);
    s += textField("displayDriver", "0", 127, "120", "right", "white", tr("Display Driver: "));
    // Sits at the left end of the display driver's row and starts hidden.
    // checkEnableColorNavigatorWarning finds it by this id and shows or hides it whenever a driver
    // is chosen.
    s += "<image id='colorNavigatorWarning' visible='false' align='absolute' x='-3' y='127' width='16' height='16'"
         " margin='0' source='warning.tif' down='warning.tif' disabled='warning.tif' tooltip='" +
         xmlEscape(tr("Make sure that ColorNavigator is disabled")) + "'></image>";
    s += textField("calibrationSensor", "0", 153, "120", "right", "white", tr("Calibration Sensor: "));
    // Starts without text. setSensorPluginsArray writes the missing-sensor hint here and clears it
    // again.
    s += "<textField id='calibrationSetupText' x='10' y='188' width='500-10' height='22' align='center' color='cyan'"
         " fontSize='14' notexture='true' text='" +
         xmlEscape(tr("")) + "'/>";
    return s + "</root>";
}

std::string optionBox(const std::string& id, const std::string& text, const std::string& a, const char* y,
                      bool selected)
{
    std::string box =
        qorUIObjectsLayer::makeCheckBoxObjectXML(id, text, "ClickIt()", "", a + "-245", y, 490, 20, true, 0);
    // Shown once the display driver's rules have run.
    injectProperty(box, "visible", "false");
    // The property is written only for a set option. The choice comes from the configuration, so
    // the box opens as it was last stored there.
    if (selected)
        injectProperty(box, "selected", "true");
    return box;
}

// Built hidden. setDisplayPluginsArray shows it when a list of display drivers arrives empty and
// hides it again when one arrives with names.
std::string pluginWarning(const std::string& a)
{
    // The y is written as the size expression reads it: "50%-" then -47.
    return "<root><VBox visible='false' x='" + a + "-245' y='50%-" + std::to_string(-47) +
           "' width='500' height='20' shadow='off' color='rgba(0,0,0,0)'/>"
           "<textField id='warning' x='0' y='0' width='100%' height='20' align='center' color='yellow' fontSize='14'"
           " notexture='false' text='" +
           xmlEscape(tr("Restart the Application and try again (Weak signal)")) + "'/></root>";
}

// The combos are placed on the view, not inside the label box, so their positions must be kept in
// step with setupLabels by hand. The label box starts at 50%-176 and its driver row is at 127,
// which gives 50%-49; the sensor row at 153 gives 50%-23. Across, -245 plus the 120 of the label
// column gives -125.
std::string pluginCombo(const char* id, const std::string& a, const char* y, int height, const std::string& changed)
{
    return qorUIObjectsLayer::makeComboBox(id, kSetupGroup, a + "-125", y, 300, height, 20, 20, "grey", "grey", "black",
                                           "white", {}, {}, {}, false, "grey", "grey", "white", true, changed);
}

// The leading blank is needed: button() puts this text straight after the closing quote of the y
// attribute.
const std::string kOnce = " disableAfterClick='true'";

std::string dialogButton(const std::string& x, const std::string& onClick, const std::string& label)
{
    return button(x, "50%+120", onClick, kOnce, 95, "label", 0, label, "15");
}

// Each pane calls this before createGroup, so that the group type its document names has a factory
// by the time the document is read.
void registerTypes(qorViewer& viewer, const char* group,
                   std::shared_ptr<qorUIGroup> (*factory)(std::shared_ptr<qorLayerMaster>))
{
    addDialogElements(viewer.ui(), group, factory);
}

// ---- the sensor prompt ----

enum class sensorKind { dial, tile, other };

// The names are compared whole, not by prefix, so a new model or a changed spelling falls to
// "other" and gets the flat-surface instruction. An empty name, when no sensor was ever chosen,
// does the same.
sensorKind kindOf(const std::string& sensor)
{
    for (const char* name : {"i1Studio", "ColorMunki Photo"})
        if (sensor == name)
            return sensorKind::dial;
    for (const char* name : {"i1Pro 2", "i1Pro 3", "i1Pro 3 Plus", "new i1Pro 2"})
        if (sensor == name)
            return sensorKind::tile;
    return sensorKind::other;
}

const char* instructionFor(sensorKind kind)
{
    // The texts returned are untranslated keys, and the caller passes them through tr. There is no
    // default case; "other" leaves the switch and takes the general instruction below it.
    switch (kind) {
    case sensorKind::dial: return "Turn the sensor dial into calibration mode position.";
    case sensorKind::tile: return "Position the sensor onto the white calibration tile.";
    case sensorKind::other: break;
    }
    return "Position the sensor on the table or other flat, solid surface to block out the ambient light.";
}

} // namespace

// Empty when the dialog is closed, the combo is missing or nothing is selected. It reads the
// item's text, which pluginItems makes the same as its data, so the result can be stored as the
// plug-in's name.
std::string chosenSetupPlugin(qorViewer& viewer, const char* comboId)
{
    auto box = combo(viewer.findGroup(kSetupGroup), comboId);
    auto item = box ? box->getSelectedItem() : nullptr;
    return item ? item->getText() : std::string();
}

// ---- the set-up dialog ----

void qorViewer::calibrateSelectedMonitor(bool validate)
{
    noteCalibrationUI("calibrateSelectedMonitor", validate ? "validate" : "calibrate");
    // Must be set before the combos are filled: nativePluginSelectedSet reads it to decide which
    // buttons and options the chosen driver leaves visible.
    mCalibration->mCalibrateValidation = validate;
    // The status dialog goes at once from the screen and from the layer on a later pass;
    // the queue keeps that order without holding up the main thread.
    hideCalibrateStatus();
    addDelayedAction("cancelCalibrateStatus()");
    if (!mLayerMaster)
        return;
    registerTypes(*this, kSetupGroup, &createCalibrateDialog);

    const setupTexts texts = textsFor(validate, desktopDisplayName(mCalibration->mCalibrateStatusDisplay));
    const std::string a = anchor(mConfig.displays);
    std::string document = groupStart(kSetupGroup, kSetupGroup);
    // The frame and the bottom bar are placed separately and must end together: 326 down from
    // 50%-176 reaches 50%+150, and so does the bar, 36 down from 50%+114. A change to the frame's
    // height or start needs the bar and the buttons on it moved as well.
    document += entry("mainBox1", "titledObject", titledFrame(a, "50%-176", 326, 0, 10, texts.title), true);
    document += entry("calibrateLabelsBox", "rect", setupLabels(a, texts.intro, mViewerParams.get()));
    document +=
        entry("showReport", "checkbox", optionBox("showReport", texts.reportOption, a, "50%+50", mConfig.showReport));
    document += entry("maskOver", "checkbox",
                      optionBox("maskOver", tr("Set Mask Over Display"), a, "50%+76", mConfig.maskOver));
    document += entry("pluginWarning", "rect", pluginWarning(a));
    document += entry("calibrateLowButton1", "rect", bottomBar(a));
    // CONTINUE and CLOSE share one place at +150. That works only because nativePluginSelectedSet
    // shows one of them and hides the other.
    document +=
        entry("calibrateContinueButton1", "rect", dialogButton(a + "+150", texts.continueAction, tr("CONTINUE")));
    document += entry("closeButton1", "rect", dialogButton(a + "+150", "closeCalibration()", tr("CLOSE")));
    document += entry("calibrateCancelButton1", "rect", dialogButton(a + "+50", texts.cancelAction, tr("CANCEL")));
    document += entry("sensorPluginsCombo", "comboBox", pluginCombo("sensorPluginsCombo", a, "50%-23", 300, ""));
    document += entry("displayPluginsCombo", "comboBox",
                      pluginCombo("displayPluginsCombo", a, "50%-49", 200, "displayPluginsCombo.changedTo"));
    document += "</root>";

    auto group = createGroup(document, true);
    if (!group)
        return;
    // Kept hidden while the lists arrive and the driver's rules switch objects on and off, so the
    // dialog appears in its settled state at the end of this function.
    group->setVisible(false);
    // Above the side panel, as the status dialog it replaces: its CONTINUE and CLOSE lie
    // under a locked panel in a narrow window, which would take their clicks.
    group->setPropertyValue("priority", "5");
    // The queries come after createGroup because the functions that take the lists find the dialog
    // by its id. Run earlier, the sensor list would reach no combo and be lost, since it is not
    // kept anywhere here.
    queryDisplayDevicesList();
    querySensorDevicesList();
    if (auto display = combo(group, "displayPluginsCombo")) {
        display->buildFilteredList();
        // The driver is chosen for a validation too, although its combo is then disabled and,
        // further down, hidden with its label: the run still works with a driver, but the user
        // cannot change it here.
        choose(display, mConfig.lastDisplayPlugin);
        if (validate)
            display->setEnable(false);
    }
    if (auto sensor = combo(group, "sensorPluginsCombo")) {
        sensor->buildFilteredList();
        choose(sensor, mConfig.lastSensorPlugin);
    }
    showDisplayDriverCombo(!validate);
    group->setVisible(true);
    setNeedsDisplay();
}

// Only takes the dialog away. Unlike closeCalibration, it neither saves the configuration nor
// refreshes the calibration status.
void qorViewer::cancelValidate()
{
    noteCalibrationUI("cancelValidate", "");
    removeGroup(kSetupGroup, true);
}

void qorViewer::closeCalibration()
{
    noteCalibrationUI("closeCalibration", "");
    // The choice has to be read before removeGroup, as the combo goes with the dialog. An empty
    // choice leaves the stored driver alone, so closing a dialog with no drivers listed does not
    // forget the last one.
    if (const std::string chosen = chosenSetupPlugin(*this, "displayPluginsCombo"); !chosen.empty())
        mConfig.lastDisplayPlugin = chosen;
    mConfig.save(false, false);
    removeGroup(kSetupGroup, true);
    fillupCalibrationStatus(mConfig.lastSelectedDisplayIndex);
    updateCalibrateIconStatus();
}

// ---- display driver and sensor ----

void qorViewer::queryDisplayDevicesList()
{
    // Without a calibrator the list is empty, which makes the dialog show its plug-in warning. The
    // kept list is replaced first and then passed on by reference, so the function called next
    // receives the member itself.
    mCalibration->mDisplayPluginNames = qorSDK ? qorSDK->displayPlugins() : std::vector<std::string>{};
    setDisplayPluginsArray(mCalibration->mDisplayPluginNames);
}

void qorViewer::querySensorDevicesList()
{
    const std::vector<std::string> names = qorSDK ? qorSDK->sensorPlugins() : std::vector<std::string>{};
    setSensorPluginsArray(names);
}

void qorViewer::setDisplayPluginsArray(const std::vector<std::string>& names)
{
    noteCalibrationUI("displayPlugins", std::to_string(names.size()));
    // A pushed list is taken only while none is kept; a query replaces the kept one.
    if (mCalibration->mDisplayPluginNames.empty()) {
        // queryDisplayDevicesList passes the member itself, so the addresses are compared to avoid
        // assigning the list to itself.
        if (&names != &mCalibration->mDisplayPluginNames)
            mCalibration->mDisplayPluginNames = names;
        // Comes before the combo is filled because it may change the remembered driver, which is
        // the name the combo is then told to choose.
        matchDisplayPluginWithDisplayName();
    }
    auto group = findGroup(kSetupGroup);
    if (!group)
        return;
    show(group->findUIObject("pluginWarning"), names.empty());
    if (auto display = combo(group, "displayPluginsCombo"))
        fillPluginCombo(display, names, mConfig.lastDisplayPlugin);
}

// The sensor list is not stored: if the dialog is not open, the names are only counted in the
// note. Both the combo and the status line are looked up anew on each call, so lists may arrive
// repeatedly while the dialog is open.
void qorViewer::setSensorPluginsArray(const std::vector<std::string>& names)
{
    noteCalibrationUI("sensorPlugins", std::to_string(names.size()));
    auto group = findGroup(kSetupGroup);
    if (auto sensor = combo(group, "sensorPluginsCombo"))
        fillPluginCombo(sensor, names, mConfig.lastSensorPlugin);
    // With no instrument there the dialog's status line says so and what to do, before
    // CONTINUE could only fail; a list that arrives later takes the line back.
    auto box = group ? group->findUIObjectRect("calibrateLabelsBox") : nullptr;
    if (auto line = box ? box->findTextField("calibrationSetupText") : nullptr) {
        // The line is cleared only if it still holds exactly this translated hint, so another
        // message written there in the meantime survives the arrival of a sensor.
        const std::string hint = tr(kNoSensorHint);
        if (names.empty())
            line->setText(hint);
        else if (line->text() == hint)
            line->setText(tr(""));
    }
}

// Judges the driver remembered in the configuration, not the one selected in the combo. The two
// agree once calibrateSelectionDisplayPluginChanged has run for the selection.
bool qorViewer::isPluginNative() const { return beginsWith(mConfig.lastDisplayPlugin, "Native"); }

void qorViewer::matchDisplayPluginWithDisplayName()
{
    // A native driver is a choice to keep, so the display's name does not override it.
    if (isPluginNative())
        return;
    const auto displays = DisplayServices::getNamedDisplays();
    const int32_t index = mConfig.lastSelectedDisplayIndex;
    // The negative test must come first: cast to size_t, -1 would become a huge number. An index
    // past the end, as after a display was unplugged, leaves the remembered driver unchanged.
    if (index < 0 || static_cast<size_t>(index) >= displays.size())
        return;
    const std::string& name = displays[static_cast<size_t>(index)].name;
    // A plug-in matches when the display's name begins with the plug-in's whole name, in the same
    // case: "Abc" matches a display called "Abc 27" but not "My Abc". The first match in list
    // order wins, so of "Abc" and "Abc 27" the one listed earlier is taken. With no match the
    // remembered driver stays.
    for (const std::string& plugin : mCalibration->mDisplayPluginNames)
        if (name.compare(0, plugin.size(), plugin) == 0) {
            mConfig.lastDisplayPlugin = plugin;
            return;
        }
}

// The combo and its label live in different objects, one on the view and one in the label box, so
// they have to be switched together here.
void qorViewer::showDisplayDriverCombo(bool shown)
{
    auto group = findGroup(kSetupGroup);
    if (!group)
        return;
    show(group->findUIObject("displayPluginsCombo"), shown);
    if (auto box = group->findUIObjectRect("calibrateLabelsBox"))
        if (auto label = box->findTextField("displayDriver"))
            label->setVisible(shown);
}

void qorViewer::nativePluginSelectedSet(bool native)
{
    auto group = findGroup(kSetupGroup);
    if (!group)
        return;
    mCalibration->mNativePluginSelected = native;
    // For a calibration with a native driver there is no sensor to pick and no run to launch, so
    // the sensor row, the options and CONTINUE go and CLOSE takes their place. In the other three
    // cases v is true and CLOSE is hidden. The last line's condition is the exact opposite of v
    // and must stay so, or the two buttons would overlap or both be missing.
    const bool v = !native || mCalibration->mCalibrateValidation;
    for (const char* id : {"sensorPluginsCombo", "showReport", "maskOver", "calibrateContinueButton1"})
        show(group->findUIObject(id), v);
    if (auto box = group->findUIObjectRect("calibrateLabelsBox"))
        if (auto label = box->findTextField("calibrationSensor"))
            label->setVisible(v);
    show(group->findUIObject("closeButton1"), native && !mCalibration->mCalibrateValidation);
}

void qorViewer::calibrateSelectionDisplayPluginChanged(int32_t /*unused*/)
{
    if (!mLayerMaster)
        return;
    auto group = findGroup(kSetupGroup);
    if (!group)
        return;
    auto display = combo(group, "displayPluginsCombo");
    auto item = display ? display->getSelectedItem() : nullptr;
    // With nothing selected, the rules do not run and the remembered driver is kept. The options
    // were built hidden, so in a new dialog they stay hidden until a first driver is chosen.
    if (item) {
        const std::string chosen = item->getText();
        noteCalibrationUI("displayPluginChosen", chosen);
        checkEnableColorNavigatorWarning(chosen);
        nativePluginSelectedSet(beginsWith(chosen, "Native"));
        // Changes the configuration in memory only; closeCalibration is what saves it from this
        // dialog.
        mConfig.lastDisplayPlugin = chosen;
    }
    setNeedsDisplay();
}

void qorViewer::checkEnableColorNavigatorWarning(const std::string& pluginName)
{
    // Worked out afresh for each driver, so switching to one without the prefix hides a warning
    // shown before. One existing path is enough, and the disk is not touched at all for other
    // drivers.
    bool wanted = false;
    if (beginsWith(pluginName, "Eizo"))
        for (const std::string& path : sColorNavigatorPaths)
            if (qorFileInfo(path).exists()) {
                wanted = true;
                break;
            }
    auto group = findGroup(kSetupGroup);
    auto box = group ? group->findUIObjectRect("calibrateLabelsBox") : nullptr;
    if (auto warning = box ? box->findImage("colorNavigatorWarning") : nullptr)
        warning->setVisible(wanted);
}

// ---- the sensor position prompt ----

void qorViewer::createSensorPositionPane()
{
    noteCalibrationUI("sensorPrompt", "");
    // The set-up dialog leaves the screen now and the layer on a later pass, which also
    // refreshes the calibration display's status.
    hideCalibrate();
    addDelayedAction("cancelCalibrate()");
    if (!mLayerMaster)
        return;
    registerTypes(*this, kSensorGroup, &createCalibrateSensorDialog);

    // Uses the remembered sensor, not the combo, because the set-up dialog holding the combo is
    // already on its way out.
    const sensorKind kind = kindOf(mConfig.lastSensorPlugin);
    const std::string a = anchor(mConfig.displays);
    // The prompt belongs to the calibrator's sensor set-up, whatever the run.
    const std::string title =
        tr("Monitor Calibration:") + " " + desktopDisplayName(mCalibration->mCalibrateStatusDisplay);
    std::string labels = "<root><VBox visible='true' x='" + a +
                         "-250' y='50%-150' width='500' height='140' shadow='off' color='rgba(0,0,0,0)'/>";
    labels += textField("", "0", 45, "100%", "center", "white", tr("Sensor Calibration"));
    labels += textField("", "0", 71, "100%", "center", "white", tr(instructionFor(kind)));
    labels += textField("", "0", 97, "100%", "center", "white", tr("When ready, click Continue"));
    labels += "</root>";
    const std::string picture = commonFolders::customCalibratorResourcesPath + "/assets/" + kSensorPicture;
    // Half of its 128 width to the left of the anchor centres the picture; it ends at 50%+96,
    // clear of the bottom bar that starts at 50%+114.
    const std::string image = "<root><VBox visible='true' x='" + a +
                              "-64' y='50%-32' width='128' height='128' shadow='off' color='rgba(0,0,0,0)'/>"
                              "<image x='0' y='0' width='128' height='128' source='" +
                              xmlEscape(picture) + "'></image></root>";
    // A missing picture is only logged, and the prompt is built all the same, since its text and
    // buttons do not depend on it.
    if (!qorFileInfo(picture).existsAsFile())
        log().printf("---ERROR: unable to locate widget image %s\n", qorFileInfo(picture).absFilePath().c_str());

    std::string document = groupStart(kSensorGroup, kSensorGroup);
    document += entry("mainBox2", "titledObject", titledFrame(a, "50%-150", 300, 12, 0, title), true);
    document += entry("labelsBox2", "rect", labels);
    // The picture accompanies only the instruction to turn the dial; the other sensors get the
    // text alone.
    if (kind == sensorKind::dial)
        document += entry("imageBox2", "rect", image);
    document += entry("calibrateLowButton2", "rect", bottomBar(a));
    document +=
        entry("calibrateContinueButton2", "rect", dialogButton(a + "+150", "continueCalibration()", tr("CONTINUE")));
    document +=
        entry("calibrateCancelButton2", "rect", dialogButton(a + "+50", "cancelCalibrateSensor()", tr("CANCEL")));
    document += "</root>";
    if (auto group = createGroup(document, true)) {
        group->setVisible(true);
        // Above the side panel, as the set-up dialog it replaces.
        group->setPropertyValue("priority", "5");
        setNeedsDisplay();
    }
}

// ---- the report pane ----

void qorViewer::createReportPane(bool selfCalibrated)
{
    noteCalibrationUI("reportPane", selfCalibrated ? "self calibrated" : "");
    // Registered under the type name, not under the id in kReportGroup; the group's document below
    // must name the same type.
    registerTypes(*this, "validationReport", &createValidationReportDialog);

    const std::string title =
        tr("Monitor Calibration:") + " " + desktopDisplayName(mCalibration->mCalibrateStatusDisplay);
    // These defaults are what the pane shows when the display has no status record: blank figures
    // and verdicts that do not claim a pass.
    bool averagePassed = false, luminancePassed = false;
    std::string averageText, deviationText, targetText;
    if (qorCalibrationStatus* status = getCalibrationStatus(mCalibration->mCalibrateStatusDisplay)) {
        if (status->mCalibratedWhite[0] == 0 && status->mCalibratedWhite[1] == 0) {
            // No calibrated white in the record: the last validation's results stand in.
            calibrationReportValues unowned;
            // Bound by reference so that makeResultsTable works on the calibrator's own values;
            // the local set stands in when there is no calibrator.
            calibrationReportValues& values = qorSDK ? qorSDK->reportValues() : unowned;
            makeResultsTable(values, false, false, selfCalibrated);
            // The results are written into the display's status record, not just shown, so whoever
            // reads the record after this sees them too.
            status->mAverageDeltaE = values.mAverageDelta;
            status->mMaximumDeltaE = values.mMaximumDelta;
            status->mCalibratedWhite[2] = values.mAchievedLuminance;
            // The target comes from the self-calibration settings when those are enabled, else
            // from the proof, else it is -1. Any target of 0 or less is reported below as
            // "Maximum".
            status->mCalibratedLuminance = mConfig.eizoSelfCalibration.enabled ? mConfig.eizoSelfCalibration.luminance
                                           : mViewerParams                     ? mViewerParams->getLuminance()
                                                                               : -1;
        }
        averageText = floatText(cut(status->mAverageDeltaE, 3));
        // The verdict uses the full value and only the text is cut, so 0.9996 reads 0.999 and
        // passes, while exactly 1 fails.
        averagePassed = status->mAverageDeltaE < 1.0f;
        const int32_t target = status->mCalibratedLuminance;
        const double measured = status->mCalibratedWhite[2];
        if (target > 0) {
            targetText = "[" + tr("Target") + "=" + std::to_string(target) + "/" + tr("Calibrated") + "=" +
                         std::to_string(static_cast<int64_t>(measured)) + "]";
            // The deviation is a percentage of the target, and the test above keeps a zero target
            // out of the division. With a target of 120 and 114 measured it is 6 * 100 / 120 = 5,
            // printed as "5% Y" and passed; 96 measured gives exactly 20 and fails.
            const double deviation = std::fabs(target - measured) * 100.0 / target;
            deviationText = floatText(cut(deviation, 2)) + "% Y";
            luminancePassed = deviation < 20;
        } else {
            // With no figure to aim at there is nothing to deviate from, so the luminance counts
            // as passed.
            targetText = "[" + tr("Target") + "=" + tr("Maximum") + "]";
            deviationText = "0% Y";
            luminancePassed = true;
        }
    }
    noteCalibrationUI("reportValues", averageText + " | " + deviationText + " | " + targetText);

    const std::string a = anchor(mConfig.displays);
    const bool native = isPluginNative();
    // A native driver's report has no grey balance row, so the luminance row moves up from 97 into
    // its place at 71. The target line follows 26 below whichever row is used.
    const int row = native ? 71 : 97;
    const auto verdict = [](bool passed) { return passed ? tr(" (Passed)") : tr(" (Failed)"); };
    const auto colour = [](bool passed) { return passed ? "green" : "red"; };
    std::string labels = "<root><VBox visible='true' x='" + a +
                         "-250' y='50%-150' width='500' height='140' shadow='off' color='rgba(0,0,0,0)'/>";
    labels += textField("", "0", 45, "100%", "center", "white", tr("Monitor Calibration Report"));
    if (!native) {
        labels += textField("", "0", 71, "50%", "right", "white", tr("Grey Balance Delta Average:"));
        labels += textField("", "260", 71, "48", "left", "white", averageText);
        labels += textField("", "310", 71, "100", "left", colour(averagePassed), verdict(averagePassed));
    }
    labels += textField("", "0", row, "50%", "right", "white", tr("White Point Luminance Delta:"));
    labels += textField("", "260", row, "48", "left", "white", deviationText);
    labels += textField("", "310", row, "100", "left", colour(luminancePassed), verdict(luminancePassed));
    labels += textField("", "260", row + 26, "200", "left", "grey", targetText);
    labels += "</root>";

    std::string document = groupStart(kReportGroup, "validationReport");
    document += entry("mainBox3", "titledObject", titledFrame(a, "50%-150", 300, 12, 0, title), true);
    document += entry("ValidatelabelsBox", "rect", labels);
    document += entry("calibrateLowButton", "rect", bottomBar(a));
    // Unlike CLOSE, this button is made without kOnce, because the pane stays open and the details
    // may be asked for again.
    document += entry(
        "showDetailsButton", "rect",
        button(a + "-240", "50%+120", "showValidationDetails()", "", 130, "labelShow", 0, tr("SHOW DETAILS"), "15"));
    document += entry("closeButton", "rect",
                      button(a + "+150", "50%+120", "hideReportPane()", kOnce, 90, "labelClose", 0, tr("CLOSE"), "15"));
    document += "</root>";
    if (auto group = createGroup(document, true)) {
        group->setVisible(true);
        group->setPropertyValue("priority", "5");
        setNeedsDisplay();
    }
}

void qorViewer::hideReportPane()
{
    log().printf("HIDE REPORT\n");
    noteCalibrationUI("hideReportPane", "");
    // The pane leaves the screen at once, but its removal is queued: this runs from the click on
    // the pane's own CLOSE button, and the group should not be taken apart during that click.
    hideGroup(kReportGroup);
    addDelayedAction("closeReportPane()");
}

void qorViewer::closeReportPane()
{
    log().printf("CLOSE REPORT\n");
    noteCalibrationUI("closeReportPane", "");
    removeGroup(kReportGroup, true);
}

void qorViewer::showValidationDetails()
{
    const std::string folder = commonFolders::getSharedSupportPath4Sure("KX Report", false);
    noteCalibrationUI("showValidationDetails", folder);
    // The viewer is minimised before the folder is opened, so that it does not cover the Finder
    // window. The report pane is not closed by this.
    minimizeViewer();
    OSXServices::openFinder(folder);
}
