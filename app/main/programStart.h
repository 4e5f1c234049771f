// What the program does at start, before its shell runs: the built-in instrument and
// monitor plug-ins are handed to their catalogues and the desktop viewer is installed in
// its runtime host. Every entry linked as the program is starts through it.
#pragma once

void lumivaneProgramStart();
