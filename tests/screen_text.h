#pragma once
// Reads text back off the drawing page, so tests can say what a row shows.

#include <cstdint>
#include <string>

#include "platform/display.h"

namespace gs {

inline std::string trimRight(const std::string& s) {
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// The character whose glyph a text cell shows in the current foreground on attribute 0, or '?'
// when the cell matches none.
inline char cellChar(const Display& d, int row, int col) {
  for (int code = 32; code < 127; ++code) {
    const auto& g = fontGlyph(static_cast<char>(code));
    bool same = true;
    for (int y = 0; y < 8 && same; ++y)
      for (int x = 0; x < 8 && same; ++x) {
        const bool on = ((g[static_cast<std::size_t>(y)] >> (7 - x)) & 1) != 0;
        const std::uint8_t p = d.pixel(Display::kDrawingPage, (col - 1) * 8 + x, (row - 1) * 8 + y);
        same = on ? p == d.foregroundColor() : p == 0;
      }
    if (same) return static_cast<char>(code);
  }
  return '?';
}

// A text row of the drawing page without its trailing blanks.
inline std::string rowText(const Display& d, int row) {
  std::string s;
  for (int col = 1; col <= Display::kTextColumns; ++col) s += cellChar(d, row, col);
  return trimRight(s);
}

}  // namespace gs
