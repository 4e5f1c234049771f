#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one for a
# bounded time over its seed corpus. Crashes it finds are kept in fuzz/crashes/ and
# make the run fail. FUZZ_SECONDS sets the time per target (default 10).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMIVANE_FUZZ_BUILD_DIR:-$top/build-fuzz}
seconds=${FUZZ_SECONDS:-10}

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMIVANE_FUZZ=ON -DLUMIVANE_BUILD_TESTS=OFF -DLUMIVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target fuzzers

mkdir -p "$top/fuzz/crashes"
status=0
for corpus in "$top"/fuzz/corpus/*/; do
  name=$(basename "$corpus")
  exe="$build/bin/fuzz_$name"
  [ -x "$exe" ] || continue
  work=$(mktemp -d)
  cp -r "$corpus"/. "$work"/
  echo "fuzz: $name for ${seconds}s"
  if ! "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$top/fuzz/crashes/$name-" "$work" >"$work.log" 2>&1; then
    tail -n 40 "$work.log"
    status=1
  fi
  grep -E "^#[0-9]+.*DONE" "$work.log" || true
  rm -rf "$work" "$work.log"
done
exit $status
