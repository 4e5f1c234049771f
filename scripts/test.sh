#!/usr/bin/env bash
# Installs what is needed, builds the checked tree (scripts/checked-build.sh: clang,
# AddressSanitizer, UndefinedBehaviorSanitizer, fuzzer coverage) and runs every test in
# it under the sanitizers, the kept fuzz corpora among them; then runs every fuzz target
# for a short bounded time (scripts/fuzz.sh, FUZZ_SECONDS). The suite runs under a
# virtual X server so that tests labelled "display" have one; `ctest -LE display` runs
# the rest where there is no X. Arguments go to ctest (e.g. -R <regex>).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMIVANE_CHECKED_BUILD_DIR:-$top/build-checked}
export LUMIVANE_CHECKED_BUILD_DIR=$build

"$top/scripts/install-deps.sh"
"$top/scripts/checked-build.sh"

# Any sanitizer report fails its test. Leaks that the system's libraries keep for the
# life of a process are suppressed by library (the file says which and why).
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$top/tests/data/lsan-system-libs.supp:print_suppressions=0
# Mesa draws with softpipe, without LLVM: llvmpipe's LLVM keeps its thread-local data in
# blocks that clang 14's leak checker can mistake for another layout, and then its
# exit-time scan crashes ("Tracer caught signal 11") after every case has passed.
export GALLIUM_DRIVER=softpipe DRAW_USE_LLVM=0
# A test that cannot get its display, GL context or tool fails here, naming what was
# missing, instead of skipping: CI without Xvfb or Mesa must not pass with nothing tested.
export LUMIVANE_CI=1
# The end-to-end program tests each run a desktop of their own (cmake/Lumivane.cmake):
# one at a time for every two processors, beside the other tests.
cores=$(nproc)
desktops=$(((cores + 1) / 2))
spec="$build/test-resources.json"
printf '{"version": {"major": 1, "minor": 0}, "local": [{"desktops": [{"id": "0", "slots": %d}]}]}\n' \
  "$desktops" >"$spec"
# The test X server never resets: a reset (when its last client leaves) can refuse the
# connection of a test that starts at that moment, which then finds no X display.
(cd "$build" && xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --output-on-failure -j "$cores" \
  --resource-spec-file "$spec" "$@")
LUMIVANE_SKIP_BUILD=1 "$top/scripts/fuzz.sh"
