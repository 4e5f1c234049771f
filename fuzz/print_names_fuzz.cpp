// Addresses the proof server's page hands back for a file to print, and paper texts, of
// any bytes: the local name taken from an address is a plain name inside the downloads
// folder (never empty, never with a separator, "..", or a control character), and a paper
// text reads as a size without reading past its end. The input's first byte chooses the
// reader; the rest is its text.
#include "viewer/printing/printRules.h"
#include "viewer/printing/qorViewerPrintOptions.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        const auto name = printRules::downloadName(text);
        if (name) {
            if (name->empty() || name->find_first_of("/\\") != std::string::npos ||
                name->find("..") != std::string::npos)
                std::abort();
            for (const char c : *name)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                    std::abort();
        }
        std::string why;
        (void)printRules::isOpenableContent(text, text, &why);
    } else {
        qorViewerPrintOptions options;
        options.mPaper = text;
        options.mPortrait = (data[0] & 2) != 0;
        options.parsePaperSize();
        // Text that is no number leaves the size at 0; the reader never invents one.
        if (text.empty() && (options.mPaperWidth != 0 || options.mPaperHeight != 0))
            std::abort();
        (void)printRules::pagePixelBound(std::isfinite(options.mPaperWidth) ? options.mPaperWidth : 0, true);
    }
    return 0;
}
