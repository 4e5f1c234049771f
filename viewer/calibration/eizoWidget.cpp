// The Displays Calibration widget: construction and registration, the action dispatcher,
// the server-preferences start-up, the display choice, the toggles, closing with the
// self-calibration request, and its context menu.
#include "viewer/calibration/eizoWidget.h"

#include "app/coreFunctions.h"
#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/OSXServices.h"
#include "foundation/utils.h"
#include "Profiling/DisplayServices.h"
#include "QOR_Display/displayParamsLookup.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiActions.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/DODizIdivaviv.h"
#include "server/qorServerPrefs.h"
#include "viewer/calibration/eizoWidgetValidation.h"
#include "widgets/whitePointWheel.h"

#include <cstdio>

namespace {

logz gDebugLog("DEBUG");

// Reports on stderr only. The caller then returns false, so the action counts as unhandled.
void missingArguments() { std::fprintf(stderr, "missing arguments\n"); }

// The commands of the widget's own table that take one argument.
bool takesArgument(const std::string& command)
{
    // A command in the table of dispatchAction that reads its argument must be listed here too.
    // Otherwise a call without arguments runs it with an empty string, and
    // changedIlluminantSelection, for one, would store an empty illuminant.
    static const char* const withArgument[] = {"getAsyncDataReturn",      "getAsyncServerPrefsDataReturn",
                                               "changedDisplaySelection", "changedIlluminantSelection",
                                               "luminanceTargetChanged",  "changedDayOfWeekSelection",
                                               "changedTimeSelection"};
    for (const char* name : withArgument)
        if (command == name)
            return true;
    return false;
}

} // namespace

eizoWidget::eizoWidget(std::shared_ptr<qorViewerInstance> instance) : floatingWidget(std::move(instance)) {}

eizoWidget::~eizoWidget() = default;

// The factory has to use make_shared: self() relies on shared_from_this, which needs an object
// already owned by a shared_ptr.
void eizoWidget::registerDisplaysWidget()
{
    floatingWidget::registerWidget(kWidgetName, [](std::shared_ptr<qorViewerInstance> instance) {
        return std::static_pointer_cast<floatingWidget>(std::make_shared<eizoWidget>(std::move(instance)));
    });
}

void eizoWidget::installInHost()
{
    registerDisplaysWidget();
    floatingWidget::installInServerClient();
}

// ---- actions ----

bool eizoWidget::dispatchAction(const std::string& command, const std::vector<std::string>& args)
{
    // These are static members shared by whatever creates a uiActions, so they are pointed at this
    // widget's layer master and resources before each dispatch.
    uiActions::mMaster = mLayerMaster;
    uiActions::mResourcePath = mResourcesPath;
    uiActions actions;

    // Closing runs the widget's own part first; the base closes the window below.
    if (command == "closeWidget")
        closeWidget();

    // The order of handlers decides who gets a command: the wheel, then the general UI actions,
    // then the table below, and last the base class. A command accepted by an earlier one does not
    // reach the later ones.
    if (offerToWhitePointWheel(command, args))
        return true;
    if (actions.dispatchAction(command, args))
        return true;

    // Checked only after the wheel and the general actions have declined, so it does not restrict
    // commands they handle. The base class is not asked either when the argument is missing.
    if (takesArgument(command) && args.empty()) {
        missingArguments();
        return false;
    }
    // Only the first argument is used by the table; further ones are ignored there.
    const std::string arg = args.empty() ? std::string() : args.front();

    if (runNamed(command,
                 {
                     {"getAsyncDataReturn", [&] { getAsyncDataReturn(Base64::decode(arg)); }},
                     // The shell hands the page's reply over Base64-encoded.
                     {"getAsyncServerPrefsDataReturn", [&] { getAsyncServerPrefsDataReturn(Base64::decode(arg)); }},
                     {"identifyDisplay",
                      [this] {
                          if (mLayerMaster)
                              mLayerMaster->showDisplayIconID(mDisplayIndex, true);
                      }},
                     {"stopIdentifyDisplay",
                      [this] {
                          if (mLayerMaster)
                              mLayerMaster->freeDisplayIconIDs();
                      }},
                     {"maximizeWidget", [this] { maximizeWidget(); }},
                     {"restoreWidget", [this] { restoreWidget(); }},
                     {"changedDisplaySelection", [&] { changedDisplaySelection(arg); }},
                     {"toggleSelfCalibration", [this] { toggleSelfCalibration(); }},
                     {"toggleStartCalibrationOnClose", [this] { toggleStartCalibrationOnClose(); }},
                     {"toggleOMI", [this] { toggleOMI(); }},
                     {"reloadCurrentProfile", [this] { reloadCurrentProfile(true); }},
                     {"changedIlluminantSelection",
                      [&] {
                          // The member is set before the call because scheduleSelfCalibration
                          // takes no arguments and works from the widget's state. The day and time
                          // entries below follow the same pattern.
                          mIlluminant = arg;
                          scheduleSelfCalibration();
                      }},
                     {"luminanceTargetChanged", [&] { luminanceTargetChanged(arg); }},
                     {"changedDayOfWeekSelection",
                      [&] {
                          mScheduleDay = arg;
                          scheduleSelfCalibration();
                      }},
                     {"changedTimeSelection",
                      [&] {
                          mScheduleTime = arg;
                          scheduleSelfCalibration();
                      }},
                     {"calibrateNow", [this] { calibrateNow(); }},
                     {"validate", [this] { validate(); }},
                     // Work a worker thread handed over (the end of a validation).
                     {calibrationMainThreadWork::kCommand, [] { calibrationMainThreadWork::runPending(); }},
                     {"editWhitePoint", [this] { showCreateWhitePoint(true); }},
                     {"showValidationDetails", [this] { showValidationDetails(); }},
                     {"cancelWP",
                      [this] {
                          // Hides the wheel and puts the edited white back to its initial L, a, b
                          // of 100, 0, 0. No tables are loaded and no target is stored here; that
                          // is left to applyWP.
                          showCreateWhitePoint(false);
                          mWhitePoint[0] = 100;
                          mWhitePoint[1] = 0;
                          mWhitePoint[2] = 0;
                      }},
                     {"applyWP", [this] { applyWP(); }},
                     {"toggleWheelUI", [this] { toggleWheelUI(); }},
                 }))
        return true;
    // closeWidget has no entry in the table, so after the widget's own part has run it arrives
    // here and the base closes the window.
    return floatingWidget::dispatchAction(command, args);
}

