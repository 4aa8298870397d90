#!/usr/bin/env bash
# Damaged and hostile demo folders in the real program on a real X server.
# Each folder is made here from a good one: broken videos, frame scripts and
# annotation files, pictures that are no pictures, names that climb out of
# the program's folder. For every case the program reports the failure in its
# error box or plays to the end, still answers Escape, never dies of a signal
# and never hangs. A few runs go under strace: the program opens no file for
# writing and reads nothing outside the demo folder, its own folder and the
# system's.
# Usage: damaged_e2e.sh PATH/TO/pladeno PATH/TO/xclose
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
player=$1
xclose=$2

start_x 1024 768
# A home of its own, so that the caches the toolkit may write are known.
export HOME=$E2E_TMP/home
export XDG_CACHE_HOME=$HOME/.cache
export XDG_CONFIG_HOME=$HOME/.config
mkdir -p "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"
e2e_session_bus

# Pictures are looked for beside the program: it runs from a copy whose
# folder holds this test's pictures only.
app=$E2E_TMP/app/
mkdir -p "$app"
cp "$player" "${app}pladeno"
# The checker runs from the same folder, so that it looks for pictures where
# the player does.
cp "$(dirname "$player")/pladeno-check" "${app}pladeno-check"
marker=$E2E_TMP/launched
make_launcher "$marker"

# crlf TEXT...: lines as the authoring tool writes them, CR LF after each.
crlf() { printf '%s\r\n' "$@"; }

# A good folder: 6 frames at 10 fps.
good=$E2E_TMP/good/
make_video "$good" 160 120 6 green
# A longer video whose frames are worth damaging.
long=$E2E_TMP/long/
mkdir -p "$long"
ffmpeg -v error -y -f lavfi -i "testsrc=s=160x120:r=10" -frames:v 20 -c:v zmbv -pix_fmt bgr0 -g 5 "${long}1.avi"

# folder NAME: a fresh demo folder with the good video in it.
folder() {
  local dir=$E2E_TMP/case-$1/
  mkdir -p "$dir"
  cp "${good}1.avi" "$dir"
  echo "$dir"
}

case_name=
pid=
# start DEMO [TRACE]: the program on DEMO, under strace writing TRACE when given.
start() {
  rm -f "$marker"
  E2E_LABEL="$case_name: "
  if [[ -n ${2:-} ]]; then
    # LeakSanitizer cannot stop a traced process to look for leaks; in a
    # sanitizer build the untraced runs look for them.
    ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
      start_player strace -f -qq -e trace=openat,open,creat -o "$2" "${app}pladeno" "$1" 2>>"$E2E_TMP/stderr"
  else
    start_player "${app}pladeno" "$1" 2>>"$E2E_TMP/stderr"
  fi
  note "$case_name"
}

# checks DEMO MESSAGE [FRAME]: pladeno-check on the folder the player just
# failed on exits with 1 and its first error is the player's message, at the
# frame playback stopped at (none: the set-up failed).
checks() {
  local out rc=0
  out=$(timeout 60 "${app}pladeno-check" --json "$1" 2>>"$E2E_TMP/stderr") || rc=$?
  ((rc == 1)) || fail "$case_name: pladeno-check exited with $rc, not 1"
  python3 - "$out" "$2" "${3:-}" <<'EOF' || fail "$case_name: pladeno-check disagrees with the player"
import json, sys
report, message, frame = json.loads(sys.argv[1]), sys.argv[2], sys.argv[3]
errors = [p for p in report["problems"] if p["severity"] == "error"]
if not errors:
    sys.exit("no error reported")
first = errors[0]
want = int(frame) if frame else None
if first["message"] != message or first["frame"] != want or report["stopFrame"] != want:
    sys.exit("first error %r at frame %r (stops at %r), the player: %r at frame %r"
             % (first["message"], first["frame"], report["stopFrame"], message, want))
EOF
}

# ended [STATUS]: the program ends within bounds, of itself and not by a
# signal, with STATUS (default 0; 1 after an error box).
ended() { player_ends 15 "$case_name: the program hangs" "${1:-0}"; }

