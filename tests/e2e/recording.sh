# What the tests that record real applications with pladeno-record share:
# clicks made as a hand makes them, the pop-ups an application opens, the
# session's accessibility status, and the steps of the recorded folder $out.
# Sourced after lib.sh.

# click_at X Y: a click as a hand makes it, the button down for a moment.
click_at() { xdotool mousemove "$1" "$2"; sleep 0.3; xdotool mousedown 1; sleep 0.1; xdotool mouseup 1; }

# popup_of CLASS WINDOW: "X Y WIDTH HEIGHT" of the pop-up open now (a menu, a
# combo box's list): a mapped window of the class's other than WINDOW.
popup_of() {
  local id
  for id in $(xdotool search --onlyvisible --class "$1" 2>/dev/null); do
    [[ $id == "$2" ]] && continue
    xwininfo -id "$id" 2>/dev/null | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
      /Width:/ { w = $NF } /Height:/ { h = $NF } END { if (w > 20 && h > 40) print x, y, w, h }'
  done | head -1
}

# a11y_enabled: the session's accessibility status, "true" or "false".
a11y_enabled() {
  dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Get string:org.a11y.Status string:IsEnabled | awk '{ print $NF }'
}
# a11y_bus_running: something has started the accessibility bus.
a11y_bus_running() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q true
}

# step TEXT: the first step file of $out whose message holds TEXT (a grep
# pattern).
step() { grep -l "$1" "$out"/*.rtf | head -1; }
# frame_of FILE: the frame a step file belongs to.
frame_of() { local f; f=$(basename "$1"); echo "${f%.rtf}"; }
# texts: every step's message, in frame order, for the failures to show.
texts() {
  local f
  for f in $(ls "$out"/*.rtf | sort -V); do echo "$(basename "$f"): $(grep -ao 'fs24 [^}]*' "$f" | head -1)"; done
}
# in_order TEXT...: each text is the message of a step after the one before.
in_order() {
  local last=-1 text f n
  for text in "$@"; do
    n=
    for f in $(grep -l "$text" "$out"/*.rtf | sort -V); do
      (($(frame_of "$f") > last)) && { n=$(frame_of "$f"); break; }
    done
    [[ -n $n ]] || fail "no step '$text' after frame $last: $(texts)"
    last=$n
  done
}
