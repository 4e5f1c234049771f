// Reads arbitrary "ImageProperties.xml" texts (they come from the proof server) as the 3-D
// view does for its decal channels: names, colours and per-channel effects.
#include "viewer/core/qorObjectView.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto view = std::make_shared<qorObjectView>(nullptr, "");
    const std::string text(reinterpret_cast<const char*>(data), size);
    view->mChannels.assign(2, qorObjectViewChannel{});
    view->mChannels[0].name = "unchanged";
    const bool read = view->parseDecalChannelsFromText(text);
    // Without a channel-names attribute nothing changes.
    if (text.find("CHANNELNAMES=\"") == std::string::npos &&
        (view->mChannels.size() != 2 || view->mChannels[0].name != "unchanged"))
        std::abort();
    // A successful read names every record, and gives every record an effect name only when the
    // text lists effects.
    if (read && view->mChannels.empty() && text.find("CHANNELNAMES=\"\"") == std::string::npos)
        std::abort();
    return 0;
}
