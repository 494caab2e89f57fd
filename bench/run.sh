#!/usr/bin/env bash
# The whole print, timed: for each scale N (default: 200 and 400 establishments of a year each),
# builds the generated database with `livro-icms sample-db --scale N` and prints the year in both
# layouts, with and without terms; shows seconds, pages/s and peak memory of each run, then the
# ratios two passes / one pass and each N / the first N, and the check's share of the text print.
#
# Usage: bench/run.sh [N...]   Environment: JOBS for the build (default 3); BUILD=folder to time the
#   program of a build folder already built instead of `make build-release`; BENCH_DIR for the
#   databases and outputs (default: a temporary folder, removed at the end).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
scales=("$@")
[ ${#scales[@]} -gt 0 ] || scales=(200 400)

if [ -n "${BUILD:-}" ]; then
  program="$root/$BUILD/bin/livro-icms"  # a build folder already built, e.g. BUILD=build
else
  make -C "$root" --no-print-directory JOBS="${JOBS:-3}" build-release >/dev/null
  program="$root/build-release/bin/livro-icms"
fi
[ -x /usr/bin/time ] || { echo "bench/run.sh: falta /usr/bin/time (make deps)" >&2; exit 1; }

if [ -n "${BENCH_DIR:-}" ]; then
  work=$BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

# run NAME N ARGS...: one timed print; appends "NAME N pages seconds peak_kib" to the results.
results="$work/results"
: >"$results"
: >"$work/checks"
run() {
  local name=$1 n=$2
  shift 2
  local log="$work/$name-$n.log"
  /usr/bin/time -v -o "$work/time.log" "$program" print --quiet "$@" >"$log" 2>&1 || {
    echo "bench/run.sh: $name N=$n falhou:" >&2
    cat "$log" >&2
    exit 1
  }
  local seconds peak pages
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {
      n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' \
    "$work/time.log")
  peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.log")
  case "$name" in
    *pdf*) pages=$(pdfinfo "$work/$name-$n.pdf" | awk '/^Pages:/ { print $2 }') ;;
    *) pages=$(($(tr -cd '\f' <"$work/$name-$n.txt" | wc -c) + 1)) ;;
  esac
  echo "$name $n $pages $seconds $peak" >>"$results"
}

for n in "${scales[@]}"; do
  db="$work/scale-$n.db"
  start=$(date +%s%N)
  "$program" sample-db --force --scale "$n" "$db" >/dev/null
  echo "N=$n: banco gerado em $((($(date +%s%N) - start) / 1000000000)) s," \
    "$(du -m "$db" | cut -f1) MB" >&2
  range=(--db "$db" --from 01/01/2020 --to 31/12/2020)
  run text "$n" "${range[@]}" -o "$work/text-$n.txt"
  run text-terms "$n" "${range[@]}" --terms -o "$work/text-terms-$n.txt"
  run pdf "$n" "${range[@]}" -o "$work/pdf-$n.pdf"
  run pdf-terms "$n" "${range[@]}" --terms -o "$work/pdf-terms-$n.pdf"
  # The check of the database the print runs first, on its own (exit 1 is a finding, not a fault).
  /usr/bin/time -v -o "$work/time.log" "$program" check "${range[@]}" >"$work/check-$n.log" 2>&1 ||
    [ $? -eq 1 ] || { cat "$work/check-$n.log" >&2; exit 1; }
  echo "$n $(awk -F': ' '/Elapsed \(wall clock\)/ {
      n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' \
    "$work/time.log")" >>"$work/checks"
  rm -f "$work"/*-"$n".txt "$work"/*-"$n".pdf
done

first=${scales[0]}
echo
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) núcleos, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo
awk -v first="$first" '
  { name[NR] = $1; n[NR] = $2; pages[NR] = $3; secs[NR] = $4; peak[NR] = $5
    key = $1 " " $2; t[key] = $4 }
  END {
    printf "| run | N | pages | seconds | pages/s | peak RSS (MB) | terms / no terms | N / N=%s |\n", first
    print "|---|---|---|---|---|---|---|---|"
    for (i = 1; i <= NR; i++) {
      base = name[i]; sub(/-terms$/, "", base)
      passes = (name[i] ~ /-terms$/ && t[base " " n[i]] > 0) ? sprintf("%.2f", secs[i] / t[base " " n[i]]) : ""
      scale = (n[i] != first && t[name[i] " " first] > 0) ? sprintf("%.2f", secs[i] / t[name[i] " " first]) : ""
      printf "| %s | %d | %d | %.2f | %.0f | %.1f | %s | %s |\n", name[i], n[i], pages[i], secs[i],
             secs[i] > 0 ? pages[i] / secs[i] : 0, peak[i] / 1024, passes, scale
    }
  }' "$results"
# The check's share of the print: its seconds against the text print's (which includes it).
while read -r n seconds; do
  awk -v n="$n" -v c="$seconds" '$1 == "text" && $2 == n && $4 > 0 {
      printf "check N=%d: %.2f s, %.1f%% of the text print (%.2f s)\n", n, c, 100 * c / $4, $4 }' \
    "$results"
done <"$work/checks"
