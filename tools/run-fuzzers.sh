#!/usr/bin/env bash
# Runs each fuzz target for a while on a fresh copy of its seed corpus and prints libFuzzer's
# final figures: executions per second and coverage (cov: edges, ft: features).
# Usage: run-fuzzers.sh BUILD_FOLDER SECONDS TARGET...
# A target stops at its first finding: the input is left in BUILD_FOLDER/findings/, the end of
# its log is printed, the other targets still run, and the script fails at the end.
set -euo pipefail

build=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build/findings" "$build/logs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0

summary=()
found=()
for target in "$@"; do
  corpus="$build/corpus/$target"
  log="$build/logs/$target.log"
  rm -rf "$corpus"
  mkdir -p "$corpus"
  cp "$root/tests/fuzz/corpus/$target/"* "$corpus/"
  echo "== $target, ${seconds} s on $(ls "$corpus" | wc -l) seeds"
  outcome="nothing found"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$target-" "$corpus" >"$log" 2>&1; then
    tail -n 60 "$log"
    outcome="FOUND: see $log"
    found+=("$target")
  fi
  grep '^stat::' "$log" || true
  # The last status line carries the coverage: the DONE line, or the last before a finding.
  status=$(grep -E '^#[0-9]+[[:space:]]' "$log" | tail -n 1)
  cov=$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$status")
  ft=$(sed -nE 's/.*ft: ([0-9]+).*/\1/p' <<<"$status")
  execs=$(sed -nE 's/^stat::average_exec_per_sec:[[:space:]]*([0-9]+).*/\1/p' "$log")
  summary+=("$(printf '%-24s %8s %6s %6s  %s' "$target" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$outcome")")
done

echo
printf '%-24s %8s %6s %6s\n' target exec/s cov ft
printf '%s\n' "${summary[@]}"
if [[ ${#found[@]} -gt 0 ]]; then
  echo "Findings from: ${found[*]}; their inputs are in $build/findings/" >&2
  exit 1
fi
