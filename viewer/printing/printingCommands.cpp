// The print dialog's commands: none is taken until printing is built here.
#include "viewer/core/qorViewer.h"

qorViewerCommands qorViewer::printCommands() { return {}; }
