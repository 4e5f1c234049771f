// The measurement panel's sensor: the list of sensors and their drivers, connecting and
// calibrating, the rules of the measure buttons, one reading on the screen with its
// correction factors and read-outs, and the live Lab read-out under the pointer.
#include "viewer/measurement/qorMeasPanel.h"
#include "viewer/measurement/spotAdaptation.h"

#include "Profiling/DisplayServices.h"
#include "Profiling/deltaE.h"
#include "QOR_CalSDK/src/QORCalibrator.h"
#include "QOR_Display/pQORTag.h"
#include "QOR_Instruments/eizoSensor.h"
#include "QOR_Instruments/i1DisplayPro.h"
#include "QOR_Instruments/i1ProDriver.h"
#include "QOR_Instruments/instrument.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Instruments/spyderX.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/OSXServices.h"
#include "foundation/utils.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "qor_tile/liveLABs.h"
#include "qor_viewer/QORImageViewGL.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorImgCallbacks.h"
#include "viewer/core/pixelDescription.h"
#include "viewer/measurement/qorMeasurementState.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

std::string tr(const std::string& text) { return ApplicationServices::translate(text); }

// The layout's live Lab store that serves the panel's pointer read-out.
constexpr size_t kMeasReadOut = 1;

// One supported sensor. The table is the single source for the names in the list, the choice of
// driver and the picture, so a new sensor needs a row here and, if its readings need scaling, a
// case in measFactorFixed's counterpart measFixedSensorFactor.
struct SensorRow {
    // Both the text offered in the list and the key the driver is found by; it is compared
    // exactly, blanks and case included.
    const char* name;
    // Makes a new driver on each call, so the constant table itself holds no device.
    std::shared_ptr<instrument> (*make)();
    // Starts with a slash because initSelectedSensor appends it directly to the calibrator
    // resources path.
    const char* picture;
};

// Gives each driver class a function of one common type, which is what lets the table hold them
// side by side.
template <typename T>
std::shared_ptr<instrument> make()
{
    return std::make_shared<T>();
}

// "i1Pro 2" is driven by the i1Pro driver, its nearest relative: without a driver of its
// own the entry could only ever fail to connect.
const SensorRow kSensors[] = {
    {"SpyderPro", &make<spyderPro>, "/Instruments/09SpyderPro.def/sensor.tif"},
    {"SpyderX", &make<spyderX>, "/Instruments/09SpyderX.def/sensor.tif"},
    {"i1Pro", &make<i1Pro>, "/Instruments/06i1Photo Pro.def/sensor.tif"},
    {"i1Pro 2", &make<i1Pro>, "/Instruments/06i1Photo Pro.def/sensor.tif"},
    {"i1Pro 3", &make<i1Pro3>, "/Instruments/07i1Pro 3.def/sensor.tif"},
    {"i1Display Pro", &make<i1DisplayPro>, "/Instruments/04i1Display Pro.def/sensor.tif"},
    {"Eizo Sensor", &make<eizoSensor>, "/Instruments/02EizoSensor.def/sensor.tif"},
};

// Cut toward zero to hundredths, in the shortest form.
std::string two(float value) { return uiUtils::float2String(value, 2); }

// Rounds to six significant digits, the default of a stream, where two cuts: 53.123456 becomes
// 53.1235.
std::string sixDigits(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

} // namespace

// ---- the sensor list ----

const std::vector<std::string>& measSensorNames()
{
    // Built once, on the first call, and shared by reference afterwards. "None" has to stay in
    // front: buildSensorsPopup translates the first entry, and no driver exists for it.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out = {"None"};
        for (const auto& row : kSensors)
            out.emplace_back(row.name);
        return out;
    }();
    return names;
}

// An unknown name, an empty one or "None" yields null and leaves the picture untouched. The
// picture pointer may be null when only the driver is wanted.
std::shared_ptr<instrument> measMakeSensorDriver(const std::string& name, std::string* picture)
{
    for (const auto& row : kSensors)
        if (name == row.name) {
            if (picture)
                *picture = row.picture;
            return row.make();
        }
    return nullptr;
}

// ---- the read-outs and factors ----

