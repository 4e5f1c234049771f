// The monitor status dialog: per display, whether it is calibrated for the open proof's
// target, with the display chooser, the identify icon, the self-calibration check and its
// ignore toggle, and the buttons that lead to calibration, validation and the desktop
// configuration. Its refresh after a display change or a toggle, the tool bar's profile
// loading and metamerism masks, and the profiles made for self-calibrated displays.
#include "Profiling/DisplayServices.h"
#include "Profiling/lcms.h"
#include "QOR_Display/ExtendedDisplayServices.h"
#include "app/runtime/qorLayerMasterCore.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/logz.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/qorViewerParams.h"
#include "viewer/calibration/calibrationDialogParts.h"
#include "viewer/calibration/eizoWidget.h"
#include "viewer/calibration/qorCalibrationDialogs.h"
#include "viewer/calibration/qorDesktopConfig.h"
#include "viewer/calibration/viewerCalibration.h"
#include "viewer/core/customElements.h"
#include "viewer/core/qorAlertDialog.h"
#include "viewer/core/qorLayoutViewDesktop.h"
#include "viewer/core/qorViewer.h"
#include "viewer/calibration/qorCalibrationState.h"

#include <string>
#include <vector>

namespace {

// Builds the monitor status dialog as one XML text put together from small description functions,
// then turns it into a user interface group under this name, by which the other methods find it
// again. The selected display and the ignore setting live in mConfig; handlers write them there
// first and then call updateCalibrationStatusUI, which derives from them what is visible and
// enabled. Status values take a separate path: calibrateStatusDisplayChanged refills them and
// passes them to the dialog. The methods at the end work on the tool bar instead and do nothing
// until its calibrate button has been built.
const char* const kGroup = "calibrateStatus";

using namespace calibrationDialogs;

logz& desktopConfigLog() { return calibrationDialogs::log(); }

// The argument is a horizontal anchor expression to which the description functions append signed
// offsets: an anchor of "50%" with "-250" would give "50%-250". It has to stay text that such an
// offset can follow.
std::string frameDescription(const std::string& a)
{
    return titledFrame(a, "50%-150", 300, 0, 10, tr("Monitor Status"));
}

// Two sets of fields share the same rows: the self-calibration fields start hidden and lie over
// the status, white point and date fields at y 71, 97 and 123. updateCalibrationStatusUI shows one
// set or the other by id, so a renamed or added field must be changed there too.
std::string labelsDescription(const std::string& a)
{
    struct Field {
        const char* id;
        int x, y, width;
        const char* colour;
        bool visible;
        std::string text;
    };
    const Field fields[] = {
        {"", 0, 45, 120, "white", true, tr("Monitor:")},
        {"selfLabel", 0, 71, 120, "white", false, tr("Current Status:")},
        {"selfText", 125, 71, 340, "green", false, tr("Self Calibrated")},
        {"selfLastCalibrated", 125, 97, 340, "green", false, ""},
        {"selfNextSchedule", 125, 123, 340, "green", false, ""},
        {"statusLabel", 0, 71, 120, "white", true, tr("Current Status:")},
        {"status", 125, 71, 340, "white", true, ""},
        {"whitePointLabel", 0, 97, 120, "white", true, tr("Project White Point:")},
        {"whitePoint", 125, 97, 340, "white", true, ""},
        {"dateLabel", 0, 123, 120, "white", true, tr("Calibration Date:")},
        {"date", 125, 123, 340, "white", true, ""},
        {"calibratedWhiteLabel", 0, 149, 120, "white", true, tr("Calibrated White:")},
        {"calibratedWhite", 125, 149, 340, "white", true, ""},
        {"averageDeltaLabel", 0, 175, 120, "white", true, tr("Average Delta:")},
        {"averageDelta", 125, 175, 340, "white", true, ""},
    };
    std::string text = "<root><VBox visible='true' x='" + a +
                       "-250' y='50%-150' width='120' height='140' shadow='off' color='rgba(0,0,0,0)'/>";
    for (const Field& f : fields) {
        text += "<textField";
        // A field without an id, such as the "Monitor:" caption, gets no id attribute; it is fixed
        // text that is never looked up.
        if (*f.id)
            text += " id='" + std::string(f.id) + "'";
        // Labels stand right-aligned before their values.
        const bool label = f.x == 0;
        // The text is escaped because it stands in a single-quoted attribute, where an apostrophe
        // in a translation would end the value early.
        text += " x='" + std::to_string(f.x) + "' y='" + std::to_string(f.y) + "' width='" + std::to_string(f.width) +
                "' height='22' fontSize='11' notexture='false' align='" + (label ? "right" : "left") + "' color='" +
                f.colour + "' visible='" + (f.visible ? "true" : "false") + "' text='" + xmlEscape(f.text) + "'/>";
    }
    return text + "</root>";
}

std::string toggleDescription(bool selected)
{
    // The builder writes the complete entry for the toggle, so openCalibrateStatus appends it
    // without wrapping it in entry(). The selected state given here is the stored setting;
    // updateCalibrationStatusUI may replace it, for instance on an unmanaged display.
    uiBuilder builder;
    builder.addToggleButton(true, selected, "ignoreSelfCalibrationToggle", "toggleIgnoreSelfCalibration()", "",
                            "50%-240", "50%+80", 32, 28, true, true, true, "label",
                            tr("Ignore Self Calibration Options"), 40, 0, 13, "white", false);
    return builder.mEntries;
}

// Press and release have separate actions, so the identification can last as long as the icon is
// held down.
std::string infoDescription(const std::string& a)
{
    // The anchor and the offset joined with an explicit sign.
    return "<root><HBox visible='true' x='" + a +
           "+185' y='50%-105' width='20' height='24' shadow='off' color='rgba(0,0,0,0)'/>"
           "<image id='info' align='absolute' x='0' y='0' width='22' height='22' source='toolbar/small_but_info.png'"
           " down='toolbar/small_but_info_down.png' disabled='toolbar/small_but_info_down.png'"
           " tooltip='monitor location' margin='0' onClick='identifySelectedDisplay()' onRelease='stopIdentify()'"
           " transferAction='false'></image></root>";
}

std::string comboDescription(const std::string& a)
{
    // The two lists run in parallel: the name is what the user sees, the display index as text is
    // what identifies the item. Two monitors with the same name therefore stay distinct, and
    // openCalibrateStatus selects by the same text, such as "1" for index 1.
    std::vector<std::string> names, data;
    for (const displayConfiguration& display : ExtendedDisplayServices::getDesktopConfiguration().displays) {
        names.push_back(display.name);
        data.push_back(std::to_string(display.index));
    }
    return qorUIObjectsLayer::makeComboBox("displaysCombo", kGroup, a + "-125", "50%-105", 300, 120, 20, 20, "grey",
                                           "grey", "black", "white", names, data, {}, false, "grey", "grey", "white",
                                           true, "displaysCombo.changedTo");
}

std::string desktopButtonDescription(const std::string& a)
{
    return qorUIObjectsLayer::makeButtonObjectXML(
        true, "desktop", "toolbar/desktop_lit.png", "toolbar/desktop_down.png", "toolbar/desktop.png",
        "openDesktopConfig()", "held()", "Configure Desktop", false, a + "-240", "50%+115", 32, 32, true, true, "desc",
        tr("Configuration"), 35, 4, 12, "white", false, false);
}

std::shared_ptr<qorUIObjectRect> labelsBox(const std::shared_ptr<qorUIGroup>& group)
{
    // A null group gives a null box, so callers can pass on the result of findGroup untested and
    // check just the box.
    return group ? group->findUIObjectRect("CalibratelabelsBox") : nullptr;
}

// The tool bar's calibrate button once it has been built.
std::shared_ptr<qorUIObjectRect> builtCalibrateButton(const std::shared_ptr<qorUIGroup>& toolbar)
{
    auto button = toolbar ? toolbar->findUIObjectRect("calibrate") : nullptr;
    // A button object can exist before its content does. Without images, text fields and
    // rectangles it counts as not built and is reported as null.
    if (!button || (button->mImages.empty() && button->textFields().empty() && button->mRects.empty()))
        return nullptr;
    return button;
}

void setFieldsVisible(const std::shared_ptr<qorUIObjectRect>& box, std::initializer_list<const char*> ids, bool on)
{
    // A null box or an unknown id is passed over, which lets updateCalibrationStatusUI call this
    // without checks of its own.
    if (!box)
        return;
    for (const char* id : ids)
        if (auto field = box->findTextField(id))
            field->setVisible(on);
}

} // namespace

