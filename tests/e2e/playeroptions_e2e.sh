#!/usr/bin/env bash
# The player's options on a real X server: --fit shows a video larger than
# the screen scaled down to fit it, with the message, the pointer and the
# click spot scaled with it; --start-frame N plays from frame N with what the
# annotations before it set, and refuses a frame the video does not have.
# Usage: playeroptions_e2e.sh PATH/TO/pladeno [PATH/TO/xclose]
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
player=$1

crlf() { printf '%s\r\n' "$@"; }
rtf() { printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 %s\\par}\r\n' "$1"; }
# inside ID: "x y width height" of the window itself on the screen.
inside() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
}

for wm in "" wm; do
  start_round "$wm" || continue
  make_launcher "$E2E_TMP/launched$wm"

  note "--fit: a 1600x900 video on the 1024x768 screen"
  # Scaled by 0.64 to 1024x576 at (0, 96). Frame 1 moves the pointer to the
  # video's (1000, 500); frame 3 is an interactive click on the video's
  # (800, 400) with its message at the video's (100, 100).
  big=$E2E_TMP/big$wm/
  make_video "$big" 1600 900 6 red
  crlf 'keyboard KeyCode' 'Mouse X=1000 Y=0500' 'keyboard KeyCode' 'Mouse X=0800 Y=0400' >"${big}1.dat"
  { rtf "Click the spot."; crlf EDCOLOR clWhite EDTITLE "Fitted" TOP 100 LEFT 100 HEIGHT 120 WIDTH 240 '' '' '' '' IM ''; } >"${big}3.rtf"
  xdotool mousemove --sync 0 0
  start_player "$player" --fit "$big"
  wait_window '^Information$' >/dev/null || fail "no start prompt"
  near 0,0,0 500 40 || fail "black above the fitted video"
  near 255,0,0 500 100 || fail "the fitted video's top not at y 96"
  near 255,0,0 1020 668 || fail "the fitted video's bottom right not in place"
  near 0,0,0 500 700 || fail "black below the fitted video"
  answer '^Information$' Return
  info=$(wait_window '^Fitted$' 30) || fail "no message at the click frame"
  # The pointer went to the scaled (640, 416) at the end of frame 1.
  pointer_at 640 416 || fail "the pointer is not at the scaled place: $(xdotool getmouselocation)"
  # The message at the scaled (64, 160), keeping its 240x120 size.
  fitted_place() { [[ $(inside "$info") == "64 160 240 120" ]]; }
  wait_until 5 fitted_place || fail "the message lies at $(inside "$info"), expected 64 160 240 120"
  # The spot at the scaled (512, 352): the recorded place itself is a miss.
  xdotool mousemove --sync 800 400 click 1
  never_during 1 wait_window_gone '^Fitted$' 0 || fail "a click on the unscaled spot was taken"
  xdotool mousemove --sync 512 352 click 1
  wait_window_gone '^Fitted$' 5 || fail "a click on the scaled spot did not close the message"
  player_ends 20 "the player did not end after the last frame"
  launched || fail "the launcher was not started at the end of the video"

  note "--start-frame: frames before it are not shown, what they set stays"
  demo=$E2E_TMP/demo$wm/
  make_video "$demo" 320 240 10 gray
  { rtf "Frame one."; crlf EDCOLOR clWhite EDTITLE "From frame one" TOP 10 LEFT 20 HEIGHT 100 WIDTH 200; } >"${demo}1.rtf"
  { rtf "Frame six."; crlf '' '' '' '' '' '' '' '' '' ''; } >"${demo}6.rtf"
  start_player "$player" --start-frame 4 "$demo"
  answer '^Information$' Return
  info=$(wait_window '^From frame one$' 30) || fail "frame 6 did not keep the caption frame 1 set"
  # Frame 1's place (the video's (20, 10), the video at (352, 264)) and size.
  carried_place() { [[ $(inside "$info") == "372 274 200 100" ]]; }
  wait_until 5 carried_place || fail "frame 6's message lies at $(inside "$info"), expected 372 274 200 100"
  space_closes '^From frame one$' "$info"
  never_during 1 window_shown '^From frame one$' || fail "frame 1's message was shown too"
  player_ends 20 "the player did not end after the last frame"
  launched || fail "the launcher was not started at the end of the video"

  note "--start-frame beyond the last frame is wrong usage"
  rc=0
  "$player" --start-frame 10 "$demo" >"$E2E_TMP/out" 2>"$E2E_TMP/err" || rc=$?
  ((rc == 2)) || fail "exit status $rc for a start frame beyond the video, expected 2"
  grep -q "frame 10 is beyond the last frame of the video (9)" "$E2E_TMP/err" ||
    fail "no usage message: $(cat "$E2E_TMP/err")"
  window_shown '^Information$' && fail "a start prompt for a wrong start frame"

  stop_x
done
echo PASS
