// The SLS LED booth: six LED channels and a master brightness set by short text commands,
// a luminance set by interpolating in a table of measured channel settings, and the
// booth's light calibrated to a luminance and colour temperature with the sensor.
#pragma once

#include "Profiling/spectral.h"
#include "Profiling/xyz.h"
#include "QOR_Display/booths/viewBoothDevice.h"

class viewBoothSLS : public viewBoothDevice {
public:
    enum { kK1, kK2, kK3, kK4, kK5, kK6, kBri, kChannels };

    viewBoothSLS();
    int16_t init() override;
    int16_t deInit() override;
    int16_t warmup(int seconds) override;
    int16_t setLight(int16_t) override { return -1; }
    int16_t setLightLum(float luminance, bool force) override;
    using viewBoothDevice::setLightLum;
    int16_t calibrateViewboothToLuminanceStart(float luminance, int kelvin) override;
    int16_t calibrateViewboothToLuminanceLoop(XYZCol* xyz, SPECTRUM* spectrum, bool* done) override;
    int16_t calibrateViewboothToLuminance(float luminance, int kelvin) override;
    int16_t calibrateViewboothAllLuminances(int) override;
    int16_t sendViewboothCommand(const char* command, char* answer, size_t capacity) override;
    // The SLS light-response data set: "<name>.CIE", else "LightResponse_SLS_LED1.CIE".
    virtual int16_t readLumDescription();

    // Sends the wanted channels that differ from the accepted ones: 0, or -1 when the last
    // command sent failed.
    int16_t SLSys_SetLEDs();
    int16_t SLSys_SetLEDs(int16_t k1, int16_t k2, int16_t k3, int16_t k4, int16_t bri);
    // Sets the wanted channels for a luminance (cd/m², -1 for the brightest) and sends them.
    int16_t setLum(float luminance);
    // Colour temperature and deltaE of a measurement against the target temperature.
    int16_t SLSys_convert(int* kelvin, const XYZCol* xyz, SPECTRUM* spectrum, float* deltaE, int targetKelvin);
    // Measures the booth's light through the shared measuring object.
    int16_t SLSys_measure(int* kelvin, float* X, float* Y, float* Z, float* deltaE, int targetKelvin);
    // One command line and its answer.
    int16_t SerialWriteReadCommand(const std::string& command, char* answer, size_t capacity);

    int16_t fLEDs[kChannels];
    int16_t fAccepted[kChannels];
    std::unique_ptr<CollectData> fCD;
    int fLum = 500;
    int fColTemp = 5000;
    int16_t fCalStep = -1;
    int16_t fTries = -1;
    int Kcold = 0;
    int Kwarm = 0;
    // How long an answer line is waited for.
    int mAnswerTimeout = 1000;
};

class viewBoothSLS_LED1 : public viewBoothSLS {};
