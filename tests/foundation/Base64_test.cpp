// Base64 encoding and forgiving decoding.
#include "foundation/Base64.h"

#include <gtest/gtest.h>

TEST(Base64, EncodesStandardVectors)
{
    // The lengths cover each remainder by three: one byte left over gives two padding signs, two
    // give one, none gives none. The last case passes its length, since the zero byte in front
    // would otherwise end the string.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Base64::encode(bytes), text);
        EXPECT_EQ(Base64::decode(text), bytes);
    }
}

TEST(Base64, RoundTripsEveryByteValue)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    // The lengths run 0, 37, 74 up to 222 and so meet every remainder by three. Each started group
    // of three bytes takes four characters: 37 bytes give (37 + 2) / 3 * 4 = 52.
    for (size_t len = 0; len <= all.size(); len += 37) {
        std::string part = all.substr(0, len);
        std::string text = Base64::encode(part);
        EXPECT_EQ(text.size(), (len + 2) / 3 * 4);
        EXPECT_EQ(Base64::decode(text), part);
    }
}

TEST(Base64, DecodingSkipsForeignCharactersAndStopsAtPadding)
{
    const std::pair<std::string, std::string> cases[] = {
        {"YW Jj", "abc"},
        {"YW\nJj\r\n", "abc"},
        {"Y\x80W\xffJj", "abc"},
        {"YQ==YWJj", "a"},
        {"YWI=YWJj", "ab"},
        {"YWJjY", "abc"}, // an incomplete last group is dropped
        {"YWJjYW", "abc"},
        {"!!!", ""},
        {"====", std::string(1, '\0')},
        // A foreign character inside a group of a long text; padding after whole groups.
        {"YWJjYWJ jYWJj", "abcabcabc"},
        {"YWJjYQ==YWJj", "abca"},
        {"YWJjYWI=", "abcab"},
    };
    for (const auto& [text, bytes] : cases) {
        // Names the input in a failure message, as several inputs share one result.
        SCOPED_TRACE(text);
        EXPECT_EQ(Base64::decode(text), bytes);
    }
}
