# Shared helpers for the end-to-end tests: a private X server (and window
# manager when asked), windows found by title, screenshots and pixels, and
# demo folders made on the spot with ffmpeg.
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
note() { echo "--- $*"; }

# start_x WIDTH HEIGHT [wm]: starts Xvfb on a free display; with "wm", openbox too.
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
    sleep 0.5
  fi
}

# wait_window REGEX [SECONDS]: prints the id of a visible window whose title matches.
wait_window() {
  local re=$1 limit=${2:-15} id
  local end=$((SECONDS + limit))
  while ((SECONDS < end)); do
    id=$(xdotool search --onlyvisible --name "$re" 2>/dev/null | head -n1 || true)
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# wait_gone PID [SECONDS]: waits for a process to end; fails when it does not.
wait_gone() {
  local pid=$1 limit=${2:-20}
  local end=$((SECONDS + limit))
  while ((SECONDS < end)); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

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

# A launcher stand-in that leaves a marker file when started.
make_launcher() {
  local marker=$1
  local script=$E2E_TMP/launcher.sh
  printf '#!/bin/sh\necho started >> "%s"\n' "$marker" >"$script"
  chmod +x "$script"
  export PLADENO_LAUNCHER=$script
}

# make_video DIR WIDTH HEIGHT FRAMES COLOUR: a solid-colour ZMBV AVI at 10 fps.
make_video() {
  local dir=$1 w=$2 h=$3 frames=$4 colour=$5
  mkdir -p "$dir"
  ffmpeg -v error -y -f lavfi -i "color=c=$colour:s=${w}x${h}:r=10" -frames:v "$frames" \
    -c:v zmbv -pix_fmt bgr0 "$dir/1.avi"
}
