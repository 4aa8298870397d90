#!/usr/bin/env bash
# The editor's canvas is the player's frame: `pladeno-edit --snapshot` of a
# frame equals a screenshot of the player waiting at that frame on a screen
# of the same size (PSNR of at least 35 dB over the whole screen). For the
# sample's frames (pictures beside the program, a transparent one, arrows,
# several window colours) and for a folder made here: an arrow carried and
# then moved on a later frame as the editor writes it, a picture in the demo
# folder cut to its shape, a long message with a scroll bar in a 190 pixel
# window, and the system colours. Without a window manager, whose frame the
# editor cannot know in advance.
# Usage: snapshot_e2e.sh PATH/TO/pladeno [PATH/TO/xclose]
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
player=$1
bin=$(dirname "$player")
editor=$bin/pladeno-edit
[[ -x $editor ]] || fail "no pladeno-edit beside $player"

demo=$E2E_TMP/made
make_video "$demo" 320 240 30 teal
convert -size 40x30 xc:white -fill red -draw "circle 20,15 20,3" "$demo/mark.png"
block() {  # COLOUR CAPTION TOP LEFT HEIGHT WIDTH [ARROW LINES] [PICTURE LINES]
  printf 'EDCOLOR\r\n%s\r\nEDTITLE\r\n%s\r\nTOP\r\n%s\r\nLEFT\r\n%s\r\nHEIGHT\r\n%s\r\nWIDTH\r\n%s\r\n' "$@"
}
long="{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 $(printf 'A long message that wraps in the narrow window and needs its scroll bar. %.0s' 1 2 3 4 5)\\par}"
{ printf '%s\r\n' "$long"; block clInfoBk "Long" 10 200 120 190
  printf 'GraphicName\r\nAR\r\nGraphicLeft\r\n20\r\nGraphicTop\r\n30\r\nGraphicColor\r\nR\r\n\r\n'; } >"$demo/3.rtf"
# The arrow moved on a later frame, loaded again as the editor writes it; a
# picture found in the demo folder, cut to its shape.
{ printf '{\\rtf1 Moved arrow, folder picture.\\par}\r\n'; block '$00C0E0FF' "Moved" 100 10 100 200
  printf 'GraphicName\r\nAR\r\nGraphicLeft\r\n150\r\nGraphicTop\r\n160\r\nGraphicColor\r\nR\r\n'
  printf 'mark.png\r\n700\r\n80\r\n80\r\n60\r\nTrans\r\n'; } >"$demo/10.rtf"
for frame in 15 18 21 24; do
  colour=(clBtnFace clWindow clSkyBlue clMoneyGreen)
  { printf '{\\rtf1 Colour.\\par}\r\n'; block "${colour[$(( (frame - 15) / 3 ))]}" "Colour $frame" 20 20 90 180
    printf '\r\n\r\n\r\n\r\n\r\n'; } >"$demo/$frame.rtf"
done
# In the form the editor writes, which changes nothing the player shows.
"$editor" --resave "$demo" >/dev/null || fail "--resave refused the folder made here"

psnr=
# same_as_snapshot SNAPSHOT: the screen now is the snapshot, within 35 dB.
same_as_snapshot() {
  import -silent -window root "$E2E_TMP/screen.png" 2>/dev/null || return 1
  psnr=$(compare -metric PSNR "$1" "$E2E_TMP/screen.png" null: 2>&1) || true
  [[ $psnr == inf ]] || awk -v p="$psnr" 'BEGIN { exit !(p + 0 >= 35) }'
}

# play FOLDER FRAME:CAPTION...: the player on the folder, each frame's message
# waited for by its caption, compared, and closed with Space.
play() {
  local folder=$1 entry frame caption win
  shift
  for entry in "$@"; do
    frame=${entry%%:*}
    "$editor" --snapshot "$frame" "$E2E_TMP/snap$frame.png" --screen 1024x768 "$folder" ||
      fail "no snapshot of frame $frame"
  done
  start_player "$player" "$folder/"
  win=$(wait_window '^Information$' 15) || fail "no start prompt"
  type_to "$win" Return
  for entry in "$@"; do
    frame=${entry%%:*}
    caption=${entry#*:}
    win=$(wait_window "^$caption\$" 30) || fail "the player shows no '$caption' at frame $frame"
    wait_until 10 same_as_snapshot "$E2E_TMP/snap$frame.png" ||
      fail "frame $frame of $folder: the player's screen is not the editor's snapshot (PSNR $psnr dB)"
    note "frame $frame: PSNR $psnr dB"
    type_to "$win" space
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

start_round "" || { echo "PASS"; exit 0; }
note "the sample beside the player"
play "$bin" "5:Welcome to Pladeno" "30:Step 1: the keypad" "95:Step 2: the result" "118:Step 3: typing" \
  "145:Step 4: the sum" "160:The end"
note "a folder made here"
play "$demo" 3:Long 10:Moved "15:Colour 15" "18:Colour 18" "21:Colour 21" "24:Colour 24"
stop_x
echo "PASS"
