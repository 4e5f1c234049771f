// What the benchmarks of the viewer's panels build on: a viewer of an instance of its own, as
// a window of the client has one, its proof, and an image of many channels.
#pragma once

#include "app/qorViewerInstance.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorImg.h"

#include <memory>
#include <string>

namespace bench {

// The viewer over a view of `width` x `height` with its overlay; the instance is let go when
// this goes. `viewer` is null when the instance made none. The host must be set up first
// (qorViewer::installInHost).
struct BenchViewer {
    BenchViewer(int width, int height)
        : instance(qorViewerInstance::createInstance("bench")), viewer(instance->KXCreateViewer_MainThread())
    {
        if (!viewer)
            return;
        viewer->mViewRect = {0, 0, double(height), double(width)};
        viewer->enableOverdraw();
    }
    ~BenchViewer()
    {
        viewer.reset();
        qorViewerInstance::removeInstanceRef(instance);
    }
    BenchViewer(const BenchViewer&) = delete;
    BenchViewer& operator=(const BenchViewer&) = delete;

    // A proof image with nothing in it yet, the one image of new viewer parameters and the
    // viewer's current one.
    std::shared_ptr<qorProofImage> openProof()
    {
        viewer->mViewerParams = std::make_shared<qorViewerParams>();
        auto proof = std::make_shared<qorProofImage>(nullptr);
        viewer->mViewerParams->images.push_back(proof);
        viewer->mCurrentProofImage = proof;
        return proof;
    }

    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<qorViewer> viewer;
};

// `channels` channels on `img`, the process inks first and spots after them, all shown in one
// colour and none of them with effects; the image has CMYK data.
inline void giveChannels(qorImg& img, int channels)
{
    static const char* const kInks[] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int i = 0; i < channels; ++i) {
        img.mChannelNames.push_back(i < 4 ? std::string(kInks[i]) : "Spot " + std::to_string(i));
        img.mChannelColors.push_back({{"R", "0.5"}, {"G", "0.25"}, {"B", "1"}});
    }
    img.mChannelVisible.assign(channels, true);
    img.mChannelOpacity.assign(channels, -1.0f);
    img.mChannelFx.assign(channels, false);
    img.mHasCMYKData = true;
}

} // namespace bench
