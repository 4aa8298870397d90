#!/usr/bin/env bash
# The editor's RTF against LibreOffice: every annotation file of the sample
# and every RTF message the tests carry, rewritten by pladeno-edit --resave,
# reads in LibreOffice as the same text as before.
# Usage: rtf_libreoffice_e2e.sh PATH/TO/pladeno [PATH/TO/xclose]
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
editor=$(dirname "$1")/pladeno-edit
[[ -x $editor ]] || fail "no pladeno-edit beside $1"
command -v soffice >/dev/null || fail "no soffice (tools/install-deps installs it)"
root=$(cd "$here/../.." && pwd)

before=$E2E_TMP/before
after=$E2E_TMP/after
mkdir -p "$before" "$after"
n=0
for f in "$root"/samples/*.rtf "$root"/tests/rtf/data/*.rtf; do
  # Symbol-font glyphs: the player shows them as the characters they draw
  # (and the editor writes those), LibreOffice's text export drops them.
  [[ $f == *-bullets.rtf ]] && continue
  cp "$f" "$before/$n.rtf"
  cp "$f" "$after/$n.rtf"
  n=$((n + 1))
done
# A message in code page 1251 (Cyrillic, as its \ansicpg and font declare):
# written again in that page, its text is all \u.
printf '%s\r\n' '{\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fswiss\fcharset204 Arial;}}' \
  "\\f0\\fs24 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2, \\b \\'ec\\'e8\\'f0\\b0  \\'88\\par}" \
  EDCOLOR clWhite EDTITLE $'\xcf\xf0\xe8' >"$before/$n.rtf"
cp "$before/$n.rtf" "$after/$n.rtf"
n=$((n + 1))
"$editor" --resave "$after" >/dev/null || fail "--resave failed"

# LibreOffice's text of each file, in its own profile so that a running
# office or an earlier crash does not interfere.
export HOME=$E2E_TMP/home
for dir in "$before" "$after"; do
  (cd "$dir" && soffice --headless -env:UserInstallation=file://$E2E_TMP/profile \
     --convert-to txt:Text --outdir "$dir/txt" ./*.rtf >/dev/null 2>&1) || fail "soffice failed in $dir"
done
# The same words in the same order: spaces and line ends may differ, and so
# may bullet glyphs: LibreOffice draws an original's bullets from its list
# table, where the player shows (and the editor writes) the label text the
# file carries, which word processors set to other glyphs at times.
words() { sed 's/[•◦▪–·]//g' "$1" | tr -s ' \t\r\n\f\v' ' ' | sed 's/^ //; s/ $//'; }
for ((i = 0; i < n; i++)); do
  a=$(words "$before/txt/$i.txt")
  b=$(words "$after/txt/$i.txt")
  [[ -n $a ]] || fail "LibreOffice read no text from file $i"
  [[ $a == "$b" ]] || fail "file $i reads otherwise after --resave:
 before: ${a:0:300}
 after:  ${b:0:300}"
done
echo "PASS ($n files)"