// ---- the dialog ----

void qorViewer::openCalibrateStatus()
{
    noteCalibrationUI("openCalibrateStatus", "");
    if (mDesktopWindow)
        mDesktopWindow->setHideWhenDeactivated(false);
    // The creation functions are handed over before createGroup needs them.
    // calibrateStatusDisplayChanged later casts this group to qorCalibrateStatusDialog and does
    // nothing if it is of another type.
    addDialogElements(ui(), kGroup, &createCalibrateStatusDialog, {{"desktopConfig", &createDesktopConfigDialog}});
    const std::string a = anchor(mConfig.displays);
    std::string document = groupStart(kGroup, kGroup);
    document += entry("mainBox4", "titledObject", frameDescription(a), true);
    document += entry("CalibratelabelsBox", "rect", labelsDescription(a));
    document += toggleDescription(mConfig.eizoSelfCalibration.ignoreSelfCalibration);
    // The check button starts hidden; updateCalibrationStatusUI shows it when the display's model
    // supports self calibration.
    document += entry("selfCalibrationCheckButton", "rect",
                      button("50%-240", "50%+50", "checkSelfCalibrationResultInMonitor()", " visible='false'", 250,
                             "text", 2, tr("CHECK MONITOR STATUS")));
    document += entry("info", "rect", infoDescription(a));
    document += entry("displaysCombo", "comboBox", comboDescription(a));
    document += entry("calibrateStatusLowButton", "rect", bottomBar(a));
    // Calibrate, validate and cancel are disabled by their first click, so a double click does not
    // start the action twice.
    const std::string once = " disableAfterClick='true'";
    document +=
        entry("calibrateStatusCalibrateButton", "rect",
              button(a + "+50", "50%+120", "calibrateSelectedMonitor()", once, 95, "label", 0, tr("CALIBRATE")));
    document += entry("calibrateStatusValidateButton", "rect",
                      button(a + "+150", "50%+120", "validateSelectedMonitor()", once, 95, "label", 0, tr("VALIDATE")));
    document += entry("calibrateStatusCancelButton", "rect",
                      button(a + "-50", "50%+120", "cancelCalibrateStatus()", once, 95, "label", 0, tr("CANCEL")));
    document += entry("desktopConfigButton", "button", desktopButtonDescription(a));
    document += "</root>";

    auto group = createGroup(document, true);
    if (group) {
        group->setVisible(true);
        group->setPropertyValue("priority", "5");
        const bool mayCalibrate = userCanCalibrateAtThisMoment();
        if (auto calibrate = group->findUIObjectRect("calibrateStatusCalibrateButton")) {
            calibrate->setEnable(mayCalibrate);
            // The label is dimmed by hand to half brightness, in addition to disabling the button,
            // so the user can see that calibrating is not allowed now.
            const float grey = mayCalibrate ? 1.0f : 0.5f;
            if (auto label = calibrate->findTextField("label"))
                label->setTextColor({grey, grey, grey, 1});
        }
        if (auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(group->findUIObject("displaysCombo"))) {
            // The filtered list has to exist before an item can be selected in it.
            combo->buildFilteredList();
            combo->selectItemByData(std::to_string(mConfig.lastSelectedDisplayIndex), true);
        }
    }
    // This part runs on the first opening only; the flag is cleared at its end, so later openings,
    // including the one made by calibrateStatusDisplayResized, skip it.
    if (mCalibration->mCalibrateStatusFirstOpen) {
        matchDisplayPluginWithDisplayName();
        updateCalibrationStatusUI();
        mCalibration->mCalibrateStatusFirstOpen = false;
    }
    // The identify icon works from this copy of the index, which displaysComboChanged keeps in
    // step with the selection.
    mCalibration->mCalibrateStatusDisplay = mConfig.lastSelectedDisplayIndex;
    setNeedsDisplay();
}

