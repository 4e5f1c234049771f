// The spot adjustment: the spot list of the measurement panel and its buttons, the choice
// of a spot (drawn as a flat field of its channel and shown in the measuring tile), the
// commands that start and cancel an adaptation, and the adaptation itself, one step per
// queued "updateSpotColor(i)" so that the viewer draws between the trials.
#include "viewer/measurement/spotAdaptation.h"

#include "app/qorViewerInstance.h"
#include "Profiling/DisplayServices.h"
#include "Profiling/SpFromP.h"
#include "Profiling/SpotServices.h"
#include "Profiling/deltaE.h"
#include "Profiling/spectral.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/HandyServices.h"
#include "foundation/OSXServices.h"
#include "foundation/myXmlDoc.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "qor_tile/TileRenderer.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageProvider.h"
#include "qor_viewer/QORImageViewGL.h"
#include "server/qorProofImage.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/channelNames.h"
#include "viewer/measurement/qorMeasPanel.h"
#include "viewer/measurement/qorMeasurementState.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

std::string tr(const std::string& text) { return ApplicationServices::translate(text); }

// The Lab value 100, 0, 0 doubles as the mark for "no target". spotSelectionChanged sets exactly
// these literals for the proof view, so the exact float comparison holds.
bool noTarget(const LABCol& lab) { return lab.L == 100 && lab.a == 0 && lab.b == 0; }

// The viewer whose panel a run reports to: only the open panel it was started from, the
// one its viewer built last. A panel closed or built again since is never written to; the
// pointer is only compared with the viewers' panels, never followed before it matches one.
std::shared_ptr<qorViewer> viewerWithOpenPanel(void* data)
{
    // A null pointer could equal the empty panel pointer of a viewer that has built no panel, so
    // it is turned away before the comparison.
    if (!data)
        return nullptr;
    for (const auto& instance : qorViewerInstance::instances())
        if (auto viewer = instance ? instance->KXGetViewer() : nullptr)
            if (viewer->mMeasurement->mMediaSet.mPanel.get() == data)
                return viewer;
    return nullptr;
}

// The run is over: its state goes and the panel's buttons are idle again.
void endRun(qorViewer& viewer)
{
    // This frees the adaptation state, so a reference or pointer into it is dead after the call.
    // Callers copy what they still need first.
    viewer.mMeasurement->mUpdateColorObj.reset();
    if (auto panel = viewer.getMeasPanel()) {
        panel->setEnableSpotButtons(true, false);
        panel->setEnableMeasureButtons(true, false);
    }
}

int32_t displayIndexOf(const qorImg& img)
{
    // An image with no view has no display of its own to ask for, so index 0 stands in.
    if (!img.mView)
        return 0;
    return DisplayServices::getDeviceIndexFromMonitorIndex(
        DisplayServices::getDisplayIndexFromID(img.mView->displayID()));
}

std::string proofImageLocation(const qorViewer& viewer)
{
    return viewer.mCurrentProofImage ? viewer.mCurrentProofImage->imageLocation : std::string();
}

} // namespace

// Left empty here, so evaluateColorDelta takes the image's channel colour unless a function is
// assigned.
std::function<std::optional<qorVector3>(const updateSpotColorTmp&, qorImg&)> qorMeasurementState::sScreenColour;

// ---- the search ----

const spotAdaptPhase& spotAdaptPhaseOf(int32_t phase)
{
    // The loop adds the step before each trial and stops at the end value, so neither start nor
    // end is tried. Phase 0 tries -3.5 to 3.5 (15 trials), phases 1 and 2 each -4.5 to 9.5 (29),
    // phases 3 to 5 each -1.25 to 1.25 (11): at most 106 in a run. Steps of 0.5 and 0.25 are exact
    // in binary, so the counts do not drift.
    static const spotAdaptPhase phases[6] = {{-4, 0.5f, 4},        {-5, 0.5f, 10},       {-5, 0.5f, 10},
                                             {-1.5f, 0.25f, 1.5f}, {-1.5f, 0.25f, 1.5f}, {-1.5f, 0.25f, 1.5f}};
    // Phases outside 0 to 5 are clamped to the nearest entry, which keeps the index inside the
    // table.
    return phases[phase < 0 ? 0 : phase > 5 ? 5 : phase];
}

