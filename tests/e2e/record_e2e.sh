#!/usr/bin/env bash
# pladeno-record end to end: xcalc recorded while xdotool moves, clicks and
# types; the folder's frame count, rate, positions, keys and step files are
# checked, and its last frame against a screenshot; then pladeno plays it
# through its steps and leaves the pointer on the last recorded position.
# --window, --from and SIGTERM midway are checked on recordings of their own.
# Usage: record_e2e.sh PLADENO XCLOSE (pladeno-record is found beside pladeno)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

player=$1
recorder=$(dirname "$player")/pladeno-record
out=$E2E_TMP/demo

"$recorder" --help | grep -q '^Usage: pladeno-record' || fail "--help"
rc=0; "$recorder" --fps 0 x 2>/dev/null || rc=$?
((rc == 2)) || fail "wrong usage exits with $rc, not 2"

start_x 1024 768
xcalc >/dev/null 2>&1 &
E2E_PIDS+=($!)
wait_until 10 xdotool search --onlyvisible --class XCalc >/dev/null || fail "xcalc did not start"
xdotool mousemove 10 10

"$recorder" --duration 4 --fps 10 --steps --quiet "$out" &
rec=$!
E2E_PIDS+=("$rec")
script_has() { [[ -f $out/1.dat ]] && (( $(wc -l <"$out/1.dat") >= $1 )); }
wait_until 10 script_has 2 || fail "the recorder wrote no frame"

# Each position is held for several frames, so that every one of them shows
# in the script however the frames fall.
xdotool mousemove 200 150; sleep 0.5
xdotool mousemove 60 90; sleep 0.5
xdotool click 1; sleep 0.4
xdotool type ab; sleep 0.4
xdotool mousemove 300 250

rec_done() { ! kill -0 "$rec" 2>/dev/null; }
wait_until 15 rec_done || fail "the recorder did not stop after --duration"
wait "$rec" || fail "the recorder failed"

# Frame count: 4 s at 10 fps, in the index, the header and the script alike.
lines=$(grep -c . "$out/1.dat")
((lines == 40)) || fail "frame script has $lines lines, not 40"
grep -qv $'\r$' "$out/1.dat" && fail "a line without CR LF"
read -r rate frames <<<"$(ffprobe -v error -select_streams v:0 -count_frames \
  -show_entries stream=r_frame_rate,nb_read_frames -of csv=p=0 "$out/1.avi" | tr ',' ' ')"
[[ $rate == 10/1 ]] || fail "frame rate $rate"
((frames == 40)) || fail "video has $frames frames, not 40"

# Positions: the held ones appear in order, each exactly.
held=$(sed -E 's/^Mouse X=([0-9-]+) Y=([0-9-]+).*/\1 \2/' "$out/1.dat" | uniq -c | awk '$1 >= 2 { print $2+0, $3+0 }' | tr '\n' ';')
[[ $held == "10 10;200 150;60 90;300 250;" ]] || fail "held positions: $held"
# The click and the keys, each on its own frame.
grep -c 'KeyCode=65' "$out/1.dat" | grep -qx 1 || fail "key a not recorded once"
grep -c 'KeyCode=66' "$out/1.dat" | grep -qx 1 || fail "key b not recorded once"
click_frame=$(ls "$out" | grep -E '^[0-9]+\.rtf$' | sort -n | head -1)
[[ -n $click_frame ]] || fail "no step files"
n=${click_frame%.rtf}
sed -n "$((n + 1))p" "$out/1.dat" | grep -q '^Mouse X=0060 Y=0090' || fail "click frame $n is not at the click"
(( $(ls "$out" | grep -cE '^[0-9]+\.rtf$') == 3 )) || fail "expected 3 step files: $(ls "$out")"

# The last frame is the screen as it is now, pixel for pixel: lossless, the
# whole area, no pointer drawn.
import -window root "$E2E_TMP/screen.png"
ffmpeg -v error -i "$out/1.avi" -vf 'select=eq(n\,39)' -vsync 0 -frames:v 1 "$E2E_TMP/frame.png"
differing=$(compare -metric AE "$E2E_TMP/frame.png" "$E2E_TMP/screen.png" null: 2>&1 || true)
[[ $differing == 0 ]] || fail "the last frame differs from the screen in $differing pixels"

