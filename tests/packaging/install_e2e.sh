#!/usr/bin/env bash
# cmake --install into a throwaway folder with DESTDIR: the layout under the
# prefix, each installed program's --version, manual page and completion, and
# the installed player started without an argument playing the installed
# sample (found from the program's own folder, so any prefix works).
# Usage: install_e2e.sh BUILD_DIR PROGRAM...
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build=$1
shift

destdir=$E2E_TMP/destdir
DESTDIR=$destdir cmake --install "$build" --prefix /usr >"$E2E_TMP/install.log" ||
  { cat "$E2E_TMP/install.log"; fail "cmake --install failed"; }
check_installed "$destdir/usr" "$@"
play_installed_sample "$destdir/usr/bin/pladeno"
echo PASS