// Returns a reference because the loop and spotAdaptJudge both move the offset through it. The
// coarse and the fine phase of one axis share a field (0 and 3 use stepL), so the offset must be
// set to the phase's start whenever a phase begins.
float& spotAdaptOffset(updateSpotColorTmp& s, int32_t phase)
{
    switch (phase) {
    case 1:
    case 4: return s.stepA;
    case 2:
    case 5: return s.stepB;
    default: return s.stepL;
    }
}

// Each phase moves one axis and holds the others at the best found so far: L, then a, then b,
// coarse first and then fine around that result. With a target L of 50, a bestLi of 1.5 and a
// stepL of -0.25, phase 3 tries L = 51.25.
LABCol spotAdaptTrialLab(const updateSpotColorTmp& s, int32_t phase)
{
    const LABCol& t = s.targetLab;
    switch (phase) {
    case 0: return {t.L + s.stepL, t.a, t.b};
    case 1: return {t.L + s.bestLi, t.a + s.stepA, t.b};
    case 2: return {t.L + s.bestLi, t.a + s.bestAi, t.b + s.stepB};
    case 3: return {t.L + s.bestLi + s.stepL, t.a + s.bestAi, t.b + s.bestBi};
    case 4: return {t.L + s.bestLi + s.bestL2i, t.a + s.bestAi + s.stepA, t.b + s.bestBi};
    default: return {t.L + s.bestLi + s.bestL2i, t.a + s.bestAi + s.bestA2i, t.b + s.bestBi + s.stepB};
    }
}

// A best offset that no trial improved is still 0 and adds nothing. When phase 5 kept a trial,
// this sum is the same colour as bestLab, since that trial was built from the same offsets.
LABCol spotAdaptFinalLab(const updateSpotColorTmp& s)
{
    const LABCol& t = s.targetLab;
    return {t.L + s.bestLi + s.bestL2i, t.a + s.bestAi + s.bestA2i, t.b + s.bestBi + s.bestB2i};
}

// The coarse phases take about a quarter of the bar each, phase 3 takes 75 to 80, and phases 4 and
// 5 take ten points each. The fraction is cut: phase 0 at stepL 0 gives 1 + 4 * 25 * 0.125 = 13.5,
// shown as 13.
int32_t spotAdaptProgress(const updateSpotColorTmp& s, int32_t phase)
{
    float value = 0;
    switch (phase) {
    case 0: value = 1 + (s.stepL + 4) * 25 * 0.125f; break;
    case 1: value = 25 + (s.stepA + 5) * 25 / 15; break;
    case 2: value = 50 + (s.stepB + 5) * 25 / 15; break;
    case 3: value = 75 + (s.stepL + 1.5f) * 5 / 3; break;
    case 4: value = 80 + (s.stepA + 1.5f) * 10 / 3; break;
    default: value = 90 + (s.stepB + 1.5f) * 10 / 3; break;
    }
    return static_cast<int32_t>(value);
}

