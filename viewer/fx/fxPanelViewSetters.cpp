// The 3-D view's setters the effects panel and the channels' effects reach, in their least
// form: they record the choice; the view's materials and decal make use of it.
#include "viewer/fx/qorObjectView.h"

bool qorObjectView::setSubstrate(const std::string& name)
{
    // The substrate is named; no finish is applied until the materials are built.
    mSubstrateFlags[1] = name == "Foil" ? 1 : 0;
    mSubstrateName = name;
    return false;
}

void qorObjectView::setFxEffectTarget(const std::string& target) { mEffectTarget = target; }

void qorObjectView::setDecalViewChannels(const std::vector<int>& channels) { mViewChannels = channels; }
