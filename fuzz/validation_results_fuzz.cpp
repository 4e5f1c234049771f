// A display's validation results file may be edited or damaged by anyone: any lines must
// read into the record without writing past its patches, and the count must stay within
// what the record holds.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "QOR_CalSDK/src/calibrationResults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);

    auto results = std::make_unique<qorValidationResults>();
    qorReadValidationResults(lines, *results);
    if (results->mCount < 0 || results->mCount > kQorValidationMaxPatches)
        std::abort();

    // Written and read again, the record keeps its count.
    const std::string text = qorValidationResultsText(*results, results->mProfile);
    std::vector<std::string> writtenLines;
    std::istringstream written(text);
    for (std::string line; std::getline(written, line);)
        writtenLines.push_back(line);
    auto again = std::make_unique<qorValidationResults>();
    qorReadValidationResults(writtenLines, *again);
    if (again->mCount != results->mCount)
        std::abort();
    return 0;
}
