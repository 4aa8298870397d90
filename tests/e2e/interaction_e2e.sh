#!/usr/bin/env bash
# The real program on a real X server with an interactive key frame and an
# interactive click frame: wrong keys bring the key hint, the right key goes
# on; wrong clicks flash "Click" in red at the spot, the right click goes on;
# the demonstration then plays to its end and starts the launcher.
# Usage: interaction_e2e.sh PATH/TO/pladeno PATH/TO/xclose
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
player=$1

# An interactive annotation with the given caption and message: the block
# leaves every other parameter out (an empty line in each slot), turns on IM
# and names no picture.
write_annotation() {
  local file=$1 title=$2 message=$3
  {
    printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 %s\\par}\r\n' "$message"
    printf 'EDCOLOR\r\nclWhite\r\nEDTITLE\r\n%s\r\n' "$title"
    printf '\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n'
    printf 'IM\r\n\r\n'
  } >"$file"
}

for wm in "" wm; do
  start_round "$wm" || continue

  # A grey 320x240 video of 12 frames, drawn at (352, 264). Frame 3 expects the
  # key A; frame 6 the click on (100, 80) of the video, screen (452, 344).
  # Frame 1 moves the pointer, which handles the messages queued meanwhile
  # (the release of the key that answered the prompt) outside interactive mode.
  demo=$E2E_TMP/demo$wm/
  make_video "$demo" 320 240 12 gray
  printf 'keyboard KeyCode\r\nMouse X=0010 Y=0010\r\nkeyboard KeyCode\r\nKeyCode=65\r\nkeyboard KeyCode\r\nkeyboard KeyCode\r\nMouse X=0100 Y=0080\r\n' >"$demo/1.dat"
  write_annotation "$demo/3.rtf" "Key step" "Type the letter A."
  write_annotation "$demo/6.rtf" "Click step" "Click the spot."
  make_launcher "$E2E_TMP/launched$wm"

  xdotool mousemove --sync 0 0
  start_player "$player" "$demo"
  # Typed to the focused window, as the viewer types: the prompt takes the focus.
  answer '^Information$' Return 30

  note "key frame: the message waits for the key"
  message=$(wait_window '^Key step$' 30) || fail "no message at the key frame"
  # The message takes the focus once shown; keys go to the focused window.
  wait_focus "$message" || fail "the message at the key frame did not take the focus"
  # A key that types a character counts on its press and on its release.
  xdotool key b
  # A third count would bring the hint at once; a second and a half is ample
  # for one that came wrongly after two.
  never_during 1.5 window_shown '^Instruction$' || fail "the key hint came after one wrong key"
  xdotool key c
  hint=$(wait_window '^Instruction$' 10) || fail "no key hint at the second wrong key"
  # Keys typed while the hint blocks are no further attempts: once it goes,
  # it does not come back for them.
  xdotool key x y z
  # The notebook is centred on the screen; the label box on its screen,
  # (104, 32) to (224, 80), holds the dark text of Press "A".
  hint_geometry=$(xdotool getwindowgeometry "$hint")
  [[ $hint_geometry == *"Position: 347,281"* && $hint_geometry == *"Geometry: 329x205"* ]] ||
    fail "key hint not the centred notebook: $hint_geometry"
  # The window manager maps the window before the program can paint it (it
  # paints once exposed), so the text comes a moment after the window. It
  # must come while this first hint is up: its 3 s wait handles no messages,
  # and a hint painted only between two hints would be a fault.
  hint_text() { (($(count_pixels 121 49 451 313 'r < 80 && g < 80 && b < 80') > 40)); }
  wait_until 2.5 hint_text ||
    fail "no hint text in the label box ($(count_pixels 121 49 451 313 'r < 80 && g < 80 && b < 80') dark pixels)"
  wait_window_gone '^Instruction$' 10 || fail "the key hint did not go away"
  # A hint brought back by the queued keys would come at once.
  never_during 4 window_shown '^Instruction$' || fail "the keys typed during the hint brought it back"
  wait_window '^Key step$' 1 >/dev/null || fail "the message went away with the wrong keys"

  note "key frame: Escape during the hint asks whether to quit"
  xdotool key d
  wait_window '^Instruction$' 10 >/dev/null || fail "no key hint for a wrong key after the hint went"
  xdotool key Escape
  confirm=$(wait_window '^Confirm$' 10) || fail "Escape typed during the hint did not ask whether to quit"
  window_shown '^Instruction$' && fail "the question came while the hint was up"
  wait_focus "$confirm" || fail "the Confirm dialog did not take the focus"
  xdotool key n
  wait_window_gone '^Confirm$' 5 || fail "No did not close the dialog"
  never_during 1 window_shown '^Instruction$' || fail "the Escape typed during the hint brought the hint back"
  wait_focus "$message" || fail "the keys did not come back to the message after No"

  # A wrong key held meanwhile has its repeats, queued while the hints block,
  # folded into one press: a few more hints, not a minute of them. Holding
  # the key for a second and a half is the behaviour under test.
  xdotool keydown b
  sleep 1.5
  xdotool keyup b
  # One hint follows the next at once: gone means gone for a second.
  wait_window_gone '^Instruction$' 20 1 || fail "the key hints did not go away"
  wait_window '^Key step$' 1 >/dev/null || fail "the message went away with the wrong keys"

  note "key frame: the expected key typed during the hint ends the step when it goes"
  xdotool key e
  wait_window '^Instruction$' 10 >/dev/null || fail "no key hint for a wrong key"
  xdotool key a
  wait_window_gone '^Key step$' 10 || fail "the expected key typed during the hint did not close the message"
  window_shown '^Instruction$' && fail "the message went before the hint"
  never_during 1 window_shown '^Instruction$' || fail "the hint came back after the expected key"

  note "click frame: wrong clicks, the red Click, the right click"
  message=$(wait_window '^Click step$' 30) || fail "no message at the click frame"
  wait_focus "$message" || fail "the message at the click frame did not take the focus"
  red_at_spot() { count_pixels 90 40 427 329 'r > 200 && g < 60 && b < 60'; }
  red_shown() { (($(red_at_spot) > 30)); }
  any_red() { (($(red_at_spot) > 0)); }
  xdotool mousemove --sync 200 650 click 1
  # The flash would start at once; a second is ample to see it.
  never_during 1 any_red || fail "the first wrong click flashed"
  xdotool mousemove 200 650 click 1
  # Three writes half a second apart, the frame repainted in between; the
  # third stays on the frame: red seen without a break for a whole second
  # (two flashes' length) is that last one.
  E2E_STEADY_SINCE=
  wait_until 10 steady 1 red_shown ||
    fail "no red Click at the hit box's corner after the second wrong click ($(red_at_spot) red pixels)"
  wait_window '^Click step$' 1 >/dev/null || fail "the message went away with a wrong click"
  xdotool mousemove 452 344 click 1
  wait_window_gone '^Click step$' 5 || fail "the click on the spot did not close the message"

  note "playback runs to the end"
  player_ends 30 "the player did not end after the last frame"
  launched || fail "the launcher was not started at the end of the video"

  stop_x
done
echo PASS
