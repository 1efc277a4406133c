# shellcheck shell=bash
# The parts the real-window tests share, sourced by them: a virtual X server of their own, the
# processes they started ended on the way out, and the game's end awaited. The sourcing script
# sets `work` (a scratch directory) and `tag` (what its messages start with) first.

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# Says what went wrong, with the end of every stderr the games left, and fails the test.
fail() {
  echo "$tag: $*" >&2
  for f in "$work"/*.err; do
    [ -s "$f" ] && { echo "--- $f" >&2; tail -n 40 "$f" >&2; }
  done
  exit 1
}

# start_xvfb [NAME [XVFB_OPTIONS...]]: a virtual X server of 1280x1024; -displayfd lets it pick a
# free display number, so parallel runs never collide. Exports DISPLAY; sets xvfb_pid.
start_xvfb() {
  local name=${1:-xvfb}
  shift || true
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "$@" 3>"$work/$name.display" \
    2>"$work/$name.log" &
  xvfb_pid=$!
  pids+=("$xvfb_pid")
  for _ in $(seq 100); do
    [ -s "$work/$name.display" ] && break
    sleep 0.1
  done
  [ -s "$work/$name.display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n 1 "$work/$name.display")"
}

# wait_for_end NAME: the game (game_pid) must end by itself within 10 s; sets status.
wait_for_end() {
  local name=$1
  for _ in $(seq 100); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$game_pid" 2>/dev/null && fail "$name: the game did not end"
  set +e
  wait "$game_pid"
  status=$?
  set -e
}
