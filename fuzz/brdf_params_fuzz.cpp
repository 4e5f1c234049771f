// Feeds the material readers arbitrary text: the parameter file "BRDF_params.txt" and the
// Lafortune lobe file (parsing only, without sampling the model). The first byte chooses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qor_3D/brdfConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        std::vector<LafortuneLobe> lobes;
        BRDFConverter::readLobes(text, lobes);
    } else {
        BRDFModelParameters parameters;
        BRDFConverter::readParameters(text, parameters);
    }
    return 0;
}
