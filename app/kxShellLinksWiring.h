// Installs the program's own services behind the shell's links at start-up.
#pragma once

// The bridge's JavaScript requests and window, the viewer runtime host, and the
// viewer's callbacks for page JavaScript and calibrator commands (where none is set).
void kxInstallShellLinks();