void qorViewer::calibrateStatusDisplayChanged(int32_t displayIndex)
{
    // The status is refilled before it is fetched, so the pointer below refers to current values.
    // This happens even when the dialog is closed; the later steps need an open dialog and a
    // status for this display.
    fillupCalibrationStatus(displayIndex);
    const qorCalibrationStatus* status = getCalibrationStatus(displayIndex);
    if (!mLayerMaster || !status)
        return;
    auto dialog = std::dynamic_pointer_cast<qorCalibrateStatusDialog>(findGroup(kGroup));
    if (!dialog)
        return;
    dialog->updateStatus(*status);
    matchDisplayPluginWithDisplayName();
}

void qorViewer::displaysComboChanged(int32_t displayIndex)
{
    calibrateStatusDisplayChanged(displayIndex);
    mCalibration->mCalibrateStatusDisplay = displayIndex;
    // The index must be stored before the refresh in the next line, which takes the display from
    // mConfig and not from an argument. The status of the new display has already been refilled by
    // the first call.
    mConfig.lastSelectedDisplayIndex = displayIndex;
    updateCalibrationStatusUI();
}

void qorViewer::startIdentifySelectedDisplay()
{
    noteCalibrationUI("identifyDisplay", std::to_string(mCalibration->mCalibrateStatusDisplay));
    if (mLayerMaster)
        mLayerMaster->showDisplayIconID(mCalibration->mCalibrateStatusDisplay, true);
}

