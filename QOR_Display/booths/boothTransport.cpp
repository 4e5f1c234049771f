// Serial ports over termios, FTDI adapters over libftdi1, and the adapter search.
#include "QOR_Display/booths/boothTransport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ftdi.h>
#include <poll.h>
#include <sstream>
#include <termios.h>
#include <unistd.h>

#include "foundation/ApplicationServices.h"
#include "foundation/folderRoots.h"

namespace {

// Finds, opens and talks to viewing booths, either through a serial port or through a USB adapter
// driven by libftdi1. Both transports send whole buffers and gather a line byte by byte until a
// newline, a full buffer or a deadline. Port listing and port choice are separate, so the choice
// works on any list of paths. Callers reach the real functions through a table of replaceable
// hooks, which is filled on first use and can be reset.
std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isByIdName(const std::string& path) { return path.find("/serial/by-id/") != std::string::npos; }
// The mark has to be in the file name itself; "SLS" in a parent folder does not count.
bool isSlsAdapter(const std::string& path)
{
    return isByIdName(path) && baseName(path).find("SLS") != std::string::npos;
}
// Of the by-id names only the SLS ones pass; other links in that folder are never candidates.
bool isUsbSerial(const std::string& path) { return baseName(path).starts_with("ttyUSB") || isSlsAdapter(path); }
bool isUsbModem(const std::string& path) { return baseName(path).starts_with("ttyACM"); }

// A folder that cannot be opened gives an empty list, not an error. Directory order is
// unspecified, so the paths are sorted, as text: "ttyUSB10" comes before "ttyUSB2".
std::vector<std::string> listMatching(const std::string& folder, const char* prefix)
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!prefix || name.starts_with(prefix))
            found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Any rate other than 38400 falls back to 19200.
speed_t speedOf(int baud) { return baud == 38400 ? B38400 : B19200; }

// ---- the adapter over libftdi1 ----
class ftdiAdapter : public boothUsbAdapter {
public:
    // Takes ownership of an opened context; the destructor closes and frees it, so nobody else
    // may.
    explicit ftdiAdapter(ftdi_context* context) : mContext(context) {}
    ~ftdiAdapter() override
    {
        ftdi_usb_close(mContext);
        ftdi_free(mContext);
    }
    bool writeAll(const char* bytes, size_t length) override
    {
        size_t done = 0;
        while (done < length) {
            const int n =
                ftdi_write_data(mContext, reinterpret_cast<const unsigned char*>(bytes + done), int(length - done));
            // A write that makes no progress counts as failure too; otherwise the loop could spin
            // forever.
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }
    bool readLine(char* buffer, size_t capacity, int timeoutMilliseconds) override
    {
        if (!buffer || capacity == 0)
            return false;
        size_t used = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
        // The adapter answers at once with what it holds (its latency timer bounds the wait),
        // so the line is gathered a byte at a time until the deadline.
        while (used + 1 < capacity) {
            unsigned char byte = 0;
            const int n = ftdi_read_data(mContext, &byte, 1);
            if (n < 0)
                break;
            // The deadline is looked at only when nothing has arrived, so at least one read is
            // made even with a timeout of 0.
            if (n == 0) {
                if (std::chrono::steady_clock::now() >= deadline)
                    break;
                continue;
            }
            buffer[used++] = char(byte);
            if (byte == '\n')
                break;
        }
        // The loop stops one short of the capacity to leave room for this NUL. A partial line also
        // returns true, so a caller that needs a complete one must look for the newline.
        buffer[used] = 0;
        return used > 0;
    }
    bool setBaudRate(int baud) override { return ftdi_set_baudrate(mContext, baud) == 0; }
    bool setDataCharacteristics() override { return ftdi_set_line_property(mContext, BITS_8, STOP_BIT_1, NONE) == 0; }

private:
    ftdi_context* mContext;
};

// A negative status tells a failed search from one that found no adapter, which gives an empty
// list.
boothUsbListing listFtdi(const boothAdapterIds& ids, size_t maximum)
{
    boothUsbListing listing;
    ftdi_context* context = ftdi_new();
    if (!context) {
        listing.status = -1;
        return listing;
    }
    ftdi_device_list* devices = nullptr;
    const int count = ftdi_usb_find_all(context, &devices, int(ids.vendor), int(ids.product));
    if (count < 0) {
        listing.status = count;
    } else {
        for (ftdi_device_list* d = devices; d && listing.descriptions.size() < maximum; d = d->next) {
            char description[64] = {0};
            // An adapter whose strings cannot be read keeps its place with an empty description;
            // skipping it would shift the positions of those after it against the index openFtdi
            // takes.
            if (ftdi_usb_get_strings(context, d->dev, nullptr, 0, description, sizeof description, nullptr, 0) < 0)
                description[0] = 0;
            listing.descriptions.emplace_back(description);
        }
    }
    ftdi_list_free(&devices);
    ftdi_free(context);
    return listing;
}

std::unique_ptr<boothUsbAdapter> openFtdi(const boothAdapterIds& ids, int index)
{
    ftdi_context* context = ftdi_new();
    if (!context)
        return nullptr;
    // With no description or serial number given, the index counts all adapters of this vendor and
    // product. On failure the context is still ours and has to be freed.
    if (ftdi_usb_open_desc_index(context, int(ids.vendor), int(ids.product), nullptr, nullptr, unsigned(index)) < 0) {
        ftdi_free(context);
        return nullptr;
    }
    return std::make_unique<ftdiAdapter>(context);
}

} // namespace

