// Test support for the colorimeters: points a layer at the simulated colorimeter library
// and reaches its state, and counts the instruments' pauses instead of sleeping them.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "QOR_Instruments/UUPluginInstrument_SDK.h"
#include "simColorimeter.h"
#include "QOR_Instruments/simulatedSdkSupport.h"

namespace simsdk {

// Points the layer at the simulated colorimeter library and returns its state, reset.
inline simColorimeter& useColorimeter(vendorSdk& sdk)
{
    sdk.setLibraryNames({libraryPath("simcolorimeter")});
    if (!sdk.load())
        throw std::runtime_error("simulated colorimeter not loaded: " + sdk.loadError());
    auto reset = sdk.library()->routine<void (*)()>("simColorimeter_reset");
    auto state = sdk.library()->routine<simColorimeter* (*)()>("simColorimeter_state");
    if (!reset || !state)
        throw std::runtime_error("simulated colorimeter without its state");
    reset();
    return *state();
}

// Points the layer at the simulated library that lacks some routines.
inline void usePartialColorimeter(vendorSdk& sdk) { sdk.setLibraryNames({libraryPath("simcolorimeter_partial")}); }

// The pauses taken, in milliseconds, while installed (one at a time).
class PauseRecorder {
public:
    PauseRecorder()
    {
        sPauses().clear();
        instrumentWait = [](long milliseconds) { sPauses().push_back(milliseconds); };
    }
    ~PauseRecorder() { instrumentWait = sSaved; }
    PauseRecorder(const PauseRecorder&) = delete;
    PauseRecorder& operator=(const PauseRecorder&) = delete;
    std::vector<long>& pauses() { return sPauses(); }

private:
    static std::vector<long>& sPauses()
    {
        static std::vector<long> pauses;
        return pauses;
    }
    void (*sSaved)(long) = instrumentWait;
};

} // namespace simsdk
