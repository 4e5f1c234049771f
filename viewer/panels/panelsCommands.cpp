// The info, effects and channels panels' commands: none is taken until the panels are
// built here.
#include "viewer/core/qorViewer.h"

qorViewerCommands qorViewer::infoPanelCommands() { return {}; }

qorViewerCommands qorViewer::fxPanelCommands() { return {}; }

qorViewerCommands qorViewer::channelsPanelCommands() { return {}; }
