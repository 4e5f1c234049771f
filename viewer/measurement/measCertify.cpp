// The certification and correlation runs of the measurement panel: one step per queued
// action, each showing a patch of the set in the viewer's measuring tile and measuring the
// patch the step before showed; the results, the correction factor and the spot colours of
// the shown image appended to a loaded set.
#include "viewer/measurement/qorMeasPanel.h"

#include "Profiling/deltaE.h"
#include "QOR_Instruments/instrument.h"
#include "foundation/ApplicationServices.h"
#include "foundation/OSXServices.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIObjectStrips.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_tile/liveLABs.h"
#include "qor_viewer/QORImageViewGL.h"
#include "Profiling/DisplayServices.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/channelNames.h"
#include "viewer/measurement/qorMeasurementState.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

std::string tr(const std::string& text) { return ApplicationServices::translate(text); }

// The steps travel as action texts, so their arguments must stay in step with the parameters of
// certifyMeasPanel and correlateMeasPanel: the last flag is the finish, and the user click or
// start request is false in all four.
const char* const kNextStep = "certifyMeasPanel(false, false, false)";
const char* const kFinishStep = "certifyMeasPanel(false, false, true)";
const char* const kNextCorrelation = "correlateMeasPanel(false, false)";
const char* const kFinishCorrelation = "correlateMeasPanel(false, true)";

// Spots appended to the set count as patches too, because appendSpotsToMediaset also adds to
// mDisplayRGB.
int32_t patchCount(const mediaWedgeDesc& set) { return static_cast<int32_t>(set.mDisplayRGB.size()); }

// The two buttons swap places: one is shown exactly when the other is hidden. The certification
// and the correlation both use this.
void showRunButtons(qorMeasPanel& panel, bool running)
{
    if (auto cancel = panel.findButton("cancelCertifyButton"))
        cancel->setVisible(running);
    if (auto certify = panel.findButton("certifyButton"))
        certify->setVisible(!running);
}

// A run goes on only through the action queued here. Without a layer master nothing is queued and
// no further step follows.
void queue(qorMeasPanel& panel, const std::string& action)
{
    if (auto master = panel.layerMaster())
        master->addDelayedAction(action);
}

// The mean of the readings among the first `count` entries; 0 without any.
float meanOfReadings(const std::vector<float>& values, size_t from, size_t to)
{
    // The range is half open and is cut at the end of the list. Gaps are left out of the sum and
    // of the divisor, so readings of 1, gap and 3 give 2, not 1.33.
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < to && i < values.size(); ++i)
        if (!measIsGap(values[i])) {
            sum += values[i];
            ++n;
        }
    return n == 0 ? 0.0f : static_cast<float>(sum / static_cast<double>(n));
}

} // namespace

// A gap is a NaN, which compares unequal even to itself, so a test with == would never find one.
bool measIsGap(float deltaE) { return std::isnan(deltaE); }
float measGap() { return std::numeric_limits<float>::quiet_NaN(); }

// ---- the record ----

void mediaWedgeDesc::start(bool correlation)
{
    // Step and list positions both restart at patch 0. The result lists must be emptied together,
    // since they are read by the same patch index; the loaded patches are kept.
    mCurrentIndex = 0;
    mStopped = false;
    mRunning = true;
    mExpectedXYZ.clear();
    mMeasuredXYZ.clear();
    mMeasuredDeltaE.clear();
    mCorrelating = correlation;
    // A certification leaves the flag alone, so one that follows a correlation does not ask for
    // the sensor a second time.
    if (correlation)
        mSensorPrompted = false;
}

