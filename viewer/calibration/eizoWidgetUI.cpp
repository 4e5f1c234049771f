// The Displays Calibration widget's controls: generated as a UI description with the
// builder and loaded into the widget's UI-objects layer as the group "eizoWidget".
#include "viewer/calibration/eizoWidget.h"

#include "app/coreFunctions.h"
#include "foundation/ApplicationServices.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/uiBuilder.h"
#include "widgets/whitePointWheel.h"

namespace {

// Used as the group's id, as the parent of its combos and to find an earlier group for
// replacement, so all three uses must agree.
constexpr const char* kGroupId = "eizoWidget";

std::string tr(const char* text) { return ApplicationServices::translate(text); }

std::vector<std::string> translated(std::initializer_list<const char*> texts)
{
    std::vector<std::string> list;
    for (const char* text : texts)
        list.push_back(tr(text));
    return list;
}

// A toggle with its label 40 pixels to its right: font 13, white, normal weight.
void addLabelledToggle(uiBuilder& builder, bool on, const std::string& id, const std::string& action,
                       const std::string& x, const std::string& y, const std::string& label)
{
    // The label gets the toggle's id with "Label" appended, so "OMIToggle" is paired with
    // "OMIToggleLabel". Both ids must be unique in the group.
    builder.addToggleButton(true, on, id, action, "", x, y, 32, 28, true, false, true, id + "Label", label, 40, 0, 13,
                            "white", false);
}

void addLabelButton(uiBuilder& builder, const std::string& id, const std::string& action, const std::string& tip,
                    const std::string& x, const std::string& y, int32_t width, const std::string& label)
{
    builder.addBasicLabelButton(true, id, action, tip, false, true, x, y, width, 23, label, 0, 0, 13, "white", false);
}

void addSummaryText(uiBuilder& builder, const std::string& id, const std::string& x, const std::string& y,
                    const std::string& width, const std::string& text, int32_t textX, const std::string& colour,
                    const std::string& align)
{
    // The texture setting is read at the time of the call, so the static flag has to be set before
    // the texts are added.
    builder.addTextField(true, id, x, y, width, "16", text, textX, 12, colour, "rgba(0%,0%,0%,0%)", align,
                         uiBuilder::sDisableTextFieldTextures);
}

// Grey combo with a white label; its items' texts are also their values.
void addCombo(uiBuilder& builder, const std::string& id, const std::string& y, const std::string& width,
              const std::string& height, const std::vector<std::string>& items, const std::string& action)
{
    // The action is a bare command name, and the chosen item's value becomes its argument. Each
    // command used here is therefore also listed in takesArgument.
    builder.addComboBox(id, kGroupId, "50", y, width, height, 20, 20, "grey", "grey", "black", "white", items, items,
                        {}, false, false, false, action, "grey", "grey", 12, 12, "white", true);
}

} // namespace

