#!/usr/bin/env bash
# The program on a scaled desktop works in the screen's device pixels, as at
# 96 dpi: under Xft.dpi 192, QT_SCALE_FACTOR=2 and QT_SCREEN_SCALE_FACTORS=1.5
# the first frame is drawn unscaled at its centred place, the pointer is
# parked, moved and left where the recording says, and the message window
# stands at its block's pixel place and size with the same text in it as in
# a run on an unscaled desktop.
# Usage: hidpi_e2e.sh PATH/TO/pladeno [PATH/TO/xclose]
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" || exit 1
player=$1

start_x 1024 768

# The launcher stand-in notes the scaling settings it was started with: the
# program starts it with the user's own, not with those it set for itself.
launcher_saw=$E2E_TMP/launcher-saw
scaling_settings() { env "$@" | grep -E '^QT_(ENABLE_HIGHDPI_SCALING|SCALE_FACTOR|SCREEN_SCALE_FACTORS|FONT_DPI)=' | sort || true; }
printf '#!/usr/bin/env bash\n%s\nscaling_settings > "%s.part" && mv "%s.part" "%s"\n' \
  "$(declare -f scaling_settings)" "$launcher_saw" "$launcher_saw" "$launcher_saw" >"$E2E_TMP/launcher.sh"
chmod +x "$E2E_TMP/launcher.sh"
export PLADENO_LAUNCHER=$E2E_TMP/launcher.sh

# A 320x240 test pattern of 12 frames, drawn at (352, 264) on this screen. The
# frame script ends at (98, 185), screen (450, 449); frame 4 shows a 10 pt
# message in a 200x100 window at (40, 30) of the video, screen (392, 294).
demo=$E2E_TMP/demo/
mkdir -p "$demo"
ffmpeg -v error -y -f lavfi -i "testsrc=s=320x240:r=10" -frames:v 12 -c:v zmbv -pix_fmt bgr0 "$demo/1.avi"
{
  printf 'recorded by hand\r\n'
  for i in $(seq 0 11); do printf 'Mouse X=%04d Y=%04d\r\n' $((10 + i * 8)) $((20 + i * 15)); done
} >"$demo/1.dat"
{
  printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Ten point text in the message.\\par}\r\n'
  printf 'EDCOLOR\r\nclWhite\r\nEDTITLE\r\nScaled desktop\r\n'
  printf 'TOP\r\n30\r\nLEFT\r\n40\r\nHEIGHT\r\n100\r\nWIDTH\r\n200\r\n\r\n\r\n\r\n\r\n\r\n'
} >"$demo/4.rtf"

# crop IMAGE W H X Y OUT: that rectangle of an image, for comparing.
crop() { convert "$1" -crop "$2x$3+$4+$5" +repage "$6"; }
# same_pixels A B: the two images have no pixel that differs.
same_pixels() { [[ $(compare -metric AE "$1" "$2" null: 2>&1) == 0 ]]; }
# shot NAME: the whole screen into $E2E_TMP/NAME.png.
shot() { import -silent -window root "$E2E_TMP/$1.png"; }
# screen_as NAME REFERENCE: the screen, shot again until it is the reference
# shot to the pixel (a window is painted a moment after it is mapped); the
# first run, on the unscaled desktop, takes the reference.
screen_as() {
  if [[ ! -f $E2E_TMP/$2.png ]]; then
    shot "$2"
    return
  fi
  e2e_screen_same() { shot "$1" && same_pixels "$E2E_TMP/$1.png" "$E2E_TMP/$2.png"; }
  wait_until 5 e2e_screen_same "$1" "$2"
}

# The first frame as the decoder gives it, above and below where the prompt
# covers it; the player draws it as it is.
ffmpeg -v error -i "$demo/1.avi" -frames:v 1 "$E2E_TMP/frame0.png"
crop "$E2E_TMP/frame0.png" 320 38 0 0 "$E2E_TMP/frame0-top.png"
crop "$E2E_TMP/frame0.png" 320 117 0 123 "$E2E_TMP/frame0-bottom.png"

# geometry ID: "left,top,width,height" of the window on the screen (there is
# no window manager, so no frame around it).
geometry() {
  xwininfo -id "$1" | awk '
    /Absolute upper-left X:/ { x = $NF }
    /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF }
    /^ *Height:/ { h = $NF }
    END { print x "," y "," w "," h }'
}

