// The colour-sortings file and the server's sorting texts are read from outside: any file
// and any content must apply without harm. Input: the file's text, a NUL, the server's
// content for one list.
#include "foundation/utils.h"
#include "qor_overdraw/uiActions.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string fileText = input.substr(0, split);
    const std::string serverContent = split == std::string::npos ? std::string() : input.substr(split + 1);

    std::map<std::string, std::string> map;
    uiActions::parseColorSortedLines(uiUtils::split(fileText, '\n'), map);
    map["server"] = serverContent;

    const std::vector<std::string> names = {"A", "", "B", "Red", "none", "A|B"};
    for (const auto& [key, content] : map) {
        std::vector<std::string> tags = {"colorTag:grey"};
        uiActions::applyColorSortingContent(content, names, tags);
        if (tags.size() < 1 || tags.size() > names.size())
            __builtin_trap();
        // What is stored again reads back into the same tags for the names it holds.
        std::vector<std::string> again;
        std::vector<std::string> plain;
        for (const std::string& tag : tags)
            plain.push_back(tag.rfind("colorTag:", 0) == 0 ? tag.substr(9) : tag);
        uiActions::applyColorSortingContent(uiActions::makeColorSortingContent(names, plain), names, again);
        for (size_t i = 0; i < again.size() && i < tags.size(); ++i)
            if (!names[i].empty() && names[i].find('|') == std::string::npos && !tags[i].empty() &&
                tags[i].find('\r') == std::string::npos && again[i] != tags[i])
                __builtin_trap();
    }
    return 0;
}
