#!/usr/bin/env bash
# A held key in the real window repeats as the PC keyboard did, whatever the X server's own
# repeat: under an X server that repeats after 200 ms every 20 ms, Right held for 3 s in a race
# gives the game a press at once, the next 0.5 s later and then one every 1/10.9 s; with
# --key-repeat system the X server's 20 ms repeats come through instead.
#
# Usage: key_repeat_test.sh GAME_BINARY WORK_DIR
set -euo pipefail

game=$1
work=$2

rm -rf "$work"
mkdir -p "$work"
tag=key-repeat
# shellcheck source=tests/sdl/xvfb_rig.sh
source "$(dirname "$0")/xvfb_rig.sh"
need_tools Xvfb xdotool python3
start_xvfb xvfb -ardelay 200 -arinterval 20
software_renderer

# until_in TRACE PATTERN WHAT: waits until the trace holds PATTERN.
until_in() {
  for _ in $(seq $((timeout_s * 10))); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before $3"
    sleep 0.1
  done
  fail "$3 did not come"
}

# hold_right NAME GAME_OPTIONS...: a race started from the main menu, Right held down for 3 s
# through the X server (so it repeats there), then Esc and exit.
hold_right() {
  local name=$1
  shift
  start_game "$name" --mute --trace "$work/$name.jsonl" "$@"
  wait_for_screen "$name" "$work/$name.jsonl" MainMenu
  # No window manager: the window takes the keyboard itself, and the keys go through the X
  # server like a player's.
  xdotool windowfocus --sync "$window"
  xdotool key n
  until_in "$work/$name.jsonl" '"ev":"frame"' "$name: the race"
  xdotool keydown Right
  sleep 3
  xdotool keyup Right
  sleep 0.3
  xdotool key Escape
  wait_for_screen "$name" "$work/$name.jsonl" GameOver
  xdotool key e
  wait_for_end "$name"
  [ "$status" -eq 0 ] || fail "$name: ended with status $status"
}

# gaps TRACE: the first gap between the presses of Right the game took, the mean of the rest,
# their count, and whether the presses keep the PC's times ("pc" or "not-pc"), judged on the
# game's own clock readings alone. The PC's presses fall due at D (the key down), D + 0.5 and
# then every 1/10.9 s; the game polls its keyboard as a frame begins (just after the trace's
# frame line) and takes one waiting press a frame. So a press was due no later than the
# reading its key line carries, and later than the last poll before it that found nothing
# (a frame whose key is ""), which came after that frame's previous frame line. The presses
# keep the PC's times when one D fits every press that way. A stalled game or X server only
# moves D or queues presses for later frames, which the bounds allow; an X server's repeats,
# or a delay or rate off by a few milliseconds over the hold, leave no D.
gaps() {
  python3 - "$1" <<'PY'
import json, sys
events = list(map(json.loads, open(sys.argv[1])))
t = []
low, high = float("-inf"), float("inf")
last_frame = float("-inf")  # the latest frame line so far
empty_after = float("-inf")  # the frame line before the latest poll that found nothing
for e in events:
    if e["ev"] == "frame":
        if e["key"] == "":
            empty_after = last_frame
        last_frame = e["t"]
    elif e["ev"] == "key" and e["key"] == "right":
        k = len(t)
        due = 0.0 if k == 0 else 0.5 + (k - 1) / 10.9
        high = min(high, e["t"] - due)
        low = max(low, empty_after - due)
        t.append(e["t"])
d = [b - a for a, b in zip(t, t[1:])]
rest = d[1:] or [0.0]
# The trace's times are printed to about 0.1 us; a microsecond covers their rounding.
kept = "pc" if t and low <= high + 1e-6 else "not-pc"
print(f"{d[0] if d else 0:.4f} {sum(rest) / len(rest):.4f} {len(t)} {kept} {1000 * (low - high):.1f}")
PY
}

hold_right pc
read -r first mean count kept over <<<"$(gaps "$work/pc.jsonl")"
# Held for 3 s: 29 presses, less a few where the key down or up reached the game late.
[ "$kept" == pc ] && [ "$count" -ge 20 ] ||
  fail "pc: presses of a held Right came $first s, then $mean s apart ($count in all, no key-down moment fits them: $over ms short), not 0.5 s then 0.092 s apart"

hold_right system --key-repeat system
read -r first mean count kept over <<<"$(gaps "$work/system.jsonl")"
awk -v m="$mean" -v n="$count" 'BEGIN { exit !(m < 0.07 && n > 40) }' && [ "$kept" != pc ] ||
  fail "system: the X server's repeats did not come through ($count presses, $mean s apart)"

echo "key-repeat: pc $(gaps "$work/pc.jsonl"); system $(gaps "$work/system.jsonl")"
