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
#include <vector>

namespace hashling {

std::string MD5FromBytes(const void* data, size_t size) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    // An empty input still has a digest; EVP wants a valid pointer for it.
    static const unsigned char empty = 0;
    if (EVP_Digest(size ? data : &empty, size, md, &mdLen, EVP_md5(), nullptr) != 1 || mdLen != 16)
        return std::string();
    std::string hex(32, '0');
    for (unsigned i = 0; i < 16; ++i)
        std::snprintf(&hex[2 * i], 3, "%02hhx", md[i]);
    return hex;
}

std::string MD5FromString(std::string_view text) {
    return MD5FromBytes(text.data(), text.size());
}

std::string MD5FromFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string(kErrorReadingFile);

    // Only regular files: a folder cannot be read, and a device or pipe may never end.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::string(kErrorReadingFile);
    }

    // The whole file is read into memory first, then digested in one pass. Reads go
    // straight into a buffer of the file's size (not zero-filled); should the file grow
    // while it is read, the rest is appended until end of file.
    size_t expected = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    std::unique_ptr<unsigned char[]> whole(new (std::nothrow) unsigned char[expected + 1]);
    if (!whole) {
        ::close(fd);
        return std::string(kErrorReadingFile);
    }
    size_t used = 0;
    std::vector<unsigned char> extra;
    unsigned char chunk[1 << 16];
    for (;;) {
        bool inWhole = used < expected;
        unsigned char* dst = inWhole ? whole.get() + used : chunk;
        size_t room = inWhole ? expected - used : sizeof chunk;
        ssize_t n = ::read(fd, dst, room);
        if (n > 0) {
            if (inWhole)
                used += static_cast<size_t>(n);
            else
                extra.insert(extra.end(), chunk, chunk + n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            return std::string(kErrorReadingFile);
        }
    }
    ::close(fd);

    std::string digest;
    if (extra.empty()) {
        digest = MD5FromBytes(whole.get(), used);
    } else {
        std::vector<unsigned char> bytes(whole.get(), whole.get() + used);
        bytes.insert(bytes.end(), extra.begin(), extra.end());
        digest = MD5FromBytes(bytes.data(), bytes.size());
    }
    return digest.empty() ? std::string(kErrorReadingFile) : digest;
}

std::string run(int argc, const char* const* argv) {
    if (argc != 3 || !argv[1] || !argv[2])
        return std::string(kInvalidArguments);
    if (std::strcmp(argv[1], "file") == 0)
        return MD5FromFile(argv[2]);
    if (std::strcmp(argv[1], "string") == 0)
        return MD5FromString(argv[2]);
    return std::string(kInvalidArguments);
}

} // namespace hashling
