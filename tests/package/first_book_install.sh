#!/usr/bin/env bash
# On a fresh Debian 12 machine (as root, or with sudo): installs the package with apt and follows
# the README's first-book section with the installed program, every command as written, to a
# printed, checked and numbered book. It changes the machine (installs the package), so it is not
# part of make test, which runs the same section on the unpacked package instead.
#
#   tests/package/first_book_install.sh build-release/livro-icms_1.0.0_amd64.deb
set -euo pipefail
deb=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo=sudo; fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "$deb" poppler-utils python3
man -w livro-icms >/dev/null
python3 "$here/examples_test.py" /usr/bin/livro-icms "$here/../.." --first-book
echo "primeiro livro: ok"
