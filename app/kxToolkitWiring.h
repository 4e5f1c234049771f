// The shell's answers to what the layer-master core and the overlay toolkit ask of it
// (qorRuntimeHooks): the runtime instances' viewers, viewports and editing, the layer
// masters they made, the session's administrator right and the server's colour sortings.
#pragma once

// Fills those hooks: at the shell's start, and whenever the runtime host makes an instance
// (so that a layer master with a host always has the host's answers).
void kxInstallToolkitHooks();
