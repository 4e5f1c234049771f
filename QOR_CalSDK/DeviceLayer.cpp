// The calibration device layer: construction, opening a display, the set-up of a run,
// the process-wide table of calibrators and the callback bridge.
#include "QOR_CalSDK/DeviceLayer.h"

DeviceLayerHooks gDeviceLayerHooks;
Display_Calibrator* gDisplayCalibrator[8] = {};
bool gDontGetInfo = false;
QOR_CallbackProc fCallbackProc = nullptr;
int gWhiteMeasureRepeatEvaluation = 100;
bool gUseAverageWhiteEvaluation = true;

Display_Calibrator::Display_Calibrator() {}
Display_Calibrator::~Display_Calibrator() {}
int16_t Display_Calibrator::StartOnOpen(long, long, const std::string&, const std::string&, bool*, bool*) { return 0; }
int16_t Display_Calibrator::LoadDisplaySettings(bool*) { return 0; }
int16_t Display_Calibrator::GetProfInfo() { return 0; }
int16_t Display_Calibrator::DoCalInitialize(const std::string&, const std::string&, const std::string&, double, double,
                                            int16_t, int16_t, float, bool, double, bool, float, int, bool, bool, bool,
                                            bool, bool, bool, bool) { return 0; }
int16_t Display_Calibrator::DoGetProfileRefWhite(XYZCol*, float*) { return 0; }
int16_t Display_Calibrator::DoGetMeasuredColor(float*, long*) { return -1; }
int16_t Display_Calibrator::DoGetCurColor(float*, XYZCol*, LABCol*, long*, long*, bool*) { return 0; }
int16_t Display_Calibrator::DoGetMeasuredColorNative(float*, long*) { return -1; }
int16_t Display_Calibrator::DoGetCurColorNative(float*, XYZCol*, LABCol*, long*, long*) { return 0; }
int16_t Display_Calibrator::DoGetMeasuredColorPrimaries(float*, long*) { return -1; }
int16_t Display_Calibrator::DoGetCurColorPrimaries(float*, XYZCol*, LABCol*, long*, long*) { return 0; }
int16_t Display_Calibrator::DoSetWhitePoint(double, double, int16_t) { return 0; }
int16_t Display_Calibrator::DoMeasureWhite(float*, bool*) { return 0; }
int16_t Display_Calibrator::DoMeasureMaxWhite_BC(XYZCol*) { return 0; }
int16_t Display_Calibrator::DoBrightnessDDC(bool*) { return 0; }
int16_t Display_Calibrator::DoLuminanceDDC(bool*) { return 0; }
int16_t Display_Calibrator::DoContrastDDC(bool*) { return 0; }
int16_t Display_Calibrator::DoRGBDDC(bool*) { return 0; }
int16_t Display_Calibrator::DoMeasureCustomWhite(float*, bool*) { return 0; }
int16_t Display_Calibrator::DoMeasureCurrent(bool*) { return 0; }
int16_t Display_Calibrator::DoMeasureIterateOnWhite(bool*) { return 0; }
int16_t Display_Calibrator::DoMeasureRepeatRGB(float, bool*) { return 0; }
int16_t Display_Calibrator::DoSetTempVideoLuts(bool) { return 0; }
int16_t Display_Calibrator::DoStartMeasurementNative() { return 0; }
int16_t Display_Calibrator::DoStartMeasurementPrimaries() { return 0; }
int16_t Display_Calibrator::DoStartMeasurementGamut() { return 0; }
int16_t Display_Calibrator::DoStartMeasurement(bool) { return 0; }
int16_t Display_Calibrator::doMeasureValidate() { return 0; }
int16_t Display_Calibrator::doFirstWhite() { return 0; }
int16_t Display_Calibrator::doSecondWhite() { return 0; }
int16_t Display_Calibrator::doGrays() { return 0; }
int16_t Display_Calibrator::ResetColorSequence() { return 0; }
int16_t Display_Calibrator::SetNextColor(bool*) { return 0; }
int16_t Display_Calibrator::SetNextColorNative(bool*) { return 0; }
int16_t Display_Calibrator::SetNextColorPrimaries(bool*) { return 0; }
int16_t Display_Calibrator::SetNextColorGamut(bool*) { return 0; }
void Display_Calibrator::BackupCalibrationPatches(std::vector<RGBCol>*) {}
void Display_Calibrator::RestoreCalibrationPatches(const std::vector<RGBCol>&) {}
long Display_Calibrator::InitializeNativePatches(const std::vector<RGBCol>&) { return 0; }
long Display_Calibrator::InitializePrimariesPatches(const std::vector<RGBCol>&) { return 0; }
long Display_Calibrator::InitializeGamutPatches(const std::vector<RGBCol>&) { return 0; }
void Display_Calibrator::SetMeasuringNative(bool) {}
void Display_Calibrator::SetMeasuringPrimaries(bool) {}
void Display_Calibrator::SetMeasuringGamut(bool) {}
int16_t Display_Calibrator::DoCheckMeasurement(SPECTRUM*, XYZCol*, LABCol*, bool*, bool*) { return 0; }
int16_t Display_Calibrator::DoCheckMeasurementNative(SPECTRUM*, XYZCol*, LABCol*, bool*, bool*) { return 0; }
int16_t Display_Calibrator::DoCheckMeasurementPrimaries(SPECTRUM*, XYZCol*, LABCol*, bool*, bool*) { return 0; }
int16_t Display_Calibrator::DoCheckMeasurementGamut(SPECTRUM*, XYZCol*, LABCol*, bool*, bool*) { return 0; }
int16_t Display_Calibrator::CancelMeasuring() { return 0; }
int16_t Display_Calibrator::DoBuildProfile(bool, bool, const std::string&, bool) { return 0; }
int16_t Display_Calibrator::DoSetProfile_Evaluate(const std::string&, const std::string&, double, double) { return 0; }
int16_t Display_Calibrator::DoSetProof_Validate() { return 0; }
int16_t Display_Calibrator::DoSetProof_MeasureNative() { return 0; }
int16_t Display_Calibrator::DoSetProof_MeasurePrimaries() { return 0; }
int16_t Display_Calibrator::DoSetProof_MeasureGamut() { return 0; }
int16_t Display_Calibrator::DoGetNumProofVals(long*) { return 0; }
int16_t Display_Calibrator::DoCollectTargetStats(QOR_ValidationResults*) { return 0; }
int16_t Display_Calibrator::DoUpdateProfileWithValidation() { return 0; }
int16_t Display_Calibrator::DoCollectProofStats(std::vector<uint8_t>*, float*, float*) { return 0; }
int16_t Display_Calibrator::DoCollectProofStats(QOR_ValidationResults*) { return 0; }
int16_t Display_Calibrator::DoCollectProfStats(XYZCol*, xyColor*, XYZCol*, XYZCol*, XYZCol*, float*, CalibTargetData*,
                                               bool*, bool*) { return 0; }
