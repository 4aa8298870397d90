# Checks shared by the packaging tests: what an install puts under a prefix,
# and the installed player started without an argument playing the sample
# installed beside it. On top of the end-to-end helpers.
here_packaging=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here_packaging/../e2e/lib.sh"

# help_options PROGRAM: the long options its --help lists, one a line.
help_options() { "$1" --help | sed -n '/^Options:/,/^[^ ]/p' | grep -oE '^  (-[a-z], )?--[a-z0-9-]+' | grep -oE -- '--[a-z0-9-]+$'; }

# check_installed PREFIX PROGRAM...: each program answers --version; its
# manual page and bash completion are there and know every option its --help
# lists; the sample, the menu entries and their icons are in place.
check_installed() {
  local prefix=$1 p option warnings
  shift
  for p in "$@"; do
    note "installed: $p"
    [[ -x $prefix/bin/$p ]] || fail "$prefix/bin/$p is not installed"
    [[ $("$prefix/bin/$p" --version) =~ ^$p\ [0-9] ]] || fail "$p --version says '$("$prefix/bin/$p" --version)'"
    local manual=$prefix/share/man/man1/$p.1.gz completion=$prefix/share/bash-completion/completions/$p
    [[ -f $manual ]] || fail "no manual page for $p"
    warnings=$(zcat "$manual" | groff -man -ww -z 2>&1) || fail "$p's manual page does not format"
    [[ -z $warnings ]] || fail "$p's manual page: $warnings"
    [[ -f $completion ]] || fail "no bash completion for $p"
    local offered
    offered=$(bash -c 'source "$1"; COMP_WORDS=("$2" -); COMP_CWORD=1; "$3"; printf "%s\n" "${COMPREPLY[@]}"' \
      _ "$completion" "$p" "_${p//-/_}") || fail "$p's completion does not run"
    for option in $(help_options "$prefix/bin/$p"); do
      zcat "$manual" | sed 's/\\-/-/g' | grep -q -- "$option" || fail "$p's manual page lacks $option"
      grep -qx -- "$option" <<<"$offered" || fail "$p's completion does not offer $option"
    done
  done
  local sample=$prefix/share/pladeno/sample
  for f in 1.avi 1.dat 5.rtf 95.rtf star.bmp result.png; do
    [[ -f $sample/$f ]] || fail "the installed sample lacks $f"
  done
  for p in pladeno pladeno-edit; do
    [[ " $* " == *" $p "* ]] || continue
    local entry=$prefix/share/applications/$p.desktop
    [[ -f $entry ]] || fail "no menu entry for $p"
    desktop-file-validate "$entry" || fail "$p.desktop is not a valid menu entry"
    grep -qx "Exec=$p %f" "$entry" || fail "$p.desktop does not start $p"
    [[ -f $prefix/share/icons/hicolor/48x48/apps/$p.png && -f $prefix/share/icons/hicolor/scalable/apps/$p.svg ]] ||
      fail "no icon for $p"
  done
}

# play_installed_sample PLAYER [picture]: the installed player, started
# without an argument from a folder that holds no demonstration, plays the
# installed sample: its welcome shows; with "picture", playback goes on to the
# frame whose picture lies in the sample folder only (some ten seconds of
# video). Then the player is ended.
play_installed_sample() {
  local player=$1 prompt info
  note "the installed player plays the installed sample"
  start_x 1024 768
  pushd / >/dev/null
  start_player "$player"
  popd >/dev/null
  prompt=$(wait_window '^Information$' 20) || fail "the installed player showed no start prompt"
  type_to "$prompt" Return
  info=$(wait_window '^Welcome to Pladeno$' 20) || fail "the installed player did not play the installed sample"
  if [[ ${2:-} == picture ]]; then
    space_closes '^Welcome to Pladeno$' "$info"
    info=$(wait_window '^Step 1: the keypad( — Pladeno)?$' 30) || fail "no message at the sample's frame 30"
    space_closes '^Step 1: the keypad( — Pladeno)?$' "$info"
    wait_window '^Step 2: the result( — Pladeno)?$' 60 >/dev/null || fail "no message at the sample's frame 95"
    wait_window '^frmImage$' 5 >/dev/null || fail "the sample's picture was not found"
    expect_pixel "the sample's star picture" 96 56 255,204,0
  fi
  # The player first, so that it does not outlive its X server.
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  stop_x
}
