#!/usr/bin/env bash
# The host libraries' include roots enforce the layer order: each probe target of the build tree
# must build, or fail to find the header it names, as its name says.
set -uo pipefail
build=$1
failed=0
probe() {  # probe TARGET builds|fails HEADER
  local out status
  out=$(cmake --build "$build" --target "$1" 2>&1); status=$?
  if [ "$2" = builds ] && [ $status -ne 0 ]; then
    echo "$1 should build:"; echo "$out"; failed=1
  elif [ "$2" = fails ] && { [ $status -eq 0 ] || ! grep -q "$3: No such file" <<<"$out"; }; then
    echo "$1 should fail to find $3:"; echo "$out"; failed=1
  fi
}
probe layer_probe_data_includes_base builds
probe layer_probe_data_includes_db fails host/db/database.h
probe layer_probe_render_includes_fiscal fails host/fiscal/formatting.h
probe layer_probe_app_includes_private fails host/fiscal/fiscal_error.h
probe layer_probe_app_includes_sign_private fails host/sign/openssl_handles.h
probe layer_probe_app_includes_report fails report/book_constants.h
exit $failed