void mediaWedgeDesc::calculateResults()
{
    // All three results start at 0 and stay there when the readings are empty or all gaps.
    mAverageDeltaE = mSpotsAverageDeltaE = mMaximumDeltaE = 0;
    const size_t m = mMeasuredDeltaE.size();
    for (const float value : mMeasuredDeltaE)
        if (!measIsGap(value) && value > mMaximumDeltaE)
            mMaximumDeltaE = value;
    // The overall mean covers the spots as well; the spots' own mean below starts at
    // mFirstSpotIndex and stays 0 when no reading lies that far.
    mAverageDeltaE = meanOfReadings(mMeasuredDeltaE, 0, m);
    const size_t firstSpot = static_cast<size_t>(std::max(mFirstSpotIndex, 0));
    if (m > firstSpot)
        mSpotsAverageDeltaE = meanOfReadings(mMeasuredDeltaE, firstSpot, m);
}

// Averages expected over measured for X, Y and Z and multiplies each mean by the factor passed in;
// w is the mean of the three products. An expected 50 against a measured 100 gives 0.5, and with a
// factor of 0.6 the result is 0.3. Without a usable reading all four values are 0 and
// averageDeltaE is left untouched, so the caller tests w.
qorVector4 mediaWedgeDesc::calculateCorrelation(const qorVector3& factors, float& averageDeltaE) const
{
    const size_t n = static_cast<size_t>(std::max(mCorrelationCount, 0));
    if (mMeasuredXYZ.size() < n || mExpectedXYZ.size() < n || n == 0)
        return {0, 0, 0, 0};
    double x = 0, y = 0, z = 0, delta = 0;
    size_t used = 0;
    for (size_t i = 0; i < n; ++i) {
        const XYZCol& measured = mMeasuredXYZ[i];
        const XYZCol& expected = mExpectedXYZ[i];
        // A failed reading, or one of nothing, says nothing about the ratio.
        if (i < mMeasuredDeltaE.size() && measIsGap(mMeasuredDeltaE[i]))
            continue;
        // Each component is a divisor below, so one zero drops the whole patch from all three
        // means.
        if (measured.X == 0 || measured.Y == 0 || measured.Z == 0)
            continue;
        x += expected.X / measured.X;
        y += expected.Y / measured.Y;
        z += expected.Z / measured.Z;
        delta += i < mMeasuredDeltaE.size() ? mMeasuredDeltaE[i] : 0.0f;
        ++used;
    }
    // The lists may be long enough and still hold nothing but gaps and zeros; the division below
    // needs at least one pair.
    if (used == 0)
        return {0, 0, 0, 0};
    const double count = static_cast<double>(used);
    const float fx = static_cast<float>(x / count) * factors.x;
    const float fy = static_cast<float>(y / count) * factors.y;
    const float fz = static_cast<float>(z / count) * factors.z;
    averageDeltaE = static_cast<float>(delta / count);
    const float overall = (fx + fy + fz) / 3.0f;
    std::fprintf(stderr, "Correlation values = (%f,%f,%f)\n", fx, fy, fz);
    std::fprintf(stderr, "Correlation = %.2f\n", overall);
    return {fx, fy, fz, overall};
}

// ---- showing a patch ----

bool qorMeasPanel::patchOnScreen() const
{
    // A negative frame number means no patch is being waited for, so the caller may go on at once.
    auto v = viewer();
    if (!v || mPatchShownAtFrame < 0)
        return true;
    // The comparison is strict because the stored number was taken when the patch was set: a patch
    // set at count 120 counts as shown from 121.
    return v->mFramesPainted > mPatchShownAtFrame;
}

