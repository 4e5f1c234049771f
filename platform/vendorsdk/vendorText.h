// Texts a vendor library writes (names, serial numbers, error texts) copied into the
// program's fixed areas: the library may fill its buffer to the end without a terminating
// zero, so neither side is read or written past its size.
#pragma once

#include <cstddef>
#include <string>

// Copies at most sourceSize bytes of source, up to its first zero, into area, writing at
// most areaSize - 1 characters and always a terminating zero (nothing for areaSize 0).
// Returns the number of characters written.
size_t vendorTextCopy(char* area, size_t areaSize, const char* source, size_t sourceSize);

// The text of a vendor buffer of size bytes, up to its first zero or its end.
std::string vendorText(const char* source, size_t size);