void spotAdaptJudge(updateSpotColorTmp& s, const LABCol& shown)
{
    // Coarse phases compare only the axis they move, so an error still left in the other two
    // cannot hide the improvement. The fine phases use the full DeltaE2000, where all three axes
    // count together.
    float difference = 0;
    switch (s.phase) {
    case 0: difference = std::fabs(shown.L - s.targetLab.L); break;
    case 1: difference = std::fabs(shown.a - s.targetLab.a); break;
    case 2: difference = std::fabs(shown.b - s.targetLab.b); break;
    default: difference = DeltaE2000(shown, s.targetLab, nullptr); break;
    }
    // The comparison is strict, so of two equally good trials the earlier one stays.
    if (s.bestDeltaE > difference) {
        s.bestDeltaE = difference;
        s.bestLab = s.trialLab;
        // The array is in phase order, so the phase number picks the best offset that belongs to
        // it.
        float* best[6] = {&s.bestLi, &s.bestAi, &s.bestBi, &s.bestL2i, &s.bestA2i, &s.bestB2i};
        // With a best of 3, a difference of 6.5 in phase 0 exceeds 6 and puts stepL at its end, 4;
        // the next step makes it 4.5 and moves to phase 1. Fine phases are left out of this
        // shortcut and run their full range.
        if (s.phase >= 0 && s.phase <= 5)
            *best[s.phase] = spotAdaptOffset(s, s.phase);
    } else if (difference > 2 * s.bestDeltaE && s.phase >= 0 && s.phase <= 2) {
        // Past the best by more than twice its difference: a coarse phase has gone by it.
        spotAdaptOffset(s, s.phase) = spotAdaptPhaseOf(s.phase).end;
    }
}

// ---- one adaptation's state ----

updateSpotColorTmp::updateSpotColorTmp(bool measurement) : byMeasurement(measurement) {}

updateSpotColorTmp::~updateSpotColorTmp() = default;

void updateSpotColorTmp::init(int32_t displayIndex, int32_t channel, qorImg& img)
{
    // With no channel chosen the label stays empty, and updateSpotColor takes that as an invalid
    // target.
    if (channel == -1)
        return;
    liveLab.init(displayIndex);
    profilePath = img.mSourceProfilePath;
    // The image's own profile path serves only when the viewer's image names no source profile.
    if (profilePath.empty())
        if (QORImage* image = img.getImage())
            profilePath = image->mProfilePath;
    renderingIntent = img.mRenderingIntent;
    if (img.mProvider)
        if (const std::string* definitions = img.mProvider->getChannelDefinitions())
            definitionsPath = *definitions;
    channelIndex = channel;
    if (TileRenderer* renderer = img.getRenderer()) {
        // The renderer names its spectral cache files with these two words of its paper.
        uint32_t first = 0, second = 0;
        std::memcpy(&first, &renderer->mPaperWhiteSpectrum[14], sizeof first);
        std::memcpy(&second, &renderer->mPaperWhiteSpectrum[22], sizeof second);
        // Two 32-bit words give at most 16 hex digits, so 24 characters hold them and the
        // terminating zero.
        char key[24];
        std::snprintf(key, sizeof key, "%x%x", first, second);
        rendererKey = key;
    }
    if (channel >= 0 && static_cast<size_t>(channel) < img.mChannelNames.size()) {
        spotLabel = ApplicationServices::correctCIELabelWrite(img.mChannelNames[static_cast<size_t>(channel)]);
        // The cache file lies in the folder of the definitions file. Without a slash there is no
        // folder to name, the path stays empty and deleteSpectralTiff does nothing.
        const size_t slash = definitionsPath.rfind('/');
        // The name is the server's: the renderer's own file naming keeps it in the folder.
        if (slash != std::string::npos)
            spectralTiffPath =
                TileRenderer::spotCacheFileName(definitionsPath.substr(0, slash), spotLabel, rendererKey);
        deleteSpectralTiff();
    }
    evaluationPending = false;
    phase = 0;
    // A start of 100 lets the first trial with a difference below it become the best.
    bestDeltaE = 100;
    // This must equal the start of phase 0 in the table; the loop sets the starts of the later
    // phases itself.
    stepL = -4;
}

void updateSpotColorTmp::deleteSpectralTiff()
{
    if (spectralTiffPath.empty())
        return;
    // The error_code overloads report a missing or locked file through the code instead of
    // throwing, so a failed removal does not stop the run.
    std::error_code error;
    if (std::filesystem::is_regular_file(spectralTiffPath, error))
        std::filesystem::remove(spectralTiffPath, error);
}

