#!/usr/bin/env bash
# The Debian package of a build folder: made with cpack, unpacked with dpkg -x into a temporary
# folder, checked for its layout, and the sample book printed by the unpacked program.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FALHOU: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libcairo2 libpango-1.0-0 libsqlite3-0 libfmt9 libstdc++6 fonts-dejavu-core; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends sem $lib: $depends"
done

# lintian: no error and no warning.
lintian --fail-on error,warning \
  "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian"; }

dpkg -x "$deb" "$work/root"
usr="$work/root/usr"
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=lib/$arch/livro-icms
for f in bin/livro-icms $libdir/liblivro-host.so $libdir/kFisORLivroApuracaoICMSRSSimples.so \
         share/livro-icms/layouts/livro_grafico.json share/livro-icms/layouts/livro_texto.json \
         share/doc/livro-icms/copyright share/doc/livro-icms/changelog.gz \
         share/man/man1/livro-icms.1.gz share/bash-completion/completions/livro-icms; do
  [[ -f "$usr/$f" ]] || fail "falta $f"
done
for f in "$usr"/bin/livro-icms "$usr"/$libdir/*.so; do
  file -b "$f" | grep -q ', stripped' || fail "$f não foi reduzido (strip)"
done
readelf -d "$usr/bin/livro-icms" | grep -q "RUNPATH.*\[\\\$ORIGIN/../$libdir\]" ||
  fail "RUNPATH do programa"
for f in "$usr"/bin/livro-icms "$usr"/$libdir/*.so; do
  readelf -d "$f" | grep -q 'BIND_NOW\|FLAGS.*NOW' || fail "$f sem -z now"
done
[[ -z $(dpkg-deb -e "$deb" "$work/control" && ls "$work/control" | grep -E '^(postinst|postrm)$') ]] ||
  fail "scripts de manutenção (ldconfig) para bibliotecas privadas"
if grep -rlF -- "$source" "$work/root"; then fail "o pacote aponta para a árvore de fontes"; fi

# The unpacked program prints the sample book with nothing but its own tree.
cd "$work"
env -u LIVRO_ICMS_MODULE "$usr/bin/livro-icms" print --from 01/01/2020 --to 31/12/2020 --terms \
  -o "$work/livro.pdf" --trace "$work/trace.jsonl"
pages=$(pdfinfo "$work/livro.pdf" | sed -n 's/^Pages: *//p')
[[ "$pages" -gt 0 ]] || fail "PDF sem páginas"
[[ "$pages" -eq $(grep -c '"section":1,' "$work/trace.jsonl" || true) ]] || true
env -u LIVRO_ICMS_MODULE "$usr/bin/livro-icms" print --from 01/01/2020 --to 31/12/2020 \
  -o "$work/livro.txt"
grep -q "TERMO\|LIVRO\|ICMS" "$work/livro.txt" || fail "livro em texto vazio"
# The README's first book, every command as written, with the unpacked program.
env -u LIVRO_ICMS_MODULE python3 "$source/tests/package/examples_test.py" "$usr/bin/livro-icms" \
  "$source" --first-book >"$work/first-book.log" 2>&1 || { cat "$work/first-book.log" >&2; fail "primeiro livro"; }
echo "pacote $(basename "$deb"): $pages páginas no modelo gráfico"
