#!/usr/bin/env bash
# Runs every libFuzzer target of the fuzz preset for SECONDS each (default
# 60), starting from the committed corpus, and fails on the first finding.
# New inputs go to a scratch corpus, so the committed one stays as it is.
# Usage: bash fuzz/run_fuzzers.sh [SECONDS] [BUILD_DIR]
set -euo pipefail
seconds=${1:-60}
build=${2:-build/fuzz}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
trap 'rm -rf "$scratch"' EXIT
status=0
for corpus in "$here"/corpus/*/; do
  target=$(basename "$corpus")
  fuzzer="$build/fuzz/${target}_fuzzer"
  mkdir -p "$scratch/$target"
  echo "-- ${target}_fuzzer for ${seconds} s"
  if ! "$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
       -print_final_stats=1 -artifact_prefix="$scratch/" \
       "$scratch/$target" "$corpus" >"$scratch/$target.log" 2>&1; then
    status=1
    tail -n 60 "$scratch/$target.log"
    for artifact in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$scratch"/oom-*; do
      [ -e "$artifact" ] && echo "finding: $(basename "$artifact") $(od -An -tx1 -v "$artifact" | tr -d '\n')"
    done
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$scratch/$target.log" | sed "s/^/   ${target}: /" || true
done
exit $status
