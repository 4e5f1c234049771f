// Text placed between single quotes in JavaScript that native code composes.
#pragma once

#include <string>

// The text as the inside of a single-quoted JavaScript string literal: backslash, both
// quotes, line ends and other control characters, U+2028 and U+2029 escaped, so the text
// can neither end the literal nor the statement.
std::string kxEscapeJavaScriptString(const std::string& text);
