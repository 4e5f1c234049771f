// The forgiving number parsers, channel names and the line reader take any text.
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/utils.h"
#include "scratchFolder.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

// Runs each input through the parsers that work in memory, then writes the same bytes to a scratch
// file for the two readers that need a path. No result is checked, so a run fails only by crashing
// or tripping a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initializer runs on the first input only, so later inputs reuse the path.
    static const std::string path = [] {
        commonFolders::customViewerResourcesPath = "/nonexistent-lumivane-resources";
        return fuzz_scratch::makeFile("/tmp/lumivane_text_fuzz_XXXXXX");
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);

    uiUtils::string2Int(text);
    uiUtils::string2Float(text);
    uiUtils::split(text, ',');
    float lab[3];
    float cmyk[4];
    bool spot = false;
    uiUtils::channelNameContainsLAB(text, lab, &spot, cmyk);
    if (size >= 4) {
        float value = 0;
        __builtin_memcpy(&value, data, 4);
        // The remainder limits the second argument to 0..7: a first byte of 13 gives 5.
        uiUtils::float2String(value, data[0] % 8);
        uiUtils::float2float(value, data[1] % 6);
    }

    fuzz_scratch::writeFile(path, text);
    std::map<std::string, std::string> entries;
    ApplicationServices::readTextFile(path.c_str(), entries);
    ApplicationServices::is404ErrorFile(path.c_str());
    return 0;
}
