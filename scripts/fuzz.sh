#!/usr/bin/env bash
# Builds the libFuzzer targets in the checked tree (scripts/checked-build.sh) and runs
# each one for a bounded time over a copy of its seed corpus, as many at once as there
# are cores. Crashes it finds are kept in fuzz/crashes/ (replayed by CTest from then on)
# and make the run fail. FUZZ_SECONDS sets the time per target (default 5).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMIVANE_CHECKED_BUILD_DIR:-$top/build-checked}
export LUMIVANE_CHECKED_BUILD_DIR=$build
seconds=${FUZZ_SECONDS:-5}

[ "${LUMIVANE_SKIP_BUILD:-0}" = 1 ] || "$top/scripts/checked-build.sh" fuzzers
mkdir -p "$top/fuzz/crashes"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# One target: prints nothing, leaves its log and exit status in $logs.
fuzz_one() {
  local name=$1 exe="$build/bin/fuzz_$1" work="$logs/$1.corpus" status=0
  cp -r "$top/fuzz/corpus/$name" "$work"
  # -close_fd_mask=2: the code's own logging on stderr is dropped; the fuzzer's output and
  # the sanitizers' reports still reach the log. -malloc_limit_mb: one allocation of 2 GB or
  # more (a size taken from a crafted header) fails the run, as a resident size that large does.
  "$exe" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=2048 -rss_limit_mb=2048 -print_final_stats=0 \
    -close_fd_mask=2 \
    -artifact_prefix="$top/fuzz/crashes/$name-" "$work" >"$logs/$name.log" 2>&1 || status=$?
  echo "$status" >"$logs/$name.status"
}
export -f fuzz_one
export top build seconds logs

names=()
for corpus in "$top"/fuzz/corpus/*/; do
  name=$(basename "$corpus")
  [ -x "$build/bin/fuzz_$name" ] && names+=("$name")
done
echo "fuzz: ${#names[@]} targets for ${seconds}s each, $(nproc) at a time"
printf '%s\n' "${names[@]}" | xargs -P "$(nproc)" -I{} bash -c 'fuzz_one {}'

status=0
for name in "${names[@]}"; do
  if [ "$(cat "$logs/$name.status")" != 0 ]; then
    echo "fuzz: $name FAILED"
    tail -n 40 "$logs/$name.log"
    status=1
  else
    # The summary may follow a colour code or other output on its line: match it alone.
    echo "fuzz: $name $(grep -aoE '#[0-9]+[[:space:]]+DONE.*|Done [0-9]+ runs.*' "$logs/$name.log" | tail -n 1)"
  fi
done
exit $status
