// The program's entry point: the device drivers are handed to their catalogues and the
// desktop viewer is installed in its runtime host, then the shell runs.
#include "app/cefsimple.h"
#include "app/main/programStart.h"

int main(int argc, char** argv)
{
    lumivaneProgramStart();
    return kxClientMain(argc, argv);
}
