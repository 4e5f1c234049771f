// Reads arbitrary bytes as a CxF3 file, resolves its ink sets and makes swatches of every
// measured colour and samples every spectrum as the measured colours of a channel do; the
// reader must stay inside its records whatever the file holds.
#include "Profiling/CxF/CxF.h"
#include "Profiling/CxF/qorCxF.h"
#include "qor_2D/PixelAccess.h"
#include "scratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cc::CxF binding;
    binding.loadMemory(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i < binding.get_SizeOfObject(); ++i) {
        const cc::ColorValues values = binding.get_ColorValues(i);
        for (size_t k = 0; k < values.entries.size(); ++k)
            binding.colorValuesToVector(i, k);
    }

    const std::string path = fuzz_scratch::writeInput("/tmp/cxf_fuzz_XXXXXX", data, size, "input.cxf");

    static Bitmap lookupImage;
    if (lookupImage.getWidth() != 64) {
        lookupImage.setData(64, 1, 4, 16, nullptr, true);
        auto* samples = reinterpret_cast<uint16_t*>(lookupImage.getData());
        for (int i = 0; i < 64 * 4; ++i)
            samples[i] = static_cast<uint16_t>(i / 4 * 1040);
    }
    PixelAccessNearestNeighbor lookup(lookupImage, 0);
    const float matrix[9] = {3.1f, -0.9f, 0.06f, -1.6f, 1.9f, -0.2f, -0.5f, 0.04f, 1.05f};

    qorCxF cxf;
    cxf.read(path, size % 2 == 1);
    for (cxfMeas& meas : cxf.mMeasurements) {
        meas.makeRGBSwatch(nullptr, lookup, matrix);
        for (int c = 0; c < 3; ++c)
            if (meas.mSwatch[c] < 0 || meas.mSwatch[c] > 255)
                std::abort();
    }
    // The measured colours of a channel take each full-tint spectrum from 400 nm on.
    for (const cxfMeas& meas : cxf.mMeasurements)
        if (spectrumFrom400nm(meas).size() != 31)
            std::abort();
    for (const cxfInkSet& inkSet : cxf.mInkSets)
        if (const cxfMeas* full = inkSet.find("PAPER_100"))
            if (spectrumFrom400nm(*full).size() != 31)
                std::abort();
    std::remove(path.c_str());
    std::remove((path + "changed.cxf").c_str());
    return 0;
}
