# Shared helpers for the end-to-end tests: a private X server (and window
# manager when asked), the program started and ended, waits that poll for a
# window, focus, pixel or pointer position instead of sleeping, and demo
# folders made on the spot with ffmpeg.
set -euo pipefail

E2E_TMP=$(mktemp -d)
E2E_PIDS=()
e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]:-}"; do [[ -n $pid ]] && kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# e2e_session_bus: a private D-Bus session bus for the programs started from
# here on, as every desktop session has one. Without it the toolkit's D-Bus
# client autolaunches dbus-launch where the machine has it, which reads the
# user database: not the program's doing, but it blurs what a trace shows.
e2e_session_bus() {
  command -v dbus-daemon >/dev/null || return 0
  local out
  out=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1) || return 0
  DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$out")
  export DBUS_SESSION_BUS_ADDRESS
  E2E_PIDS+=("$(sed -n 2p <<<"$out")")
}
note() { echo "--- $*"; }
# Prefixes the failures that the helpers below report, e.g. "a damaged file: ".
E2E_LABEL=

# ---- waiting ----------------------------------------------------------------

# Microseconds from a count of seconds such as 3 or 0.25.
e2e_us() {
  local s=$1 frac=000000
  [[ $s == *.* ]] && frac=${s#*.}000000
  echo $(( ${s%%.*}0 / 10 * 1000000 + 10#${frac:0:6} ))
}
e2e_now_us() { echo "${EPOCHREALTIME/[.,]/}"; }

# wait_until SECONDS CMD...: true as soon as CMD succeeds, tried every 50 ms;
# false when it has not by then. The machine is shared and slow at times, so
# limits are generous: a passing test never waits for them.
wait_until() {
  local end=$(( $(e2e_now_us) + $(e2e_us "$1") ))
  shift
  while true; do
    "$@" && return 0
    (( $(e2e_now_us) < end )) || return 1
    sleep 0.05
  done
}

# never_during SECONDS CMD...: false as soon as CMD succeeds within SECONDS.
# This is a deliberate time in which something must NOT happen (a window that
# must stay away); the callers say why each one lasts as long as it does.
never_during() {
  local end=$(( $(e2e_now_us) + $(e2e_us "$1") ))
  shift
  while (( $(e2e_now_us) < end )); do
    "$@" && return 1
    sleep 0.05
  done
  ! "$@"
}

# steady SECONDS CMD...: true once CMD has succeeded at every try for SECONDS
# on end (a try that fails starts the count again). For wait_until, to tell a
# state that lasts from one that flickers past; E2E_STEADY_SINCE= before the
# wait starts the count afresh.
steady() {
  local now
  now=$(e2e_now_us)
  "${@:2}" || { E2E_STEADY_SINCE=; return 1; }
  : "${E2E_STEADY_SINCE:=$now}"
  (( now - E2E_STEADY_SINCE >= $(e2e_us "$1") ))
}

# ---- X server -----------------------------------------------------------------

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# start_x WIDTH HEIGHT [wm]: starts Xvfb on a free display; with "wm", openbox
# too, returning once openbox manages the screen.
start_x() {
  local w=$1 h=$2 wm=${3:-}
  local fifo=$E2E_TMP/displayfd.$RANDOM
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${w}x${h}x24" -nolisten tcp -noreset 3>"$fifo" &
  E2E_PIDS+=($!)
  local n
  read -r n <"$fifo"
  export DISPLAY=":$n"
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
  export XDG_RUNTIME_DIR=$E2E_TMP/runtime
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  if [[ $wm == wm ]]; then
    openbox --sm-disable >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    wait_until 15 wm_running || fail "openbox did not start"
  fi
}

# start_round WM: a round of a test on a fresh 1024x768 X server, with openbox
# when WM is "wm". False for a round not asked for: PLADENO_E2E_ONLY= (none)
# or PLADENO_E2E_ONLY=wm runs only that one.
start_round() {
  [[ -n ${PLADENO_E2E_ONLY+set} && $1 != "$PLADENO_E2E_ONLY" ]] && return 1
  note "window manager: ${1:-none}"
  start_x 1024 768 "$1"
}

# stop_x: ends everything started since start_x (X server, window manager, the
# program) and waits for it, so that the next round starts on a clean slate.
stop_x() {
  local p
  for p in "${E2E_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${E2E_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  E2E_PIDS=()
}

# ---- windows ------------------------------------------------------------------

# window_shown REGEX: true when a visible window's title matches (titles are
# regular expressions: anchor them).
window_shown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

# wait_window REGEX [SECONDS]: prints the id of a visible window whose title
# matches. (xdotool search --sync has no time limit, so that a missing window
# would hang the test; the waits here poll by themselves.)
wait_window() {
  local re=$1 limit=${2:-15} id=
  e2e_found() { id=$(xdotool search --onlyvisible --name "$re" 2>/dev/null | head -n1) && [[ -n $id ]]; }
  wait_until "$limit" e2e_found || return 1
  echo "$id"
}

# wait_window_gone REGEX [SECONDS [STEADY_SECONDS]]: waits until no visible
# window has that title, for STEADY_SECONDS on end when given: a window closed
# and at once shown again is unmapped for a moment in between.
wait_window_gone() {
  local re=$1 limit=${2:-15} steady_s=${3:-0}
  e2e_gone() { ! window_shown "$re"; }
  E2E_STEADY_SINCE=
  wait_until "$limit" steady "$steady_s" e2e_gone
}

# has_focus ID: true when the keyboard focus is on window ID.
has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; }

# wait_focus ID [SECONDS]: waits until window ID has the keyboard focus.
wait_focus() { wait_until "${2:-10}" has_focus "$1"; }

# type_to ID KEY: KEY typed into window ID, given the focus first. (A key sent
# to a message box's window fails with BadWindow, so keys go through the
# keyboard to the focused window.)
type_to() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key "$2"
}

# answer REGEX KEY [SECONDS [MESSAGE]]: the window titled REGEX comes (else
# MESSAGE fails) and takes the focus as a viewer sees it; KEY answers it.
answer() {
  local id
  id=$(wait_window "$1" "${3:-15}") || fail "${4:-${E2E_LABEL}no window '$1'}"
  wait_focus "$id" || fail "${E2E_LABEL}the window '$1' did not take the focus"
  xdotool key "$2"
}

# space_closes REGEX ID: Space on the information window ID closes it.
space_closes() {
  type_to "$2" space
  wait_window_gone "$1" 5 || fail "${E2E_LABEL}Space did not close '$1'"
}

# ---- the program ----------------------------------------------------------

# start_player PROGRAM ARG...: starts the program in the background; its id in pid.
start_player() {
  "$@" &
  pid=$!
  E2E_PIDS+=("$pid")
}

# player_ends SECONDS HANG_MESSAGE [STATUS]: the program in pid ends within
# SECONDS, of itself and not by a signal, with STATUS (default 0; 1 once it
# has shown an error box).
player_ends() {
  local label=$E2E_LABEL want=${3:-0}
  if ! wait_until "$1" e2e_pid_gone; then
    kill -9 "$pid" 2>/dev/null || true
    fail "$2"
  fi
  local rc=0
  wait "$pid" || rc=$?
  ((rc < 128)) || fail "${label}the program died of signal $((rc - 128))"
  ((rc == want)) || fail "${label}the program exited with status $rc, not $want"
}
e2e_pid_gone() { ! kill -0 "$pid" 2>/dev/null; }

# make_launcher MARKER: a launcher stand-in that leaves a marker file when started.
make_launcher() {
  E2E_MARKER=$1
  local script=$E2E_TMP/launcher.sh
  printf '#!/bin/sh\necho started >> "%s"\n' "$E2E_MARKER" >"$script"
  chmod +x "$script"
  export PLADENO_LAUNCHER=$script
}

# launched: the launcher stand-in left its marker, which is taken away for the
# next check. It is started, not waited for, so the marker may come a moment
# after the program has ended.
launched() {
  wait_until 5 test -f "$E2E_MARKER" || return 1
  rm -f "$E2E_MARKER"
}

# dismiss_error_box: the program's error box comes; Return closes it, and the
# program in pid lives on.
dismiss_error_box() {
  local label=$E2E_LABEL id
  id=$(wait_window '^Pladeno$' 15) || fail "${label}no error box"
  wait_focus "$id" || fail "${label}the error box did not take the focus"
  xdotool key Return
  wait_window_gone '^Pladeno$' 5 || fail "${label}Return did not close the error box"
  kill -0 "$pid" 2>/dev/null || fail "${label}the program ended with its error box"
}

# idles_after_error: the video could not be set up; once its error box is
# closed the program in pid waits, without a start prompt, to be closed.
idles_after_error() {
  dismiss_error_box
  # Nothing is left to come after the error: a second is ample for a prompt
  # that would wrongly follow it, or for the program to end.
  never_during 1 window_shown '^Information$' || fail "${E2E_LABEL}a start prompt after a failed set-up"
  kill -0 "$pid" 2>/dev/null || fail "${E2E_LABEL}the program ended after its error"
}

# ---- screen -------------------------------------------------------------------

# pixel X Y: the colour of a screen pixel as "r,g,b".
pixel() {
  import -silent -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
    sed -n '2p' | sed -E 's/^[^(]*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}

# near R,G,B X Y: true when the screen pixel is within 8 of the colour per channel.
near() {
  local want=$1 got
  got=$(pixel "$2" "$3")
  local IFS=,
  local -a w=($want) g=($got)
  local i d
  for i in 0 1 2; do
    d=$(( ${w[i]} - ${g[i]:-999} ))
    (( d < 0 )) && d=$(( -d ))
    (( d <= 8 )) || { echo "$got" >&2; return 1; }
  done
}

# expect_pixel WHAT X Y R,G,B: the screen pixel gets exactly that colour (a
# window is painted some time after it is mapped).
expect_pixel() {
  e2e_pixel_is() { [[ $(pixel "$2" "$3") == "$4" ]]; }
  wait_until 5 e2e_pixel_is "$@" || fail "$1: pixel ($2, $3) is $(pixel "$2" "$3"), expected $4"
}

# count_pixels W H X Y AWK-CONDITION: how many screen pixels of the rectangle
# satisfy the condition on r, g and b.
count_pixels() {
  import -silent -window root -crop "$1x$2+$3+$4" -depth 8 txt:- 2>/dev/null |
    sed -n '2,$p' | sed -E 's/^[^(]*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/' |
    awk "{ r=\$1; g=\$2; b=\$3; if ($5) n++ } END { print n+0 }"
}

# pointer_at X Y: true when the pointer stands there.
pointer_at() { [[ $(xdotool getmouselocation --shell | head -2 | tr '\n' ' ') == "X=$1 Y=$2 " ]]; }

# expect_pointer X Y MESSAGE: the pointer comes to stand at (X, Y).
expect_pointer() {
  wait_until 5 pointer_at "$1" "$2" || fail "$3: $(xdotool getmouselocation)"
}

# ---- demo folders ---------------------------------------------------------

# make_video DIR WIDTH HEIGHT FRAMES COLOUR: a solid-colour ZMBV AVI at 10 fps.
make_video() {
  local dir=$1 w=$2 h=$3 frames=$4 colour=$5
  mkdir -p "$dir"
  ffmpeg -v error -y -f lavfi -i "color=c=$colour:s=${w}x${h}:r=10" -frames:v "$frames" \
    -c:v zmbv -pix_fmt bgr0 "$dir/1.avi"
}
