// The measurement window as the calibrator reaches it. The window itself lives above the
// calibrator and paints on the main thread; it installs a link here while it exists. The
// calibrator only sets a colour, texts or a pending action on it and asks for a repaint;
// the window carries the action out on its next main-thread paint.
#pragma once

#include "foundation/qorGeometry.h"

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

    // ---- what a measuring run asks of the current window ----
    virtual bool isVisible() { return true; }
    // Ends the pause of a window that waits for a manual reading.
    virtual void clearPause() {}
    // Marks the window for a repaint without waiting for it.
    virtual void makeDirty() {}
};

// Where a new measurement window goes: its position and clip rectangles (top-down desktop
// coordinates), whether it is flipped, its scale, its sensor image and the display.
struct qorPatchPlacement {
    qorRect position, clip;
    bool flipped = false;
    double scale = 1;
    double dpi = 96;
    bool showSensorImage = false;
    std::string sensorImagePath;
    float hotSpot[2] = {0, 0};
    int displayIndex = 0;
    // A window exists and takes this placement (else an existing window keeps its own).
    bool reuse = false;
};

// The process-wide side of the measurement window, which exists also while no window
// does. The window installs these; empty ones do nothing (or answer false).
struct qorPatchWindowHooks {
    // The window is to be made together with the measurement task, on the main thread.
    bool (*createsPatchWithMeasurementTask)() = nullptr;
    void (*createOnMainThread)() = nullptr;
    // Makes the window (or reuses the current one) with the placement.
    bool (*create)(const qorPatchPlacement& placement) = nullptr;
    // While set, the window ignores clicks (the monitor is being connected).
    void (*setIgnoreActions)(bool on) = nullptr;
    // The window is going away: measuring steps stop.
    void (*setDestroying)(bool on) = nullptr;
    bool (*destroying)() = nullptr;
    // The window's access lock, held while a run is torn down.
    void (*lockAccess)() = nullptr;
    void (*releaseAccess)() = nullptr;
};
qorPatchWindowHooks& patchWindowHooks();

// The window's link while it exists, else null. Installed and removed by the window.
qorPatchWindowLink* qorPatchWindow();
void setQorPatchWindow(qorPatchWindowLink* link);

// A patch colour shown for measuring that never reached the screen: noted by whoever shows
// the device layer's patches, taken (and cleared) by the calibrator's measuring step,
// which then fails rather than measure the previous colour.
void notePatchNotPainted();
bool takePatchNotPainted();
