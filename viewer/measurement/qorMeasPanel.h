// The measurement panel: the side panel "meas" with its header, the verification set it
// certifies against (its patches, the strip that shows them and the state of a run) and the
// sensor it measures with. What outlives the panel is its viewer's measurement state
// (qorMeasurementState.h).
#pragma once

#include "Profiling/xyz.h"
#include "foundation/qorGeometry.h"
#include "viewer/core/qorPanel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class instrument;
class qorImg;
class qorImagesLayout;
class qorUIObjectRect;
class qorUITextField;
class qorViewer;
class qorViewerConfig;
class qorMeasPanel;
struct qorMeasurementState;

// One verification set, its patches and the state of a run over it.
struct mediaWedgeDesc {
    std::string mStripX, mStripY;
    int32_t mStripWidth = 0, mStripHeight = 0;
    std::string mSetPath;
    std::string mSetName;
    std::string mBelowStripY, mBelowStripHeight;
    std::vector<qorVector4> mDeviceValues;
    std::vector<qorVector3> mDisplayRGB;
    std::vector<std::string> mPatchNames;
    std::vector<LABCol> mReferenceLab;
    std::vector<XYZCol> mExpectedXYZ;
    std::vector<XYZCol> mMeasuredXYZ;
    std::vector<float> mMeasuredDeltaE;
    int32_t mFirstSpotIndex = 0;
    int32_t mCorrelationPatches = 21;
    int32_t mCurrentIndex = -1;
    bool mStopped = false;
    bool mRunning = false;
    std::shared_ptr<qorMeasPanel> mPanel;
    float mTolerance = 4.0f;
    std::string mSourceProfileName;
    std::string mSensorName;
    int32_t mCorrelationCount = 0;
    bool mCorrelating = false;
    bool mSensorPrompted = false;
    std::string mReportPath;

    // Whether a set is chosen: a path that is neither empty nor "None".
    bool hasSet() const;

    // Prepares a run: from patch 0 with empty reading lists.
    void start(bool correlation);
    // The average, the maximum and the spots' average over the readings that exist.
    void calculateResults();
    // A run passes when its average stays below the tolerance.
    bool passed() const { return mTolerance > mAverageDeltaE; }
    // The mean ratios expected / measured over the correlation patches, times the factors in
    // force (X, Y, Z), and their mean; zeros when too few readings exist.
    qorVector4 calculateCorrelation(const qorVector3& factors, float& averageDeltaE) const;

    // The HTML report: written to the report folder and remembered in mReportPath; false
    // (with the user told and mReportPath kept) when it cannot be written.
    bool writeReport();
    void showReport() const;
    static void locateFolder();
    std::string makeHeader() const;
    std::string makeBody() const;
    std::string buildWedgeStrip4Report() const;

    float mAverageDeltaE = 0;
    float mSpotsAverageDeltaE = 0;
    float mMaximumDeltaE = 0;
};

// A patch whose reading failed keeps its place in the reading lists as a gap, so that entry
// i always belongs to patch i.
bool measIsGap(float deltaE);
float measGap();
// The report's file name for a UTC time "YYYY-MM-DDTHH:MM:SSZ" (colons made dots).
std::string measReportFileName(const std::string& utc);
// Text made safe for the report's HTML.
std::string measHtmlText(const std::string& text);
// The UTC time the report is stamped with; tests may fix it.
extern std::string (*measReportClock)();

// ---- rules the panel follows, apart from its objects ----

// The squares of the wedge strip, W pixels wide: the set's n patches in rows from the top,
// then the m - n appended spot colours in rows of their own 20 pixels lower. No squares for
// a set without patches.
std::vector<qorRect> measWedgeStripSquares(int32_t setPatches, int32_t allPatches, int32_t width);

// The alpha of the panel's background: opaque while the side panels are locked, else the
// fade's opacity (0 to 255) times the alpha of the panel's colour.
float measBackgroundAlpha(bool locked, int opacity, float colourAlpha);

