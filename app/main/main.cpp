// The program's entry point: the desktop viewer is installed in its runtime host, then the
// shell runs.
#include "app/cefsimple.h"
#include "viewer/core/qorViewer.h"

int main(int argc, char** argv)
{
    qorViewer::installInHost();
    return kxClientMain(argc, argv);
}
