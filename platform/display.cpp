#include "platform/display.h"

// Placeholder bodies so the tree builds; the real display replaces them.
namespace gs {
const Palette& egaColors() {
  static const Palette kColors{};
  return kColors;
}
int roundToInt(float v) {
  return static_cast<int>(v);
}
Display::Display() = default;
void Display::setScreenMode() {}
void Display::clearScreen() {}
void Display::setColor(float) {}
void Display::setColor(float, float) {}
void Display::drawLine(float, float, float, float, float) {}
void Display::fillBox(float, float, float, float, float) {}
void Display::plot(float, float, float) {}
void Display::floodFill(float, float, float, float) {}
void Display::drawCircle(float, float, float, float) {}
Sprite Display::captureSprite(float, float, float, float) const {
  return {};
}
void Display::putSprite(float, float, const Sprite&, PutMode) {}
void Display::copyPage() {
  pages_[kVisiblePage] = pages_[kDrawingPage];
}
void Display::locate(float, float) {}
void Display::printText(std::string_view, bool) {}
void Display::printNumber(float) {}
void Display::echoChar(char) {}
void Display::eraseChar() {}
void Display::newLine() {}
std::uint8_t Display::pixel(int page, int x, int y) const {
  return pages_[page][static_cast<std::size_t>(y * kScreenWidth + x)];
}
Palette Display::shownPalette() const {
  return egaColors();
}
}  // namespace gs
