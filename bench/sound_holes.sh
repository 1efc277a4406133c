#!/usr/bin/env bash
# The window's engine note where a player hears it: a sound server of our own (PulseAudio with a
# null sink at 44.1 kHz, so the server resamples the game's 48 kHz and runs on its own clock), its
# monitor recorded with parec while the window, under a virtual X server, races with Up held for
# SECONDS (60 unless told). bench/sound_holes.py then lines the recording up with the tones the
# trace says the game asked for and counts the silent runs inside them (a sound hole; want 0).
#   bench/sound_holes.sh GAME SECONDS WORK [BUSY]
# BUSY busy processes (none unless told) keep the machine loaded meanwhile.
set -euo pipefail

game=$1
seconds=${2:-60}
work=$3
busy=${4:-0}
here=$(cd "$(dirname "$0")" && pwd)
tag=sound-holes
timeout_s=60

for tool in pulseaudio parec pactl Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || {
    echo "$tag: $tool is missing (tools/install-deps sound-bench)" >&2
    exit 1
  }
done

rm -rf "$work"
mkdir -p "$work/run/pulse" "$work/state"
chmod 700 "$work/run" "$work/run/pulse"

# shellcheck source=../tests/sdl/xvfb_rig.sh
source "$here/../tests/sdl/xvfb_rig.sh"

# The server and everything that talks to it find it through these, and only these.
export XDG_RUNTIME_DIR=$work/run PULSE_RUNTIME_PATH=$work/run/pulse PULSE_STATE_PATH=$work/state
export PULSE_SERVER=unix:$work/run/pulse/native
cat >"$work/server.pa" <<EOF
load-module module-native-protocol-unix socket=$work/run/pulse/native auth-anonymous=1
load-module module-null-sink sink_name=bench rate=44100 channels=2
set-default-sink bench
EOF
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
  --log-target=file:"$work/pulse.log" -F "$work/server.pa" 2>>"$work/pulse.err" &
pids+=($!)
for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
pactl info >/dev/null 2>&1 || fail "the sound server did not start"

for _ in $(seq "$busy"); do
  (while :; do :; done) &
  pids+=($!)
done

parec -d bench.monitor --format=float32le --rate=44100 --channels=1 --latency-msec=20 \
  >"$work/monitor.raw" 2>"$work/parec.err" &
parec_pid=$!
pids+=("$parec_pid")

start_xvfb xvfb
# Not the rig's start_game: that one sends the sound to SDL's disk writer.
SDL_AUDIODRIVER=pulseaudio "$game" --record "$work/race.rec" --trace "$work/race.jsonl" \
  >"$work/race.out" 2>"$work/race.err" &
game_pid=$!
pids+=("$game_pid")
window=""
for _ in $(seq $((timeout_s * 10))); do
  window=$(xdotool search --name '^GRAVELSPRINT$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled GRAVELSPRINT"
for _ in $(seq $((timeout_s * 4))); do
  screens "$work/race.jsonl" | grep -qx MainMenu && break
  xdotool key --window "$window" space
  sleep 0.25
done
screens "$work/race.jsonl" | grep -qx MainMenu || fail "no main menu"
xdotool key --window "$window" n
wait_for_screen race "$work/race.jsonl" RaceStart
xdotool keydown --window "$window" Up
sleep "$seconds"
xdotool keyup --window "$window" Up
xdotool key --window "$window" Escape
sleep 1
kill "$parec_pid"
xdotool key --window "$window" Escape e 2>/dev/null || true
sleep 1
kill "$game_pid" 2>/dev/null || true

echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 "$here/sound_holes.py" "$work/race.jsonl" "$work/monitor.raw" 44100