// True lets the loop take its next step: the trial was judged, none was pending, or the run is
// cancelled. On false, measurementFailed tells the two cases apart: set, the run must end; clear,
// the same trial is asked about again later.
bool updateSpotColorTmp::evaluateColorDelta(qorImg& img, qorViewer& viewer)
{
    if (phase == 7 || !evaluationPending)
        return true;
    LABCol shown{0, 0, 0};
    if (byMeasurement) {
        if (awaitingMeasurement) {
            auto panel = viewer.getMeasPanel();
            if (!panel) {
                measurementFailed = true;
                return false;
            }
            // The sensor reads what the screen shows: the trial, once a frame with it has
            // been painted.
            if (!panel->patchOnScreen())
                return false;
            // Cleared before the sensor is asked, so that a reading left from an earlier trial is
            // not taken for this one.
            panel->mHasMeasurement = false;
            panel->measureColorMeasPanel(false);
            if (!panel->mHasMeasurement) {
                measurementFailed = true;
                return false;
            }
            awaitingMeasurement = false;
            shown = panel->mMeasuredLAB;
        } else if (auto panel = viewer.getMeasPanel()) {
            shown = panel->mMeasuredLAB;
        }
    } else {
        std::optional<qorVector3> lab;
        if (qorMeasurementState::sScreenColour) {
            lab = qorMeasurementState::sScreenColour(*this, img);
        } else if (channelIndex >= 0 && static_cast<size_t>(channelIndex) < img.mChannelColors.size()) {
            // Channel colours are text values scaled by 255 for the conversion, without rounding:
            // "0.5" becomes 127.5, and a missing component counts as 0.
            const auto& colour = img.mChannelColors[static_cast<size_t>(channelIndex)];
            const auto part = [&](const char* key) {
                const auto it = colour.find(key);
                return it == colour.end() ? 0.0f : uiUtils::string2Float(it->second) * 255.0f;
            };
            lab = liveLab.rgb2lab({part("R"), part("G"), part("B")});
        }
        if (!lab) {
            // Nothing to judge the trial by: it counts as no better than the best.
            evaluationPending = false;
            return true;
        }
        shown = {lab->x, lab->y, lab->z};
    }
    // The callback gets the colour as shown, before judging, so the read-outs follow every judged
    // trial and not only the improvements.
    if (callback)
        callback(callbackData, {shown.L, shown.a, shown.b});
    spotAdaptJudge(*this, shown);
    evaluationPending = false;
    return true;
}

void updateSpotColorTmp::updateColorAndRefresh(float L, float a, float b, qorImg& img, qorViewer& viewer)
{
    // Phase 7 marks a cancelled run, which must not write another definition.
    if (phase == 7)
        return;
    std::fprintf(stderr, "updateColorAndRefresh L=%f,A=%f,B=%f\n", L, a, b);
    // The order matters: the old spectral cache file goes first, then the definition is rewritten,
    // then the rendered tiles are dropped and a redraw is asked for. A redraw from the old cache
    // or tiles would have the previous trial judged as this one.
    deleteSpectralTiff();
    trialLab = {L, a, b};
    XYZCol xyz{};
    // The definition holds a spectrum, not a Lab value, so the trial goes from Lab to XYZ and then
    // to a reflectance under D50, with the illuminant resampled to 400 to 700 in steps of 10.
    Lab2XYZ(trialLab, &xyz);
    SPECTRUM illuminant{};
    Illu2Spectral(IlluminantD50, &illuminant);
    Spectral2Spectral(&illuminant, 400, 700, 10);
    SPECTRUM reflectance{};
    XYZ2Spectral(xyz, &reflectance, illuminant, Observers, kObserver2);
    if (!definitionsPath.empty() && !spotLabel.empty()) {
        // The profile stays the same through the run: its backgrounds are made once, and
        // again only after they could not be.
        if (!backgroundsMade)
            backgroundsMade =
                SpotServices::makeSpectrums(commonFolders::getUserTmpPath("cietmp").c_str(), profilePath.c_str(),
                                            renderingIntent, paper, grey, black) == 0;
        // A failure is only logged: the trial still counts as pending and the loop carries on.
        const int16_t result =
            backgroundsMade
                ? SpotServices::updateOneSpotDefinition(spotLabel.c_str(), spotLabel.c_str(), definitionsPath.c_str(),
                                                        definitionsPath.c_str(), paper, grey, black, reflectance)
                : int16_t(kSpotErrFailed);
        if (result != 0)
            std::fprintf(stderr, "updateColorAndRefresh: the definition of %s was not rewritten (%d)\n",
                         spotLabel.c_str(), static_cast<int>(result));
    }
    img.clearImageCacheOnlyRendered(proofImageLocation(viewer));
    img.mNeedsSpotReset = true;
    img.mNeedsColors = true;
    // From here the next evaluateColorDelta has a trial to judge; without this flag it would
    // return at once and the trial would be passed over.
    evaluationPending = true;
    viewer.setNeedsDisplay();
    awaitingMeasurement = byMeasurement;
    // The number of frames painted so far is noted with the trial, so that the panel can tell a
    // later frame from one drawn before the change.
    if (byMeasurement)
        if (auto panel = viewer.getMeasPanel())
            panel->mPatchShownAtFrame = viewer.mFramesPainted;
}

