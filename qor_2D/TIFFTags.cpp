/*
 * Teaches libtiff the CMYKEquivalent tag through an extender that libtiff calls for each handle it
 * opens.
 */
#include "qor_2D/TIFFTags.h"

#include <tiffio.h>

#include <mutex>

namespace {

TIFFExtendProc gPreviousExtender = nullptr;

const TIFFFieldInfo kFields[] = {
    {ttag_t(qor_tiff::kTagCMYKEquivalent), TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_SHORT, FIELD_CUSTOM, 1, 1,
     const_cast<char*>("CMYKEquivalent")},
};

void extend(TIFF* tif)
{
    TIFFMergeFieldInfo(tif, kFields, sizeof kFields / sizeof kFields[0]);
    // An extender installed earlier by other code is kept in the chain.
    if (gPreviousExtender)
        gPreviousExtender(tif);
}

} // namespace

void qor_tiff::registerPrivateTags()
{
    static std::once_flag once;
    std::call_once(once, [] { gPreviousExtender = TIFFSetTagExtender(extend); });
}
