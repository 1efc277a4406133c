#!/usr/bin/env bash
# Plays recordings and a game pad in the web page (built by build_page.sh) in headless
# Chromium, beside the simulator.
# Usage: run_share_test.sh WORK_DIR GRAVELSPRINT_SIM [WINDOW_RECORDING]
set -euo pipefail
work=$1
sim=$2
here=$(cd "$(dirname "$0")" && pwd)

runner="$work/share-runner"
mkdir -p "$runner"
cp "$here/package.json" "$here/package-lock.json" "$here/share_test.mjs" "$here/page_tools.mjs" \
  "$runner/"
(cd "$runner" && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
node "$runner/share_test.mjs" "$work/build-web/web" "$work" "$sim" "${3:-}"