std::string measXYZText(const XYZCol& xyz)
{
    return "X (" + two(xyz.X) + ") Y (" + two(xyz.Y) + ") Z (" + two(xyz.Z) + ")";
}

// L is printed with up to six digits, a and b are cut to two decimals: 53.1234, -1.239, 4 reads L
// (53.1234) A (-1.23) B (4).
std::string measLabText(const LABCol& lab)
{
    return "L (" + sixDigits(lab.L) + ") A (" + two(lab.a) + ") B (" + two(lab.b) + ")";
}

std::string measDeltaEText(float deltaE) { return "dE: " + two(deltaE); }

// No value means that self-calibration is off, and the caller goes on to the display's calibration
// tag. That differs from a factor of 1, which would end the search.
std::optional<float> measFactorFromSelfCalibration(bool enabled, int32_t luminance)
{
    if (!enabled)
        return std::nullopt;
    // Zero gets a fixed factor, as it cannot be divided by. Otherwise the factor brings the
    // luminance to 100: 125 gives 0.8.
    return luminance == 0 ? 0.625f : 100.0f / static_cast<float>(luminance);
}

std::optional<float> measFactorFromCalibratedWhite(bool tagFound, float whiteY)
{
    // A tag without a measured white would give an infinite or negative factor.
    if (!tagFound || !(whiteY > 0))
        return std::nullopt;
    // Scales the calibrated white to Y = 100, so a white of 160 gives 0.625. The test above is
    // written as a negation so that a NaN is turned away too.
    return 100.0f / whiteY;
}

// Fallback for when all three correction factors are exactly 1. The names must match those in
// kSensors; the sensors not named here keep their readings unchanged.
float measFixedSensorFactor(const std::string& sensor)
{
    if (sensor == "SpyderX" || sensor == "SpyderPro")
        return 0.62f;
    if (sensor == "i1Pro 3")
        return 0.63f;
    if (sensor == "i1Display Pro")
        return 0.59f;
    return 1.0f;
}

// ---- the live reference ----

std::optional<qorVector3> measLabFromChannelName(const std::string& name)
{
    // Empty pieces are dropped, so doubled separators do not count towards the three parts needed.
    const auto partsAt = [&](char separator) {
        std::vector<std::string> parts;
        for (const auto& part : uiUtils::split(name, separator))
            if (!part.empty())
                parts.push_back(part);
        return parts;
    };
    // Blank, comma and bar are tried in this order, and the next one only when the last gave fewer
    // than three parts. A name with three or more words is therefore judged by its blanks alone.
    std::vector<std::string> parts = partsAt(' ');
    if (parts.size() < 3)
        parts = partsAt(',');
    if (parts.size() < 3)
        parts = partsAt('|');
    if (parts.size() < 3)
        return std::nullopt;
    // The numbers are taken from the end, so words in front do not matter: "Spot Red 52 10 -20"
    // gives L 52, a 10, b -20.
    const size_t k = parts.size();
    const float L = uiUtils::string2Float(parts[k - 3]);
    const float a = uiUtils::string2Float(parts[k - 2]);
    const float b = uiUtils::string2Float(parts[k - 1]);
    // An L of 0 counts as no value, so a name ending in 0 0 0 gives no reference. The negated
    // range test also refuses a NaN, while a and b only have to be finite.
    if (L == 0 || !(std::fabs(L) <= 128) || !std::isfinite(a) || !std::isfinite(b))
        return std::nullopt;
    return qorVector3{L, a, b};
}

measLiveReference measReferenceFromPixel(const std::string& description)
{
    // There are three outcomes: keep set, for an empty description, leaves the former reference
    // alone; a Lab value replaces it; neither of them switches the difference off.
    measLiveReference out;
    if (description.empty()) {
        out.keep = true;
        return out;
    }
    const pixelDescription parsed = parsePixelDescription(description);
    const int32_t inked = singleInkedChannel(parsed.values);
    // Only a pixel with one inked channel can point to a reference. The names are checked against
    // their own length because that list can be shorter than the values.
    if (inked >= 0 && static_cast<size_t>(inked) < parsed.names.size())
        out.lab = measLabFromChannelName(parsed.names[static_cast<size_t>(inked)]);
    return out;
}

// ---- choosing and connecting ----