// Puts the patch into the measuring tile, makes its Lab the reference of the second live read-out,
// and notes the frame count that patchOnScreen compares with.
void qorMeasPanel::scheduleMeasCheck(const LABCol& lab, const qorVector4& deviceValues, const std::string& name)
{
    auto v = viewer();
    if (!v)
        return;
    auto& readOut = v->mLiveLABs[1];
    if (readOut)
        readOut->mShowDelta = true;
    v->setLAB_PatchRenderValue({lab.L, lab.a, lab.b}, deviceValues, name);
    if (readOut) {
        // The old points go and the new reference comes under one hold of the mutex, which ends
        // with this block, before addPoint is called.
        qorMutexLocker hold(readOut->mMutex, false, "measPatch");
        readOut->clear();
        readOut->mReference[0] = lab.L;
        readOut->mReference[1] = lab.a;
        readOut->mReference[2] = lab.b;
    }
    // The point needs the display the image is on, so without a selected image that has a view the
    // read-out stays without one.
    if (auto img = v->selectedImg(); img && img->mView && readOut) {
        const int32_t display = DisplayServices::getDeviceIndexFromMonitorIndex(
            DisplayServices::getDisplayIndexFromID(img->mView->displayID()));
        readOut->addPoint({100.0f, 100.0f}, display);
    }
    // The next step measures once a frame with this patch has been painted.
    mPatchShownAtFrame = v->mFramesPainted;
    // The frame count is stored before this request, so the repaint it leads to counts as a later
    // frame.
    v->setNeedsDisplay();
}

void qorMeasPanel::scheduleNextMeasCheck()
{
    const auto state = measurement();
    if (!state)
        return;
    const mediaWedgeDesc& set = state->mMediaSet;
    const size_t i = static_cast<size_t>(set.mCurrentIndex);
    // The index must fit all three lists read below. Outside them the tile keeps the patch it has.
    if (set.mCurrentIndex < 0 || i >= set.mReferenceLab.size() || i >= set.mDeviceValues.size() ||
        i >= set.mPatchNames.size())
        return;
    scheduleMeasCheck(set.mReferenceLab[i], set.mDeviceValues[i], set.mPatchNames[i]);
}

void qorMeasPanel::selectNextColorInMediaSet(int32_t index, bool secondCursor)
{
    // The cursor moves even when no run is active; a missing strip does not keep the patch from
    // being shown.
    if (auto strip = std::dynamic_pointer_cast<qorUIObjectColorStrip>(findUIObject("mediaSetStrip"))) {
        strip->mCursorIndex = static_cast<uint32_t>(std::max(index, 0));
        strip->mUseSecondCursor = secondCursor;
    }
    // The patch shown is the one at mCurrentIndex, not at the index passed in, so the run methods
    // call this before they advance mCurrentIndex. A stopped set just gets its cursor moved.
    const auto state = measurement();
    if (state && !state->mMediaSet.mStopped && state->mMediaSet.mRunning)
        scheduleNextMeasCheck();
}

void qorMeasPanel::setSpecialOpacity2Strip(int32_t first, int32_t opacity)
{
    auto strip = std::dynamic_pointer_cast<qorUIObjectColorStrip>(findUIObject("mediaSetStrip"));
    if (!strip)
        return;
    // Swatches before the first index are untouched. The correlation dims those it does not use to
    // 32, and the next certification sets the same ones back to 255.
    for (size_t i = static_cast<size_t>(std::max(first, 0)); i < strip->mSwatches.size(); ++i)
        if (strip->mSwatches[i])
            strip->mSwatches[i]->setOpacity(opacity);
}

// ---- one reading of a run ----

void qorMeasPanel::collectLastMeasCert()
{
    auto v = viewer();
    if (!v)
        return;
    auto& readOut = v->mLiveLABs[1];
    LABCol lab{0, 0, 0};
    // Without a read-out the Lab stays 0, 0, 0 and is still converted and stored, so this list
    // grows by one at each measured step.
    if (readOut) {
        setLiveLAB(readOut->labInfo(0));
        const qorVector3 read = readOut->lab(0);
        lab = {read.x, read.y, read.z};
    }
    XYZCol xyz{0, 0, 0};
    Lab2XYZ(lab, &xyz);
    v->mMeasurement->mMediaSet.mExpectedXYZ.push_back(xyz);
}

