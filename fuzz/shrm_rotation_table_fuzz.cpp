// Feeds the rotation-table reader ("Cache/dmat.out", "Cache/dphongmat.out") arbitrary text, for a
// small table of order 2 and 3 samples: the first byte chooses the square or the radial layout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "qor_3D/SHRMManagerBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool radial = data[0] & 1;
    std::vector<double> table;
    SHRMManagerBase::readRotationTable(std::string(reinterpret_cast<const char*>(data + 1), size - 1), 2, 3, radial,
                                       table);
    if (table.size() != (radial ? size_t(3 * 3 * 3) : size_t(3 * 5 * 5 * 3)))
        std::abort();
    return 0;
}
