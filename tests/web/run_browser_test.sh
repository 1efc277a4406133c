#!/usr/bin/env bash
# Builds the web page with emscripten in a build directory of its own, installs the browser
# driver from the lock file and plays the page in headless Chromium, beside the simulator.
# Usage: run_browser_test.sh SOURCE_DIR WORK_DIR GRAVELSPRINT_SIM
set -euo pipefail
src=$1
work=$2
sim=$3
here=$(cd "$(dirname "$0")" && pwd)

build="$work/build-web"
mkdir -p "$work"
emcmake cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$build" --target gravelsprint-page

runner="$work/runner"
mkdir -p "$runner"
cp "$here/package.json" "$here/package-lock.json" "$here/browser_test.mjs" "$here/page_tools.mjs" \
  "$runner/"
(cd "$runner" && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
node "$runner/browser_test.mjs" "$build/web" "$work" "$sim"
