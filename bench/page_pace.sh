#!/usr/bin/env bash
# Builds the web page and reports its pace against the simulator's (bench/page_pace.mjs).
# Usage: page_pace.sh SOURCE_DIR WORK_DIR GRAVELSPRINT_SIM [SECONDS [ENGINE...]]
set -euo pipefail
src=$1
work=$2
sim=$3
here=$(cd "$(dirname "$0")" && pwd)
"$src/tests/web/build_page.sh" "$src" "$work"
runner="$work/page-pace-runner"
mkdir -p "$runner"
cp "$src/tests/web/package.json" "$src/tests/web/package-lock.json" "$src/tests/web/page_tools.mjs" \
  "$src/tests/web/engines.mjs" "$here/page_pace.mjs" "$runner/"
(cd "$runner" && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
node "$runner/page_pace.mjs" "$work/build-web/web" "$work" "$sim" "${4:-60}" "${@:5}"
