// The viewing-booth driver interface: the light-response (level) table that turns a
// luminance into a lamp code, the current booth of the process and the factory that makes
// a driver from a booth model name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Profiling/CollectData.h"
#include "QOR_Display/booths/boothTransport.h"

struct XYZCol;
struct SPECTRUM;

// Light at each lamp code, indexed by code - 1. A complete table has 100 entries.
class luxDescriptionTable {
public:
    static constexpr int kCodes = 100;
    // One entry per patch: Y is the luminance in cd/m² of the next code.
    void buildTablesFromCD(const CollectData& data);
    // From the illuminance at code 0, at the middle code and at the top code (the first
    // argument is not used). Codes outside 1..100 are brought into range first.
    void buildTablesFromLux(int unused, int middle, int top, float lux0, float luxMiddle, float luxTop);
    void clear();

    std::vector<double> mLux;
    std::vector<int32_t> mLuminance;
};

class viewBoothDevice {
public:
    viewBoothDevice() = default;
    virtual ~viewBoothDevice();
    viewBoothDevice(const viewBoothDevice&) = delete;
    viewBoothDevice& operator=(const viewBoothDevice&) = delete;

    // False when a table was built from "<name>.txt" or "JUST <name>.txt" in the lights folder.
    virtual bool readLumDescriptionNew();
    virtual int16_t lumToIntensity(float luminance);
    virtual void setLED(bool led) { mLED = led; }
    virtual int16_t init();
    virtual int16_t deInit();
    virtual int16_t warmup(int seconds) = 0;
    virtual int16_t setLight(int16_t code) = 0;
    virtual int16_t setLightLum(float luminance, bool force) = 0;
    virtual int16_t setLightLum() { return setLightLum(mLightLuminance, false); }
    virtual float getLightLum() { return mLightLuminance; }
    virtual float getCode() { return mCode; }
    virtual int16_t setLightLumForceUpdate() { return setLightLum(mLightLuminance, true); }
    virtual float storeLightLum(float luminance) { return mLightLuminance = luminance; }
    virtual int16_t setUV(bool) { return 0; }
    virtual int16_t selectIlluminant(const std::string&) { return 0; }
    // Booths without a sensor loop of their own answer -1.
    virtual int16_t calibrateViewboothToLuminanceStart(float luminance, int kelvin) { return -1; }
    virtual int16_t calibrateViewboothToLuminanceLoop(XYZCol* xyz, SPECTRUM* spectrum, bool* done) { return -1; }
    virtual int16_t calibrateViewboothToLuminance(float luminance, int kelvin) { return -1; }
    virtual int16_t calibrateViewboothAllLuminances(int) { return -1; }
    // Sends a free command (a line feed is added here, never to the caller's text); the
    // answer, when the booth gives one, goes to `answer` (at most `capacity` bytes with
    // the terminator).
    virtual int16_t sendViewboothCommand(const char* command, char* answer, size_t capacity);

    // The level table from the first light-response source that reads (0), else the
    // reader's error.
    int16_t readLumDescription();

    // Creates, connects and installs the driver for a model name.
    static bool selectViewBoothModel(const std::string& name, bool initialize);
    static void setEnvironmentalOffset(int offset, bool apply);
    // Drops the current booth (program end, tests).
    static void releaseCurrentBooth();

    std::string mName;
    bool mUseSerial = false;
    bool mConnected = false;
    float mLampLuminance = -1.0f;
    float mLightLuminance = -1.0f;
    float mCode = -1.0f;
    bool mHardcopyMode = false;
    bool mLED = false;
    bool mUVMode = true;
    std::string mIlluminant;
    std::unique_ptr<CollectData> mLightResponse;
    luxDescriptionTable mLuxTable;
    // The open link: the serial port or the USB adapter.
    std::unique_ptr<boothTransport> mLink;

    static viewBoothDevice* mCurrentBooth;
    static std::string mResourcesPath;
    static int32_t mOffset;
    static bool (*mCanChangeLuminanceCallback)(bool skipAlert);
    static bool mSkipAlertDialog;
    static bool mViewboothControledExternally;
    static int32_t mMainDisplayIndex;
    // Records the selected booth; by default in the display and booth database, with no
    // lamp (null: nothing recorded).
    static void (*sRecordSelectedBooth)(const std::string& name);

protected:
    // The pauses the booth needs to act on a command.
    static void wait(int milliseconds);
    // Whether a forced change is allowed by the hook.
    static bool changeAllowed();
};

// The booth models the factory knows, in order.
extern const char* const viewBoothModelsNames[9];

viewBoothDevice* CreateJUSTCommunicator();
viewBoothDevice* CreateJUSTVirtualProofStation();
viewBoothDevice* CreateJUSTLED();
viewBoothDevice* CreateSLS_LED1();

// The keys of the simplified light-response text, applied to a table; false for a line
// that names an unknown key (the line is skipped).
struct boothLuxPoints {
    int middle = 10;
    int top = 100;
    int lux0 = 0;
    int luxMiddle = 0;
    int luxTop = 0;
};
bool parseLumDescriptionLine(const std::string& line, boothLuxPoints& points);
