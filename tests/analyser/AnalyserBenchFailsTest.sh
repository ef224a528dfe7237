#!/usr/bin/env bash
# The analyser benchmark (given as $1) with the simulator playing one failure: a call of the timed
# rounds that fails returns at once with its fallback and would pull the ratio down unseen, so the
# benchmark stops there, says which call failed, prints no ratio and exits with a failure. Without
# a fault it runs its rounds and prints its ratios.
set -uo pipefail
BENCH=$1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# case: simulator script | exit status (0 or 1: any failure) | text the output must hold
while IFS='|' read -r script want text; do
  out=$(ZOKI_BENCH_SIM_SCRIPT=$script QT_QPA_PLATFORM=offscreen "$BENCH" 2>&1)
  got=$?
  [ "$got" -ne 0 ] && got=1
  [ "$got" -eq "$want" ] || fail "[$script] exit $got, expected $want; output:"$'\n'"$out"
  grep -qF -- "$text" <<< "$out" || fail "[$script] no \"$text\" in:"$'\n'"$out"
  if [ "$want" -eq 1 ] && grep -qF -- "getRun wrapper / bare" <<< "$out"; then
    fail "[$script] a ratio printed after a failed call:"$'\n'"$out"
  fi
done <<'CASES'
getRun=exception:1|1|getRun wrapper: Fail getRun.
getBin=exception:1|1|getET: Fail getBin. SpecAna off line?
getJPGFileName=garbage:1|1|getET: Fail getJPGFile
getRun=refuse:1|1|getRun wrapper: the analyser does not run
|0|getRun wrapper / bare libcurl POST
CASES

[ "$failures" -eq 0 ] && echo "ok - a failed call stops the benchmark" || exit 1
