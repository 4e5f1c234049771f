// Whole-file reading and writing, copying, folder removal, error-page detection and the
// text fixes of ApplicationServices.
#include "foundation/ApplicationServices.h"

#include "foundation/atomicFile.h"
#include "foundation/utils.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// A read shorter than this block tells copyFile that the source has ended or failed.
constexpr size_t kCopyBlock = 1048576;
// A file with more lines than this is not taken for an error page, even if it mentions a 404.
constexpr size_t k404MaxLines = 20;

// Lets a unique_ptr close the stream on each early return. The result of fclose is dropped, which
// is acceptable here because FilePtr holds streams opened for reading.
struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Reads a regular file whole. False when it cannot be opened, is not a regular file,
// is larger than the 32-bit lengths the callers use, or cannot be read completely.
bool readWholeFile(const char* path, std::string& bytes, bool reportOpenFailure = false)
{
    // Cleared before the first check, so a failure leaves the caller with an empty string and not
    // with old content.
    bytes.clear();
    if (!path)
        return false;
    FilePtr f(std::fopen(path, "rb"));
    if (!f)
        return false;
    struct stat st {};
    // The open stream is examined, not the path, so type and size belong to the very file that is
    // read below. A size of 2147483647 bytes still passes; one byte more is refused.
    if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT32_MAX)
        return false;
    bytes.resize(static_cast<size_t>(st.st_size));
    // An empty file succeeds without a read. A file that shrinks after fstat gives a short count
    // and fails as a whole, so no partial content gets out.
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
        bytes.clear();
        return false;
    }
    return true;
}

// Text ends at the first zero byte: the five bytes "ab", zero, "cd" give "ab". Without a zero byte
// the whole content is returned.
std::string upToFirstZero(const std::string& bytes)
{
    const size_t zero = bytes.find('\0');
    return zero == std::string::npos ? bytes : bytes.substr(0, zero);
}

// Writes through the system's one file replacer (a new file beside `path`, renamed over
// it), so a failed write never leaves a truncated file where a good one was.
bool replaceFile(const char* path, const std::function<bool(FILE*)>& fill)
{
    if (!path || !*path)
        return false;
    return writeFileAtomically(path, fill);
}

// A zero length succeeds without calling fwrite, so `bytes` may then be null; writeBinaryFile
// relies on this for empty files.
bool writeAll(FILE* f, const void* bytes, size_t length)
{
    return length == 0 || std::fwrite(bytes, 1, length, f) == length;
}

// Callback of nftw in deleteFolderAtPath. FTW_DP marks a folder whose content has already been
// visited, so rmdir can find it empty; this depends on the FTW_DEPTH flag of the walk.
int removeEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    if (type == FTW_DP)
        rmdir(path);
    else
        unlink(path);
    return 0; // carry on: whatever is left decides the result
}

// lstat does not follow a symbolic link, so a link whose target is gone still counts as existing
// and deleteFolderAtPath still removes it.
bool pathExists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

bool ApplicationServices::readTextFile(const char* path, std::string& text)
{
    text.clear();
    std::string bytes;
    if (!readWholeFile(path, bytes))
        return false;
    text = upToFirstZero(bytes);
    return true;
}

bool ApplicationServices::readTextFile(const char* path, std::vector<std::string>& lines)
{
    lines.clear();
    std::string bytes;
    if (!readWholeFile(path, bytes))
        return false;
    uiUtils::split(upToFirstZero(bytes), '\n', lines);
    for (std::string& line : lines) {
        // A CR of CR LF files and other trailing control characters or one blank go;
        // bytes of multi-byte characters (128 and above) stay.
        const unsigned char last = line.empty() ? 0 : static_cast<unsigned char>(line.back());
        // At most one character goes per line: "a", blank, CR keeps its blank. A line of a single
        // character stays as it is, even if that is a control character.
        if (line.size() > 1 && last <= 32)
            line.pop_back();
    }
    return true;
}

// Adds to `entries` without clearing it: a key already there is overwritten, and of duplicate keys
// in the file the last wins. A line that does not split into exactly two parts is skipped. After a
// failed read `lines` is empty, so the map stays untouched.
bool ApplicationServices::readTextFile(const char* path, std::map<std::string, std::string>& entries)
{
    std::vector<std::string> lines;
    const bool ok = readTextFile(path, lines);
    for (const std::string& line : lines) {
        const std::vector<std::string> parts = uiUtils::split(line, '=');
        if (parts.size() == 2)
            entries[parts[0]] = parts[1];
    }
    return ok;
}

// Writes the full size, zero bytes included, whereas readTextFile stops at the first of them.
bool ApplicationServices::writeTextFile(const char* path, const std::string& text)
{
    return replaceFile(path, [&](FILE* f) { return writeAll(f, text.data(), text.size()); });
}