// ---- the loop ----

void qorViewer::updateSpotColor(int32_t index) { updateSpotColor(index, nullptr, nullptr); }

// One call does one step and queues the next. The first call finds no state and creates it; later
// ones judge the last trial, move the offset and write a new trial. Phases 0 to 5 search, 6
// finishes and 7 is a cancelled run. Callback and data count only in the first call, since the
// queued command carries just the index and the state keeps them.
void qorViewer::updateSpotColor(int32_t index, void (*callback)(void*, const qorVector3&), void* data)
{
    qorMeasurementState& measurement = *mMeasurement;
    auto img = selectedImg();
    const auto queueNext = [&] {
        if (mLayerMaster)
            mLayerMaster->addDelayedAction("updateSpotColor(" + std::to_string(index) + ")");
    };
    if (!measurement.mUpdateColorObj) {
        // The state stays local until the target is known to be valid, so an invalid channel never
        // becomes a running adaptation.
        auto state = std::make_unique<updateSpotColorTmp>(measurement.mAdjustSpotByMeasurement);
        state->callback = callback;
        state->callbackData = data;
        if (img)
            state->init(displayIndexOf(*img), index, *img);
        float lab[3] = {0, 0, 0};
        const std::string name = ApplicationServices::correctCIELabelRead(state->spotLabel);
        // An absent image also ends here, because init was not called and the label is empty. The
        // code after this check can therefore use the image without testing it.
        if (state->spotLabel.empty() || !uiUtils::channelNameContainsLAB(name, lab)) {
            SystemWidgets::messageBox_Ok("Invalid Target", "Select a channel that contains the expected LAB values "
                                                           "in its name");
            // Nothing runs: the buttons the command switched off are idle again.
            endRun(*this);
            return;
        }
        state->targetLab = {lab[0], lab[1], lab[2]};
        img->createSpotProgress();
        img->updateSpotProgress(0, true, false);
        measurement.mUpdateColorObj = std::move(state);
        queueNext();
        return;
    }
    // This reference dies with endRun, which frees the object.
    updateSpotColorTmp& s = *measurement.mUpdateColorObj;
    if (!img) {
        // The image went away under the run: there is nothing left to adapt.
        endRun(*this);
        return;
    }
    if (!s.evaluateColorDelta(*img, *this)) {
        if (s.measurementFailed) {
            // No reading will come for this trial: the run ends rather than wait for it.
            img->endSpotProgress();
            SystemWidgets::messageBox_Ok(tr("Spot Adaptation Stopped"),
                                         tr("The sensor gave no reading of the trial colour: the spot was not "
                                            "adapted."));
            endRun(*this);
            return;
        }
        // Phase and offset stay as they are, so the next step asks about the same trial again.
        queueNext();
        return;
    }
    if (s.phase >= 0 && s.phase <= 5) {
        // Shown before the offset moves, so the bar stands for the trial just judged.
        img->updateSpotProgress(spotAdaptProgress(s, s.phase), true, true);
        float& offset = spotAdaptOffset(s, s.phase);
        const spotAdaptPhase& phase = spotAdaptPhaseOf(s.phase);
        offset += phase.step;
        // No trial is written when a phase runs out; this step only sets up the next phase, whose
        // first trial comes one step later.
        if (offset >= phase.end) {
            s.evaluationPending = false;
            ++s.phase;
            // The best difference is valid within one phase only: the next one compares another
            // axis or the full DeltaE2000, and an old small value would block its trials. The best
            // offsets are kept.
            s.bestDeltaE = 100;
            // Phase 6 has no offset to set.
            if (s.phase <= 5)
                spotAdaptOffset(s, s.phase) = spotAdaptPhaseOf(s.phase).start;
        } else {
            const LABCol trial = spotAdaptTrialLab(s, s.phase);
            s.updateColorAndRefresh(trial.L, trial.a, trial.b, *img, *this);
        }
        queueNext();
        return;
    }
    if (s.phase == 6) {
        img->updateSpotProgress(100, true, true);
        // The last trial on screen need not be the best one, so the combined best is written once
        // more and stays as the spot's definition.
        const LABCol final = spotAdaptFinalLab(s);
        s.updateColorAndRefresh(final.L, final.a, final.b, *img, *this);
        img->endSpotProgress();
        if (s.callback)
            s.callback(s.callbackData, {s.bestLab.L, s.bestLab.a, s.bestLab.b});
        // Label and Lab are copied because endRun frees the state they live in, and storing needs
        // them afterwards.
        const std::string label = s.spotLabel;
        const LABCol best = s.bestLab;
        endRun(*this);
        storeAdaptedLAB(label, img->mSourceProfileURL, best);
        return;
    }
    // A cancelled run arrives here at its next queued step and is released.
    endRun(*this);
}

