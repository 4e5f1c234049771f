// The layer master the benchmarks of the overlay's objects build them in: nothing above it,
// no view below it, its viewport over a frame of its own.
#pragma once

#include "qor_overdraw/qorLayerMaster.h"

#include <memory>

namespace bench {

// A master whose viewport and container are the frame of `width` x `height`.
inline std::shared_ptr<qorLayerMaster> frameMaster(int width, int height)
{
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    master->mViewportRect = {0, 0, double(height), double(width)};
    master->mOwnViewport.mViewport = master->mViewportRect;
    master->mOwnViewport.mContainer = master->mViewportRect;
    return master;
}

} // namespace bench
