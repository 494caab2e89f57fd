#!/usr/bin/env bash
# The whole print, timed, as a user runs it: for each scale N (default: 200 and 400 establishments
# of a year each) builds the generated database with `livro-icms sample-db --scale N`, then times
#   - the check of the database that a print runs (once on its own: the prints below skip it
#     with --no-check, as a re-run on a database already checked does, but for those named
#     *-checked, which run as a first print does, with the check beside the print);
#   - the year in both layouts, without and with terms, on one core (--jobs 1);
#   - with terms on every core (--jobs all), into the one file and with --split, and --split on
#     one core (the --jobs runs only where `livro-icms print --help` lists --jobs);
#   - the SQLite queries of a text run alone (book_run_bench queries: recorded, then run again
#     without the program around them);
#   - ReportLab's canvas drawing the same pages as the graphic run with terms, read from the
#     program's page dump (--dump-pages), where Debian's python3-reportlab is installed;
#   - the text floor (bench/text_floor.c, built here with cc): the year's entries read in one
#     SELECT in table order, summed and every line of the book formatted, nothing else;
# and prints seconds, pages/s and peak memory (/usr/bin/time -v: the largest process) of each
# run, then the ratios terms / no terms, every core / one core, N / the first N and ReportLab /
# the program, and last the table of the targets: each ratio against its bound.
#
# Usage: bench/run.sh [N...]
# Environment: JOBS for the build (default 3); BUILD=folder to time the programs of a build folder
#   already built (it needs book_run_bench for the queries); BENCH_DIR for the databases, outputs
#   and logs (default: a temporary folder, removed at the end); NO_INSTALL=1 to install nothing;
#   ONLY='pdf-terms|text-terms' to time only the runs of those names (an extended regex).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
scales=("$@")
[ ${#scales[@]} -gt 0 ] || scales=(200 400)
for n in "${scales[@]}"; do
  [[ $n =~ ^[1-9][0-9]*$ ]] || { echo "bench/run.sh: '$n' não é um número de estabelecimentos" >&2; exit 2; }
done

say() { echo "bench/run.sh: $*" >&2; }

# The packages of the build (make deps) and python3-reportlab for the comparison, when missing.
if [ -z "${NO_INSTALL:-}" ]; then
  make -C "$root" --no-print-directory deps >/dev/null
  if ! dpkg-query -W -f='${Status}' python3-reportlab 2>/dev/null | grep -q 'install ok installed'; then
    say "instalando python3-reportlab (para a comparação com o ReportLab)"
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo=sudo; fi
    $sudo apt-get install -y python3-reportlab >/dev/null || say "python3-reportlab não instalado"
  fi
fi

if [ -n "${BUILD:-}" ]; then
  build="$root/$BUILD"
else
  # An optimized build with the benchmarks (book_run_bench), only the targets timed here.
  build="$root/build-bench"
  [ -f "$build/CMakeCache.txt" ] ||
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLIVRO_WERROR=ON >/dev/null
  cmake --build "$build" -j "${JOBS:-3}" --target livro-icms book_run_bench >/dev/null
fi
program="$build/bin/livro-icms"
bench_program="$build/bin/book_run_bench"
# The text floor: plain C over SQLite's C API, none of the program's libraries.
floor_program="$build/bin/text_floor"
cc -O2 -std=c11 -o "$floor_program" "$root/bench/text_floor.c" -lsqlite3
[ -x /usr/bin/time ] || { say "falta /usr/bin/time (make deps)"; exit 1; }
python=/usr/bin/python3
reportlab=no
"$python" -c 'import reportlab' 2>/dev/null && reportlab=yes
cores=$(nproc)
jobs=no
# The whole help read (grep -q would stop reading it and fail the pipe under pipefail).
"$program" print --help | grep -c -- '--jobs' >/dev/null && jobs=yes

if [ -n "${BENCH_DIR:-}" ]; then
  work=$BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
results="$work/results"
: >"$results"
: >"$work/fonts"

# The table of the results file $1, the ratios N / N=$2.
table() {
  local first=$2
  echo
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $cores núcleos, $(grep -m1 'model name' /proc/cpuinfo |
    cut -d: -f2 | sed 's/^ //'), carga $(cut -d' ' -f1-3 /proc/loadavg)," \
    "--jobs: $([ $jobs = yes ] && echo "$cores" || echo "not available")," \
    "ReportLab: $([ $reportlab = yes ] && echo yes || echo "not installed")"
  echo
  awk -v first="$first" '
    { name[NR] = $1; n[NR] = $2; pages[NR] = $3; secs[NR] = $4; peak[NR] = $5
      t[$1 " " $2] = $4 }
    END {
      printf "| run | N | pages | seconds | pages/s | peak RSS (MB) | terms / no terms | every core / one | vs program | N / N=%s |\n", first
      print "|---|---|---|---|---|---|---|---|---|---|"
      for (i = 1; i <= NR; i++) {
        k = n[i]
        passes = ""; cores = ""; other = ""; scale = ""
        if (name[i] == "text-terms" && t["text " k] > 0) passes = sprintf("%.2f", secs[i] / t["text " k])
        if (name[i] == "pdf-terms" && t["pdf " k] > 0) passes = sprintf("%.2f", secs[i] / t["pdf " k])
        if (name[i] ~ /-jobs$/) {
          base = name[i]; sub(/-jobs$/, "", base)
          if (t[base " " k] > 0) cores = sprintf("%.2f", secs[i] / t[base " " k])
        }
        if (name[i] ~ /-checked$/) {
          base = name[i]; sub(/-checked$/, "", base)
          if (t[base " " k] > 0) other = sprintf("%.2f of %s", secs[i] / t[base " " k], base)
        }
        if (name[i] == "queries" && t["text " k] > 0) other = sprintf("%.2f of text", secs[i] / t["text " k])
        if (name[i] == "text-terms" && t["floor " k] > 0) other = sprintf("%.2f of floor", secs[i] / t["floor " k])
        if (name[i] == "reportlab" && t["pdf-terms " k] > 0) other = sprintf("%.2f of pdf-terms", secs[i] / t["pdf-terms " k])
        if (k != first && t[name[i] " " first] > 0) scale = sprintf("%.2f", secs[i] / t[name[i] " " first])
        rate = ""; mb = ""
        if (pages[i] > 0 && secs[i] > 0) rate = sprintf("%.0f", pages[i] / secs[i])
        if (peak[i] > 0) mb = sprintf("%.1f", peak[i] / 1024)
        printf "| %s | %d | %d | %.2f | %s | %s | %s | %s | %s | %s |\n", name[i], k, pages[i], secs[i],
               rate, mb, passes, cores, other, scale
      }
    }' "$1"
}

# The targets: each ratio of the results file $1 at N=$2 (and N=2×$2 where it was run) against its
# bound; font objects of the joined book from $3 ("N count" lines).
targets() {
  local first=$2
  echo
  echo "| target (N=$first, terms) | measured | bound | |"
  echo "|---|---|---|---|"
  awk -v first="$first" -v fonts="$3" '
    { t[$1 " " $2] = $4; if ($5 > 0 && $1 != "reportlab" && $1 != "floor") { if ($5 > peak) { peak = $5; who = $1 " N=" $2 } } }
    function row(what, value, bound, higher) {
      if (value == "") { printf "| %s | not run | %s %s | |\n", what, higher ? ">=" : "<=", bound; return }
      met = higher ? value >= bound : value <= bound
      printf "| %s | %.2f | %s %s | %s |\n", what, value, higher ? ">=" : "<=", bound, met ? "met" : "not met"
    }
    function ratio(a, b) { return (t[a] > 0 && t[b] > 0) ? t[a] / t[b] : "" }
    END {
      k = " " first; twice = " " (2 * first)
      row("ReportLab drawing / our pdf-terms, one core", ratio("reportlab" k, "pdf-terms" k), 2, 1)
      row("our text-terms / the text floor, one core", ratio("text-terms" k, "floor" k), 1.5, 0)
      row("PDF --split one core / every core", ratio("pdf-terms-split" k, "pdf-terms-split-jobs" k), 10, 1)
      row("text every core, with the check / without", ratio("text-terms-jobs-checked" k, "text-terms-jobs" k), 1.10, 0)
      if (peak > 0) {
        printf "| peak memory of every process, any run (MB) | %.1f (%s) | < 40 | %s |\n", peak / 1024, who, peak / 1024 < 40 ? "met" : "not met"
      }
      split("text text-terms pdf pdf-terms text-terms-split pdf-terms-split", runs, " ")
      for (r = 1; r in runs; r++) row("N=" 2 * first " / N=" first ": " runs[r], ratio(runs[r] twice, runs[r] k), 2.05, 0)
      count = ""
      while ((getline line < fonts) > 0) { split(line, f, " "); if (f[1] == first) count = f[2] }
      if (count != "") printf "| font objects in a joined book | %d | <= 3 | %s |\n", count, count <= 3 ? "met" : "not met"
    }' "$1"
}

# Seconds and peak KiB of a /usr/bin/time -v log.
wall() {
  awk -F': ' '/Elapsed \(wall clock\)/ {
    n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$1"
}
peak() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }

# Pages of the outputs named NAME-N* in the work folder: PDF pages, or the form feeds that end
# every text page.
count_pages() {
  local total=0 f
  for f in "$work/out-$1"/*; do
    case "$f" in
      *.pdf) total=$((total + $(pdfinfo "$f" | awk '/^Pages:/ { print $2 }'))) ;;
      *.txt) total=$((total + $(tr -cd '\f' <"$f" | wc -c))) ;;
    esac
  done
  echo "$total"
}

# run NAME N EXT ARGS...: one timed print into out-NAME-N/; appends
# "NAME N pages seconds peak_kib" to the results.
wanted() { [ -z "${ONLY:-}" ] || [[ $1 =~ ^(${ONLY})$ ]]; }

run() {
  local name=$1 n=$2 ext=$3
  shift 3
  wanted "$name" || return 0
  local out="$work/out-$name-$n" log="$work/$name-$n.log"
  rm -rf "$out"
  mkdir -p "$out"
  /usr/bin/time -v -o "$work/time.log" "$program" print --quiet "$@" -o "$out/livro.$ext" \
    >"$log" 2>&1 || {
    say "$name N=$n falhou:"
    cat "$log" >&2
    exit 1
  }
  echo "$name $n $(count_pages "$name-$n") $(wall "$work/time.log") $(peak "$work/time.log")" \
    >>"$results"
  say "$(tail -1 "$results")"
  # The font objects of the joined book (one object number a line of pdffonts).
  if [ "$name" = pdf-terms-jobs ] && [ -f "$out/livro.pdf" ]; then
    echo "$n $(pdffonts "$out/livro.pdf" | tail -n +3 | awk '{ print $(NF - 1) }' | sort -u |
      wc -l)" >>"$work/fonts"
  fi
  rm -rf "$out"
}

for n in "${scales[@]}"; do
  db="$work/scale-$n.db"
  /usr/bin/time -v -o "$work/time.log" "$program" sample-db --force --scale "$n" "$db" >/dev/null
  echo "database $n 0 $(wall "$work/time.log") $(peak "$work/time.log")" >>"$results"
  say "N=$n: banco gerado em $(wall "$work/time.log") s, $(du -m "$db" | cut -f1) MB"
  # The check of the database that a print runs first, timed once; the prints skip it.
  if wanted check; then
    # Its findings (if any) are in the log: timed all the same.
    /usr/bin/time -v -o "$work/time.log" "$program" check --db "$db" --from 01/01/2020 \
      --to 31/12/2020 >"$work/check-$n.log" 2>&1 || true
    echo "check $n 0 $(wall "$work/time.log") $(peak "$work/time.log")" >>"$results"
  fi
  checked=(--db "$db" --from 01/01/2020 --to 31/12/2020)
  range=("${checked[@]}" --no-check)
  one=()
  [ $jobs = yes ] && one=(--jobs 1)
  run text "$n" txt "${range[@]}" "${one[@]}"
  run text-terms "$n" txt "${range[@]}" "${one[@]}" --terms
  run pdf "$n" pdf "${range[@]}" "${one[@]}"
  run pdf-terms "$n" pdf "${range[@]}" "${one[@]}" --terms
  run text-terms-split "$n" txt "${range[@]}" "${one[@]}" --terms --split
  run pdf-terms-split "$n" pdf "${range[@]}" "${one[@]}" --terms --split
  # As a first print runs: with the check of the database (beside the print).
  run text-terms-checked "$n" txt "${checked[@]}" "${one[@]}" --terms
  run pdf-terms-checked "$n" pdf "${checked[@]}" "${one[@]}" --terms
  if [ $jobs = yes ]; then
    run text-terms-jobs "$n" txt "${range[@]}" --jobs "$cores" --terms
    run pdf-terms-jobs "$n" pdf "${range[@]}" --jobs "$cores" --terms
    run text-terms-split-jobs "$n" txt "${range[@]}" --jobs "$cores" --terms --split
    run pdf-terms-split-jobs "$n" pdf "${range[@]}" --jobs "$cores" --terms --split
    run text-terms-jobs-checked "$n" txt "${checked[@]}" --jobs "$cores" --terms
    run pdf-terms-split-jobs-checked "$n" pdf "${checked[@]}" --jobs "$cores" --terms --split
  fi
  # The floor of the text run (its output's bytes and lines are in its log).
  if wanted floor; then
    /usr/bin/time -v -o "$work/time.log" "$floor_program" "$db" 2020-01-01 2021-01-01 \
      "$work/floor-$n.txt" >"$work/floor-$n.log"
    echo "floor $n $(awk '/^floor:/ { print $8 }' "$work/floor-$n.log") $(wall "$work/time.log")" \
      "$(peak "$work/time.log")" >>"$results"
    say "$(tail -1 "$results")"
    rm -f "$work/floor-$n.txt"
  fi
  # The queries of a text run alone.
  if [ -x "$bench_program" ] && wanted queries; then
    "$bench_program" "$n" queries --db "$db" >"$work/queries-$n.log" 2>&1 || {
      say "queries N=$n falhou:"
      cat "$work/queries-$n.log" >&2
      exit 1
    }
    pages=$(awk '/^queries: / { print $4 }' "$work/queries-$n.log")
    echo "queries $n $pages $(awk '/^queries-seconds/ { print $2 }' "$work/queries-$n.log") 0" \
      >>"$results"
  fi
  # The same pages drawn by ReportLab's canvas from the dump of the graphic run with terms.
  if [ $reportlab = yes ] && wanted reportlab; then
    dump="$work/pages-$n.jsonl"
    "$program" print --quiet "${range[@]}" "${one[@]}" --terms --dump-pages "$dump" \
      -o "$work/dumped-$n.pdf" >/dev/null
    /usr/bin/time -v -o "$work/time.log" "$python" "$root/bench/reportlab_pages.py" "$dump" \
      "$work/reportlab-$n.pdf" >"$work/reportlab-$n.log"
    read -r _ pages _ seconds _ reading <"$work/reportlab-$n.log"
    echo "reportlab $n $pages $seconds $(peak "$work/time.log") $reading" >>"$results"
    say "$(tail -1 "$results") (+ leitura do JSON)"
    rm -f "$dump" "$work/dumped-$n.pdf" "$work/reportlab-$n.pdf"
  fi
  rm -f "$db"
done

table "$results" "${scales[0]}"
targets "$results" "${scales[0]}" "$work/fonts"
