#!/usr/bin/env bash
# Installs what is needed, builds, runs every fuzz target for a short bounded time and
# the viewer host's suites under the sanitizers, then every test. The suite runs under a
# virtual X server so that tests labelled "display" have one; `ctest -LE display` runs
# the rest where there is no X.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMIVANE_BUILD_DIR:-$top/build}

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" -DLUMIVANE_BUILD_TESTS=ON "$@"
"$top/scripts/fuzz.sh"
"$top/scripts/sanitize.sh"

cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$(nproc)"
