// Video look-up tables scaled per channel, and the widget's white-point and OMI operations.
#include "viewer/calibration/whitePointTables.h"

#include "viewer/calibration/eizoSelfCalibration.h"

namespace whitePointTables {

bool readVideoCardGammaTable(const uint8_t*, size_t, VideoTable&) { return false; }
void scaleVideoCardGammaTable(VideoTable&, float, float, float) {}
scaleResult scaleVideoLUTs(int32_t, float, float, float, bool) { return scaleResult::notApplied; }
bool setVideoLUTs(int32_t, const uint16_t*, bool) { return false; }
void installMetamerismHook() {}

} // namespace whitePointTables

void eizoWidgetControls::toggleOMI() {}
void eizoWidgetControls::setEnableOMIOptions(bool) {}
void eizoWidgetControls::reloadCurrentProfile(bool) {}
void eizoWidgetControls::showCreateWhitePoint(bool) {}
void eizoWidgetControls::buildWhitePointWheelUI(uiBuilder&) {}
qorRect eizoWidgetControls::calcWhitePointClientRect() { return {}; }
void eizoWidgetControls::resizeWhitePointWheel() {}
void eizoWidgetControls::applyWP() {}
bool eizoWidgetControls::scaleVideoLUTs(float, float, float, bool) { return false; }
bool eizoWidgetControls::setVideoLUTs(const uint16_t*, bool) { return false; }
