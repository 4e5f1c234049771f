// A text from outside written into a log line: every control character (below 0x20, and
// 0x7f) becomes "?", so that the text can neither start a line of its own nor send escape
// sequences to the terminal of whoever reads the log.
#pragma once

#include <string>

inline std::string logLineText(std::string text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return text;
}