// ---- serial ports ----

std::vector<std::string> listBoothSerialPorts(const std::string& devRoot)
{
    // The order matters to chooseBoothSerialPort, which prefers later entries: by-id links first,
    // then ttyUSB, then ttyACM.
    std::vector<std::string> paths = listMatching(devRoot + "/serial/by-id", nullptr);
    for (const char* prefix : {"ttyUSB", "ttyACM"}) {
        const std::vector<std::string> group = listMatching(devRoot, prefix);
        paths.insert(paths.end(), group.begin(), group.end());
    }
    return paths;
}

// An SLS booth never gets a ttyACM port; other booths accept both kinds. No candidate gives an
// empty string.
std::string chooseBoothSerialPort(const std::vector<std::string>& paths, bool slsBooth)
{
    std::vector<std::string> candidates;
    for (const std::string& path : paths)
        if (isUsbSerial(path) || (!slsBooth && isUsbModem(path)))
            candidates.push_back(path);
    if (candidates.empty())
        return {};
    std::string chosen = candidates.back();
    if (candidates.size() > 1) {
        // The last preferred path wins over the plain last one. For an SLS booth with an SLS by-id
        // link and "ttyUSB0", the start value is "ttyUSB0" and the loop changes it to the link.
        for (const std::string& path : candidates)
            if (isSlsAdapter(path) || (!slsBooth && isUsbModem(path)))
                chosen = path;
    }
    return chosen;
}

std::unique_ptr<boothSerialTransport> boothSerialTransport::open(const std::string& path, int baud, std::string* error)
{
    // O_NONBLOCK keeps the open from waiting for a carrier, and later makes reads and writes
    // return EAGAIN, which the methods below handle. O_NOCTTY stops the port from becoming the
    // controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = std::string(strerror(errno)) + "(" + std::to_string(errno) + ")";
        return nullptr;
    }
    termios options{};
    // Raw 8N1 from cleared attributes: no input translation, no output processing, no echo,
    // receiver on, modem lines ignored; reads return what is there (the deadline is ours).
    cfmakeraw(&options);
    options.c_cflag = CS8 | CREAD | CLOCAL;
    options.c_cc[VMIN] = 0;
    options.c_cc[VTIME] = 10;
    // The speed has to follow the assignment to c_cflag, because Linux keeps it in those bits and
    // the assignment would wipe it.
    cfsetispeed(&options, speedOf(baud));
    cfsetospeed(&options, speedOf(baud));
    if (tcsetattr(fd, TCSANOW, &options) != 0 || tcgetattr(fd, &options) != 0) {
        // The message is built before the descriptor is closed, since close can overwrite errno.
        if (error)
            *error = std::string(strerror(errno)) + "(" + std::to_string(errno) + ")";
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<boothSerialTransport>(new boothSerialTransport(fd));
}

