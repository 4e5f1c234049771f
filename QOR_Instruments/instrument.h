// The base of the direct instrument drivers (devices driven through the vendor library
// without the plug-in framework), and the process-wide list of supported instruments
// built from the instrument description folders ("*.def").
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "Profiling/spectral.h"
#include "platform/vendorsdk/vendorLibrary.h"
#include "Profiling/xyz.h"
#include "foundation/logz.h"
#include "foundation/qorGeometry.h"

class instrument;

// Which driver a description's model name gets. The list names none: the driver family
// hands its rows over at start (registerInstrumentPlugins, instrumentPlugins.h).
struct instrumentDriverRow {
    const char* modelName;
    instrument* (*factory)();
};

class instrument {
public:
    using ProgressCallback = bool (*)(instrument* driver, int code);

    // One description folder's manifest, as read.
    struct Description {
        std::string name;   // the model: selects the driver
        std::string uiname; // shown to the user; the name when missing or empty
        qorVector2 hotspot{0.0f, 0.0f};
    };

    instrument() = default;
    virtual ~instrument();
    instrument(const instrument&) = delete;
    instrument& operator=(const instrument&) = delete;

    virtual void init(const std::string& name, const std::string& uiname, qorVector2 hotspot,
                      const std::string& iconPath);
    virtual void release();
    virtual bool connect() = 0;
    virtual void disconnect();
    virtual bool connected();
    virtual bool calibrate() = 0;
    // Whether the last calibration succeeded, and whether one is under way (the drivers
    // keep mCalibrated and mCalibrating).
    virtual bool isCalibrated();
    virtual bool setAperture() = 0;
    virtual bool setMeasurementType(long type) = 0;
    virtual void close();
    virtual bool startMeasurement();
    virtual bool measuring();
    virtual bool calibrating();
    // Start, check until ready (at most the check limit), copy out; see measureLoop.
    virtual bool measure(XYZCol* xyz, SPECTRUM* spectrum) = 0;
    virtual bool checkMeasurement() = 0;
    virtual bool getMeasurement(XYZCol* xyz, SPECTRUM* spectrum) = 0;
    virtual bool measureAmbient(double& lux);
    virtual bool calibrateAmbient();
    virtual void setDisplayIndex(int index);
    virtual bool isCalibrationModeSelected();
    virtual bool isMeasurementModeSelected();
    virtual float suspectedTimeout();
    virtual bool isAutomatic();
    virtual bool supportSpectralData();
    // Whether the instrument's device is there now, as far as is known without connecting
    // (false when it cannot be told).
    virtual bool deviceAttached();
    // True when it is known without connecting that the device cannot be there: its vendor
    // library does not load and colord has none of its kind (false when it cannot be told).
    virtual bool deviceMissing();
    // True when the last connect found neither the vendor library nor a device in its
    // place (colord's): the instrument is not there at all, rather than failing to answer.
    virtual bool noDeviceNorLibrary() { return mNoDeviceNorLibrary; }
    // Keeps the code and the error table's text for it.
    virtual void setError(int code, const std::string& text = std::string());
    virtual std::string error();
    virtual int errorCode();
    virtual void clearError();
    virtual bool whiteCalibrationRequired();
    virtual bool blackCalibrationRequired();
    virtual bool measurementReady();
    virtual void setCallback(ProgressCallback callback);
    // False, with error 8015, when the progress callback declines to go on.
    virtual bool doCallback(int code);
    virtual std::string uiname();
    virtual qorVector2 hotspot();
    virtual std::string iconPath();

    // Hands driver rows to the list; false, and nothing added, when these rows were handed
    // over before. The first row naming a model decides.
    static bool registerDrivers(std::span<const instrumentDriverRow> rows);
    // The drivers of the description folders in folder whose model has a registered
    // driver. The list owns them; drivers from an earlier call stay valid until
    // releaseInstruments.
    static std::vector<instrument*>& enumerateSupportedInstruments(const std::string& folder);
    static void releaseInstruments();
    static instrument* getByUIname(const std::string& uiname);
    // Reads a description from its manifest's entries; false when it names no model.
    static bool readDescription(const std::map<std::string, std::string>& manifest, Description& description);
    // The error table's text of a code.
    static const char* errorText(int code);

    static inline bool sEnabled = true;
    static inline std::vector<instrument*> sSupportedInstruments;

protected:
    // The loop every driver's measure follows: start, then check until ready, calling the
    // progress callback after every check and once the reading is copied out.
    bool measureLoop(XYZCol* xyz, SPECTRUM* spectrum);
    // True, with error 8014, when the measuring object's cancel flag is set.
    bool cancelled();
    // The guard of the operations that need the device: false when cancelled (8014) or,
    // with error 8003, when not connected.
    bool connectedNow();
    // False, with error 8003, when the vendor library is missing: there is no device.
    bool requireLibrary(const vendorLibrary& library);
    // connected() of the drivers that connect on demand: true when connected, false when
    // cancelled, otherwise whether connecting succeeds now.
    bool connectOnDemand();
    // Ends the running measurement with this reading, ready to be copied out; true.
    bool finishReading(const XYZCol& xyz);
    // checkMeasurement's reading of the drivers that settle: a first reading through
    // readOnce(xyz, true), then up to limit further ones through readOnce(xyz, false) until
    // one differs from the one before by less than the settling difference (with
    // nanSettles, also when the difference is not a number); the last one taken ends the
    // measurement. False when cancelled or a reading fails.
    bool readSettled(int limit, bool nanSettles, const std::function<bool(XYZCol&, bool)>& readOnce);
    // getMeasurement of the drivers: false when cancelled (8014), not connected (8003) or
    // with no reading ready (8009); otherwise copies the reading and, with withSpectrum,
    // the spectrum into the outputs given.
    bool copyMeasurement(XYZCol* xyz, SPECTRUM* spectrum, bool withSpectrum);
    // Set by the last connect that found neither the library nor a device in its place.
    bool mNoDeviceNorLibrary = false;
    bool mCalibrated = false;
    bool mCalibrating = false;

    logz mLog;
    int mDisplayIndex = 0;
    std::string mName;
    std::string mUIName;
    qorVector2 mHotspot{0.0f, 0.0f};
    std::string mIconPath;
    bool mConnected = false;
    bool mMeasuring = false;
    bool mReady = false;
    SPECTRUM mSpectrum{};
    XYZCol mXYZ{0.0f, 0.0f, 0.0f};
    int mCheckLimit = 5;
    int mCheckCount = 0;
    std::string mErrorText;
    int mErrorCode = 0;
    ProgressCallback mCallback = nullptr;
};
