// Instrument drivers of no hardware for the tests: every set-up step answers one fixed
// way, so that a test's driver writes only the steps it scripts.
#pragma once

#include "QOR_Instruments/instrument.h"

namespace instrument_test {

// Connecting, calibrating, the aperture and the measurement type all answer kAnswer.
template <bool kAnswer>
class FixedSetUpDriver : public instrument {
public:
    bool connect() override { return kAnswer; }
    bool calibrate() override { return kAnswer; }
    bool isCalibrated() override { return kAnswer; }
    bool setAperture() override { return kAnswer; }
    bool setMeasurementType(long) override { return kAnswer; }
};

// A driver whose set-up always succeeds.
using AgreeingDriver = FixedSetUpDriver<true>;

} // namespace instrument_test
