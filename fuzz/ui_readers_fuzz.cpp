// Size expressions and colour texts of UI descriptions take any text.
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uiobjects.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte picks the UI scale and the parent length, the rest is the text.
    const uint8_t pick = data[0];
    uiScaler::mScale = 0.5f + (pick & 7) * 0.25f;
    const int parent = (pick & 0x80) ? -(pick * 97) : pick * 1013;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    int consumed = 0;
    parseNumber(text, consumed, (pick & 1) != 0);
    if (consumed < 0 || static_cast<size_t>(consumed) > text.size())
        __builtin_trap();
    intValue(text.c_str(), 3, parent);
    intValueScaled(text.c_str(), 3, parent);
    floatValue(text.c_str(), 3.0f, static_cast<float>(parent));
    floatValueScaled(text.c_str(), 3.0f, static_cast<float>(parent));

    const qorVector4 colour = uiColor::parseColor4(text);
    const std::string written = uiColor::makeColorString(colour);
    if (written.rfind("rgba(", 0) != 0)
        __builtin_trap();

    qorUIObjectBox box;
    box.mParentRect = {0, 0, static_cast<double>(parent), 300};
    box.mX = text;
    box.mW = text;
    box.update(false);
    return 0;
}
