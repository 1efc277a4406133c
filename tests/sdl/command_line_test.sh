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
    XDG_CONFIG_HOME="$work/no-settings" \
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
s="$(basename "$sim"):"
see="(see --help)"
# status stream first-line -- command
check 0 out "Usage: gravelsprint [OPTION]..." -- "$game" --help
check 0 out "Usage: gravelsprint [OPTION]..." -- "$game" -h
check 0 out "gravelsprint $version" -- "$game" --version
check 2 err "$g unknown option --bogus $see" -- "$game" --help --bogus
check 2 err "$g unexpected argument 'extra' (only options are taken) $see" -- "$game" --version extra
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
check 2 err "$g --mute excludes --volume $see" -- "$game" --mute --volume 40
check 2 err "$g --mute: 'loud' is not a value it takes $see" -- "$game" --mute=loud
check 2 err "$g --trace needs a value (FILE) $see" -- "$game" --trace
check 2 err "$g cannot write the trace file $work/no/such/dir/t.jsonl $see" -- \
  "$game" --trace "$work/no/such/dir/t.jsonl"
limits="(DELAY_MS 1 to 10000, RATE_HZ above 0 and at most 1000)"
check 2 err "$g --key-repeat: 'fast' is not pc, system or DELAY_MS,RATE_HZ $limits $see" -- "$game" --key-repeat fast
check 2 err "$g --key-repeat: '0,30' is not pc, system or DELAY_MS,RATE_HZ $limits $see" -- "$game" --key-repeat 0,30
check 2 err "$g --key-repeat excludes --replay $see" -- "$game" --replay "$work/r.rec" --key-repeat system
check 2 err "$g --record excludes --replay $see" -- "$game" --replay "$work/r.rec" --record "$work/r2.rec"
check 2 err "$g --map: 'w=jump' is not FROM=TO with two key names (a character, or up down left right esc enter backspace space pause) $see" -- "$game" --map w=up --map w=jump
check 2 err "$g --scaling: 'blurry' is not sharp, integer or smooth $see" -- "$game" --scaling blurry
check 2 err "$g --aspect: '16:9' is not 4:3 or square $see" -- "$game" --aspect 16:9
check 2 err "$g --screenshot-dir: '$work/none' is not a folder $see" -- "$game" --screenshot-dir "$work/none"
check 2 err "$g --map excludes --replay $see" -- "$game" --replay "$work/r.rec" --map w=up

# A refused command line leaves every file as it was: no output may name an input or another
# output, and every file is checked before any output is made or emptied.
"$sim" --until 1 --record "$work/copy.rec" || { echo "FAIL: the simulator made no recording" >&2; failures=$((failures + 1)); }
echo '{"ev":"an older trace"}' >"$work/old.jsonl"
echo "6 n" >"$work/notrec"
: >"$work/empty.rec"
kept_files=(copy.rec old.jsonl notrec empty.rec)
for f in "${kept_files[@]}"; do cp "$work/$f" "$work/$f.before"; done
# check_kept STATUS STREAM FIRST_LINE -- COMMAND...: as check, and then the files above are as
# they were and no new.* file was made (a file changed is put back for the next case).
check_kept() {
  check "$@"
  shift 4
  local f
  for f in "${kept_files[@]}"; do
    if ! cmp -s "$work/$f" "$work/$f.before"; then
      echo "FAIL: ${*##*/}: $f changed to $(wc -c <"$work/$f" 2>/dev/null || echo no) bytes" >&2
      failures=$((failures + 1))
      cp "$work/$f.before" "$work/$f"
    fi
  done
  for f in "$work"/new.*; do
    [ ! -e "$f" ] || { echo "FAIL: ${*##*/}: left $f behind" >&2; failures=$((failures + 1)); rm -f "$f"; }
  done
}
rec=$work/copy.rec
check_kept 2 err "$g --trace names the --replay file $rec; it would be overwritten $see" -- \
  "$game" --replay "$rec" --trace "$rec"
check_kept 2 err "$g --trace names the --replay file $rec; it would be overwritten $see" -- \
  "$game" --trace "$work/./copy.rec" --replay "$rec"
check_kept 2 err "$g --record and --trace name the same file $work/old.jsonl $see" -- \
  "$game" --record "$work/old.jsonl" --trace "$work/old.jsonl"
check_kept 2 err "$g --record and --trace name the same file $work/new.x $see" -- \
  "$game" --record "$work/new.x" --trace "$work/new.x"
check_kept 2 err "$g $work/notrec is not a GRAVELSPRINT recording" -- \
  "$game" --replay "$work/notrec" --trace "$work/new.jsonl"
check_kept 2 err "$g $work/notrec is not a GRAVELSPRINT recording" -- \
  "$game" --replay "$work/notrec" --trace "$work/old.jsonl"
