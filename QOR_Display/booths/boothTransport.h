// The links a viewing booth is driven over: a serial port (termios) or an FTDI USB adapter
// (libftdi1), behind one small interface so that the drivers can be run over a pty pair or
// a fake adapter. Also the adapter search and the adapter identifiers of "myBoothConfig.txt".
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class boothTransport {
public:
    virtual ~boothTransport() = default;
    // Writes every byte; false when the link refused any of them.
    virtual bool writeAll(const char* bytes, size_t length) = 0;
    // Reads one answer line into `buffer` (always terminated): stops after a line feed, when
    // the buffer is full, or at the deadline. False when nothing could be read.
    virtual bool readLine(char* buffer, size_t capacity, int timeoutMilliseconds) = 0;
    // Whether this is the serial port (true) or the USB adapter (false).
    virtual bool isSerial() const = 0;
};

// ---- serial ports ----
// The serial device paths of the machine: /dev/serial/by-id names, /dev/ttyUSB*,
// /dev/ttyACM*, each group sorted. `devRoot` stands for "/dev" (tests).
std::vector<std::string> listBoothSerialPorts(const std::string& devRoot = "/dev");
// The port a booth is driven over, or empty: USB serial adapters (ttyUSB, or a by-id name
// holding "SLS") and, for JUST booths, USB modems (ttyACM). With several candidates an
// SLS adapter (or, for JUST booths, a modem) wins.
std::string chooseBoothSerialPort(const std::vector<std::string>& paths, bool slsBooth);

class boothSerialTransport : public boothTransport {
public:
    // Opens the port read-write, non-blocking, without making it the controlling terminal,
    // and sets it raw, 8N1, at the speed (19200 or 38400). Null, with the reason, on failure.
    static std::unique_ptr<boothSerialTransport> open(const std::string& path, int baud, std::string* error);
    ~boothSerialTransport() override;
    bool writeAll(const char* bytes, size_t length) override;
    bool readLine(char* buffer, size_t capacity, int timeoutMilliseconds) override;
    bool isSerial() const override { return true; }
    int fd() const { return mFD; }

private:
    explicit boothSerialTransport(int fd) : mFD(fd) {}
    int mFD = -1;
};

// ---- FTDI adapters ----
struct boothAdapterIds {
    unsigned vendor = 0x0403;
    unsigned product = 0x6001;
};
// The first line of "myBoothConfig.txt": two hexadecimal numbers, vendor first. False (ids
// untouched) when the line does not hold exactly that.
bool parseBoothConfigLine(const std::string& line, boothAdapterIds& ids);
// The identifiers from "myBoothConfig.txt" in the shared-support folder, else the defaults.
boothAdapterIds CheckConfigFile();

// What an FTDI adapter offers the drivers; the real one is over libftdi1.
class boothUsbAdapter : public boothTransport {
public:
    bool isSerial() const override { return false; }
    virtual bool setBaudRate(int baud) = 0;
    // 8 data bits, one stop bit, no parity.
    virtual bool setDataCharacteristics() = 0;
};

// Lists the adapters with the identifiers (descriptions, at most `maximum`); a negative
// status on failure.
struct boothUsbListing {
    int status = 0;
    std::vector<std::string> descriptions;
};

// How the drivers reach their links; tests install their own.
struct boothLinks {
    std::function<std::unique_ptr<boothTransport>(const std::string& path, int baud, std::string* error)> openSerial;
    std::function<std::vector<std::string>()> listSerialPorts;
    std::function<boothUsbListing(const boothAdapterIds& ids, size_t maximum)> listUsb;
    std::function<std::unique_ptr<boothUsbAdapter>(const boothAdapterIds& ids, int index)> openUsb;
    // Pauses of the drivers (the booth needs time to act on a command).
    std::function<void(int milliseconds)> wait;
};
boothLinks& boothLinkHooks();
// The real links and waits.
void resetBoothLinkHooks();
