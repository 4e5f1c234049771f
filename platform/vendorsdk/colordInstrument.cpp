// A family's instrument through colord.
#include "platform/vendorsdk/colordInstrument.h"

#include <algorithm>
#include <fstream>

#include "foundation/HandyServices.h"
#include "foundation/logz.h"

namespace {

logz gLog("colord", "", true);

std::string trimmed(std::string text)
{
    const char* space = " \t\r\n";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

} // namespace

colordInstrument::colordInstrument(std::string family, std::vector<CdSensorKind> kinds)
    : mFamily(std::move(family)), mKinds(std::move(kinds))
{}

std::string colordInstrument::dummyFamily()
{
    std::ifstream marker(commonFolders::getSharedSupportPath(kColordDummyMarker, true));
    std::string line;
    if (!marker || !std::getline(marker, line))
        return std::string();
    return trimmed(line);
}

std::vector<colordSensors::Sensor> colordInstrument::sensors()
{
    Bounds bounds;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        bounds = mBounds;
    }
    const bool dummy = dummyFamily() == mFamily;
    std::vector<colordSensors::Sensor> out;
    for (colordSensors::Sensor& sensor : colordSensors::list(bounds.list)) {
        bool ours = dummy && sensor.kind == CD_SENSOR_KIND_DUMMY;
        for (CdSensorKind kind : mKinds)
            ours |= sensor.kind == kind;
        if (ours)
            out.push_back(std::move(sensor));
    }
    // A sensor colord no longer lists is no longer locked either (it left with colord, or
    // was unplugged): it is forgotten.
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mOpen.objectPath.empty() && std::none_of(out.begin(), out.end(), [&](const colordSensors::Sensor& sensor) {
            return sensor.objectPath == mOpen.objectPath;
        })) {
        gLog.printf("%s: %s is gone\n", mFamily.c_str(), mOpen.model.c_str());
        mOpen = colordSensors::Sensor();
    }
    return out;
}

int32_t colordInstrument::failure(const char* what, const colordSensors::Answer& answer)
{
    gLog.printfRed("%s %s: %s (%s)\n", what, mFamily.c_str(), colordSensors::statusText(answer.status),
                   answer.cause.c_str());
    switch (answer.status) {
    case colordSensors::Status::ok: return 0;
    case colordSensors::Status::absent: return kColordInstrumentNotConnected;
    case colordSensors::Status::timedOut: return kColordInstrumentNotReady;
    case colordSensors::Status::inUse:
    case colordSensors::Status::refused:
    case colordSensors::Status::failed: return kColordInstrumentDeviceError;
    }
    return kColordInstrumentDeviceError;
}

int32_t colordInstrument::open(unsigned index)
{
    const std::vector<colordSensors::Sensor> found = sensors();
    std::lock_guard<std::mutex> lock(mMutex);
    if (index >= found.size()) {
        gLog.printfRed("open %s: colord has no such instrument (%zu of the family there)\n", mFamily.c_str(),
                       found.size());
        return kColordInstrumentNotConnected;
    }
    if (!mOpen.objectPath.empty() && mOpen.objectPath == found[index].objectPath)
        return 0;
    const colordSensors::Answer answer = colordSensors::lock(found[index].objectPath, mBounds.lock);
    if (!answer.ok())
        return failure("locking", answer);
    mOpen = found[index];
    gLog.printf("%s: %s %s (serial %s) locked through colord\n", mFamily.c_str(), mOpen.vendor.c_str(),
                mOpen.model.c_str(), mOpen.serial.c_str());
    return 0;
}

void colordInstrument::close()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mOpen.objectPath.empty())
        return;
    const colordSensors::Answer answer = colordSensors::unlock(mOpen.objectPath, mBounds.lock);
    // A sensor that went away with colord is not locked any more either.
    if (!answer.ok() && answer.status != colordSensors::Status::absent)
        failure("unlocking", answer);
    else
        gLog.printf("%s: %s released\n", mFamily.c_str(), mOpen.model.c_str());
    mOpen = colordSensors::Sensor();
}

bool colordInstrument::isOpen()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return !mOpen.objectPath.empty();
}

colordSensors::Sensor colordInstrument::openSensor()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mOpen;
}

void colordInstrument::setDisplayCap(CdSensorCap cap)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDisplayCap = cap;
}

int32_t colordInstrument::measure(double xyz[3])
{
    xyz[0] = xyz[1] = xyz[2] = 0.0;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mOpen.objectPath.empty()) {
        gLog.printfRed("measuring %s: no instrument is open\n", mFamily.c_str());
        return kColordInstrumentNotConnected;
    }
    const CdSensorCap cap = mOpen.has(mDisplayCap) ? mDisplayCap : CD_SENSOR_CAP_LCD;
    const colordSensors::Answer answer = colordSensors::sample(mOpen.objectPath, cap, xyz, mBounds.sample);
    if (!answer.ok())
        return failure("measuring", answer);
    return 0;
}

int32_t colordInstrument::measureAmbient(double& lux)
{
    lux = 0.0;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mOpen.objectPath.empty()) {
        gLog.printfRed("measuring ambient light with %s: no instrument is open\n", mFamily.c_str());
        return kColordInstrumentNotConnected;
    }
    if (!mOpen.has(CD_SENSOR_CAP_AMBIENT)) {
        gLog.printfRed("%s: %s has no ambient-light capability in colord\n", mFamily.c_str(), mOpen.model.c_str());
        return kColordInstrumentDeviceError;
    }
    double xyz[3] = {0.0, 0.0, 0.0};
    const colordSensors::Answer answer =
        colordSensors::sample(mOpen.objectPath, CD_SENSOR_CAP_AMBIENT, xyz, mBounds.sample);
    if (!answer.ok())
        return failure("measuring ambient light with", answer);
    // colord gives an ambient reading's illuminance in lux as X.
    lux = xyz[0];
    return 0;
}

void colordInstrument::setBounds(const Bounds& bounds)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mBounds = bounds;
}