namespace {

// Measures the patch shown by the step before. A failed reading leaves a gap in its place,
// so the readings stay on their patches.
void measureShownPatch(qorMeasPanel& panel, mediaWedgeDesc& set)
{
    // A measurement counts as done only if it returned true and also added a reading; the old size
    // shows whether it did.
    const size_t before = set.mMeasuredDeltaE.size();
    // mCurrentIndex already points past the patch on screen: at index 3 patch 2 is measured. If
    // two readings exist and this one fails, one gap brings the list to three.
    const size_t patch = static_cast<size_t>(std::max(set.mCurrentIndex - 1, 0));
    if (!panel.measureColorMeas() || set.mMeasuredDeltaE.size() == before) {
        while (set.mMeasuredDeltaE.size() < patch + 1) {
            set.mMeasuredXYZ.push_back({0, 0, 0});
            set.mMeasuredDeltaE.push_back(measGap());
        }
    }
    // Called after a failed reading too, so that the expected values keep the same positions as
    // the readings and their gaps.
    panel.collectLastMeasCert();
}

void promptForSensor(const qorMeasurementState& state, bool correlation)
{
    // No sensor at all counts as one placed by hand. The title "Preparing Sensor" is left for an
    // automatic sensor in a certification.
    const bool automatic = state.mSensor && state.mSensor->isAutomatic();
    const std::string title = correlation || !automatic ? "Position Sensor" : "Preparing Sensor";
    SystemWidgets::messageBox_Ok(tr(title),
                                 automatic ? tr("Click Ok to Continue") : tr("Place sensor on the measuring tile"));
}

} // namespace

// ---- the certification run ----

void qorMeasPanel::certifyMeasPanel(bool /*unused*/, bool userClick, bool finish)
{
    // Each pass measures the patch shown before, shows the next one and queues its successor. With
    // three patches, the first pass shows patch 0, the second measures 0 and shows 1, the third
    // measures 1 and shows 2, and the finishing pass measures 2.
    const auto state = measurement();
    if (!state)
        return;
    mediaWedgeDesc& set = state->mMediaSet;
    if (userClick)
        setEnableMeasureButtons(false, false);
    if (finish) {
        if (!patchOnScreen()) {
            queue(*this, kFinishStep);
            return;
        }
        // The last patch must be measured before stopCertify, which sets the index back to 0 and
        // puts the first patch in the tile. The readings survive the stop, so the results can be
        // worked out after it and before the report is written.
        measureShownPatch(*this, set);
        stopCertify();
        set.calculateResults();
        if (auto v = viewer())
            v->createCertificationReportPane();
        set.writeReport();
        return;
    }
    // A step still queued when the run was stopped ends here. A user click goes past this test,
    // because it is what starts a stopped set again.
    if (!userClick && (set.mStopped || set.mCurrentIndex >= patchCount(set))) {
        stopCertify();
        return;
    }
    // The starting pass has no earlier patch on screen, so it measures nothing and goes straight
    // on to show patch 0.
    if (set.mStopped || !set.mRunning) {
        set.start(false);
        setSpecialOpacity2Strip(set.mCorrelationPatches, 255);
        showRunButtons(*this, true);
    } else {
        if (!patchOnScreen()) {
            // The patch has not reached the screen yet: this step runs again on a later pass.
            queue(*this, kNextStep);
            return;
        }
        // Asked once, just before the first reading. It comes after the frame check, so passes
        // that merely wait for the paint do not ask.
        if (!set.mSensorPrompted && set.mCurrentIndex == 1)
            promptForSensor(*state, false);
        measureShownPatch(*this, set);
    }
    // Patches 0 to 3 have been measured by now. Readings of 2.0, 1.5, a gap and 2.2 average 1.9,
    // above 1.75, so the user is asked; four gaps average 0 and pass. A set of four patches or
    // fewer finishes without coming here.
    if (set.mCurrentIndex == 4) {
        // Only the readings that exist count.
        if (meanOfReadings(set.mMeasuredDeltaE, 0, 4) > 1.75f &&
            !SystemWidgets::messageBox_YesNo(tr("Calibration Warning"),
                                             tr("It looks like the display might not be properly calibrated or the "
                                                "source profile is not a good match for the selected set.\nProceed "
                                                "anyway ?"))) {
            // Declining ends the run with no next step queued, and neither results nor a report
            // are made.
            stopCertify();
            set.mStopped = true;
            set.mRunning = false;
            set.mCorrelating = false;
            return;
        }
    }
    selectNextColorInMediaSet(set.mCurrentIndex, false);
    ++set.mCurrentIndex;
    // Once the last patch is shown the index equals the patch count, and the finishing pass is
    // queued to measure it.
    queue(*this, set.mStopped || set.mCurrentIndex >= patchCount(set) ? kFinishStep : kNextStep);
}

