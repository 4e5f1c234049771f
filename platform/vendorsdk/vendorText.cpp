// Bounded copies of vendor texts.
#include "platform/vendorsdk/vendorText.h"

#include <cstring>

size_t vendorTextCopy(char* area, size_t areaSize, const char* source, size_t sourceSize)
{
    if (!area || areaSize == 0)
        return 0;
    const size_t length = source ? strnlen(source, sourceSize) : 0;
    const size_t count = length < areaSize - 1 ? length : areaSize - 1;
    if (count)
        std::memmove(area, source, count);
    area[count] = '\0';
    return count;
}

std::string vendorText(const char* source, size_t size)
{
    return source ? std::string(source, strnlen(source, size)) : std::string();
}
