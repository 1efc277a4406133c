#!/usr/bin/env bash
# `cmake --install` into a fresh prefix puts both programs, their manuals, the icons and the
# AppStream entry in place, and the uninstall script takes all of it away again, with the folders
# that leaves empty, but keeps the prefix's bin/ and share/ and a file of someone else's.
#
# Usage: install_test.sh BUILD_DIR UNINSTALL_SCRIPT
set -uo pipefail

build=$1 uninstall=$2
work=$(mktemp -d)
# The install writes its list into the build folder; a list already there, of a real install,
# is put back afterwards.
manifest=$build/install_manifest.txt
[[ -e $manifest ]] && cp "$manifest" "$work/manifest.before"
restore() {
  if [[ -e $work/manifest.before ]]; then cp "$work/manifest.before" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap restore EXIT
prefix=$work/prefix
mkdir -p "$prefix/share/icons/hicolor/16x16/apps"
echo "another program's" >"$prefix/share/icons/hicolor/16x16/apps/other.png"
failures=0

cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
cp "$manifest" "$work/manifest.txt"
(cd "$prefix" && find . -type f | sort) >"$work/installed"
expected=(./bin/gravelsprint ./bin/gravelsprint-sim ./share/applications/gravelsprint.desktop
  ./share/doc/gravelsprint/changelog.gz ./share/doc/gravelsprint/copyright
  ./share/man/man6/gravelsprint-sim.6.gz ./share/man/man6/gravelsprint.6.gz
  ./share/metainfo/org.gravelsprint.gravelsprint.metainfo.xml)
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("./share/icons/hicolor/${size}x${size}/apps/gravelsprint.png")
done
expected+=(./share/icons/hicolor/16x16/apps/other.png)
if ! diff -u <(printf '%s\n' "${expected[@]}" | sort) "$work/installed"; then
  echo "FAIL: the install put other files in place" >&2
  failures=$((failures + 1))
fi

cmake -DMANIFEST="$work/manifest.txt" -P "$uninstall" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
left=$(cd "$prefix" && find . | sort | tr '\n' ' ')
want=". ./bin ./share ./share/icons ./share/icons/hicolor ./share/icons/hicolor/16x16 ./share/icons/hicolor/16x16/apps ./share/icons/hicolor/16x16/apps/other.png "
if [[ $left != "$want" ]]; then
  echo "FAIL: after the uninstall the prefix holds: $left" >&2
  failures=$((failures + 1))
fi

((failures == 0)) || exit 1
echo "install and uninstall: all good"