# --window: the area of xcalc's window, positions relative to it.
calc=$(xdotool search --onlyvisible --class XCalc | head -1)
# The window's inside: xwininfo places the outer corner of its border,
# which is not recorded.
info=$(xwininfo -id "$calc")
border=$(awk '/Border width:/ { print $NF }' <<<"$info")
X=$(( $(awk '/Absolute upper-left X/ { print $NF }' <<<"$info") + border ))
Y=$(( $(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info") + border ))
WIDTH=$(awk '/^ *Width:/ { print $NF }' <<<"$info")
HEIGHT=$(awk '/^ *Height:/ { print $NF }' <<<"$info")
xdotool mousemove $((X + 5)) $((Y + 7))
"$recorder" --window "$calc" --duration 1 --fps 5 --quiet "$E2E_TMP/window"
size=$(ffprobe -v error -show_entries stream=width,height -of csv=p=0:s=x "$E2E_TMP/window/1.avi")
[[ $size == "${WIDTH}x${HEIGHT}" ]] || fail "--window recorded $size, not xcalc's ${WIDTH}x${HEIGHT}"
grep -q "^Mouse X=0005 Y=0007" "$E2E_TMP/window/1.dat" || fail "--window positions are not relative to the window at $X,$Y: $(head -2 "$E2E_TMP/window/1.dat")"

# --from: another recorder's MP4 becomes 1.avi at its own rate, every frame.
ffmpeg -v error -f lavfi -i testsrc=s=320x240:r=15 -frames:v 30 -pix_fmt yuv420p "$E2E_TMP/other.mp4"
"$recorder" --from "$E2E_TMP/other.mp4" --quiet "$E2E_TMP/imported"
read -r rate frames <<<"$(ffprobe -v error -select_streams v:0 -count_frames \
  -show_entries stream=r_frame_rate,nb_read_frames -of csv=p=0 "$E2E_TMP/imported/1.avi" | tr ',' ' ')"
[[ $rate == 15/1 && $frames == 30 ]] || fail "--from made $frames frames at $rate, not 30 at 15/1"
[[ -e $E2E_TMP/imported/1.dat ]] && fail "--from wrote a frame script"

# Play it: the prompt, then each step answered as its message asks.
make_launcher "$E2E_TMP/launched"
start_player "$player" "$out"
answer '^Information$' Return 20
id=$(wait_window '^Step 1$' 20) || fail "no click step"
xdotool mousemove 60 90 click 1
wait_window_gone '^Step 1$' 10 || fail "the click did not end step 1"
id=$(wait_window '^Step 2$' 20) || fail "no key step for a"
wait_focus "$id" || fail "step 2 has no focus"
xdotool key a
wait_window_gone '^Step 2$' 10 || fail "a did not end step 2"
id=$(wait_window '^Step 3$' 20) || fail "no key step for b"
wait_focus "$id" || fail "step 3 has no focus"
xdotool key b
window_shown '^Pladeno$' && fail "the player showed an error"
player_ends 30 "the player did not finish the recording"
last=$(tail -1 "$out/1.dat" | sed -E 's/^Mouse X=0*([0-9]+) Y=0*([0-9]+).*/\1 \2/')
expect_pointer ${last% *} ${last#* } "the pointer is not on the last recorded position ($last)"

# Stopped by SIGTERM midway: a finished file with as many frames as lines.
out2=$E2E_TMP/term
"$recorder" --quiet "$out2" &
rec=$!
E2E_PIDS+=("$rec")
grow() { [[ -f $out2/1.dat ]] && (( $(wc -l <"$out2/1.dat") >= 5 )); }
wait_until 10 grow || fail "the second recording wrote no frames"
kill -TERM "$rec"
wait "$rec" || fail "SIGTERM did not end the recording cleanly"
frames=$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$out2/1.avi")
lines=$(grep -c . "$out2/1.dat")
((frames == lines)) || fail "after SIGTERM: $frames frames, $lines lines"
echo "PASS"
