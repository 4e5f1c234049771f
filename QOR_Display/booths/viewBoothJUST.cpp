// The JUST booth driver.
#include "QOR_Display/booths/viewBoothJUST.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/ApplicationServices.h"

namespace {

constexpr size_t kMaxAdapters = 12;

std::string format(const char* pattern, int a)
{
    char text[32];
    snprintf(text, sizeof text, pattern, a);
    return text;
}

std::string levelUsb(int code)
{
    char text[32];
    snprintf(text, sizeof text, "<H%03d%03d>", code, code);
    return text;
}

} // namespace

// ---- the serial link ----

int16_t serialConnection::init(bool led)
{
    mLEDSpeed = led;
    std::vector<std::string> paths = boothLinkHooks().listSerialPorts();
    for (const std::string& path : paths)
        fprintf(stderr, "Serial Device: %s\n", path.c_str());
    const std::string path = chooseBoothSerialPort(paths, false);
    if (path.empty()) {
        fprintf(stderr, "No Just USB Controller found\n");
        return -1;
    }
    const int baud = led ? 38400 : 19200;
    std::string error;
    mLink = boothLinkHooks().openSerial(path, baud, &error);
    if (!mLink) {
        fprintf(stderr, "Error opening serial port %s - %s. Trying again...\n", path.c_str(), error.c_str());
        boothLinkHooks().wait(1000);
        mLink = boothLinkHooks().openSerial(path, baud, &error);
        if (!mLink) {
            fprintf(stderr, "Error opening serial port %s - %s.\n", path.c_str(), error.c_str());
            return -1;
        }
    }
    fprintf(stderr, "Just Init: serial port %s\n", path.c_str());
    fprintf(stderr, "we have set up the port correctly, lets send the remote command\n");
    long written = 0;
    if (writeRead(&written, "<R>\n") != 0)
        return 1;
    writeRead(&written, "<1>\n");
    mLampOff = false;
    return 0;
}

int16_t serialConnection::writeRead(long* written, const char* command)
{
    const size_t length = strlen(command);
    fprintf(stderr, "ready to write %d bytes\n", int(length));
    if (!mLink || !mLink->writeAll(command, length)) {
        fprintf(stderr, "Error writing string - %s(%d).\n", strerror(errno), errno);
        if (written)
            *written = 0;
        return -1;
    }
    if (written)
        *written = long(length);
    fprintf(stderr, "write done %d\n", int(length));
    return 0;
}

int16_t serialConnection::turnOff()
{
    fprintf(stderr, "trying turnoff serial\n");
    long written = 0;
    writeRead(&written, "<0>\n");
    mLampOff = true;
    return 0;
}

int16_t serialConnection::setLum(int16_t code)
{
    if ((code == 0 || code == 1) && mLEDSpeed)
        return turnOff();
    if (code == 1)
        code = 0;
    long written = 0;
    writeRead(&written, "<1>\n");
    mLampOff = false;
    return writeRead(&written, format("<H%03d>\n", code).c_str()) == 0 ? 0 : 1;
}

void serialConnection::deInit()
{
    if (mLink) {
        turnOff();
        mLink.reset();
    }
}

// ---- the driver ----

viewBoothJUST::viewBoothJUST() { mUseSerial = true; }

viewBoothDevice* CreateJUSTCommunicator() { return new viewBoothJUSTCommunicator; }
viewBoothDevice* CreateJUSTVirtualProofStation() { return new viewBoothJUSTVirtualProofStation; }
viewBoothDevice* CreateJUSTLED()
{
    auto* booth = new viewBoothJUSTLED;
    booth->mLED = true;
    return booth;
}