// What the live read-out compares with at a pixel described as "name=value" lines: nothing
// to say (empty description: the reference stays as it was), no reference, or the Lab in the
// name of the one channel with a value other than "0".
struct measLiveReference {
    bool keep = false;
    std::optional<qorVector3> lab;
};
measLiveReference measReferenceFromPixel(const std::string& description);
// The Lab a channel name ends in: its last three parts (split at blanks, else commas, else
// "|"), with L not 0 and at most 128 in magnitude.
std::optional<qorVector3> measLabFromChannelName(const std::string& name);

// The correction factor the display's calibration gives: from the monitor's self-calibration
// (100 / luminance; 0.625 for a luminance of 0) when it is enabled, else from the white
// luminance the calibration tag recorded (100 / Y; none for a Y of 0 or below), else none.
std::optional<float> measFactorFromSelfCalibration(bool enabled, int32_t luminance);
std::optional<float> measFactorFromCalibratedWhite(bool tagFound, float whiteY);
// The fixed factor of a sensor whose readings no calibration corrects; 1 for the others.
float measFixedSensorFactor(const std::string& sensor);
// The read-outs of one measurement.
std::string measXYZText(const XYZCol& xyz);
std::string measLabText(const LABCol& lab);
std::string measDeltaEText(float deltaE);

// The sensors the panel offers, in list order ("None" first, shown translated).
const std::vector<std::string>& measSensorNames();
// A new driver for a sensor name and its picture below the calibrator resources; null
// for a name without one.
std::shared_ptr<instrument> measMakeSensorDriver(const std::string& name, std::string* picture = nullptr);

// The user's set folder ("KX/Verification" in the shared support) and the built-in one.
std::string measUserSetsFolder();
std::string measBuiltInSetsFolder();
// Whether a path names a file inside the user's set folder (the only files the panel may
// delete).
bool measIsUserSet(const std::string& path);

class qorMeasPanel : public qorPanel {
public:
    explicit qorMeasPanel(const std::shared_ptr<qorLayerMaster>& master);
    // The pointer callback the panel installed goes with it.
    ~qorMeasPanel() override;

    // Laid out and painted as the side-panel base does: the content box and the header
    // align their objects as they are placed; a scroll bar that came or went paints the
    // panel again at once; the background covers the content below the header. Its layout
    // asks for no frame of its own.
    void onAlignObjects() override { layOutContent(); }
    // The viewer's measurement state, sharing the viewer's ownership while it is held; null
    // once the panel has no viewer.
    std::shared_ptr<qorMeasurementState> measurement() const;
    std::shared_ptr<qorUIObjectRect> findButton(const std::string& id);
    std::shared_ptr<qorUITextField> findTextField(const std::string& id);

    // The wedge strip.
    std::string buildWedgeStrip();
    void removeMediaStrip();
    void setEnablePixelDataCallback(bool enable);

    // The description and the sets.
    static std::vector<std::string> buildVerificationWedgePopup(const std::string& x, const std::string& y,
                                                                const std::string& group);
    void updateWedgesPopupList(const std::string& name, bool notify);
    void mediaSetSelectionChanged(const std::string& value);
    static void mediaSetToleranceSelectionChanged(qorMeasurementState& state, const std::string& text);
    void updateMeasUI(bool certification);
    // Reads the set file into the record; false when it cannot be read.
    bool loadMediaSet(const std::string& path);
    // Enables CERTIFY by the set, the sensor and its calibration.
    void updateCertifyButton(bool setLoaded);

