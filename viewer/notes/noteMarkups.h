// The note markups of an image item: the proof model rebuilds them on the item's markup
// layer from the notes of its proof image.
#pragma once

#include "server/qorViewerParams.h"

#include <memory>

class qorAnnotationsLayer;
class qorImg;

// The markup layer as the proof model sees it.
class qorNoteMarkupLayerAdapter : public qorNoteMarkupLayer {
public:
    explicit qorNoteMarkupLayerAdapter(std::shared_ptr<qorAnnotationsLayer> layer) : mLayer(std::move(layer)) {}
    void clearSelectedAnnotation() override;
    void destroyAnnotations() override;
    void setCurrentNoteID(const std::string& id) override;
    void importMarkupsFromXML(const std::string& xml) override;
    void unselectAllMarkups() override;

private:
    std::shared_ptr<qorAnnotationsLayer> mLayer;
};

// Puts the markups of the notes of the item's proof image on its markup layer, in place
// of what it showed; the layer is only emptied when the proof has no such image. Nothing
// without a layer master or markup layer.
void applyNoteMarkupsTo(const qorViewerParams* params, const std::shared_ptr<qorImg>& img);
// Empties the item's markup layer.
void clearNoteMarkupsOf(const std::shared_ptr<qorImg>& img);
