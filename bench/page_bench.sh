#!/usr/bin/env bash
# Builds the web page and runs one of the page's benchmarks (bench/page_NAME.mjs) on it, with the
# browser tests' tool layer and driver libraries beside it.
# Usage: page_bench.sh SOURCE_DIR WORK_DIR NAME [ARGUMENTS...]
#   NAME: cpu, pace or study; the script is given the built page's folder, then ARGUMENTS.
set -euo pipefail
src=$1
work=$2
name=$3
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$here/page_$name.mjs" ] || { echo "page_bench: no benchmark '$name'" >&2; exit 2; }
"$src/tests/web/build_page.sh" "$src" "$work"
runner="$work/page-$name-runner"
mkdir -p "$runner"
cp "$src/tests/web/package.json" "$src/tests/web/package-lock.json" "$src/tests/web/page_tools.mjs" \
  "$src/tests/web/engines.mjs" "$here/page_$name.mjs" "$runner/"
(cd "$runner" && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
node "$runner/page_$name.mjs" "$work/build-web/web" "${@:4}"
