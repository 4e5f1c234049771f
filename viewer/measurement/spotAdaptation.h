// The spot adjustment of the measurement panel: the Lab of one spot channel is adapted, a
// trial at a time, until what the screen shows (the renderer's display colour of the spot,
// or the sensor's reading of the screen) matches the Lab its name gives. The best Lab found
// is kept in a local file of adapted Lab values and stored in the company's library of
// adapted colours on the proof server; on request it then becomes the channel's colour.
#pragma once

#include "Profiling/spectral.h"
#include "Profiling/xyz.h"
#include "foundation/qorGeometry.h"
#include "qor_tile/liveLABs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qorImg;
class qorMeasPanel;
class qorViewer;
struct qorMeasurementState;

// Told every judged colour and, at the end, the adapted Lab.
using spotAdaptCallback = void (*)(void* data, const qorVector3& lab);

// The state of the one adaptation that may run at a time.
class updateSpotColorTmp {
public:
    explicit updateSpotColorTmp(bool byMeasurement);
    ~updateSpotColorTmp();

    void init(int32_t displayIndex, int32_t channelIndex, qorImg& img);
    // Judges the last trial; false while a sensor reading of it is still awaited.
    bool evaluateColorDelta(qorImg& img, qorViewer& viewer);
    void updateColorAndRefresh(float L, float a, float b, qorImg& img, qorViewer& viewer);
    void deleteSpectralTiff();

    int32_t phase = 0;
    LABCol targetLab{0, 0, 0};
    LABCol trialLab{0, 0, 0};
    LABCol bestLab{0, 0, 0};
    float bestDeltaE = 100;
    float stepL = 0, stepA = 0, stepB = 0;
    float bestLi = 0, bestAi = 0, bestBi = 0;
    float bestL2i = 0, bestA2i = 0, bestB2i = 0;
    std::string rendererKey;
    std::string spectralTiffPath;
    int32_t channelIndex = -1;
    std::string profilePath;
    int32_t renderingIntent = 0;
    std::string definitionsPath;
    std::string spotLabel;
    // The printing condition's paper, grey and black every trial's definition is expanded
    // over: made from the profile at the run's first trial, then kept for the run.
    bool backgroundsMade = false;
    SPECTRUM paper{}, grey{}, black{};
    liveLABs liveLab;
    bool evaluationPending = false;
    bool byMeasurement = false;
    bool awaitingMeasurement = false;
    // The sensor gave no reading of the last trial: the run ends at its next step.
    bool measurementFailed = false;
    spotAdaptCallback callback = nullptr;
    void* callbackData = nullptr;
};

// ---- the search, apart from the viewer ----

// One phase of the search: the offset it moves, where it starts, its step and its end.
struct spotAdaptPhase {
    float start, step, end;
};
const spotAdaptPhase& spotAdaptPhaseOf(int32_t phase);
// The offset phase p moves (0 to 5), in the state.
float& spotAdaptOffset(updateSpotColorTmp& state, int32_t phase);
// The Lab phase p writes for its current offset.
LABCol spotAdaptTrialLab(const updateSpotColorTmp& state, int32_t phase);
// The Lab the finish step writes: the target plus the six best offsets.
LABCol spotAdaptFinalLab(const updateSpotColorTmp& state);
// The progress phase p shows for its current offset (0 to 100).
int32_t spotAdaptProgress(const updateSpotColorTmp& state, int32_t phase);
// Judges a shown colour against the target in the state's phase and keeps the best.
void spotAdaptJudge(updateSpotColorTmp& state, const LABCol& shown);

// ---- the adapted-Lab file ----

// Its path for a proof-server host, below the shared support folder; folders are made.
std::string spotAdaptFilePath(const std::string& host);
// One line: label "#" L "," a "," b (each cut to hundredths) "#" the UTC time.
std::string spotAdaptFileLine(const std::string& label, const LABCol& lab, const std::string& utc);
// The file's lines with the label's line replaced by the new one (appended when there is
// none); empty lines go, every other line stays as it was.
std::vector<std::string> spotAdaptReplaceLine(const std::vector<std::string>& lines, const std::string& label,
                                              const std::string& newLine);
// The host of a profile address ("https://host/..."): empty when the rest holds no "/".
std::string spotAdaptHostOf(const std::string& profileAddress);
// The colour as the server's library takes it: name "[" L "," a "," b "]".
std::string spotAdaptColorDefinition(const std::string& name, const LABCol& lab);

// Marks a running adaptation cancelled: its next step ends it.
void spotAdaptCancelRun(qorMeasurementState& state);

// Writes a Lab into the panel's Measured or Adapted read-outs (of the open panel only).
void adjustSpotColorCallback(void* panel, const qorVector3& lab);
