// A display's calibration results file may be edited or damaged by anyone: any bytes must
// read into the record, with texts no longer than a line's 255 characters.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "QOR_CalSDK/src/calibrationResults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    qorCalibrationResults results;
    if (qorReadCalibrationResults(text.c_str(), results) != 0)
        std::abort();
    if (results.mMonitor.size() > 255 || results.mProfile.size() > 255)
        std::abort();

    // What is written from the record reads back the same.
    const std::string written = qorCalibrationResultsText(results, nullptr);
    qorCalibrationResults again;
    qorReadCalibrationResults(written.c_str(), again);
    if (again.mUCM != results.mUCM)
        std::abort();
    return 0;
}
