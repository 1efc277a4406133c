#pragma once
// How large the window opens. The picture is 320x200 pixels shown at 4:3, so the window is a
// whole multiple of 320x240, which every part of the picture divides evenly.

#include <algorithm>

namespace gs {

inline constexpr int kWindowUnitWidth = 320;
inline constexpr int kWindowUnitHeight = 240;

// The largest multiple of 320x240 that fits in width x height (at least 1).
constexpr int largestWindowScale(int width, int height) {
  return std::max(1, std::min(width / kWindowUnitWidth, height / kWindowUnitHeight));
}

// The window's multiple on a screen whose usable area (without panels) is width x height:
// `asked` when the player chose one, capped to what fits, or else the largest that fits with
// room to spare for the window's frame and for moving it about (a tenth of each side).
constexpr int windowScale(int asked, int width, int height) {
  if (asked > 0) return std::min(asked, largestWindowScale(width, height));
  return largestWindowScale(width * 9 / 10, height * 9 / 10);
}

}  // namespace gs