void qorMeasPanel::stopCertify()
{
    const auto state = measurement();
    if (!state)
        return;
    mediaWedgeDesc& set = state->mMediaSet;
    showRunButtons(*this, false);
    setEnableMeasureButtons(true, false);
    if (auto patch = findUIObject("mediaSetPatch"))
        removeObjectRef(patch);
    // The flags are cleared before the strip's cursor is moved, so that selectNextColorInMediaSet
    // does not schedule a patch of its own.
    set.mStopped = true;
    set.mRunning = false;
    set.mCorrelating = false;
    selectNextColorInMediaSet(0, true);
    // The index goes back first, because scheduleNextMeasCheck reads it: the tile then shows the
    // set's first patch.
    set.mCurrentIndex = 0;
    scheduleNextMeasCheck();
    // An automatic sensor is closed whenever the run ends, be it finished, declined or stopped
    // early; one placed by hand stays open.
    if (!state->mSensorSelection.empty() && state->mSensor && state->mSensor->isAutomatic())
        state->mSensor->close();
}

// ---- the correlation run ----

void qorMeasPanel::correlateMeasPanel(bool startRequest, bool finish)
{
    // Works in passes like certifyMeasPanel, but over the first mCorrelationCount patches, and its
    // finishing pass goes on to start a certification.
    const auto state = measurement();
    if (!state)
        return;
    mediaWedgeDesc& set = state->mMediaSet;
    if (finish) {
        if (!patchOnScreen()) {
            queue(*this, kFinishCorrelation);
            return;
        }
        measureShownPatch(*this, set);
        stopCorrelate();
        float average = 0;
        const qorVector4 factors = set.calculateCorrelation({state->_XF, state->_YF, state->_ZF}, average);
        // Success shows in w, since calculateCorrelation returns zeros when it has no usable pair.
        // The overall factor is then used for all three axes.
        if (factors.w > 0) {
            state->_XF = state->_YF = state->_ZF = factors.w;
            if (auto v = viewer()) {
                float stored = (state->_XF + state->_YF) / 2;
                // This limit applies to the stored value alone: a factor of 0.15 stays in force
                // now, while 0.6 is what the configuration keeps.
                if (stored < 0.2f)
                    stored = 0.6f;
                v->mConfig.lastCorrelationFactor = stored;
                v->mConfig.save(false, false);
            }
        } else {
            // Too few readings give no factor: the factors in force stay and nothing is stored.
            SystemWidgets::messageBox_Ok(tr("Correlation"), tr("The correlation needs a set of more than " +
                                                               std::to_string(set.mCorrelationPatches) + " patches."));
        }
        set.mRunning = false;
        // Passed as a user click, this starts a certification whether or not a factor was found.
        // Its start clears the readings, so the correlation must have been calculated by then.
        certifyMeasPanel(false, true, false);
        return;
    }
    // Ends a pass left over after a stop. A start request goes past it even with a count of 0:
    // patch 0 is shown, the finishing pass follows, and the user is told the set is too small.
    if (!startRequest && (set.mStopped || !set.mCorrelating || set.mCurrentIndex >= set.mCorrelationCount)) {
        stopCorrelate();
        return;
    }
    if (set.mStopped || !set.mRunning) {
        setSpecialOpacity2Strip(set.mCorrelationPatches, 32);
        float factor = 1.0f;
        if (auto v = viewer()) {
            factor = v->mConfig.lastCorrelationFactor;
            // A stored factor of 0 or above 1 is replaced by 0.6; without a viewer the factor
            // stays 1.
            if (factor == 0 || factor > 1)
                factor = 0.6f;
        }
        state->_XF = state->_YF = state->_ZF = factor;
        set.start(true);
        showRunButtons(*this, true);
    } else {
        if (!patchOnScreen()) {
            queue(*this, kNextCorrelation);
            return;
        }
        if (set.mCurrentIndex == 1) {
            // The sensor is asked for at the first reading in any case, and the flag then spares
            // the certification that follows.
            promptForSensor(*state, true);
            set.mSensorPrompted = true;
        }
        measureShownPatch(*this, set);
    }
    selectNextColorInMediaSet(set.mCurrentIndex, true);
    ++set.mCurrentIndex;
    queue(*this, !set.mStopped && set.mCorrelating && set.mCurrentIndex < set.mCorrelationCount ? kNextCorrelation
                                                                                                : kFinishCorrelation);
}

