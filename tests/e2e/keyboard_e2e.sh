#!/usr/bin/env bash
# The real program on a real X server, keys as viewers' keyboards send them:
# on Russian, German and French layouts every wrong key counts as on the US
# one (its character and its release), so the key hint comes at the same
# wrong key; a key held until X repeats it counts once, on its release.
# Usage: keyboard_e2e.sh PATH/TO/pladeno PATH/TO/xclose
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
player=$1

# An interactive annotation titled `title`: every other parameter left out.
write_annotation() {
  local file=$1 title=$2
  {
    printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Type the key.\\par}\r\n'
    printf 'EDCOLOR\r\nclWhite\r\nEDTITLE\r\n%s\r\n' "$title"
    printf '\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n'
    printf 'IM\r\n\r\n'
  } >"$file"
}

hint_shown() { window_shown '^Instruction$'; }

# key_step TITLE: the step's message is up and has the keys.
key_step() {
  local message
  message=$(wait_window "^$1\$" 30) || fail "no message for the step '$1'"
  wait_focus "$message" || fail "the message '$1' did not take the focus"
}

# no_hint_yet WHAT: the hint stays away. A further count would show it at
# once; a second is ample for one that came wrongly.
no_hint_yet() {
  never_during 1 hint_shown || fail "the key hint came after $1"
}

# hint_comes WHAT: the hint comes, and goes once its repeats are over (each
# stays 3 s; gone means gone for a second).
hint_comes() {
  wait_window '^Instruction$' 10 >/dev/null || fail "no key hint after $1"
  wait_window_gone '^Instruction$' 20 1 || fail "the key hints after $1 did not go away"
}

# step_ends TITLE KEY: KEY is the expected one and closes the message.
step_ends() {
  xdotool key "$2"
  wait_window_gone "^$1\$" 5 || fail "$2 did not end the step '$1'"
}

start_round "" || { echo PASS; exit 0; }

# A grey video of 10 frames. Key steps on frames 2, 4, 6 and 8; the pointer
# moves of frames 1, 3, 5 and 7 handle the release of the key that ended the
# step before, which would otherwise count in the next step.
demo=$E2E_TMP/demo/
make_video "$demo" 320 240 10 gray
printf '%s\r\n' 'keyboard KeyCode' 'Mouse X=0010 Y=0010' 'KeyCode=49' 'Mouse X=0110 Y=0010' 'KeyCode=51' \
  'Mouse X=0010 Y=0010' 'KeyCode=49' 'Mouse X=0110 Y=0010' 'KeyCode=65' >"$demo/1.dat"
write_annotation "$demo/2.rtf" "Russian"
write_annotation "$demo/4.rtf" "German"
write_annotation "$demo/6.rtf" "French"
write_annotation "$demo/8.rtf" "Held key"
make_launcher "$E2E_TMP/launched"

xdotool mousemove --sync 0 0
start_player "$player" "$demo"
answer '^Information$' Return 30

note "Russian: Cyrillic letters count on press and release"
key_step Russian
setxkbmap ru
xdotool key Cyrillic_ve
no_hint_yet "one Cyrillic letter"
xdotool key Cyrillic_ve
hint_comes "two Cyrillic letters"
step_ends Russian 1

note "German: Shift+3 types a section sign and counts three times"
key_step German
setxkbmap de
# Shift held while 3 is typed: a section sign, the release of a key that
# then reads as one, and Shift's own release, the third count.
xdotool keydown Shift_L
xdotool key 3
xdotool keyup Shift_L
hint_comes "one section sign"
step_ends German 3

note "French: the 1 key types an ampersand and counts twice"
key_step French
setxkbmap fr
xdotool key ampersand
no_hint_yet "one ampersand"
xdotool key ampersand
hint_comes "two ampersands"
# The digit is Shift with the same key.
step_ends French 1

note "held key: repeated while held, counted once"
key_step "Held key"
setxkbmap us
# X repeats a key held for 660 ms every 40 ms: two seconds of holding send
# dozens of repeats, each of which once counted as a wrong key.
xdotool keydown Left
never_during 2 hint_shown || { xdotool keyup Left; fail "the key hint came while Left was held"; }
xdotool keyup Left
no_hint_yet "Left held and released"
xdotool key Left
no_hint_yet "Left held, then typed once"
xdotool key Left
hint_comes "Left held, then typed twice"
step_ends "Held key" a

note "playback runs to the end"
player_ends 30 "the player did not end after the last frame"
launched || fail "the launcher was not started at the end of the video"
stop_x
echo PASS
