#!/usr/bin/env bash
# Installs what is needed, builds everything and starts the client on the X display
# ($DISPLAY): its window opens on the splash page. Arguments go to the client (a
# "kxclient:" session link). Without a display the client says so and exits with 1.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMIVANE_BUILD_DIR:-$top/build}

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"

exec "$build/bin/lumivane-client" "$@"