int16_t Display_Calibrator::DoRecalcAllCurves() { return 0; }
int16_t Display_Calibrator::DoGetCurveEndpoints(float*, float*, float*) { return 0; }
int16_t Display_Calibrator::DoGetWPAdjustInfo(float*, float*, float*, float*, float*, float*) { return 0; }
int16_t Display_Calibrator::DoSetCurveEndpoints(float, float, float) { return 0; }
int16_t Display_Calibrator::DoSetCalPointsFile(const char*, const char*, const char*, const char*) { return 0; }
int16_t Display_Calibrator::SetSystemProfile(const std::string&) { return 0; }
int16_t Display_Calibrator::LoadCurrentProfileSettings() { return 0; }
int16_t Display_Calibrator::ComputexyCorrection(int16_t) { return 0; }
int16_t Display_Calibrator::LoadVCGT(CMProfileRef, bool, VideoLUT**) { return -1; }
int16_t Display_Calibrator::LoadCalibData(CMProfileRef, CalibTargetData*) { return -1; }
int16_t Display_Calibrator::LoadMonCal(CMProfileRef, MonCal*) { return -1; }
int16_t Display_Calibrator::Special_CMGetProfileByAVID(uint32_t, CMProfileRef*, const std::string&) { return -1; }
std::string Display_Calibrator::workingPath(const char* name) { return name; }
void Display_Calibrator::setEngineColor(long) {}
void Display_Calibrator::setEngineColor(const float*) {}
int16_t Display_Calibrator::startMeasurement() { return 0; }
int16_t Display_Calibrator::readUntilDone(XYZCol*, SPECTRUM*, long) { return 0; }
void Display_Calibrator::referenceWhiteCheck(const SPECTRUM&) {}
int16_t Display_Calibrator::replaceFile(const std::string&, const std::string&) { return 0; }

void Configuration_Creator(uint32_t* creator) { *creator = 0x4B582020; }
void Configuration_CopyRight(std::string* text) { *text = "Copyright Lumivane. All rights reserved."; }
void Configuration_SpecialFlags(uint64_t* flags) { *flags = 658; }

int16_t QOR_OpenWithDisplay(QOR_DisplayParams*) { return -1; }
void QOR_Cleanup() {}
int16_t QOR_SetProof_Validate(long) { return -1; }
int16_t QOR_GetCurveEndpoints(long, float*, float*, float*) { return -1; }
int16_t QOR_K2xy(float*, float*, float) { return 0; }
void QOR_SetWhiteMeasureRepeatEvaluation(int) {}
void QOR_UseAverageWhiteEvaluation(bool) {}
long QOR_BrightnessCallback(const char*, long) { return 0; }
long QOR_WhiteValuesCallback(void*, const XYZCol*, const float*, const LABCol*) { return 0; }
long Callback_updateValues(const XYZCol*, const XYZCol*, const XYZCol*, const XYZCol*) { return 0; }
long QOR_SpectralCallback(const void*) { return 0; }
long QOR_RGBCallback(uint16_t, uint16_t, uint16_t, float, float, float, float, float, float) { return 0; }
bool QOR_CancelCallback() { return false; }
bool QOR_PauseCallback() { return false; }
float* QOR_GetTargetToleranceCallback(long) { return nullptr; }
float* QOR_FailedToAchieveTargetCallback(long, float, float) { return nullptr; }
long Callback_enableCorrectionMap(bool) { return 0; }
long QOR_PatchPromptCallback() { return 0; }
