// Build-time generator of "nosubstrate.tif": the paper shown under a proof that has no
// substrate of its own, plain white (one 256 x 256 RGB tile, 72 dots per inch).
// Usage: makeNoSubstrate <output.tif>
#include <cstdio>

#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFOutput.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.tif>\n", argv[0]);
        return 2;
    }
    Bitmap white;
    white.setData(256, 256, 3, 8, nullptr, true);
    white.fill(0xff);
    white.colorType = 2;
    TIFFOutput writer(argv[1]);
    if (!writer.writeBitmapToFile(white, 5, 72.0f, false)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
