#pragma once
// A small rig for front-end screen tests: the simulated host, the services, a Game, a record of
// every page copy, and a reader that turns the text cells of a page back into characters.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_flow.h"
#include "platform/services.h"
#include "platform/sim/sim_host.h"

namespace gs::rig {

struct CopyRecord {
  Page page{};
  double t = 0.0;
};

class CopyLog final : public ServiceWatcher {
 public:
  void pageCopied(int /*n*/, const Page& visible, int /*bg*/, double t) override {
    copies.push_back(CopyRecord{visible, t});
  }
  std::vector<CopyRecord> copies;
};

// Reads text cells by matching them against the glyphs our own Display prints, so the tests
// need no knowledge of the font. A cell of glyph pixels (the foreground attribute) on attribute
// 0 reads as its character; a cell that holds anything else (grass, road, edges) reads as '#';
// a text cell with a shape no character has reads as '?'.
class ScreenText {
 public:
  explicit ScreenText(int fg = 8) : fg_(fg) {
    Display d;
    d.setScreenMode();
    d.setColor(static_cast<float>(fg));
    for (int i = 0; i < kGlyphs; ++i) {
      d.locate(static_cast<float>(1 + i / Display::kTextColumns),
               static_cast<float>(1 + i % Display::kTextColumns));
      d.printText(std::string(1, static_cast<char>(kFirst + i)), false);
    }
    for (int i = 0; i < kGlyphs; ++i)
      masks_[static_cast<std::size_t>(i)] =
          cellMask(d.drawingPage(), 1 + i / Display::kTextColumns, 1 + i % Display::kTextColumns)
              .bits;
  }

  char cell(const Page& page, int row, int col) const {
    if (row < 1 || row > Display::kTextRows || col < 1 || col > Display::kTextColumns) return '!';
    const Mask m = cellMask(page, row, col);
    if (!m.isText) return '#';
    for (int i = 0; i < kGlyphs; ++i)
      if (masks_[static_cast<std::size_t>(i)] == m.bits) return static_cast<char>(kFirst + i);
    return '?';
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

struct GameRig {
  SimHost host;
  CopyLog log;
  Services dos{host, log};
  GameSettings settings;
  RaceState race;
  SpriteBank bank;
  GameWatcher watcher;
  Game g{dos, settings, race, bank, watcher};

  GameRig() { dos.setScreenMode(); }

  void press(double t, char c) { host.addKey(t, KeyPress{static_cast<std::uint8_t>(c), 0}); }
  void pressScan(double t, std::uint8_t scan) { host.addKey(t, KeyPress{0, scan}); }
  // A line typed briskly, one key every 10 ms (at once they would overflow the 15-key
  // buffer), with Enter arriving at time t.
  void type(double t, std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i)
      press(t - 0.01 * static_cast<double>(line.size() - i), line[i]);
    host.addKey(t, KeyPress{kCodeEnter, 0});
  }
  const std::vector<CopyRecord>& copies() const { return log.copies; }
};

}  // namespace gs::rig
