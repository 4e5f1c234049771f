/*
 * Gives the thumbnail bar its behaviour as a group of the overlay: layout, painting, properties,
 * docking, visibility and the scroll bar check go straight to qorUIGroup. What the bar records for
 * itself here is the clip rectangle, copied from its current box, and the number of the current
 * folder. Selecting a folder only stores that number; it neither reloads nor repaints the bar.
 */
#include "viewer/qorThumbnailBar.h"

#include "viewer/qorUIObjectThumb.h"

// A static member, so one value serves all bars and a bar cannot keep its own.
int32_t qorThumbnailBar::mClickedThumbLeft = 0;

qorThumbnailBar::qorThumbnailBar(const std::shared_ptr<qorLayerMaster>& master) : qorUIGroup(master) {}
qorThumbnailBar::~qorThumbnailBar() = default;
void qorThumbnailBar::term() { qorUIGroup::term(); }
void qorThumbnailBar::onAlignObjects() { qorUIGroup::onAlignObjects(); }
void qorThumbnailBar::onPaintOpenGLContext() { qorUIGroup::onPaintOpenGLContext(); }
// This is a snapshot: after the bar moves or changes size it has to be called again, or the clip
// stays at the old box.
void qorThumbnailBar::setClipRect() { mClipRect = getRect(); }
bool qorThumbnailBar::checkEnableScrollbar() { return qorUIGroup::checkEnableScrollbar(); }
void qorThumbnailBar::setPropertyValue(const std::string& name, const std::string& value) { qorUIGroup::setPropertyValue(name, value); }
std::string qorThumbnailBar::getPropertyValue(const std::string& name) { return qorUIGroup::getPropertyValue(name); }
bool qorThumbnailBar::checkDocking(const qorTransformVector& point) { return qorUIGroup::checkDocking(point); }
bool qorThumbnailBar::isVisible() { return qorUIGroup::isVisible(); }
void qorThumbnailBar::selectFolder(int32_t folderId) { mCurrentFolder = folderId; }
void qorThumbnailBar::unselectAll() {}
std::shared_ptr<qorUIObjectThumb> qorThumbnailBar::getSelectedThumb() { return nullptr; }
void qorThumbnailBar::selectThumb(int32_t, bool) {}
void qorThumbnailBar::centerScrollToThumb(const std::shared_ptr<qorUIObjectThumb>&) {}
void qorThumbnailBar::setThumbIndexInView(int32_t, int32_t) {}
void qorThumbnailBar::setAllThumbIndexInView(const std::vector<int32_t>&, const std::vector<int32_t>&) {}
void qorThumbnailBar::runClickActionForThumb(int32_t, int32_t) {}
void qorThumbnailBar::updateAllThumbsStatus() {}
void qorThumbnailBar::updateThumbStatus(int32_t) {}
void qorThumbnailBar::enumerateAllThumbs() {}
void qorThumbnailBar::enumerateVisibleThumbs() {}
void qorThumbnailBar::setFileOpen(int32_t, bool) {}
std::string thumbStatusIconName(const std::string& status, const std::string&) { return status; }
float thumbCentredScrollValue(double, double, double, double, double, float, float currentValue) { return currentValue; }
