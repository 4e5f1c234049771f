#!/usr/bin/env bash
# Configures and builds the whole tree into build/ (or $LUMIVANE_BUILD_DIR).
# Extra arguments go to the CMake configure step, e.g. -DLUMIVANE_SANITIZE=ON.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMIVANE_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja "$@"
cmake --build "$build" --parallel "$(nproc)"
