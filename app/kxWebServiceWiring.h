// Installs the proof-server client behind the shell's web-service link: its calls reach
// the page through the "Viewer" instance, downloads through the browser's download hook.
#pragma once

void kxInstallWebServiceLinks();
