// The viewer's side of the thumbnail bar: placing a tile's source into a layout cell and
// finding a proof image by the key its tile carries.
#include "viewer/qorViewer.h"

#include "server/qorProofImage.h"

std::shared_ptr<qorImg> qorViewer::setImageURL(int32_t layoutIndex, int32_t listIndex, const std::string& source)
{
    auto img = setSrc(layoutIndex, listIndex, source);
    if (img && !selectedImg())
        selectImg(img);
    return img;
}

int32_t qorViewer::getProofImageIndex(const std::string& key)
{
    const int32_t count = proofImages::getProofImagesCount(mViewerParams.get());
    for (int32_t i = 0; i < count; ++i) {
        auto image = proofImages::getProofImageByIndex(mViewerParams.get(), i);
        // The key: base address, location and name, with nothing between them.
        if (image && getBaseURL() + image->imageLocation + image->name == key)
            return i;
    }
    return -1;
}
