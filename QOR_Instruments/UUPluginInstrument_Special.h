// Instruments without a device: the manual one reports a typed-in XYZ, the virtual one
// the planned readings of the measurement set for the patch on screen.
#pragma once

#include "QOR_Instruments/UUPluginInstrument.h"
#include "QOR_Instruments/measurementsSet.h"

// The value the manual instrument reports.
extern XYZCol UUPluginInstrument_Manual_InputMeasurement;
// Holds a manual measurement until the user lets it go on (0) or it is cancelled; set by
// the calibrator while it runs, null otherwise.
extern int (*UUPluginInstrument_Manual_PauseHook)();

class UUPluginInstrument_Special : public UUPluginInstrument {
public:
    UUPluginInstrument_Special();

    long mInit(short level) override;
    long mDispose(short level) override;
    long mInitFeatures() override;
    long mGetInfo() override;
    long mConnect() override;
    long mDisconnect() override;
    bool mIsConnected() override;
    long mSetAperture(long aperture) override;
    long mSetMeasurementType(long type) override;
    long mCalibrate(long mode, bool flag) override;
    long mStartMeasurement() override;
    long mCheckMeasurement() override;
    long mGetMeasurement(XYZCol* xyz, SPECTRUM* spectrum) override;
    long mMeasure(XYZCol* xyz, SPECTRUM* spectrum, long number) override;
    bool mButtonWasPressed() override;
};

class UUPluginInstrument_Manual : public UUPluginInstrument_Special {
public:
    long mCheckMeasurement() override;
};

class UUPluginInstrument_Virtual : public UUPluginInstrument_Special {
public:
    // Also takes the colour of the patch on screen as the set's current colour.
    long mStartMeasurement() override;
    // A colour the set has no reading for is reported as 8013, never as a black reading.
    long mCheckMeasurement() override;
};
