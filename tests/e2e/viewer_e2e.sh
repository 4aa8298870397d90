#!/usr/bin/env bash
# What a viewer meets first, on the real program and a real X server: the
# command line (help, version, a wrong option), a demo folder named without
# its trailing '/', Space at the start prompt, a picture kept in the demo
# folder, a way out after a failed set-up without a window manager, slide
# shows that keep every frame's whole period and still answer Escape, and
# under openbox an information window that the viewer cannot close or
# minimise, that stays where the viewer dragged it, and whose caption is the
# line as written, empty included.
# Usage: viewer_e2e.sh PATH/TO/pladeno PATH/TO/xclose
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
player=$(realpath "$1")
xclose=$2

# crlf LINE...: lines as the authoring tool writes them, CR LF after each.
crlf() { printf '%s\r\n' "$@"; }

# write_block FILE CAPTION [NAME=VALUE]...: an annotation whose block has the
# caption and the named settings only, every other slot an empty line. Names:
# TOP, LEFT, HEIGHT, WIDTH (each written as its name line then its value),
# IM=1 (interactive), PICTURE="FILE LEFT TOP WIDTH HEIGHT".
write_block() {
  local file=$1 caption=$2 name
  shift 2
  local -A set=()
  for name; do set[${name%%=*}]=${name#*=}; done
  {
    printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 A message.\\par}\r\n'
    crlf EDCOLOR clWhite EDTITLE "$caption"
    for name in TOP LEFT HEIGHT WIDTH; do
      if [[ -v set[$name] ]]; then crlf "$name" "${set[$name]}"; else crlf ''; fi
    done
    # GraphicName, GraphicLeft, GraphicTop, GraphicColor: no arrow.
    crlf '' '' '' ''
    [[ -v set[IM] ]] && crlf IM
    if [[ -v set[PICTURE] ]]; then
      # shellcheck disable=SC2086 # the five words are five lines
      crlf ${set[PICTURE]} ''
    else
      crlf ''
    fi
  } >"$file"
}

# make_frames DIR TIMEBASE COLOUR...: a 320x240 ZMBV AVI of one solid frame per
# colour, one frame every TIMEBASE seconds (the stream's dwScale/dwRate).
make_frames() {
  local dir=$1 tb=$2 graph='' inputs='' i=0 colour
  shift 2
  mkdir -p "$dir"
  for colour; do
    graph+="color=c=$colour:s=320x240:r=1:d=1[f$i];"
    inputs+="[f$i]"
    i=$((i + 1))
  done
  ffmpeg -v error -y -f lavfi -i "${graph}${inputs}concat=n=$i:v=1:a=0,format=bgr0,settb=$tb,setpts=N" \
    -fps_mode passthrough -c:v zmbv -pix_fmt bgr0 "$dir/1.avi"
}

# A 320x240 video on the 1024x768 screen lies at (352, 264); (512, 384) is its middle.
in_video() { [[ $(pixel 512 384) == "$1" ]]; }

# outer ID: "left top width height" of window ID's outer rectangle, the frame
# its window manager gave it included (xdotool counts openbox's frame twice).
outer() {
  local l r t b
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -nE 's/.*= ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+).*/\1 \2 \3 \4/p')
  xwininfo -id "$1" | awk -v l="${l:-0}" -v r="${r:-0}" -v t="${t:-0}" -v b="${b:-0}" '
    /Absolute upper-left X:/ { x = $NF }
    /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF }
    /^ *Height:/ { h = $NF }
    END { print x - l, y - t, w + l + r, h + t + b }'
}

# outer_near ID LEFT TOP WIDTH: the outer rectangle is within 2 pixels of that
# place and has that width (the drag's place is read back through the frame).
outer_near() {
  local x y w h
  read -r x y w h < <(outer "$1")
  ((x - $2 <= 2 && $2 - x <= 2 && y - $3 <= 2 && $3 - y <= 2 && w == $4))
}

