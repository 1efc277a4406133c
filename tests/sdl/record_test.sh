#!/usr/bin/env bash
# A real session in the window under a virtual X server, typed by xdotool, recorded with
# --record and traced with --trace; the simulator's replay of the recording writes the very same
# trace, event for event and value for value. A session killed outright keeps what was played.
# Then the window replays the first session, with its sound, until an Esc.
#
# Usage: record_test.sh GAME_BINARY SIM_BINARY WORK_DIR
set -euo pipefail

game=$1
sim=$2
work=$3

rm -rf "$work"
mkdir -p "$work"
tag=record
# shellcheck source=tests/sdl/xvfb_rig.sh
source "$(dirname "$0")/xvfb_rig.sh"
need_tools Xvfb xdotool

# Files that cannot be recorded to or replayed are bad command lines, found before any window.
# expect_refused MESSAGE GAME_OPTIONS...
expect_refused() {
  local want=$1
  shift
  set +e
  "$game" "$@" >/dev/null 2>"$work/refused.err"
  local got=$?
  set -e
  [ "$got" -eq 2 ] || fail "$*: status $got, not 2"
  [ "$(cat "$work/refused.err")" == "$want" ] || fail "$*: said $(cat "$work/refused.err")"
}
echo "6 n" >"$work/text.rec"
expect_refused "gravelsprint: $work/text.rec is not a GRAVELSPRINT recording" --replay "$work/text.rec"
expect_refused "gravelsprint: cannot write the recording $work/no/such.rec: No such file or directory (see --help)" \
  --record "$work/no/such.rec"

start_xvfb xvfb
software_renderer

# title_cut_short NAME: a key ends each of the title's pauses, if it comes during the pause, until
# NAME.jsonl shows the main menu.
title_cut_short() {
  for _ in $(seq $((timeout_s * 4))); do
    screens "$work/$1.jsonl" | grep -qx MainMenu && return 0
    xdotool key --window "$window" space
    sleep 0.25
  done
  fail "$1: no main menu"
}

# --- the session: the title cut short by keys, the Garage, a race with a held key, Esc, exit --
start_game live --record "$work/live.rec" --trace "$work/live.jsonl"
title_cut_short live
xdotool key --window "$window" g
wait_for_screen live "$work/live.jsonl" Garage
xdotool type --window "$window" --delay 80 2
xdotool key --window "$window" Return
sleep 0.3
xdotool key --window "$window" n
wait_for_screen live "$work/live.jsonl" RaceStart
# The race itself, after its start picture.
for _ in $(seq $((timeout_s * 10))); do
  grep -q '"ev":"frame"' "$work/live.jsonl" && break
  sleep 0.1
done
xdotool keydown --window "$window" Up
sleep 0.9
xdotool keyup --window "$window" Up
xdotool key --window "$window" Left Left
sleep 0.3
xdotool key --window "$window" Escape
wait_for_screen live "$work/live.jsonl" GameOver
xdotool key --window "$window" e
wait_for_end live
[ "$status" -eq 0 ] || fail "live: the game ended with status $status"
[ ! -s "$work/live.err" ] || fail "live: the game said: $(cat "$work/live.err")"
[ "$(screens "$work/live.jsonl" | tr '\n' ' ')" == "Title MainMenu Garage MainMenu RaceStart GameOver Quit " ] ||
  fail "live: the session went $(screens "$work/live.jsonl" | tr '\n' ' ')"
grep -q '"ev":"frame".*"key":"up"' "$work/live.jsonl" || fail "live: no race frame read the held Up"

# --- the simulator's replay writes the same trace --------------------------------------------
"$sim" --replay "$work/live.rec" --trace "$work/sim.jsonl" 2>"$work/sim.err" ||
  fail "the simulator's replay failed: $(cat "$work/sim.err")"
cmp -s "$work/live.jsonl" "$work/sim.jsonl" ||
  fail "the replay's trace differs from the session's: $(diff "$work/live.jsonl" "$work/sim.jsonl" | head -n 4)"

