// Decoding URL path segments and checking them for plain names.
#include "foundation/urlSegments.h"

#include "foundation/utils.h"

std::string percentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool isPlainPathSegment(const std::string& segment)
{
    return !segment.empty() && segment != "." && segment != ".." &&
           segment.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool isPlainRelativePath(const std::string& relative)
{
    size_t start = 0;
    while (true) {
        const size_t end = relative.find_first_of("/\\", start);
        const std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!(end == std::string::npos && part.empty() && start > 0) && !isPlainPathSegment(part))
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}
