// The constants stamped into every display profile this system builds: creator
// signature, default copyright line and base option bits.
#pragma once

#include <cstdint>
#include <string>

// "KX  " as a big-endian 32-bit signature.
void Configuration_Creator(uint32_t* creator);
void Configuration_CopyRight(std::string* text);
void Configuration_SpecialFlags(uint64_t* flags);
