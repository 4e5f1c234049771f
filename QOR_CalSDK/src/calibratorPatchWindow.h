// The measurement window as the calibrator reaches it. The window itself lives above the
// calibrator and paints on the main thread; it installs a link here while it exists. The
// calibrator only sets a colour, texts or a pending action on it and asks for a repaint;
// the window carries the action out on its next main-thread paint.
#pragma once

#include <string>

class qorPatchWindowLink {
public:
    // Pending actions, carried out and reset by the window's main-thread repaint.
    enum Action : int { kShow = 1, kShowWithOverlay = 2, kHide = 3, kDestroy = 5, kRelease = 6 };

    virtual ~qorPatchWindowLink() = default;
    // The window is created together with the measurement task (and must be activated).
    virtual bool createsPatchWithMeasurementTask() = 0;
    virtual void activate(bool on) = 0;
    // Asks for a repaint that carries out the action.
    virtual void requestAction(int action) = 0;
    virtual void setInfo(const std::string& info) = 0;
    virtual void setDetails(const std::string& details) = 0;
    // The patch colour, 0-255 per channel; the window repaints with it.
    virtual void setColor(float r, float g, float b) = 0;
    // Waits until the main thread has painted the colour last set: false when no paint
    // came in time or the wait was cancelled.
    virtual bool synchronizeUpdate() = 0;
    virtual void setStatic(bool on) = 0;
    // The sensor-placement overlay of the window's measure widget (nothing without one).
    virtual bool hasMeasureWidget() = 0;
    virtual void showSensorOverlay(bool on) = 0;
    // The window's first interface flag and its sensor-image flag.
    virtual void setInterfaceFlag(bool on) = 0;
    virtual void setShowSensorImage(bool on) = 0;
    // Lets the window handle its pending messages for the given milliseconds.
    virtual void processMessages(int milliseconds) = 0;
    // The window's progress display: texts and the patch number and count of the sequence.
    virtual bool hasProgressCallback() = 0;
    virtual void progress(const std::string& info, const std::string& details, const std::string& processTypeInfo,
                          int index, int count) = 0;
};

// The window's link while it exists, else null. Installed and removed by the window.
qorPatchWindowLink* qorPatchWindow();
void setQorPatchWindow(qorPatchWindowLink* link);

// The first patch colour of the last colour sequence created, 0-255 per channel.
extern float gFirstColor[3];
