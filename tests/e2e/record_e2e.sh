#!/usr/bin/env bash
# pladeno-record end to end: xcalc recorded while xdotool moves, clicks and
# types; the folder's frame count, rate, positions, keys and step files are
# checked, and its last frame against a screenshot; then pladeno plays it
# through its steps and leaves the pointer on the last recorded position.
# --window, --from and SIGTERM midway are checked on recordings of their own,
# and then what keeps an author's takes: a take in a folder that already
# holds one, killed midway, a second recorder at once, SIGHUP, a full disk
# (as root, on a small tmpfs), the X server going away, a folder that cannot
# be made and an area partly off the screen.
# Usage: record_e2e.sh PLADENO XCLOSE (pladeno-record is found beside pladeno)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

player=$1
recorder=$(dirname "$player")/pladeno-record
checker=$(dirname "$player")/pladeno-check
out=$E2E_TMP/demo
# While recording, a take is written here; it is put in place at the end.
unfinished=unfinished-take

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
# lines_in FILE N: FILE has at least N lines.
lines_in() { [[ -f $1 ]] && (( $(wc -l <"$1") >= $2 )); }
script_has() { lines_in "$out/$unfinished/1.dat" "$1"; }
wait_until 10 script_has 2 || fail "the recorder wrote no frame"

# Each position is held for several frames, so that every one of them shows
# in the script however the frames fall.
xdotool mousemove 200 150; sleep 0.4
xdotool mousemove 60 90; sleep 0.4
xdotool click 1; sleep 0.3
# Apart by more than a pause in typing: two steps, not one run of text.
xdotool type a; sleep 1.7
xdotool type b; sleep 0.3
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
wait_until 10 lines_in "$out2/$unfinished/1.dat" 5 || fail "the second recording wrote no frames"
kill -TERM "$rec"
wait "$rec" || fail "SIGTERM did not end the recording cleanly"
frames=$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$out2/1.avi")
lines=$(grep -c . "$out2/1.dat")
((frames == lines)) || fail "after SIGTERM: $frames frames, $lines lines"

# ---- what keeps an author's takes ---------------------------------------------

