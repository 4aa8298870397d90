#!/usr/bin/env bash
# pladeno-record on a real Qt 6 Widgets application (our own editor, opened
# on a copy of the sample folder) with its accessibility bus. Qt publishes
# its widgets only while the session's accessibility status is on, and the
# editor is started before the recorder, with the status off: the recorder's
# switch is what makes it publish, and its clicks on toolbar buttons, a tab
# a step in a dock's list and the dock's button are named after them. The status is restored at the
# end and the folder checks cleanly. Then, on GTK, clicks in a gtk3-demo
# window's spin buttons are named after the labels beside them.
# Usage: record_qt_e2e.sh PLADENO XCLOSE
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/recording.sh"

player=$1
bin=$(dirname "$player")
recorder=$bin/pladeno-record
checker=$bin/pladeno-check
editor=$bin/pladeno-edit
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
out=$E2E_TMP/take
command -v dbus-launch >/dev/null || { echo "SKIP: dbus-launch missing (tools/install-deps)"; exit 0; }
[[ -x $editor ]] || fail "no pladeno-edit beside $player"
[[ -z ${QT_LINUX_ACCESSIBILITY_ALWAYS_ON:-} ]] || unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON


start_x 1024 768
# The accessibility bus keeps its status in the user's settings: the test's
# own, so that it starts from the default (off) and leaves the user's alone.
export GSETTINGS_BACKEND=memory
eval "$(dbus-launch --sh-syntax)"
E2E_PIDS+=("$DBUS_SESSION_BUS_PID")
# As in a session where no screen reader ever ran: nothing has asked for the
# accessibility bus yet, and its status would read off.
a11y_bus_running && fail "the accessibility bus runs before anything asked for it"
cp -r "$source_dir/samples" "$E2E_TMP/demo"
"$editor" "$E2E_TMP/demo" >"$E2E_TMP/editor.log" 2>&1 &
edit_pid=$!
E2E_PIDS+=("$edit_pid")
win=$(wait_window '^.* - pladeno-edit$' 20) || fail "the editor did not start"
# The whole window on the screen, its tabbed docks along the bottom right.
xdotool windowmove "$win" 0 0 windowsize "$win" 1024 768
resized() { [[ $(xdotool getwindowgeometry "$win" | grep -o '[0-9]*x[0-9]*$') == 1024x768 ]]; }
wait_until 5 resized || fail "the editor's window was not resized: $(xdotool getwindowgeometry "$win")"
xdotool mousemove 500 400

"$recorder" --fps 10 --steps --duration 60 --quiet "$out" 2>"$E2E_TMP/err" &
rec=$!
E2E_PIDS+=("$rec")
wait_until 10 test -s "$out/unfinished-take/1.dat" || fail "the recorder wrote no frame"
[[ $(a11y_enabled) == true ]] || fail "the accessibility status is not on while recording: $(a11y_enabled)"
# The Steps tab of the docks at the bottom right; in its dock a step's
# caption in the list, and the Duplicate button under the list; then the
# toolbar's New annotation and Save (the status bar that Save's message
# shows moves the docks up).
sleep 1
click_at 829 755
sleep 0.8
click_at 890 123
sleep 0.8
click_at 846 731
sleep 0.8
click_at 269 33
sleep 0.8
click_at 86 33
sleep 1
xdotool key Pause
wait "$rec" || fail "the recorder failed: $(cat "$E2E_TMP/err")"
[[ ! -s $E2E_TMP/err ]] || fail "the recorder said: $(cat "$E2E_TMP/err")"
[[ $(a11y_enabled) == false ]] || fail "the accessibility status was left on: $(a11y_enabled)"

in_order 'Click the "Steps" tab.' 'Select "Welcome to Pladeno".' 'Click the "Duplicate" button.' \
  'Click the "New annotation" button.' 'Click the "Save" button.'
"$checker" "$out" >"$E2E_TMP/check" || fail "the recording does not check: $(cat "$E2E_TMP/check")"
grep -q '0 errors, 0 warnings' "$E2E_TMP/check" || fail "the check found: $(cat "$E2E_TMP/check")"
texts | sed "s#^#--- #"

command -v gtk3-demo >/dev/null || { echo "SKIP: gtk3-demo missing (tools/install-deps)"; echo "PASS"; exit 0; }
note "gtk3-demo: spin buttons, over the editor's window and the demo's own"
out=$E2E_TMP/spin
gtk3-demo --run=spinbutton >/dev/null 2>&1 &
E2E_PIDS+=($!)
spin=$(wait_window '^Spin Buttons$' 20) || fail "gtk3-demo did not start"
# The demo's main window opens at the same place, and the editor's window
# lies under both: the click must be named from the window on top.
wait_window '^Application Class$' 20 >/dev/null || fail "gtk3-demo's main window did not come"
xdotool windowraise "$spin"
on_top() { [[ $(xwininfo -root -children | grep -E '"(Spin Buttons|Application Class)"' | head -1) == *'"Spin Buttons"'* ]]; }
wait_until 5 on_top || fail "the spin buttons window is not on top: $(xwininfo -root -children | grep -E 'Spin|Application|pladeno')"
"$recorder" --fps 10 --steps --duration 60 --quiet "$out" 2>"$E2E_TMP/err" &
rec=$!
E2E_PIDS+=("$rec")
wait_until 10 test -s "$out/unfinished-take/1.dat" || fail "the recorder wrote no frame"
# The boxes of the rows Numeric and Time, right of their labels.
sleep 1
click_at 150 37
sleep 0.8
click_at 150 125
sleep 1
xdotool key Pause
wait "$rec" || fail "the recorder failed: $(cat "$E2E_TMP/err")"
[[ ! -s $E2E_TMP/err ]] || fail "the recorder said: $(cat "$E2E_TMP/err")"
in_order 'Click in the "Numeric" box.' 'Click in the "Time" box.'
texts | sed "s#^#--- #"
echo "PASS"
