#!/usr/bin/env bash
# The sample demonstration's annotations in the real program on a real X
# server: each annotated frame shows its information window, arrow and picture
# where its block says (relative to the centred video, pictures in screen
# coordinates), Space closes them and playback goes on to the next one.
# Usage: annotations_e2e.sh PATH/TO/pladeno [PATH/TO/xclose]
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
player=$1
# The sample and its pictures lie beside the executable (the build copies them).
sample=$(cd "$(dirname "$player")" && pwd)/
[[ -f ${sample}1.avi && -f ${sample}30.rtf && -f ${sample}star.bmp ]] || fail "no annotated sample beside $player"

# geometry ID: "left,top,width,height" of a window on the screen, its frame
# included when a window manager gave it one.
geometry() {
  local id=$1 parent root
  root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
  while parent=$(xwininfo -tree -id "$id" | awk '/Parent window id:/ { print $4 }') && [[ $parent != "$root" ]]; do
    id=$parent
  done
  xwininfo -id "$id" | awk '
    /Absolute upper-left X:/ { x = $NF }
    /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF }
    /^ *Height:/ { h = $NF }
    END { print x "," y "," w "," h }'
}

# expect_geometry NAME ID LEFT TOP WIDTH HEIGHT: the window gets there (a
# window manager frames a window some time after it is shown).
expect_geometry() {
  geometry_is() { [[ $(geometry "$2") == "$3,$4,$5,$6" ]]; }
  wait_until 5 geometry_is "$@" || fail "$1 at $(geometry "$2"), expected $3,$4,$5,$6"
}

# no_window TITLE_REGEX MESSAGE: no window with that title comes while the
# annotation's other windows have been put up. The program shows an
# annotation's windows one after another, so half a second after the last
# one settled is ample for a wrong one to show.
no_window() {
  never_during 0.5 window_shown "$1" || fail "$2"
}

shots=${PLADENO_E2E_SHOTS:-$E2E_TMP}

for wm in "" wm; do
  start_round "$wm" || continue
  make_launcher "$E2E_TMP/launched$wm"

  # An 800x600 video on a 1024x768 screen is drawn at (112, 84).
  vl=112
  vt=84

  start_player "$player" "$sample"
  prompt=$(wait_window '^Information$') || fail "no start prompt"
  type_to "$prompt" Return

  note "frame 5: a coloured, titled welcome beside the calculator"
  info=$(wait_window '^Welcome to Pladeno$' 20) || fail "no welcome message"
  expect_geometry "welcome" "$info" $((vl + 545)) $((vt + 150)) 235 190
  # clCream is $00A6CAF0: red F0, green CA, blue A6.
  expect_pixel "welcome background" $((vl + 545 + 225)) $((vt + 150 + 180)) 240,202,166
  # The window's own frame, the same with and without a window manager: the
  # caption bar in the active caption colour with the caption in white on
  # it, the border in the button face colour.
  expect_pixel "welcome caption bar" $((vl + 545 + 225)) $((vt + 150 + 5)) 10,36,106
  expect_pixel "welcome border" $((vl + 545 + 1)) $((vt + 150 + 100)) 212,208,200
  caption_text=$(count_pixels 120 16 $((vl + 545 + 3)) $((vt + 150 + 4)) 'r > 200 && g > 200 && b > 200')
  ((caption_text > 30)) || fail "no caption written in the welcome's caption bar ($caption_text white pixels)"
  no_window '^frmGraphic$' "an arrow before any block asked for one"
  import -silent -window root "$shots/${wm:-nowm}-frame5.png"
  space_closes '^Welcome to Pladeno$' "$info"

  note "frame 30: the red arrow at key 1 and the message left of the calculator"
  # Qt adds " — Pladeno" to a caption that does not name the program.
  info=$(wait_window '^Step 1: the keypad( — Pladeno)?$' 30) || fail "no message at frame 30"
  arrow=$(wait_window '^frmGraphic$' 2) || fail "no arrow at frame 30"
  expect_geometry "message" "$info" $((vl + 20)) $((vt + 390)) 235 130
  expect_geometry "arrow" "$arrow" $((vl + 267)) $((vt + 432)) 58 46
  # The arrow is shaped: its middle is red, and once it is painted its white
  # corner shows the black beside the video's calculator.
  expect_pixel "arrow middle" $((vl + 267 + 29)) $((vt + 432 + 23)) 255,0,0
  expect_pixel "arrow corner" $((vl + 267)) $((vt + 432)) 0,0,0
  import -silent -window root "$shots/${wm:-nowm}-frame30.png"
  space_closes '^Step 1: the keypad( — Pladeno)?$' "$info"
  xdotool search --onlyvisible --name '^frmGraphic$' >/dev/null && fail "the arrow stayed after Space"

  note "frame 95: a blue arrow at the display and a star cut to its shape in the screen's corner"
  info=$(wait_window '^Step 2: the result( — Pladeno)?$' 60) || fail "no message at frame 95"
  picture=$(wait_window '^frmImage$' 2) || fail "no picture at frame 95"
  arrow=$(wait_window '^frmGraphic$' 2) || fail "no arrow at frame 95"
  expect_geometry "message" "$info" $((vl + 580)) $((vt + 92)) 210 170
  expect_geometry "picture" "$picture" 16 16 160 160
  expect_geometry "arrow" "$arrow" $((vl + 522)) $((vt + 92)) 56 44
  expect_pixel "star body" $((16 + 80)) $((16 + 40)) 255,204,0
  expect_pixel "picture corner (cut out)" 16 16 0,0,0
  import -silent -window root "$shots/${wm:-nowm}-frame95.png"
  space_closes '^Step 2: the result( — Pladeno)?$' "$info"
  xdotool search --onlyvisible --name '^frmImage$' >/dev/null && fail "the picture stayed after Space"

  note "frame 118: a plain text message, and the arrow taken away"
  info=$(wait_window '^Step 3: typing( — Pladeno)?$' 60) || fail "no message at frame 118"
  expect_geometry "message" "$info" $((vl + 545)) $((vt + 300)) 235 130
  no_window '^frmGraphic$' "a blank GraphicColor left the arrow"
  import -silent -window root "$shots/${wm:-nowm}-frame118.png"
  space_closes '^Step 3: typing( — Pladeno)?$' "$info"

  note "frame 145: a rectangular picture"
  info=$(wait_window '^Step 4: the sum( — Pladeno)?$' 60) || fail "no message at frame 145"
  picture=$(wait_window '^frmImage$' 2) || fail "no picture at frame 145"
  expect_geometry "picture" "$picture" 16 16 220 110
  # Not shaped: its dark frame shows at the very corner.
  expect_pixel "picture corner" 16 16 20,30,80
  import -silent -window root "$shots/${wm:-nowm}-frame145.png"
  space_closes '^Step 4: the sum( — Pladeno)?$' "$info"

  note "frame 160: the end, then playback runs out"
  info=$(wait_window '^The end( — Pladeno)?$' 60) || fail "no message at frame 160"
  expect_geometry "message" "$info" $((vl + 545)) $((vt + 230)) 235 120
  import -silent -window root "$shots/${wm:-nowm}-frame160.png"
  space_closes '^The end( — Pladeno)?$' "$info"
  player_ends 30 "the player did not end after the last frame"
  launched || fail "the launcher was not started at the end of the video"

  stop_x
done
echo PASS
