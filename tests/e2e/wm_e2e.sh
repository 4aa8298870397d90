#!/usr/bin/env bash
# The player under the X11 window managers people use: each plays a short
# interactive demonstration and must cover the screen, keep the key hint and
# the Confirm dialog in front of the message, show the message in its own
# frame only, leave the picture-only windows unmanaged, ignore every way of
# closing or minimising a waiting step, and give the keys back to the
# message after the hint and the dialog.
# Usage: wm_e2e.sh PATH/TO/pladeno PATH/TO/xclose
# PLADENO_E2E_WMS="twm mutter" plays under those only (names as below); the
# sanitizer build plays under a representative few by default.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
player=$(realpath "$1")
xclose=$2

all_wms=(openbox xfwm4 fluxbox icewm twm metacity marco kwin mutter)
# No hints honoured at all (twm), a compositing EWMH manager (mutter), and
# one whose frame keeps buttons whatever the hints say (xfwm4).
few_wms=(twm xfwm4 mutter)
if [[ -n ${PLADENO_E2E_WMS:-} ]]; then
  read -r -a wms <<<"$PLADENO_E2E_WMS"
elif [[ ${PLADENO_SANITIZE:-OFF} == ON ]]; then
  wms=("${few_wms[@]}")
else
  wms=("${all_wms[@]}")
fi

# wm_command NAME: how each manager is started on its own under Xvfb.
wm_command() {
  case $1 in
    openbox) echo "openbox --sm-disable" ;;
    xfwm4) echo "xfwm4 --compositor=off --sm-client-disable" ;;
    fluxbox) echo "fluxbox" ;;
    icewm) echo "icewm" ;;
    twm) echo "twm" ;;
    metacity) echo "metacity" ;;
    marco) echo "marco" ;;
    kwin) echo "kwin_x11" ;;
    mutter) echo "mutter --x11" ;;
  esac
}

# A manager is up once it says so (EWMH), or for twm, which says nothing,
# once it has made its own windows.
wm_up() {
  wm_running || [[ $(xwininfo -root -children 2>/dev/null | grep -c '^ *0x') -gt 0 ]]
}

# toplevel ID: the child of the root window holding window ID (its frame).
toplevel() {
  local id=$1 parent root
  root=$(xwininfo -root | sed -nE 's/.*Window id: (0x[0-9a-f]+).*/\1/p')
  while :; do
    parent=$(xwininfo -tree -id "$id" | sed -nE 's/.*Parent window id: (0x[0-9a-f]+).*/\1/p')
    [[ -z $parent || $((parent)) == $((root)) ]] && break
    id=$parent
  done
  printf '0x%x\n' "$((id))"
}

# stack_index ID: where window ID's frame stands among the root's children,
# counted from the bottom (XQueryTree's order, which xwininfo keeps).
stack_index() {
  local top
  top=$(toplevel "$1")
  xwininfo -root -children | grep -E '^ +0x' | awk '{ print $1 }' | tac | grep -nx "$top" | cut -d: -f1
}

# in_front A B: window A stands in front of window B.
in_front() {
  local a b
  a=$(stack_index "$1") b=$(stack_index "$2")
  [[ -n $a && -n $b ]] && ((a > b))
}

override_redirect() { xwininfo -id "$1" | grep -q 'Override Redirect State: yes'; }

# geometry ID: "x y width height" of the window's inside on the screen.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
}
covers_screen() { [[ $(geometry "$1") == "0 0 1024 768" ]]; }

# outer_at ID X Y W H: the window's outside, the frame its manager announces
# (_NET_FRAME_EXTENTS) included, lies within 2 pixels of that rectangle.
outer_at() {
  local l r t b x y w h
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -nE 's/.*= ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+).*/\1 \2 \3 \4/p')
  read -r x y w h < <(geometry "$1")
  local got=($((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))) want=("${@:2}") i d
  for i in 0 1 2 3; do
    d=$((got[i] - want[i]))
    ((d >= -2 && d <= 2)) || { echo "${got[*]}"; return 1; }
  done
}

supported() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -q "$1"; }

# crlf LINE...: lines as the authoring tool writes them.
crlf() { printf '%s\r\n' "$@"; }

# The demonstration: grey 320x240 frames at 10 fps at (352, 264). Frame 3
# waits for the key A, with a red arrow beside a 320x170 message; frame 6
# is a plain message to end with.
demo=$E2E_TMP/demo/
make_video "$demo" 320 240 10 gray
crlf 'keyboard KeyCode' 'Mouse X=0010 Y=0010' 'keyboard KeyCode' 'KeyCode=65' >"${demo}1.dat"
{
  printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Type the letter A.\\par}\r\n'
  crlf EDCOLOR clWhite EDTITLE "Key step" TOP 10 LEFT 10 HEIGHT 170 WIDTH 320
  crlf GraphicName AL GraphicLeft 10 GraphicTop 190 GraphicColor R IM ''
} >"${demo}3.rtf"
{
  printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 The end.\\par}\r\n'
  crlf EDCOLOR clWhite EDTITLE "Last" '' '' '' '' '' '' '' '' '' ''
} >"${demo}6.rtf"

