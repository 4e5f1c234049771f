// MD5 through libcrypto's EVP interface, and the ICC profile ID.
#include "Profiling/iccMD5.h"

#include <cstring>

#include <openssl/evp.h>

// A digest runs as MD5Init, then MD5Update calls, then MD5Final, which frees the state allocated
// here. A refused start sets failed and leaves evp null, so the later steps skip the library's
// digest calls and one test of failed after MD5Final is enough.
void MD5Init(MD5Context* c)
{
    std::memset(c->digest, 0, sizeof c->digest);
    c->failed = false;
    EVP_MD_CTX* evp = EVP_MD_CTX_new();
    if (!evp || EVP_DigestInit_ex(evp, EVP_md5(), nullptr) != 1) {
        EVP_MD_CTX_free(evp);
        evp = nullptr;
        c->failed = true;
    }
    c->evp = evp;
}

void MD5Update(MD5Context* c, const uint8_t* bytes, uint32_t length)
{
    if (c->failed || !c->evp || (length && !bytes))
        return;
    if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(c->evp), bytes, length) != 1)
        c->failed = true;
}

void MD5Final(MD5Context* c)
{
    EVP_MD_CTX* evp = static_cast<EVP_MD_CTX*>(c->evp);
    unsigned int n = 0;
    // MD5 must report exactly 16 bytes; any other outcome counts as a failure and clears the
    // digest below.
    if (!c->failed && evp && (EVP_DigestFinal_ex(evp, c->digest, &n) != 1 || n != sizeof c->digest))
        c->failed = true;
    if (c->failed)
        std::memset(c->digest, 0, sizeof c->digest);
    EVP_MD_CTX_free(evp);
    c->evp = nullptr;
}

bool ICC_ComputeProfileID(const uint8_t* profile, size_t size, uint8_t id[16])
{
    constexpr size_t kHeader = 128;
    if (!profile || size < kHeader)
        return false;
    // The fields are cleared in a copy, as the caller's bytes are const. Because the ID field
    // counts as zero, storing the result in the profile does not change its ID.
    uint8_t header[kHeader];
    std::memcpy(header, profile, kHeader);
    std::memset(header + 44, 0, 4);
    std::memset(header + 64, 0, 4);
    std::memset(header + 84, 0, 16);
    MD5Context c;
    MD5Init(&c);
    MD5Update(&c, header, kHeader);
    // Whole profiles are far below 4 GB, but feed the rest in pieces all the same.
    for (size_t at = kHeader; at < size;) {
        const uint32_t n = uint32_t(size - at < 0x40000000u ? size - at : 0x40000000u);
        MD5Update(&c, profile + at, n);
        at += n;
    }
    MD5Final(&c);
    if (c.failed)
        return false;
    std::memcpy(id, c.digest, 16);
    return true;
}
