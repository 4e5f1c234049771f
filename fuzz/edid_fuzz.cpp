// EDID blocks come from the monitors: any bytes must give names, serials and makers of
// printable characters only.
#include <cstdint>
#include <cstdlib>

#include "platform/x11screens/x11Screens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const x11screens::EdidInfo info = x11screens::parseEdid(data, size);
    for (const std::string* text : {&info.name, &info.serial, &info.maker})
        for (char c : *text)
            if (c < 0x20 || c > 0x7E)
                std::abort();
    if (!info.maker.empty() && info.maker.size() != 3)
        std::abort();
    if (info.name.size() > 13 || info.serial.size() > 13)
        std::abort();
    return 0;
}
