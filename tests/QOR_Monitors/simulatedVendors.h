// Test support for the monitor plug-ins over the simulated vendor library "simvendors"
// (built by the instrument suite): points a layer at it and reaches its state.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

// The displays the simulated EIZO monitors show on, by serial number, as the EIZO layer
// finds them: a fixture lists them and adds monitors, each on its display or (0) on none.
using EizoDisplays = std::vector<std::pair<std::string, uint32_t>>;

// Makes the layer look serials up in `displays`, which must outlive the finder.
inline void findEizoDisplaysIn(const EizoDisplays& displays)
{
    eizoSdk::shared().setDisplayFinder([&displays](const std::string& serial, uint32_t& id) {
        for (const auto& [s, i] : displays)
            if (s == serial) {
                id = i;
                return true;
            }
        return false;
    });
}

inline simsdk::EizoMonitor& addEizoMonitor(simsdk::EizoState& state, EizoDisplays& displays, const char* serial,
                                           uint32_t display)
{
    state.monitors.emplace_back();
    state.monitors.back().serial = serial;
    if (display)
        displays.emplace_back(serial, display);
    return state.monitors.back();
}

} // namespace simvendors