std::vector<std::string> qorMeasPanel::buildSensorsPopup(const std::string& x, const std::string& y,
                                                         const std::string& group)
{
    // Works on a copy, since the shared list must keep the untranslated "None".
    // sensorSelectionChanged recognises the entry by the same translation, so both have to use the
    // same key.
    std::vector<std::string> names = measSensorNames();
    names.front() = tr(names.front());
    uiBuilder builder;
    const std::string combo = builder.buildComboBoxObject(
        "sensorsCombo", group, x, y, "205", "500", 20, 20, "rgb(50%,50%,50%)", "rgb(50%,50%,50%)", "black", "white",
        names, names, {}, false, false, false, "sensorsCombo.changedTo", "rgb(35%,35%,35%)", "rgb(25%,25%,25%)", 12, 12,
        "white", true);
    const auto button = [&](const std::string& flags, const char* top, const char* action, const std::string& label) {
        return "<root type='rect'><VBox " + flags + " x='" + x + "' y='" + top + "' onClick='" + action +
               "' width='200' height='20' shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)' "
               "overHighlight='rgba(40%,40%,40%,100%)' clickHighlight='rgba(0%,0%,90%,100%)'/>"
               "<textField id='text' y='2' height='15' margin='0' width='100%' align='center' color='white' "
               "fontSize='13' text='" +
               label + "'/></root>";
    };
    // MEASURE and CANCEL share the position 190, and CANCEL starts hidden. The three buttons start
    // disabled; setEnableMeasureButtons later sets their state.
    return {combo, button("enabled='false' visible='true'", "190", "measureColorMeasPanel(true)", tr("MEASURE")),
            button("visible='true' enabled='false'", "215", "measureAdaptColorMeasPanel()", tr("MEASURE AND ADAPT")),
            button("visible='false' enabled='false'", "190", "cancelMeasureColorMeasPanel()", tr("CANCEL"))};
}

void qorMeasPanel::sensorSelectionChanged(const std::string& chosen, bool keepConnection)
{
    const auto state = measurement();
    if (!state)
        return;
    // Compared before the new selection is stored below, or the change could not be seen. With
    // keepConnection the sensor is neither disconnected nor connected again; just the names and
    // the buttons are brought up to date.
    if (chosen != state->mSensorSelection && !keepConnection && state->mSensor)
        state->mSensor->disconnect();
    // The flag is shared, so a cancel from earlier is cleared before the newly chosen sensor is
    // connected.
    mtMeasure::sMEAS.setCancel(false);
    // Inside the program "no sensor" is the empty string; the translated word exists only in the
    // list.
    const std::string name = chosen == tr("None") ? std::string() : chosen;
    state->mSensorSelection = name;
    // This copy is what the certification report prints as the measuring device.
    state->mMediaSet.mSensorName = name;
    bool valid = !name.empty();
    // After a failed connection the selection stays stored, but the measure buttons are disabled.
    // Choosing the sensor again makes another attempt.
    if (!name.empty() && !keepConnection && !initSelectedSensor()) {
        SystemWidgets::messageBox_Ok(tr("Sensor connection error"),
                                     tr("Connect the sensor properly\nand select it again."));
        valid = false;
    }
    setEnableMeasureButtons(valid, false);
}

bool qorMeasPanel::initSelectedSensor()
{
    const auto state = measurement();
    if (!state)
        return false;
    // The old device is released before a new driver is made, even when the same sensor is chosen
    // again.
    if (state->mSensor)
        state->mSensor->disconnect();
    std::string picture;
    auto driver = measMakeSensorDriver(state->mSensorSelection, &picture);
    if (!driver)
        return false;
    // Stored before connecting, so after a failure mSensor holds a driver without a connection. A
    // non-null mSensor alone does not mean that the sensor is ready.
    state->mSensor = driver;
    state->mSensor->init(state->mSensorSelection, state->mSensorSelection, {250.0f, 250.0f},
                         commonFolders::customCalibratorResourcesPath + picture);
    // No pause after connecting: a reading waits for the device by its own check limit.
    return state->mSensor->connect();
}

