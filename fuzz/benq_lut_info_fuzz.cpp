// The look-up-table description a BenQ monitor reports decides the scaler buffers' sizes
// and the transfer's pages. Whatever 19 bytes it holds, decoding it and preparing every
// scaler family's buffers stays inside them (the DNA library is absent, so each transfer
// stops at its first page, after filling it).
#include <cstdint>
#include <cstring>

#include "QOR_Monitors/benqScalerTables.h"

namespace {
void noWait(long) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    monitorWait = noWait;
    static bool once = [] {
        benqSdk::shared().setLibraryNames({"liblumivane-no-such-vendor-sdk.so"});
        return true;
    }();
    (void)once;
    BenQLUTInfo info;
    std::memcpy(info.info, data, size < BenQLUTInfo::kSize ? size : BenQLUTInfo::kSize);
    (void)info.describe();
    for (int type = 0; type <= 8; ++type) {
        std::unique_ptr<BenQScaler> scaler = BenQScaler::make(type, info);
        int e = 0, m = 0, c = 0, o = 0;
        scaler->getPreGammaSpecs(e, m, c);
        scaler->getPostGammaSpecs(e, o, m, c);
        if (auto* rtk = dynamic_cast<RTKScaler*>(scaler.get())) {
            rtk->preparePreGammaLUT(nullptr);
            rtk->writePreGammaBuffer();
            rtk->writeCalibMatrixBuffer();
            if (type != BenQDNA::RTK || info.postEntries() != 2200)
                continue; // the Realtek post form is 6 MB of input; its sizes are fixed
            rtk->preparePostGammaLUT(nullptr);
            rtk->writePostGammaBuffer();
        } else {
            scaler->sendPreGammaLUT(nullptr);
            scaler->sendPostGammaLUT(nullptr);
            scaler->sendGammaCurvePreGamma(2.2f, 0.001f);
        }
    }
    return 0;
}
