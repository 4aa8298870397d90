#!/usr/bin/env bash
# The player's modes on a real X server: a test fails a click step after its
# tries, shows the answer, ends with the result box and writes the report;
# watch goes through a lesson without any input; a report that cannot be
# written ends the player with status 1.
# Usage: playermodes_e2e.sh PATH/TO/pladeno [PATH/TO/xclose]
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
player=$1

crlf() { printf '%s\r\n' "$@"; }
rtf() { printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 %s\\par}\r\n' "$1"; }
# json FILE EXPRESSION: EXPRESSION (Python, over the document `r`) holds.
json() { python3 -c 'import json, sys; r = json.load(open(sys.argv[1])); sys.exit(0 if eval(sys.argv[2]) else 1)' "$1" "$2"; }

start_round "" || { echo PASS; exit 0; }
make_launcher "$E2E_TMP/launched"

# A 320x240 video at (352, 264); frame 2 waits for a click on the video's
# (100, 100), the screen's (452, 364).
demo=$E2E_TMP/demo/
make_video "$demo" 320 240 6 gray
crlf 'Mouse X=0010 Y=0010' 'Mouse X=0020 Y=0020' 'Mouse X=0100 Y=0100' 'Mouse X=0100 Y=0100' \
  'Mouse X=0100 Y=0100' 'Mouse X=0100 Y=0100' >"${demo}1.dat"
{ rtf "Click the spot."; crlf EDCOLOR clWhite EDTITLE "Step" TOP 10 LEFT 20 HEIGHT 100 WIDTH 200 '' '' '' '' IM ''; } >"${demo}2.rtf"

note "test: two misses fail the step, its answer is shown and the result comes at the end"
start_player "$player" --mode test --tries 2 --report "$E2E_TMP/test.json" "$demo"
answer '^Information$' Return
wait_window '^Step$' 30 >/dev/null || fail "no message at the click frame"
xdotool mousemove --sync 900 700 click 1
never_during 1 wait_window_gone '^Step$' 0 || fail "one miss ended the step"
xdotool mousemove --sync 900 710 click 1
wait_window_gone '^Step$' 10 || fail "the second miss did not fail the step"
expect_pointer 452 364 "the answer did not take the pointer to the spot"
answer '^Pladeno$' Return 30 "no result box at the end"
player_ends 20 "the player did not end after the result box"
json "$E2E_TMP/test.json" 'r["mode"] == "test" and r["score"] == 0 and not r["passed"] and r["mastery"] == 80' ||
  fail "the report's head: $(cat "$E2E_TMP/test.json")"
json "$E2E_TMP/test.json" '[(s["frame"], s["kind"], s["result"], s["tries"]) for s in r["steps"]] == [(2, "click", "failed", 2)]' ||
  fail "the report's steps: $(cat "$E2E_TMP/test.json")"
json "$E2E_TMP/test.json" '[s["verb"]["display"]["en-US"] for s in r["xapi"]] == ["answered", "failed"]' ||
  fail "the report's statements: $(cat "$E2E_TMP/test.json")"

note "watch: the lesson plays through without input"
start_player "$player" --mode watch --report "$E2E_TMP/watch.json" "$demo"
answer '^Information$' Return
wait_window '^Step$' 30 >/dev/null || fail "no message at the click frame"
wait_window_gone '^Step$' 15 || fail "the message did not go on by itself"
player_ends 20 "the player did not end by itself"
json "$E2E_TMP/watch.json" 'r["mode"] == "watch" and r["steps"] == [] and r["xapi"][-1]["verb"]["display"]["en-US"] == "completed"' ||
  fail "the watch report: $(cat "$E2E_TMP/watch.json")"

note "a report that cannot be written"
start_player "$player" --mode watch --report "$E2E_TMP/no/such/folder/r.json" "$demo" 2>"$E2E_TMP/err"
answer '^Information$' Return
answer '^Pladeno$' Return 60 "no box saying the report was not written"
player_ends 20 "the player did not end" 1
grep -q "cannot write the report" "$E2E_TMP/err" || fail "nothing on standard error: $(cat "$E2E_TMP/err")"

stop_x
echo PASS