// ---- the read-outs ----

void adjustSpotColorCallback(void* data, const qorVector3& lab)
{
    // The panel may have been closed since the run began, so data is not used directly; everything
    // below goes through the panel of the viewer found.
    const auto viewer = viewerWithOpenPanel(data);
    if (!viewer)
        return;
    const qorMeasurementState& state = *viewer->mMeasurement;
    qorMeasPanel* panel = state.mMediaSet.mPanel.get();
    // The prefix picks the group of fields: a sensor run fills "measuredXYZ", "measuredLAB" and
    // "measuredDeltaE", the other kind those starting with "adapted".
    const std::string prefix = state.mAdjustSpotByMeasurement ? "measured" : "adapted";
    const LABCol value{lab.x, lab.y, lab.z};
    if (auto xyzField = panel->findTextField(prefix + "XYZ")) {
        XYZCol xyz{};
        Lab2XYZ(value, &xyz);
        xyzField->setText(measXYZText(xyz));
        if (auto labField = panel->findTextField(prefix + "LAB"))
            labField->setText(measLabText(value));
    }
    auto deltaField = panel->findTextField(prefix + "DeltaE");
    if (!noTarget(panel->mTargetLAB)) {
        panel->mDeltaE = DeltaE2000(value, panel->mTargetLAB, nullptr);
        if (deltaField)
            deltaField->setText(measDeltaEText(panel->mDeltaE));
    } else if (deltaField) {
        // Without a target a difference has no meaning, so an old number is cleared.
        deltaField->setText("");
    }
}

// ---- the panel's spot list and buttons ----

