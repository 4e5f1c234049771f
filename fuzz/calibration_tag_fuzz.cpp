// The calibration targets text comes from display profiles, which any program may write:
// any bytes must be read into the record, and what is written from it must read back the
// same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Profiling/DisplayServices.h"
#include "QOR_Display/CalibTargetData.h"
#include "platform/x11screens/x11Screens.h"

namespace {

template <size_t N>
void checkTerminated(const char (&field)[N])
{
    if (strnlen(field, N) >= N)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = [] {
        DisplayServices::setSource([] { return std::vector<x11screens::ScreenInfo>{}; });
        return true;
    }();
    (void)prepared;
    CalibTargetData first;
    if (CalibTargetData_GetFromTagData(reinterpret_cast<const char*>(data), static_cast<long>(size), &first) != 0)
        std::abort();
    checkTerminated(first.dateTimeUTC);
    checkTerminated(first.displayName);
    checkTerminated(first.displaySerialNumber);
    checkTerminated(first.monitorPlugin);
    checkTerminated(first.whiteTargetBooth);
    checkTerminated(first.whiteTargetLamp);
    checkTerminated(first.lastValidationDateTimeUTC);

    // A value never carries a key of its own into the written text.
    CalibTargetData written = first;
    if (written.dateTime == 0)
        written.dateTime = 1; // keep the clock out of the comparison
    const std::string text = CalibTargetData_TagText(&written);
    CalibTargetData second;
    CalibTargetData_GetFromTagData(text.c_str(), static_cast<long>(text.size()), &second);
    if (std::strlen(second.lastValidationDateTimeUTC) > 0 && std::strlen(written.lastValidationDateTimeUTC) == 0)
        std::abort();
    if (second.version != written.version)
        std::abort();
    return 0;
}
