#!/usr/bin/env bash
# Lessons recorded by pladeno-record from real applications are played by
# pladeno to their end, the viewer answering every step with what the
# recording holds: the character of the frame's KeyCode= field, or a click on
# the frame's recorded pointer position (where the step's arrow points).
# galculator: keypad clicks "1", "2", "*", "7", "=", an item of the Edit
# menu, then "5+3" typed and Enter; mousepad: a line typed (a space among its
# keys), then Ctrl+S (the save dialog it opens is left alone: without a
# window manager its name field lies off the screen). Each folder checks
# cleanly, also as a test; the test-mode report
# gives every step passed at the first try, at the recorded and at the
# default pace, also when the viewer types a run of text on at its recorded
# pace without waiting for each of its frames; a wrong key costs its step
# one try; practice mode goes through without a hint.
# Usage: record_play_e2e.sh PLADENO XCLOSE
set -Eeuo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/recording.sh"
# A command that fails unchecked names itself.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND (status $?)" >&2' ERR

player=$1
recorder=$(dirname "$player")/pladeno-record
checker=$(dirname "$player")/pladeno-check
command -v galculator >/dev/null && command -v xev >/dev/null ||
  { echo "SKIP: galculator or xev missing (tools/install-deps)"; exit 0; }

# json FILE EXPRESSION: EXPRESSION (Python, over the document `r`) holds.
json() { python3 -c 'import json, sys; r = json.load(open(sys.argv[1])); sys.exit(0 if eval(sys.argv[2]) else 1)' "$1" "$2"; }
# popup: "X Y WIDTH HEIGHT" of galculator's open menu, empty while none is.
popup() { popup_of galculator "$calc"; }

# start_recording FOLDER / stop_recording: pladeno-record with steps, ended
# as a service manager ends it.
start_recording() {
  rec_out=$1
  "$recorder" --fps 10 --steps --quiet "$rec_out" 2>"$E2E_TMP/record.err" &
  rec=$!
  E2E_PIDS+=("$rec")
  wait_until 10 test -s "$rec_out/unfinished-take/1.dat" || fail "the recorder wrote no frame"
}
stop_recording() {
  kill -TERM "$rec" 2>/dev/null || fail "the recorder ended by itself: $(cat "$E2E_TMP/record.err")"
  wait "$rec" || fail "the recorder failed: $(cat "$E2E_TMP/record.err")"
  "$checker" --strict --mode test "$rec_out" >"$E2E_TMP/check" || fail "the recording does not check: $(cat "$E2E_TMP/check")"
  grep -q '0 errors, 0 warnings' "$E2E_TMP/check" || fail "the check found: $(cat "$E2E_TMP/check")"
}

# make_plan FOLDER PLAN: the viewer's answers, read from the folder, a line
# per annotated frame: "FRAME key CODE", "FRAME click X Y" (screen pixels:
# the video fills the screen) or "FRAME message". A click step's arrow must
# point at the spot the frame script holds, where the player waits for the
# click.
make_plan() {
  python3 - "$1" >"$2" <<'EOF' || fail "the steps of $1: $(cat "$2")"
import os, re, sys
folder = sys.argv[1]
lines = open(os.path.join(folder, "1.dat"), "rb").read().decode("latin-1").split("\r\n")
frames = sorted(int(f[:-4]) for f in os.listdir(folder) if re.fullmatch(r"[0-9]+\.rtf", f))
for n in frames:
    text = open(os.path.join(folder, f"{n}.rtf"), "rb").read().decode("latin-1")
    block = text[text.rindex("}") + 1:].split("\r\n")
    line = lines[n]
    key = re.search(r"KeyCode=([ 0-9]{1,3})", line)
    pos = re.search(r"Mouse X=(\d{4}) Y=(\d{4})", line)
    if "IM" not in block:
        print(n, "message")
    elif key:
        print(n, "key", int(key.group(1)))
    else:
        assert pos, f"frame {n}: an interactive step without a position: {line!r}"
        x, y = int(pos.group(1)), int(pos.group(2))
        value = lambda name: block[block.index(name) + 1]
        arrow, ax, ay = value("GraphicName"), int(value("GraphicLeft")), int(value("GraphicTop"))
        # The 44x43 arrow's tip is the corner its name says, 16 pixels from
        # the spot.
        tip_x = ax - 16 if arrow[2] == "W" else ax + 44 - 1 + 16
        tip_y = ay - 16 if arrow[1] == "N" else ay + 43 - 1 + 16
        assert (tip_x, tip_y) == (x, y), f"frame {n}: the arrow points at {(tip_x, tip_y)}, the script holds {(x, y)}"
        print(n, "click", x, y)
EOF
}

# type_code CODE: types the character CODE as a keyboard does.
type_code() {
  case $1 in
  13) xdotool key Return ;;
  9) xdotool key Tab ;;
  8) xdotool key BackSpace ;;
  [1-9] | 1[0-9] | 2[0-6]) xdotool key "ctrl+$(printf "\\x$(printf %x $(($1 + 96)))")" ;;
  *) xdotool type -- "$(printf "\\x$(printf %x "$1")")" ;;
  esac
}

