// Base64 with the standard alphabet and "=" padding, for bytes carried as text.
#pragma once

#include <string>

class Base64 {
public:
    static const std::string Base64Table;

    // Four characters per three bytes, padded with "=", no line breaks.
    static std::string encode(const std::string& bytes);
    // Skips every character outside the alphabet and stops at the first padded group;
    // an incomplete last group is dropped. Never fails.
    static std::string decode(const std::string& text);
};
