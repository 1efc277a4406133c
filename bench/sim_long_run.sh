#!/usr/bin/env bash
# The simulator over a long run, as a user runs it: RACES races one after another (Up held, "r"
# each second to race again), without a trace and with one, the time and the peak resident
# memory of each. Usage: sim_long_run.sh SIMULATOR [RACES] (tools/bench sim [RACES]).
set -euo pipefail

sim=$1
races=${2:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A race with Up held lasts about 36 s to its wreck; 38 s a race leaves time for the end screen.
until=$((40 + races * 38))
{
  echo "6 n"
  echo "6.1 hold up $until"
  seq 40 "$until" | sed 's/$/ r/'
} >"$work/races.keys"

run() {
  local what=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$sim" --keys "$work/races.keys" --until "$until" "$@"
  read -r seconds kb <"$work/time"
  printf '%-24s %8s s %8s kB peak\n' "$what" "$seconds" "$kb"
}

echo "$races races, $until s of virtual time"
run "no trace"
run "trace to a file" --trace "$work/trace.jsonl"
printf '%-24s %8s MB\n' "the trace" "$(($(stat -c %s "$work/trace.jsonl") / 1000000))"
echo "frames: $(grep -c '"ev":"frame"' "$work/trace.jsonl"), races: $(grep -c '"name":"RaceStart"' "$work/trace.jsonl")"
rm -f "$work/trace.jsonl"
run "trace to /dev/null" --trace /dev/null