# shown_times: how often the information window has been mapped since the
# first step showed it (xev sees each map; polling could miss a window
# hidden and at once shown again for the next frame of a run). Without a
# window manager every show maps the window at once; under one, a message
# hidden again before the manager maps it is never mapped at all.
shown_times() { grep -c '^MapNotify' "$E2E_TMP/maps" || true; }
shown_again() { (($(shown_times) >= $1)) && window_shown '^Step [0-9]+$'; }

# run_codes PLAN FRAME: the key codes of the run of key frames from FRAME
# on, its frames one after another.
run_codes() {
  awk -v from="$2" '$2 == "key" && $1 == from { printf "%s ", $3; from++ }' "$1"
}

# type_run CODE...: the keys typed 150 ms apart, as the recording typed them:
# the text at one go (xdotool would type a new line as Linefeed, not Enter),
# then the key that ends it.
type_run() {
  local text= code
  for code in "$@"; do
    if ((code >= 32)); then text+=$(printf "\\x$(printf %x "$code")"); fi
  done
  if [[ -n $text ]]; then xdotool type --delay 150 -- "$text"; fi
  for code in "$@"; do
    if ((code < 32)); then
      sleep 0.15
      type_code "$code"
    fi
  done
}

# play_through LABEL FOLDER PLAN HOW OPTION...: plays FOLDER and answers the
# steps of PLAN as the viewer. HOW: "exact" answers each step once it is
# shown; "wrong" types a wrong key before the first key step's; "fluent"
# types each run of text at the pace it was recorded, 150 ms a key, once
# its first frame is shown, as a viewer types what the message asks for. A
# key hint at any step fails.
play_through() {
  local label=$1 folder=$2 plan=$3 how=$4
  shift 4
  E2E_LABEL="$label: "
  start_player "$player" "$@" "$folder"
  answer '^Information$' Return 30
  local k=0 info= xev_pid= frame kind a b run_to=-1 caption codes
  while read -r frame kind a b; do
    if ((frame <= run_to)); then
      # Typed already, with the run's first key.
      k=$((k + 1))
      continue
    fi
    if ((k == 0)); then
      info=$(wait_window '^Step 1$' 60) || fail "${E2E_LABEL}the first step did not show"
      stdbuf -oL xev -id "$info" -event structure >"$E2E_TMP/maps" 2>/dev/null &
      xev_pid=$!
      E2E_PIDS+=("$xev_pid")
    else
      wait_until 60 shown_again "$k" || fail "${E2E_LABEL}frame $frame's step did not show (the window was shown again $(shown_times) times)"
    fi
    k=$((k + 1))
    wait_focus "$info" || fail "${E2E_LABEL}the step at frame $frame did not take the focus"
    window_shown '^Instruction$' && fail "${E2E_LABEL}a key hint at frame $frame"
    case $kind in
    key)
      read -r -a codes <<<"$(run_codes "$plan" "$frame")"
      if [[ $how == fluent && ${#codes[@]} -gt 1 ]]; then
        caption=$(xdotool getwindowname "$info")
        type_run "${codes[@]}"
        run_to=$((frame + ${#codes[@]} - 1))
        # Every frame of the run shows its message and takes its key.
        run_taken() { (($(shown_times) >= k + ${#codes[@]} - 2)) && ! window_shown "^$caption\$"; }
        wait_until 15 run_taken ||
          fail "${E2E_LABEL}the run from frame $frame, typed on, was not taken (the window was shown again $(shown_times) times)"
        continue
      fi
      if [[ $how == wrong ]]; then
        # Not the awaited key, whatever the frame waits for.
        [[ $a == 81 ]] && xdotool key w || xdotool key q
        how=exact
      fi
      type_code "$a"
      ;;
    click) click_at "$a" "$b" ;;
    message) xdotool key space ;;
    esac
  done <"$plan"
  kill "$xev_pid" 2>/dev/null || true
}

# expect_report REPORT PLAN HOW: the test-mode report says that every step
# of PLAN passed at the first try, but the first key step at the second with
# HOW=wrong.
expect_report() {
  json "$1" 'r["mode"] == "test" and r["passed"]' || fail "${E2E_LABEL}the report's head: $(cat "$1")"
  python3 - "$@" <<'EOF' || fail "${E2E_LABEL}the report's steps: $(cat "$1")"
import json, sys
steps = json.load(open(sys.argv[1]))["steps"]
plan = [l.split() for l in open(sys.argv[2]) if l.split()[1] != "message"]
wanted, wrong = [], sys.argv[3] == "wrong"
for frame, kind, *_ in plan:
    late = wrong and kind == "key"
    wrong = wrong and not late
    wanted.append((int(frame), kind, "later" if late else "first", 2 if late else 1))
got = [(s["frame"], s["kind"], s["result"], s["tries"]) for s in steps]
if got != wanted:
    sys.exit(f"got {got}, wanted {wanted}")
EOF
}

# test_run LABEL FOLDER PLAN HOW OPTION...: a run in test mode to its
# result box and report.
test_run() {
  local report=$E2E_TMP/report.json
  rm -f "$report"
  play_through "$1" "$2" "$3" "$4" --mode test --report "$report" "${@:5}"
  answer '^Pladeno$' Return 60 "${E2E_LABEL}no result box at the end"
  player_ends 20 "${E2E_LABEL}the player did not end after the result box"
  expect_report "$report" "$3" "$4"
  [[ $4 == wrong ]] || json "$report" 'r["score"] == 1' || fail "${E2E_LABEL}the score: $(cat "$report")"
}

start_x 1024 768
e2e_session_bus

note "recording galculator"
galculator >/dev/null 2>&1 &
app=$!
E2E_PIDS+=("$app")
calc=$(wait_window '^galculator$') || fail "galculator did not start"
eval "$(xdotool getwindowgeometry --shell "$calc")"
xdotool mousemove 500 500
calc_out=$E2E_TMP/calc
start_recording "$calc_out"
# The keypad's "1", "2", "*", "7" and "=", from the window's top-left corner
# (galculator's basic mode); the recorder names each, which shows they hit.
for spot in "35 279" "100 279" "230 239" "35 199" "295 299"; do
  read -r bx by <<<"$spot"
  click_at $((X + bx)) $((Y + by))
  sleep 0.4
done
# Then Edit and, in the menu that opens (it grabs the pointer), "Copy
# Display Value", its second item.
sleep 0.4
menu_open() { [[ -n $(popup) ]]; }
menu_closed() { [[ -z $(popup) ]]; }
click_at $((X + 45)) $((Y + 12))
wait_until 5 menu_open || fail "the Edit menu did not open"
read -r mx my _ <<<"$(popup)"
click_at $((mx + 50)) $((my + 37))
wait_until 5 menu_closed || fail "the menu's item did not close the menu"
sleep 1
xdotool type --delay 150 '5+3'
xdotool key Return
sleep 1
stop_recording
kill "$app" 2>/dev/null || fail "galculator ended during the recording"
wait "$app" 2>/dev/null || true
for name in 1 2 '\*' 7 =; do
  grep -lq "Click the \"$name\" button\." "$calc_out"/*.rtf || fail "no step clicks the \"$name\" button"
done
calc_plan=$E2E_TMP/calc.plan
make_plan "$calc_out" "$calc_plan"
note "steps: $(paste -sd, "$calc_plan")"
[[ $(grep -c ' click ' "$calc_plan") == 7 && $(grep -c ' key ' "$calc_plan") == 4 ]] ||
  fail "not 7 clicks and 4 keys: $(cat "$calc_plan")"

note "galculator: test mode, recorded pace"
test_run "galculator, recorded pace" "$calc_out" "$calc_plan" exact --pace recorded
note "galculator: test mode, default pace, a wrong key once"
test_run "galculator, default pace" "$calc_out" "$calc_plan" wrong
note "galculator: test mode, recorded pace, typed on through the run"
test_run "galculator, typed on" "$calc_out" "$calc_plan" fluent --pace recorded
note "galculator: practice mode, typed on through the run"
play_through "galculator, practice" "$calc_out" "$calc_plan" fluent --pace recorded --report "$E2E_TMP/practice.json"
player_ends 60 "${E2E_LABEL}the player did not end at the end of the video"
json "$E2E_TMP/practice.json" 'r["mode"] == "practice" and r["xapi"][-1]["verb"]["display"]["en-US"] == "completed"' ||
  fail "the practice report: $(cat "$E2E_TMP/practice.json")"

if command -v mousepad >/dev/null; then
  note "recording mousepad"
  mkdir -p "$E2E_TMP/home"
  HOME=$E2E_TMP/home mousepad >/dev/null 2>&1 &
  app=$!
  E2E_PIDS+=("$app")
  editor=$(wait_window 'Mousepad$' 20) || fail "mousepad did not start"
  # Without a window manager the keys go where the pointer is.
  xdotool mousemove 300 300
  xdotool windowfocus --sync "$editor"
  note_out=$E2E_TMP/note
  start_recording "$note_out"
  xdotool type --delay 150 'Buy milk'
  sleep 1.7
  xdotool key ctrl+s
  wait_window '^Save As$' 20 >/dev/null || fail "Ctrl+S opened no save dialog"
  sleep 0.5
  stop_recording
  kill "$app" 2>/dev/null || fail "mousepad ended during the recording"
  wait "$app" 2>/dev/null || true
  note_plan=$E2E_TMP/note.plan
  make_plan "$note_out" "$note_plan"
  note "steps: $(paste -sd, "$note_plan")"
  [[ $(awk '$2 == "key" { printf "%s ", $3 }' "$note_plan") == "66 85 89 32 77 73 76 75 19 " ]] ||
    fail "the keys of the note: $(cat "$note_plan")"
  note "mousepad: test mode, recorded pace"
  test_run "mousepad, recorded pace" "$note_out" "$note_plan" exact --pace recorded
  note "mousepad: practice mode, default pace, typed on through the runs"
  play_through "mousepad, practice" "$note_out" "$note_plan" fluent
  player_ends 60 "${E2E_LABEL}the player did not end at the end of the video"
else
  note "SKIP: mousepad missing"
fi

stop_x
echo PASS
