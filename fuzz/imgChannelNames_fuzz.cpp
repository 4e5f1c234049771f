// Reads profile channel names from arbitrary named-colour and colorant-table tag bytes, as
// a downloaded n-colour profile may hold them. The first byte picks the channel count and
// the tag; the rest is the tag, in a buffer of exactly its size so that any read past the
// tag is caught.
#include "viewer/core/qorImgData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int channels = 5 + (data[0] & 3);
    const bool named = (data[0] & 4) != 0;
    const size_t length = size - 1;
    std::unique_ptr<uint8_t[]> tag(new uint8_t[length ? length : 1]);
    for (size_t i = 0; i < length; ++i)
        tag[i] = data[i + 1];
    std::vector<std::string> names = {"before"};
    const bool read = named ? profileChannelNames(channels, tag.get(), uint32_t(length), nullptr, 0, names)
                            : profileChannelNames(channels, nullptr, 0, tag.get(), uint32_t(length), names);
    if (!read) {
        // Only an empty tag is refused, and it leaves the names alone.
        if (length != 0 || names != std::vector<std::string>{"before"})
            std::abort();
        return 0;
    }
    // Every name comes from a record inside the tag, or the list is the defaults.
    const size_t records =
        named ? (length >= 84 ? (length - 84) / 32 + 1 : 0) : (length >= 12 ? (length - 12) / 38 + 1 : 0);
    if (names.size() > records && names.size() != size_t(channels))
        std::abort();
    for (const std::string& name : names)
        if (name.size() > 96)
            std::abort();
    return 0;
}
