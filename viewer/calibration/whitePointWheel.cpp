// The white-point wheel object.
#include "viewer/calibration/whitePointWheel.h"

float* qorUIObjectWhitePointWheel::mLabParent = nullptr;

qorUIObjectWhitePointWheel::qorUIObjectWhitePointWheel(std::shared_ptr<qorLayerMaster> master,
                                                       std::shared_ptr<qorUIObject> parent)
    : qorUIObjectRect(std::move(master), std::move(parent))
{
}
qorUIObjectWhitePointWheel::~qorUIObjectWhitePointWheel() = default;
bool qorUIObjectWhitePointWheel::registerType(const std::shared_ptr<qorUIObjectsLayer>&) { return false; }
void qorUIObjectWhitePointWheel::buildUI(std::shared_ptr<qorLayerMaster>, const qorRect&, uiBuilder&, double, double,
                                         bool, bool)
{
}
void qorUIObjectWhitePointWheel::setVisible(bool, float, float, float) {}
void qorUIObjectWhitePointWheel::resize(const qorRect&) {}
bool qorUIObjectWhitePointWheel::dispatchAction(const std::string&, const std::vector<std::string>&) { return false; }
void qorUIObjectWhitePointWheel::setWhite(float, float, float) {}