std::vector<std::string> qorMeasPanel::buildSpotColorsPopup(const std::string& x, const std::string& y,
                                                            const std::shared_ptr<qorImg>& img,
                                                            const std::string& group)
{
    // The three lists run in parallel: an entry needs a text, a value and an extra at the same
    // index, so each push must be made on all three.
    std::vector<std::string> texts = {tr("None")}, values = {Base64::encode(tr("None"))}, extras = {tr("None")};
    // The loop reads names and colours by one index, so lists of unequal length give no spot
    // entries at all.
    if (img && img->mChannelNames.size() == img->mChannelColors.size()) {
        const auto profileCount = static_cast<int32_t>(img->mProfileChannelNames.size());
        for (size_t i = 0; i < img->mChannelNames.size(); ++i) {
            const std::string& name = img->mChannelNames[i];
            if (!isChannelSpot(static_cast<int32_t>(i), name, profileCount, img->mProfileChannelIndices))
                continue;
            const auto& colour = img->mChannelColors[i];
            const auto part = [&](const char* key) {
                const auto it = colour.find(key);
                const float value = it == colour.end() ? 0.0f : uiUtils::string2Float(it->second);
                // The component is cut, not rounded: "0.5" gives 127.5 and so 127 in the swatch.
                return std::to_string(static_cast<int32_t>(value * 255.0f));
            };
            texts.push_back(name);
            values.push_back(Base64::encode(name));
            extras.push_back("swatchTag:rgb(" + part("R") + "," + part("G") + "," + part("B") + ")");
        }
    }
    texts.push_back(tr("SHOW PROOF"));
    values.push_back(Base64::encode(tr("SHOW PROOF")));
    extras.push_back(tr("None"));
    uiBuilder builder;
    const std::string combo = builder.buildComboBoxObject(
        "spotColorsCombo", group, x, y, "205", "500", 20, 20, "rgb(50%,50%,50%)", "rgb(50%,50%,50%)", "black", "white",
        texts, values, extras, false, false, false, "spotColorsCombo.changedTo", "rgb(35%,35%,35%)", "rgb(25%,25%,25%)",
        12, 12, "white", true);
    // The label is escaped because it goes into a quoted XML attribute. The cancel button is built
    // hidden at the same height, 190, as the adapt-and-apply button; setEnableSpotButtons shows it
    // during a run.
    const auto button = [&](const char* visible, const char* top, const char* action, const std::string& label) {
        return "<root type='rect'><VBox " + std::string(visible) + " x='" + x + "' y='" + top + "' onClick='" + action +
               "' width='200' height='20' shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)' "
               "overHighlight='rgba(40%,40%,40%,100%)' clickHighlight='rgba(0%,0%,90%,100%)'/>"
               "<textField id='text' y='2' height='15' margin='0' width='100%' align='center' color='white' "
               "fontSize='13' text='" +
               xmlEscape(label) + "'/></root>";
    };
    return {combo, button("visible='true'", "190", "adaptColorMeasPanel(true)", tr("ADAPT SPOT AND APPLY")),
            button("visible='true'", "215", "adaptColorMeasPanel(false)", tr("ADAPT SPOT ONLY")),
            button("visible='false'", "190", "cancelAdaptColorMeasPanel()", tr("CANCEL"))};
}

void qorMeasPanel::spotSelectionChanged(const std::string& name)
{
    auto master = layerMaster();
    auto v = viewer();
    if (!master || !v)
        return;
    qorMeasurementState& state = *v->mMeasurement;
    // Stored before the buttons are set, because setEnableSpotButtons reads the selection to
    // decide whether they may be enabled.
    state.mSpotSelection = name;
    setEnableSpotButtons(true, false);
    v->setLAB_PatchRenderValue({-1, -1, -1}, {-1, -1, -1, -1}, "");
    auto img = v->selectedImg();
    if (!img || !img->getImage())
        return;
    const bool showProof = name == tr("SHOW PROOF");
    int32_t match = -1;
    const auto profileCount = static_cast<int32_t>(img->mProfileChannelNames.size());
    // The search ends at the first match, so of two spot channels with one name the earlier is
    // taken. A process channel of that name is passed over.
    for (size_t i = 0; i < img->mChannelNames.size() && !showProof && match < 0; ++i)
        if (img->mChannelNames[i] == name &&
            isChannelSpot(static_cast<int32_t>(i), name, profileCount, img->mProfileChannelIndices))
            match = static_cast<int32_t>(i);
    // A name of no channel ("None", or the empty choice of a first panel) changes nothing
    // in the drawing: the image's rendered tiles are kept.
    if (!showProof && match < 0)
        return;
    img->clearImageCacheOnlyRendered(proofImageLocation(*v));
    if (showProof) {
        state.mSelectedSpotChannelIndex = -1;
        img->setSolidChannel(-1);
        // This is the value noTarget recognises, so the difference read-out stays empty for the
        // proof view.
        mTargetLAB = {100, 0, 0};
    } else {
        state.mSelectedSpotChannelIndex = match;
        img->setSolidChannel(match);
        float lab[3] = {0, 0, 0};
        // Device values stay at -1 when the name gives none.
        float device[4] = {-1, -1, -1, -1};
        if (uiUtils::channelNameContainsLAB(name, lab, nullptr, device)) {
            mTargetLAB = {lab[0], lab[1], lab[2]};
            scheduleMeasCheck(mTargetLAB, {device[0], device[1], device[2], device[3]}, name);
        }
    }
    v->setNeedsDisplay();
}

