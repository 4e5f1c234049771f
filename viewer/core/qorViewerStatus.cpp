// Small operations that keep the viewer in step with the user and the page: the lock of
// the docked side panels, new sign-off statuses, the page's log-in status, the selected
// thumbnail the layout asks about, and the end of note editing.
#include "viewer/core/qorViewer.h"

#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "viewer/core/qorLayoutViewDesktop.h"
#include "viewer/core/qorThumbnailBar.h"
#include "viewer/core/qorUIObjectThumb.h"

void qorViewer::panelsLock()
{
    auto panel = getCurrentPanel();
    auto header = getCurrentPanelHeader();
    if (!panel || !header)
        return;
    mConfig.panelLocked = header->getObjectProperty("panelsLockButton", "selected") == "true";
    // A locked panel stays shown: it no longer fades out when the pointer leaves it.
    setGroupProperty(panel->mId, "fadeEffect", mConfig.panelLocked ? "false" : "true");
    header->setObjectProperty("panelsLockButton", "selected", mConfig.panelLocked ? "true" : "false");
    refreshDockedStatus();
}

void qorViewer::updateSignoffStatuses(const std::vector<std::string>& statuses)
{
    if (!mViewerParams)
        return;
    mViewerParams->updateSignoffStatuses(statuses);
    if (auto bar = thumbnailsBar()) {
        bar->updateAllThumbsStatus();
        setNeedsDisplay();
    }
}

void qorViewer::loginStatusCallback(const std::string& status)
{
    if (status.empty() || status == "valid")
        return;
    // Any other status ends the session: the only way on is to quit the viewer.
    createOKAlert(status, "Lumivane", 400, 200, -1, -1, "QUIT", "exitViewer()");
}

bool qorViewer::getSelectedThumbnailRect(qorRect& rect)
{
    auto bar = thumbnailsBar();
    auto thumb = bar ? bar->getSelectedThumb() : nullptr;
    if (!thumb)
        return false;
    rect = thumb->getRect(false);
    return true;
}

void qorViewer::selectThumbnailIfNoneSelected(std::shared_ptr<qorImg> img)
{
    if (!img)
        return;
    auto bar = thumbnailsBar();
    if (!bar || bar->getSelectedThumb())
        return;
    bar->selectThumb(img->mPosition.mListIndex, false);
}

void qorViewer::closeEditingNoteIfNecessary()
{
    // A markup being drawn, or one of its items being grabbed to move, resize or delete it,
    // belongs to the note in editing: that note stays open, and saves the change at DONE.
    if (panelSelected() == "notes" && getCurrentPanel() && !drawingAnnotation() &&
        !pressTakesMarkupInEditing(static_cast<int>(mMousePosition.x), static_cast<int>(mMousePosition.y)))
        uneditAllNotes();
}

void qorViewer::minimizeViewer()
{
    if (mDesktopWindow)
        mDesktopWindow->minimize();
    mMinimized = true;
    mMaximized = false;
}