check_kept 2 err "$g $work/empty.rec is empty, not a GRAVELSPRINT recording" -- \
  "$game" --replay "$work/empty.rec" --trace "$work/new.jsonl"
check_kept 2 err "$g $work/missing.rec cannot be read: No such file or directory" -- \
  "$game" --replay "$work/missing.rec" --trace "$work/old.jsonl"
# Both programs answer alike: an empty name and a folder are bad command lines.
for program in "$game" "$sim"; do
  p="$(basename "$program"):"
  check_kept 2 err "$p --replay: '$work' is a folder, not a file $see" -- \
    "$program" --replay "$work" --trace "$work/new.jsonl"
  for option in --replay --record --trace; do
    check_kept 2 err "$p $option: '' is not a file name $see" -- "$program" "$option" ""
  done
done
check_kept 2 err "$s --frames: '' is not a folder name $see" -- "$sim" --frames ""
# A name with a line break in it stays on one line.
check_kept 2 err "$g $work/two\x0alines.rec cannot be read: No such file or directory" -- \
  "$game" --replay "$work/two"$'\n'"lines.rec"
check_kept 2 err "$g cannot write the recording $work/no/such/r.rec: No such file or directory $see" -- \
  "$game" --trace "$work/old.jsonl" --record "$work/no/such/r.rec"
check_kept 2 err "$g cannot write the recording $work/no/such/r.rec: No such file or directory $see" -- \
  "$game" --trace "$work/new.jsonl" --record "$work/no/such/r.rec"
check_kept 2 err "$g cannot write the trace file $work/no/such/t.jsonl $see" -- \
  "$game" --record "$work/new.rec" --trace "$work/no/such/t.jsonl"

# A recording of another game version of the same format replays, with one line that names
# both versions: copy.rec under a header that says 0.9.0 (and pc, the key repeat it was made
# with), its CRC-32 made again by gzip, whose trailer holds the same one.
printf '\001\0050.9.0\002pc' >"$work/old-header"
{
  head -c 8 "$rec"
  cat "$work/old-header"
  gzip -c "$work/old-header" | tail -c 8 | head -c 4
  tail -c +$((17 + $(od -An -tu1 -j9 -N1 "$rec") + 1)) "$rec"
} >"$work/old.rec"
other="was recorded by GRAVELSPRINT 0.9.0; replaying it with $version"

# A start that fails (no display) leaves every named file as it was, the recording and the trace
# too, and makes none.
check_kept 1 err "$g no display found (only SDL's invisible 'offscreen' driver is available); run the game from a desktop session" -- \
  "$game" --record "$work/old.jsonl" --trace "$work/new.jsonl"
check_kept 1 err "$g no display found (only SDL's invisible 'offscreen' driver is available); run the game from a desktop session" -- \
  "$game" --record "$work/new.rec" --trace "$work/old.jsonl"
# A file nobody may write is refused, even where the system would let us write it.
chmod 0444 "$work/old.jsonl"
check_kept 2 err "$g cannot write the trace file $work/old.jsonl $see" -- "$game" --trace "$work/old.jsonl"
check_kept 2 err "$s cannot write the trace file $work/old.jsonl: Permission denied" -- \
  "$sim" --until 1 --trace "$work/old.jsonl"
chmod 0644 "$work/old.jsonl"

# Pictures are new files: a planted link or a file named like a picture is refused before the
# run, and so is another output where a picture would go.
mkdir -p "$work/frames" && echo victim >"$work/victim.rec" && ln -s ../victim.rec "$work/frames/000003.png"
check_kept 2 err "$s cannot write pictures into $work/frames: it already holds 000003.png, which a picture would replace" -- \
  "$sim" --until 1 --frames "$work/frames"
rm "$work/frames/000003.png" && cp "$work/notrec" "$work/frames/000001.png"
check_kept 2 err "$s cannot write pictures into $work/frames: it already holds 000001.png, which a picture would replace" -- \
  "$sim" --until 1 --frames "$work/frames"
rm "$work/frames/000001.png"
check_kept 2 err "$s cannot write pictures into $work/frames: a picture would be written over $work/frames/000001.png" -- \
  "$sim" --until 1 --frames "$work/frames" --trace "$work/frames/000001.png"
