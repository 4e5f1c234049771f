// The program's entry point: the device drivers are handed to their catalogues and the
// desktop viewer is installed in its runtime host, then the shell runs.
#include "QOR_Instruments/instrumentPlugins.h"
#include "QOR_Monitors/monitorPlugins.h"
#include "app/cefsimple.h"
#include "viewer/core/qorViewer.h"

int main(int argc, char** argv)
{
    registerInstrumentPlugins();
    registerMonitorPlugins();
    qorViewer::installInHost();
    return kxClientMain(argc, argv);
}
