#!/usr/bin/env bash
# Builds the web page with emscripten in a build directory of its own, for the browser tests.
# Usage: build_page.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$1
work=$2
build="$work/build-web"
mkdir -p "$work"
emcmake cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$build" --target gravelsprint-page