// ---- server preferences ----

void eizoWidget::getAsyncData(bool firstQuery)
{
    // Kept in a member because getAsyncDataReturn has no parameter for it. No request is made at
    // this point; the return slot is called directly.
    mFirstQuery = firstQuery;
    getAsyncDataReturn("");
}

void eizoWidget::getAsyncDataReturn(const std::string& /*text*/)
{
    // The first query fetches the server preferences, and their answer builds the controls. Later
    // queries only select the current display again and leave the existing controls in place.
    if (mFirstQuery)
        getAsyncServerPrefsData();
    else
        doUpdate();
}

void eizoWidget::getAsyncServerPrefsData()
{
    gWidgetName = kWidgetName;
    // The answer names this request; an answer to an earlier one is dropped.
    webServiceCall call(
        DODizIdivaviv::vi, "S_getServerPrefs",
        kxWidgetAnswerCallback("displaysWidget_getAsyncServerPrefsDataReturn", "res", mRequests.nextTag(kWidgetName)),
        "alert('Server data query has failed')", true);
    // The stored ticket, quoted, or the page's own ticket variable when none is stored.
    call.addTicketArgument("adminSecurityTicket");
    // The controls do not exist until the answer arrives as the action
    // getAsyncServerPrefsDataReturn, so code running before that must cope with a null mUIGroup.
    call.executeWebService();
}

std::string eizoWidget::extractServerPrefs(const std::string& reply)
{
    static const std::string opening = "<xmlPrefs>";
    static const std::string closing = "</xmlPrefs>";
    const size_t start = reply.find(opening);
    if (start == std::string::npos)
        return {};
    // The search starts behind the opening tag. For "a<xmlPrefs>x</xmlPrefs>b", start is 1 and end
    // is 12, so 12 + 11 - 1 = 22 characters are returned, both tags included.
    const size_t end = reply.find(closing, start + opening.size());
    if (end == std::string::npos)
        return reply.substr(start);
    return reply.substr(start, end + closing.size() - start);
}

void eizoWidget::getAsyncServerPrefsDataReturn(const std::string& reply)
{
    // The preferences are parsed before the controls are built. A reply without the opening tag
    // hands an empty string to the parser, and the window is still built and shown.
    DODizIdivaviv::serverPrefs()->parse(extractServerPrefs(reply));

    gDebugLog.printf("buildUI\n");
    buildUI();
    gDebugLog.printf("resizeUI %d,%d\n", mParams.width, mParams.height);
    // The window is placed or sized after the controls exist and made visible last, so the user
    // does not see it half built.
    if (mParams.onDisplay)
        center();
    else
        resizeUI(mParams.width, mParams.height);
    gDebugLog.printf("make visible\n");
    show(true);
}

// ---- display choice ----

