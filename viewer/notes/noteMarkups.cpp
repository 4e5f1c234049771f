// The note markups of an image item.
#include "viewer/notes/noteMarkups.h"

#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "viewer/core/qorImg.h"

namespace {

// Finds an image's markup layer and lets the proof model fill or empty it through an adapter. A
// null image, an expired layer master or an absent layer all give null, on which both callers
// return.
std::shared_ptr<qorAnnotationsLayer> markupLayerOf(const std::shared_ptr<qorImg>& img)
{
    auto master = img ? img->mLayerMaster.lock() : nullptr;
    return master ? master->findAnnotations() : nullptr;
}

} // namespace

// The adapter's methods use mLayer unchecked, so it must be built on a layer that was found.
void qorNoteMarkupLayerAdapter::clearSelectedAnnotation() { mLayer->mCurrentNode.reset(); }

void qorNoteMarkupLayerAdapter::destroyAnnotations() { mLayer->destroyAnnotations(); }

void qorNoteMarkupLayerAdapter::setCurrentNoteID(const std::string& id) { mLayer->mDrawOwnerID = id; }

void qorNoteMarkupLayerAdapter::importMarkupsFromXML(const std::string& xml) { mLayer->importMarkupsFromXML(xml); }

void qorNoteMarkupLayerAdapter::unselectAllMarkups() { mLayer->unselectAllMarkups(); }

void applyNoteMarkupsTo(const qorViewerParams* params, const std::shared_ptr<qorImg>& img)
{
    auto layer = markupLayerOf(img);
    if (!layer)
        return;
    qorNoteMarkupLayerAdapter adapter(layer);
    // A layer is found only through a non-null image, so img needs no check of its own here. The
    // adapter lives only for this call.
    proofImages::applyNoteMarkups(params, img->proofImageId(), &adapter);
}

void clearNoteMarkupsOf(const std::shared_ptr<qorImg>& img)
{
    auto layer = markupLayerOf(img);
    if (!layer)
        return;
    qorNoteMarkupLayerAdapter adapter(layer);
    proofImages::clearNoteMarkups(&adapter);
}
