// "DisplayParams.xml" and the definitions merged into it come from the resources folder
// and the proof server: any bytes must be read, looked up and merged without harm.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Profiling/DisplayServices.h"
#include "QOR_Display/displayParams.h"
#include "QOR_Display/displayParamsLookup.h"
#include "platform/x11screens/x11Screens.h"
#include "scratchFolder.h"

namespace {

const char* const kBase = R"(<adjustments><brand name="EIZO"><model filter="CG279X"><product uiname="A">
<parameter name="resolution_width">2560</parameter><parameter name="resolution_height">1440</parameter>
<viewbooth name="B1"><lamp type="D50"><xyY_x>0.34</xyY_x></lamp></viewbooth></product></model></brand></adjustments>)";

void writeFile(const std::filesystem::path& path, const uint8_t* data, size_t size)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path folder = [] {
        DisplayServices::setSource([] { return std::vector<x11screens::ScreenInfo>{}; });
        const std::filesystem::path path =
            fuzz_scratch::make("/tmp/lumivane_displayparams_fuzz_XXXXXX", "/tmp/lumivane_displayparams_fuzz");
        std::filesystem::create_directories(path / "Support");
        return path;
    }();
    const std::filesystem::path database = folder / "Support" / "DisplayParams.xml";
    writeFile(database, data, size);
    unloadDDCParams();
    if (parseDDCParamFile(database.string())) {
        for (const char* name : {"CG279X", "CG279X 2", "A", "", "\xff\xfe 1"})
            if (ddcParams* p = findDDCParams(name, 0, 0))
                if (p->filter.size() > p->rawFilter.size())
                    std::abort(); // the pattern is the attribute less its "*"
        for (const std::string& booth : displayParamsViewBooths())
            displayParamsLamps(booth);
    }
    unloadDDCParams();

    // The same bytes as a definition merged into a small database, both ways.
    const std::filesystem::path merged = folder / "Support" / "update4DisplayParams.xml";
    writeFile(merged, reinterpret_cast<const uint8_t*>(kBase), std::char_traits<char>::length(kBase));
    const std::string definition(reinterpret_cast<const char*>(data), size);
    updateDisplayParamsXml(merged.string(), definition, size > 0 && (data[0] & 1), true);
    return 0;
}
