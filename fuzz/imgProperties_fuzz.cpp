// Rewrites arbitrary downloaded "ImageProperties.xml" texts as the image item does: the
// "/" clean-up, RGB to CMYK and back, and the attribute reads and replacements under them.
#include "viewer/core/qorImgData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string cleaned = slashesToUnderscores(text);
    if (cleaned.size() != text.size())
        std::abort();
    if (text.size() > 5 && cleaned.compare(cleaned.size() - 5, 5, text, text.size() - 5, 5) != 0)
        std::abort();

    const std::string cmyk = imagePropertiesAsCMYK(cleaned);
    const std::string rgb = imagePropertiesAsRGB(cleaned);
    // Only an RGB description changes to CMYK, and only a non-RGB one to RGB.
    const bool isRGB = getTagValue(cleaned, "SPP") == "3";
    if ((cmyk != cleaned && !isRGB) || (rgb != cleaned && isRGB))
        std::abort();
    (void)imagePropertiesAsRGB(cmyk);

    // A replacement is read back unless the name is absent or its value unterminated.
    for (const char* name : {"SPP", "ISCMYK", "CHANNELNAMES", "CHANNELCOLORS"}) {
        const std::string replaced = replaceTagValue(cleaned, name, "x");
        if (replaced != cleaned && getTagValue(replaced, name) != "x")
            std::abort();
    }
    return 0;
}
