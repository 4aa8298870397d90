#!/usr/bin/env bash
# The real program on a real X server: start prompt, centred frames, the end of
# the video, closing the window, and the launcher on each way out.
# Usage: player_e2e.sh PATH/TO/pladeno PATH/TO/xclose
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
player=$1
xclose=$2

for wm in "" wm; do
  start_round "$wm" || continue

  demo=$E2E_TMP/demo$wm/
  make_video "$demo" 320 240 20 red
  make_launcher "$E2E_TMP/launched$wm"

  note "the prompt, the first frame centred, playback to the end"
  start_player "$player" "$demo"
  wait_window '^Information$' >/dev/null || fail "no start prompt"
  # The first frame is already on the screen under the prompt: red inside the
  # centred 320x240 video at (352, 264), black outside it.
  near 255,0,0 352 264 || fail "frame not at its centred place"
  near 255,0,0 671 503 || fail "frame's bottom right not in place"
  near 0,0,0 351 263 || fail "outside the video not black"
  near 0,0,0 672 504 || fail "outside the video not black"
  answer '^Information$' Return
  player_ends 20 "the player did not end after the last frame"
  launched || fail "the launcher was not started at the end of the video"

  note "Cancel at the prompt"
  start_player "$player" "$demo"
  answer '^Information$' Escape
  player_ends 10 "Cancel did not end the player"
  launched || fail "Cancel did not start the launcher"

  note "closing the player window"
  make_video "$demo" 320 240 600 blue
  start_player "$player" "$demo"
  answer '^Information$' Return
  wait_window_gone '^Information$' 10 || fail "the start prompt stayed after Return"
  form=$(wait_window '^Form1$') || fail "no player window"
  "$xclose" "$form"
  player_ends 10 "closing the window did not end the player"
  launched || fail "closing the window did not start the launcher"

  note "a missing video reports its error and the player idles"
  start_player "$player" "$E2E_TMP/nowhere/"
  idles_after_error
  kill "$pid"; wait "$pid" 2>/dev/null || true

  stop_x
done
echo PASS