// True only for a sensor that needs a black or white calibration and has not had it. Without a
// sensor the answer is false.
bool qorMeasPanel::requiresCalibration()
{
    const auto state = measurement();
    if (!state || !state->mSensor || state->mSensor->isCalibrated())
        return false;
    return state->mSensor->blackCalibrationRequired() || state->mSensor->whiteCalibrationRequired();
}

void qorMeasPanel::setEnableMeasureButtons(bool enable, bool cancelShown)
{
    const auto state = measurement();
    if (!state)
        return;
    // With no sensor selected both requests are overruled, so callers such as the cancel command
    // can ask for enabled buttons without checking first.
    if (state->mSensorSelection.empty())
        enable = cancelShown = false;
    const bool calibration = requiresCalibration();
    if (auto measure = findButton("measureButton")) {
        measure->setEnable(enable);
        auto label = measure->findTextField("text");
        // Calibration comes before certification: the button is shown as CALIBRATE even when
        // certification is selected, because certifying stays disabled until the sensor is
        // calibrated. Once that is done, the certification view hides the button.
        if (calibration) {
            if (label)
                label->setText(tr("CALIBRATE"));
            measure->setVisible(true);
        } else if (state->mCertificationSelected) {
            measure->setVisible(false);
        } else if (label) {
            label->setText(tr("MEASURE"));
        }
    }
    // Certifying also needs a loaded set with at least one patch before the first spot; a set of
    // spots alone, with index 0, does not qualify.
    if (auto certify = findButton("certifyButton"))
        certify->setEnable(enable && state->mMediaSet.hasSet() && state->mMediaSet.mFirstSpotIndex > 0 && !calibration);
    // Switched off at each refresh, whatever enable says; this method does not turn it on.
    if (auto adapt = findButton("measureAdaptButton"))
        adapt->setEnable(false);
    if (auto cancel = findButton("cancelMeasureButton")) {
        cancel->setEnable(cancelShown);
        cancel->setVisible(cancelShown);
    }
}

// ---- measuring ----

void qorMeasPanel::measureColorMeasPanel(bool /*unused*/)
{
    // One button serves two purposes: while the sensor still needs calibration a click calibrates,
    // afterwards it takes a reading. A click does one of the two, not both.
    const auto state = measurement();
    if (!state || !state->mSensor)
        return;
    if (!state->mSensor->isCalibrated() &&
        (state->mSensor->blackCalibrationRequired() || state->mSensor->whiteCalibrationRequired())) {
        // A calibration under way finishes by itself; this click measures nothing.
        if (state->mSensor->calibrating())
            return;
        // The message comes before the calibration starts, so that a sensor that is not automatic
        // can be put on its tile first.
        SystemWidgets::messageBox_Ok(tr("Calibrate Sensor"), state->mSensor->isAutomatic()
                                                                 ? tr("Click Ok to Continue")
                                                                 : tr("Place sensor on Calibration tile"));
        // Success refreshes the buttons, which turns the label from CALIBRATE to MEASURE. After a
        // failure the label stays, and the next click tries again.
        if (state->mSensor->calibrate())
            setEnableMeasureButtons(true, false);
        return;
    }
    // Measuring is disabled and CANCEL shown before the reading begins. Each way out below has to
    // undo this, or the panel would stay locked.
    setEnableMeasureButtons(false, true);
    if (!measureColorMeas()) {
        // A failed reading is told, and the buttons are idle again: nothing is measuring.
        std::string reason = state->mSensor->error();
        SystemWidgets::messageBox_Ok(tr("Measurement failed"),
                                     reason.empty() ? tr("The sensor gave no reading.") : reason);
        setEnableMeasureButtons(true, false);
        return;
    }
    setEnableMeasureButtons(true, false);
    // Reached only after a successful reading; the failure branch has returned by then.
    if (state->mSensor->isAutomatic())
        state->mSensor->close();
}

void qorMeasPanel::cancelMeasureColorMeasPanel()
{
    // Puts the buttons back before the run is cancelled. A missing measurement state is harmless
    // here, since setEnableMeasureButtons checks for it itself.
    setEnableMeasureButtons(true, false);
    if (const auto state = measurement())
        spotAdaptCancelRun(*state);
}