void eizoWidget::buildUI()
{
    // The configuration comes first because the toggle and the luminance field below are created
    // from these values. Building again replaces unsaved changes in the members with the stored
    // ones.
    mConfiguration.load(false, false);
    mSelfCalibrationEnabled = mConfiguration.eizoSelfCalibration.enabled;
    mIlluminant = mConfiguration.eizoSelfCalibration.illuminant;
    mTargetLuminance = mConfiguration.eizoSelfCalibration.luminance;
    mScheduleDay = mConfiguration.eizoSelfCalibration.scheduleDay;
    mScheduleTime = mConfiguration.eizoSelfCalibration.scheduleTime;

    // A static flag that also affects text fields built elsewhere, so it is set for this build
    // only and cleared again at the end.
    uiBuilder::sDisableTextFieldTextures = true;
    destroyUI();

    // The widget's panel is its whole window, its strip without the shadow the lists draw.
    uiGroupParams group = wholeWindowGroup(kGroupId, "rgba(30%,30%,30%,100%)");
    group.stripBox.shadow = false;

    uiBuilder builder;
    builder.startGroup(group);
    setNativeWindowTitle(mParams.title);

    // The id is what toggleState looks up, and the text before the parentheses is the command name
    // matched in dispatchAction. Renaming either here alone disconnects the toggle.
    addLabelledToggle(builder, mSelfCalibrationEnabled, "selfCalibrationToggle", "toggleSelfCalibration()", "50", "40",
                      tr("Self Calibration Options"));
    addLabelledToggle(builder, mStartCalibrationOnClose, "startCalibrationToggle", "toggleStartCalibrationOnClose()",
                      "50", "190", tr("Start a self calibration on close"));
    addLabelButton(builder, "validate", "validate()", tr("Validate"), "50", "230", 200, tr("VALIDATE DISPLAY"));
    // On the first build mOMIEnabled is still false. The stored target's state is applied by
    // doUpdate below, once a display is selected.
    addLabelledToggle(builder, mOMIEnabled, "OMIToggle", "toggleOMI()", "350", "40", tr("Observer Metamerism Intent"));
    addLabelButton(builder, "reloadCurrentProfile", "reloadCurrentProfile()", tr("Reload Current Profile"), "350", "80",
                   200, tr("RESET OMI"));
    addLabelButton(builder, "editWhitePoint", "editWhitePoint()", tr("Edit White Point"), "350", "120", 200,
                   tr("EDIT WHITE POINT"));

    addSummaryText(builder, "greyAverageLabel", "50", "270", "200", tr("Grey Balance Delta Average:"), 2, "white",
                   "right");
    // The numbers and verdicts given here are only initial texts, and the summary is hidden again
    // at the end of this method.
    addSummaryText(builder, "greyAverageResult", "260", "270", "50", "0.654", 0, "white", "center");
    addSummaryText(builder, "greyAverageText", "310", "270", "70", tr("(Passed)"), 0, "green", "center");
    addSummaryText(builder, "lumiDeltaLabel", "50", "290", "200", tr("White Point Luminance Delta:"), 2, "white",
                   "right");
    addSummaryText(builder, "lumAverageResult", "260", "290", "50", "0.92", 0, "white", "center");
    addSummaryText(builder, "lumiAverageText", "310", "290", "70", tr("(Failed)"), 0, "red", "center");
    // Half the icon's width is subtracted to centre it: in a window 700 wide it starts at 350 - 17
    // = 333 and ends at 367.
    builder.addBasicIconButton(true, "findValidationReport", "toolbar/but_report.png",
                               "toolbar/but_report_selected.png", "toolbar/but_report_disabled.png",
                               "showValidationDetails()", "", tr("Find Report"), false, "50%-17", "320", 34, 34, true);

    // The field's text reaches luminanceTargetChanged Base64-encoded. The id matters to
    // changedDisplaySelection, which finds this field inside the object "luminanceTargetBox" to
    // refresh its number.
    builder.addTextEditField(true, "luminanceTarget", true, 4, "50", "100", 50, 22, false,
                             uiUtils::int2String(mTargetLuminance), "1", "luminanceTargetChanged(?*)",
                             "luminanceTargetChanged(?*)", 4, 13, "black", "rgba(80%,80%,80%,100%)", "left");

    addCombo(builder, "timeCombo", "160", "200", "100",
             translated({"Midnight", "1AM", "2AM", "3AM", "4AM", "5AM", "6AM", "7AM", "8AM", "9AM", "10AM", "11AM",
                         "Noon",     "1PM", "2PM", "3PM", "4PM", "5PM", "6PM", "7PM", "8PM", "9PM", "10PM", "11PM"}),
             "changedTimeSelection");
    addCombo(builder, "dayOfWeekCombo", "130", "200", "100",
             translated({"Daily", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"}),
             "changedDayOfWeekSelection");
    // The values must include the configured illuminant, because changedDisplaySelection selects
    // the entry by its data.
    addCombo(builder, "illuminantsCombo", "70", "200", "300", illuminants(), "changedIlluminantSelection");
    // The entries must have the form that changedDisplaySelection splits, a name, a blank and a
    // number from 1. In a window 700 wide the combo runs from 50 to 650, leaving 10 before the
    // identify button at 660.
    addCombo(builder, "displaysCombo", "10", "100%-100", "300", displays(), "changedDisplaySelection");

    // The first action shows the display's number icon and the second removes it, so they have to
    // stay a pair.
    builder.addBasicIconButton(true, "identifyDisplay", "toolbar/small_but_info.png", "toolbar/small_but_info_down.png",
                               "toolbar/small_but_info_down.png", "identifyDisplay()", "stopIdentifyDisplay()",
                               "Identify Display", false, "100%-40", "10", 22, 22, true);
    // The bottom bar is 28 high and its buttons are 23 high, starting 25 above the lower edge.
    // That leaves 3 above them and 2 below.
    builder.addRect(true, "", "0", "100%-28", "100%", "28", "rgba(15%,15%,15%,100%)", "", false, 0);

    buildWhitePointWheelUI(builder);
    // In a window 700 wide this button covers 420 to 550, the cancel button 580 to 660 and the
    // closing button 310 to 390, so the three fit side by side.
    addLabelButton(builder, "applyWP", "applyWP()", tr("Apply To Display"), "100%-280", "100%-25", 130, tr("APPLY"));
    addLabelButton(builder, "cancelWP", "cancelWP()", tr("Cancel"), "100%-120", "100%-25", 80, tr("CANCEL"));
    // Without a closing label the widget gets no closing button of its own. With one, the action
    // runs eizoWidget::closeWidget before the base closes the named window.
    if (!mParams.closeButtonLabel.empty())
        addLabelButton(builder, "doneConfiguration", "closeWidget(" + mParams.name + ")", tr("Done"), "50%-40",
                       "100%-25", 80, mParams.closeButtonLabel);
    builder.finishGroup();

    if (auto layer = ui()) {
        // The wheel's type must be known to the layer before createGroup reads the description
        // that contains it.
        layer->addCreateCustomObjectElement(qorUIObjectWhitePointWheel::kType, &createWhitePointWheelObject);
        if (auto old = layer->findUIGroup(kGroupId))
            layer->destroyUIGroup(old);
        // Without a layer no group is created here. The lookups by id then find nothing, and the
        // steps below that depend on them are skipped.
        mUIGroup = layer->createGroup(builder.mDocument, true, nullptr, nullptr);
    }

    showValidationReport(false);
    // Has to follow createGroup, since it reads the selected entry from the new display combo and
    // fills the other controls from it.
    doUpdate();
    showCreateWhitePoint(false);
    uiBuilder::sDisableTextFieldTextures = false;
}
