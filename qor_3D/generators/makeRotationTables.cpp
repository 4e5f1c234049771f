// Writes the radial rotation table "Cache/dphongmat.out" of the shipped effects database: for
// l = 0..100 and beta = s pi / 100, the rotation elements with m = k and m' = 0 of the radial-lobe
// modes, which are too many to compute when a map is built.
#include <cstdio>
#include <string>

#include "qor_3D/SHRMManagerBase.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeRotationTables <dphongmat.out>\n");
        return 2;
    }
    if (!DMatrix::MakeRadialDMatrix(100, 100, argv[1])) {
        std::fprintf(stderr, "makeRotationTables: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