void qorMeasPanel::setLiveLAB(const std::string& text)
{
    if (auto field = findTextField("lab"))
        field->setText(tr("Lab:") + " " + text);
}

void qorMeasPanel::calculateCorrelationFromProfile()
{
    auto v = viewer();
    if (!v)
        return;
    qorMeasurementState& state = *v->mMeasurement;
    const auto& self = v->getConfig()->eizoSelfCalibration;
    // Self-calibration of the display takes precedence; with a factor from it the calibration tag
    // is not read. The three components share one factor, which changes the brightness of a
    // reading but not its chromaticity.
    if (const auto factor = measFactorFromSelfCalibration(self.enabled, self.luminance)) {
        state._XF = state._YF = state._ZF = *factor;
        return;
    }
    if (!qorSDK)
        return;
    // The tag belongs to the display that is current now, so moving to another display changes the
    // factor of the next reading.
    pQORTag tag(DisplayServices::getDisplayIDFromIndex(qorSDK->currentDisplayIndex()));
    CalibTargetData data{};
    const bool found = tag.loadCalibData(data) == 0;
    float x = 0, y = 0, Y = 0;
    // Only Y is used further on. When no tag was loaded it stays 0, and
    // measFactorFromCalibratedWhite gives no factor.
    if (found)
        XYZ2xyY(data.whiteAfterCalibX, data.whiteAfterCalibY, data.whiteAfterCalibZ, &x, &y, &Y);
    // Without a factor the stored ones keep their values. If those are all 1, measureColorMeas
    // turns to the fixed factor of the sensor.
    if (const auto factor = measFactorFromCalibratedWhite(found, Y))
        state._XF = state._YF = state._ZF = *factor;
}

bool qorMeasPanel::measureColorMeas()
{
    // Cleared first and set again only at the end, so a failed reading cannot pass for a valid
    // one.
    mHasMeasurement = false;
    const auto state = measurement();
    if (!state || !state->mSensor)
        return false;
    mediaWedgeDesc& set = state->mMediaSet;
    XYZCol xyz{0, 0, 0};
    // A failure leaves before the lists of the run are touched, so no entry is added for this
    // patch here.
    if (!state->mSensor->measure(&xyz, nullptr))
        return false;
    mSensorXYZ = xyz;
    auto xyzField = findTextField("measuredXYZ");
    auto labField = findTextField("measuredLAB");
    auto deltaField = findTextField("measuredDeltaE");
    const bool running = !set.mStopped && set.mRunning;
    // During a run the reading is recorded even without the read-outs: every patch keeps
    // its place in the lists.
    if (xyzField || running) {
        // Worked out anew for each reading, because the display or its calibration can have
        // changed since the last one.
        calculateCorrelationFromProfile();
        if (state->_XF == 1.0f && state->_YF == 1.0f && state->_ZF == 1.0f) {
            // All three factors being exactly 1 is taken as no correction known. A SpyderX reading
            // with Y 160 then becomes 99.2.
            const float f = measFixedSensorFactor(state->mSensorSelection);
            mSensorXYZ = {xyz.X * f, xyz.Y * f, xyz.Z * f};
        } else {
            mSensorXYZ = {xyz.X * state->_XF, xyz.Y * state->_YF, xyz.Z * state->_ZF};
        }
        if (xyzField)
            xyzField->setText(measXYZText(mSensorXYZ));
        // Converted after the scaling, so the factor also affects the Lab values and the
        // difference derived from them.
        XYZ2Lab(mSensorXYZ, &mMeasuredLAB);
        if (labField)
            labField->setText(measLabText(mMeasuredLAB));
        // The run has already moved its index on when the reading is taken: with mCurrentIndex at
        // 5 the reading belongs to patch 4. An index of 0 gives -1, which the range check below
        // catches.
        const int32_t patch = set.mCurrentIndex - 1;
        if (running) {
            // The patch shown by the step before this one.
            const bool known = patch >= 0 && patch < static_cast<int32_t>(set.mReferenceLab.size());
            mDeltaE = known ? DeltaE2000(mMeasuredLAB, set.mReferenceLab[static_cast<size_t>(patch)], nullptr) : 0.0f;
            if (deltaField)
                deltaField->setText(measDeltaEText(mDeltaE));
            // Both lists grow together, once per reading, so the same index in each belongs to the
            // same patch. The report relies on this order when it matches differences to colours.
            set.mMeasuredXYZ.push_back(mSensorXYZ);
            set.mMeasuredDeltaE.push_back(mDeltaE);
            std::fprintf(stderr, "Measured patch %d: Lab (%.2f, %.2f, %.2f), dE %.2f\n", patch, mMeasuredLAB.L,
                         mMeasuredLAB.a, mMeasuredLAB.b, mDeltaE);
        } else if (mTargetLAB.L == 100 && mTargetLAB.a == 0 && mTargetLAB.b == 0) {
            // The MEASURE command: compared with the target, when one is set.
            if (deltaField)
                deltaField->setText("");
        } else {
            // A target of exactly 100, 0, 0 stands for no target and was handled above, where the
            // field is emptied and mDeltaE is left as it was.
            mDeltaE = DeltaE2000(mMeasuredLAB, mTargetLAB, nullptr);
            if (deltaField)
                deltaField->setText(measDeltaEText(mDeltaE));
        }
    }
    if (!running)
        std::fprintf(stderr, "Measured: Lab (%.2f, %.2f, %.2f)\n", mMeasuredLAB.L, mMeasuredLAB.a, mMeasuredLAB.b);
    mHasMeasurement = true;
    return true;
}

