#!/usr/bin/env bash
# The bash completion the package installs, run against the built program: each line typed (the
# last word is the one being completed) and the words it must offer.
set -uo pipefail
program_dir=$1
source_dir=$2
export PATH="$program_dir:$PATH"
# shellcheck source=/dev/null
source "$source_dir/dist/livro-icms.bash-completion"

offers() {  # offers WORD... -> the completions of the last word, one a line
  COMP_WORDS=("$@"); COMP_CWORD=$(( $# - 1 )); COMPREPLY=()
  _livro_icms
  printf '%s\n' "${COMPREPLY[@]}"
}
failed=0
expect() {  # expect "LINE" WANTED...
  local line=$1; shift
  local got; read -ra words <<<"$line"
  [[ $line == *' ' ]] && words+=("")
  got=$(offers "${words[@]}")
  for want in "$@"; do
    grep -qxF -- "$want" <<<"$got" || { echo "«$line»: falta «$want» em: $got"; failed=1; }
  done
}
expect "livro-icms pr" print
expect "livro-icms " print check import-efd numbering serve
expect "livro-icms print --param p" pDataInicial= pDataFinal= pEstado= pImprimirTermos=
expect "livro-icms print --up" --update-numbering
expect "livro-icms print --layout " graphic text
expect "livro-icms check --d" --db
expect "livro-icms --v" --version
[[ -z $(offers livro-icms print --param zz) ]] || { echo "«--param zz» completa algo"; failed=1; }
exit $failed
