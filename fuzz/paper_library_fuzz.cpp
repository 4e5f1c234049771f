// A paper library file and the server's Lab answer: the library reader must take any bytes
// (headings only before papers, every paper under one), and the Lab answer read into
// colour data must either be refused or give data the paper white reads back.
#include "Profiling/customPaperWhite.h"
#include "foundation/Base64.h"
#include "viewer/panels/papersSubstrates.h"
#include "scratchFolder.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzz_scratch::makeFile("/tmp/lumivane_paper_library_fuzz_XXXXXX");
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz_scratch::writeFile(path, text);

    std::vector<paperDef> defs = {{"None", "None", "0", false}};
    const size_t papers = appendPaperLibrary(defs, path, "Lib");
    if (papers != 0 && (defs.size() != papers + 2 || !defs[1].isLibrary))
        std::abort();
    const listComboFill fill = papersComboFill(defs, text);
    if (fill.selected < 0 || static_cast<size_t>(fill.selected) >= defs.size())
        std::abort();
    paperLibraryFromName(defs, text);
    paperColorOrgFromName(defs, text);

    // The bytes as the answer itself and as the action carries it.
    for (const std::string& argument : {text, "'" + Base64::encode(text) + "'"}) {
        const auto lab = readLabAnswer(argument);
        customPaperWhite paper;
        paper.setColor(text);
        if (!lab)
            continue;
        const std::string colour = paperColorData("16777215", *lab);
        paper.setColor(colour);
        if (colour.find('_') == std::string::npos)
            std::abort();
    }
    return 0;
}
