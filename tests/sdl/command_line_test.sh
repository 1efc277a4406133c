#!/usr/bin/env bash
# The command lines of gravelsprint and gravelsprint-sim as a user meets them, without any
# display: the exit status and the first line each prints, for the help, the version and every
# kind of bad usage (which must be one line on stderr); the manual pages render without groff's
# warnings and list the very options --help lists.
#
# Usage: command_line_test.sh GAME SIM GAME_MANUAL SIM_MANUAL VERSION
set -uo pipefail

game=$1 sim=$2 game_manual=$3 sim_manual=$4 version=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# No display of any kind, so nothing could open a window even if it tried; and SDL's invisible
# drivers load Mesa's EGL, whose leftovers LeakSanitizer cannot name.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" timeout 30 "$@" >"$work/out" 2>"$work/err"
}

# check STATUS STREAM FIRST_LINE -- COMMAND...: STREAM is out or err; with err, the line must
# also be the only one there, and stdout empty.
check() {
  local want_status=$1 stream=$2 want_line=$3
  shift 4
  run "$@"
  local status=$?
  local line
  line=$(head -n 1 "$work/$stream")
  local problem=""
  [ "$status" -eq "$want_status" ] || problem="status $status, not $want_status"
  [ "$line" == "$want_line" ] || problem="${problem:+$problem; }first line of std$stream: '$line', not '$want_line'"
  if [ "$stream" == err ]; then
    [ "$(wc -l <"$work/err")" -eq 1 ] || problem="${problem:+$problem; }$(wc -l <"$work/err") lines on stderr"
    [ ! -s "$work/out" ] || problem="${problem:+$problem; }something on stdout"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL: ${*##*/}: $problem" >&2
    sed 's/^/    | /' "$work/err" >&2
    failures=$((failures + 1))
  fi
}

g="$(basename "$game"):"
see="(see --help)"
# status stream first-line -- command
check 0 out "Usage: gravelsprint [OPTION]..." -- "$game" --help
check 0 out "Usage: gravelsprint [OPTION]..." -- "$game" -h
check 0 out "gravelsprint $version" -- "$game" --version
check 2 err "$g unknown option --fast $see" -- "$game" --fast
check 2 err "$g unknown option -x $see" -- "$game" -x
check 2 err "$g unexpected argument 'race' (only options are taken) $see" -- "$game" race
check 2 err "$g unexpected argument 'one' (only options are taken) $see" -- "$game" one two
check 2 err "$g --scale needs a value (N) $see" -- "$game" --scale
check 2 err "$g --scale: '0' is not a whole number of 1 or more $see" -- "$game" --scale 0
check 2 err "$g --scale: 'big' is not a whole number of 1 or more $see" -- "$game" --scale big
check 2 err "$g --scale: '2.5' is not a whole number of 1 or more $see" -- "$game" --scale=2.5
check 2 err "$g --volume: '101' is not a whole number from 0 to 100 $see" -- "$game" --volume 101
check 2 err "$g --volume: '-1' is not a whole number from 0 to 100 $see" -- "$game" --volume -1
check 2 err "$g --volume needs a value (0..100) $see" -- "$game" --volume
check 2 err "$g --window excludes --fullscreen $see" -- "$game" --fullscreen --window
check 2 err "$g --mute excludes --volume $see" -- "$game" --mute --volume 40
check 2 err "$g --mute: 'loud' is not a value it takes $see" -- "$game" --mute=loud
check 2 err "$g --trace needs a value (FILE) $see" -- "$game" --trace
check 2 err "$g cannot write the trace file $work/no/such/dir/t.jsonl $see" -- \
  "$game" --trace "$work/no/such/dir/t.jsonl"
# Good command lines get as far as looking for a display.
nodisplay="$g no display found (only SDL's invisible 'offscreen' driver is available); run the game from a desktop session"
check 1 err "$nodisplay" -- "$game"
check 1 err "$nodisplay" -- "$game" --scale 99999999999 --volume 50 --volume 60 --fullscreen
check 1 err "$nodisplay" -- "$game" --mute --trace "$work/t.jsonl"

s="$(basename "$sim"):"
check 0 out "Usage: gravelsprint-sim [OPTION]..." -- "$sim" --help
check 0 out "gravelsprint-sim $version" -- "$sim" --version
check 2 err "$s unknown option --fast $see" -- "$sim" --fast
check 2 err "$s --key-repeat: 'fast' is not pc, system or DELAY_MS,RATE_HZ $see" -- "$sim" --key-repeat fast
check 2 err "$s --frames-every requires --frames $see" -- "$sim" --frames-every 2
check 2 err "$s cannot write the trace file $work/no/such/dir/t.jsonl: No such file or directory" -- \
  "$sim" --trace "$work/no/such/dir/t.jsonl"

# The manual pages: no warnings from groff, and every option of --help in them, in its order.
for pair in "$game:$game_manual" "$sim:$sim_manual"; do
  program=${pair%%:*} manual=${pair#*:}
  name=$(basename "$program")
  warnings=$(groff -man -ww -z -Tutf8 "$manual" 2>&1)
  [ -z "$warnings" ] || { echo "FAIL: $manual: groff says: $warnings" >&2; failures=$((failures + 1)); }
  run "$program" --help
  grep -oE '^  (-[a-z], )?--[a-z-]+' "$work/out" | sed 's/^ *//' >"$work/help-options"
  MANWIDTH=200 man -l "$manual" 2>/dev/null | grep -oE '^ {7}(-[a-z], )?--[a-z-]+' | sed 's/^ *//' >"$work/man-options"
  [ -s "$work/help-options" ] || { echo "FAIL: $name --help lists no options" >&2; failures=$((failures + 1)); }
  if ! diff -u "$work/help-options" "$work/man-options" >"$work/diff"; then
    echo "FAIL: $name: --help and $manual list different options:" >&2
    cat "$work/diff" >&2
    failures=$((failures + 1))
  fi
done
for option in --window --fullscreen --scale --mute --volume --trace; do
  grep -qx -- "$option" <(run "$game" --help; grep -oE '^  --[a-z-]+' "$work/out" | sed 's/^ *//') ||
    { echo "FAIL: gravelsprint --help does not list $option" >&2; failures=$((failures + 1)); }
done
run "$game" --help
for heading in "Keys:" "Exit status:"; do
  grep -qx -- "$heading" "$work/out" || { echo "FAIL: gravelsprint --help has no '$heading'" >&2; failures=$((failures + 1)); }
done

if ((failures > 0)); then
  echo "command line: $failures failed" >&2
  exit 1
fi
echo "command line: all good"
