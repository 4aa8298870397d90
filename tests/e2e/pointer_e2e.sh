#!/usr/bin/env bash
# The real pointer replays the frame script: after the last frame it stands on
# the last recorded position shifted by the video's placement; without a frame
# script it is never touched.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
player=$1

start_x 1024 768
marker=$E2E_TMP/launched
make_launcher "$marker"

# play DEMO: runs the demo to its end from the start prompt.
play() {
  "$player" "$1" &
  local pid=$!
  wait_window '^Information$' 30 >/dev/null || fail "no start prompt"
  sleep 0.3
  xdotool key Return
  wait_gone "$pid" 60 || fail "the player did not end"
  [[ -f $marker ]] || fail "the launcher was not started"
  rm -f "$marker"
}

note "with a frame script"
demo=$E2E_TMP/scripted/
make_video "$demo" 320 240 12 green
{
  printf 'recorded by hand\r\n'
  for i in $(seq 0 10); do printf 'Mouse X=%04d Y=%04d\r\n' $((10 + i * 8)) $((20 + i * 15)); done
  printf 'Frame 11 without a position KeyCode\r\n'
} >"$demo/1.dat"
xdotool mousemove 5 5
play "$demo"
# Last pointer line: frame 10 at (90, 170); the video is drawn at (352, 264).
[[ $(xdotool getmouselocation --shell | head -2 | tr '\n' ' ') == "X=442 Y=434 " ]] ||
  fail "pointer not on the last recorded position: $(xdotool getmouselocation)"

note "without a frame script"
plain=$E2E_TMP/plain/
make_video "$plain" 320 240 5 green
xdotool mousemove 7 9
play "$plain"
[[ $(xdotool getmouselocation --shell | head -2 | tr '\n' ' ') == "X=7 Y=9 " ]] ||
  fail "pointer moved without a frame script: $(xdotool getmouselocation)"
echo PASS
