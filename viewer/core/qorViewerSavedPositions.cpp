// The image positions saved with the proof's layout: checked against the proof when its
// configuration loads, and restored when the proof opens without an image to jump to.
#include "viewer/core/qorViewer.h"

#include "foundation/logz.h"

namespace {
logz gSavedPositionsLog("qorViewerRun");
}

void qorViewer::checkSavedImagePositions()
{
    auto& positions = mConfig.imagePositions;
    gSavedPositionsLog.printf("%d images position\n", static_cast<int>(positions.size()));
    for (size_t i = 0; i < positions.size();) {
        qorViewerConfigImagePosition* position = positions[i];
        gSavedPositionsLog.printf("checking if proof image id exists %d\n", position->proofImageID);
        const qorViewerParams* params = mViewerParams.get();
        if (proofImages::getProofImageByID(params, position->proofImageID)) {
            const int32_t index = proofImages::getIndexInListFromProofImageID(params, position->proofImageID);
            gSavedPositionsLog.printf("Yes, it exists, index=%d was %d\n", index, position->indexInList);
            position->indexInList = index;
            ++i;
        } else {
            // The image left the proof: its place goes; the next position takes this slot.
            gSavedPositionsLog.printf("No, it does not exists\n");
            delete position;
            positions.erase(positions.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void qorViewer::dropSavedImagePositions()
{
    for (qorViewerConfigImagePosition* position : mConfig.imagePositions)
        delete position;
    mConfig.imagePositions.clear();
}

bool qorViewer::restoreSavedImagePositions()
{
    bool restored = false;
    for (const qorViewerConfigImagePosition* position : mConfig.imagePositions) {
        if (position->indexInLayout < 0)
            continue;
        std::string url = position->url;
        // A clone is shown from its original's address.
        if (const size_t clone = url.find("/clone/"); clone != std::string::npos)
            url.erase(clone);
        auto img = setSrc(position->indexInLayout, position->indexInList, url);
        gSavedPositionsLog.printf("index=%d, in layout=%d, row=%d, column=%d\n", position->indexInList,
                                  position->indexInLayout, position->row, position->column);
        if (!restored && img)
            selectImg(img); // the first restored position is the selected one
        restored = true;
    }
    return restored;
}
