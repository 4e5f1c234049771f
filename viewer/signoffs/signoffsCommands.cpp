// The sign-off panel's commands: none is taken until the panel is built here.
#include "viewer/core/qorViewer.h"

qorViewerCommands qorViewer::signoffsPanelCommands() { return {}; }
