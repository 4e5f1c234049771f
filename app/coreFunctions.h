// The flat entry API: plain functions through which the shell reaches the viewer, the
// proof-server client, the display calibrator and the viewing booth, and the receivers
// of web-service answers and widget data. Texts are NUL-terminated UTF-8; lists passed
// in are arrays of texts ended by a null pointer.
#pragma once

#include "app/kxShellLinks.h"

#include <string>
#include <vector>

extern "C" {

// ---- downloads ----
void streamAsFile(const char* id, const char* url, const char* path);
// A download whose answer came but could not be written to `folder` (errno `error`): a
// layout's tile learns why; every other download ends as one that brought no file.
void downloadNotKept(const char* id, const char* url, const char* folder, int error);
void urlNotify(const char* id, const char* url, int reason);

// ---- page callbacks forwarded to the open viewer ----
void updateProofCallback(const char* text);
void updateNotesCallback(const char* text);
// A server call the page reports as failed: its operation and what it was about, queued
// for the viewer as "webServiceFailed" with both texts in Base64.
void webServiceFailed(const char* operation, const char* subject);
void newNoteAddedCallback(int noteID);
void setImageLockedCallback(bool locked);
void loginStatusCallback(const char* status);
void setDisplayPlugins(const char** names);
void setSensorPlugins(const char** names);
void viewboothSelectedCallback(bool selected);
void spotsUpdatedCallback();
void colorLibUpdatedReturn();
void calculateSignoffCallback(const char** statuses);
void calibrationPluginVersionCallback(const char* version);
void notifyCloseProof();
void download4PrintURLReady(const char* url);
void calibrationProcessStatusCallback(const char* status);

// ---- viewer lifetime ----
void startDesktopViewer(const char* url, int proofImageID, const char* description, const char* permissions,
                        const char* localPrefs);
void terminateDesktopViewer();

// ---- upload progress ----
void profileIDReturned(int profileID);
void profileIDCreated(int recordID);
void profileChunkUploaded(int value);
void colorFileChunkUploaded(int value);
void colorFileUploadCompleted();
void substrateFileChunkUploaded(int value);
void substrateFileUploadCompleted();

// ---- module ----
bool create(const char* moduleFolder);
void viewVersion(char* buffer, int length);
// Shows the splash picture of the module folder and fades it out from a main-loop timer.
void showSplash(const char* moduleFolder);

// ---- calibrator ----
void setSDKColorPatchUIEnabled();
void setSDKAlertsUIEnabled(bool enabled);
int setDisplayParameters(const char* params, bool flag);
int setSensorParameters(const char* params, bool flag);
int setCalibrationParameters(const char* illuminant, bool flag1, int number, bool flag2, const char* primaries,
                             double luminance, double gamma, double contrast);
bool reloadDisplayProfile(bool flag);
bool reloadAllDisplayProfiles(bool flag);
void resetCalibrationConnections();
bool enableUIOnPatch();
void cancelMeasurements(bool dontReload);
void pauseMeasurements();

// ---- viewing booth and measurement ----
void setViewBoothLED(bool on);
void turnViewBoothOff();
void turnViewBoothOn();
bool selectViewBoothModel(const char* model, bool initialise);
bool isSelectedViewboothSameAs(const char* model);
void setViewBoothEnvironmentalOffset(int offset);
void setViewBoothCurrentCode(int code);
void selectViewBoothHardcopyMode(bool on);
void enableViewBoothUVMode(bool on);
void selectViewBoothIlluminant(const char* illuminant);
int setCurrentDisplayByIndex(int index);
bool setMeasurementProcessGeneric(const char* process, bool generic);
bool isDisplayConnectionValidAsync();
// Each returns null (no text) or a text kept until the same function is called again.
const char* getSetupMeasurementStatusText();
const char* setupMeasurementProcessEasy();
const char* getMeasurementStatusText();
const char* getLoadedProfileStatusText();

// ---- web-service receivers and widget data returns ----
void webservice_serverPrefsReceived(const char* answer);
void webservice_companyPrintProcessesReceived(const char* answer);
void webservice_companiesReceived(const char* answer, const char* target);
void webservice_colorLABValueReceived(const char* answer, const char* target);
void openWidget(const char* name, int x, int y);
// The widget data receivers take the request's tag that the page hands back ("papers:7",
// see kxWidgetAnswers.h); without one the answer goes to the receiver's own widget.
void profilesListWidget_getAsyncDataReturn(const char* answer, const char* request = nullptr);
void papersWidget_getAsyncDataReturn(const char* answer, const char* request = nullptr);
void whitePointWidget_getAsyncDataReturn(const char* answer, const char* request = nullptr);
void colorsWidget_getAsyncDataReturn(const char* answer, const char* request = nullptr);
void profilesListWidget_getAsyncServerPrefsDataReturn(const char* answer, const char* request = nullptr);
void colorsWidget_getAsyncServerPrefsDataReturn(const char* answerBase64, const char* request = nullptr);
void papersWidget_getAsyncServerPrefsDataReturn(const char* answerBase64, const char* request = nullptr);
void displaysWidget_getAsyncServerPrefsDataReturn(const char* answer, const char* request = nullptr);
void profilesListWidget_assignSelectedProfilesToCompanyReturn();
void profilesListWidget_unAssignSelectedProfilesFromCompanyReturn();
void profilesListWidget_removeSelectedProfilesFromServerReturn();
void colorsWidget_colorLibUpdatedReturn();
void colorsWidget_paperLibUpdatedReturn();
void getProofFoldersXMLReturn(const char* answer);

} // extern "C"

// Functions that answer lists of texts (C++ linkage: they return the lists themselves).
std::vector<std::string> sensorPlugins();
std::vector<std::string> displays();
std::vector<std::string> displayPlugins();
std::vector<std::string> illuminants();
// Six "key:value" texts: name, brand, width, height, ppi, serial; empty without a display.
std::vector<std::string> displayParameters();

// The calibration target named by an illuminant text: "D50", "D65", "P3", "K:<kelvin>",
// "xy:<x>,<y>", anything else a viewing-booth code.
kxIlluminantChoice kxParseIlluminant(const std::string& text);

// Name of the layer master that receives the colours widget's answers ("colors" at start).
extern std::string gWidgetName;

// The module version that viewVersion reports.
constexpr const char* kxModuleVersion = "1.6.0 (1G255)";
