#pragma once
// The twelve images of the game, plotted from pixel tables held in the program and captured at
// start-up, in view of the player.

#include <array>
#include <string_view>

#include "platform/display.h"

namespace gs {

class Services;

// Image arrays are indexed from 1, as the game numbers the cars and obstacles; element 0 is
// unused.
struct SpriteBank {
  Sprite tileImage;
  Sprite finishBanner;
  std::array<Sprite, 4> playerCarImage;  // [1] HAMMER, [2] SPEEDSTER, [3] CHAMPION
  std::array<Sprite, 4> opponentImage;   // [1..3]
  std::array<Sprite, 5> obstacleImage;   // [1] stones, [2] pool, [3] bush, [4] trunk
};

// The pixel tables as the program holds them: 240 lines of two-digit values.
inline constexpr int kPixelDataLines = 240;
inline constexpr int kPixelDataValues = 5288;
const std::array<std::string_view, kPixelDataLines>& pixelDataLines();

// Reads PixelData value by value, from the first line on, never going back.
class PixelReader {
 public:
  // The next value; after the last value of a line, the first of the next line. Past the end of
  // the tables (which the build never reaches) it gives 0.
  float nextPixelValue();
  int valuesRead() const { return valuesRead_; }
  bool atEnd() const { return line_ >= kPixelDataLines; }

 private:
  int line_ = 0;
  std::size_t column_ = 0;
  int valuesRead_ = 0;
};

// Plots every table on the drawing page, shows it and captures it, in view of the player. Leaves
// the drawing page cleared and attribute 0 showing black.
void buildSpriteBank(Services& dos, SpriteBank& bank, PixelReader& pixels);
void buildSpriteBank(Services& dos, SpriteBank& bank);

}  // namespace gs
