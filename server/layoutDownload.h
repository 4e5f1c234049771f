// The layout's picture downloads: the entry that image elements' download hook leads to,
// and the decoding of URL path segments that decides where a downloaded file is kept.
#pragma once

#include <memory>
#include <string>

class qorImagesLayout;

// "%41" becomes "A"; a "%" without two hex digits stays as it is.
std::string percentDecode(const std::string& text);

// A decoded URL segment that may name a file or folder of its own: not empty, not "." or
// "..", and without separators or NULs.
bool isPlainPathSegment(const std::string& segment);

// A relative path of server text whose every part, between "/" or "\\" separators, is a
// plain segment; one separator at the end (naming the folder itself) is allowed.
bool isPlainRelativePath(const std::string& relative);

// Starts the download of `url` for the layout and answers the file it will be written to:
// `folder` followed by the URL's decoded file name. "" (and nothing requested) for a URL
// whose file name is not a plain name or without a layout.
std::string downloadFile4LayoutCallback(std::shared_ptr<qorImagesLayout> layout, const std::string& url,
                                        const std::string& folder, bool);
