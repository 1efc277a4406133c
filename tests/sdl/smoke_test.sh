#!/usr/bin/env bash
# The real game under a virtual X server, as a player would meet it: the window opens, the title
# plays (its tones land in SDL's disk audio file), the main menu appears with its colours and
# layout, the picture letterboxes when the window is resized, "e" ends the game with status 0,
# and SIGTERM ends it with status 0 too. Without any display the game says so and exits with 1.
#
# Usage: smoke_test.sh GAME_BINARY WORK_DIR
set -euo pipefail

game=$1
work=$2
timeout_s=120

rm -rf "$work"
mkdir -p "$work"
tag=smoke
# shellcheck source=tests/sdl/xvfb_rig.sh
source "$(dirname "$0")/xvfb_rig.sh"
need_tools Xvfb xdotool import convert

# --- no display at all ----------------------------------------------------------------------
# SDL falls back to its invisible offscreen driver here; the game must refuse. (Leak checking is
# off for this run: that driver loads and unloads Mesa's EGL, whose leftovers LeakSanitizer can
# no longer even name.)
set +e
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
  timeout 30 "$game" >"$work/nodisplay.out" 2>"$work/nodisplay.err"
status=$?
set -e
[ "$status" -eq 1 ] || fail "with no display the game exited with $status, not 1"
grep -q "gravelsprint: no display" "$work/nodisplay.err" ||
  fail "with no display the game did not say so on stderr"

# --- a virtual X server ---------------------------------------------------------------------
start_xvfb xvfb

shot="$work/screen.png"

# Window geometry of the game: sets window, win_x, win_y, win_w, win_h. The window is looked up
# anew each time (the renderer SDL picks makes it again once), and a window that cannot be read
# is a failure, never the size and place read the time before.
window_geometry() {
  local geometry
  window=$(game_window)
  [ -n "$window" ] || fail "the game has no window titled GRAVELSPRINT"
  geometry=$(xdotool getwindowgeometry --shell "$window" 2>&1) ||
    fail "cannot read the geometry of window $window: $geometry"
  local X="" Y="" WIDTH="" HEIGHT=""
  eval "$(grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9-]+$' <<<"$geometry")"
  [ -n "$X" ] && [ -n "$Y" ] && [ -n "$WIDTH" ] && [ -n "$HEIGHT" ] ||
    fail "window $window: no geometry in: $geometry"
  win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
}

# The 4:3 picture inside the window, as the game lays it out.
picture_rect() {
  if ((win_w * 3 > win_h * 4)); then
    pic_h=$win_h
    pic_w=$(((win_h * 4 + 1) / 3))
  else
    pic_w=$win_w
    pic_h=$(((win_w * 3 + 2) / 4))
  fi
  pic_x=$(((win_w - pic_w) / 2))
  pic_y=$(((win_h - pic_h) / 2))
}

take_shot() {
  import -window root "$shot" 2>/dev/null
}

# Fraction of the pixels of exactly colour $5 in the window rectangle x0 y0 x1 y1 (inclusive).
window_fraction() {
  convert "$shot" -crop "$(($3 - $1 + 1))x$(($4 - $2 + 1))+$((win_x + $1))+$((win_y + $2))" +repage \
    -fill black +opaque "$5" -fill white -opaque "$5" -colorspace gray -format '%[fx:mean]' info:
}

# The same for a rectangle of page pixels x0 y0 x1 y1 (inclusive), through the picture's scale.
page_fraction() {
  local x0=$((pic_x + $1 * pic_w / 320)) y0=$((pic_y + $2 * pic_h / 200))
  local x1=$((pic_x + ($3 + 1) * pic_w / 320 - 1)) y1=$((pic_y + ($4 + 1) * pic_h / 200 - 1))
  window_fraction "$x0" "$y0" "$x1" "$y1" "$5"
}

# Compares a fraction: at_least 0.3 "$(...)"; all "$(...)".
at_least() { awk -v v="$2" -v m="$1" 'BEGIN { exit !(v >= m) }'; }
all() { at_least 0.9999 "$1"; }
none() { awk -v v="$1" 'BEGIN { exit !(v <= 0.0001) }'; }

grass='#00AA00' road='#FFFF55' dark_grey='#555555' black='#000000'

