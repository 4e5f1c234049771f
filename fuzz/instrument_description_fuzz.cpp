// Instrument description folders ("*.def"): the manifest's names and hot spot come from
// the resources folder and must be taken whatever bytes they hold.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "QOR_Instruments/instrument.h"
#include "scratchFolder.h"

namespace {

// A driver for the model the list looks for, so that listed entries are created.
class FuzzDriver : public instrument {
public:
    bool connect() override { return false; }
    bool calibrate() override { return false; }
    bool isCalibrated() override { return false; }
    bool setAperture() override { return false; }
    bool setMeasurementType(long) override { return false; }
    bool measure(XYZCol*, SPECTRUM*) override { return false; }
    bool checkMeasurement() override { return false; }
    bool getMeasurement(XYZCol*, SPECTRUM*) override { return false; }
};

const instrumentDriverRow kFuzzDriver[] = {{"SpyderX", []() -> instrument* { return new FuzzDriver; }}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path folder = [] {
        instrument::registerDrivers(kFuzzDriver);
        const std::filesystem::path path =
            fuzz_scratch::make("/tmp/lumivane_def_fuzz_XXXXXX", "/tmp/lumivane_def_fuzz");
        std::filesystem::create_directories(path / "01Sensor.def");
        return path;
    }();
    if (FILE* f = std::fopen((folder / "01Sensor.def" / "manifest.txt").c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    for (instrument* driver : instrument::enumerateSupportedInstruments(folder.string())) {
        const qorVector2 spot = driver->hotspot();
        if (driver->uiname().empty() || spot.x != float(int(spot.x)) || spot.y != float(int(spot.y)))
            std::abort(); // a listed driver always has a name to show and whole-pixel hot spot
    }
    instrument::releaseInstruments();
    return 0;
}
