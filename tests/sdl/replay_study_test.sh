#!/usr/bin/env bash
# A replay to study in the real window: Right jumps 5 s on, Space pauses, Left jumps 5 s back,
# the title says where the replay stands, and the picture on the screen at each stop is one the
# simulator's replay of the same recording shows at that time (F12 takes it).
#
# Usage: replay_study_test.sh GAME_BINARY SIM_BINARY WORK_DIR
set -euo pipefail

game=$1
sim=$2
work=$3

rm -rf "$work"
mkdir -p "$work/pictures"
tag=replay-study
# shellcheck source=tests/sdl/xvfb_rig.sh
source "$(dirname "$0")/xvfb_rig.sh"
need_tools Xvfb xdotool python3
start_xvfb
software_renderer

printf '6 n\n8 hold up 12\n24 esc\n27 e\n' >"$work/race.keys"
"$sim" --keys "$work/race.keys" --start-time 1000 --record "$work/race.rec" \
  --trace "$work/sim.jsonl" 2>"$work/sim.err" || fail "the simulator could not record"

title() { xdotool getwindowname "$window" 2>/dev/null || true; }
# wait_title PATTERN: until the window's title matches.
wait_title() {
  for _ in $(seq $((timeout_s * 10))); do
    [[ $(title) =~ $1 ]] && return 0
    sleep 0.1
  done
  fail "the title never matched $1 (it says '$(title)')"
}
pictures() { grep -c '^gravelsprint: the picture is saved as ' "$work/study.out" || true; }
# check_picture N SECONDS: the N-th picture is one the simulator's replay shows while its clock
# is in the second the title gives.
check_picture() {
  local n=$1 position=$2
  for _ in $(seq $((timeout_s * 10))); do
    [ "$(pictures)" -ge "$n" ] && break
    sleep 0.1
  done
  local file
  file=$(sed -n 's/^gravelsprint: the picture is saved as //p' "$work/study.out" | sed -n "${n}p")
  [ -n "$file" ] || fail "picture $n was not saved"
  PYTHONPATH="$(dirname "$0")" python3 - "$file" "$work/sim.jsonl" "$position" <<'PY' || fail "picture $n is not the simulator's at $position s"
import json, sys
from png_page import page_crc
crc, _, _ = page_crc(sys.argv[1])
at = float(sys.argv[3])
# The title's whole seconds: the replay stands between at and at + 1, where the simulator
# shows the last picture copied by at, or one copied after it.
copies = [e for e in map(json.loads, open(sys.argv[2])) if e["ev"] == "copy"]
shown = [e for e in copies if e["t"] <= at][-1:] + [e for e in copies if at < e["t"] <= at + 1.05]
near = [e["t"] for e in shown if e["crc"] == crc]
print(f"picture at {at} s: crc {crc}, shown by the simulator at {near[:3]}")
sys.exit(0 if near else 1)
PY
}
seconds() {  # the title's position M:SS in seconds
  local t
  t=$(title | sed -n 's/.*replay \([0-9]*\):\([0-9][0-9]\).*/\1 \2/p')
  read -r m s <<<"$t"
  echo $((10#$m * 60 + 10#$s))
}

# (start_game looks for the bare title, which a replay shows only for a moment.)
SDL_AUDIODRIVER=dummy "$game" --mute --replay "$work/race.rec" --screenshot-dir "$work/pictures" \
  >"$work/study.out" 2>"$work/study.err" &
game_pid=$!
pids+=("$game_pid")
window=""
for _ in $(seq $((timeout_s * 10))); do
  window=$(xdotool search --name '^GRAVELSPRINT' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$game_pid" 2>/dev/null || fail "the replay ended before its window opened"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled GRAVELSPRINT"
xdotool windowfocus --sync "$window"
wait_title 'replay 0:0[1-3] x1$'
xdotool key Right
wait_title 'replay 0:(0[6-9]|1[0-9]) x1$'
xdotool key space
wait_title 'paused$'
at=$(seconds)
xdotool key F12
check_picture 1 "$at"
xdotool key Left
wait_title "replay 0:0$((at - 5 < 0 ? 0 : at - 5)) x1 paused\$|replay 0:0$((at - 6 < 0 ? 0 : at - 6)) x1 paused\$"
back=$(seconds)
[ "$back" -lt "$at" ] || fail "Left did not go back from $at s (the title says '$(title)')"
xdotool key F12
check_picture 2 "$back"
xdotool key Escape
wait_for_end study
[ "$status" -eq 0 ] || fail "ended with status $status"
echo "replay-study: ok"