void qorMeasPanel::setEnableSpotButtons(bool enable, bool cancelShown)
{
    const auto state = measurement();
    if (!state)
        return;
    // The two fixed entries are compared in translated form, as the list holds them. Neither they
    // nor an empty choice name a channel, so the buttons stay off whatever the caller asks for.
    const bool valid = !state->mSpotSelection.empty() && state->mSpotSelection != tr("SHOW PROOF") &&
                       state->mSpotSelection != tr("None");
    for (const char* id : {"checkButton", "adaptAndApplyButton"})
        if (auto button = findButton(id))
            button->setEnable(enable && valid);
    // Cancel is both hidden and disabled outside a run.
    if (auto cancel = findButton("cancelAdaptButton")) {
        cancel->setEnable(cancelShown && valid);
        cancel->setVisible(cancelShown && valid);
    }
}

void qorMeasPanel::adaptColorMeasPanel(bool apply)
{
    if (auto v = viewer()) {
        // The buttons are switched before the request because the first step runs inside it: an
        // invalid target ends there and endRun makes them idle again. In the reverse order they
        // would be left as if a run were going.
        setEnableSpotButtons(false, true);
        requestSpotAdaptation(*v, apply, false);
    }
}

void qorMeasPanel::measureAdaptColorMeasPanel()
{
    if (auto v = viewer()) {
        setEnableMeasureButtons(false, true);
        // A run judged by the sensor does not apply its colour to the channel, hence the false for
        // applying.
        requestSpotAdaptation(*v, false, true);
    }
}

void qorMeasPanel::requestSpotAdaptation(qorViewer& v, bool applyAfter, bool byMeasurement)
{
    // Both flags must be set before updateSpotColor, which reads the way of judging when it
    // creates the state. The panel passes itself as data, and the callback later checks that
    // pointer against the open panels.
    qorMeasurementState& state = *v.mMeasurement;
    state.mApplySpotAfterAdaptation = applyAfter;
    state.mAdjustSpotByMeasurement = byMeasurement;
    v.updateSpotColor(state.mSelectedSpotChannelIndex, &adjustSpotColorCallback, this);
}

void spotAdaptCancelRun(qorMeasurementState& state)
{
    if (!state.mUpdateColorObj)
        return;
    // The state is only marked, not freed. A step is still queued, and updateSpotColor without a
    // state would start a new adaptation; with phase 7 that step ends the run instead.
    state.mUpdateColorObj->phase = 7;
    state.mUpdateColorObj->evaluationPending = false;
    state.mUpdateColorObj->bestDeltaE = 100;
}

void qorMeasPanel::cancelAdaptColorMeasPanel()
{
    setEnableSpotButtons(true, false);
    if (const auto state = measurement()) {
        // Cleared so that a cancelled adaptation leaves no order to apply its colour.
        state->mApplySpotAfterAdaptation = false;
        spotAdaptCancelRun(*state);
    }
}
