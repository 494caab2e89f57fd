#!/usr/bin/env bash
# Prints the sample book from the built-in sample database into an output folder.
set -euo pipefail
build=${1:-build}
out=${2:-out}
exe="$build/bin/livro-icms"
mkdir -p "$out"
rm -f "$out"/livro-*.png

echo "== graphic layout with terms: $out/livro.pdf"
"$exe" print --from 01/01/2020 --to 31/12/2020 --terms --partner-signs \
  -o "$out/livro.pdf" --trace "$out/livro-trace.jsonl"
echo "== text layout: $out/livro.txt"
"$exe" print --from 01/01/2020 --to 31/12/2020 --terms -o "$out/livro.txt"
echo "== first pages as PNG: $out/livro-NNN.png"
"$exe" print --establishment 1:1 --from 01/01/2020 --to 31/01/2020 -o "$out/livro.png"
ls -l "$out"
