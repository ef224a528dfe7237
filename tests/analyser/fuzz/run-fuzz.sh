#!/usr/bin/env bash
# Fuzzes the analyser message decoder with libFuzzer for a given time.
#   tests/analyser/fuzz/run-fuzz.sh [SECONDS]   (default 60)
#   FUZZ_DIR  working folder for the binary, corpus and crash files (default build-fuzz)
# Needs clang and its libFuzzer runtime (scripts/setup installs them). Exits non-zero on a finding.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../../.." && pwd)
SECONDS_TO_RUN=${1:-60}
OUT=${FUZZ_DIR:-$ROOT/build-fuzz}
CXX=${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++)}
mkdir -p "$OUT/corpus" "$OUT/artifacts"
"$CXX" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$ROOT" "$ROOT/analyser/WireFormat.cpp" "$HERE/WireFormatFuzz.cpp" -lz -o "$OUT/wire_fuzz"
exec "$OUT/wire_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=70000 -rss_limit_mb=2048 \
  -dict="$HERE/wire.dict" -artifact_prefix="$OUT/artifacts/" "$OUT/corpus" "$HERE/seeds"
