#!/usr/bin/env bash
# Builds the web page and measures what it costs the browser (bench/page_cpu.mjs).
# Usage: page_cpu.sh SOURCE_DIR WORK_DIR [SECONDS [ENGINE...]]
set -euo pipefail
src=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
"$src/tests/web/build_page.sh" "$src" "$work"
runner="$work/page-cpu-runner"
mkdir -p "$runner"
cp "$src/tests/web/package.json" "$src/tests/web/package-lock.json" "$src/tests/web/page_tools.mjs" \
  "$src/tests/web/engines.mjs" \
  "$here/page_cpu.mjs" "$runner/"
(cd "$runner" && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
node "$runner/page_cpu.mjs" "$work/build-web/web" "${3:-20}" "${@:4}"