# The main menu: green grass left and right, the yellow road from x 70 to 250 between dark grey
# edges, dark grey text in rows 8 and 14 to 17 and nothing in the rows between. (The title shows
# the same backdrop, but with text in rows 8, 10 and 15 only.)
menu_problem() {
  all "$(page_fraction 2 2 60 197 $grass)" || { echo "left grass"; return; }
  all "$(page_fraction 260 2 317 197 $grass)" || { echo "right grass"; return; }
  at_least 0.5 "$(page_fraction 70 2 70 197 $dark_grey)" || { echo "left road edge"; return; }
  at_least 0.5 "$(page_fraction 250 2 250 197 $dark_grey)" || { echo "right road edge"; return; }
  all "$(page_fraction 75 2 245 50 $road)" || { echo "road above the title"; return; }
  all "$(page_fraction 75 66 245 101 $road)" || { echo "road between title and menu rows"; return; }
  all "$(page_fraction 75 138 245 197 $road)" || { echo "road below the menu"; return; }
  local row
  for row in 8 14 15 16 17; do
    at_least 0.05 "$(page_fraction 100 $((row * 8 - 8)) 220 $((row * 8 - 1)) $dark_grey)" ||
      { echo "text row $row"; return; }
  done
}


# Waits for the main menu's picture, however long the title takes: timeout_s seconds once the
# game's own trace shows the main menu (a busy machine may take long to get there, and each
# look costs a screenshot and a dozen measurements of it).
wait_for_menu() {
  local name=$1 problem="not looked yet" looks=0
  wait_for_screen "$name" "$work/$name.jsonl" MainMenu
  local deadline=$((SECONDS + timeout_s))
  while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$game_pid" 2>/dev/null || fail "$name: the game ended before the main menu"
    window_geometry
    picture_rect
    take_shot
    looks=$((looks + 1))
    problem=$(menu_problem)
    [ -z "$problem" ] && return 0
    sleep 0.5
  done
  cp "$shot" "$work/$name-last.png"
  fail "$name: the trace shows the main menu, the window not in ${timeout_s}s and $looks looks" \
    "(last look: $problem wrong, the window ${win_w}x${win_h} at $win_x,$win_y;" \
    "see $work/$name-last.png)"
}


# --- the game with SDL's software renderer, under full leak checking ------------------------
# Xvfb has no GPU, so SDL's OpenGL renderer would run on Mesa's software rasteriser, which
# compiles its shaders with LLVM and unloads itself at exit, leaving leaks LeakSanitizer cannot
# name. The software renderer draws the same picture through the same two-step scaling.
start_game menu SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
  --trace "$work/menu.jsonl"
wait_for_menu menu
cp "$shot" "$work/menu.png"
[ "$win_w" -eq 960 ] && [ "$win_h" -eq 720 ] || fail "the window opened at ${win_w}x${win_h}, not 960x720"

# Resized wider than 4:3: black bars left and right, the picture centred between them.
xdotool windowsize "$window" 1200 700
resized=""
for _ in $(seq 50); do
  sleep 0.2
  window_geometry
  [ "$win_w" -eq 1200 ] && [ "$win_h" -eq 700 ] || continue
  picture_rect
  take_shot
  if all "$(window_fraction 0 0 $((pic_x - 2)) 699 $black)" &&
    all "$(window_fraction $((pic_x + pic_w + 1)) 0 1199 699 $black)" &&
    [ -z "$(menu_problem)" ]; then
    resized=yes
    break
  fi
done
cp "$shot" "$work/resized.png"
[ -n "$resized" ] || fail "the resized window does not show the menu letterboxed (see $work/resized.png)"

xdotool windowfocus --sync "$window"
xdotool key e
wait_for_end menu
[ "$status" -eq 0 ] || fail "\"e\" on the main menu ended the game with status $status, not 0"
[ -s "$work/menu.raw" ] || fail "the title played nothing into the disk audio file"

# --- the game with the renderer SDL picks itself, ended by SIGTERM --------------------------
# (Leak checking is off for this run only, for the reason given above.)
start_game default ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" --trace "$work/default.jsonl"
wait_for_menu default
kill -TERM "$game_pid"
wait_for_end default
[ "$status" -eq 0 ] || fail "SIGTERM ended the game with status $status, not 0"

echo "smoke: all good (pictures in $work)"
