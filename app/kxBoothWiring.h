// Installs the viewing-booth drivers behind the shell's booth link: the entry points reach
// the current booth driver through it.
#pragma once

class kxBoothLink;

void kxInstallBoothLink();
// The link over the booth drivers (also what kxInstallBoothLink installs).
kxBoothLink& kxViewBoothLink();
