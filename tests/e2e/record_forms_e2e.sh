#!/usr/bin/env bash
# pladeno-record on a GTK form (zenity --forms) with its accessibility bus:
# a click in a box is named after the label on its row, the click that opens
# a combo box's list after the box (not the item the list puts under the
# pointer), a click on an item of the open list after the item, and the keys
# pressed while the list holds the keyboard land in the frame script and the
# steps; the folder checks cleanly.
# Usage: record_forms_e2e.sh PLADENO XCLOSE
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/recording.sh"

player=$1
recorder=$(dirname "$player")/pladeno-record
checker=$(dirname "$player")/pladeno-check
out=$E2E_TMP/form
command -v zenity >/dev/null && command -v dbus-launch >/dev/null ||
  { echo "SKIP: zenity or dbus-launch missing (tools/install-deps)"; exit 0; }

start_x 1024 768
eval "$(dbus-launch --sh-syntax)"
E2E_PIDS+=("$DBUS_SESSION_BUS_PID")
zenity --forms --title Order --add-entry Name --add-combo Colour --combo-values 'Red|Green|Blue' \
  >"$E2E_TMP/answer" 2>/dev/null &
zen=$!
E2E_PIDS+=("$zen")
form=$(wait_window '^Order$') || fail "zenity did not start"
eval "$(xdotool getwindowgeometry --shell "$form")"

list() { popup_of zenity "$form"; }
has_list() { [[ -n $(list) ]]; }
no_list() { [[ -z $(list) ]]; }
# The form's rows: the Name box, then the Colour box, the boxes right of
# their labels.
box_x=$((X + WIDTH / 2 + 40))
name_y=$((Y + 54)) colour_y=$((Y + 94))

# Off, as in a session without a screen reader.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
  string:org.a11y.Status string:IsEnabled variant:boolean:false >/dev/null
[[ $(a11y_enabled) == false ]] || fail "the accessibility status cannot be set off: $(a11y_enabled)"

"$recorder" --fps 10 --steps --duration 60 --quiet "$out" 2>"$E2E_TMP/err" &
rec=$!
E2E_PIDS+=("$rec")
wait_until 10 test -s "$out/unfinished-take/1.dat" || fail "the recorder wrote no frame"
[[ $(a11y_enabled) == true ]] || fail "the accessibility status is not on while recording: $(a11y_enabled)"
click_at "$box_x" "$name_y"
sleep 0.5
xdotool type --delay 150 Ann
sleep 1.7
# Open the list, move onto Green and click it.
click_at "$box_x" "$colour_y"
wait_until 5 has_list || fail "the Colour list did not open"
read -r lx ly lw lh <<<"$(list)"
click_at $((lx + lw / 2)) $((ly + lh / 2))
wait_until 5 no_list || fail "the click on Green did not close the list"
sleep 0.8
# Open it again and pick with the keys: Down onto Blue, Return.
click_at "$box_x" "$colour_y"
wait_until 5 has_list || fail "the Colour list did not open again"
sleep 0.4
xdotool key Down
sleep 0.4
xdotool key Return
wait_until 5 no_list || fail "Return did not close the list"
sleep 1
xdotool key Pause
wait "$rec" || fail "the recorder failed: $(cat "$E2E_TMP/err")"
[[ ! -s $E2E_TMP/err ]] || fail "the recorder said: $(cat "$E2E_TMP/err")"
[[ $(a11y_enabled) == false ]] || fail "the accessibility status was left on: $(a11y_enabled)"

in_order 'Click in the "Name" box.' 'Type "Ann".' 'Open the "Colour" list.' 'Select "Green".' \
  'Open the "Colour" list.' 'Down arrow is pressed here.' 'Press Enter.'
opens=$(grep -l 'Open the "Colour" list.' "$out"/*.rtf | wc -l)
((opens == 2)) || fail "$opens steps open the list, not 2: $(texts)"
# Return in the open list is a key the player checks: its code is on its frame.
enter=$(frame_of "$(step 'Press Enter.')")
line=$(grep -v '^[[:space:]]*$' "$out/1.dat" | sed -n "$((enter + 1))p")
[[ $line == *KeyCode=13* ]] || fail "frame $enter's script line is '$line', not Enter's"
"$checker" "$out" >"$E2E_TMP/check" || fail "the recording does not check: $(cat "$E2E_TMP/check")"
grep -q '0 errors, 0 warnings' "$E2E_TMP/check" || fail "the check found: $(cat "$E2E_TMP/check")"
texts | sed "s#^#--- #"

# No session bus: one line says why the steps will say "Click here.", and
# --quiet keeps it back.
env -u DBUS_SESSION_BUS_ADDRESS "$recorder" --fps 10 --steps --duration 1 "$E2E_TMP/nobus" 2>"$E2E_TMP/err" ||
  fail "the recorder failed without a session bus: $(cat "$E2E_TMP/err")"
[[ $(grep -c 'so clicks are not named: their steps say "Click here."' "$E2E_TMP/err") == 1 ]] ||
  fail "without a session bus the recorder said: $(cat "$E2E_TMP/err")"
grep -q 'DBUS_SESSION_BUS_ADDRESS is not set' "$E2E_TMP/err" || fail "the note does not say why: $(cat "$E2E_TMP/err")"
env -u DBUS_SESSION_BUS_ADDRESS "$recorder" --fps 10 --steps --duration 1 --quiet "$E2E_TMP/nobus2" 2>"$E2E_TMP/err" ||
  fail "the recorder failed without a session bus: $(cat "$E2E_TMP/err")"
[[ ! -s $E2E_TMP/err ]] || fail "--quiet without a session bus still said: $(cat "$E2E_TMP/err")"
echo "PASS"
