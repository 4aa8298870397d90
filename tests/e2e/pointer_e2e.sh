#!/usr/bin/env bash
# The real pointer replays the frame script: after the last frame it stands on
# the last recorded position shifted by the video's placement; without a frame
# script it is never touched. At the recorded pace the pointer is never
# calibrated nor glided: it only ever stands on a recorded position.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
player=$1

start_x 1024 768
make_launcher "$E2E_TMP/launched"

# play DEMO: runs the demo to its end from the start prompt.
play() {
  start_player "$player" "$1"
  answer '^Information$' Return 30
  player_ends 60 "the player did not end"
  launched || fail "the launcher was not started"
}

note "with a frame script"
demo=$E2E_TMP/scripted/
make_video "$demo" 320 240 12 green
{
  printf 'recorded by hand\r\n'
  for i in $(seq 0 10); do printf 'Mouse X=%04d Y=%04d\r\n' $((10 + i * 8)) $((20 + i * 15)); done
  printf 'Frame 11 without a position KeyCode\r\n'
} >"$demo/1.dat"
xdotool mousemove --sync 5 5
play "$demo"
# Last pointer line: frame 10 at (90, 170); the video is drawn at (352, 264).
expect_pointer 442 434 "pointer not on the last recorded position"

note "without a frame script"
plain=$E2E_TMP/plain/
make_video "$plain" 320 240 5 green
xdotool mousemove --sync 7 9
play "$plain"
# The program has ended: nothing can move the pointer any more.
pointer_at 7 9 || fail "pointer moved without a frame script: $(xdotool getmouselocation)"

note "at the recorded pace"
paced=$E2E_TMP/paced/
mkdir -p "$paced"
ffmpeg -v error -y -f lavfi -i "color=c=green:s=320x240:r=30" -frames:v 90 -c:v zmbv -pix_fmt bgr0 "$paced/1.avi"
for i in $(seq 0 89); do printf 'Mouse X=%04d Y=%04d\r\n' $((10 + i * 6)) $((20 + i * 2)); done >"$paced/1.dat"
xdotool mousemove --sync 5 5
samples=$E2E_TMP/samples
: >"$samples"
start_player "$player" --pace recorded "$paced"
answer '^Information$' Return 30
while ! e2e_pid_gone; do
  xdotool getmouselocation >>"$samples" 2>/dev/null || true
done
player_ends 60 "the player did not end at the recorded pace"
# Frame 89 at (544, 198), the video drawn at (352, 264).
expect_pointer 896 462 "pointer not on the last recorded position at the recorded pace"
while read -r line; do
  [[ $line =~ ^x:([0-9]+)\ y:([0-9]+) ]] || continue
  x=${BASH_REMATCH[1]} y=${BASH_REMATCH[2]}
  ((x == 5 && y == 5)) && continue
  i=$(((x - 362) / 6))
  ((x == 362 + 6 * i && y == 284 + 2 * i && i >= 0 && i < 90)) ||
    fail "the pointer stood at ($x, $y), between recorded positions"
done <"$samples"
(($(grep -c . "$samples") > 3)) || fail "too few pointer samples: $(grep -c . "$samples")"
echo PASS
