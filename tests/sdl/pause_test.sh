#!/usr/bin/env bash
# The Pause key in the real window: held 3 s in a race, the title says "Paused", the game makes
# no frame and its clock does not move; the key that ends the pause reaches nobody; the session's
# recording replays in the simulator to the very same trace. With --pause-unfocused, another
# window taking the focus pauses the game too.
#
# Usage: pause_test.sh GAME_BINARY SIM_BINARY WORK_DIR
set -euo pipefail

game=$1
sim=$2
work=$3

rm -rf "$work"
mkdir -p "$work"
tag=pause
# shellcheck source=tests/sdl/xvfb_rig.sh
source "$(dirname "$0")/xvfb_rig.sh"
need_tools Xvfb xdotool python3
start_xvfb
software_renderer

frames() { grep -c '"ev":"frame"' "$1" || true; }

start_game paused --mute --trace "$work/paused.jsonl" --record "$work/paused.rec"
wait_for_screen paused "$work/paused.jsonl" MainMenu
xdotool windowfocus --sync "$window"
xdotool key n
for _ in $(seq $((timeout_s * 10))); do
  [ "$(frames "$work/paused.jsonl")" -gt 30 ] && break
  sleep 0.1
done
xdotool key Pause
for _ in $(seq $((timeout_s * 10))); do
  xdotool search --name '^GRAVELSPRINT - Paused$' >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool search --name '^GRAVELSPRINT - Paused$' >/dev/null 2>&1 || fail "the title never said Paused"
before=$(frames "$work/paused.jsonl")
sleep 3
after=$(frames "$work/paused.jsonl")
[ "$before" -eq "$after" ] || fail "$((after - before)) frames were made while paused"
# q means nothing in a race; as the key that ends the pause it must not reach the game at all.
xdotool key q
for _ in $(seq $((timeout_s * 10))); do
  xdotool search --name '^GRAVELSPRINT$' >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 0.5
[ "$(frames "$work/paused.jsonl")" -gt "$after" ] || fail "the race did not go on after the pause"
xdotool key Escape
wait_for_screen paused "$work/paused.jsonl" GameOver
xdotool key e
wait_for_end paused
[ "$status" -eq 0 ] || fail "ended with status $status"

keys "$work/paused.jsonl" | grep -qx q && fail "the key that ended the pause reached the game"
# The game's clock stood still: no two frames of the race are more than a few refreshes apart.
python3 - "$work/paused.jsonl" <<'PY' || fail "the game's clock moved on while paused"
import json, sys
t = [e["t"] for e in map(json.loads, open(sys.argv[1])) if e["ev"] == "frame"]
gaps = [b - a for a, b in zip(t, t[1:])]
sys.exit(0 if gaps and max(gaps) < 0.5 else 1)
PY

"$sim" --replay "$work/paused.rec" --trace "$work/replayed.jsonl" 2>"$work/sim.err" ||
  fail "the simulator could not replay the recording"
cmp -s "$work/paused.jsonl" "$work/replayed.jsonl" ||
  fail "the replay's trace is not the session's"

# --- --pause-unfocused: another window taking the focus pauses the game ----------------------
start_game unfocused --mute --pause-unfocused --trace "$work/unfocused.jsonl"
wait_for_screen unfocused "$work/unfocused.jsonl" MainMenu
first_pid=$game_pid
first_window=$window
xdotool windowfocus --sync "$first_window"
xdotool key n
for _ in $(seq $((timeout_s * 10))); do
  [ "$(frames "$work/unfocused.jsonl")" -gt 30 ] && break
  sleep 0.1
done
# A second game's window, given the focus (there is no window manager to do it).
start_game other --mute
other_pid=$game_pid
xdotool windowfocus --sync "$window"
for _ in $(seq $((timeout_s * 10))); do
  [ "$(xdotool getwindowname "$first_window")" = "GRAVELSPRINT - Paused" ] && break
  sleep 0.1
done
[ "$(xdotool getwindowname "$first_window")" = "GRAVELSPRINT - Paused" ] ||
  fail "--pause-unfocused: the game did not pause when it lost the focus"
kill "$other_pid"
wait "$other_pid" 2>/dev/null || true
game_pid=$first_pid
xdotool windowfocus --sync "$first_window"
xdotool key q
for _ in $(seq $((timeout_s * 10))); do
  [ "$(xdotool getwindowname "$first_window")" = "GRAVELSPRINT" ] && break
  sleep 0.1
done
[ "$(xdotool getwindowname "$first_window")" = "GRAVELSPRINT" ] ||
  fail "--pause-unfocused: a key did not end the pause"
xdotool key Escape
wait_for_screen unfocused "$work/unfocused.jsonl" GameOver
xdotool key e
wait_for_end unfocused
[ "$status" -eq 0 ] || fail "--pause-unfocused: ended with status $status"
echo "pause: ok"
