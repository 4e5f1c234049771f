// The layout's picture downloads, handed to the browser side through the download registry.
#include "server/layoutDownload.h"

#include "foundation/urlSegments.h"
#include "server/downloadHandler.h"

std::string downloadFile4LayoutCallback(std::shared_ptr<qorImagesLayout> layout, const std::string& url,
                                        const std::string& folder, bool)
{
    const size_t cut = url.find_last_of("/\\");
    // Decoded before the check, so that an encoded slash is judged as the slash it becomes.
    // "pics/b%20c.png" gives "b c.png".
    const std::string name = percentDecode(cut == std::string::npos ? url : url.substr(cut + 1));
    if (!layout || !isPlainPathSegment(name))
        return "";
    std::string target = folder;
    if (!target.empty() && target.back() != '/')
        target += "/";
    target += name;
    // The download holds the layout weakly and so does not keep it alive. The image pointer is
    // empty, as the request belongs to a layout and not to one image.
    auto object = std::make_unique<qorBrowserDownloadObject>("file", std::weak_ptr<qorImg>(),
                                                             std::weak_ptr<qorImagesLayout>(layout), url, target);
    startDownload(std::move(object));
    return target;
}
