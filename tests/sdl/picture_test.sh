#!/usr/bin/env bash
# F12 in the real window: one line says where the picture went, and the PNG there is the
# picture the trace shows at that moment, in its 16 colours at 4:3, a whole multiple of
# 320x240; a second picture of the same second takes a name of its own.
#
# Usage: picture_test.sh GAME_BINARY WORK_DIR
set -euo pipefail

game=$1
work=$2

rm -rf "$work"
mkdir -p "$work/pictures"
tag=picture
# shellcheck source=tests/sdl/xvfb_rig.sh
source "$(dirname "$0")/xvfb_rig.sh"
need_tools Xvfb xdotool python3
start_xvfb
software_renderer

saved() { grep -c '^gravelsprint: the picture is saved as ' "$work/shot.out" || true; }

start_game shot --mute --trace "$work/shot.jsonl" --screenshot-dir "$work/pictures"
wait_for_screen shot "$work/shot.jsonl" MainMenu
xdotool windowfocus --sync "$window"
# The main menu stands still: the trace's last picture is the one on the screen.
sleep 1
xdotool key F12 F12
for _ in $(seq $((timeout_s * 10))); do
  [ "$(saved)" -ge 2 ] && break
  sleep 0.1
done
[ "$(saved)" -eq 2 ] || fail "F12 twice did not say twice where the pictures went: $(cat "$work/shot.out")"
xdotool key e
wait_for_end shot
[ "$status" -eq 0 ] || fail "ended with status $status"

first=$(sed -n 's/^gravelsprint: the picture is saved as //p' "$work/shot.out" | head -n 1)
second=$(sed -n 's/^gravelsprint: the picture is saved as //p' "$work/shot.out" | tail -n 1)
[ "$first" != "$second" ] || fail "two pictures went to one file $first"
[[ $(basename "$first") =~ ^gravelsprint-[0-9]{8}-[0-9]{6}(-2)?\.png$ ]] ||
  fail "the picture's name $(basename "$first") is not named by the date and time"

# The PNG read back to the page's 320x200 attributes (its rows are stored, so zlib alone reads
# them), whose CRC the trace's last page copy names.
PYTHONPATH="$(dirname "$0")" python3 - "$first" "$work/shot.jsonl" <<'PY' || fail "the picture is not the trace's"
import json, sys
from png_page import page_crc
got, w, h = page_crc(sys.argv[1])
copies = [e for e in map(json.loads, open(sys.argv[2])) if e["ev"] == "copy"]
want = copies[-1]["crc"]
print(f"picture {w}x{h}: crc {got}, the trace's {want}")
sys.exit(0 if got == want else 1)
PY
echo "picture: ok"
