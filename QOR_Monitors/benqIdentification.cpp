// BenQ monitors through the DNA library: identities and model families, enumeration and
// matching, the connection with its queries and settings, and the LUT description.
#include "QOR_Monitors/benqIdentification.h"

#include <cstdarg>
#include <cstring>

#include "QOR_Monitors/benqScalerTables.h"
#include "foundation/ApplicationServices.h"
#include "foundation/MiscServices.h"

namespace {

// The names of the inputs GetInputSourceIndex answers, by index.
const char* const kInputNames[] = {"DVI-1",
                                   "DVI-2",
                                   "DP-1",
                                   "DP-2",
                                   "DP-3",
                                   "HDMI-1",
                                   "HDMI-2",
                                   "SDI-1(SD-SDI or HD-SDI or 3G-SDI)",
                                   "SDI-2 (SD-SDI or HD-SDI)",
                                   "VGA",
                                   "DVI-A",
                                   "YPbPr",
                                   "RGB",
                                   "S-Video",
                                   "Composite"};

constexpr int kBrightnessItem = 16;

// The ranges are compared by hand, so the answer does not depend on the C locale, and a negative
// char (a byte above 0x7F) simply gives false, where std::isalnum would have undefined behaviour.
bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace

logz gLogsBenQ("BenQ");
logz gLogsBenQErrors("BenQErrors");

void BENQLOG(const char* format, ...)
{
    static bool first = true;
    if (first) {
        first = false;
        ApplicationServices::clearLog("BenQMeas.log");
    }
    char line[1024];
    va_list args;
    va_start(args, format);
    // Text longer than 1023 characters is cut here; vsnprintf still ends it with a zero byte.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The finished line goes through "%s", so a percent sign inside it is not read as a format a
    // second time.
    ApplicationServices::appendLog("BenQ.log", "%s", line);
}

// Every failure is turned into a log entry and a false result, nothing is thrown. Callers that
// retry do so on the returned value; the others go on with the next step.
bool benqDNACall(const char* label, BenQ_DNA_Status status)
{
    if (status != 0) {
        const std::string reason = BenQDNA::getDNAErrorString(status);
        gLogsBenQ.printfRed("[%s] DNA function failed, reason='%s'\n", label, reason.c_str());
        ApplicationServices::appendLog("BenQ.log", "[%s]DNA function failed, reason='%s'\n", label, reason.c_str());
        return false;
    }
    gLogsBenQ.printfBlue("[%s] DNA function succeeded\n", label);
    ApplicationServices::appendLog("BenQ.log", "[%s]DNA function succeeded\n", label);
    return true;
}

// ---- LUT description

void BenQLUTInfo::clear() { std::memset(info, 0, sizeof info); }

// For example 14 bits give 16383 and 16 bits give 65535. MSTScaler::sendTable takes the 0 result
// as a sign that the monitor's description cannot be used.
int BenQLUTInfo::maxValue(int bits) { return bits >= 1 && bits <= 16 ? (1 << bits) - 1 : 0; }

std::string BenQLUTInfo::describe() const
{
    char text[512];
    snprintf(text, sizeof text,
             "BENQ INFO:\nPreGamma----------------\n    #luts=%d\n    #maxVal=%d\n    #entries=%d\n    #page=%d\n"
             "    #compressed=%d\nPostGamma----------------\n    #luts=%d\n    #maxVal=%d\n    #entries=%d\n"
             "    #page=%d\n    #compressed=%d\n",
             preTables(), maxValue(preBits()), preEntries(), prePage(), preFormat() == 3, postTables(),
             maxValue(postBits()), postEntries(), postPage(), postFormat() == 3);
    return text;
}

// Fills info from the monitor and logs it. The answer is kept, so later calls return at once
// unless forced; a scaler gets its own copy when it is created and does not see a later read.
void BenQLUTInfo::populate(bool force)
{
    if (populated() && !force)
        return;
    gLogsBenQ.printf("BENQ INFO: calling GetLUTInfo\n");
    // Zeroing first matters when the call fails without writing: the copy below then leaves
    // info[0] at 0, populated() stays false, and the next unforced call asks the monitor again.
    std::memset(raw, 0, sizeof raw);
    benqDNACall("GetLUTInfo", benqSdk::shared().GetLUTInfo(raw));
    gLogsBenQ.printf("after BENQ INFO: called GetLUTInfo\n");
    monitorWait(500);
    std::memcpy(info, raw, kSize);
    const std::string text = describe();
    gLogsBenQ.printf("%s", text.c_str());
    ApplicationServices::appendLog("BenQ.log", "%s", text.c_str());
}

// ---- identity

bool BenQIdentity::isSW() const { return has("SW"); }
// has() is a substring search, so "SW271C" contains "SW271" as well and must be ruled out here.
// isSW240 does the same for "SW2401".
bool BenQIdentity::isSW271() const { return has("SW271") && !isSW271C_MStar(); }
bool BenQIdentity::isSW240() const { return has("SW240") && !has("SW2401"); }
bool BenQIdentity::isSW271C_MStar() const { return has("SW271C"); }
bool BenQIdentity::isSW270C_MStar() const { return has("SW270C"); }
bool BenQIdentity::isSW321C_MStar() const { return has("SW321C"); }
bool BenQIdentity::isSW2700() const { return has("SW2700"); }
bool BenQIdentity::isSW320() const { return has("SW320"); }
// Matches the text "3200" anywhere in the name, so both the "PV3200" and the shortened "P3200"
// spellings qualify.
bool BenQIdentity::is3200_MStar() const { return has("3200"); }

bool BenQIdentity::isSWCSerie_MStar() const
{
    // A known scaler ID overrules the name: one that starts with 'M' gives true, and one that
    // starts otherwise gives false even for a name such as "SW271C". The names are consulted only
    // while the ID is empty.
    if (!scalerID.empty())
        return scalerID[0] == 'M';
    return isSW270C_MStar() || isSW321C_MStar() || isSW271C_MStar();
}

bool BenQIdentity::isSWOld() const
{
    // This is an equality test, not an ordering: an SW model with a different version string, an
    // empty one included, gives true.
    const bool old = isSW() && firmwareVersion != "V002_20160726";
    logz log("BenQIdentity");
    log.printf("%s OLD FIRMWARE....=%s\n", old ? "is" : "is NOT", firmwareVersion.c_str());
    ApplicationServices::appendLog("QA.log", "%s OLD FIRMWARE....=%s\n", old ? "is" : "is NOT",
                                   firmwareVersion.c_str());
    return old;
}

// Reduces a name to the part two sources agree on. "BenQ SW2700PT 2" becomes "SW2700PT 2", then
// "SW2700 2", and finally "SW2700". The steps depend on this order, because the model prefixes are
// looked for at position 0, after the brand is gone.
std::string BenQIdentity::trimName4Comp(const std::string& name)
{
    std::string s = name;
    // Five characters go, the brand and the one separator after it. A name that is just the brand,
    // with or without a separator, becomes empty.
    if (s.compare(0, 4, "BenQ") == 0)
        s = s.size() > 5 ? s.substr(5) : std::string();
    if (s.compare(0, 8, "SW2700PT") == 0)
        s = "SW2700" + s.substr(8);
    // The longer prefix has to be tested first; with the order reversed "PV3200PT" would become
    // "P3200PT" instead of "P3200".
    if (s.compare(0, 8, "PV3200PT") == 0)
        s = "P3200" + s.substr(8);
    else if (s.compare(0, 6, "PV3200") == 0)
        s = "P3200" + s.substr(6);
    // Drops a space or underscore followed by a digit from 1 to 4, so "SW271C_3" becomes "SW271C".
    // A plain "SW271" keeps its last digit because the character before it is a 7.
    if (s.size() > 2) {
        const char sep = s[s.size() - 2];
        const char digit = s[s.size() - 1];
        if ((sep == ' ' || sep == '_') && digit >= '1' && digit <= '4')
            s.resize(s.size() - 2);
    }
    return s;
}

// Both sides are trimmed, so "SW271 1" and "SW271 2" match each other. Two monitors of one model
// cannot be told apart by this test, which is why initDNA looks at the index first.
bool BenQIdentity::matchingWith(const std::string& other) const
{
    logz log("BenQIdentity");
    log.printf("comparing '%s' and '%s'\n", name.c_str(), other.c_str());
    return trimName4Comp(other) == trimName4Comp(name);
}

// ---- enumeration

bool BenQEnumerator::alreadyEnumerated(int maxAgeSeconds)
{
    // The time stamp is set after a complete pass and cleared by disconnectAll, so an empty one
    // means there is no complete list to reuse, whatever age is allowed.
    if (lastEnumerated.empty())
        return false;
    const int elapsed = MiscServices::getDateTimeElapsed(lastEnumerated);
    mLog.printfMagenta("elapsed=%d vs max=%d\n", elapsed, maxAgeSeconds);
    return elapsed < maxAgeSeconds;
}

// Forgets the device list together with its time stamp, so the next enumeration cannot be answered
// from the old one. Pointers into devices, such as the one initDNA holds, are invalid after this.
void BenQEnumerator::disconnectAll()
{
    BenQDNA::BenQClose();
    monitorWait(100);
    devices.clear();
    lastEnumerated.clear();
}

// Opens each adapter in turn, asks the monitor behind it for its name and stores name and handle.
// The attempt argument counts restarts: callers begin with 0, passes 0, 1 and 2 do the work, and
// attempt 3 gives up. A maxAgeSeconds below 1 forces a new pass.
bool BenQEnumerator::enumerateBenQDevices(int maxAgeSeconds, int attempt)
{
    if (attempt >= 3) {
        mLog.printfBlue("enumerateBenQDevices failed after %d tries\n", attempt + 1);
        return false;
    }
    mLog.mName = "BenQEnumerator";
    mLog.printfBlue("enumerateBenQDevices\n");
    if (maxAgeSeconds >= 1 && alreadyEnumerated(maxAgeSeconds)) {
        mLog.printfBlue("successfully enumerated already not so long ago, %d devices found\n", int(devices.size()));
        return true;
    }
    disconnectAll();
    benqSdk& sdk = benqSdk::shared();
    char version[kBenQVersionSize] = {};
    sdk.GetDNAVersion(version);
    mLog.printf("BenQ DNA version:%s\n", version);

    benqDNACall("BenQSetVIDPID", sdk.BenQSetVIDPID(0x0403, 0x7A58));
    // BenQClose does nothing when mLastBenQHandle is 0, so this direct call also covers a port
    // that the class has no record of.
    benqDNACall("BenQCloseFTDI in enumerate", sdk.BenQCloseFTDI());
    std::vector<BenQ_Handle> handles;
    benqDNACall("BenQLoadFTDIInfo", sdk.BenQLoadFTDIInfo(handles));
    mLog.printfBlue("found %d devices\n", int(handles.size()));
    if (handles.empty()) {
        mLog.printfRed("zero devices found!\n");
        return false;
    }
    for (BenQ_Handle h : handles) {
        if (h == 0) {
            mLog.printfRed("Device Handle is Null!\n");
            return false;
        }
        // The name query takes no handle, it is answered through whichever adapter is open. The
        // right port must therefore be open before the probe asks.
        if (!BenQDNA::BenQOpen(h)) {
            mLog.printfRed("Cannot open Handle: %llx!\n", static_cast<unsigned long long>(h));
            return false;
        }
        monitorWait(300);
        // A temporary object is enough for the query, but its handle must be set or
        // getDNAinfoString returns an empty string at once. Calling connect() instead would lead
        // back here through initDNA.
        BenQDNA probe;
        probe.handle = h;
        const std::string name = probe.getDisplayName();
        mLog.printfRed("Display name='%s' for handle (%llx)\n", name.c_str(), static_cast<unsigned long long>(h));
        // One missing name restarts the whole pass. The devices collected so far do not turn up
        // twice, because the next attempt runs disconnectAll before it scans.
        if (name.empty()) {
            mLog.printfRed("Display name is empty, let's try again...\n");
            return enumerateBenQDevices(maxAgeSeconds, attempt + 1);
        }
        BenQIdentity identity(name);
        identity.handle = h;
        BenQDNA::BenQClose();
        monitorWait(200);
        // The stored identity carries a name and a handle and nothing else. With scalerID still
        // empty, isSWCSerie_MStar decides by name for these entries.
        devices.push_back(identity);
    }
    lastEnumerated = MiscServices::getCurrentDateTimeGMT();
    return true;
}

bool BenQEnumerator::initDNA(BenQDNA& dna, const std::string& name, int index)
{
    // The list may be up to 6000 seconds old. A failed enumeration does not end the search, since
    // devices found before the failure stay in the list and can still match.
    if (!enumerateBenQDevices(6000, 0))
        mLog.printf("initDNA enumerateBenQDevices has failed\n");
    const BenQIdentity* chosen = nullptr;
    // The index is accepted only if the name at that position matches too. An index that is
    // negative, too large or out of step with the list falls back to the first device with a
    // matching name.
    if (index >= 0 && size_t(index) < devices.size() && devices[size_t(index)].matchingWith(name)) {
        mLog.printf("matched for index\n");
        chosen = &devices[size_t(index)];
    } else {
        for (const BenQIdentity& device : devices)
            if (device.matchingWith(name)) {
                mLog.printf("matched by name\n");
                chosen = &device;
                break;
            }
    }
    if (!chosen)
        return false;
    // Only the handle is passed on; the port is not opened here, connect() does that next.
    dna.handle = chosen->handle;
    return true;
}

// ---- connection

BenQ_Handle BenQDNA::mLastBenQHandle = 0;

BenQDNA::BenQDNA() = default;
// Defined here and not in the header, where BenQScaler is only declared: destroying the unique_ptr
// needs the complete type.
BenQDNA::~BenQDNA() = default;

BenQEnumerator& BenQDNA::enumerator()
{
    // Built on first use, so it does not depend on the order in which global objects of different
    // source files are initialised.
    static BenQEnumerator e;
    return e;
}

std::string BenQDNA::getDNAErrorString(BenQ_DNA_Status status)
{
    switch (status) {
    case 0: return std::string();
    case 3585: return "Initial USBtoI2C fail";
    case 3586: return "USBtoI2C Open fail";
    case 3587: return "Set VID PID fail";
    case 3588: return "Command No Response";
    case 3589: return "Command Data Error";
    case 3590: return "Command Throw Exception";
    case 3838: return "memory alloc fail";
    case 3839: return "interrupt";
    default: return "unknown error";
    }
}

std::string BenQDNA::cleanDNAText(const char* raw, size_t size, size_t cut)
{
    if (!raw || size == 0)
        return std::string();
    std::string text = vendorSdk_text(raw, size);
    if (text.size() > cut)
        text.resize(cut);
    // Moving left from the end, drop everything up to the last letter or digit; the first
    // character is never dropped.
    size_t end = text.size();
    // Punctuation inside the text survives, as the loop stops at the first letter or digit from
    // the right: "AB-12 ?" becomes "AB-12".
    while (end > 1 && !isAsciiAlnum(text[end - 1]))
        --end;
    text.resize(end);
    return text;
}

// One port is open at a time for the whole process, recorded in the static mLastBenQHandle.
// Opening the same handle again costs no SDK call, and opening another closes the current one
// first.
bool BenQDNA::BenQOpen(BenQ_Handle h)
{
    if (h == mLastBenQHandle && h != 0)
        return true;
    BenQClose();
    const bool ok = benqDNACall("BenQOpenFTDI", benqSdk::shared().BenQOpenFTDI(h));
    if (ok) {
        mLastBenQHandle = h;
        gLogsBenQ.printfBlue("FTDI Port opened handle=%llx\n", static_cast<unsigned long long>(h));
    } else {
        gLogsBenQ.printfBlue("FTDI Port Failed to open handle=%llx\n", static_cast<unsigned long long>(h));
    }
    return ok;
}

void BenQDNA::BenQClose()
{
    if (mLastBenQHandle == 0)
        return;
    // The record is cleared only when the SDK confirms the close. After a failed close the handle
    // stays, so the next BenQClose tries again.
    if (benqDNACall("BenQCloseFTDI in enumerate", benqSdk::shared().BenQCloseFTDI()))
        mLastBenQHandle = 0;
}

// Closes the shared port, whichever object opened it. The handle, name and scaler of this object
// are left as they are.
void BenQDNA::disconnect()
{
    BenQClose();
    monitorWait(100);
}

// Finds the monitor through the enumerator, opens its port and remembers the name. The old port is
// closed first, and since initDNA may open and close every adapter while scanning, the final open
// has to come after it.
bool BenQDNA::connect(const std::string& name, int index)
{
    if (name.empty())
        return false;
    disconnect();
    bool ok = enumerator().initDNA(*this, name, index);
    if (ok) {
        if (!BenQOpen(handle))
            return false;
        monitorWait(300);
        displayName = name;
    }
    mLog.printf("connected=%d\n", ok);
    int32_t input = 0;
    if (benqDNACall("GetInputSourceIndex", benqSdk::shared().GetInputSourceIndex(0, &input))) {
        // An index outside the table is logged as an empty name instead of reading past the array;
        // the sign is tested before the cast to size_t. This query is for the log and does not
        // change the result of connect().
        const char* inputName =
            input >= 0 && size_t(input) < sizeof kInputNames / sizeof kInputNames[0] ? kInputNames[input] : "";
        mLog.printfBlue("INPUT=%s\n", inputName);
        ApplicationServices::appendLog("BenQ.log", "INPUT=%s\n", inputName);
    }
    return ok;
}

// Sends one of four named queries to the open port, up to tries times, and returns the cleaned
// text or an empty string. It checks that handle is set but does not open the port, so BenQOpen
// must have succeeded before.
std::string BenQDNA::getDNAinfoString(const std::string& query, int tries)
{
    if (handle == 0)
        return std::string();
    logz log("DNA Query");
    ApplicationServices::appendLog("BenQ.log", "DNA Query\n");
    monitorWait(500);
    benqSdk& sdk = benqSdk::shared();
    for (int i = 0; i < tries; ++i) {
        // Each try starts with a zeroed buffer, so remains of a failed answer cannot mix with the
        // next one.
        char buffer[kBenQTextSize] = {};
        BenQ_DNA_Status status;
        size_t cut;
        if (query == "GetDisplaySerialNumber") {
            status = sdk.GetDisplaySerialNumber(buffer);
            cut = 13;
        } else if (query == "GetDisplayScalarID") {
            status = sdk.GetDisplayScalarID(buffer);
            cut = 16;
        } else if (query == "GetDisplayName") {
            status = sdk.GetDisplayName(buffer);
            cut = 13;
            log.printf("buffer = '%s'\n", vendorSdk_text(buffer, sizeof buffer).c_str());
        } else if (query == "GetDisplayFWVersion") {
            status = sdk.GetDisplayFWVersion(buffer);
            cut = 16;
        } else {
            log.printf("%s is an Unknown Query\n", query.c_str());
            ApplicationServices::appendLog("BenQ.log", "%s is an Unknown Query\n", query.c_str());
            return std::string();
        }
        if (!benqDNACall(query.c_str(), status)) {
            log.printf("%s Query Failing, trying again\n", query.c_str());
            ApplicationServices::appendLog("BenQ.log", "%s Query Failing, trying again\n", query.c_str());
            // The pause grows with each failure: 300, 400, 500, 600 and 700 ms over five tries,
            // also after the last one.
            monitorWait(i * 100 + 300);
            continue;
        }
        const std::string raw = vendorSdk_text(buffer, sizeof buffer);
        const std::string cleaned = cleanDNAText(buffer, sizeof buffer, cut);
        // The length test applies only when cleaning removed something: three characters or fewer
        // are then taken as a garbled answer and asked for again. An answer that needed no
        // cleaning is returned at any length, even empty, and enumerateBenQDevices deals with an
        // empty name itself.
        if (cleaned.size() < raw.size()) {
            log.printf("%s--> %s (after cleaning up '%s')\n", query.c_str(), cleaned.c_str(), raw.c_str());
            if (cleaned.size() <= 3) {
                log.printf("%s--> this is obviously a fail, let us try again\n", query.c_str());
                continue;
            }
            return cleaned;
        }
        log.printf("%s--> %s\n", query.c_str(), cleaned.c_str());
        return cleaned;
    }
    log.printf("%s Query Failed after %d tries\n", query.c_str(), tries);
    ApplicationServices::appendLog("BenQ.log", "%s Query Failed after %d tries\n", query.c_str(), tries);
    return std::string();
}

void BenQDNA::setBrightness(int value)
{
    mLog.printf("Set Brightness: %d\n", value);
    // Values of 4 and below are refused before anything is sent, and lastBrightness keeps its
    // earlier value.
    if (value <= 4) {
        mLog.printf("REFUSED Because too low %d\n", value);
        return;
    }
    BENQLOG("setBrightness: %d\n", value);
    benqDNACall("SetPictureAdjustment", benqSdk::shared().SetPictureAdjustment(kBrightnessItem, value));
    monitorWait(200);
    // Stored whether or not the SDK call succeeded, so setLastBrightness repeats the value last
    // asked for. Before the first accepted call it is 100.
    lastBrightness = value;
    monitorWait(300);
}

void BenQDNA::setLastBrightness()
{
    setBrightness(lastBrightness);
    monitorWait(2000);
    if (scaler)
        scaler->addDelayIfSlowodel(1500);
}

void BenQDNA::setCalibrationMode(int mode)
{
    mLog.printf("Setting Calibration Mode mode: %d\n", mode);
    // Without a scaler the mode still goes to the monitor but is not remembered: createScaler does
    // not hand it to a scaler made later, so set the mode again after creating one.
    if (scaler)
        scaler->calibrationMode = mode;
    benqSdk& sdk = benqSdk::shared();
    // Modes count from 1 here and from 0 in the SDK, so mode 1 is sent as index 0. A failure is
    // retried once after 500 ms, and the second outcome is only logged.
    if (!benqDNACall("SetCalibModeIndex", sdk.SetCalibModeIndex(mode - 1))) {
        monitorWait(500);
        mLog.printf("retrying SetCalibModeIndex...\n");
        benqDNACall("SetCalibModeIndex", sdk.SetCalibModeIndex(mode - 1));
    }
    monitorWait(3000);
}

void BenQDNA::setupColorEngine(int mode)
{
    mLog.printf("setupColorEngine mode=%d\n", mode);
    // The mode is selected first, including its three-second wait, and the settings for that same
    // mode follow.
    setCalibrationMode(mode);
    benqSdk& sdk = benqSdk::shared();
    if (!benqDNACall("SetCalibSettingInfo", sdk.SetCalibSettingInfo(mode - 1, 7))) {
        monitorWait(500);
        mLog.printf("retrying SetCalibSettingInfo...\n");
        benqDNACall("SetCalibSettingInfo", sdk.SetCalibSettingInfo(mode - 1, 7));
    }
    monitorWait(1500);
    benqDNACall("SetUniformitySetting", sdk.SetUniformitySetting(1));
    monitorWait(1000);
}

void BenQDNA::initialize(int brightness)
{
    setBrightness(brightness);
    monitorWait(1000);
    // The tables are reset only if createScaler has run; otherwise this method sets the brightness
    // and waits.
    if (scaler) {
        scaler->addDelayIfSlowodel(1500);
        scaler->linearize();
    }
    monitorWait(1000);
    if (scaler)
        scaler->addDelayIfSlowodel(2000);
}

void BenQDNA::createScaler(int type)
{
    scaler.reset();
    // The scaler copies lutInfo as it is now, so populate() has to run first. A scaler made from
    // an unread description sees zero entries and zero page sizes.
    scaler = BenQScaler::make(type, lutInfo);
}
