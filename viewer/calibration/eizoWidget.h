// The floating "Displays Calibration" widget: one display at a time, chosen in its display
// list; self-calibration of EIZO monitors (toggles, illuminant, luminance, schedule),
// validation with a short pass/fail summary, and the per-user white-point (OMI)
// correction. Its state, its action dispatcher, its start-up through the server
// preferences, and the worker that makes the self-calibration request on closing.
#pragma once

#include "foundation/kxThreadedTask.h"
#include "foundation/logz.h"
#include "foundation/qorMutex.h"
#include "qor_overdraw/qorUIGroup.h"
#include "viewer/calibration/eizoSelfCalibration.h"
#include "viewer/core/qorViewerConfig.h"
#include "widgets/floatingWidget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class kxWidgetCalibrationThread;
class qorUIObjectButton;
class qorViewerInstance;
class uiBuilder;

class eizoWidget : public floatingWidget, public eizoWidgetControls {
public:
    // The name under which the widget opens and receives its actions.
    static constexpr const char* kWidgetName = "displays";

    explicit eizoWidget(std::shared_ptr<qorViewerInstance> instance);
    ~eizoWidget() override;

    std::shared_ptr<eizoWidget> self() { return std::static_pointer_cast<eizoWidget>(shared_from_this()); }

    // Registers the widget class for the page name "displays" (700 by 700 UI-scaled
    // pixels, title "Displays Calibration", closing label "CLOSE").
    static void registerDisplaysWidget();
    // Registers the widget and lets the proof-server client open it.
    static void installInHost();

    // ---- floating-widget slots ----
    void term() override;
    void closeWidget() override;
    void getAsyncData(bool firstQuery) override;
    void getAsyncDataReturn(const std::string& text) override;
    void buildUI() override;
    bool dispatchAction(const std::string& command, const std::vector<std::string>& args) override;
    void resizeUI(int32_t width, int32_t height) override;
    void createContextMenu(int32_t x, int32_t y) override;
    void closeContextMenu() override;
    void doUpdate() override;

    // ---- server preferences ----
    void getAsyncServerPrefsData();
    void getAsyncServerPrefsDataReturn(const std::string& reply);
    // The xmlPrefs element of a reply, up to its first closing tag (to the end when that
    // is missing); empty when the reply has no opening tag.
    static std::string extractServerPrefs(const std::string& reply);

    // ---- display choice and toggles ----
    // An entry of the display list: the display's name, a blank and its number from 1.
    void changedDisplaySelection(const std::string& entry);
    void toggleSelfCalibration();
    void toggleStartCalibrationOnClose();
    // The text field sends its text Base64-encoded.
    void luminanceTargetChanged(const std::string& encoded);
    void calibrateNow();
    void setEizoCalibrationStarted(bool started);
    bool isEizoCalibrationStarted();

    // ---- validation and its summary ----
    void validate();
    void analyzeValidationReport(float& average, float& whiteLuminance);
    void showValidationReport(bool show);
    void showValidationDetails();
    void setEnableValidateButton(bool enable);
    // Main thread: the end of a validation run (validate button and summary), handed over
    // by the validation worker.
    void validationFinished();
    // The plain validation report's lines ("key:value") with that many significant digits.
    // Replaceable for tests.
    static std::vector<std::string> (*sValidationReportLines)(int32_t precision);
    // Opens a folder in the desktop's file manager. Replaceable for tests.
    static void (*sOpenFolder)(const std::string& path);

    // The widget's UI group and one of its objects by id; null when missing.
    std::shared_ptr<qorUIGroup> group() const { return mUIGroup; }
    template <class T>
    std::shared_ptr<T> findObjectAs(const std::string& id) const;
    // The selected state of a toggle of the widget; false when it is missing.
    bool toggleState(const std::string& id) const;
    // Offers a command to the white-point wheel when the widget shows one; true when handled.
    bool offerToWhitePointWheel(const std::string& command, const std::vector<std::string>& args);

    // ---- own state; the display, self-calibration and white-point state is the controls' ----
    logz mLog{"displaysWidget"};
    // Set once the self-calibration request has been made; guarded by the widget mutex.
    bool mCalibrationStarted = false;
    qorMutex mWidgetMutex{""};
    // The last validation worker; kept until the next validation or the widget's end.
    std::shared_ptr<kxWidgetCalibrationThread> mValidationThread;

protected:
    std::shared_ptr<qorUIGroup> controlsGroup() override { return mUIGroup; }
    std::shared_ptr<qorLayerMaster> controlsLayerMaster() override { return mLayerMaster; }
    double controlsWindowWidth() override { return windowWidth(); }
};

// Makes the self-calibration request on its own thread while the widget closes.
class displayCallThread : public kxThreadedTask {
public:
    displayCallThread(std::shared_ptr<eizoWidget> widget, int32_t call);
    ~displayCallThread() override;
    // Call 0: calibrateNow on the widget; other codes do nothing. Returns 0.
    void* run() override;

private:
    std::shared_ptr<eizoWidget> mWidget;
    int32_t mCall = 0;
};

template <class T>
std::shared_ptr<T> eizoWidget::findObjectAs(const std::string& id) const
{
    if (!mUIGroup)
        return nullptr;
    return std::dynamic_pointer_cast<T>(mUIGroup->findUIObject(id));
}
