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
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    const size_t n = bytes.size();
    for (size_t i = 0; i < n; i += 3) {
        unsigned b0 = static_cast<unsigned char>(bytes[i]);
        unsigned b1 = i + 1 < n ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        unsigned b2 = i + 2 < n ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        out += Base64Table[b0 >> 2];
        out += Base64Table[((b0 & 0x03) << 4) | (b1 >> 4)];
        out += i + 1 < n ? Base64Table[((b1 & 0x0f) << 2) | (b2 >> 6)] : '=';
        out += i + 2 < n ? Base64Table[b2 & 0x3f] : '=';
    }
    return out;
}

std::string Base64::decode(const std::string& text)
{
    std::string out;
    int group[4];
    int count = 0;
    auto bits = [](int v) { return v == kPadding ? 0 : v; };
    for (char ch : text) {
        int v = ch == '=' ? kPadding : inverse[static_cast<unsigned char>(ch)];
        if (v == kNotInAlphabet)
            continue;
        group[count++] = v;
        if (count < 4)
            continue;
        count = 0;
        out += static_cast<char>((bits(group[0]) << 2) | (bits(group[1]) >> 4));
        if (group[2] == kPadding)
            break;
        out += static_cast<char>(((bits(group[1]) & 0x0f) << 4) | (group[2] >> 2));
        if (group[3] == kPadding)
            break;
        out += static_cast<char>(((group[2] & 0x03) << 6) | group[3]);
    }
    return out;
}