void qorViewer::stopIdentifyDisplay()
{
    noteCalibrationUI("stopIdentify", "");
    // Starting names one display, but stopping frees the icons without an index, so it does not
    // matter if the selection changed in between.
    if (mLayerMaster)
        mLayerMaster->freeDisplayIconIDs();
}

void qorViewer::hideCalibrateStatus()
{
    desktopConfigLog().printf("HIDE calibrateStatus\n");
    noteCalibrationUI("hideCalibrateStatus", "");
    // Hiding keeps the group, while cancelCalibrateStatus destroys it and also saves the
    // configuration.
    hideGroup(kGroup);
}

void qorViewer::cancelCalibrateStatus()
{
    desktopConfigLog().printf("REMOVE calibrateStatus\n");
    noteCalibrationUI("cancelCalibrateStatus", "");
    // ui() is asked for just when there is a layer master. Without a layer the method ends here
    // and the configuration is not saved.
    auto layer = mLayerMaster ? ui() : nullptr;
    if (!layer)
        return;
    if (auto group = layer->findUIGroup(kGroup)) {
        layer->destroyUIGroup(group);
        desktopConfigLog().printf("Scheduled REMOVE calibrateStatus\n");
    }
    // The save happens whether or not a group was found, and it includes the display selection and
    // the ignore setting, which the dialog changes only in memory.
    mConfig.save(false, false);
}

void qorViewer::calibrateStatusDisplayResized()
{
    auto layer = mLayerMaster ? ui() : nullptr;
    if (!layer)
        return;
    // Positions are written into the XML when the dialog is built, so a changed display layout
    // needs a rebuild: the old group is destroyed first, then a new one is opened under the same
    // name. A dialog that was not open stays closed.
    if (auto group = layer->findUIGroup(kGroup)) {
        noteCalibrationUI("calibrateStatusResized", "");
        layer->destroyUIGroup(group);
        openCalibrateStatus();
    }
    closeDesktopConfig();
}

// ---- the refresh ----

