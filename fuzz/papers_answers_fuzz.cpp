// What the proof server sends the papers and white-point widgets: the substrates answer
// and the profile-list answer. The first byte picks the reader and the company, the rest
// is the answer text; both readers must take any bytes without harm, without a panel.
#include "widgets/papersListWidget.h"

#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto widget = std::make_shared<papersListWidget>(nullptr);
    widget->mCompanyId = (data[0] & 2) ? 12 : 0;
    if (data[0] & 1) {
        widget->parseSubstratesAnswer(text);
        for (const _substrateDef& substrate : widget->mCompanySubstrates)
            if (substrate.name.empty() || substrate.shared)
                __builtin_trap();
    } else {
        widget->getAsyncDataReturn4Profiles(text);
        widget->getProfileByID(1);
        widget->getProfileIdByName("x");
    }
    return 0;
}
