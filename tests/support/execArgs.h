// The argument and environment vectors the exec and posix_spawn calls take.
#pragma once

#include <string>
#include <vector>

namespace lumivane_test {

// Pointers to the texts (which must outlive the vector), then the null that ends the list.
// The calls take them as char* but never write through them.
inline std::vector<char*> execArgs(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const std::string& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace lumivane_test
