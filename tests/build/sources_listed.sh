#!/usr/bin/env bash
# Every source file of the tree is in its CMake source list (the lists are explicit): names the
# files that are not, and the list each belongs in.
set -uo pipefail
cd "$1" || exit 1
missing=0
check() {  # check FILE LIST ENTRY
  if ! grep -qF -- "$3" "$2"; then
    echo "$1 falta na lista de $2" >&2
    missing=1
  fi
}
# A host folder with a CMakeLists.txt of its own lists its sources there.
while IFS= read -r f; do
  dir=$(dirname "$f")
  if [ "$dir" != host ] && [ -f "$dir/CMakeLists.txt" ]; then
    check "$f" "$dir/CMakeLists.txt" "  $(basename "$f")"
  else
    check "$f" host/CMakeLists.txt "  ${f#host/}"
  fi
done < <(find host -name '*.cpp')
while IFS= read -r f; do check "$f" module/CMakeLists.txt "/$f"; done < <(find module report -name '*.cpp')
while IFS= read -r f; do check "$f" app/CMakeLists.txt "${f#app/}"; done < <(find app -name '*.cpp')
while IFS= read -r f; do check "$f" tests/CMakeLists.txt "  ${f#tests/}"; done < <(find tests -mindepth 2 -name '*.cpp' -not -path 'tests/fuzz/*')
while IFS= read -r f; do check "$f" tests/fuzz/CMakeLists.txt "$(basename "$f" .cpp)"; done < <(find tests/fuzz -name '*.cpp')
exit $missing