void qorViewer::updateCalibrationStatusUI()
{
    const int32_t display = mConfig.lastSelectedDisplayIndex;
    const bool unmanaged = isDisplayUnmanaged(display);
    // A search limited to position 0 is a prefix test: a plugin name starting with "Native"
    // matches, one that merely contains the word does not.
    const bool native = mConfig.lastDisplayPlugin.rfind("Native", 0) == 0;
    // The start values describe a display without self calibration, which is what holds unless the
    // check below changes them.
    bool model = false, enabled = false, ignored = true;
    checkSelfCalibrationStatus(display, model, enabled, ignored);
    // An unmanaged display is treated as if self calibration were ignored, whatever the stored
    // setting says. The setting itself is not changed.
    if (unmanaged)
        ignored = true;
    const qorCalibrationStatus* status = getCalibrationStatus(display);
    const bool calibrated = status && status->isCalibrated();
    // All three conditions are needed for self calibration to replace a calibration by profile.
    // With a supporting model, self calibration enabled and not ignored, the calibrate button
    // below is disabled; ignoring it makes the button available again if the user may calibrate.
    const bool selfStandsIn = model && enabled && !ignored;

    auto group = findGroup(kGroup);
    if (!group)
        return;
    noteCalibrationUI("calibrationStatusUI", std::string(selfStandsIn ? "self calibrated" : "by profile"));
    if (auto toggle =
            std::dynamic_pointer_cast<qorUIObjectButton>(group->findUIObject("ignoreSelfCalibrationToggle"))) {
        // The model decides whether the toggle is seen at all, the monitor's own setting whether
        // it can be used. The selected state shows the effective value, including the one forced
        // for unmanaged displays.
        toggle->setVisible(model);
        toggle->setEnable(enabled);
        toggle->setSelected(ignored);
    }
    if (auto check = group->findUIObject("selfCalibrationCheckButton")) {
        check->setVisible(model);
        check->setEnable(enabled && !ignored);
    }
    if (auto calibrate = group->findUIObject("calibrateStatusCalibrateButton"))
        calibrate->setEnable(userCanCalibrateAtThisMoment() && !selfStandsIn);
    // The button is created as CANCEL and reads CLOSE from the first refresh on; its action stays
    // the same.
    if (auto cancel = group->findUIObjectRect("calibrateStatusCancelButton"))
        if (auto label = cancel->getTextField(0))
            label->setText(tr("CLOSE"));
    auto box = labelsBox(group);
    // These two calls use opposite conditions because the fields overlap on screen; showing both
    // sets would print one text over the other.
    setFieldsVisible(box, {"selfLabel", "selfText", "selfLastCalibrated", "selfNextSchedule"}, !ignored);
    setFieldsVisible(box, {"statusLabel", "status"}, ignored);
    // The profile details need three things at once: self calibration ignored, no native plugin,
    // and a calibrated status. A calibrated display with a native plugin therefore shows the
    // status row without white point, date and delta.
    setFieldsVisible(box,
                     {"whitePointLabel", "whitePoint", "dateLabel", "date", "calibratedWhiteLabel", "calibratedWhite",
                      "averageDeltaLabel", "averageDelta"},
                     ignored && !native && calibrated);
    setNeedsDisplay();
}

void qorViewer::toggleIgnoreSelfCalibration()
{
    auto group = findGroup(kGroup);
    if (!group)
        return;
    auto toggle = std::dynamic_pointer_cast<qorUIObjectButton>(group->findUIObject("ignoreSelfCalibrationToggle"));
    // The setting is read from the toggle rather than inverted, so the two cannot drift apart. A
    // toggle that is missing counts as off.
    mConfig.eizoSelfCalibration.ignoreSelfCalibration = toggle && toggle->selected();
    noteCalibrationUI("toggleIgnoreSelfCalibration", mConfig.eizoSelfCalibration.ignoreSelfCalibration ? "on" : "off");
    // The status values are refilled before the visibility is worked out below, as that step asks
    // for the same status again.
    calibrateStatusDisplayChanged(mConfig.lastSelectedDisplayIndex);
    mCalibration->mCalibrateIconDirty = true;
    updateCalibrationStatusUI();
}

void qorViewer::checkSelfCalibrationResultInMonitor()
{
    const int32_t display = mConfig.lastSelectedDisplayIndex;
    const uint32_t id = DisplayServices::getDisplayIDFromIndex(display);
    std::string last, next;
    bool succeeded = true, noTime = false, running = false;
    {
        // A temporary widget serves just for this query. The display's index, id and name are set
        // before the result is read, and the widget is released at the end of the block, before
        // the dialog is updated.
        auto widget = std::make_shared<eizoWidget>(viewerInstance());
        widget->mDisplayIndex = display;
        widget->mDisplayID = id;
        widget->mDisplayName = DisplayServices::getDisplayNameFromID(id);
        if (!widget->getSelfCalibrationResult(last, next, succeeded, noTime, running)) {
            // No monitor answered: say so rather than show nothing.
            next = tr("Failed to read from display");
            succeeded = false;
        }
    }
    noteCalibrationUI("selfCalibrationResult", last + " | " + next);
    auto box = labelsBox(findGroup(kGroup));
    if (!box)
        return;
    // The order of the tests decides: a running calibration is orange whatever the other flags
    // say; otherwise success or the no-time flag gives green, and the rest is red. With noTime
    // true and succeeded false the text is still green.
    const char* colour = running ? "orange" : (noTime || succeeded) ? "green" : "red";
    if (auto field = box->findTextField("selfLastCalibrated")) {
        field->setText(last);
        field->setTextColor(uiColor::parseColor4(colour));
    }
    if (auto field = box->findTextField("selfNextSchedule")) {
        field->setText(next);
        field->setTextColor(uiColor::parseColor4("light grey"));
    }
    setNeedsDisplay();
}

