// Test support for the monitor-vendor layers: points a layer at the simulated library
// "simvendors" and reaches the device state behind it.
#pragma once

#include "simulatedSdkSupport.h"
#include "simsdk/simVendors.h"

namespace simsdk {

// The state of the loaded simulated library; useSimulated has reset the named part.
inline VendorsState& vendorsState(vendorSdk& sdk)
{
    auto find = sdk.library()->routine<VendorsState* (*)()>("simvendors_state");
    if (!find)
        throw std::runtime_error("no simulated vendor state");
    return *find();
}

} // namespace simsdk
