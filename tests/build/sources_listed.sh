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
# A host folder lists its sources in host/CMakeLists.txt, or in a CMakeLists.txt of its own.
host_list() {  # host_list FILE
  local folder=${1#host/}; folder=host/${folder%%/*}
  if [ -f "$folder/CMakeLists.txt" ]; then check "$1" "$folder/CMakeLists.txt" "${1#"$folder"/}"
  else check "$1" host/CMakeLists.txt "  ${1#host/}"; fi
}
while IFS= read -r f; do host_list "$f"; done < <(find host -name '*.cpp')
while IFS= read -r f; do check "$f" module/CMakeLists.txt "/$f"; done < <(find module report -name '*.cpp')
while IFS= read -r f; do check "$f" app/CMakeLists.txt "${f#app/}"; done < <(find app -name '*.cpp')
while IFS= read -r f; do check "$f" tests/CMakeLists.txt "  ${f#tests/}"; done < <(find tests -mindepth 2 -name '*.cpp' -not -path 'tests/fuzz/*' -not -path 'tests/build/probes/*')
while IFS= read -r f; do check "$f" tests/fuzz/CMakeLists.txt "$(basename "$f" .cpp)"; done < <(find tests/fuzz -name '*.cpp')
exit $missing
