// Feeds the effects database's small text readers arbitrary text: a finish's and a texture's
// "params.txt", "texscale.txt" and "tunefx.txt".
#include <cstddef>
#include <cstdint>
#include <string>

#include "qor_3D/fxDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const fxdb::FinishParams finish = fxdb::parseFinishParams(text);
    if (finish.finish.size() > 511)
        __builtin_trap();
    fxdb::parseTextureParams(text);
    fxdb::parseTexScale(text);
    fxdb::parseTuneFx(text);
    return 0;
}
