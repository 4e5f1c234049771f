// The program's start, shared by its entry and by the entry that lists its built-in
// plug-ins, so that what the one binds is what the other lists.
#include "app/main/programStart.h"

#include "QOR_Instruments/instrumentPlugins.h"
#include "QOR_Monitors/monitorPlugins.h"
#include "viewer/core/qorViewer.h"

void lumivaneProgramStart()
{
    registerInstrumentPlugins();
    registerMonitorPlugins();
    qorViewer::installInHost();
}
