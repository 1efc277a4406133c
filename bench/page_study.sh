#!/usr/bin/env bash
# Builds the web page and reports a replay studied: how long its jumps take (bench/page_study.mjs).
# Usage: page_study.sh SOURCE_DIR WORK_DIR GRAVELSPRINT_SIM [MINUTES]
set -euo pipefail
src=$1
work=$2
sim=$3
here=$(cd "$(dirname "$0")" && pwd)
"$src/tests/web/build_page.sh" "$src" "$work"
runner="$work/page-study-runner"
mkdir -p "$runner"
cp "$src/tests/web/package.json" "$src/tests/web/package-lock.json" "$src/tests/web/page_tools.mjs" \
  "$here/page_study.mjs" "$runner/"
(cd "$runner" && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
node "$runner/page_study.mjs" "$work/build-web/web" "$work" "$sim" "${4:-10}"
