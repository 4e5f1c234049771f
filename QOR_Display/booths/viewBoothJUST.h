// The JUST booths: ASCII commands for remote mode, lamp level, lamps on and off, UV light
// and the D50 or D65 lamps, over a USB serial port or, failing that, an FTDI adapter.
#pragma once

#include "QOR_Display/booths/viewBoothDevice.h"

// The serial link of a JUST booth.
class serialConnection {
public:
    // 0 connected, 1 the remote command was not written, -1 no port or it did not open.
    int16_t init(bool led);
    // 0, or -1 when the write failed. The booth does not answer.
    int16_t writeRead(long* written, const char* command);
    int16_t turnOff();
    // 0, or 1 when the level command was not written.
    int16_t setLum(int16_t code);
    void deInit();
    bool isOpen() const { return mLink != nullptr; }

    std::unique_ptr<boothTransport> mLink;
    bool mLampOff = false;
    bool mLEDSpeed = false;
};

class viewBoothJUST : public viewBoothDevice {
public:
    viewBoothJUST();
    int16_t init() override;
    int16_t deInit() override;
    int16_t warmup(int seconds) override;
    int16_t setLight(int16_t code) override;
    int16_t setLightLum(float luminance, bool force) override;
    using viewBoothDevice::setLightLum;
    int16_t setUV(bool on) override;
    int16_t selectIlluminant(const std::string& name) override;
    int16_t sendViewboothCommand(const char* command, char* answer, size_t capacity) override;

    serialConnection mSerial;

private:
    // The command over the link in use: the serial port's result, or -1 after a failed
    // write to the adapter.
    int16_t send(const std::string& serialForm, const std::string& usbForm);
    std::unique_ptr<boothUsbAdapter> mAdapter;
};

class viewBoothJUSTLED : public viewBoothJUST {};
class viewBoothJUSTCommunicator : public viewBoothJUST {};
class viewBoothJUSTVirtualProofStation : public viewBoothJUST {};