void eizoWidget::changedDisplaySelection(const std::string& entry)
{
    // The last blank separates name and number, so a name may itself contain blanks: "Left Screen
    // 2" gives the name "Left Screen" and index 1. An entry without a blank is taken as a name
    // alone and selects index 0. A name with blanks but no number would lose its last word.
    const size_t blank = entry.rfind(' ');
    if (blank == std::string::npos) {
        mDisplayName = entry;
        mDisplayIndex = 0;
    } else {
        mDisplayName = entry.substr(0, blank);
        mDisplayIndex = uiUtils::string2Int(entry.substr(blank + 1)) - 1;
    }
    mCurrentDisplayIndex = mDisplayIndex;
    mDisplayID = DisplayServices::getDisplayIDFromIndex(mDisplayIndex);

    // Cleared first, so a display without an entry in the parameter table counts as not being an
    // EIZO. With an entry, the filter text must match exactly.
    mIsEizo = false;
    if (const ddcParams* params = displayParamsFindDDCParams(mDisplayName, 0, 0, false))
        mIsEizo = params->rawFilter == "Eizo *";

    if (mIsEizo) {
        // Selecting with notification queues each combo's action, so the schedule is
        // written again on a later pass with the value actually selected.
        const std::pair<const char*, const std::string*> combos[] = {
            {"illuminantsCombo", &mIlluminant}, {"dayOfWeekCombo", &mScheduleDay}, {"timeCombo", &mScheduleTime}};
        // A combo that is missing is skipped, which also covers a call made before the controls
        // are built.
        for (const auto& [id, value] : combos)
            if (auto combo = findObjectAs<qorUIObjectComboBox>(id))
                combo->selectItemByData(*value, true);
        if (auto box = findObjectAs<qorUIObjectRect>("luminanceTargetBox"))
            if (auto field = box->findTextField("luminanceTarget"))
                field->setText(uiUtils::int2String(mTargetLuminance));
    }

    // The toggle is available on EIZO displays only, and the options need the toggle to be on as
    // well. On another display both are disabled, but mSelfCalibrationEnabled keeps its value for
    // the next EIZO display chosen.
    setEnableSelfCalibrationOptions(mIsEizo && mSelfCalibrationEnabled, mIsEizo);

    // Metamerism targets are stored per user and display name. Without a stored target the
    // correction is shown as off.
    const metamerismTarget* target = mConfiguration.metamerism.find(controlsUserName(), mDisplayName);
    mOMIEnabled = target ? target->enabled : false;
    setEnableOMIOptions(mOMIEnabled);

    // Comes last because the display's name, index, identifier and EIZO flag must already describe
    // the new selection.
    if (mIsEizo && mSelfCalibrationEnabled)
        scheduleSelfCalibration();
}

// ---- toggles ----

bool eizoWidget::toggleState(const std::string& id) const
{
    auto button = findObjectAs<qorUIObjectButton>(id);
    return button ? button->selected() : false;
}

void eizoWidget::toggleSelfCalibration()
{
    // The state is read from the button instead of being inverted here, so the member cannot drift
    // away from what the user sees. A missing button reads as off.
    mSelfCalibrationEnabled = toggleState("selfCalibrationToggle");
    setEnableSelfCalibrationOptions(mSelfCalibrationEnabled, true);
    // Also called when the toggle was switched off, since the schedule carries the on or off state
    // as well.
    scheduleSelfCalibration();
}

void eizoWidget::toggleStartCalibrationOnClose() { mStartCalibrationOnClose = toggleState("startCalibrationToggle"); }

void eizoWidget::luminanceTargetChanged(const std::string& encoded)
{
    mTargetLuminance = uiUtils::string2Int(Base64::decode(encoded));
    scheduleSelfCalibration();
}

void eizoWidget::calibrateNow()
{
    // The conditions run from left to right and the first failure skips the rest: the monitor is
    // bound and put into a calibration colour mode, then the sensor is opened, then the targets
    // are written. Execution is requested only when all of that worked and both handles are set.
    // This runs on the calling thread for the calibrateNow action, and on the worker when
    // closeWidget makes the request.
    if (initSelfCalibrationMonitor(true) && initSelfCalibrationSensor() && setSelfCalibrationTargets() && mMonitor &&
        mSensor)
        eizoSdk::shared().ExecuteSelfCalibration(mMonitor);
    // Set whether or not the request succeeded: the closing widget waits for it.
    setEizoCalibrationStarted(true);
}

void eizoWidget::setEizoCalibrationStarted(bool started)
{
    // The worker sets the flag while the closing thread polls it, so both accessors take the same
    // mutex.
    qorMutexLocker hold(mWidgetMutex, false, "setEizoCalibrationStarted");
    mCalibrationStarted = started;
}

