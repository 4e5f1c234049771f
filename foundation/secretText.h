// Secrets held as text (a typed password): compared without giving away through the time
// taken how much of them matched, and overwritten before their memory is let go.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Equal only with the same length and bytes; the time depends on the lengths alone.
inline bool constantTimeEquals(std::string_view a, std::string_view b)
{
    const size_t n = a.size() > b.size() ? a.size() : b.size();
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (size_t k = 0; k < n; ++k) {
        const unsigned char x = k < a.size() ? static_cast<unsigned char>(a[k]) : 0;
        const unsigned char y = k < b.size() ? static_cast<unsigned char>(b[k]) : 0;
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

// Overwrites the text's bytes (and the spare room behind them) and empties it.
inline void wipeSecret(std::string& text)
{
    text.resize(text.capacity());
    volatile char* p = text.data();
    for (size_t k = 0; k < text.size(); ++k)
        p[k] = 0;
    text.clear();
}
