// The one escaping of texts that native code places into JavaScript string literals.
// The run through a real JavaScript engine lives with the bridge's tests; this table fixes
// the escapes themselves.
#include "foundation/kxJavaScript.h"

#include <gtest/gtest.h>

TEST(JavaScriptEscaping, EscapeTable)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a'b", "a\\'b"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"back\\slash", "back\\\\slash"},
        {"line\nfeed\rreturn\ttab", "line\\nfeed\\rreturn\\ttab"},
        {"sep\xE2\x80\xA8para\xE2\x80\xA9", "sep\\u2028para\\u2029"},
        {"caf\xC3\xA9 \xE2\x80\x99", "caf\xC3\xA9 \xE2\x80\x99"}, // other UTF-8 passes unchanged
        {"');alert(1);('", "\\');alert(1);(\\'"},
        {"</script>", "\\x3C/script>"},
        {"bell\x07 esc\x1b del\x7f", "bell\\x07 esc\\x1B del\\x7F"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\xE2\x80", "\xE2\x80"}, // a cut sequence at the end is left alone
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kxEscapeJSString(c.in), c.out) << c.in;
        EXPECT_EQ(kxJSStringLiteral(c.in), "'" + c.out + "'") << c.in;
    }
}
