// The notes panel's and the note bar's commands: none is taken until they are built here.
#include "viewer/core/qorViewer.h"

qorViewerCommands qorViewer::notesPanelCommands() { return {}; }

qorViewerCommands qorViewer::notebarCommands() { return {}; }
