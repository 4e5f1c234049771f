// The part every vendor-library layer with a colord back end shares: while the vendor
// library is not installed its routines answer from colord's sensors of the family's kinds
// (colordInstrument.h), a device handle stands for the sensor's place in colord's list, and
// with neither the library nor such a sensor they answer the library's missing code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vendorsdk/vendorSdk.h"

// (colordInstrument.h brings in colord's headers; the layers' callers need none of them.)
class colordInstrument;

class colordVendorSdk : public vendorSdk {
public:
    // colord: the family's instruments through colord.
    colordVendorSdk(std::string sdkName, std::unique_ptr<colordInstrument> colord);
    ~colordVendorSdk() override;

    // The family's instruments through colord, used while the library is not loaded.
    colordInstrument& colord() { return *mColord; }
    // Without the library: whether colord has one of these instruments now. With it, false
    // (the library tells only once initialised).
    bool colordDeviceAttached();

protected:
    // An instrument is there only while colord has it; one opened before colord went away
    // is not (its calls still go to colord, to be answered as no device).
    bool answersFromColord() override;
    // Calls go to colord: the library is missing and colord has the instrument, or one is
    // open through it.
    bool routesToColord();

    // The library's routine when it is loaded; otherwise colord's answer, or the missing
    // library's code while colord has none of these instruments either.
    // (Every layer's routines answer 32-bit result codes.)
    template <typename Library, typename Colord>
    int32_t route(int32_t missing, Library&& library, Colord&& colord)
    {
        if (load())
            return library();
        return routesToColord() ? colord() : missing;
    }

    // The handle standing for colord's index'th sensor of the family, and back. Never null.
    static void* colordHandle(unsigned index);
    static unsigned colordIndex(const void* handle);
    // The handles of the family's sensors colord has now, in its order.
    std::vector<void*> colordHandles();
    // Unlocks the sensor open through colord: 0 when one was open or colord has the
    // family's instrument, else missing.
    int32_t colordRelease(int32_t missing);

private:
    std::unique_ptr<colordInstrument> mColord;
};
