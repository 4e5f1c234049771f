// What the viewer keeps for its measurement panel beyond the panel's own group: the mode,
// the sensor and the spot chosen, the verification set with the state of a run over it and
// the panel last built for it, the factors the sensor's readings are multiplied by, and the
// spot adjustment's run with the server steps that store its colour. All of it outlives a
// panel built again, so that the new panel shows the previous mode, set, sensor and spot.
// One per viewer, owned by it; only the measurement sources reach into it.
#pragma once

#include "Profiling/xyz.h"
#include "app/runtime/qorTimer.h"
#include "viewer/measurement/qorMeasPanel.h"
#include "viewer/measurement/spotAdaptation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class instrument;
class qorImg;

struct qorMeasurementState {
    // The panel's mode: 1 certification, 0 spots adjustment.
    int mCertificationSelected = 1;
    // The chosen spot channel's index in the current image's channel list; -1 none.
    int mSelectedSpotChannelIndex = -1;
    // The sensor chosen in the list (empty: none) and the driver made for it.
    std::shared_ptr<instrument> mSensor;
    std::string mSensorSelection;
    // The name last chosen in the spot list.
    std::string mSpotSelection;
    // The verification set, a run over it, and the panel last built (the only one a run
    // or an adaptation reports to).
    mediaWedgeDesc mMediaSet;
    // The factors every sensor reading is multiplied by.
    float _XF = 1.0f, _YF = 1.0f, _ZF = 1.0f;

    // ---- the spot adjustment ----
    // The next adaptation judges by the sensor's reading of the screen (else by the
    // renderer's display colour); the read-outs it fills follow it.
    bool mAdjustSpotByMeasurement = false;
    // The channel takes the adapted colour once the server steps are done.
    bool mApplySpotAfterAdaptation = false;
    // The one adaptation that may run at a time; none when none runs.
    std::unique_ptr<updateSpotColorTmp> mUpdateColorObj;
    // The server steps' stage and what they store.
    bool mAdapt_IsAddingSpotColor = false, mAdapt_DoneAddingSpotColor = false, mAdapt_ApplyingSpotColor = false;
    std::string mAdapt_sourceProfileName, mAdapt_SpotName, mAdapt_CompanyId, mAdapt_AdaptedSpotName;
    LABCol mAdapt_BestLAB{0, 0, 0};
    // When the last server step was sent; the steps go back to idle once the page has not
    // called back for sServerStepTimeoutMs.
    int64_t mServerStepSentMs = 0;
    // The timer goes first when the state goes: declared last of the fields.
    // Fires once the time-out is up, so that the steps end with no callback coming.
    std::unique_ptr<qorTimer> mServerStepTimer;

    // Whether server steps are under way.
    bool serverStepsBusy() const;
    // Back to no adaptation and idle server steps; the panel's choices stay.
    void resetSpotAdaptation();

    // The server steps' time-out bound, one for the program.
    static int64_t sServerStepTimeoutMs;
    // The monotonic clock (milliseconds) of the server steps; tests replace it.
    static std::function<int64_t()> sClock;
    // What the screen shows of the adapted channel, in Lab; unset: the image's channel colour
    // through the display's profile. Tests give their own.
    static std::function<std::optional<qorVector3>(const updateSpotColorTmp&, qorImg&)> sScreenColour;
};
