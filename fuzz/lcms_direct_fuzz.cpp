// Profiles from outside through the in-memory editor: its tag table, every tag access and
// the calibration targets text must stay inside the bytes, and an edit must leave a tag
// table that is sound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Profiling/iccByteOrder.h"
#include "Profiling/lcms_direct.h"
#include "Profiling/monitorProfileLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint32_t kSigs[] = {iccSig("desc"), iccSig("wtpt"), iccSig("vcgt"), iccSig("pQOR"),
                                     iccSig("A2B0"), iccSig("A2B1"), iccSig("rTRC"), iccSig("chad")};
    lcms_direct d;
    d.mLog.mEnabled = false;
    // No path: nothing is ever written to disk.
    d.readFromMemory(data, size, "");
    const size_t length = d.bytes().size();
    for (uint32_t sig : kSigs) {
        uint32_t n = 0;
        const uint8_t* p = d.getTagDataPtr(sig, n);
        if (p && (p < d.bytes().data() || uint64_t(p - d.bytes().data()) + n > length))
            std::abort();
    }
    std::map<std::string, std::string> values;
    d.getPQORContent(values);
    (void)d.getVCGTEnd();
    (void)d.getWhitePoint();
    (void)d.channelsCount();
    for (int intent = 0; intent < 5; ++intent)
        (void)d.getA2BxNumGridPoints(intent);
    uint32_t space = 0;
    int channels = 0, points = 0;
    d.getNPofileDims(1, space, channels, points);

    const std::vector<uint8_t> before = d.bytes();
    std::vector<uint8_t> desc;
    lcms_direct::makeDescriptionTageData(std::string(size % 97, 'd'), desc);
    d.resizeTagAndWrite(iccSig("desc"), desc.data(), uint32_t(desc.size()));
    if (d.bytes() != before) {
        // Edited: the result must be a table whose every tag lies inside the bytes.
        std::vector<ICCTagEntry> tags;
        if (ICC_ReadTagTable(d.bytes().data(), d.bytes().size(), tags) != 0 ||
            iccGet32(d.bytes().data()) != d.bytes().size())
            std::abort();
    }
    return 0;
}
