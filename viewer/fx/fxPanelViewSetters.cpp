// The 3-D view's setters the effects panel and the channels' effects reach, in their least
// form: they record the choice for the view's next frame, where the set-up applies it.
#include "viewer/fx/qorObjectView.h"

bool qorObjectView::setSubstrate(const std::string& name)
{
    // Set-up phase 3 applies the substrate to show.
    mSubstrateToShow = name;
    mPending[4] = 1;
    return true;
}

void qorObjectView::setFxEffectTarget(const std::string& target) { mEffectTarget = target; }

void qorObjectView::setDecalViewChannels(const std::vector<int>& channels) { mViewChannels = channels; }
