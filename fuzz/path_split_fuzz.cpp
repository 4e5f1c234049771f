// Splits arbitrary texts as paths and URLs and checks that the parts fit together.
#include "foundation/qorPathFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos)
        return 0; // paths are C texts
    qorFileInfo info(text);
    if (info.mDirectory + info.mFileName != info.mFullPath)
        std::abort();
    if (info.mBaseName + info.mExtension != info.mFileName)
        std::abort();
    // The expected text has every backslash turned into a slash up to the last '?', and the query
    // from there on exactly as given: "a\b?c\d" must come back as "a/b?c\d". The index found in t
    // also fits text because the replacement is one character for one.
    if (info.mFullPath + info.mQuery != [&] {
            std::string t = text;
            for (char& c : t)
                if (c == '\\')
                    c = '/';
            size_t q = t.rfind('?');
            return q == std::string::npos ? t : t.substr(0, q) + text.substr(q);
        }())
        std::abort();
    (void)info.hostName();
    qorDir dir(text);
    // An empty path may stay empty; otherwise it must end in a slash.
    if (!dir.path().empty() && dir.path().back() != '/')
        std::abort();
    return 0;
}
