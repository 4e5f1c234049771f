// Feeds the digest tool argument vectors cut from the input at NUL bytes.
#include "tools/hashling/hashling.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> parts(1, "hashling");
    std::string cur;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            // Two NULs in a row give an empty argument: a, NUL, NUL, b becomes hashling, a, an
            // empty text and b.
            parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(static_cast<char>(data[i]));
        }
    }
    parts.push_back(cur);
    // Pointers are taken once parts is complete, since a later push_back could reallocate and
    // leave them dangling.
    std::vector<const char*> argv;
    for (auto& p : parts)
        argv.push_back(p.c_str());
    std::string line = hashling::run(static_cast<int>(argv.size()), argv.data());
    // A digest is checked by its length alone, not its characters.
    bool ok = line == "invalid arguments" || line == "error reading file" || line.size() == 32;
    if (!ok)
        std::abort();
    return 0;
}