frames_in() { ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
# same_frames DIR WHAT: the take in DIR has as many video frames as script lines.
same_frames() {
  local frames lines
  frames=$(frames_in "$1/1.avi")
  lines=$(grep -c . "$1/1.dat" || true)
  ((frames == lines)) || fail "$2: $frames frames, $lines script lines"
}
# indexed FILE: the AVI ends with its index, a 16-byte entry per frame.
indexed() {
  local frames
  frames=$(frames_in "$1")
  [[ $(tail -c $((8 + 16 * frames)) "$1" | head -c 4) == idx1 ]]
}
# A take of a few frames in its own folder.
take() { "$recorder" --duration 0.5 --quiet "$@"; }

# A folder that holds a take: refused as it is, nothing touched.
keep=$E2E_TMP/keep
take "$keep" || fail "the first take failed"
cp "$keep/1.avi" "$E2E_TMP/old.avi"; cp "$keep/1.dat" "$E2E_TMP/old.dat"
rc=0; take "$keep" 2>"$E2E_TMP/err" || rc=$?
((rc == 1)) || fail "a second take into a full folder exited with $rc, not 1"
grep -q "already holds a recording (1.avi); give --replace" "$E2E_TMP/err" || fail "no reason for refusing: $(cat "$E2E_TMP/err")"
cmp -s "$keep/1.avi" "$E2E_TMP/old.avi" && cmp -s "$keep/1.dat" "$E2E_TMP/old.dat" || fail "a refused take changed the earlier one"

# --replace killed midway: the earlier take is as it was, the cut-short one
# plays from its own folder, and the next recorder finds it (the lock died
# with the killed recorder).
"$recorder" --replace --quiet "$keep" &
rec=$!
E2E_PIDS+=("$rec")
wait_until 10 lines_in "$keep/$unfinished/1.dat" 3 || fail "the replacing take wrote no frames"
kill -9 "$rec"
wait "$rec" 2>/dev/null || true
cmp -s "$keep/1.avi" "$E2E_TMP/old.avi" && cmp -s "$keep/1.dat" "$E2E_TMP/old.dat" || fail "kill -9 damaged the earlier take"
same_frames "$keep/$unfinished" "a take killed midway"
"$checker" "$keep/$unfinished" >"$E2E_TMP/check" || fail "the killed take does not play: $(cat "$E2E_TMP/check")"
rc=0; take --replace "$keep" 2>"$E2E_TMP/err" || rc=$?
((rc == 1)) || fail "a take over an unfinished one exited with $rc, not 1"
grep -qF "holds a recording that did not finish, in $keep/$unfinished (pladeno $keep/$unfinished plays it)" "$E2E_TMP/err" ||
  fail "the unfinished take was not reported: $(cat "$E2E_TMP/err")"
[[ -s $keep/$unfinished/1.avi ]] || fail "the unfinished take was touched"

# Once it is moved away, --replace keeps the earlier take as .bak.
mv "$keep/$unfinished" "$E2E_TMP/cut-short"
take --replace "$keep" || fail "--replace failed"
cmp -s "$keep/1.avi.bak" "$E2E_TMP/old.avi" && cmp -s "$keep/1.dat.bak" "$E2E_TMP/old.dat" || fail "--replace kept no backup"
[[ -e $keep/$unfinished ]] && fail "the finished take left $unfinished behind"
same_frames "$keep" "a replacing take"

# Two recorders into one folder: the second says so and leaves the first alone.
both=$E2E_TMP/both
"$recorder" --quiet "$both" &
rec=$!
E2E_PIDS+=("$rec")
wait_until 10 lines_in "$both/$unfinished/1.dat" 2 || fail "the first of two recorders wrote no frames"
rc=0; take --replace "$both" 2>"$E2E_TMP/err" || rc=$?
((rc == 1)) || fail "a second recorder into one folder exited with $rc, not 1"
grep -qF "$both is being recorded into by another pladeno-record" "$E2E_TMP/err" || fail "the second recorder said: $(cat "$E2E_TMP/err")"

# SIGHUP (the terminal closed) finishes the file as SIGTERM does.
kill -HUP "$rec"
rc=0; wait "$rec" || rc=$?
((rc == 0)) || fail "SIGHUP ended the recorder with status $rc"
same_frames "$both" "after SIGHUP"
indexed "$both/1.avi" || fail "after SIGHUP the AVI has no index"

# A full disk: the write that failed is named, the video and the script
# keep the same frames, and the earlier take stays.
if (( $(id -u) != 0 )); then
  echo "SKIP full disk: mounting a small tmpfs needs root"
else
  full=$E2E_TMP/full
  mkdir "$full"
  if ! mount -t tmpfs -o size=512k tmpfs "$full" 2>"$E2E_TMP/err"; then
    echo "SKIP full disk: cannot mount a tmpfs: $(cat "$E2E_TMP/err")"
  else
    trap 'umount "$full" 2>/dev/null || true; e2e_cleanup' EXIT
    echo "earlier video" >"$full/1.avi"; echo "earlier script" >"$full/1.dat"
    # Uncompressed 160x120 frames, 57,600 bytes each: the disk is full within
    # a second.
    rc=0; "$recorder" --codec rawvideo --area 160x120+0+0 --duration 20 --replace --quiet "$full" 2>"$E2E_TMP/err" || rc=$?
    ((rc == 1)) || fail "a full disk ended the recorder with status $rc, not 1"
    grep -qF "Cannot write $full/$unfinished/1." "$E2E_TMP/err" && grep -q 'No space left on device' "$E2E_TMP/err" ||
      fail "a full disk was reported as: $(cat "$E2E_TMP/err")"
    [[ $(cat "$full/1.avi") == "earlier video" && $(cat "$full/1.dat") == "earlier script" ]] ||
      fail "a full disk damaged the earlier take"
    same_frames "$full/$unfinished" "on a full disk"
    umount "$full"
  fi
fi

# A folder that cannot be made: the reason.
touch "$E2E_TMP/plain"
rc=0; take "$E2E_TMP/plain/demo" 2>"$E2E_TMP/err" || rc=$?
((rc == 1)) || fail "an impossible folder exited with $rc"
grep -qxF "pladeno-record: Cannot make the folder $E2E_TMP/plain/demo: Not a directory" "$E2E_TMP/err" ||
  fail "an impossible folder was reported as: $(cat "$E2E_TMP/err")"

# An area partly off the screen: said, and the part on it recorded.
take --area 2000x100+24+0 "$E2E_TMP/cut" 2>"$E2E_TMP/err" || fail "a cut area failed: $(cat "$E2E_TMP/err")"
grep -qF 'warning: --area 2000x100+24+0 reaches outside the 1024x768 screen; it was cut to 1000x100+24+0' "$E2E_TMP/err" ||
  fail "the cut was not said: $(cat "$E2E_TMP/err")"
size=$(ffprobe -v error -show_entries stream=width,height -of csv=p=0:s=x "$E2E_TMP/cut/1.avi")
[[ $size == 1000x100 ]] || fail "the cut area recorded $size"

# The X server going away: said in plain words, and what was recorded until
# then is finished and put in place.
fifo=$E2E_TMP/displayfd.gone
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 320x240x24 -nolisten tcp -noreset 3>"$fifo" &
xserver=$!
E2E_PIDS+=("$xserver")
read -r n <"$fifo"
gone=$E2E_TMP/gone
DISPLAY=:$n "$recorder" --quiet "$gone" 2>"$E2E_TMP/err" &
rec=$!
E2E_PIDS+=("$rec")
wait_until 10 lines_in "$gone/$unfinished/1.dat" 3 || fail "no frames on the second X server"
kill "$xserver"
rc=0; wait "$rec" || rc=$?
((rc == 1)) || fail "a lost X server ended the recorder with status $rc, not 1"
grep -qxF "pladeno-record: The X server :$n went away (it ended or crashed); what was recorded until then is in $gone" "$E2E_TMP/err" ||
  fail "a lost X server was reported as: $(cat "$E2E_TMP/err")"
same_frames "$gone" "after the X server went away"
indexed "$gone/1.avi" || fail "after the X server went away the AVI has no index"
echo "PASS"