# run LABEL ENV...: plays the demo under that environment and checks it.
run() {
  local label=$1
  shift
  E2E_LABEL="$label: "
  note "$label"
  xdotool mousemove --sync 5 5
  start_player env "$@" "$player" "$demo"
  prompt=$(wait_window '^Information$' 30) || fail "${E2E_LABEL}no start prompt"
  wait_focus "$prompt" || fail "${E2E_LABEL}the start prompt did not take the focus"

  # Calibration is over once the prompt is up: the pointer waits 25 pixels in
  # from the screen's bottom right corner.
  pointer_at 999 743 || fail "${E2E_LABEL}pointer not parked at (999, 743): $(xdotool getmouselocation)"
  # The prompt covers the middle of the frame; above and below it the frame
  # is the decoder's to the pixel, with black around it.
  shot prompt
  crop "$E2E_TMP/prompt.png" 320 38 352 264 "$E2E_TMP/screen-top.png"
  same_pixels "$E2E_TMP/screen-top.png" "$E2E_TMP/frame0-top.png" ||
    fail "${E2E_LABEL}the top of frame 0 at (352, 264) is not the decoded frame"
  crop "$E2E_TMP/prompt.png" 320 117 352 387 "$E2E_TMP/screen-bottom.png"
  same_pixels "$E2E_TMP/screen-bottom.png" "$E2E_TMP/frame0-bottom.png" ||
    fail "${E2E_LABEL}the bottom of frame 0 is not the decoded frame"
  near 0,0,0 351 263 || fail "${E2E_LABEL}black not left of and above the frame"
  near 0,0,0 672 504 || fail "${E2E_LABEL}black not right of and below the frame"
  # The prompt's text, buttons and place, and all else, as when unscaled.
  screen_as prompt unscaled-prompt || fail "${E2E_LABEL}the screen at the start prompt differs from the unscaled run"
  xdotool key Return

  info=$(wait_window '^Scaled desktop' 30) || fail "${E2E_LABEL}no message at frame 4"
  geometry_is() { [[ $(geometry "$info") == "$1" ]]; }
  wait_until 5 geometry_is 392,294,200,100 ||
    fail "${E2E_LABEL}message at $(geometry "$info"), expected 392,294,200,100"
  # Text in points keeps its 96-dpi pixel size: once the window is painted
  # (its caption bar, the message white to the corners of the client area
  # inside the frame, dark text in it), the whole screen, the message's text
  # included, is as in the unscaled run.
  expect_pixel "${E2E_LABEL}message's caption bar" 550 298 10,36,106
  expect_pixel "${E2E_LABEL}message's top left" $((392 + 3)) $((294 + 22)) 255,255,255
  expect_pixel "${E2E_LABEL}message's bottom right" $((591 - 3)) $((393 - 3)) 255,255,255
  message_shown() { (($(count_pixels 200 100 392 294 'r < 60 && g < 60 && b < 60') > 40)); }
  wait_until 5 message_shown || fail "${E2E_LABEL}no text in the message"
  screen_as message unscaled-message || fail "${E2E_LABEL}the screen with the message differs from the unscaled run"
  space_closes '^Scaled desktop' "$info"

  player_ends 30 "${E2E_LABEL}the player did not end"
  wait_until 5 test -f "$launcher_saw" || fail "${E2E_LABEL}the launcher was not started"
  [[ $(<"$launcher_saw") == "$(scaling_settings "$@")" ]] ||
    fail "${E2E_LABEL}the launcher was started with '$(<"$launcher_saw")', not '$(scaling_settings "$@")'"
  rm -f "$launcher_saw"
  # The program has ended; nothing moves the pointer from the last recorded
  # position, shifted by the video's place.
  pointer_at 450 449 || fail "${E2E_LABEL}pointer not at the last recorded position (450, 449): $(xdotool getmouselocation)"
}

run "unscaled desktop"

echo 'Xft.dpi: 192' | xrdb -nocpp -merge
[[ $(xrdb -query) == *"Xft.dpi:"*192* ]] || fail "xrdb did not take Xft.dpi"
run "Xft.dpi 192"
xrdb -remove

run "QT_SCALE_FACTOR=2" QT_SCALE_FACTOR=2
run "QT_SCREEN_SCALE_FACTORS=1.5" QT_SCREEN_SCALE_FACTORS=1.5
echo PASS
