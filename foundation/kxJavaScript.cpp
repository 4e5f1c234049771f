// Escaping of texts for JavaScript string literals.
#include "foundation/kxJavaScript.h"

#include <cstdio>

std::string kxEscapeJSString(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and the test for control
        // characters below would catch UTF-8 text.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\\': out += "\\\\"; continue;
        case '\'': out += "\\'"; continue;
        case '"': out += "\\\""; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '<': out += "\\x3C"; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            // A "\x" escape takes exactly two digits, hence the zero padding: byte 1 becomes \x01,
            // and a digit following it in the text stays separate.
            snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
            continue;
        }
        // U+2028 and U+2029 end a line inside older JavaScript string literals.
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // The character takes three bytes; these two and the loop's own step pass over it.
            i += 2;
            continue;
        }
        out += static_cast<char>(c);
    }
    return out;
}

std::string kxJSStringLiteral(const std::string& text) { return "'" + kxEscapeJSString(text) + "'"; }