note "the command line, with no display at all"
(
  unset DISPLAY WAYLAND_DISPLAY
  out=$("$player" --help 2>"$E2E_TMP/err") || fail "--help exited with status $?"
  [[ $out == Usage:\ pladeno* && $out == *PLADENO_LAUNCHER* && $out == *DEMO-FOLDER* ]] ||
    fail "--help did not print the usage: $out"
  [[ ! -s $E2E_TMP/err ]] || fail "--help wrote to standard error: $(<"$E2E_TMP/err")"
  out=$("$player" --version) || fail "--version exited with status $?"
  [[ $out =~ ^pladeno\ [0-9]+(\.[0-9]+)+$ ]] || fail "--version printed '$out'"
  # A mistyped option is told as such, before anything needs a display.
  rc=0
  out=$("$player" --no-such-option 2>"$E2E_TMP/err") || rc=$?
  ((rc == 2)) || fail "an unknown option exited with status $rc ($(head -c 300 "$E2E_TMP/err"))"
  [[ -z $out ]] || fail "an unknown option printed on standard output: $out"
  grep -q -- --no-such-option "$E2E_TMP/err" || fail "the message does not name the option: $(<"$E2E_TMP/err")"
)

if start_round ""; then
  make_launcher "$E2E_TMP/launched"

  note "a relative demo folder without its '/', Space at the prompt, a picture from the demo folder"
  # Frame 0 red, then blue; frame 3 shows a picture kept in the demo folder only.
  make_frames "$E2E_TMP/plain" 1/10 red blue blue blue blue blue
  picture=viewer-e2e-folder-picture.bmp
  [[ ! -e $(dirname "$player")/$picture ]] || fail "$picture lies beside the program"
  ffmpeg -v error -y -f lavfi -i "color=c=orange:s=40x30,format=bgr24" -frames:v 1 -pix_fmt bgr24 "$E2E_TMP/plain/$picture"
  write_block "$E2E_TMP/plain/3.rtf" "Picture step" PICTURE="$picture 16 16 40 30"
  cd "$E2E_TMP" || fail "no $E2E_TMP"
  start_player "$player" plain
  cd "$OLDPWD" || fail "no $OLDPWD"
  wait_window '^Information$' 20 >/dev/null || fail "no start prompt for a folder named without its '/'"
  [[ $(pixel 352 264) == 255,0,0 && $(pixel 671 503) == 255,0,0 ]] || fail "frame 0 not at its centred place"
  [[ $(pixel 351 263) == 0,0,0 && $(pixel 672 504) == 0,0,0 ]] || fail "outside the video not black"
  answer '^Information$' space
  wait_until 5 in_video 0,0,255 || fail "Space at the start prompt did not play"
  info=$(wait_window '^Picture step$' 10) || fail "no message at frame 3"
  wait_window '^frmImage$' 2 >/dev/null || fail "no picture for a file kept in the demo folder"
  expect_pixel "the picture from the demo folder" 36 31 255,165,0
  space_closes '^Picture step$' "$info"
  player_ends 10 "the player did not end after the last frame"
  launched || fail "the launcher was not started at the end of the video"

  note "no 1.avi: the error box, then Escape leaves the black window"
  mkdir -p "$E2E_TMP/empty"
  start_player "$player" "$E2E_TMP/empty"
  dismiss_error_box
  form=$(wait_window '^Form1$' 5) || fail "no player window after the error"
  wait_focus "$form" || fail "the player window did not get the keys back after the error box"
  xdotool key Escape
  player_ends 5 "Escape did not end the program after a failed set-up" 1
  launched || fail "Escape after a failed set-up did not start the launcher"

  note "a slide show keeps each frame 3 s and answers Escape during it"
  make_frames "$E2E_TMP/slides" 3 red lime blue
  [[ $(ffprobe -v error -select_streams v -show_entries stream=r_frame_rate -of csv=p=0 "$E2E_TMP/slides/1.avi") == 1/3 ]] ||
    fail "the slide show is not at a frame every 3 s"
  start_player "$player" "$E2E_TMP/slides/"
  answer '^Information$' Return 20
  # Playing starts again at frame 0: frame 1 is due 3 s after the answer. Half
  # a second short of that leaves room for a slow machine.
  never_during 2.5 in_video 0,255,0 || fail "frame 1 came before frame 0's 3 s were over"
  wait_until 5 in_video 0,255,0 || fail "frame 1 did not come after frame 0's 3 s"
  form=$(wait_window '^Form1$' 1) || fail "no player window"
  # A second into frame 1, which must stay up all that time.
  never_during 1 in_video 0,0,255 || fail "frame 2 came a second into frame 1"
  type_to "$form" Escape
  wait_window '^Confirm$' 1 >/dev/null || fail "Escape during a long frame did not ask at once"
  answer '^Confirm$' n 1
  wait_window_gone '^Confirm$' 2 || fail "No did not close the exit question"
  wait_until 5 in_video 0,0,255 || fail "the slide show did not go on after No"
  player_ends 10 "the slide show did not end after its last frame"
  launched || fail "the launcher was not started at the end of the slide show"

  stop_x
