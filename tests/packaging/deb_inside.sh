#!/usr/bin/env bash
# Run by deb_e2e.sh inside its throwaway root: the package installed with
# apt-get, checked as an install, the sample played, then removed cleanly.
# Usage: deb_inside.sh PACKAGE.deb PROGRAM...
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
deb=$1
shift

export DEBIAN_FRONTEND=noninteractive
# The manual-page index is rebuilt on every install and removal otherwise,
# which takes longer than all the rest; whether man finds the page is
# checked without it.
rm -f /var/lib/man-db/auto-update
dpkg-query -W pladeno >/dev/null 2>&1 && fail "pladeno is installed already"
apt-get install -y -q --no-install-recommends "$deb" >"$E2E_TMP/apt.log" 2>&1 ||
  { cat "$E2E_TMP/apt.log"; fail "apt-get install failed"; }
[[ $(dpkg-query -W -f='${Status}' pladeno) == "install ok installed" ]] || fail "pladeno is not installed"
check_installed /usr "$@"
play_installed_sample /usr/bin/pladeno picture

note "apt-get remove"
apt-get remove -y -q --purge pladeno >"$E2E_TMP/apt.log" 2>&1 || { cat "$E2E_TMP/apt.log"; fail "apt-get remove failed"; }
dpkg-query -W -f='${Status}' pladeno 2>/dev/null | grep -q ' installed$' && fail "pladeno is still installed"
for p in "$@"; do
  [[ -e /usr/bin/$p ]] && fail "/usr/bin/$p is left after removal"
done
left=$(find /usr/share -path '*pladeno*' 2>/dev/null)
[[ -z $left ]] || fail "left after removal: $left"
echo "inside: PASS"