bool eizoWidget::isEizoCalibrationStarted()
{
    qorMutexLocker hold(mWidgetMutex, false, "isEizoCalibrationStarted");
    return mCalibrationStarted;
}

// ---- closing ----

void eizoWidget::closeWidget()
{
    // The counterpart of the loading in buildUI. The start-on-close choice is not copied, so a new
    // widget begins with it off.
    mConfiguration.eizoSelfCalibration.enabled = mSelfCalibrationEnabled;
    mConfiguration.eizoSelfCalibration.illuminant = mIlluminant;
    mConfiguration.eizoSelfCalibration.luminance = mTargetLuminance;
    mConfiguration.eizoSelfCalibration.scheduleDay = mScheduleDay;
    mConfiguration.eizoSelfCalibration.scheduleTime = mScheduleTime;
    mConfiguration.save(false, false);

    if (!mStartCalibrationOnClose)
        return;
    // The thread object holds a shared pointer to the widget, which keeps the widget alive while
    // the worker uses it.
    displayCallThread call(self(), 0);
    // Must be cleared before the thread starts. Cleared afterwards, it could erase a flag the
    // worker had already set, and the loop below would never end.
    setEizoCalibrationStarted(false);
    // The worker shows nothing itself: this thread is blocked below, and alerts belong to it.
    mHeldMessages.clear();
    mHoldMessages = true;
    if (!call.start()) {
        // Without its thread the request cannot be made; waiting would never end.
        mHoldMessages = false;
        mLog.printf("the self-calibration request could not be started\n");
        return;
    }
    // The window is hidden first because this thread handles nothing else until the worker has set
    // the flag.
    show(false);
    while (!isEizoCalibrationStarted())
        ApplicationServices::sleep(1000);
    ApplicationServices::sleep(10);
    mHoldMessages = false;
    // The worker sets the flag as the last step of calibrateNow, after its messages have been
    // added, so the list no longer changes here. The messages appear in the order they were held.
    for (const std::string& message : mHeldMessages)
        SystemWidgets::messageBox_Ok("Eizo", message);
    mHeldMessages.clear();
}

void eizoWidget::term()
{
    // Saves the configuration as it stands. The self-calibration members are copied into it by
    // closeWidget only, so ending the widget without closing it does not store their latest
    // values.
    mConfiguration.save(false, false);
    floatingWidget::term();
    // With the layer master closed, a validation worker waiting for the main thread gives up.
    mValidationThread.reset();
}

bool eizoWidget::offerToWhitePointWheel(const std::string& command, const std::vector<std::string>& args)
{
    // Looked up for each command because the wheel belongs to the UI group, which buildUI
    // replaces. Before the first build nothing is found and the command goes on to the other
    // handlers.
    auto wheel = findObjectAs<qorUIObjectWhitePointWheel>(qorUIObjectWhitePointWheel::kId);
    return wheel && wheel->dispatchAction(command, args);
}

void eizoWidget::resizeUI(int32_t width, int32_t height)
{
    resizeWhitePointWheel();
    floatingWidget::resizeUI(width, height);
}

// ---- refresh and context menu ----

void eizoWidget::doUpdate()
{
    // Treats the current entry as if the user had just chosen it, which refreshes the combos, the
    // enabled controls and the correction's state. Without a selected entry the display state
    // stays as it is.
    if (auto combo = findObjectAs<qorUIObjectComboBox>("displaysCombo"))
        if (auto item = combo->getSelectedItem())
            changedDisplaySelection(item->getData());
    uiBuilder::sDisableTextFieldTextures = false;
}

void eizoWidget::createContextMenu(int32_t x, int32_t y)
{
    uiContextMenuGroupParams params;
    params.id = "eizoContextMenu";
    // The group box takes its position as text, and the coordinates have their UI scaling removed
    // before they are written into it.
    params.groupBox.x = uiUtils::int2String(uiScaler::reverseScaleValue(x));
    params.groupBox.y = uiUtils::int2String(uiScaler::reverseScaleValue(y));
    params.groupBox.width = "200";
    if (auto layer = ui())
        layer->createContextMenu(params);
    makeDirty();
}

void eizoWidget::closeContextMenu()
{
    if (auto layer = ui())
        layer->destroyContextMenu();
}

// ---- the closing request's thread ----

displayCallThread::displayCallThread(std::shared_ptr<eizoWidget> widget, int32_t call)
    : mWidget(std::move(widget)), mCall(call)
{
    setId("displayCallThread");
}

// Called here and not left to the base destructor: run uses mWidget, which is destroyed as soon as
// this body ends.
displayCallThread::~displayCallThread() { finish(); }

void* displayCallThread::run()
{
    if (mCall == 0 && mWidget)
        mWidget->calibrateNow();
    return nullptr;
}
