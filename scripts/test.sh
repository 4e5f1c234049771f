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
# Without the sanitizer runtime's watch over dynamic thread-local blocks (its
# __tls_get_addr interceptor): for a block that the allocator places at a page's 16th byte
# it takes the allocator's own header for an old glibc's block header and records the
# address and size it reads there, and the leak checker's exit-time scan then crashes on
# them ("Tracer caught signal 11", "LeakSanitizer has encountered a fatal error") with
# nothing checked. The libraries that make such blocks (the browser's, LLVM's under
# llvmpipe) are loaded by many tests. Leaks are still found: a block that dynamic TLS
# alone holds stays reachable (the leak checker looks through what the dynamic linker
# allocates), and one that nothing holds is reported. The shell's test programs and the
# client programs the tests start set the same (tests/app).
export ASAN_OPTIONS=intercept_tls_get_addr=0
# Mesa draws with llvmpipe, as the client programs the tests start do. On two processors
# the GL test programs take half (the 3-D view's painting) to a quarter (the GPU tile
# renderer) of the time they take on softpipe, the reference rasteriser; the display tests
# take the same under either.
export GALLIUM_DRIVER=llvmpipe
# A test that cannot get its display, GL context or tool fails here, naming what was
# missing, instead of skipping: CI without Xvfb or Mesa must not pass with nothing tested.
export LUMIVANE_CI=1
# The end-to-end program tests each run a desktop of their own (cmake/Lumivane.cmake):
# as many at a time as there are processors, beside the other tests. A desktop keeps less
# than a processor busy on the whole: on two processors the display tests took 18 to 19
# minutes with two at a time, each test as long as alone, and 24 to 25 with one, the
# desktops' programs then running one after another. Under the sanitizers a desktop holds
# about 1.5 GB, so no more run at once than the available memory holds at 2 GB each.
cores=$(nproc)
memory_desktops=$(awk '/^MemAvailable:/ {print int($2 / (2 * 1024 * 1024))}' /proc/meminfo)
desktops=$((cores < memory_desktops ? cores : memory_desktops))
desktops=$((desktops > 0 ? desktops : 1))
# More tests than processors run at once (half as many again, at most two more): the desktops' programs wait for one
# another (the page, the X server, the screen settling) and leave their processors idle a
# fifth of the time, which another test then uses. On two processors CTest took 1,333 s
# with two at a time (the processors 79 % busy) and 1,129 s with three (92 %), the same 469
# tests passing. No more than two extra (on a machine of many processors the
# longest program tests bound the run, not idle processors) and no more than one a
# gigabyte of the available memory.
memory_jobs=$(awk '/^MemAvailable:/ {print int($2 / (1024 * 1024))}' /proc/meminfo)
extra=$(((cores + 1) / 2 < 2 ? (cores + 1) / 2 : 2))
jobs=$((cores + extra))
jobs=$((jobs < memory_jobs ? jobs : memory_jobs))
jobs=$((jobs > cores ? jobs : cores))
spec="$build/test-resources.json"
printf '{"version": {"major": 1, "minor": 0}, "local": [{"desktops": [{"id": "0", "slots": %d}]}]}\n' \
  "$desktops" >"$spec"
# The test X server never resets: a reset (when its last client leaves) can refuse the
# connection of a test that starts at that moment, which then finds no X display.
(cd "$build" && xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --output-on-failure -j "$jobs" \
  --resource-spec-file "$spec" "$@")
LUMIVANE_SKIP_BUILD=1 "$top/scripts/fuzz.sh"
