#!/usr/bin/env bash
# Plays the web page (built by build_page.sh) in headless Chromium beside the simulator: installs
# the browser driver from the lock file into a runner directory of the test's own and runs the
# test there.
# Usage: run_page_test.sh TEST PART WORK_DIR GRAVELSPRINT_SIM [ARGUMENT]...
# TEST is browser_test or share_test, PART the part of it to run (each part has its own runner
# directory, so parts run side by side); the arguments after the simulator go to the test.
set -euo pipefail
name=$1
part=$2
work=$3
sim=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)

runner="$work/runner-$name-$part"
mkdir -p "$runner"
cp "$here/package.json" "$here/package-lock.json" "$here"/*.mjs "$here"/*.keys "$runner/"
(cd "$runner" && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
node "$runner/$name.mjs" "$work/build-web/web" "$work" "$sim" "$part" "$@"
