#!/usr/bin/env bash
# Configures and builds the checked tree into build-checked/ (or $LUMIVANE_CHECKED_BUILD_DIR):
# clang with AddressSanitizer, UndefinedBehaviorSanitizer and the fuzzer's coverage on
# every library, so that one build serves the whole test suite under the sanitizers and
# the libFuzzer targets. Tuned for build time: libraries at -O1 with line tables only
# (enough for the sanitizers' stacks) sharing one precompiled header of the standard
# library's headers, the build-time generators at -O2 uninstrumented, the test programs
# themselves at -O0 sharing one precompiled header (GoogleTest and system headers), the fuzz
# targets one of the standard library's headers, each library's files compiled in batches
# (a unity build), lld, no benchmarks. Arguments name the targets to build (default: all).
#
# The tree holds some 470 programs, each linked with the libraries whole under the
# sanitizers: 16 GB as position-independent programs with plain line tables. Linked at a
# fixed address (no table of 500,000 relocations a program) with the line tables
# compressed (the sanitizers' symboliser reads them as they are), they take about a third
# less; a run that fills the disk fails in the linker with a bus error.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMIVANE_CHECKED_BUILD_DIR:-$top/build-checked}
flags="-O1 -gline-tables-only -DNDEBUG"
compress=-Wl,--compress-debug-sections=zlib

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$flags" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -no-pie $compress" "-DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld $compress" \
  "-DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld $compress" -DLUMIVANE_TEST_COMPILE_OPTIONS=-O0 -DLUMIVANE_TEST_PCH=ON -DLUMIVANE_LIBRARY_PCH=ON \
  -DLUMIVANE_UNITY_BUILD=ON -DLUMIVANE_FUZZ=ON -DLUMIVANE_BUILD_TESTS=ON -DLUMIVANE_BUILD_BENCH=OFF >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
