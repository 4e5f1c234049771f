// What the tool bar, the notes panel, the context menu and the page ask of the selected
// image: zoom and rotation (kept in step on the linked images), the docked offsets of the
// layout, and the drawing of markups with their storage into a note.
#include "viewer/core/qorViewer.h"

#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageViewGL.h"
#include "viewer/core/qorObjectView.h"
#include "server/qorProofImage.h"


#include <cmath>
#include <string>

namespace {

// The layer master of an image item and its markups layer; both empty when either is gone.
struct MarkupsOf {
    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<qorAnnotationsLayer> layer;
    explicit operator bool() const { return master && layer; }
};

MarkupsOf markupsOf(const std::shared_ptr<qorImg>& img)
{
    MarkupsOf found;
    if (!img)
        return found;
    found.master = img->mLayerMaster.lock();
    if (found.master)
        found.layer = found.master->findAnnotations();
    return found;
}

// Every 3-D object view chained from the image item takes the zoom.
void zoomObjectViews(const std::shared_ptr<qorImg>& img, float zoom)
{
    for (auto view = img ? img->mObjectView : nullptr; view; view = view->mBackView)
        view->mZoom = zoom;
}

} // namespace

std::shared_ptr<QORImageViewGL> qorImagesLayout::getSelectedImageView() const
{
    auto selected = mSelectedImg.lock();
    return selected ? getImageView(selected) : nullptr;
}

// ---- zoom and rotation ----

int32_t qorViewer::getRotation()
{
    auto view = getSelectedImageView();
    const QORImage* image = view ? view->getImage() : nullptr;
    if (!image || !std::isfinite(image->mRotation))
        return 0;
    // Reduced first, so that no rotation is too large for an integer; a negative one
    // stays negative.
    return static_cast<int32_t>(std::fmod(image->mRotation, 360.0f));
}

void qorViewer::setRotation(int32_t degrees)
{
    auto selected = mSelectedImg.lock();
    auto view = getSelectedImageView();
    if (!view || !view->getImage())
        return;
    view->setRotation(static_cast<float>(degrees));
    synchAllImagesWith(selected);
}

void qorViewer::setZoom(float zoom)
{
    if (!isSelectedImageReady())
        return;
    auto selected = mSelectedImg.lock();
    if (mFxMode) {
        // The effects view has one zoom of its own: the command resets it.
        zoomObjectViews(selected, 1.0f);
        return;
    }
    getImageView(selected)->zoom(zoom);
    synchAllImagesWith(selected);
}

float qorViewer::getZoomFactorRelativeToActualSize()
{
    if (!isSelectedImageReady())
        return 0;
    return getSelectedImageView()->getZoomFactorRelativeToActualSize();
}

void qorViewer::setZoomFactorRelativeToActualSize(float factor)
{
    if (!isSelectedImageReady())
        return;
    auto selected = mSelectedImg.lock();
    if (mFxMode) {
        zoomObjectViews(selected, factor);
        return;
    }
    getImageView(selected)->setZoomFactorRelativeToActualSize(factor);
    synchAllImagesWith(selected);
}

// The tool bar's magnifications; an image still setting up takes them as well (the
// proof's magnification is applied while it does).
void qorViewer::fit()
{
    // The tool bar shows the one of "fit" and "lifeSize" that would change the view.
    offerLifeSize(true);
    if (auto view = getSelectedImageView()) {
        view->zoom(-1);
        synchAllImagesWith(mSelectedImg.lock());
    }
    updateZoomSlider();
}

void qorViewer::lifeSize()
{
    offerLifeSize(false);
    if (auto view = getSelectedImageView()) {
        view->zoom(0);
        synchAllImagesWith(mSelectedImg.lock());
    }
    updateZoomSlider();
}

void qorViewer::actualPixels()
{
    if (auto view = getSelectedImageView()) {
        view->zoom(1);
        synchAllImagesWith(mSelectedImg.lock());
    }
    updateZoomSlider();
}

void qorViewer::setLayoutDockedOffsets(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    mDockedOffset = {static_cast<double>(top), static_cast<double>(left), static_cast<double>(bottom),
                     static_cast<double>(right)};
}

// ---- markups ----

void qorViewer::enableAnnotationEditing(const std::string& id, bool enable)
{
    if (auto markups = markupsOf(mSelectedImg.lock()))
        markups.layer->setEnableMarkupEditing(id, enable);
}

void qorViewer::startDrawAnnotation(const std::string& tool, const std::string& id, float red, float green, float blue,
                                    float width)
{
    auto markups = markupsOf(mSelectedImg.lock());
    if (!markups)
        return;
    markups.master->startDrawAnnotation(id, tool, {red, green, blue}, width);
    setDrawingAnnotation(true);
}

void qorViewer::endDrawAnnotation(qorProofNoteBase* note)
{
    auto markups = markupsOf(mSelectedImg.lock());
    if (!markups)
        return;
    markups.master->endDrawAnnotation();
    if (note)
        saveAnnotationShapes(note);
    setDrawingAnnotation(false);
}

void qorViewer::saveAnnotationShapes(qorProofNoteBase* note)
{
    auto markups = markupsOf(mSelectedImg.lock());
    if (!note || !markups)
        return;
    auto markup = markups.layer->getMarkupByID(std::to_string(note->NoteID));
    if (!markup)
        return;
    std::string xml = markup->makeXmlText(false);
    if (xml.empty())
        return;
    storeNoteMarkup(*note, std::move(xml));
}

void qorViewer::storeNoteMarkup(qorProofNoteBase& note, std::string xml)
{
    // The markup's own XML replaces the note's; the note's text is carried over.
    const std::string text = note.getText("text", "markup");
    note.markupXML = std::move(xml);
    note.setText(text, "text", "markup");
}

void qorViewer::deleteAnnotationWithID(const std::string& id)
{
    if (auto markups = markupsOf(mSelectedImg.lock()))
        markups.layer->deleteMarkupWithID(id);
}

void qorViewer::unselectNotesCurrentImg()
{
    if (auto selected = mSelectedImg.lock())
        selected->unselectNotesShapes();
}