    // Sensors and measuring.
    static std::vector<std::string> buildSensorsPopup(const std::string& x, const std::string& y,
                                                      const std::string& group);
    void sensorSelectionChanged(const std::string& name, bool keepConnection);
    bool initSelectedSensor();
    bool requiresCalibration();
    void setEnableMeasureButtons(bool enable, bool cancelShown);
    void measureColorMeasPanel(bool unused);
    void cancelMeasureColorMeasPanel();
    void setLiveLAB(const std::string& text);
    // One reading with the chosen sensor into the read-outs; false when there is none.
    bool measureColorMeas();
    void calculateCorrelationFromProfile();

    // The runs: one step per queued action.
    void certifyMeasPanel(bool unused, bool userClick, bool finish);
    void correlateMeasPanel(bool startRequest, bool finish);
    void stopCertify();
    void stopCorrelate();
    void collectLastMeasCert();
    void selectNextColorInMediaSet(int32_t index, bool secondCursor);
    void scheduleNextMeasCheck();
    void scheduleMeasCheck(const LABCol& lab, const qorVector4& deviceValues, const std::string& name);
    void setSpecialOpacity2Strip(int32_t first, int32_t opacity);
    void appendSpotsToMediaset();
    // Whether the patch last shown has been painted since; a step that measures waits for it.
    bool patchOnScreen() const;

    // The spot adjustment (spotAdaptation.cpp): the spot list and its buttons, the choice
    // of a spot and the commands that start and cancel an adaptation. The list's values
    // travel Base64-encoded: spot names come from the server.
    static std::vector<std::string> buildSpotColorsPopup(const std::string& x, const std::string& y,
                                                         const std::shared_ptr<qorImg>& img, const std::string& group);
    void spotSelectionChanged(const std::string& name);
    void setEnableSpotButtons(bool enable, bool cancelShown);
    void adaptColorMeasPanel(bool apply);
    void measureAdaptColorMeasPanel();
    void cancelAdaptColorMeasPanel();

    XYZCol mSensorXYZ{0, 0, 0};
    LABCol mMeasuredLAB{0, 0, 0};
    bool mHasMeasurement = false;
    LABCol mTargetLAB{100, 0, 0};
    float mDeltaE = 0;
    // Frames the viewer had painted when the patch was put in the tile; -1 none pending.
    int mPatchShownAtFrame = -1;

protected:
    float backgroundAlpha(bool locked) const override
    {
        return measBackgroundAlpha(locked, static_cast<int>(mOpacity), mColor.w);
    }

private:
    // Asks the viewer for the selected spot's colour, adapted or measured, and whether the
    // adapted colour is applied once it comes.
    void requestSpotAdaptation(qorViewer& v, bool applyAfter, bool byMeasurement);
};

class qorMeasHeader : public qorUIGroup {
public:
    using qorUIGroup::qorUIGroup;
    ~qorMeasHeader() override;

    void onAlignObjects() override;
    qorRect getParentBox() override;
};

std::shared_ptr<qorUIGroup> createMeasPanelGroup(std::shared_ptr<qorLayerMaster> master);
std::shared_ptr<qorUIGroup> createMeasHeaderGroup(std::shared_ptr<qorLayerMaster> master);

// The certification result pane of the measurement panel, under the same group type and
// group name as the calibration's monitor report pane, so that one of the two shows at a
// time.
class qorCertificationReportDialog : public qorUIGroupDialog {
public:
    explicit qorCertificationReportDialog(const std::shared_ptr<qorLayerMaster>& master) : qorUIGroupDialog(master) {}
    ~qorCertificationReportDialog() override;
};
std::shared_ptr<qorUIGroup> createCertificationReportDialog(std::shared_ptr<qorLayerMaster> master);

// The per-image pointer callback: the live Lab read-out under the pointer.
void imgMouseMoved4Meas_Callback(std::shared_ptr<qorUIGroup> group, std::shared_ptr<qorImg> img, int x, int y);
// The layout calls it after a frame has read one of its live Lab stores: the Lab line shows
// the reading the last move asked for.
void imgReading4Meas_Callback(std::shared_ptr<qorUIGroup> group, qorImagesLayout& layout, size_t store);