int16_t viewBoothJUST::init()
{
    if (mConnected) {
        fprintf(stderr, "viewBoothJUST already connected\n");
        ApplicationServices::dbLog("viewBoothJUST already connected\n");
        return 0;
    }
    if (mUseSerial) {
        fprintf(stderr, "Trying Serial interface for JUST booth\n");
        if (mSerial.init(mLED) == 0)
            return viewBoothDevice::init();
        fprintf(stderr, "FAILED Serial interface for JUST booth\n");
        mSerial.mLink.reset();
        mUseSerial = false;
    }
    fprintf(stderr, "Trying USB interface for JUST booth\n");
    const boothAdapterIds ids = CheckConfigFile();
    fprintf(stderr, "FTDI setting for PID=%x, VID=%x\n", ids.product, ids.vendor);
    const boothUsbListing listing = boothLinkHooks().listUsb(ids, kMaxAdapters);
    if (listing.status < 0) {
        fprintf(stderr, "Error: FT_ListDevices(%d) num=%d\n", listing.status, 0);
        ApplicationServices::dbLog("Error: FT_ListDevices(%d) num=%d\n", listing.status, 0);
        mConnected = false;
        return -1;
    }
    fprintf(stderr, "NUM USB Devices=%d\n", int(listing.descriptions.size()));
    if (listing.descriptions.empty()) {
        mConnected = false;
        fprintf(stderr, "No Just USB Device found\n");
        ApplicationServices::dbLog("No Just USB Device found\n");
        return -1;
    }
    for (size_t i = 0; i < listing.descriptions.size() && i < kMaxAdapters; ++i)
        fprintf(stderr, "Just Device %d Serial Number - %s\n", int(i), listing.descriptions[i].c_str());
    mAdapter = boothLinkHooks().openUsb(ids, 0);
    if (!mAdapter) {
        fprintf(stderr, "FT_Open(0) failed\n");
        return -1;
    }
    const int baud = mLED ? 38400 : 19200;
    fprintf(stderr, "Just: Setting Baud Rate of %d to device...\n", baud);
    ApplicationServices::dbLog("Just: Setting Baud Rate of %d to device...\n", baud);
    if (!mAdapter->setBaudRate(baud)) {
        fprintf(stderr, "Just: Error writing Baud Rate of %d to device, trying default instead...\n", baud);
        ApplicationServices::dbLog("Just: Error writing Baud Rate of %d to device, trying default instead...\n", baud);
        mAdapter->setBaudRate(19200);
    }
    if (!mAdapter->setDataCharacteristics() || !mAdapter->writeAll("<R>\n", 4)) {
        fprintf(stderr, "Just: Error writing to device\n");
        mAdapter.reset();
        return -1;
    }
    return viewBoothDevice::init();
}

int16_t viewBoothJUST::deInit()
{
    viewBoothDevice::deInit();
    if (mAdapter) {
        if (!mAdapter->writeAll("<N>", 3)) {
            fprintf(stderr, "Just: Error writing to device\n");
            return -1;
        }
        mAdapter.reset();
    } else {
        mSerial.deInit();
    }
    return 0;
}

int16_t viewBoothJUST::send(const std::string& serialForm, const std::string& usbForm)
{
    if (mAdapter) {
        if (!mAdapter->writeAll(usbForm.data(), usbForm.size())) {
            fprintf(stderr, "Just: Error writing to device\n");
            ApplicationServices::dbLog("Just: Error writing to device\n");
            return -1;
        }
        return 0;
    }
    long written = 0;
    return mSerial.writeRead(&written, serialForm.c_str());
}

int16_t viewBoothJUST::setLight(int16_t code)
{
    if (!mConnected)
        return -1;
    if (mCode == float(code))
        return 0;
    fprintf(stderr, "Just Adjust: setting code %d\n", code);
    ApplicationServices::dbLog("Just Adjust: setting code %d\n", code);
    int16_t result;
    if (mAdapter) {
        result = send("", levelUsb(code));
    } else {
        long written = 0;
        if (mSerial.mLampOff) {
            mSerial.writeRead(&written, "<1>\n");
            mSerial.mLampOff = false;
        }
        result = mSerial.writeRead(&written, format("<H%03d>\n", code).c_str());
    }
    // The last code moves only once the booth took it, so that a failed write is sent again.
    if (result != 0)
        return result;
    if (mCode == 0.0f)
        wait(2000);
    mCode = code;
    wait(1000);
    return result;
}

