// The layout grid's drag preview (where a dragged thumbnail will land), the page record
// that page navigation reads, and the linking of zoom, scroll and rotation between images.
#include "viewer/qorImagesLayoutPositions.h"

std::shared_ptr<qorImg> qorImagesLayoutPositions::getTemporaryImg() const { return {}; }

void qorImagesLayoutPositions::movingImgInLayout(const std::shared_ptr<qorImg>& /*img*/, bool /*horizontal*/) {}

void qorImagesLayoutPositions::enableTemporaryImg(const qorVector2& /*point*/, const std::string& /*source*/) {}

std::shared_ptr<qorImg> qorImagesLayoutPositions::setTemporarySrc(const std::string& /*source*/, int32_t /*listIndex*/)
{
    return {};
}

void qorImagesLayoutPositions::releaseTemporarySrc() {}

std::array<int32_t, 4> qorImagesLayoutPositions::getConsecutiveViewsCount() const { return {0, 1, 0, 0}; }

qorImageSynch qorImagesLayoutPositions::getCurrentSynchParameters() { return {}; }

void qorImagesLayoutPositions::synchAllImagesWith(const std::shared_ptr<qorImg>& /*img*/) {}