void qorMeasPanel::stopCorrelate()
{
    showRunButtons(*this, false);
    if (auto patch = findUIObject("mediaSetPatch"))
        removeObjectRef(patch);
    // Nothing is waited for any longer, so patchOnScreen answers true until another patch is
    // scheduled.
    mPatchShownAtFrame = -1;
    auto v = viewer();
    if (!v)
        return;
    mediaWedgeDesc& set = v->mMeasurement->mMediaSet;
    // The index is not reset here, unlike in stopCertify; the next start does that.
    set.mStopped = true;
    set.mRunning = false;
    set.mCorrelating = false;
    v->setLAB_PatchRenderValue({-1, -1, -1}, {-1, -1, -1, -1}, "");
}

// ---- the shown image's spot colours ----

void qorMeasPanel::appendSpotsToMediaset()
{
    auto v = viewer();
    auto img = v ? v->selectedImg() : nullptr;
    if (!img)
        return;
    mediaWedgeDesc& set = v->mMeasurement->mMediaSet;
    // Taken before anything is appended, so the spots begin right after the patches already there.
    // If none qualifies it equals the list size, which means no spots.
    set.mFirstSpotIndex = static_cast<int32_t>(set.mReferenceLab.size());
    const auto& names = img->mChannelNames;
    const auto& colours = img->mChannelColors;
    // Names and colours are read by the same index below, so lists of different length are not
    // used at all.
    if (names.empty() || names.size() != colours.size())
        return;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!isChannelSpot(static_cast<int32_t>(i), names[i], static_cast<int32_t>(img->mProfileChannelNames.size()),
                           img->mProfileChannelIndices))
            continue;
        const auto& map = colours[i];
        // The colour map holds fractions as text: "0.5" becomes 127.5, and a missing key becomes
        // 0.
        const auto number = [&](const char* key) {
            const auto found = map.find(key);
            return found == map.end() ? 0.0f : static_cast<float>(std::atof(found->second.c_str())) * 255.0f;
        };
        const qorVector3 rgb{number("R"), number("G"), number("B")};
        float lab[3] = {0, 0, 0};
        // The -1 in the first device value is what loadMediaSet later looks for to keep the spot's
        // own colour instead of a converted one.
        float device[4] = {-1, -1, -1, -1};
        // A spot whose name yields no Lab has no reference to be measured against, so it is left
        // out.
        if (!uiUtils::channelNameContainsLAB(names[i], lab, nullptr, device))
            continue;
        // The four lists are read by one patch index, so they must grow together.
        set.mDeviceValues.push_back({device[0], device[1], device[2], device[3]});
        set.mReferenceLab.push_back({lab[0], lab[1], lab[2]});
        set.mDisplayRGB.push_back(rgb);
        set.mPatchNames.push_back(qorUITextField::specialDecorationSubstitutionCheck(names[i]));
    }
}
