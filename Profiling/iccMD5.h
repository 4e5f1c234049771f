// MD5 (RFC 1321) in its incremental form, through the system's cryptography
// library, and the ICC profile ID computed with it.
#pragma once

#include <cstddef>
#include <cstdint>

struct MD5Context {
    void* evp = nullptr;     // the library's digest state while a digest runs
    uint8_t digest[16] = {}; // filled by MD5Final
    bool failed = false;     // the library refused a step; the digest is zero
};

void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const uint8_t* bytes, uint32_t length);
// Ends the digest, leaves it in context->digest and releases the state.
void MD5Final(MD5Context* context);

// The profile ID the ICC prescribes: the MD5 of the whole profile with the profile
// flags (bytes 44..47), the rendering intent (64..67) and the profile ID (84..99)
// taken as zero. The profile itself is not changed. False when size is shorter
// than a header or the digest failed.
bool ICC_ComputeProfileID(const uint8_t* profile, size_t size, uint8_t id[16]);
