#!/usr/bin/env bash
# The real program on a real X server with an interactive key frame and an
# interactive click frame: wrong keys bring the key hint, the right key goes
# on; wrong clicks flash "Click" in red at the spot, the right click goes on;
# the demonstration then plays to its end and starts the launcher.
# Usage: interaction_e2e.sh PATH/TO/pladeno PATH/TO/xclose
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
player=$1

# count_pixels W H X Y AWK-CONDITION: how many screen pixels of the rectangle
# satisfy the condition on r, g and b.
count_pixels() {
  import -silent -window root -crop "$1x$2+$3+$4" -depth 8 txt:- 2>/dev/null |
    sed -n '2,$p' | sed -E 's/^[^(]*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/' |
    awk "{ r=\$1; g=\$2; b=\$3; if ($5) n++ } END { print n+0 }"
}

# wait_no_window REGEX [SECONDS [STEADY_MS]]: waits until no visible window has
# that title, for STEADY_MS on end: a window closed and at once shown again is
# unmapped for a moment in between.
wait_no_window() {
  local re=$1 limit=${2:-15} steady_us=$((${3:-0} * 1000))
  local end=$((SECONDS + limit)) gone_since=
  while ((SECONDS < end)); do
    if xdotool search --onlyvisible --name "$re" >/dev/null 2>&1; then
      gone_since=
    else
      [[ -n $gone_since ]] || gone_since=${EPOCHREALTIME/[.,]/}
      ((${EPOCHREALTIME/[.,]/} - gone_since >= steady_us)) && return 0
    fi
    sleep 0.1
  done
  return 1
}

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
  # PLADENO_E2E_ONLY= (none) or PLADENO_E2E_ONLY=wm runs one of the two rounds.
  [[ -n ${PLADENO_E2E_ONLY+set} && $wm != "$PLADENO_E2E_ONLY" ]] && continue
  note "window manager: ${wm:-none}"
  rm -f "$E2E_TMP/displayfd"  # start_x's fifo, left by the previous round
  start_x 1024 768 "$wm"

  # A grey 320x240 video of 12 frames, drawn at (352, 264). Frame 3 expects the
  # key A; frame 6 the click on (100, 80) of the video, screen (452, 344).
  # Frame 1 moves the pointer, which handles the messages queued meanwhile
  # (the release of the key that answered the prompt) outside interactive mode.
  demo=$E2E_TMP/demo$wm/
  make_video "$demo" 320 240 12 gray
  printf 'keyboard KeyCode\r\nMouse X=0010 Y=0010\r\nkeyboard KeyCode\r\nKeyCode=65\r\nkeyboard KeyCode\r\nkeyboard KeyCode\r\nMouse X=0100 Y=0080\r\n' >"$demo/1.dat"
  write_annotation "$demo/3.rtf" "Key step" "Type the letter A."
  write_annotation "$demo/6.rtf" "Click step" "Click the spot."
  marker=$E2E_TMP/launched$wm
  make_launcher "$marker"

  xdotool mousemove 0 0
  "$player" "$demo" &
  pid=$!
  E2E_PIDS+=("$pid")
  prompt=$(wait_window '^Information$' 30) || fail "no start prompt"
  # Typed to the focused window, as the viewer types: the prompt takes the focus.
  xdotool windowactivate --sync "$prompt" 2>/dev/null || true
  xdotool key Return

  note "key frame: the message waits for the key"
  wait_window '^Key step$' 30 >/dev/null || fail "no message at the key frame"
  sleep 0.5
  # A key that types a character counts on its press and on its release.
  xdotool key b
  sleep 0.5
  wait_window '^Instruction$' 1 >/dev/null && fail "the key hint came after one wrong key"
  xdotool key c
  hint=$(wait_window '^Instruction$' 3) || fail "no key hint at the second wrong key"
  # The notebook is centred on the screen; the label box on its screen,
  # (104, 32) to (224, 80), holds the dark text of Press "A".
  hint_geometry=$(xdotool getwindowgeometry "$hint")
  [[ $hint_geometry == *"Position: 347,281"* && $hint_geometry == *"Geometry: 329x205"* ]] ||
    fail "key hint not the centred notebook: $hint_geometry"
  # The window manager maps the window before the program can paint it (it
  # paints once exposed), so the text comes a moment after the window; it must
  # come well within the hint's 3 s wait, which handles no messages.
  painted_by=$((${EPOCHREALTIME/[.,]/} + 1000000))
  while text=$(count_pixels 121 49 451 313 'r < 80 && g < 80 && b < 80'); ((text <= 40)); do
    ((${EPOCHREALTIME/[.,]/} < painted_by)) || break
    sleep 0.1
  done
  ((text > 40)) || fail "no hint text in the label box ($text dark pixels)"
  # Each hint stays 3 s, and the release queued behind the press shows it
  # once more. A wrong key held meanwhile has its repeats, queued while the
  # hints block, folded into one press: a few more hints, not a minute of them.
  xdotool keydown b
  sleep 1.5
  xdotool keyup b
  # One hint follows the next at once: gone means gone for a second.
  wait_no_window '^Instruction$' 20 1000 || fail "the key hints did not go away"
  wait_window '^Key step$' 1 >/dev/null || fail "the message went away with the wrong keys"
  xdotool key a
  wait_no_window '^Key step$' 5 || fail "the expected key did not close the message"

  note "click frame: wrong clicks, the red Click, the right click"
  wait_window '^Click step$' 30 >/dev/null || fail "no message at the click frame"
  sleep 0.5
  red_at_spot() { count_pixels 90 40 427 329 'r > 200 && g < 60 && b < 60'; }
  xdotool mousemove 200 650 click 1
  sleep 1
  (($(red_at_spot) == 0)) || fail "the first wrong click flashed"
  xdotool mousemove 200 650 click 1
  # Three writes half a second apart; the third stays on the frame.
  sleep 3
  red=$(red_at_spot)
  ((red > 30)) || fail "no red Click at the hit box's corner after the second wrong click ($red red pixels)"
  wait_window '^Click step$' 1 >/dev/null || fail "the message went away with a wrong click"
  xdotool mousemove 452 344 click 1
  wait_no_window '^Click step$' 5 || fail "the click on the spot did not close the message"

  note "playback runs to the end"
  wait_gone "$pid" 30 || fail "the player did not end after the last frame"
  wait "$pid" || fail "the player exited with an error"
  [[ -f $marker ]] || fail "the launcher was not started at the end of the video"

  for p in "${E2E_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  E2E_PIDS=()
  sleep 0.3
done
echo PASS
