#pragma once
// Reads the text cells of a page back into characters, so tests can say what a row shows.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/display.h"

namespace gs {

inline std::string trimRight(const std::string& s) {
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Matches each 8x8 cell against the font's own glyphs in one foreground attribute on attribute
// 0. The glyphs come from the font table, not from printing them, so a fault in how the display
// prints a character shows up as a cell nobody can read.
class ScreenText {
 public:
  explicit ScreenText(int fg = 8) : fg_(fg) {
    for (int i = 0; i < kGlyphs; ++i) {
      const auto& g = fontGlyph(static_cast<char>(kFirst + i));
      std::uint64_t bits = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          if (((g[static_cast<std::size_t>(y)] >> (7 - x)) & 1) != 0)
            bits |= std::uint64_t{1} << (8 * y + x);
      masks_[static_cast<std::size_t>(i)] = bits;
    }
  }

  // The character a cell shows, or nothing when it holds anything but a glyph in the
  // foreground on attribute 0.
  std::optional<char> glyph(const Page& page, int row, int col) const {
    const Mask m = cellMask(page, row, col);
    if (!m.isText) return std::nullopt;
    for (int i = 0; i < kGlyphs; ++i)
      if (masks_[static_cast<std::size_t>(i)] == m.bits) return static_cast<char>(kFirst + i);
    return std::nullopt;
  }

  // A cell as the screen tests write it: its character; '#' for a cell that holds anything but
  // the foreground and attribute 0 (grass, road, edges); '?' for a text cell with a shape no
  // character has; '!' off the text grid.
  char cell(const Page& page, int row, int col) const {
    if (row < 1 || row > Display::kTextRows || col < 1 || col > Display::kTextColumns) return '!';
    if (!cellMask(page, row, col).isText) return '#';
    return glyph(page, row, col).value_or('?');
  }

  // n cells from (row, col) on; by default to the end of the row.
  std::string read(const Page& page, int row, int col, int n = -1) const {
    if (n < 0 || col + n > Display::kTextColumns + 1) n = Display::kTextColumns + 1 - col;
    std::string s;
    for (int c = col; c < col + n; ++c) s.push_back(cell(page, row, c));
    return s;
  }

 private:
  static constexpr int kFirst = 32;
  static constexpr int kGlyphs = 127 - kFirst;
  struct Mask {
    bool isText = true;
    std::uint64_t bits = 0;
  };

  Mask cellMask(const Page& page, int row, int col) const {
    Mask m;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const int a =
            page[static_cast<std::size_t>((8 * row - 8 + y) * kScreenWidth + 8 * col - 8 + x)];
        if (a == fg_)
          m.bits |= std::uint64_t{1} << (8 * y + x);
        else if (a != 0)
          m.isText = false;
      }
    return m;
  }

  int fg_;
  std::array<std::uint64_t, kGlyphs> masks_{};
};

// A text row of the drawing page in the display's current foreground, without its trailing
// blanks; a cell that shows no character, text or not, reads as '?'.
inline std::string rowText(const Display& d, int row) {
  const ScreenText text(d.foregroundColor());
  std::string s;
  for (int col = 1; col <= Display::kTextColumns; ++col)
    s += text.glyph(d.drawingPage(), row, col).value_or('?');
  return trimRight(s);
}

}  // namespace gs
