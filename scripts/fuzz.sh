#!/usr/bin/env bash
# Runs every libFuzzer harness of a fuzz build for a bounded time, starting from the seed
# corpus in fuzz/corpus/<name>/ (new inputs go to a scratch copy, the repository's seeds stay
# as they are). A finding fails the run: the harness's report, the input as hex and the
# file holding it are printed.
# Usage: scripts/fuzz.sh <fuzz build folder> [seconds per harness, default 20]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/fuzz.sh <fuzz build folder> [seconds]}
seconds=${2:-20}
work="$build/fuzz-run"
status=0
for fuzzer in "$build"/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  rm -rf "$work/$name"
  mkdir -p "$work/$name/corpus" "$work/$name/findings"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/$name/corpus/"
  echo "== $name: ${seconds}s =="
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
        -print_final_stats=1 -artifact_prefix="$work/$name/findings/" \
        "$work/$name/corpus" >"$work/$name/log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$work/$name/log" || true
  else
    status=1
    echo "FINDING in $name:"
    grep -vE '^#[0-9]+' "$work/$name/log" | tail -40
    for f in "$work/$name/findings"/*; do
      [ -f "$f" ] || continue
      echo "input $f:"
      od -An -tx1 -v "$f" | head -40
    done
  fi
done
exit $status
