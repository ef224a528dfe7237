#!/usr/bin/env bash
# The fuzz runner (scripts/fuzz-run, given as $1) against small programs that answer as libFuzzer
# does: a run passes only when every target ran inputs and none crashed, and it says what each ran.
set -uo pipefail
RUNNER=$(realpath "$1")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# stub NAME BODY: a program that prints what BODY prints and exits as BODY does; it notes its
# arguments in NAME.args.
stub() {
  printf '#!/usr/bin/env bash\nprintf "%%s\\n" "$@" > "%s/%s.args"\n%s\n' "$WORK" "$1" "$2" > "$WORK/$1"
  chmod +x "$WORK/$1"
}
stub ran 'echo "INFO: Seed: 1"; echo "stat::number_of_executed_units: 1234"; echo "stat::average_exec_per_sec: 617"; exit 0'
stub worded 'echo "stat::number_of_executed_units: 5"; exit 0'
stub idle 'exit 0'
stub none 'echo "stat::number_of_executed_units: 0"; exit 0'
stub crashed 'echo "==7==ERROR: AddressSanitizer: heap-buffer-overflow"; echo "stat::number_of_executed_units: 99"; exit 1'
stub trapped 'echo "==7== ERROR: libFuzzer: deadly signal"; exit 77'
stub died 'echo "stat::number_of_executed_units: 50"; exit 3'
mkdir -p "$WORK/seeds" "$WORK/build"
{
  for t in ran idle none crashed trapped died; do
    printf '%s\t%s\t%s\t%s\t%s\n' "$t" "$WORK/$t" "$WORK/seeds" 512 ""
  done
  printf '%s\t%s\t%s\t%s\t%s\n' missing "$WORK/no-such-program" "$WORK/seeds" 512 ""
  printf '%s\t%s\t%s\t%s\t%s\n' worded "$WORK/worded" "$WORK/seeds" 64 "$WORK/words.dict"
} > "$WORK/build/fuzz-targets.txt"

# case: targets | jobs | exit status | lines the output must hold
while IFS='|' read -r targets jobs want lines; do
  [ -n "$targets" ] || continue
  # From another folder, with the list given relative to it, and an absolute corpus folder.
  out=$(cd "$WORK" && FUZZ_JOBS=$jobs FUZZ_CORPUS="$WORK/corpus" bash "$RUNNER" build/fuzz-targets.txt 1 $targets 2>&1)
  got=$?
  [ "$got" -eq "$want" ] || fail "[$targets] exit $got, expected $want; output:"$'\n'"$out"
  IFS=';' read -ra expected <<< "$lines"
  for line in "${expected[@]}"; do
    grep -qF -- "$line" <<< "$out" || fail "[$targets] no \"$line\" in:"$'\n'"$out"
  done
done <<'CASES'
ran|1|0|ran: 1234 inputs (617/s), corpus 0, no crash
ran idle|1|1|ran: 1234 inputs;idle: FAILED, ran no input
idle ran|2|1|ran: 1234 inputs;idle: FAILED, ran no input
none|1|1|none: FAILED, ran no input
crashed ran|2|1|crashed: CRASH after 99 inputs (exit 1;ran: 1234 inputs
trapped|1|1|trapped: CRASH after 0 inputs (exit 77
died|1|1|died: CRASH after 50 inputs (exit 3
missing|1|1|missing: FAILED, no program
nosuch|1|1|no target nosuch in
worded|1|0|worded: 5 inputs (?/s)
CASES

# What a target is run with: the time, its largest input, its dictionary, its corpus and seeds.
args=$(cat "$WORK/worded.args")
for want in -max_total_time=1 -max_len=64 "-dict=$WORK/words.dict" "$WORK/corpus/worded" "$WORK/seeds"; do
  grep -qxF -- "$want" <<< "$args" || fail "worded was not run with $want; it got:"$'\n'"$args"
done
grep -q -- "-dict" "$WORK/ran.args" && fail "ran got a dictionary it has none of"
grep -q -- "-runs" "$WORK/ran.args" && fail "ran got an end it was not given"

# A number of inputs to stop at.
(cd "$WORK" && FUZZ_RUNS=10000000 bash "$RUNNER" build/fuzz-targets.txt 1 ran >/dev/null 2>&1)
grep -qxF -- "-runs=10000000" "$WORK/ran.args" || fail "FUZZ_RUNS did not reach the target"

# Every target of the list when none is named.
out=$(bash "$RUNNER" "$WORK/build/fuzz-targets.txt" 1 2>&1)
[ $? -eq 1 ] || fail "a list with failing targets passed"
for t in ran idle none crashed trapped died missing worded; do
  grep -q "^$t: " <<< "$out" || fail "no verdict for $t in:"$'\n'"$out"
done

[ "$failures" -eq 0 ] && echo "fuzz runner: all cases passed"
exit $((failures > 0))