# focus_key REGEX KEY: KEY typed into the visible window whose title matches,
# given the focus first (the player window does not always have it).
focus_key() {
  local id
  id=$(xdotool search --onlyvisible --name "$1" | head -n1) || true
  [[ -n $id ]] || fail "$case_name: no window '$1' for the key $2"
  type_to "$id" "$2"
}

# escape_quits: Escape on the player window asks "Confirm", Return answers
# "&Yes", and the program ends, starting the launcher.
escape_quits() {
  focus_key '^Form1$' Escape
  answer '^Confirm$' Return 5 "$case_name: Escape did not ask to quit"
  ended 1
  launched || fail "$case_name: quitting did not start the launcher"
}

# setup_failed: the video set-up failed, so the player idles without a start
# prompt; Escape then leaves without asking, as closing its window does.
# The black window says how to leave it.
setup_failed() {
  idles_after_error
  notice() { (($(count_pixels 400 80 312 344 'r > 200 && g > 200 && b > 200') > 20)); }
  wait_until 5 notice || fail "$case_name: no word on the black window of how to leave it"
  focus_key '^Form1$' Escape
  ended 1
  launched || fail "$case_name: Escape after the failed set-up did not start the launcher"
  window_shown '^Confirm$' && fail "$case_name: Escape asked before leaving"
  return 0
}

# prompt_ok: the start prompt is there; Return answers "OK".
prompt_ok() { answer '^Information$' Return 15 "$case_name: no start prompt"; }

# loop_failed: playback stopped on an error; the box, then Escape quits.
loop_failed() {
  dismiss_error_box
  escape_quits
}

# plays_to_end: playback runs out and starts the launcher.
plays_to_end() {
  ended
  launched || fail "$case_name: the launcher was not started at the end"
}

# annotation TITLE: the information window titled TITLE comes; Space closes it.
annotation() {
  local re="^$1( — Pladeno)?\$" id
  id=$(wait_window "$re" 15) || fail "$case_name: no information window '$1'"
  space_closes "$re" "$id"
}

# either: a damaged video may still play, or fail at the set-up or during
# playback; whichever it does, it must do it soundly. Prints what happened
# and leaves it in $outcome (played, set-up, playback).
outcome=
either() {
  outcome=
  local prompted=
  # Something to answer: the program's end, its error box, its first prompt.
  next_event() {
    ! kill -0 "$pid" 2>/dev/null || window_shown '^Pladeno$' ||
      { [[ -z $prompted ]] && window_shown '^Information$'; }
  }
  while wait_until 30 next_event; do
    if ! kill -0 "$pid" 2>/dev/null; then
      [[ -n $prompted ]] || fail "$case_name: the program ended without prompt or error box"
      plays_to_end
      echo "--- played"
      outcome=played
      return
    elif window_shown '^Pladeno$'; then
      if [[ -n $prompted ]]; then
        loop_failed
        echo "--- failed during playback"
        outcome=playback
      else
        setup_failed
        echo "--- failed at the set-up"
        outcome=set-up
      fi
      return
    fi
    prompt_ok
    prompted=1
  done
  kill -9 "$pid" 2>/dev/null || true
  fail "$case_name: the program hangs"
}

