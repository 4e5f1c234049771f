// Decodes arbitrary text as Base64 and checks that the bytes survive a second round trip.
#include "foundation/Base64.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string bytes = Base64::decode(text);
    if (bytes.size() > size)
        std::abort();
    std::string again = Base64::encode(bytes);
    if (again.size() != (bytes.size() + 2) / 3 * 4 || Base64::decode(again) != bytes)
        std::abort();
    return 0;
}
