// The decoding of URL path segments and the test that decides whether a decoded segment,
// or a relative path of server text, may name a file or folder of its own (downloads are
// kept under names taken from their URLs).
#pragma once

#include <string>

// "%41" becomes "A"; a "%" without two hex digits stays as it is.
std::string percentDecode(const std::string& text);

// A decoded URL segment that may name a file or folder of its own: not empty, not "." or
// "..", and without separators or NULs.
bool isPlainPathSegment(const std::string& segment);

// A relative path of server text whose every part, between "/" or "\\" separators, is a
// plain segment; one separator at the end (naming the folder itself) is allowed.
bool isPlainRelativePath(const std::string& relative);
