#!/usr/bin/env bash
# The layering check passes on this tree, and fails, naming the file, on a small tree with a
# forbidden include planted in it (so a check that can never fail would be caught here).
set -euo pipefail
check=$1 source=$2 work=$3
rm -rf "$work" && mkdir -p "$work"

"$check" "$source"

plant() {  # plant FILE LINE: a fixture tree whose only include is LINE in FILE
  local tree=$work/tree
  rm -rf "$tree" && mkdir -p "$tree/$(dirname "$1")"
  printf '%s\n' "$2" >"$tree/$1"
  "$check" "$tree" >"$work/out" 2>&1 && status=0 || status=$?
}
expect_refused() {
  plant "$1" "$2"
  if ((status != 1)) || ! grep -q "^$1:1: " "$work/out"; then
    echo "FAIL: '$2' in $1 was not refused (status $status):" >&2
    cat "$work/out" >&2
    exit 1
  fi
}
expect_allowed() {
  plant "$1" "$2"
  if ((status != 0)); then
    echo "FAIL: '$2' in $1 was refused:" >&2
    cat "$work/out" >&2
    exit 1
  fi
}
expect_refused race/x.cpp '#include "app/game_flow.h"'
expect_refused platform/x.h '#include "hostkit/tone_synth.h"'
expect_refused hosts/sim/x.cpp '#include "session/recording.h"'
expect_refused hosts/sdl/x.cpp '#include "app/game_flow.h"'
expect_refused programs/gravelsprint/x.cpp '#include "hosts/web/web_host.h"'
expect_refused app/x.cpp '#include <SDL.h>'
expect_refused session/x.cpp '  #  include <emscripten/emscripten.h>'
expect_allowed app/x.cpp '#include "race/race_loop.h"'
expect_allowed hosts/sdl/x.cpp '#include <SDL.h>'
expect_allowed tests/x.cpp '#include "hosts/sdl/sdl_host.h"'
echo "layering: the tree keeps to its table, and planted includes are refused"