# agrees DEMO: pladeno-check says what the player just did with the damaged
# video of DEMO ($outcome): no error when it played to the end, an error
# before playback when its set-up failed, an error at a frame of the loop
# ("Failed to decompress AVI frame") when playback stopped.
agrees() {
  local out rc=0
  out=$(timeout 60 "${app}pladeno-check" --json "$1" 2>>"$E2E_TMP/stderr") || rc=$?
  python3 - "$out" "$rc" "$outcome" <<'EOF' || fail "$case_name: pladeno-check disagrees with the player ($outcome)"
import json, sys
report, rc, outcome = json.loads(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
errors = [p for p in report["problems"] if p["severity"] == "error"]
first = errors[0] if errors else None
if outcome == "played":
    ok = rc == 0 and not errors
elif outcome == "set-up":
    ok = rc == 1 and first["frame"] is None and report["stopFrame"] is None
else:
    ok = (rc == 1 and first["frame"] is not None and first["frame"] == report["stopFrame"]
          and first["message"] == "Failed to decompress AVI frame")
if not ok:
    sys.exit("the checker: exit %d, %r" % (rc, first))
EOF
}

# Annotation blocks: every parameter given, then a picture line.
block() {
  local title=$1 colour=$2 name=$3 arrow=$4 picture=$5
  crlf EDCOLOR "$colour" EDTITLE "$title" TOP 10 LEFT 10 HEIGHT 120 WIDTH 200 \
    GraphicName "$name" GraphicLeft 20 GraphicTop 20 GraphicColor "$arrow" "$picture" 500 500 32 32 ""
}
rtf() { printf '{\\rtf1\\ansi %s\\par}\r\n' "$1"; }

# File-system checks over a strace log. Writing is allowed to the terminal and
# process files (/dev, /proc), the toolkit's runtime folder and caches
# ($XDG_RUNTIME_DIR, this test's $HOME/.cache), and the marker that the
# launcher stand-in leaves. Reading is allowed in the demo folder, the
# program's folder, the system's libraries, data and settings (/usr, /lib*,
# /etc/fonts, the loader's /etc/ld.so.*, /etc/localtime, the machine id that
# the toolkit's D-Bus client reads, the settings GnuTLS reads when FFmpeg's
# libraries load it, where a machine has them), /proc, /sys, /dev, the
# fontconfig caches,
# the toolkit's folders and the launcher stand-in (and, in a sanitizer build,
# the sanitizer's suppression file); everything else, and /etc/passwd above
# all, is a failure.
check_files() {
  local log=$1 demo=$2
  [[ -s $log ]] || fail "$case_name: no strace log"
  python3 - "$log" "$demo" "$app" "$XDG_RUNTIME_DIR" "$HOME" "$marker" "$PLADENO_LAUNCHER" <<'EOF' || fail "$case_name: files opened out of bounds (see above)"
import os, re, sys
log, demo, app, runtime, home, marker, launcher = sys.argv[1:]
demo = os.path.realpath(demo); app = os.path.realpath(app)
write_ok = ["/dev/", "/proc/", runtime + "/", home + "/.cache/", marker]
read_ok = [demo + "/", app + "/", "/usr/", "/lib/", "/lib64/", "/etc/fonts/",
           "/etc/ld.so.", "/etc/localtime", "/etc/gnutls/", "/proc/", "/sys/", "/dev/",
           "/var/cache/fontconfig/", "/etc/machine-id", "/var/lib/dbus/machine-id",
           runtime + "/", home + "/", launcher, marker]
read_ok += re.findall(r'suppressions=([^:]+)', os.environ.get("LSAN_OPTIONS", ""))
call = re.compile(r'^(\d+)\s+(openat|open|creat)\((?:AT_FDCWD, |\d+<[^>]*>, |\d+, )?"((?:[^"\\]|\\.)*)"(?:, ([A-Z_|]+))?.*\)\s+=\s+(-?\d+)')
bad = []
cwd = {}
for line in open(log, errors="replace"):
    m = call.match(line)
    if not m:
        continue
    pid, fn, path, flags, result = m.groups()
    flags = flags or ""
    full = os.path.normpath(path if path.startswith("/") else os.path.join(demo, path))
    writing = fn == "creat" or any(f in flags.split("|") for f in ("O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC"))
    if "passwd" in full and full.startswith("/etc"):
        bad.append("touches " + full + ": " + line.strip())
    elif writing and not any(full == p.rstrip("/") or full.startswith(p) for p in write_ok):
        bad.append("writes: " + line.strip())
    elif not writing and int(result) >= 0 and not any(full == p.rstrip("/") or full.startswith(p) for p in read_ok):
        bad.append("reads: " + line.strip())
for b in bad:
    print(b, file=sys.stderr)
sys.exit(1 if bad else 0)
EOF
}

# ---- videos ---------------------------------------------------------------

case_name="a zero-length 1.avi"
d=$(folder zero); : >"${d}1.avi"
start "$d"; setup_failed
checks "$d" "Failed to open AVI file"

case_name="an audio-only 1.avi"
d=$(folder audio)
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=1" -c:a pcm_s16le "${d}1.avi"
start "$d"; setup_failed
checks "$d" "Failed to open AVI stream"

case_name="a 1.avi that is no AVI (traced)"
d=$(folder text)
printf 'This is not a video.\r\n' >"${d}1.avi"
start "$d" "$E2E_TMP/trace-text"; setup_failed
check_files "$E2E_TMP/trace-text" "$d"
checks "$d" "Failed to open AVI file"

case_name="a 1.avi that is a FIFO"
d=$(folder fifo); rm "${d}1.avi"; mkfifo "${d}1.avi"
start "$d"; setup_failed
checks "$d" "Failed to open AVI file"

case_name="a frame script that is a FIFO"
d=$(folder datfifo); mkfifo "${d}1.dat"
start "$d"; setup_failed
checks "$d" "1.dat is a FIFO, not a file"

case_name="a 1.avi that is a PNG picture"
d=$(folder png)
ffmpeg -v error -y -f lavfi -i "color=c=red:s=16x16" -frames:v 1 -f image2 -c:v png "${d}1.avi"
start "$d"; setup_failed
checks "$d" "Failed to open AVI file"

case_name="an AVI without index"
d=$(folder noindex)
cp "${long}1.avi" "$d"
python3 - "${d}1.avi" <<'EOF'
import sys
p = sys.argv[1]; b = bytearray(open(p, "rb").read())
i = b.rfind(b"idx1")
assert i > 0, "no index to remove"
b[i:i + 4] = b"JUNK"
open(p, "wb").write(b)
EOF
start "$d"; prompt_ok; plays_to_end

case_name="an AVI without index, cut after it"
d=$(folder noindexcut)
cp "${long}1.avi" "$d"
python3 - "${d}1.avi" <<'EOF'
import sys
p = sys.argv[1]; b = open(p, "rb").read()
open(p, "wb").write(b[:b.rfind(b"idx1")])
EOF
start "$d"; prompt_ok; plays_to_end

for cut in 12 100 300 60%; do
  case_name="a 1.avi truncated to $cut"
  d=$(folder "cut$cut")
  size=$(stat -c %s "${long}1.avi")
  n=$cut
  [[ $cut == *% ]] && n=$((size * ${cut%\%} / 100))
  head -c "$n" "${long}1.avi" >"${d}1.avi"
  start "$d"; either; agrees "$d"
done

for seed in 1 2 3 4; do
  case_name="a bit-flipped 1.avi (seed $seed)"
  d=$(folder "flip$seed")
  python3 - "${long}1.avi" "${d}1.avi" "$seed" <<'EOF'
import random, sys
src, dst, seed = sys.argv[1], sys.argv[2], int(sys.argv[3])
b = bytearray(open(src, "rb").read())
r = random.Random(seed)
# Seeds 1 and 2 damage a few bits of the later frames, 3 and 4 one bit in
# every 200 bytes, headers included.
start, flips = (len(b) // 2, 3) if seed <= 2 else (12, len(b) // 200)
for _ in range(flips):
    i = r.randrange(start, len(b))
    b[i] ^= 1 << r.randrange(8)
open(dst, "wb").write(b)
EOF
  start "$d"; either; agrees "$d"
done

# Videos the header alone takes for sound: the codec, the picture format, the
# frame count, the frames themselves. Made from the long video by
# damage.py KIND SOURCE DESTINATION.
cat >"$E2E_TMP/damage.py" <<'EOF'
import random, struct, sys
kind, src, dst = sys.argv[1:]
b = bytearray(open(src, "rb").read())
strh = b.find(b"strh") + 8
strf = b.find(b"strf") + 8
movi = b.find(b"movi")
def chunk(n):
    at = movi
    for _ in range(n + 1):
        at = b.find(b"00dc", at + 4)
    return at
def put(at, fmt, v):
    b[at:at + struct.calcsize(fmt)] = struct.pack(fmt, v)
if kind == "unknown-codec":
    b[strh + 4:strh + 8] = b"XXXX"; b[strf + 16:strf + 20] = b"XXXX"
elif kind == "cut-header":
    b = b[:strh + 40]
elif kind == "cut-strf":
    b = b[:strf + 20]
elif kind == "zero-frames":
    put(strh + 32, "<I", 0)
elif kind == "billion-frames":
    put(strh + 32, "<I", 1000000000)
elif kind == "first-empty":
    at = chunk(0); size = struct.unpack("<I", b[at + 4:at + 8])[0]
    b[at + 8:at + 8 + size] = bytes(size)
elif kind.startswith("width-") or kind.startswith("height-"):
    side, value = kind.split("-", 1)
    put(strf + (4 if side == "width" else 8), "<i", int(value, 0))
elif kind == "flipped-middle":
    at = chunk(7) + 8
    for i in range(1, 9):
        b[at + i] ^= 0x5a
elif kind == "index-garbage":
    idx = b.rfind(b"idx1") + 8
    r = random.Random(7)
    for e in range(idx, len(b) - 15, 16):
        put(e + 8, "<I", r.randrange(1 << 31))
else:
    sys.exit("no damage " + kind)
open(dst, "wb").write(b)
EOF
for kind in unknown-codec cut-header cut-strf zero-frames first-empty width-65535 width-0x7fffffff \
  width--801 width-0 height-65535 height-0 flipped-middle index-garbage; do
  case_name="a 1.avi with damage: $kind"
  d=$(folder "damage-$kind")
  python3 "$E2E_TMP/damage.py" "$kind" "${long}1.avi" "${d}1.avi"
  start "$d"; either; agrees "$d"
done

case_name="a 1.avi streamed to a pipe and cut"
d=$(folder pipecut)
ffmpeg -v error -f lavfi -i "testsrc=s=160x120:r=10" -frames:v 20 -c:v zmbv -pix_fmt bgr0 -g 5 -f avi pipe:1 |
  head -c 30000 >"${d}1.avi" || true
start "$d"; either; agrees "$d"

# A header counting a billion frames over twenty: the player ends after the
# twentieth, and the checker says so.
case_name="a header counting more frames than the file holds"
d=$(folder billion)
python3 "$E2E_TMP/damage.py" billion-frames "${long}1.avi" "${d}1.avi"
start "$d"; prompt_ok; plays_to_end
"${app}pladeno-check" "$d" | grep -qF "the header says 1000000000 frames, the file holds 20" ||
  fail "$case_name: the checker does not say how many frames the file holds"

# ---- frame scripts --------------------------------------------------------

case_name="a frame script whose X field has a trailing space"
d=$(folder badfield)
crlf "Mouse X=0010 Y=0010" "Mouse X=412 Y=318" >"${d}1.dat"
start "$d"; prompt_ok; loop_failed
checks "$d" "'412 ' is not a valid integer value" 1

case_name="a frame script with 1 MB lines"
d=$(folder longlines)
{
  printf 'Mouse X=0010 Y=0010 %s\r\n' "$(head -c 1048576 /dev/zero | tr '\0' a)"
  printf '%s\r\n' "$(head -c 1048576 /dev/zero | tr '\0' b)"
  printf 'KeyCode %s\n' "$(head -c 1048576 /dev/zero | tr '\0' c)"
  crlf "Mouse X=0020 Y=0020"
} >"${d}1.dat"
start "$d"; prompt_ok; plays_to_end

# ---- annotation files -----------------------------------------------------

case_name="an annotation with the colour 'clRed '"
d=$(folder colour)
{ rtf "Colour"; block "Colour" "clRed " "" "" "none.txt"; } >"${d}2.rtf"
start "$d"; prompt_ok; loop_failed
checks "$d" "'clRed ' is not a valid integer value" 2

case_name="an annotation naming a missing arrow"
d=$(folder arrow)
{ rtf "Arrow"; block "Arrow" clWhite AX X "none.txt"; } >"${d}2.rtf"
start "$d"; prompt_ok; loop_failed
checks "$d" "Resource AXX not found" 2

case_name="an annotation whose picture is no picture (traced)"
d=$(folder notapicture)
printf 'BM but not really a bitmap\r\n' >"${app}notapicture.bmp"
{ rtf "Picture"; block "Picture" clWhite "" "" "notapicture.bmp"; } >"${d}2.rtf"
start "$d" "$E2E_TMP/trace-notapicture"; prompt_ok; loop_failed
check_files "$E2E_TMP/trace-notapicture" "$d"
checks "$d" "Bitmap image is not valid" 2

case_name="an annotation whose picture is a folder: no picture"
d=$(folder picturefolder)
mkdir -p "${app}folder.bmp"
{ rtf "Folder"; block "Folder" clWhite "" "" "folder.bmp"; } >"${d}2.rtf"
start "$d"; prompt_ok; annotation "Folder"; plays_to_end

case_name="an annotation whose picture is a FIFO"
d=$(folder picturefifo)
mkfifo "${app}fifo.bmp"
{ rtf "Fifo"; block "Fifo" clWhite "" "" "fifo.bmp"; } >"${d}2.rtf"
start "$d"; prompt_ok; loop_failed
checks "$d" "fifo.bmp is a FIFO, not a file" 2

case_name="an annotation file that is a FIFO"
d=$(folder rtffifo)
mkfifo "${d}2.rtf"
start "$d"; prompt_ok; loop_failed
checks "$d" "2.rtf is a FIFO, not a file" 2

case_name="an annotation file that is a link leading out of the folder"
d=$(folder linkout)
ln -s /etc/passwd "${d}2.rtf"
start "$d"; prompt_ok; loop_failed
checks "$d" "2.rtf is a link to /etc/passwd, outside the demo folder" 2

case_name="picture names that climb out of the program's folder (traced)"
d=$(folder climb)
crlf "Mouse X=0010 Y=0010" >"${d}1.dat"
{ rtf "Up one"; block "Up one" clWhite "" "" "../../../../../../etc/passwd.bmp"; } >"${d}1.rtf"
{ rtf "Up two"; block "Up two" clWhite "" "" '..\..\..\..\..\..\etc\passwd.bmp'; } >"${d}2.rtf"
{ rtf "Up three"; block "Up three" clWhite "" "" "/etc/passwd.bmp"; } >"${d}3.rtf"
start "$d" "$E2E_TMP/trace-climb"; prompt_ok
annotation "Up one"; annotation "Up two"; annotation "Up three"
plays_to_end
check_files "$E2E_TMP/trace-climb" "$d"
grep -F "/etc/passwd.bmp" "$E2E_TMP/trace-climb" &&
  fail "$case_name: a picture looked for outside the program's and the demo's folders"

# ---- rich text ------------------------------------------------------------

case_name="hostile rich text: deep nesting, huge \\bin, unbalanced braces"
d=$(folder rtf)
cp "${long}1.avi" "$d"
deep=$(head -c 100000 /dev/zero | tr '\0' '{')
undeep=$(head -c 100000 /dev/zero | tr '\0' '}')
{ printf '{\\rtf1\\ansi %sdeep%s}\r\n' "$deep" "$undeep"; block "Deep" clWhite "" "" ""; } >"${d}1.rtf"
{ printf '{\\rtf1\\ansi %sopen\r\n' "$deep"; block "Open" clWhite "" "" ""; } >"${d}2.rtf"
{ printf '{\\rtf1\\ansi before\\bin2147483647 after}\r\n'; block "Bin" clWhite "" "" ""; } >"${d}3.rtf"
{ printf '{\\rtf1\\ansi a\\bin99999999999999999999 b\\bin-5 c}\r\n'; block "Bin2" clWhite "" "" ""; } >"${d}4.rtf"
{ printf '}}}{\\rtf1\\ansi closed too often}}}}}\r\n'; block "Unbalanced" clWhite "" "" ""; } >"${d}5.rtf"
{ printf '{\\rtf1\\ansi{\\b not closed{\\i \\u-1 \\u99999999999 \\'"'"'zz\\fonttbl\\colortbl\\pict\\bin3 ab'; } >"${d}6.rtf"
block "Tail" clWhite "" "" "" >>"${d}6.rtf"
start "$d" "$E2E_TMP/trace-rtf"; prompt_ok
for t in Deep Open Bin Bin2 Unbalanced Tail; do annotation "$t"; done
plays_to_end
check_files "$E2E_TMP/trace-rtf" "$d"

if grep -Ei 'AddressSanitizer|runtime error|terminate called' "$E2E_TMP/stderr"; then
  fail "the program reported an internal error"
fi
echo PASS
