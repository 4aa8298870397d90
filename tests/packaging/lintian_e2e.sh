#!/usr/bin/env bash
# The Debian package passes lintian, Debian's package checker, without an
# error: made with cpack from the build as deb_e2e.sh makes it, checked with
# every tag shown; warnings are printed, errors fail. Skipped when lintian or
# the package tools are not installed.
# Usage: lintian_e2e.sh BUILD_DIR PROGRAM...
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build=$1

for tool in lintian cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (tools/install-deps installs it)"
    exit 77
  fi
done
[[ -f $build/CPackConfig.cmake ]] || { echo "SKIP: $build has no package settings (CPackConfig.cmake)"; exit 77; }

note "cpack -G DEB"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$E2E_TMP/pkg" >"$E2E_TMP/cpack.log" 2>&1 ||
  { cat "$E2E_TMP/cpack.log"; fail "cpack failed"; }
deb=$(ls "$E2E_TMP"/pkg/pladeno_*.deb) || fail "cpack made no pladeno_*.deb"

note "lintian"
rc=0
lintian --fail-on error --tag-display-limit 0 "$deb" >"$E2E_TMP/lintian.log" 2>&1 || rc=$?
grep -v '^running with root privileges' "$E2E_TMP/lintian.log" || true
# Exit status 1 is lintian's own failure; 2 that it found an error.
((rc != 1)) || fail "lintian did not get to check the package"
errors=$(grep '^E: ' "$E2E_TMP/lintian.log" || true)
[[ -z $errors ]] || fail "lintian reports errors: $errors"
((rc == 0)) || fail "lintian failed without an error line (exit status $rc)"
echo PASS
