#!/usr/bin/env bash
# Builds the suites named in SANITIZED_SUITES with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs them: the viewer host's
# instances, updates and timers, where a leak or a use after free would hide.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMIVANE_ASAN_BUILD_DIR:-$top/build-asan}
suites=${SANITIZED_SUITES:-"app_viewerInstance_test app_viewerHost_test app_qorTimer_test"}

cmake -S "$top" -B "$build" -G Ninja -DLUMIVANE_SANITIZE=ON -DLUMIVANE_BUILD_BENCH=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" --parallel "$(nproc)" --target $suites
for suite in $suites; do
  echo "sanitizers: $suite"
  "$build/bin/$suite" --gtest_brief=1
done
