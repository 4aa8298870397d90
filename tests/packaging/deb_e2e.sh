#!/usr/bin/env bash
# The Debian package, end to end: made with cpack from the build, its
# dependencies cover every shared library its programs need, its files are
# where an install puts them; then, in a throwaway root (an overlay over this
# machine's own root, in a private mount namespace, gone when the test ends),
# apt-get installs it, its programs start and the player plays the installed
# sample, and apt-get removes it without leaving a file.
# Usage: deb_e2e.sh BUILD_DIR PROGRAM...
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build=$1
shift

note "cpack -G DEB"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$E2E_TMP/pkg" >"$E2E_TMP/cpack.log" 2>&1 ||
  { cat "$E2E_TMP/cpack.log"; fail "cpack failed"; }
deb=$(ls "$E2E_TMP"/pkg/pladeno_*.deb) || fail "cpack made no pladeno_*.deb"
dpkg-deb -I "$deb" >"$E2E_TMP/control" || fail "dpkg-deb cannot read the package"
[[ $(dpkg-deb -f "$deb" Package) == pladeno ]] || fail "the package is not named pladeno"
[[ $(dpkg-deb -f "$deb" Architecture) == "$(dpkg --print-architecture)" ]] || fail "wrong architecture"

note "the dependencies cover every library the programs link"
depends=$(dpkg-deb -f "$deb" Depends)
[[ -n $depends ]] || fail "the package has no dependencies"
contents=$E2E_TMP/contents
dpkg-deb -x "$deb" "$contents"
ldconfig -p >"$E2E_TMP/libraries"
# Every library a program needs, by the file it resolves to here, and the
# package that owns that file.
for p in "$@"; do
  readelf -d "$contents/usr/bin/$p" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'
done | sort -u >"$E2E_TMP/needed"
# dpkg knows a library by the path its package installed, which on a
# merged /usr may be the /lib or the /usr/lib one: ask for both.
while read -r lib; do
  path=$(awk -v lib="$lib" '$1 == lib && !found { print $NF; found = 1 }' "$E2E_TMP/libraries")
  [[ -n $path ]] || fail "a program needs $lib, which this machine does not have"
  path=$(realpath "$path")
  echo "$lib $path ${path#/usr}"
done <"$E2E_TMP/needed" >"$E2E_TMP/paths"
dpkg -S $(cut -d' ' -f2- "$E2E_TMP/paths") 2>/dev/null >"$E2E_TMP/owners" || true
while read -r lib path other; do
  owner=$(awk -v a="$path" -v b="$other" '$2 == a || $2 == b { sub(/[:,].*/, "", $1); print $1; exit }' "$E2E_TMP/owners")
  [[ -n $owner ]] || fail "no package owns $lib ($path), which a program needs"
  [[ ", $depends," == *", $owner "* || ", $depends," == *", $owner,"* ]] ||
    fail "a program needs $lib from $owner, but the package does not depend on it: $depends"
done <"$E2E_TMP/paths"

note "the package's files"
dpkg-deb --contents "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$E2E_TMP/files"
grep -qx /usr/share/pladeno/sample/1.avi "$E2E_TMP/files" || fail "no sample in the package"
grep -v '/$' "$E2E_TMP/files" | grep -v '^/usr/\(bin\|share/\(pladeno\|man\|applications\|icons\|bash-completion\|doc\)\)/' &&
  fail "files outside the install layout"

# The throwaway root needs root and a mount namespace; without them the
# package's files are checked where dpkg-deb unpacked them instead.
if (($(id -u) != 0)) || ! unshare -m --propagation private true 2>/dev/null; then
  check_installed "$contents/usr" "$@"
  echo "SKIP: no throwaway root can be made here (needs root and mount namespaces)"
  exit 77
fi

note "apt-get install and remove in a throwaway root"
root=$E2E_TMP/root
mkdir -p "$root"
rc=0
unshare -m --propagation private bash -s "$root" "$deb" "$here" "$@" <<'INNER' || rc=$?
set -euo pipefail
root=$1 deb=$2 tests=$3
shift 3
layers=$root.layers
mkdir -p "$layers"
mount -t tmpfs tmpfs "$layers"
mkdir -p "$layers"/{upper,work}
mount -t overlay overlay -o "lowerdir=/,upperdir=$layers/upper,workdir=$layers/work" "$root" || exit 77
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"
mkdir -p "$root/run/pladeno-test/packaging" "$root/run/pladeno-test/e2e"
cp "$tests"/lib.sh "$tests"/deb_inside.sh "$root/run/pladeno-test/packaging/"
cp "$tests"/../e2e/lib.sh "$root/run/pladeno-test/e2e/"
cp "$deb" "$root/run/pladeno-test/"
chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  bash /run/pladeno-test/packaging/deb_inside.sh "/run/pladeno-test/$(basename "$deb")" "$@"
INNER
# The mounts lived in the namespace only; were the root still mounted here,
# removing the test's folder would reach into the machine's own files.
if mountpoint -q "$root" || mountpoint -q "$root.layers"; then
  trap - EXIT
  fail "the throwaway root is still mounted at $root; left as it is"
fi
if ((rc == 77)); then
  check_installed "$contents/usr" "$@"
  echo "SKIP: no overlay over / can be mounted here"
  exit 77
fi
((rc == 0)) || fail "in the throwaway root (exit status $rc)"
echo PASS
