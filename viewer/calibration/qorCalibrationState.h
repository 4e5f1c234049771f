// What the viewer keeps for display calibration: the monitor status dialog, the displays'
// status records and the calibrate button, the calibration worker and the status it shares
// with the main thread, the set-up dialog's plug-ins, the viewing booth and the proof
// white-point switch. One per viewer, owned by it; only calibration code and the few viewer
// steps that hand work to calibration reach into it.
#pragma once

#include "foundation/qorMutex.h"
#include "viewer/core/qorCalibrationStatus.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class kxViewerCalibrationThread;

// Status shared with the calibration thread; its mutex guards the text and both flags.
struct calibrationSynch {
    std::string mProcessStatus;
    bool mRequestPending = false; // the worker asked the calibrator and has not stored the answer yet
    bool mStatusReady = false;    // a new text is stored and not yet consumed
    qorMutex mMutex{""};
};

struct qorCalibrationState {
    // The display the status dialog shows.
    int32_t mCalibrateStatusDisplay = 0;
    // The calibrate dialog was opened for a validation.
    bool mCalibrateValidation = false;
    // The status dialog has not been opened yet in this viewer.
    bool mCalibrateStatusFirstOpen = true;
    // One status record per display index. The map owns its records: one goes with its entry.
    std::map<int32_t, std::unique_ptr<qorCalibrationStatus>> mCalibrationStatuses;
    // The calibrate button is drawn again at the next paint.
    bool mCalibrateIconDirty = false;
    // The viewing booth: its model, the offset last set, whether it answered and whether a
    // selection is on its way.
    std::string mViewboothName;
    int32_t mViewboothOffset = -1000;
    bool mViewboothConnected = false;
    bool mViewboothSelecting = false;
    // The set-up dialog's display driver is a native one.
    bool mNativePluginSelected = false;
    // The calibration worker's status, read and written under its mutex.
    calibrationSynch mCalibrationSynch;
    // The calibration plug-in's version as the page reports it.
    std::string mCalibrationPluginVersion;
    // The calibrator's display plug-ins, as its list last came.
    std::vector<std::string> mDisplayPluginNames;
    // A calibration follows once the proof white point has been switched; and whether the
    // switched white point is the one in use.
    bool mCalibrateAfterWhitePointSwitch = false;
    bool mProofWhitePointSwitched = false;
    // Whether the page's calibration updates are on (the host sets it).
    bool mUpdateCalibration = false;
    // The last calibration worker started from the tool bar. Last, so that it goes first:
    // a run still going stops before the status it shares goes.
    std::shared_ptr<kxViewerCalibrationThread> mCalibrationThread;
};
