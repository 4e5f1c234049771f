// The desktop configuration dialog: its swatches and toggles, painting and clicks, and the
// viewer's operations that open, apply and cancel it.
#include "viewer/calibration/qorDesktopConfig.h"

#include "qor_overdraw/qorUIObjectControls.h"
#include "viewer/qorViewer.h"

qorDesktopDisplay::qorDesktopDisplay(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner,
                                     int displayIndex)
    : qorUIColorSwatch(std::move(master), std::move(owner)), mDisplayIndex(displayIndex)
{}
qorDesktopDisplay::~qorDesktopDisplay() { qorDesktopDisplay::term(); }
void qorDesktopDisplay::term()
{
    mToggle.reset();
    qorUIColorSwatch::term();
}
bool qorDesktopDisplay::mousePressed(bool down, qorViewPoint point) { return qorUIColorSwatch::mousePressed(down, point); }
bool qorDesktopDisplay::onClick(qorViewPoint point, bool down)
{
    qorUIColorSwatch::onClick(point, down);
    return false;
}

qorDesktopConfigDialog::qorDesktopConfigDialog(std::shared_ptr<qorLayerMaster> master,
                                               std::shared_ptr<qorUIObject> parent)
    : qorUIObjectDialog(std::move(master), std::move(parent))
{}
qorDesktopConfigDialog::~qorDesktopConfigDialog() { qorDesktopConfigDialog::term(); }
void qorDesktopConfigDialog::term()
{
    mDisplays.clear();
    mViewer.reset();
    qorUIObjectDialog::term();
}
void qorDesktopConfigDialog::onPaintOpenGLContext() { qorUIObjectDialog::onPaintOpenGLContext(); }
bool qorDesktopConfigDialog::onClick(const qorTransformVector& point, bool pressed)
{
    return qorUIObjectDialog::onClick(point, pressed);
}
bool qorDesktopConfigDialog::mousePressed(bool pressed, const qorTransformVector& point)
{
    return qorUIObjectDialog::mousePressed(pressed, point);
}
void qorDesktopConfigDialog::initMore() {}
void qorDesktopConfigDialog::setSelection(const std::vector<int32_t>&) {}
std::vector<int32_t> qorDesktopConfigDialog::selectedDisplays() const { return {}; }

qorDesktopSwatchLayout desktopSwatchLayout(int topMargin) { return {topMargin, 0, 0, 0, 0, 0}; }

std::shared_ptr<qorUIObject> createDesktopConfigDialog(std::shared_ptr<qorLayerMaster> master,
                                                       std::shared_ptr<qorUIObject> parent)
{
    return std::make_shared<qorDesktopConfigDialog>(std::move(master), std::move(parent));
}

void drawText(const std::string&, const std::shared_ptr<qorLayerMaster>&, int, int) {}

void qorViewer::openDesktopConfig() {}
void qorViewer::setManageDisplayToggle(int32_t) {}
void qorViewer::saveDesktopConfig() {}
void qorViewer::cancelDesktopConfig() {}
void qorViewer::closeDesktopConfig() {}
bool qorViewer::desktopConfigCheck(const std::string&, const std::vector<std::string>&) { return false; }