bool qorViewer::setSelfCalibratedProfiles()
{
    static logz log("selfCalibratedProfiles", "", false);
    log.printf(" (do we have self calibrated ones?)\n");
    bool prepared = false;
    // At most the first two configured displays are looked at, and an empty list leaves the result
    // false.
    for (size_t i = 0; i < mConfig.displays.size() && i < 2; ++i) {
        const int32_t display = mConfig.displays[i];
        bool model = false, enabled = false, ignored = true;
        checkSelfCalibrationStatus(display, model, enabled, ignored);
        // The illuminant and the luminance for the profile come from the viewer parameters, so
        // without them every display is skipped, as are displays whose self calibration is
        // unsupported, disabled or ignored.
        if (!(model && enabled && !ignored) || !mViewerParams)
            continue;
        const std::string name = DisplayServices::getDisplayNameFromID(DisplayServices::getDisplayIDFromIndex(display));
        log.printf("***(prepare profile for self calibrated display:'%s')\n", name.c_str());
        gCMS.lcms_setKXLinearProfileMakeQORtag(display, mViewerParams->getIlluminant().c_str(),
                                               mViewerParams->getLuminance(), name.c_str(), "Eizo");
        noteCalibrationUI("selfCalibratedProfile", std::to_string(display));
        prepared = true;
    }
    // True means that a profile was requested for at least one display. With two displays of which
    // just the second is self calibrated, the result is true after one profile call.
    return prepared;
}

void qorViewer::enableProfileLoadingMask(bool on)
{
    noteCalibrationUI("profileLoadingMask", on ? "on" : "off");
    auto toolbar = findGroup("toolbar");
    auto button = builtCalibrateButton(toolbar);
    // builtCalibrateButton returns null for a null tool bar, so past this point the tool bar can
    // be used without a test of its own.
    if (!button)
        return;
    if (auto mask = toolbar->findUIObject("loadingProfileButton"))
        mask->setVisible(on);
    // The mask and the button work in opposition: while the mask is shown the button is disabled,
    // and hiding the mask enables it. Each call with true therefore needs a later one with false.
    button->setEnable(!on);
    toolbar->setUpdateProperties();
}

void qorViewer::enableOMIMask(bool on)
{
    auto toolbar = findGroup("toolbar");
    auto button = builtCalibrateButton(toolbar);
    if (!button)
        return;
    noteCalibrationUI("omiMask", on ? "on" : "off");
    if (auto mask = toolbar->findUIObject("OMIenabled")) {
        mask->setVisible(on);
        // This object is an indicator and stays disabled even while visible. Unlike the profile
        // loading mask, it leaves the calibrate button's own state alone.
        mask->setEnable(false);
    }
    toolbar->setUpdateProperties();
}

void qorViewer::checkEnableOMI(int32_t displayIndex, bool apply)
{
    // Targets are looked up by user name together with the display name without its brand, so a
    // name that still carries the brand would not match the stored entry. Without viewer
    // parameters the user name is empty.
    const std::string name = DisplayServices::stripDisplayNameFromBrand(
        DisplayServices::getDisplayNameFromID(DisplayServices::getDisplayIDFromIndex(displayIndex)));
    const std::string user = mViewerParams ? mViewerParams->username : std::string();
    const metamerismTarget* target = mConfig.metamerism.find(user, name);
    // A missing target and a disabled one are treated alike: the indicator is switched off and
    // nothing is applied.
    if (target && target->enabled) {
        enableOMIMask(true);
        // With apply false just the indicator follows the stored state, and the display is left as
        // it is.
        if (apply)
            target->applyToDisplay(displayIndex);
    } else {
        enableOMIMask(false);
    }
}
