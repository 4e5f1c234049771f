// The layout's picture downloads: the entry that image elements' download hook leads to.
// (Where a downloaded file is kept is decided by foundation/urlSegments.h.)
#pragma once

#include <memory>
#include <string>

class qorImagesLayout;

// Starts the download of `url` for the layout and answers the file it will be written to:
// `folder` followed by the URL's decoded file name. "" (and nothing requested) for a URL
// whose file name is not a plain name or without a layout.
std::string downloadFile4LayoutCallback(std::shared_ptr<qorImagesLayout> layout, const std::string& url,
                                        const std::string& folder, bool);
