#!/usr/bin/env bash
# The real program on a real X server: start prompt, centred frames, the end of
# the video, closing the window, and the launcher on each way out.
# Usage: player_e2e.sh PATH/TO/pladeno PATH/TO/xclose
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
player=$1
xclose=$2

for wm in "" wm; do
  note "window manager: ${wm:-none}"
  start_x 1024 768 "$wm"

  demo=$E2E_TMP/demo$wm/
  make_video "$demo" 320 240 20 red
  marker=$E2E_TMP/launched$wm
  make_launcher "$marker"

  note "the prompt, the first frame centred, playback to the end"
  "$player" "$demo" &
  pid=$!
  prompt=$(wait_window '^Information$') || fail "no start prompt"
  # The first frame is already on the screen under the prompt: red inside the
  # centred 320x240 video at (352, 264), black outside it.
  near 255,0,0 352 264 || fail "frame not at its centred place"
  near 255,0,0 671 503 || fail "frame's bottom right not in place"
  near 0,0,0 351 263 || fail "outside the video not black"
  near 0,0,0 672 504 || fail "outside the video not black"
  sleep 0.3; xdotool key Return
  wait_gone "$pid" 20 || fail "the player did not end after the last frame"
  wait "$pid" || fail "the player exited with an error"
  [[ -f $marker ]] || fail "the launcher was not started at the end of the video"
  rm -f "$marker"

  note "Cancel at the prompt"
  "$player" "$demo" &
  pid=$!
  prompt=$(wait_window '^Information$') || fail "no start prompt"
  sleep 0.3; xdotool key Escape
  wait_gone "$pid" 10 || fail "Cancel did not end the player"
  [[ -f $marker ]] || fail "Cancel did not start the launcher"
  rm -f "$marker"

  note "closing the player window"
  make_video "$demo" 320 240 600 blue
  "$player" "$demo" &
  pid=$!
  prompt=$(wait_window '^Information$') || fail "no start prompt"
  sleep 0.3; xdotool key Return
  sleep 1
  form=$(xdotool search --name '^Form1$' | head -n1)
  "$xclose" "$form"
  wait_gone "$pid" 10 || fail "closing the window did not end the player"
  [[ -f $marker ]] || fail "closing the window did not start the launcher"
  rm -f "$marker"

  note "a missing video reports its error and the player idles"
  "$player" "$E2E_TMP/nowhere/" &
  pid=$!
  box=$(wait_window '^Pladeno$') || fail "no error box for a missing video"
  sleep 0.3; xdotool key Return
  sleep 0.5
  kill -0 "$pid" || fail "the player ended after the error report"
  wait_window '^Information$' 1 && fail "a start prompt after a failed set-up"
  kill "$pid"; wait "$pid" 2>/dev/null || true

  e2e_cleanup_x=("${E2E_PIDS[@]}")
  for p in "${e2e_cleanup_x[@]}"; do kill "$p" 2>/dev/null || true; done
  E2E_PIDS=()
  sleep 0.3
done
echo PASS