export HOME=$E2E_TMP/home
mkdir -p "$HOME"
played=()
skipped=()

for wm in "${wms[@]}"; do
  command=$(wm_command "$wm")
  [[ -n $command ]] || fail "no such window manager: $wm"
  if ! command -v "${command%% *}" >/dev/null; then
    echo "SKIP $wm: ${command%% *} is not installed (tools/install-deps installs it)"
    skipped+=("$wm")
    continue
  fi
  E2E_LABEL="$wm: "
  note "window manager: $wm"
  start_x 1024 768
  # shellcheck disable=SC2086 # the command's words
  dbus-run-session -- $command >"$E2E_TMP/$wm.log" 2>&1 &
  E2E_PIDS+=($!)
  if ! wait_until 30 wm_up; then
    echo "SKIP $wm: it did not start under Xvfb: $(tail -n 3 "$E2E_TMP/$wm.log" | tr '\n' ' ')"
    skipped+=("$wm")
    stop_x
    continue
  fi
  make_launcher "$E2E_TMP/launched-$wm"

  start_player "$player" "$demo"
  prompt=$(wait_window '^Information$' 30) || fail "${E2E_LABEL}no start prompt"
  form=$(wait_window '^Form1$' 5) || fail "${E2E_LABEL}no player window"
  in_front "$prompt" "$form" || fail "${E2E_LABEL}the start prompt opened behind the player window"

  note "$wm: the player covers the screen"
  E2E_STEADY_SINCE=
  wait_until 10 steady 0.5 covers_screen "$form" || fail "${E2E_LABEL}the player window lies at $(geometry "$form")"
  if supported _NET_WM_STATE_FULLSCREEN; then
    xprop -id "$form" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN ||
      fail "${E2E_LABEL}the player window is not full screen: $(xprop -id "$form" _NET_WM_STATE)"
  fi
  answer '^Information$' Return 10

  note "$wm: the key step's message, its arrow, and the ways to close it"
  info=$(wait_window '^Key step$' 30) || fail "${E2E_LABEL}no message at the key frame"
  wait_focus "$info" || fail "${E2E_LABEL}the message did not take the focus"
  arrow=$(wait_window '^frmGraphic$' 2) || fail "${E2E_LABEL}no arrow"
  override_redirect "$arrow" || fail "${E2E_LABEL}the window manager manages the arrow window"
  in_front "$arrow" "$form" || fail "${E2E_LABEL}the arrow is behind the player window"
  # At the video's (10, 10), 320x170 outside, where the manager tells its
  # frame; inside those bounds where it does not (twm).
  if xprop -id "$info" _NET_FRAME_EXTENTS | grep -q '='; then
    wait_until 5 outer_at "$info" 362 274 320 170 >/dev/null ||
      fail "${E2E_LABEL}the message's outside is $(outer_at "$info" 362 274 320 170), expected 362 274 320 170"
  else
    read -r x y w h < <(geometry "$info")
    ((x >= 362 && y >= 274 && x + w <= 362 + 320 && y + h <= 274 + 170 && w >= 300 && h >= 120)) ||
      fail "${E2E_LABEL}the message's inside is at $x $y ${w}x$h, 320x170 outside at 362 274"
  fi
  # The window draws its own frame, its caption bar and border in the same
  # colours under every manager, and no manager's frame lies around it: not
  # even under twm, which reads no Motif hints and by its system
  # configuration decorates transient windows.
  own_frame_only() {
    local top
    top=$(toplevel "$info")
    [[ $(geometry "$top") == "362 274 320 170" ]] && xwininfo -id "$top" | grep -q 'Border width: 0$'
  }
  wait_until 5 own_frame_only || fail "${E2E_LABEL}the message's frame lies at $(geometry "$(toplevel "$info")")"
  # A manager that announces itself the standard way keeps the message its own.
  if wm_running && override_redirect "$info"; then
    fail "${E2E_LABEL}the message is shown past the window manager"
  fi
  read -r x y w h < <(geometry "$info")
  expect_pixel "${E2E_LABEL}caption bar" $((x + w - 30)) $((y + 5)) 10,36,106
  expect_pixel "${E2E_LABEL}border" $((x + 1)) $((y + h / 2)) 212,208,200
  caption_text=$(count_pixels 80 16 $((x + 3)) $((y + 3)) 'r > 200 && g > 200 && b > 200')
  ((caption_text > 20)) || fail "${E2E_LABEL}no caption in the caption bar ($caption_text white pixels)"
  if xprop -id "$info" _NET_WM_ALLOWED_ACTIONS | grep -q '_NET_WM_ACTION_MAXIMIZE'; then
    fail "${E2E_LABEL}the message can be maximised: $(xprop -id "$info" _NET_WM_ALLOWED_ACTIONS)"
  fi
  step_gone() { ! window_shown '^Key step$'; }
  xdotool key alt+F4
  # Each request is handled at once; a second is ample to see the window go.
  never_during 1 step_gone || fail "${E2E_LABEL}Alt+F4 closed the key step's message"
  wmctrl -i -c "$info"
  never_during 1 step_gone || fail "${E2E_LABEL}_NET_CLOSE_WINDOW closed the key step's message"
  "$xclose" "$info"
  never_during 1 step_gone || fail "${E2E_LABEL}WM_DELETE_WINDOW closed the key step's message"
  kill -0 "$pid" 2>/dev/null || fail "${E2E_LABEL}a close request ended the program"
  xdotool windowminimize "$info" 2>/dev/null || true
  shown_not_hidden() {
    window_shown '^Key step$' && ! xprop -id "$info" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN
  }
  # Shown for a whole second on end: the minimise has been done and undone by then.
  E2E_STEADY_SINCE=
  wait_until 5 steady 1 shown_not_hidden || fail "${E2E_LABEL}the key step's message stayed minimised"
  wait_focus "$info" || fail "${E2E_LABEL}the message lost the focus (focus on $(xdotool getwindowfocus) $(xdotool getwindowfocus getwindowname 2>&1), message $info $(xprop -id "$info" _NET_WM_STATE WM_STATE | tr "\n" " "))"

  note "$wm: dragging the caption bar moves the message, which keeps the keys"
  read -r x y w h < <(geometry "$info")
  xdotool mousemove $((x + 60)) $((y + 8)) mousedown 1
  for step in 1 2 3 4; do xdotool mousemove $((x + 60 + 10 * step)) $((y + 8 + 5 * step)); done
  xdotool mouseup 1
  dragged() { [[ $(geometry "$info") == "$((x + 40)) $((y + 20)) $w $h" ]]; }
  wait_until 5 dragged || fail "${E2E_LABEL}the message lies at $(geometry "$info") after a drag from $x $y by 40 20"
  # The pointer over the player window again (focus may follow it).
  xdotool mousemove 900 700
  wait_focus "$info" || fail "${E2E_LABEL}the message lost the focus after the drag (focus on $(xdotool getwindowfocus))"
  expect_pixel "${E2E_LABEL}caption bar after the drag" $((x + 40 + w - 30)) $((y + 20 + 5)) 10,36,106

  note "$wm: the key hint in front, then the keys back on the message"
  # Where the manager binds no Alt+F4 (twm), the program saw those keys as
  # wrong ones and shows hints for them first; each stays 3 s.
  wait_window_gone '^Instruction$' 30 1 || fail "${E2E_LABEL}the hints for Alt+F4 did not go away"
  xdotool key b c
  hint=$(wait_window '^Instruction$' 10) || fail "${E2E_LABEL}no key hint after two wrong keys"
  override_redirect "$hint" || fail "${E2E_LABEL}the window manager manages the key hint"
  in_front "$hint" "$info" || fail "${E2E_LABEL}the key hint opened behind the message"
  # The keys are back on the message as the hint goes: the key typed at
  # once is not lost, and the release queued behind the hint's key does not
  # bring it back.
  wait_window_gone '^Instruction$' 20 || fail "${E2E_LABEL}the key hint did not go away"
  xdotool key a
  wait_window_gone '^Key step$' 5 || fail "${E2E_LABEL}the key typed as the hint went was lost"

  note "$wm: the Confirm dialog in front of the message"
  info=$(wait_window '^Last$' 30) || fail "${E2E_LABEL}no message at frame 6"
  wait_focus "$info" || fail "${E2E_LABEL}the last message did not take the focus"
  xdotool key Escape
  confirm=$(wait_window '^Confirm$' 10) || fail "${E2E_LABEL}Escape did not ask to quit"
  wait_focus "$confirm" || fail "${E2E_LABEL}the Confirm dialog did not take the focus"
  in_front "$confirm" "$info" || fail "${E2E_LABEL}the Confirm dialog opened behind the message"
  xdotool key n
  wait_window_gone '^Confirm$' 5 || fail "${E2E_LABEL}No did not close the dialog"
  wait_focus "$info" || fail "${E2E_LABEL}the keys did not come back to the message after No"
  xdotool key space
  player_ends 20 "${E2E_LABEL}the player did not end after the last frame"
  launched || fail "${E2E_LABEL}the launcher was not started at the end of the video"
  played+=("$wm")
  stop_x
done
E2E_LABEL=
echo "played under: ${played[*]:-none}; skipped: ${skipped[*]:-none}"
((${#played[@]})) || fail "no window manager could be started"
echo PASS
