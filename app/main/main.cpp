// The main program Lumivane Client.
#include "app/cefsimple.h"

int main(int argc, char** argv) { return kxClientMain(argc, argv); }
