#!/usr/bin/env bash
# The benchmark scripts run on a build that has not built them (after scripts/run alone, say):
# they stop and say how to build what is missing.
#   BenchScriptsTest.sh SOURCE_DIR
set -uo pipefail
SRC=$(cd "$1" && pwd)
WORK=$(mktemp -d /tmp/zoki-bench-scripts.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
failures=0
check() {  # check NAME COMMAND...: the command fails and names scripts/test and the cmake target
  local name="$1"; shift
  if "$@" >"$WORK/out" 2>&1; then
    echo "not ok - $name: it ran"; failures=$((failures + 1)); return
  fi
  if grep -q 'scripts/test builds the benchmarks' "$WORK/out" && grep -q 'cmake --build' "$WORK/out"; then
    echo "ok - $name"
  else
    echo "not ok - $name: it said:"; cat "$WORK/out"; failures=$((failures + 1))
  fi
}
mkdir -p "$WORK/build-station-only/control"
check "station-cpu-bench" env BUILD_DIR="$WORK/build-station-only" "$SRC/tests/bench/station-cpu-bench" 1 1
check "startup-bench" "$SRC/tests/bench/startup-bench" --station "$WORK/none/zoki" --bare "$WORK/none/bare"
[ "$failures" -eq 0 ]
