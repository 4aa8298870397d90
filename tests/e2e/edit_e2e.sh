#!/usr/bin/env bash
# An annotation made in the editor shows in the player where it was placed:
# the editor (beside the player) makes one on frame 0 of a fresh demo, its
# window is dragged by the title bar with the real mouse and saved; the
# player then shows the information window at the saved place relative to
# its centred video, which is where the editor drew it.
# Usage: edit_e2e.sh PATH/TO/pladeno [PATH/TO/xclose]
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
player=$1
editor=$(dirname "$player")/pladeno-edit
[[ -x $editor ]] || fail "no pladeno-edit beside $player"

demo=$E2E_TMP/demo
make_video "$demo" 320 240 20 blue
# A 320x240 video on a 1024x768 screen is drawn at (352, 264).
vl=352
vt=264

# title_bar: "left top right bottom" of the screen pixels in the title bar's
# colour (10, 36, 106), the information window the editor draws.
title_bar() {
  import -silent -window root -depth 8 txt:- 2>/dev/null |
    awk -F'[ ,:()]+' '$3 == 10 && $4 == 36 && $5 == 106 {
        if (n == 0 || $1 < l) l = $1; if (n == 0 || $1 > r) r = $1
        if (n == 0 || $2 < t) t = $2; if (n == 0 || $2 > b) b = $2; n++ }
      END { if (n > 100) print l, t, r, b }'
}
title_shown() { [[ -n $(title_bar) ]]; }

setting() { tr -d '\r' <"$demo/0.rtf" | awk -v name="$1" 'found { print; exit } $0 == name { found = 1 }'; }

note "--resave: a link leading out of the folder changes no file and exits 1"
resaved=$E2E_TMP/resaved
mkdir -p "$resaved" "$E2E_TMP/outside"
printf '{\\rtf1 hand}\r\nEDCOLOR\r\nclWhite\r\n' >"$resaved/1.rtf"
cp "$resaved/1.rtf" "$E2E_TMP/outside/victim.txt"
ln -s ../outside/victim.txt "$resaved/50.rtf"
rc=0
"$editor" --resave "$resaved" >/dev/null 2>"$E2E_TMP/resave.err" || rc=$?
((rc == 1)) || fail "--resave over a link leading out exited with $rc"
grep -qF "50.rtf is a link to $(realpath "$E2E_TMP/outside/victim.txt"), outside the demo folder" \
  "$E2E_TMP/resave.err" || fail "--resave said: $(cat "$E2E_TMP/resave.err")"
cmp -s "$resaved/1.rtf" "$E2E_TMP/outside/victim.txt" || fail "--resave changed a file"
rm "$resaved/50.rtf"
"$editor" --resave "$resaved" >/dev/null || fail "--resave of the folder without the link failed"

start_round "" || exit 0
make_launcher "$E2E_TMP/launched"

note "the editor: a new annotation on frame 0, dragged 120 right and 90 up on the screen"
start_player "$editor" --screen 1024x768 "$demo"
edit_pid=$pid
win=$(wait_window '^.*pladeno-edit$' 20) || fail "no editor window"
type_to "$win" ctrl+n
wait_until 10 title_shown || fail "the editor shows no information window"
read -r l t r b < <(title_bar)
# The frame view is scaled to fit; the title bar is the window's width less
# its two sides of 3 pixels.
scale=$(awk -v w=$((r - l + 1)) 'BEGIN { printf "%.4f", w / (225 - 6) }')
x=$(( (l + r) / 2 ))
y=$(( (t + b) / 2 ))
xdotool mousemove $x $y mousedown 1 mousemove $((x + 60)) $((y - 45)) mousemove $((x + 120)) $((y - 90)) mouseup 1
moved() { read -r l2 t2 _ < <(title_bar) && [[ ${l2:-$l} != "$l" ]]; }
wait_until 5 moved || fail "the window did not follow the drag"
type_to "$win" ctrl+s
wait_until 5 test -f "$demo/0.rtf" || fail "Ctrl+S wrote no 0.rtf"
left=$(setting LEFT)
top=$(setting TOP)
width=$(setting WIDTH)
height=$(setting HEIGHT)
# The designed window's outer corner is (648, 364); the drag moved it by the
# screen distance divided by the view's scale, within a pixel or two.
awk -v got="$left" -v want="$(awk -v s="$scale" 'BEGIN { printf "%d", 648 + 120 / s - 352 }')" \
  'BEGIN { d = got - want; exit !(d <= 2 && d >= -2) }' || fail "LEFT $left after the drag (scale $scale)"
awk -v got="$top" -v want="$(awk -v s="$scale" 'BEGIN { printf "%d", 364 - 90 / s - 264 }')" \
  'BEGIN { d = got - want; exit !(d <= 2 && d >= -2) }' || fail "TOP $top after the drag (scale $scale)"
[[ $width == 225 && $height == 142 ]] || fail "size ${width}x$height, expected the designed 225x142"
kill "$edit_pid"
wait "$edit_pid" 2>/dev/null || true

note "the player: the window at LEFT $left, TOP $top from the video's corner"
start_player "$player" "$demo/"
prompt=$(wait_window '^Information$' 15) || fail "no start prompt"
type_to "$prompt" Return
# The annotation gives no caption, so its window keeps the designed one, the
# start prompt's title too.
info=
other_information() {
  info=$(xdotool search --onlyvisible --name '^Information$' 2>/dev/null | grep -vx "$prompt" | head -n1)
  [[ -n $info ]]
}
wait_until 20 other_information || fail "no information window at frame 0"
geometry_is() {
  local g
  g=$(xwininfo -id "$info" | awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
        END { print x "," y }')
  [[ $g == "$((vl + left)),$((vt + top))" ]]
}
wait_until 5 geometry_is || fail "the player's window at $(xwininfo -id "$info" | grep -i 'absolute upper'),
 expected $((vl + left)),$((vt + top))"
stop_x
echo "PASS"
