// Text that native code places into JavaScript it composes.
#pragma once

#include <string>

// The text escaped for a JavaScript string literal in single or double quotes: the
// quotes, the backslash, line ends (also U+2028 and U+2029), other control characters
// and "<" (so "</script>" cannot end an enclosing script element) become escapes.
// Other UTF-8 text passes unchanged.
std::string kxEscapeJSString(const std::string& text);
// The text as a quoted literal: "'" + kxEscapeJSString(text) + "'".
std::string kxJSStringLiteral(const std::string& text);