boothSerialTransport::~boothSerialTransport()
{
    if (mFD >= 0)
        ::close(mFD);
}

bool boothSerialTransport::writeAll(const char* bytes, size_t length)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(mFD, bytes + done, length - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A full output queue is given up to one second to drain before each retry; the limit
        // applies to each wait, not to the whole buffer.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{mFD, POLLOUT, 0};
            if (::poll(&p, 1, 1000) > 0)
                continue;
        }
        return false;
    }
    return true;
}

bool boothSerialTransport::readLine(char* buffer, size_t capacity, int timeoutMilliseconds)
{
    if (!buffer || capacity == 0)
        return false;
    size_t used = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (used + 1 < capacity) {
        // The timeout covers the whole line, so each wait gets only the remainder: of 500 ms, a
        // byte after 200 leaves at most 300 for the next.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{mFD, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(p.revents & POLLIN))
            break;
        // Reading single bytes leaves whatever follows the newline in the driver for the next
        // call.
        char byte = 0;
        const ssize_t n = ::read(mFD, &byte, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        buffer[used++] = byte;
        if (byte == '\n')
            break;
    }
    buffer[used] = 0;
    return used > 0;
}

// ---- adapter identifiers ----

bool parseBoothConfigLine(const std::string& line, boothAdapterIds& ids)
{
    std::istringstream in(line);
    std::string vendor, product, rest;
    // Exactly two words are accepted; a third one rejects the line.
    if (!(in >> vendor >> product) || (in >> rest))
        return false;
    unsigned values[2];
    const std::string* texts[2] = {&vendor, &product};
    for (int i = 0; i < 2; ++i) {
        const std::string& text = *texts[i];
        size_t used = 0;
        unsigned long value = 0;
        try {
            value = std::stoul(text, &used, 16);
        } catch (...) {
            return false;
        }
        // stoul stops at the first bad character and accepts signs, hence the extra checks: "12G4"
        // uses 2 of 4 characters and fails, while "1F" and "0x1F" both give 31.
        if (used != text.size() || text[0] == '-' || text[0] == '+' || value > 0xFFFF)
            return false;
        values[i] = unsigned(value);
    }
    // Written only once both numbers are good, so a rejected line leaves the caller's defaults
    // whole.
    ids.vendor = values[0];
    ids.product = values[1];
    return true;
}

boothAdapterIds CheckConfigFile()
{
    boothAdapterIds ids;
    const std::string path = folderRootPath(FolderRoot::sharedSupport) + "/myBoothConfig.txt";
    std::vector<std::string> lines;
    // Only the first line counts; an empty file is treated like a missing one.
    if (ApplicationServices::readTextFile(path.c_str(), lines) && !lines.empty()) {
        fprintf(stderr, "Found myBoothConfig file\n");
        if (!parseBoothConfigLine(lines.front(), ids))
            fprintf(stderr, "myBoothConfig file: no vendor and product on its first line, setting default values\n");
        return ids;
    }
    fprintf(stderr, "Did not find myBoothConfig file, setting default values\n");
    return ids;
}

// ---- hooks ----

boothLinks& boothLinkHooks()
{
    static boothLinks links = [] {
        boothLinks l;
        return l;
    }();
    static bool ready = false;
    if (!ready) {
        // Set before the call because resetBoothLinkHooks calls this function again; with the flag
        // still false the two would recurse without end.
        ready = true;
        resetBoothLinkHooks();
    }
    return links;
}

// Overwrites every hook assigned here, so replacements made earlier are lost.
void resetBoothLinkHooks()
{
    boothLinks& links = boothLinkHooks();
    links.openSerial = [](const std::string& path, int baud, std::string* error) -> std::unique_ptr<boothTransport> {
        return boothSerialTransport::open(path, baud, error);
    };
    // Wrapped in a lambda so that the function's default folder applies, as the hook takes no
    // argument.
    links.listSerialPorts = [] { return listBoothSerialPorts(); };
    links.listUsb = listFtdi;
    links.openUsb = openFtdi;
    links.wait = [](int milliseconds) { ApplicationServices::sleep(milliseconds); };
}
