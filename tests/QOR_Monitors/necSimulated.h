// Test support for the monitor plug-ins over the simulated vendor library "simvendors"
// (built by the instrument suite): points a layer at it and reaches its state.
#pragma once

#include <stdexcept>
#include <string>

#include "QOR_Instruments/simsdk/simVendors.h"
#include "support/testSupport.h"

namespace simvendors {

// Points the layer at the simulated library, resets the named part ("NEC", "EIZO") and
// returns the state.
inline simsdk::VendorsState& use(vendorSdk& sdk, const char* part)
{
    sdk.setLibraryNames({(lumivane_test::binDir() / "libsimvendors.so").string()});
    if (!sdk.load())
        throw std::runtime_error("simulated library not loaded: " + sdk.loadError());
    auto script = sdk.library()->routine<simsdk::Script* (*)(const char*)>("simsdk_script");
    auto state = sdk.library()->routine<simsdk::VendorsState* (*)()>("simvendors_state");
    if (!script || !state || !script(part))
        throw std::runtime_error(std::string("no simulated state ") + part);
    return *state();
}

} // namespace simvendors