# --- a session killed on the Garage screen keeps what was played -----------------------------
start_game killed --record "$work/killed.rec" --trace "$work/killed.jsonl"
title_cut_short killed
xdotool key --window "$window" g
wait_for_screen killed "$work/killed.jsonl" Garage
# A second and more on the Garage screen: the recording is written every half second.
sleep 1.2
kill -KILL "$game_pid"
wait "$game_pid" 2>/dev/null || true
"$sim" --replay "$work/killed.rec" --trace "$work/killed.sim.jsonl" 2>"$work/killed.sim.err" ||
  fail "killed: the simulator did not replay the cut-off recording: $(cat "$work/killed.sim.err")"
grep -q "ends where its session was cut off" "$work/killed.sim.err" ||
  fail "killed: the simulator did not say the recording was cut off: $(cat "$work/killed.sim.err")"
# The trace was out on disk up to the Garage screen; the replay holds all of that, and more.
live_lines=$(wc -l <"$work/killed.jsonl")
head -n "$live_lines" "$work/killed.sim.jsonl" | cmp -s - "$work/killed.jsonl" ||
  fail "killed: the replay of the cut-off recording is not the session's start"
[ "$(wc -l <"$work/killed.sim.jsonl")" -gt "$live_lines" ] ||
  fail "killed: the recording kept no more than the trace's last screen"

# --- a hang-up or a kill ends the game as a closed window does: the recording is whole ----------
for signal in TERM HUP QUIT; do
  start_game "sig$signal" --record "$work/sig$signal.rec" --trace "$work/sig$signal.jsonl"
  wait_for_screen "sig$signal" "$work/sig$signal.jsonl" Title
  kill -"$signal" "$game_pid"
  wait_for_end "sig$signal"
  [ "$status" -eq 0 ] || fail "SIG$signal: the game ended with status $status"
  "$sim" --replay "$work/sig$signal.rec" --trace "$work/sig$signal.sim.jsonl" 2>"$work/sig$signal.sim.err" ||
    fail "SIG$signal: the simulator did not replay the recording: $(cat "$work/sig$signal.sim.err")"
  [ ! -s "$work/sig$signal.sim.err" ] ||
    fail "SIG$signal: the recording was not whole: $(cat "$work/sig$signal.sim.err")"
  cmp -s "$work/sig$signal.jsonl" "$work/sig$signal.sim.jsonl" ||
    fail "SIG$signal: the replay's trace differs from the session's"
done

# --- the window's replay, ended by an Esc on the main menu -----------------------------------
start_game replay --replay "$work/live.rec" --trace "$work/replay.jsonl"
# The title's sound out, and not much more: the replay goes on meanwhile, to well before its
# race.
wait_for_title_sound replay 0.5
xdotool keydown --window "$window" Escape
# The replay ends on the key going down; the window may be gone before it comes up.
xdotool keyup --window "$window" Escape 2>/dev/null || true
wait_for_end replay
[ "$status" -eq 0 ] || fail "replay: Esc ended the replay with status $status"
[ ! -s "$work/replay.err" ] || fail "replay: the game said: $(cat "$work/replay.err")"
# What it showed is the session's start, up to the Esc.
lines=$(wc -l <"$work/replay.jsonl")
[ "$lines" -gt 5 ] || fail "replay: only $lines events before the Esc"
head -n "$((lines - 1))" "$work/live.jsonl" | cmp -s - <(head -n "$((lines - 1))" "$work/replay.jsonl") ||
  fail "replay: the window's replay is not the session's start"
screens "$work/replay.jsonl" | grep -qx GameOver && fail "replay: Esc did not stop the replay"
# And it played the title's tones (the sound goes to SDL's disk writer).
awk -v p="$(peak "$work/replay.raw")" 'BEGIN { exit !(p > 0.05) }' ||
  fail "replay: no sound (peak $(peak "$work/replay.raw"))"

echo "record: all good"
