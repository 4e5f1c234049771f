// colord's instruments (its sensor objects): which are there, and locking, reading and
// releasing one. The list follows colord's sensor-added and sensor-removed signals; a
// colord that leaves the bus takes its sensors with it. Every call waits at most the
// bound it is given.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <colord.h>

namespace colordSensors {

struct Sensor {
    std::string objectPath; // colord's name for it on the bus
    std::string id, model, vendor, serial;
    CdSensorKind kind = CD_SENSOR_KIND_UNKNOWN;
    uint64_t caps = 0;   // bit n: CdSensorCap n
    bool locked = false; // by any program
    bool has(CdSensorCap cap) const { return (caps >> unsigned(cap)) & 1u; }
};

enum class Status {
    ok,
    absent,   // no such sensor, or colord is not there
    inUse,    // locked by another program
    refused,  // colord or the device said no
    failed,   // the reading failed
    timedOut, // no answer within the bound
};

struct Answer {
    Status status = Status::failed;
    std::string cause; // for the log
    bool ok() const { return status == Status::ok; }
};

// The sensors colord has now; empty when colord is not there.
std::vector<Sensor> list(std::chrono::milliseconds bound);

Answer lock(const std::string& objectPath, std::chrono::milliseconds bound);
Answer unlock(const std::string& objectPath, std::chrono::milliseconds bound);
// One reading for the capability: XYZ as colord gives it.
Answer sample(const std::string& objectPath, CdSensorCap cap, double xyz[3], std::chrono::milliseconds bound);

const char* statusText(Status status);

} // namespace colordSensors
