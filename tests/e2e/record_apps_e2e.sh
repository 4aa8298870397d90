#!/usr/bin/env bash
# pladeno-record on a real GTK application (galculator) with its
# accessibility bus, typed into at a fast (40 ms) and a human (150 ms) pace and
# clicked in its keypad and its menu (which grabs the pointer while open): the
# frame script holds the characters the player reads, typed text is one step
# shown from before its first key, clicks are named after what they hit, keys
# the player cannot check are messages, and the folder checks cleanly.
# Usage: record_apps_e2e.sh PLADENO XCLOSE
set -euo pipefail
source "$(dirname "$0")/lib.sh"

player=$1
recorder=$(dirname "$player")/pladeno-record
checker=$(dirname "$player")/pladeno-check
out=$E2E_TMP/calc
command -v galculator >/dev/null && command -v dbus-launch >/dev/null ||
  { echo "SKIP: galculator or dbus-launch missing (tools/install-deps)"; exit 0; }

start_x 1024 768
eval "$(dbus-launch --sh-syntax)"
E2E_PIDS+=("$DBUS_SESSION_BUS_PID")
galculator >/dev/null 2>&1 &
E2E_PIDS+=($!)
wait_until 15 xdotool search --onlyvisible --name '^galculator$' >/dev/null || fail "galculator did not start"
calc=$(xdotool search --onlyvisible --name '^galculator$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$calc")"
xdotool mousemove $((X + 150)) $((Y + 150))

# click_at X Y: a click as a hand makes it, the button down for a moment.
click_at() { xdotool mousemove "$1" "$2"; sleep 0.3; xdotool mousedown 1; sleep 0.1; xdotool mouseup 1; }
# popup: the geometry of the menu open now (an override-redirect window).
popup() {
  xwininfo -root -children | awk '/\(has no name\)|"galculator"/ { print }' |
    grep -oE '[0-9]+x[0-9]+\+[0-9]+\+[0-9]+ *\+[0-9]+\+[0-9]+' | while read -r g a; do
      [[ ${g%%x*} -gt 20 && $(cut -dx -f2 <<<"${g%%+*}") -gt 40 ]] && echo "$g $a"
    done | tail -1
}

"$recorder" --fps 10 --steps --duration 9 --quiet "$out" 2>"$E2E_TMP/err" &
rec=$!
E2E_PIDS+=("$rec")
wait_until 10 test -s "$out/unfinished-take/1.dat" || fail "the recorder wrote no frame"
xdotool type --delay 40 '12*7'
xdotool key Return
sleep 1.7
xdotool type --delay 150 '3+4'
sleep 1.7
# The keypad's bottom left button, then Edit, then the menu's last item.
click_at $((X + 30)) $((Y + HEIGHT - 30))
sleep 0.8
click_at $((X + 45)) $((Y + 12))
wait_until 5 test -n "$(popup)" || fail "the Edit menu did not open"
read -r geometry absolute <<<"$(popup)"
mx=$(cut -d+ -f2 <<<"$absolute"); my=$(cut -d+ -f3 <<<"$absolute")
mh=$(cut -dx -f2 <<<"${geometry%%+*}")
click_at $((mx + 30)) $((my + mh - 12))
sleep 1
xdotool key F5
wait "$rec" || fail "the recorder failed: $(cat "$E2E_TMP/err")"

# The characters the player reads, one frame each.
codes=$(grep -o 'KeyCode=[0-9]*' "$out/1.dat" | cut -d= -f2 | tr '\n' ' ')
[[ $codes == "49 50 42 55 13 51 43 52 "* ]] || fail "key codes: $codes"
step() { grep -l "$1" "$out"/*.rtf | head -1; }
frame_of() { local f; f=$(basename "$1"); echo "${f%.rtf}"; }
first=$(step 'Type "12\*7" and press Enter.') || fail "no step for 12*7"
n=$(frame_of "$first")
for k in 1 2 3 4; do
  [[ -f $out/$((n + k)).rtf ]] || fail "the run's frame $((n + k)) has no step file"
done
grep -q 'So far: "12\*"' "$out/$((n + 3)).rtf" || fail "frame $((n + 3)) does not show what is typed so far"
# Every frame of the run shows the screen from before its first key.
for k in 1 2 3 4; do
  ffmpeg -v error -i "$out/1.avi" -vf "select=eq(n\,$n)+eq(n\,$((n + k)))" -vsync 0 "$E2E_TMP/run%d.png"
  differing=$(compare -metric AE "$E2E_TMP/run1.png" "$E2E_TMP/run2.png" null: 2>&1 || true)
  [[ $differing == 0 ]] || fail "frame $((n + k)) of the run shows the typing ahead ($differing pixels)"
done
step 'Type "3+4".' >/dev/null || fail "no step for 3+4"
# Clicks named after what they hit, the menu's item among them.
grep -lE 'Click the \\"[0-9]\\" button\.|Click the "[^"]+" button\.' "$out"/*.rtf >/dev/null || fail "the keypad click is not named: $(cat "$out"/*.rtf | grep -ao 'fs24 [^\\]*')"
edit=$(step 'Open the "Edit" menu.') || fail "the menu's title is not named"
# The click on the menu's item, made while the menu grabs the pointer.
after=$(for f in "$out"/*.rtf; do n=$(frame_of "$f"); ((n > $(frame_of "$edit"))) && grep -q "IM" "$f" && echo "$n"; true; done | sort -n | head -1)
[[ -n $after ]] || fail "the click in the open menu was not recorded"
step 'F5 is pressed here.' >/dev/null || fail "F5 is no message"
"$checker" "$out" >"$E2E_TMP/check" || fail "the recording does not check: $(cat "$E2E_TMP/check")"
grep -q '0 errors, 0 warnings' "$E2E_TMP/check" || fail "the check found: $(cat "$E2E_TMP/check")"
echo "PASS"
