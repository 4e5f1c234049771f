// Profiles from outside through the colour-management layer: opening, the header and
// name, and every tag read in both forms must be safe for any bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Profiling/lcms.h"
#include "Profiling/lcmsTransforms.h"
#include "foundation/logz.h"

extern logz gLcmsLog;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gLcmsLog.mEnabled = false;
    void* profile = gCMS.lcms_OpenProfileFromMem(data, size, "fuzz.icc");
    if (!profile)
        return 0;
    icHeader header{};
    gCMS.lcms_GetProfileHeader(profile, header);
    char name[256];
    gCMS.lcms_TakeProductName(profile, name, 255);
    (void)getFormat(profile);

    std::vector<uint32_t> sigs;
    for (const lcmsTag& t : static_cast<lcmsProfile*>(profile)->tags)
        sigs.push_back(t.sig);
    for (bool parsed : {false, true}) {
        gCMS.mRawLUT = !parsed;
        for (uint32_t sig : sigs) {
            for (bool tagForm : {true, false}) {
                uint32_t size = 0;
                if (!gCMS.lcms_cmsGetTagData(profile, sig, nullptr, &size, tagForm))
                    continue;
                // Exact-size blocks, so ASan sees any write past the room given.
                std::vector<uint8_t> block(size);
                if (size <= (1u << 24) && size > 0)
                    gCMS.lcms_cmsGetTagData(profile, sig, block.data(), &size, tagForm);
                std::vector<uint8_t> small(10);
                uint32_t smallSize = static_cast<uint32_t>(small.size());
                gCMS.lcms_cmsGetTagData(profile, sig, small.data(), &smallSize, tagForm);
                // A parsed table in memory form is a table of the caller's own.
                if (!tagForm && parsed && static_cast<lcmsProfile*>(profile)->tags.size() == sigs.size()) {
                    for (const lcmsTag& t : static_cast<lcmsProfile*>(profile)->tags) {
                        if (t.sig != sig || t.kind != lcmsTagKind::pipeline)
                            continue;
                        for (const std::vector<uint8_t>* b : {&block, &small}) {
                            cmsPipeline* own = nullptr;
                            if (b->size() >= sizeof own)
                                std::memcpy(&own, b->data(), sizeof own);
                            if (own)
                                cmsPipelineFree(own);
                        }
                        break;
                    }
                }
            }
        }
    }
    gCMS.mRawLUT = true;
    gCMS.lcms_CloseProfile(profile);
    return 0;
}
