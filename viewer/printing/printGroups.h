// The UI groups and objects of printing: the print and download-for-print dialogs, the
// print bar and its page thumbnails, with the factories of their custom types.
#pragma once

#include "viewer/core/qorAlertDialog.h"
#include "viewer/core/qorThumbnailBar.h"
#include "viewer/core/qorUIObjectThumb.h"

#include <cstdint>
#include <memory>

class qorLayerMaster;

// The print dialog ("printDialog"). Its background covers the view and keeps every press
// while it is open, as an alert does.
class qorPrintDialog : public qorAlertDialog {
public:
    using qorAlertDialog::qorAlertDialog;
    ~qorPrintDialog() override;
};

// The download-for-print dialog ("download4PrintDialog").
class qorDownload4PrintDialog : public qorAlertDialog {
public:
    using qorAlertDialog::qorAlertDialog;
    ~qorDownload4PrintDialog() override;
};

// The strip of page thumbnails shown while a print job renders its pages ("printBar").
class qorPrintBar : public qorThumbnailBar {
public:
    using qorThumbnailBar::qorThumbnailBar;
    ~qorPrintBar() override;
    void onPaintOpenGLContext() override { qorThumbnailBar::onPaintOpenGLContext(); }
    bool isVisible() override { return true; }
    // Scrolls the strip so that the thumbnail is in its middle (at the ends, as far as
    // it goes).
    void centerScrollToThumb(const std::shared_ptr<qorUIObject>& thumb);
};

// One page thumbnail of the print bar ("thumb4Print"). Each made takes the next index
// of a counter that a new print bar starts again from 0.
class qorUIObjectThumb4Print : public qorUIObjectThumb {
public:
    qorUIObjectThumb4Print(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorUIObjectThumb4Print() override;
    bool init() override { return qorUIObjectThumb::init(); }
    // A long press on a page thumbnail does nothing.
    bool holdingTimerTimedOut(qorVector2) override { return true; }
    // Shown exactly while its own visible flag is set.
    bool isVisible() override { return mVisible; }

    int32_t mPrintIndex = 0;
    static int32_t sCounter;
};

// The factory of a printing group's custom type ("printDialog", "download4PrintDialog",
// "printBar"); each group lives in one allocation with its control block.
template <class Group>
std::shared_ptr<qorUIGroup> createPrintingGroup(std::shared_ptr<qorLayerMaster> master)
{
    return std::make_shared<Group>(master);
}
std::shared_ptr<qorUIObject> createThumb4PrintObject(std::shared_ptr<qorLayerMaster> master,
                                                     std::shared_ptr<qorUIObject> parent);
