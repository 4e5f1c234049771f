// The digest tool: MD5 through libcrypto's EVP interface.
#include "tools/hashling/hashling.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace hashling {

namespace {

std::string hexOf(const unsigned char* md)
{
    std::string hex(32, '0');
    for (unsigned i = 0; i < 16; ++i)
        std::snprintf(&hex[2 * i], 3, "%02hhx", md[i]);
    return hex;
}

} // namespace

std::string MD5FromBytes(const void* data, size_t size)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    // An empty input still has a digest; EVP wants a valid pointer for it.
    static const unsigned char empty = 0;
    if (EVP_Digest(size ? data : &empty, size, md, &mdLen, EVP_md5(), nullptr) != 1 || mdLen != 16)
        return std::string();
    return hexOf(md);
}

std::string MD5FromString(std::string_view text) { return MD5FromBytes(text.data(), text.size()); }

std::string MD5FromFile(const std::string& path)
{
    // O_NONBLOCK so that opening a named pipe with no writer returns at once instead
    // of waiting for one; the kind of file is checked before anything is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::string(kErrorReadingFile);

    // Only regular files: a folder cannot be read, and a device or pipe may never end.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::string(kErrorReadingFile);
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    // The file is digested as it is read, one block at a time, so memory stays the
    // same whatever its size; nothing is known (or printed) until the whole file
    // has been read without a fault. The block is small enough to stay in the
    // processor's cache between the read and the digest and to come from the heap
    // rather than a mapping of its own (a 1 MiB block cost page faults and copies
    // through memory, and digested slower than md5sum does).
    constexpr size_t kBlock = size_t(64) << 10;
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kBlock]);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = block && ctx && EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) == 1;
    while (ok) {
        ssize_t n = ::read(fd, block.get(), kBlock);
        if (n > 0)
            ok = EVP_DigestUpdate(ctx.get(), block.get(), static_cast<size_t>(n)) == 1;
        else if (n == 0)
            break;
        else if (errno != EINTR)
            ok = false;
    }
    ::close(fd);

    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    if (!ok || EVP_DigestFinal_ex(ctx.get(), md, &mdLen) != 1 || mdLen != 16)
        return std::string(kErrorReadingFile);
    return hexOf(md);
}

std::string run(int argc, const char* const* argv)
{
    if (argc != 3 || !argv[1] || !argv[2])
        return std::string(kInvalidArguments);
    if (std::strcmp(argv[1], "file") == 0)
        return MD5FromFile(argv[2]);
    if (std::strcmp(argv[1], "string") == 0)
        return MD5FromString(argv[2]);
    return std::string(kInvalidArguments);
}

} // namespace hashling
