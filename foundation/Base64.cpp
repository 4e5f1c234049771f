// Base64 encoding and forgiving decoding.
#include "foundation/Base64.h"

#include <array>

const std::string Base64::Base64Table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

constexpr int kNotInAlphabet = 64;
constexpr int kPadding = 65;

// 6-bit value of every alphabet character, kNotInAlphabet for every other byte.
const std::array<int, 256> inverse = [] {
    std::array<int, 256> table{};
    table.fill(kNotInAlphabet);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}();

} // namespace

std::string Base64::encode(const std::string& bytes)
{
    const size_t n = bytes.size();
    std::string out((n + 2) / 3 * 4, '=');
    const char* table = Base64Table.data();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char* o = out.data();
    size_t i = 0;
    for (; i + 3 <= n; i += 3, o += 4) {
        const unsigned b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
        o[0] = table[b0 >> 2];
        o[1] = table[((b0 & 0x03) << 4) | (b1 >> 4)];
        o[2] = table[((b1 & 0x0f) << 2) | (b2 >> 6)];
        o[3] = table[b2 & 0x3f];
    }
    if (i < n) {
        // The last one or two bytes; the '=' already there pads the group.
        const unsigned b0 = in[i], b1 = i + 1 < n ? in[i + 1] : 0;
        o[0] = table[b0 >> 2];
        o[1] = table[((b0 & 0x03) << 4) | (b1 >> 4)];
        if (i + 1 < n)
            o[2] = table[(b1 & 0x0f) << 2];
    }
    return out;
}

std::string Base64::decode(const std::string& text)
{
    // At most three bytes for every four characters; cut to what was written at the end.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    char* const begin = out.data();
    char* o = begin;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    int group[4];
    int count = 0;
    auto bits = [](int v) { return v == kPadding ? 0 : v; };
    while (p < end) {
        // Four alphabet characters at a group's start (nearly all of a long text) in one go.
        if (count == 0 && end - p >= 4) {
            const int a = inverse[p[0]], b = inverse[p[1]], c = inverse[p[2]], d = inverse[p[3]];
            if ((a | b | c | d) < kNotInAlphabet) {
                o[0] = static_cast<char>((a << 2) | (b >> 4));
                o[1] = static_cast<char>(((b & 0x0f) << 4) | (c >> 2));
                o[2] = static_cast<char>(((c & 0x03) << 6) | d);
                o += 3;
                p += 4;
                continue;
            }
        }
        const unsigned char ch = *p++;
        const int v = ch == '=' ? kPadding : inverse[ch];
        if (v == kNotInAlphabet)
            continue;
        group[count++] = v;
        if (count < 4)
            continue;
        count = 0;
        *o++ = static_cast<char>((bits(group[0]) << 2) | (bits(group[1]) >> 4));
        if (group[2] == kPadding)
            break;
        *o++ = static_cast<char>(((bits(group[1]) & 0x0f) << 4) | (group[2] >> 2));
        if (group[3] == kPadding)
            break;
        *o++ = static_cast<char>(((group[2] & 0x03) << 6) | group[3]);
    }
    out.resize(static_cast<size_t>(o - begin));
    return out;
}
