// A family's instrument through colord, the desktop's colour service: what a vendor-library
// layer answers from while its vendor library is not installed (on Linux no vendor ships
// one; colord reaches the instruments through ArgyllCMS's drivers and its own). The
// family's sensors are colord's sensors of the family's kinds. colord's dummy sensor
// counts as one of them only where the marker file kColordDummyMarker in the shared-support
// folder names the family: without it a test machine's dummy is never offered as an
// instrument.
//
// Answers are the instrument error numbers every driver reports (no device, a device
// error, a measurement not ready); why, in colord's words, goes to the log.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/colord/colordSensors.h"

// The marker file: its first line is the name of the family the dummy stands for
// ("i1Display Pro", "Spyder", ...).
constexpr const char* kColordDummyMarker = "COLORD-DUMMY.txt";

// The instrument error numbers the drivers and plug-ins show.
enum : int32_t {
    kColordInstrumentDeviceError = 8002,  // there, but it refused or failed
    kColordInstrumentNotConnected = 8003, // no such instrument, or colord is not there
    kColordInstrumentNotReady = 8009,     // no reading within the bound
};

class colordInstrument {
public:
    struct Bounds {
        std::chrono::milliseconds list{3000};
        std::chrono::milliseconds lock{10000};
        std::chrono::milliseconds sample{4000};
    };

    // family: the name the marker file uses; kinds: colord's kinds of the family's devices.
    colordInstrument(std::string family, std::vector<CdSensorKind> kinds);

    // The family's sensors colord has now, in colord's order.
    std::vector<colordSensors::Sensor> sensors();
    unsigned count() { return unsigned(sensors().size()); }

    // Locks the index'th sensor for this program: 0 or an error number. Opening the one
    // already open answers 0.
    int32_t open(unsigned index);
    // Unlocks the open sensor (nothing when none is open).
    void close();
    bool isOpen();
    // The open sensor (empty fields when none).
    colordSensors::Sensor openSensor();

    // The capability display readings ask for (CD_SENSOR_CAP_LCD, _CRT, _PROJECTOR, ...);
    // a sensor without it is asked for LCD.
    void setDisplayCap(CdSensorCap cap);
    // One display reading: X, Y, Z with Y in cd/m².
    int32_t measure(double xyz[3]);
    // One ambient reading in lux; not supported (8002) by a sensor without the ambient
    // capability.
    int32_t measureAmbient(double& lux);

    void setBounds(const Bounds& bounds);

    // The family the marker file names, "" without the file.
    static std::string dummyFamily();

private:
    int32_t failure(const char* what, const colordSensors::Answer& answer);

    std::mutex mMutex;
    std::string mFamily;
    std::vector<CdSensorKind> mKinds;
    Bounds mBounds;
    colordSensors::Sensor mOpen; // objectPath empty when none is open
    CdSensorCap mDisplayCap = CD_SENSOR_CAP_LCD;
};
