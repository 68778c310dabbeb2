#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each of them for SECONDS seconds, all at once, each
# starting from its committed starting corpus. New inputs go to a scratch folder, so the committed
# corpus stays as it is; an input that breaks a target is kept in build/fuzz/findings/.
#
#   tests/fuzz/run.sh          # 20 seconds each (what CI runs)
#   tests/fuzz/run.sh 3600     # an hour each
#   tests/fuzz/run.sh 600 EpsHeaderFuzz CaptionFuzz
#
# Prints one line per target: executions, seconds, corpus size, result; the whole output of
# each is in build/fuzz/logs/. Exits 1 when a target found something.
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
cd "$here"
seconds=${1:-20}
shift || true

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

bin=build/fuzz/fuzz
mapfile -t targets < <(if [ $# -gt 0 ]; then printf '%s\n' "$@"; else ls "$bin"; fi)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
findings=build/fuzz/findings
logs=build/fuzz/logs
mkdir -p "$findings" "$logs"

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$scratch/$t"
  # -rss_limit_mb guards against a target that grows without bound; -timeout against one that
  # hangs on an input: both count as findings.
  (cd "$scratch" && "$here/$bin/$t" -max_total_time="$seconds" -print_final_stats=1 \
    -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$here/$findings/$t-" \
    "$scratch/$t" "$here/tests/fuzz/corpus/$t" >"$here/$logs/$t.log" 2>&1) &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then result=ok; else result="FEHLER (siehe $findings)"; failed=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$t.log" | tail -n 1)
  corpus=$(ls "$scratch/$t" "tests/fuzz/corpus/$t" | grep -vc ':$' || true)
  printf '%-18s %10s Läufe in %s s, Korpus %s: %s\n' "$t" "${runs:-?}" "$seconds" "$corpus" "$result"
  if [ "$result" != ok ]; then grep -E -A12 '^==[0-9]+==|rule broken|SUMMARY' "$logs/$t.log" | head -n 40; fi
done
exit "$failed"
