#!/usr/bin/env bash
# pladeno-record on a real GTK application (galculator) with its
# accessibility bus, typed into at a fast (40 ms) and a human (150 ms) pace and
# clicked in its keypad, its menu (which grabs the pointer and the keyboard
# while open) and a check box of the dialog the menu opens: the frame script
# holds the characters the player reads, typed text is one step shown from
# before its first key, clicks are named after what they hit (a menu's item
# after the item, not what lies under it once the menu has closed), keys
# pressed in the open menu are recorded on their frames, keys the player
# cannot check are messages, and the folder checks cleanly.
# Usage: record_apps_e2e.sh PLADENO XCLOSE
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/recording.sh"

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

popup() { popup_of galculator "$calc"; }
has_popup() { [[ -n $(popup) ]]; }
no_popup() { [[ -z $(popup) ]]; }

"$recorder" --fps 10 --steps --duration 60 --quiet "$out" 2>"$E2E_TMP/err" &
rec=$!
E2E_PIDS+=("$rec")
wait_until 10 test -s "$out/unfinished-take/1.dat" || fail "the recorder wrote no frame"
xdotool type --delay 40 '12*7'
xdotool key Return
sleep 1.7
xdotool type --delay 150 '3+4'
sleep 1.7
# The keypad's bottom left button; Edit, moved in with the keys and closed
# with Escape; Edit again and the menu's last item; in the dialog that opens,
# a check box.
click_at $((X + 30)) $((Y + HEIGHT - 30))
sleep 0.8
click_at $((X + 45)) $((Y + 12))
wait_until 5 has_popup || fail "the Edit menu did not open"
for key in Down Down Escape; do sleep 0.4; xdotool key $key; done
wait_until 5 no_popup || fail "Escape did not close the Edit menu"
sleep 0.8
click_at $((X + 45)) $((Y + 12))
wait_until 5 has_popup || fail "the Edit menu did not open again"
read -r mx my _ mh <<<"$(popup)"
click_at $((mx + 30)) $((my + mh - 12))
wait_until 10 xdotool search --onlyvisible --name '^galculator Preferences$' >/dev/null ||
  fail "Preferences did not open"
prefs=$(xdotool search --onlyvisible --name '^galculator Preferences$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$prefs")"
sleep 1
click_at $((X + 118)) $((Y + 453))
sleep 1
xdotool key F5
sleep 1
xdotool key Pause
wait "$rec" || fail "the recorder failed: $(cat "$E2E_TMP/err")"
[[ ! -s $E2E_TMP/err ]] || fail "the recorder said: $(cat "$E2E_TMP/err")"

# The characters the player reads, one frame each.
codes=$(grep -o 'KeyCode=[0-9]*' "$out/1.dat" | cut -d= -f2 | tr '\n' ' ')
[[ $codes == "49 50 42 55 13 51 43 52 "* ]] || fail "key codes: $codes"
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
grep -lE 'Click the \\"[0-9]\\" button\.|Click the "[^"]+" button\.' "$out"/*.rtf >/dev/null || fail "the keypad click is not named: $(texts)"
edit=$(step 'Open the "Edit" menu.') || fail "the menu's title is not named"
# The keys pressed while the menu held the keyboard, each on its frame.
downs=$(grep -l 'Down arrow is pressed here.' "$out"/*.rtf | wc -l)
((downs == 2)) || fail "$downs steps for the two Down keys in the open menu"
escape=$(step 'Escape is pressed here.') || fail "Escape in the open menu is no message"
(($(frame_of "$escape") > $(frame_of "$edit"))) || fail "Escape's step comes before the menu's"
grep -q 'KeyCode=27' "$out/1.dat" || fail "Escape is not in the frame script"
# The click on the menu's item, made while the menu grabs the pointer.
step 'Choose Edit \\u9656? Preferences\\'"'"'85\.' >/dev/null ||
  fail "the click in the open menu is not named after its item: $(texts)"
step 'Check "Number base units".\|Uncheck "Number base units".' >/dev/null ||
  fail "the check box is not named: $(texts)"
step 'F5 is pressed here.' >/dev/null || fail "F5 is no message"
"$checker" "$out" >"$E2E_TMP/check" || fail "the recording does not check: $(cat "$E2E_TMP/check")"
grep -q '0 errors, 0 warnings' "$E2E_TMP/check" || fail "the check found: $(cat "$E2E_TMP/check")"
texts | sed "s#^#--- #"
echo "PASS"