// ---- the live read-out under the pointer ----

void imgMouseMoved4Meas_Callback(std::shared_ptr<qorUIGroup> group, std::shared_ptr<qorImg> img, int x, int y)
{
    if (!img || !img->mView || !group)
        return;
    // The callback receives a general group; one that is not the measurement panel gives null and
    // is ignored.
    auto panel = std::dynamic_pointer_cast<qorMeasPanel>(group);
    auto layout = img->getParentLayout();
    if (!panel || !layout)
        return;
    // Taken by reference, so the changes below act on the layout's own read-out. The slot can be
    // empty when no read-out is active.
    auto& readOut = layout->mLiveLABs[kMeasReadOut];
    if (!readOut)
        return;
    const int32_t display = DisplayServices::getDeviceIndexFromMonitorIndex(
        DisplayServices::getDisplayIndexFromID(img->mView->displayID()));
    // Asks for a new reading at this point on each move. The value is not there yet when this
    // function ends.
    layout->restartReadOut(*readOut, x, y, display, "measReadOut");
    // A patch value known to the layout goes first; only without one is the reference derived from
    // the pixel's channel names.
    if (layout->hasLabPatchValue()) {
        const qorVector3& lab = layout->mPatchLab;
        readOut->mReference[0] = lab.x;
        readOut->mReference[1] = lab.y;
        readOut->mReference[2] = lab.z;
        readOut->mShowDelta = true;
    } else {
        const measLiveReference reference =
            measReferenceFromPixel(getPixelDataString_Callback(img->mView, x, y, false));
        // With keep set, both the reference and the difference shown stay as they were, so a point
        // without a description does not make the line flicker.
        if (!reference.keep) {
            // Switched off first and on again only with a new Lab value, otherwise the difference
            // would be formed against the reference of an earlier point.
            readOut->mShowDelta = false;
            if (reference.lab) {
                readOut->mReference[0] = reference.lab->x;
                readOut->mReference[1] = reference.lab->y;
                readOut->mReference[2] = reference.lab->z;
                readOut->mShowDelta = true;
            }
        }
    }
    // The reading of this move's point comes with the next frame (imgReading4Meas_Callback);
    // until then the line keeps the last one.
    panel->setLiveLAB(readOut->labInfo(0));
}

// Second half of the read-out: called with the store that received a reading, it puts the new
// value in the line that the mouse move left unchanged. Readings for other stores are ignored, and
// a null group ends as a null panel.
void imgReading4Meas_Callback(std::shared_ptr<qorUIGroup> group, qorImagesLayout& layout, size_t store)
{
    auto panel = std::dynamic_pointer_cast<qorMeasPanel>(group);
    auto& readOut = layout.mLiveLABs[kMeasReadOut];
    if (store != kMeasReadOut || !panel || !readOut)
        return;
    panel->setLiveLAB(readOut->labInfo(0));
}