[ "$(cat "$work/victim.rec")" == victim ] || { echo "FAIL: a planted link's target was written" >&2; failures=$((failures + 1)); }
# A name as long as a folder takes works: the temporary name beside it is short.
long=$(printf 'n%.0s' $(seq 250))
check 0 out "" -- "$sim" --until 1 --trace "$work/$long"
[ -s "$work/$long" ] || { echo "FAIL: no trace under a 250-byte name" >&2; failures=$((failures + 1)); }
rm -f "$work/$long"
# Ended by a signal while its outputs are under way, the run leaves no temporary file: the trace
# goes into a pipe that nobody reads yet, so the run is surely under way when the signal comes.
mkfifo "$work/pipe"
# (A job started in the background ignores SIGINT, so Ctrl+C's signal is not among them.)
for signal in TERM HUP; do
  "$sim" --until 1 --record "$work/new.rec" --trace "$work/pipe" 2>/dev/null &
  pid=$!
  for _ in $(seq 600); do compgen -G "$work/.*partial" >/dev/null && break; sleep 0.05; done
  kill -"$signal" "$pid"
  wait "$pid"
  status=$?
  [ "$status" -ne 0 ] || { echo "FAIL: SIG$signal: status 0" >&2; failures=$((failures + 1)); }
  left=$(compgen -G "$work/.*partial")
  [ -z "$left" ] || { echo "FAIL: SIG$signal left $left" >&2; failures=$((failures + 1)); rm -f "$work"/.*partial; }
  [ ! -e "$work/new.rec" ] || { echo "FAIL: SIG$signal left new.rec" >&2; failures=$((failures + 1)); rm -f "$work/new.rec"; }
done
rm -f "$work/pipe"

# The help and the version that cannot be written are a failure, not a success.
for program in "$game" "$sim"; do
  for args in --help --version; do
    env -u DISPLAY ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$program" "$args" >/dev/full 2>/dev/null
    [ $? -ne 0 ] || { echo "FAIL: $program $args >/dev/full: status 0" >&2; failures=$((failures + 1)); }
    env -u DISPLAY ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$program" "$args" >&- 2>/dev/null
    [ $? -ne 0 ] || { echo "FAIL: $program $args >&-: status 0" >&2; failures=$((failures + 1)); }
  done
done

# Good command lines get as far as looking for a display.
nodisplay="$g no display found (only SDL's invisible 'offscreen' driver is available); run the game from a desktop session"
check 1 err "$nodisplay" -- "$game"
check 1 err "$nodisplay" -- "$game" --scale 99999999999 --volume 50 --volume 60 --fullscreen
check 1 err "$nodisplay" -- "$game" --mute --trace "$work/t.jsonl"
check 1 err "$nodisplay" -- "$game" --fullscreen --window
# A display named but not there (no X server listens on so high a number) is named back.
run env DISPLAY=:59999 "$game"
status=$?
want="$g cannot open the display ':59999' named in DISPLAY (only SDL's invisible 'offscreen' driver is available); run the game from a desktop session"
if ! { [ "$status" -eq 1 ] && [ "$(cat "$work/err")" == "$want" ]; }; then
  echo "FAIL: DISPLAY=:59999 gravelsprint: status $status, said $(cat "$work/err")" >&2
  failures=$((failures + 1))
fi
# The window says so before it looks for a display.
run "$game" --replay "$work/old.rec"
status=$?
if ! { [ "$status" -eq 1 ] && [ "$(cat "$work/err")" == "$g $work/old.rec $other"$'\n'"$nodisplay" ]; }; then
  echo "FAIL: gravelsprint --replay old.rec: status $status, said $(cat "$work/err")" >&2
  failures=$((failures + 1))
fi

check 0 out "Usage: gravelsprint-sim [OPTION]..." -- "$sim" --help
check 0 out "gravelsprint-sim $version" -- "$sim" --version
check 2 err "$s unknown option --fast $see" -- "$sim" --fast
check 2 err "$s --key-repeat: 'fast' is not pc, system or DELAY_MS,RATE_HZ $limits $see" -- "$sim" --key-repeat fast
check 2 err "$s unknown option --bogus $see" -- "$sim" --help --bogus
check 2 err "$s --frames-every requires --frames $see" -- "$sim" --frames-every 2
check 2 err "$s cannot write the trace file $work/no/such/dir/t.jsonl: No such file or directory" -- \
  "$sim" --trace "$work/no/such/dir/t.jsonl"
check 0 err "$s $work/old.rec $other" -- "$sim" --replay "$work/old.rec" --trace "$work/other.jsonl"
check 0 out "" -- "$sim" --replay "$rec" --trace "$work/copy.jsonl"
if ! { [ -s "$work/copy.jsonl" ] && cmp -s "$work/other.jsonl" "$work/copy.jsonl"; }; then
  echo "FAIL: gravelsprint-sim: another version's recording replays to another trace" >&2
  failures=$((failures + 1))
fi
# With stderr closed, no file the program opens takes its place: the note on the other version
# goes nowhere, not into the trace, and the recording made beside it replays.
"$sim" --replay "$work/old.rec" --trace "$work/closed.jsonl" --record "$work/closed.rec" 2>&-
cmp -s "$work/other.jsonl" "$work/closed.jsonl" ||
  { echo "FAIL: with stderr closed the trace is another" >&2; failures=$((failures + 1)); }
"$sim" --replay "$work/closed.rec" --trace "$work/closed.jsonl" ||
  { echo "FAIL: a recording made with stderr closed does not replay" >&2; failures=$((failures + 1)); }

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
