# shellcheck shell=bash
# The parts the real-window tests share, sourced by them: a virtual X server of their own, the
# game started and its window found, the screens and keys its trace shows, the processes they
# started ended on the way out, and the game's end awaited. The sourcing script sets `game` (the
# game's binary), `work` (a scratch directory) and `tag` (what its messages start with) first,
# and may set `timeout_s` (how long a step may take, 60 s unless set).

: "${timeout_s:=60}"
# The player's own settings file never reaches a test.
export XDG_CONFIG_HOME="$work/no-settings"

# need_tools TOOL...: each is on the PATH, or the test fails at once, saying which is missing.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tag: $tool is not installed" >&2; exit 1; }
  done
}

pids=()
games=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  # SDL makes SIGTERM a quit event, which a game stuck before its event loop never reads: the
  # test would hang here until CTest's timeout, and say nothing of why.
  for _ in $(seq 50); do
    local running=""
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && running=yes; done
    [ -z "$running" ] && break
    sleep 0.1
  done
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# Where each game still running stands: what the kernel says it waits on and, where gdb is
# installed, its threads' stacks. A rare failure on a busy machine then tells its cause.
game_stacks() {
  local p
  for p in "${games[@]}"; do
    kill -0 "$p" 2>/dev/null || continue
    echo "--- game $p is still running: $(ps -o stat=,wchan:40=,etime= -p "$p" 2>/dev/null)" >&2
    command -v gdb >/dev/null || continue
    timeout 60 gdb -p "$p" -batch -nx -ex 'thread apply all bt 16' 2>/dev/null |
      grep -E '^(Thread|#)' | head -n 120 >&2 || true
  done
}

# Says what went wrong, with the end of every stderr the games left and where the games still
# running stand, and fails the test.
fail() {
  echo "$tag: $*" >&2
  for f in "$work"/*.err; do
    [ -s "$f" ] && { echo "--- $f" >&2; tail -n 40 "$f" >&2; }
  done
  game_stacks
  if [ -n "${DISPLAY:-}" ] && command -v xwininfo >/dev/null; then
    echo "--- the windows on $DISPLAY" >&2
    timeout 10 xwininfo -root -children 2>/dev/null | grep '^ *0x' >&2 || true
  fi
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
  # (On a busy machine the server's start, its keymap compiled on the way, can take a while.)
  for _ in $(seq $((timeout_s * 10))); do
    [ -s "$work/$name.display" ] && break
    sleep 0.1
  done
  [ -s "$work/$name.display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n 1 "$work/$name.display")" SDL_VIDEODRIVER=x11
}

# The software renderer, for the runs under leak checking: Mesa's rasteriser leaves leaks
# LeakSanitizer cannot name.
software_renderer() {
  export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
}

# The window of the game (game_pid) as it stands now, or nothing. This game's window only: on a
# busy machine the X server may not yet have taken down the window of the game before, whose
# process has ended. (A replay's title goes on with where it stands: "GRAVELSPRINT - replay
# 0:01 x1".) The renderer SDL picks for itself may make the window anew just after it opened
# (OpenGL wants a window made for it): a window found that early is soon gone, so a test of
# that renderer looks the window up again once the game is under way; the newest comes last.
game_window() {
  xdotool search --all --pid "$game_pid" --name '^GRAVELSPRINT( - .*)?$' 2>/dev/null |
    tail -n 1 || true
}

# start_game NAME [VAR=VALUE]... [GAME_OPTIONS]...: the game with those variables set, its output
# in NAME.out and NAME.err and its sound in SDL's disk writer's NAME.raw; waits for its window.
# Sets game_pid and window.
start_game() {
  local name=$1
  shift
  local vars=()
  while [ $# -gt 0 ] && [[ $1 != -* && $1 == *=* ]]; do
    vars+=("$1")
    shift
  done
  env "${vars[@]}" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/$name.raw" \
    "$game" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  game_pid=$!
  pids+=("$game_pid")
  games+=("$game_pid")
  window=""
  for _ in $(seq $((timeout_s * 10))); do
    window=$(game_window)
    [ -n "$window" ] && break
    kill -0 "$game_pid" 2>/dev/null || fail "$name: the game ended before its window opened"
    sleep 0.1
  done
  [ -n "$window" ] || fail "$name: no window titled GRAVELSPRINT"
}

# The screens and the keys a trace shows, one a line.
screens() { grep -o '"ev":"screen","name":"[A-Za-z]*"' "$1" 2>/dev/null | sed 's/.*"name":"//; s/"$//'; }
keys() { grep -o '"ev":"key","key":"[^"]*"' "$1" | sed 's/.*"key":"//; s/"$//'; }

# wait_for_screen NAME TRACE SCREEN [COUNT]: until the trace has shown SCREEN COUNT times (once
# unless given).
wait_for_screen() {
  for _ in $(seq $((timeout_s * 10))); do
    [ "$(screens "$2" | grep -cx "$3")" -ge "${4:-1}" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "$1: the game ended before screen $3"
    sleep 0.1
  done
  fail "$1: screen $3 did not come (trace: $(screens "$2" | tr '\n' ' '))"
}

# wait_for_title_sound NAME [MORE]: once NAME.jsonl shows the main menu every title tone has been
# given to the sound device; this waits until SDL's disk writer has put in NAME.raw as many
# seconds of sound as the title lasted and MORE (1 unless given; 48 000 floats of 4 bytes a
# second). It waits on the
# sound written, not on the clock, so a busy machine only makes it wait longer.
wait_for_title_sound() {
  local name=$1 more=${2:-1} menu bytes
  wait_for_screen "$name" "$work/$name.jsonl" MainMenu
  menu=$(grep -m 1 '"name":"MainMenu"' "$work/$name.jsonl" | sed 's/^{"t":\([^,]*\),.*/\1/')
  bytes=$(awk -v t="$menu" -v m="$more" 'BEGIN { printf "%d", (t + m) * 48000 * 4 }')
  for _ in $(seq $((timeout_s * 10))); do
    [ "$(stat -c %s "$work/$name.raw" 2>/dev/null || echo 0)" -ge "$bytes" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "$name: the game ended before its title's sound was out"
    sleep 0.1
  done
  fail "$name: the sound file did not reach the title's $bytes bytes"
}

# The largest magnitude in a file of SDL's disk writer (32-bit floats).
peak() {
  python3 -c 'import array, sys
a = array.array("f"); a.frombytes(open(sys.argv[1], "rb").read()); print(max(map(abs, a), default=0))' "$1"
}

# wait_for_end NAME: the game (game_pid) must end by itself; sets status. (Its end takes a few
# seconds on a busy machine: the leak check reads all its memory on the way out.)
wait_for_end() {
  local name=$1
  for _ in $(seq $((timeout_s * 10))); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$game_pid" 2>/dev/null && fail "$name: the game did not end"
  set +e
  wait "$game_pid"
  status=$?
  set -e
}
