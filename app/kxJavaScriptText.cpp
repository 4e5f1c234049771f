// Escaping of texts for single-quoted JavaScript string literals.
#include "app/kxJavaScriptText.h"

#include <cstdio>

// Walks the UTF-8 text byte by byte and replaces what could end or break a JavaScript literal,
// copying other bytes, including multibyte characters, unchanged.
std::string kxEscapeJavaScriptString(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative, pass the control character
        // test and never equal 0xE2.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\\': out += "\\\\"; continue;
        case '\'': out += "\\'"; continue;
        case '"': out += "\\\""; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        default: break;
        }
        // Line and paragraph separators end a line inside a script in older engines.
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // Skips two of the separator's three bytes; the loop's own step takes the third.
            i += 2;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            char hex[8];
            // Always two digits: byte 1 becomes \x01, so a following "a" cannot join the escape.
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
            continue;
        }
        out += static_cast<char>(c);
    }
    return out;
}
