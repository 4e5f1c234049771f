#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the main job. Until the client's
# window exists this is the digest tool on a sample text and on this script.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMIVANE_BUILD_DIR:-$top/build}

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"

"$build/bin/hashling" string "Lumivane Client"
"$build/bin/hashling" file "$top/scripts/run.sh"
