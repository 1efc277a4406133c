#include "sprites/sprite_bank.h"

#include "platform/services.h"

namespace gs {

// Placeholder until the sprite bank lands.
const std::array<std::string_view, kPixelDataLines>& pixelDataLines() {
  static const std::array<std::string_view, kPixelDataLines> kLines{};
  return kLines;
}
float PixelReader::nextPixelValue() {
  return 0.0F;
}
void buildSpriteBank(Services& /*dos*/, SpriteBank& /*bank*/, PixelReader& /*pixels*/) {}
void buildSpriteBank(Services& dos, SpriteBank& bank) {
  PixelReader pixels;
  buildSpriteBank(dos, bank, pixels);
}

}  // namespace gs
