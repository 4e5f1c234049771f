// The booth's light-response readers take any text: the simplified "key:value" file, a
// measurement data set turned into the level table, and the adapter identifiers' line.
#include "QOR_Display/booths/boothTransport.h"
#include "QOR_Display/booths/viewBoothDevice.h"
#include "foundation/ApplicationServices.h"
#include "scratchFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The light controls do nothing and report success, so an input exercises just the text readers
// and level lookups.
class fuzzBooth : public viewBoothDevice {
public:
    int16_t warmup(int) override { return 0; }
    int16_t setLight(int16_t) override { return 0; }
    int16_t setLightLum(float, bool) override { return 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The initializer runs once, on the first input; later inputs reuse the folder and overwrite
    // the same fuzz.txt.
    static const std::string folder = [] {
        std::string path = fuzz_scratch::make("/tmp/lumivane_booth_fuzz_XXXXXX", "/tmp");
        viewBoothDevice::mResourcesPath = path;
        std::string lights = path + "/Lights";
        mkdir(lights.c_str(), 0700);
        return path;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);

    fuzzBooth booth;
    booth.mName = "fuzz";
    ApplicationServices::writeTextFile((folder + "/Lights/fuzz.txt").c_str(), text);
    // A zero return means the file was read, and only then are levels looked up, with negative,
    // zero and huge luminances among the probes.
    if (!booth.readLumDescriptionNew())
        for (float luminance : {-1.0f, 0.0f, 1.0f, 160.0f, 637.0f, 1e9f})
            booth.lumToIntensity(luminance);

    CollectData set;
    // The same bytes are tried again as a measurement set; its table is built in the same booth,
    // after whatever the first reader left there.
    if (CollectTheDataFromText("fuzz.CIE", text.data(), text.size(), &set) == 0) {
        booth.mLuxTable.buildTablesFromCD(set);
        booth.lumToIntensity(160.0f);
    }

    boothAdapterIds ids;
    parseBoothConfigLine(text, ids);
    return 0;
}