int16_t viewBoothJUST::setLightLum(float luminance, bool force)
{
    fprintf(stderr, "viewBoothJUST::setLightLum %f %d\n", luminance, int(force));
    if (!mConnected) {
        ApplicationServices::dbLog("Just: setLightLum, no USB connection\n");
        return -1;
    }
    if (force && !changeAllowed()) {
        fprintf(stderr, "Just Adjust: Not allowed to change the light (maybe uncalibrated proof?)\n");
        ApplicationServices::dbLog("Just Adjust: Not allowed to change the light (maybe uncalibrated proof?)\n");
        return -1;
    }
    const float target = luminance == 0.0f ? 0.0f : (mHardcopyMode ? 637.0f : luminance);
    if (!force && target == mLampLuminance) {
        fprintf(stderr, "Just Adjust: lamp already set to that luminance\n");
        ApplicationServices::dbLog("Just Adjust: lamp already set to that luminance\n");
        return 0;
    }
    int16_t code;
    if (target == 0.0f) {
        const int32_t offset = mOffset;
        mOffset = 0;
        code = lumToIntensity(target);
        mOffset = offset;
    } else {
        code = lumToIntensity(target);
    }
    fprintf(stderr, "Just Adjust: setting luminance %3.0f to code %d\n", target, code);
    ApplicationServices::dbLog("Just Adjust: setting luminance %3.0f to code %d\n", target, code);
    int16_t result;
    if (mAdapter) {
        fprintf(stderr, "viewBoothJUST::setLightLum usb\n");
        result = mAdapter->writeAll(levelUsb(code).data(), levelUsb(code).size()) ? 0 : -1;
    } else {
        fprintf(stderr, "viewBoothJUST::setLightLum serial\n");
        result = mSerial.setLum(code) == 0 ? 0 : -1;
    }
    if (result != 0) {
        fprintf(stderr, "Just: Error writing to device\n");
        ApplicationServices::dbLog("Just: Error writing to device\n");
        return -1;
    }
    mCode = code;
    if (!mHardcopyMode && luminance != 0.0f)
        mLampLuminance = luminance;
    wait(1000);
    return 0;
}

int16_t viewBoothJUST::setUV(bool on)
{
    if (!mConnected)
        return -1;
    const bool lit = on && mUVMode;
    fprintf(stderr, "Just setUV: %s\n", lit ? "On" : "Off");
    const char* command = lit ? "<G1>\n" : "<G0>\n";
    const int16_t result = send(command, command);
    if (mAdapter && result != 0)
        return -1;
    wait(1000);
    return result;
}

int16_t viewBoothJUST::selectIlluminant(const std::string& name)
{
    if (!mConnected)
        return -1;
    fprintf(stderr, "Just selectIlluminant: %s\n", name.c_str());
    if (name == mIlluminant) {
        fprintf(stderr, "already set\n");
        return 0;
    }
    const char* command = name.compare(0, 3, "D65") == 0 ? "<M65>\n" : "<M50>\n";
    const int16_t result = send(command, command);
    if (mAdapter && result != 0)
        return -1;
    // Only an illuminant the booth took counts as set, so that a failed one is sent again.
    if (result == 0)
        mIlluminant = name;
    wait(1000);
    return result;
}

int16_t viewBoothJUST::sendViewboothCommand(const char* command, char* answer, size_t capacity)
{
    if (answer && capacity)
        answer[0] = 0;
    if (!mConnected || !command)
        return -1;
    const std::string line = std::string(command) + "\n";
    fprintf(stderr, "SEND VIEWBOOTH COMMAND %s\n", line.c_str());
    return send(line, line);
}

int16_t viewBoothJUST::warmup(int seconds)
{
    if (const int16_t result = setLight(100))
        return result;
    wait(seconds * 1000);
    return 0;
}
