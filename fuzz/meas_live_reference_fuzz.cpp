// Reads the measurement panel's live reference from arbitrary pixel descriptions ("name=value"
// lines, as an image with any channel names gives them): the reference is either kept,
// none, or a Lab whose L is not 0 and lies within 128, taken from the one inked channel.
#include "viewer/measurement/qorMeasPanel.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const measLiveReference reference = measReferenceFromPixel(text);
    if (reference.keep != text.empty())
        std::abort();
    if (reference.keep && reference.lab)
        std::abort();
    if (reference.lab) {
        const qorVector3 lab = *reference.lab;
        if (lab.x == 0 || !(std::fabs(lab.x) <= 128) || !std::isfinite(lab.y) || !std::isfinite(lab.z))
            std::abort();
    }
    // A channel name read alone follows the same bounds.
    if (const auto named = measLabFromChannelName(text))
        if (named->x == 0 || !(std::fabs(named->x) <= 128))
            std::abort();
    return 0;
}
