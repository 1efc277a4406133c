#include "platform/display.h"

namespace gs {
// Blank glyphs until the font is drawn.
const std::array<std::uint8_t, 8>& fontGlyph(char) {
  static const std::array<std::uint8_t, 8> kBlank{};
  return kBlank;
}
}  // namespace gs
