#!/bin/sh
# Runs fuzz targets for a bounded time each: run_fuzz.sh BUILD_DIR SECONDS TARGET...
# The corpus in the repository (tests/fuzz/corpus/NAME for NAME_fuzz) is read, never written: new
# inputs and any crash go to BUILD_DIR/fuzz-work/TARGET.
set -eu
build=$1; seconds=$2; shift 2
here=$(cd "$(dirname "$0")" && pwd)
for target in "$@"; do
  work="$build/fuzz-work/$target"
  mkdir -p "$work/new"
  echo "fuzz: $target for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/" "$work/new" "$here/corpus/${target%_fuzz}" \
      >"$work/log.txt" 2>&1; then
    tail -n 60 "$work/log.txt"
    echo "fuzz: $target failed; the input is in $work/"
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$work/log.txt" || true
done