// The last line gets its line feed too, and an empty list writes an empty file.
bool ApplicationServices::writeTextFile(const char* path, const std::vector<std::string>& lines)
{
    return replaceFile(path, [&](FILE* f) {
        for (const std::string& line : lines)
            if (!writeAll(f, line.data(), line.size()) || std::fputc('\n', f) == EOF)
                return false;
        return true;
    });
}

// On success with a length above zero the caller owns `buffer` and must release it with delete[].
// An empty file returns true with length 0 and leaves `buffer` as it was, so the caller should set
// it to null beforehand. On failure neither output is changed.
bool ApplicationServices::readBinaryFile(const char* path, unsigned char*& buffer, uint32_t& length)
{
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        gAppServicesLogs.printf("ApplicationServices::readBinaryFile file cannot be read: %s\n", path ? path : "");
        return false;
    }
    length = static_cast<uint32_t>(bytes.size());
    if (length != 0) {
        buffer = new unsigned char[length];
        std::copy(bytes.begin(), bytes.end(), buffer);
    }
    return true;
}

bool ApplicationServices::writeBinaryFile(const char* path, const void* bytes, uint32_t length)
{
    if (!bytes && length != 0)
        return false;
    const bool ok = replaceFile(path, [&](FILE* f) { return writeAll(f, bytes, length); });
    if (!ok) {
        // The caller may tell the user why: the log line must not change errno.
        const int cause = errno;
        gAppServicesLogs.printf("ApplicationServices::writeBinaryFile file cannot be written: %s\n", path ? path : "");
        errno = cause;
    }
    return ok;
}

bool ApplicationServices::copyFile(const char* destination, const char* source)
{
    if (!destination || !source)
        return false;
    // The two strings are compared as text and no file is opened; two spellings of one path go on
    // to the normal copy.
    if (std::string(destination) == source)
        return true;
    // The source is opened before the replacement starts, so a missing source leaves the
    // destination alone.
    FilePtr in(std::fopen(source, "rb"));
    if (!in)
        return false;
    std::unique_ptr<char[]> block(new char[kCopyBlock]);
    return replaceFile(destination, [&](FILE* out) {
        for (;;) {
            const size_t n = std::fread(block.get(), 1, kCopyBlock, in.get());
            if (!writeAll(out, block.get(), n))
                return false;
            // A file of 2500000 bytes takes two full blocks and one of 402848, which ends the
            // loop. One of exactly two blocks needs a third read of 0 bytes, which writeAll
            // accepts.
            if (n < kCopyBlock)
                return !std::ferror(in.get()); // a read error is no complete copy
        }
    });
}

bool ApplicationServices::deleteFolderAtPath(const std::string& path)
{
    if (path.empty())
        return false;
    // A folder that is already absent counts as removed.
    if (!pathExists(path))
        return true;
    // FTW_PHYS makes the walk report symbolic links instead of following them, so a link is
    // unlinked and its target stays. The result of nftw is not needed, since the check below
    // decides.
    nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return !pathExists(path);
}

// Needs all three: at most k404MaxLines lines, "<" as the very first character, and one of the
// marks in some line. An unreadable or empty file gives false, so false does not mean that the
// file is usable.
bool ApplicationServices::is404ErrorFile(const char* path)
{
    std::string bytes;
    if (!readWholeFile(path, bytes) || bytes.empty())
        return false;
    std::vector<std::string> lines;
    if (!readTextFile(path, lines))
        return false;
    if (lines.empty() || lines.size() > k404MaxLines || lines[0].empty() || lines[0][0] != '<')
        return false;
    static const char* const kMarks[] = {"404 Not Found", "404 not found", ">404 "};
    for (const std::string& line : lines)
        for (const char* mark : kMarks)
            if (line.find(mark) != std::string::npos)
                return true;
    return false;
}

// Swaps single bytes, so the length stays the same: a+b=c becomes a_b-c.
std::string ApplicationServices::filterNameString(const std::string& name)
{
    std::string out = name;
    for (char& c : out) {
        switch (c) {
        case '"':
        case '\'': c = '`'; break;
        case ',':
        case '+': c = '_'; break;
        case '=':
        case '&': c = '-'; break;
        default: break;
        }
    }
    return out;
}

// `characters` is a set, not a sequence to search for: "abc" with the set "ca" and replacement "-"
// gives "-b-". A null set returns the text unchanged.
std::string ApplicationServices::correctString(const std::string& text, const char* characters, char replacement)
{
    std::string out = text;
    if (!characters)
        return out;
    const std::string set = characters;
    for (char& c : out)
        if (set.find(c) != std::string::npos)
            c = replacement;
    return out;
}

// "Deep Red 2" is written as "Deep^Red^2", and correctCIELabelRead turns it back. A "^" already in
// the label comes back as a blank.
std::string ApplicationServices::correctCIELabelWrite(const std::string& text) { return correctString(text, " ", '^'); }

std::string ApplicationServices::correctCIELabelRead(const std::string& text) { return correctString(text, "^", ' '); }