fi

if start_round wm; then
  make_launcher "$E2E_TMP/launched-wm"

  # Grey frames at 10 fps, the video at (352, 264). Frame 3 waits for the key
  # A (frame 1 moves the pointer, which handles the release of the key that
  # answered the prompt outside interactive mode); frame 5 places its message,
  # frame 7 sets only its width, frame 9 has an empty caption.
  demo=$E2E_TMP/wmdemo/
  make_video "$demo" 320 240 12 gray
  crlf 'keyboard KeyCode' 'Mouse X=0010 Y=0010' 'keyboard KeyCode' 'KeyCode=65' >"${demo}1.dat"
  write_block "${demo}3.rtf" "Key step" IM=1
  write_block "${demo}5.rtf" "Placed" TOP=20 LEFT=40 HEIGHT=120 WIDTH=200
  write_block "${demo}7.rtf" "Resized" WIDTH=260
  write_block "${demo}9.rtf" ""

  start_player "$player" "$demo"
  answer '^Information$' Return 20

  note "the window manager cannot close or minimise a key step's message"
  info=$(wait_window '^Key step$' 20) || fail "no message at the key frame"
  wait_focus "$info" || fail "the message at the key frame did not take the focus"
  # Whatever the window's hints say, openbox 3.6 offers it (xprop
  # _NET_WM_ALLOWED_ACTIONS) CHANGE_DESKTOP, SHADE, CLOSE, MOVE, MINIMIZE,
  # FULLSCREEN, ABOVE, BELOW and its own UNDECORATE (no resize, no maximise),
  # keeps close and minimise buttons on the frame and binds Alt+F4 to close:
  # the program has to refuse those requests itself.
  step_gone() { ! window_shown '^Key step$'; }
  xdotool key alt+F4
  # A close request is handled at once; a second is ample to see the window go.
  never_during 1 step_gone || fail "Alt+F4 closed the key step's message"
  "$xclose" "$info"
  never_during 1 step_gone || fail "a close request closed the key step's message"
  xdotool windowminimize "$info"
  shown_not_hidden() {
    window_shown '^Key step$' && ! xprop -id "$info" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN
  }
  # Shown for a whole second on end: the minimise has been done and undone by then.
  E2E_STEADY_SINCE=
  wait_until 5 steady 1 shown_not_hidden || fail "the key step's message stayed minimised"
  type_to "$info" a
  wait_window_gone '^Key step$' 5 || fail "the expected key did not end the step"

  note "a message dragged by the viewer stays there when a later block sets only its width"
  info=$(wait_window '^Placed$' 20) || fail "no message at frame 5"
  wait_until 5 outer_near "$info" $((352 + 40)) $((264 + 20)) 200 || fail "the message at $(outer "$info"), expected 392 284 200 wide"
  xdotool windowmove "$info" 600 120
  moved() { local x y rest; read -r x y rest < <(outer "$info"); ((x > 500 && y < 200)); }
  E2E_STEADY_SINCE=
  wait_until 5 steady 0.3 moved || fail "windowmove did not move the message: $(outer "$info")"
  read -r dragged_x dragged_y _ _ < <(outer "$info")
  space_closes '^Placed$' "$info"
  info=$(wait_window '^Resized$' 20) || fail "no message at frame 7"
  wait_until 5 outer_near "$info" "$dragged_x" "$dragged_y" 260 ||
    fail "the message at $(outer "$info"), expected where it was dragged ($dragged_x $dragged_y), 260 wide"
  space_closes '^Resized$' "$info"

  note "an empty caption stays empty"
  # No title to search by: the program's one visible window besides the player's.
  form=$(wait_window '^Form1$' 1) || fail "no player window"
  untitled() {
    info=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$form" | head -n1) && [[ -n $info ]]
  }
  wait_until 20 untitled || fail "no message at frame 9"
  wait_focus "$info" || fail "the untitled message did not take the focus"
  names=$(xprop -id "$info" _NET_WM_NAME WM_NAME)
  # xprop shows an empty value as nothing after "= ".
  [[ $(grep -cE '^(_NET_WM_NAME\(UTF8_STRING\)|WM_NAME\(STRING\)) = (""|) *$' <<<"$names") == 2 ]] || fail "the empty caption shows as: $names"
  type_to "$info" space
  player_ends 10 "the player did not end after the last frame"
  launched || fail "the launcher was not started at the end of the video"

  stop_x
fi
echo PASS
