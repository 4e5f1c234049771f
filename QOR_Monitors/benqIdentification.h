// BenQ SW monitors as the DNA library reaches them: one monitor's identity and model
// family, the list of monitors behind the USB-to-I2C adapters, the connection to the one
// monitor the plug-in drives, and the description of its look-up tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QOR_Monitors/monitorWait.h"
#include "foundation/logz.h"
#include "platform/vendorsdk/benqSdk.h"

class BenQScaler;


// The SDK call trace ("BenQ.log") and the channels of the BenQ code.
extern logz gLogsBenQ;
extern logz gLogsBenQErrors;
// Appends a formatted line to "BenQ.log"; its first call clears "BenQMeas.log".
void BENQLOG(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Logs one DNA call's outcome under its label; true when status is 0.
bool benqDNACall(const char* label, BenQ_DNA_Status status);

// What the monitor reports about its look-up tables. Multi-byte fields are big-endian.
struct BenQLUTInfo {
    static constexpr size_t kSize = 19;
    uint8_t raw[kBenQLUTInfoRawSize] = {};
    uint8_t info[kSize] = {};

    bool populated() const { return info[0] != 0; }
    void clear();
    // Reads the description from the monitor when not read yet or when forced.
    void populate(bool force);

    int preTables() const { return info[0]; }
    int preBits() const { return info[1]; }
    int preEntries() const { return (info[2] << 8) | info[3]; }
    int prePage() const { return info[4]; }
    int preFormat() const { return info[5]; }
    int postTables() const { return info[6]; }
    int postBits() const { return info[7]; }
    int postEntries() const { return (info[8] << 8) | info[9]; }
    int postPage() const { return info[10]; }
    int postFormat() const { return info[11]; }
    // 2^bits - 1 of a stage (0 for a bit count outside 1..16).
    static int maxValue(int bits);
    // The decoded fields, as logged after a read.
    std::string describe() const;
};

class BenQIdentity {
public:
    BenQIdentity() = default;
    explicit BenQIdentity(const std::string& displayName) : name(displayName) {}

    bool isSW() const;
    bool isSW271() const;
    bool isSW240() const;
    bool isSW271C_MStar() const;
    bool isSW270C_MStar() const;
    bool isSW321C_MStar() const;
    bool isSW2700() const;
    bool isSW320() const;
    bool is3200_MStar() const;
    bool isSWCSerie_MStar() const;
    bool isSWOld() const;

    // The name as compared: brand, "PT" suffixes of two models and OS index suffix dropped.
    static std::string trimName4Comp(const std::string& name);
    bool matchingWith(const std::string& other) const;

    std::string name;
    BenQ_Handle handle = 0;
    BenQLUTInfo lutInfo;
    std::string scalerID;
    std::string firmwareVersion;

private:
    bool has(const char* text) const { return name.find(text) != std::string::npos; }
};

class BenQDNA;

class BenQEnumerator {
public:
    bool enumerateBenQDevices(int maxAgeSeconds, int attempt);
    bool alreadyEnumerated(int maxAgeSeconds);
    void disconnectAll();
    bool initDNA(BenQDNA& dna, const std::string& name, int index);

    std::vector<BenQIdentity> devices;
    std::string lastEnumerated;
    logz mLog{"BenQEnumerator"};
};

class BenQDNA {
public:
    enum scalerType {
        RTK = 0,
        SW2700_RTK = 1,
        SW271_RTK = 2,
        SW240_RTK = 3,
        SW320_RTK = 4,
        MST = 5,
        P3200_MST = 6,
        SW270C_MST = 7
    };

    BenQDNA();
    ~BenQDNA();
    BenQDNA(const BenQDNA&) = delete;
    BenQDNA& operator=(const BenQDNA&) = delete;

    static std::string getDNAErrorString(BenQ_DNA_Status status);
    // Cleans a text answer: cut at cut, then trailing characters that are neither ASCII
    // letters nor digits are dropped. Reads no further than size bytes of raw.
    static std::string cleanDNAText(const char* raw, size_t size, size_t cut);

    static bool BenQOpen(BenQ_Handle handle);
    static void BenQClose();
    void disconnect();
    bool connect(const std::string& name, int index);

    std::string getDNAinfoString(const std::string& query, int tries);
    std::string getDisplayName() { return getDNAinfoString("GetDisplayName", 5); }
    std::string getSerialNumber() { return getDNAinfoString("GetDisplaySerialNumber", 5); }
    std::string getScalarID() { return getDNAinfoString("GetDisplayScalarID", 5); }
    std::string getFirmwareVersion() { return getDNAinfoString("GetDisplayFWVersion", 5); }

    void setBrightness(int value);
    void setLastBrightness();
    void setCalibrationMode(int mode);
    void setupColorEngine(int mode);
    void initialize(int brightness);
    void createScaler(int type);

    BenQLUTInfo lutInfo;
    std::unique_ptr<BenQScaler> scaler;
    BenQ_Handle handle = 0;
    std::string displayName;
    int lastBrightness = 100;

    static BenQ_Handle mLastBenQHandle;
    // The process's one enumerator.
    static BenQEnumerator& enumerator();

private:
    logz mLog{"BenQ"};
};
