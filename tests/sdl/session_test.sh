#!/usr/bin/env bash
# Real sessions of the game under a virtual X server with no window manager, typed by xdotool:
# --trace records the screens and the keys the game took in the order they were typed, from the
# real window; --mute plays the same tones at the same pace without opening a sound device; a
# normal run prints nothing; the window has its icon and tells its minimum size, opens at the
# size asked (capped to the screen), and F11 covers the whole screen with no window manager.
#
# Usage: session_test.sh GAME_BINARY WORK_DIR
set -euo pipefail

game=$1
work=$2

rm -rf "$work"
mkdir -p "$work"
tag=session
# shellcheck source=tests/sdl/xvfb_rig.sh
source "$(dirname "$0")/xvfb_rig.sh"
need_tools Xvfb xdotool xprop
start_xvfb xvfb
software_renderer

size_is() {
  local want=$2 got=""
  for _ in $(seq $((timeout_s * 10))); do
    got=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
    [ "$got" == "$want" ] && return 0
    sleep 0.1
  done
  fail "$1: the window is $got, not $want"
}

# "FREQ TICKS" of every tone before the first main menu.
title_tones() {
  sed '/"name":"MainMenu"/q' "$1" | grep -o '"ev":"tone","freq":[^,]*,"ticks":[^}]*' |
    sed 's/.*"freq":\([^,]*\),"ticks":\(.*\)/\1 \2/'
}
menu_time() { grep -m 1 '"name":"MainMenu"' "$1" | sed 's/^{"t":\([^,]*\),.*/\1/'; }

# --- a traced session: Garage, CHAMPION, back, exit ------------------------------------------
start_game traced --trace "$work/traced.jsonl"
size_is traced 960x720
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
grep -q "minimum size: 320 by 240" <<<"$hints" ||
  fail "the window manager is not told the minimum size: $hints"
# Width, height and the first pixel, grass green (0xFF00AA00).
icon=$(xprop -id "$window" -len 40 -f _NET_WM_ICON 32c ' = $0, $1, $2\n' _NET_WM_ICON)
[ "$icon" == "_NET_WM_ICON(CARDINAL) = 256, 256, 4278233600" ] || fail "the window has not its icon: $icon"
wait_for_screen traced "$work/traced.jsonl" MainMenu 1
xdotool key --window "$window" g
wait_for_screen traced "$work/traced.jsonl" Garage 1
xdotool key --window "$window" 3 Return
wait_for_screen traced "$work/traced.jsonl" MainMenu 2
xdotool key --window "$window" e
wait_for_end traced
[ "$status" -eq 0 ] || fail "traced: \"e\" ended the game with status $status, not 0"
[ ! -s "$work/traced.err" ] || fail "traced: a normal run printed on stderr"
[ ! -s "$work/traced.out" ] || fail "traced: a normal run printed on stdout"
[ "$(screens "$work/traced.jsonl" | tr '\n' ' ')" == "Title MainMenu Garage MainMenu Quit " ] ||
  fail "traced: the screens were $(screens "$work/traced.jsonl" | tr '\n' ' ')"
[ "$(keys "$work/traced.jsonl" | tr '\n' ' ')" == "g 3 enter e " ] ||
  fail "traced: the game took the keys $(keys "$work/traced.jsonl" | tr '\n' ' '), not g 3 enter e"
grep -q '"ev":"copy","n":1,"crc":"[0-9a-f]\{8\}","bg":' "$work/traced.jsonl" ||
  fail "traced: no page copies in the trace"
[ -s "$work/traced.raw" ] || fail "traced: the title played nothing into the sound device"

# --- muted, at twice 320x240: the same title at its pace, no sound device; F11 -----------------
start_game muted --mute --scale 2 --trace "$work/muted.jsonl"
size_is muted 640x480
wait_for_screen muted "$work/muted.jsonl" MainMenu 1
# No window manager: F11 must make the window cover the screen itself, and bring it back.
xdotool key --window "$window" F11
size_is "muted, full screen" 1280x1024
xdotool key --window "$window" F11
size_is "muted, back from full screen" 640x480
xdotool key --window "$window" e
wait_for_end muted
[ "$status" -eq 0 ] || fail "muted: \"e\" ended the game with status $status, not 0"
[ ! -s "$work/muted.err" ] || fail "muted: a normal run printed on stderr"
[ ! -e "$work/muted.raw" ] || fail "muted: a sound device was opened"
tones=$(title_tones "$work/traced.jsonl")
[ "$(wc -l <<<"$tones")" -gt 10 ] || fail "the title played only $(wc -l <<<"$tones") tones"
[ "$tones" == "$(title_tones "$work/muted.jsonl")" ] || fail "muted: the title's tones differ"
# The title is paced by its tones and waits (5.78 s on the simulated machine); muted, they wait
# just the same, so the main menu can come no sooner.
for run in traced muted; do
  awk -v t="$(menu_time "$work/$run.jsonl")" 'BEGIN { exit !(t >= 5.7) }' ||
    fail "$run: the main menu came at $(menu_time "$work/$run.jsonl") s, before the title's 5.78 s"
done

# --- a scale larger than the screen, full screen from the start, half the loudness -------------
start_game large --scale 40 --fullscreen --volume 50 --trace "$work/large.jsonl"
size_is "large, full screen" 1280x1024
xdotool key --window "$window" F11
size_is "large, windowed" 1280x960
wait_for_title_sound large
kill -TERM "$game_pid"
wait_for_end large
[ "$status" -eq 0 ] || fail "large: SIGTERM ended the game with status $status, not 0"
# The title's tones, a quarter of the amplitude of the full level (50 sounds about half as
# loud).
ratio=$(awk -v a="$(peak "$work/large.raw")" -v b="$(peak "$work/traced.raw")" 'BEGIN { print (b > 0 ? a / b : 0) }')
awk -v r="$ratio" 'BEGIN { exit !(r > 0.2 && r < 0.3) }' ||
  fail "large: --volume 50 played at $ratio of the full level's peak, not a quarter"

# --- the X server goes away under the game --------------------------------------------------------
start_xvfb doomed
start_game lost
kill -TERM "$xvfb_pid"
wait_for_end lost
[ "$status" -eq 1 ] || fail "lost: losing the display ended the game with status $status, not 1"
[ "$(cat "$work/lost.err")" == "gravelsprint: lost the display (the X server $DISPLAY went away); the game ends" ] ||
  fail "lost: on losing the display the game said: $(cat "$work/lost.err")"

echo "session: all good"
