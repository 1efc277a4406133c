#include "platform/display.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gs {

namespace {

// Coordinates beyond a 16-bit screen position are caller errors; clamping them keeps every loop
// short and every conversion defined while anything on the screen still draws as it should.
constexpr float kCoordinateLimit = 32767.0F;

int colorAttribute(float c) {
  // The adapter only sees the low four bits of an attribute.
  return roundToInt(c) & 15;
}

Rgb rgbFromHex(std::uint32_t hex) {
  return Rgb{static_cast<std::uint8_t>(hex >> 16U), static_cast<std::uint8_t>(hex >> 8U),
             static_cast<std::uint8_t>(hex)};
}

bool onScreen(int x, int y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

std::size_t pixelIndex(int x, int y) {
  return static_cast<std::size_t>(y * kScreenWidth + x);
}

}  // namespace

const Palette& egaColors() {
  static const Palette kColors = [] {
    constexpr std::array<std::uint32_t, 16> kHex{
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    Palette p{};
    for (std::size_t i = 0; i < kHex.size(); ++i) p[i] = rgbFromHex(kHex[i]);
    return p;
  }();
  return kColors;
}

int roundToInt(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::nearbyint(std::clamp(v, -kCoordinateLimit, kCoordinateLimit)));
}

Display::Display() {
  fillStack_.reserve(kPageSize);
  fillSeen_.resize(kPageSize);
  typedCells_.reserve(kMaxInputLength);
}

void Display::setScreenMode() {
  // A mode switch also resets the adapter's palette and the text colour.
  for (Page& p : pages_) p.fill(0);
  background_ = 0;
  foreground_ = 15;
  row_ = 1;
  column_ = 1;
  typedCells_.clear();
}

void Display::clearScreen() {
  drawing().fill(0);
  row_ = 1;
  column_ = 1;
  typedCells_.clear();
}

void Display::setColor(float fg) {
  foreground_ = colorAttribute(fg);
}

void Display::setColor(float fg, float bg) {
  foreground_ = colorAttribute(fg);
  background_ = colorAttribute(bg);
}

void Display::setPixel(int x, int y, int c) {
  if (onScreen(x, y)) drawing()[pixelIndex(x, y)] = static_cast<std::uint8_t>(c);
}

void Display::drawLine(float x1, float y1, float x2, float y2, float c) {
  const int attr = colorAttribute(c);
  int ax = roundToInt(x1);
  int ay = roundToInt(y1);
  int bx = roundToInt(x2);
  int by = roundToInt(y2);
  const bool steep = std::abs(by - ay) > std::abs(bx - ax);
  if (steep) {
    std::swap(ax, ay);
    std::swap(bx, by);
  }
  // Always walk the major axis upwards, so a line and its reverse cover the same pixels.
  if (ax > bx) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const long long major = bx - ax;
  const long long minor = std::abs(by - ay);
  const int step = by >= ay ? 1 : -1;
  for (long long i = 0; i <= major; ++i) {
    // The minor coordinate nearest the ideal line, halves away from the start point.
    const long long off = major == 0 ? 0 : (2 * i * minor + major) / (2 * major);
    const int u = ax + static_cast<int>(i);
    const int v = ay + step * static_cast<int>(off);
    if (steep) {
      setPixel(v, u, attr);
    } else {
      setPixel(u, v, attr);
    }
  }
}

void Display::fillBox(float x1, float y1, float x2, float y2, float c) {
  const auto attr = static_cast<std::uint8_t>(colorAttribute(c));
  int left = roundToInt(x1);
  int right = roundToInt(x2);
  int top = roundToInt(y1);
  int bottom = roundToInt(y2);
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, kScreenWidth - 1);
  bottom = std::min(bottom, kScreenHeight - 1);
  if (left > right || top > bottom) return;
  // Row by row as one run each: the race fills the whole page twice a frame.
  Page& page = drawing();
  const auto width = static_cast<std::ptrdiff_t>(right - left + 1);
  for (int y = top; y <= bottom; ++y) std::fill_n(page.begin() + pixelIndex(left, y), width, attr);
}

void Display::plot(float x, float y, float c) {
  setPixel(roundToInt(x), roundToInt(y), colorAttribute(c));
}

void Display::floodFill(float x, float y, float fill, float border) {
  const int sx = roundToInt(x);
  const int sy = roundToInt(y);
  const auto fillAttr = static_cast<std::uint8_t>(colorAttribute(fill));
  const auto borderAttr = static_cast<std::uint8_t>(colorAttribute(border));
  Page& page = drawing();
  if (!onScreen(sx, sy) || page[pixelIndex(sx, sy)] == borderAttr) return;

  std::fill(fillSeen_.begin(), fillSeen_.end(), std::uint8_t{0});
  fillStack_.clear();
  const auto take = [&](int px, int py) {
    if (!onScreen(px, py)) return;
    const std::size_t i = pixelIndex(px, py);
    if (fillSeen_[i] != 0 || page[i] == borderAttr) return;
    fillSeen_[i] = 1;
    fillStack_.push_back(static_cast<int>(i));
  };
  // Every pixel enters the stack at most once, so it never outgrows its reserved size.
  take(sx, sy);
  while (!fillStack_.empty()) {
    const int i = fillStack_.back();
    fillStack_.pop_back();
    page[static_cast<std::size_t>(i)] = fillAttr;
    const int px = i % kScreenWidth;
    const int py = i / kScreenWidth;
    take(px - 1, py);
    take(px + 1, py);
    take(px, py - 1);
    take(px, py + 1);
  }
}

void Display::drawCircle(float x, float y, float r, float c) {
  const int attr = colorAttribute(c);
  const int cx = roundToInt(x);
  const int cy = roundToInt(y);
  const float radius = std::fabs(r);
  const int rx = roundToInt(radius);
  const int ry = roundToInt(radius * 5.0F / 6.0F);
  const auto plot4 = [&](int dx, int dy) {
    setPixel(cx + dx, cy + dy, attr);
    setPixel(cx - dx, cy + dy, attr);
    setPixel(cx + dx, cy - dy, attr);
    setPixel(cx - dx, cy - dy, attr);
  };
  if (rx == 0 || ry == 0) {
    for (int dx = 0; dx <= rx; ++dx) plot4(dx, 0);
    for (int dy = 0; dy <= ry; ++dy) plot4(0, dy);
    return;
  }
  // One quadrant, walked from the top (0, ry) to the side (rx, 0): each step goes right, down or
  // both, whichever lands nearest the ellipse, which keeps the outline 8-connected and closed
  // to a 4-connected fill. The other quadrants are its mirror images.
  const long long a2 = static_cast<long long>(rx) * rx;
  const long long b2 = static_cast<long long>(ry) * ry;
  const auto miss = [&](long long px, long long py) {
    return std::llabs(b2 * px * px + a2 * py * py - a2 * b2);
  };
  // A point whose neighbours on the walk touch each other is a corner the eye reads as a lump,
  // so each point waits until the next one shows whether it is needed.
  int keptX = 0;
  int keptY = 0;
  bool haveKept = false;
  int pendX = 0;
  int pendY = 0;
  bool havePending = false;
  const auto emit = [&](int nx, int ny) {
    const bool redundant = haveKept && std::abs(nx - keptX) <= 1 && std::abs(ny - keptY) <= 1;
    if (havePending && !redundant) {
      plot4(pendX, pendY);
      keptX = pendX;
      keptY = pendY;
      haveKept = true;
    }
    pendX = nx;
    pendY = ny;
    havePending = true;
  };
  int px = 0;
  int py = ry;
  emit(px, py);
  while (px < rx || py > 0) {
    int bestX = px;
    int bestY = py;
    long long best = -1;
    const auto consider = [&](int nx, int ny) {
      if (nx > rx || ny < 0) return;
      const long long m = miss(nx, ny);
      if (best < 0 || m < best) {
        best = m;
        bestX = nx;
        bestY = ny;
      }
    };
    consider(px + 1, py - 1);
    consider(px + 1, py);
    consider(px, py - 1);
    px = bestX;
    py = bestY;
    emit(px, py);
  }
  plot4(pendX, pendY);
}

Sprite Display::captureSprite(float x1, float y1, float x2, float y2) const {
  int left = roundToInt(x1);
  int right = roundToInt(x2);
  int top = roundToInt(y1);
  int bottom = roundToInt(y2);
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  Sprite s;
  s.width = right - left + 1;
  s.height = bottom - top + 1;
  s.pixels.resize(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
  const Page& page = drawingPage();
  std::size_t k = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x, ++k)
      s.pixels[k] = onScreen(x, y) ? page[pixelIndex(x, y)] : std::uint8_t{0};
  return s;
}

void Display::putSprite(float x, float y, const Sprite& s, PutMode mode) {
  const int left = roundToInt(x);
  const int top = roundToInt(y);
  // The part of each image row that lands on the screen, as one run.
  const int firstColumn = std::max(0, -left);
  const int endColumn = std::min(s.width, kScreenWidth - left);
  if (firstColumn >= endColumn) return;
  const auto runLength = static_cast<std::size_t>(endColumn - firstColumn);
  Page& page = drawing();
  for (int sy = std::max(0, -top); sy < s.height && top + sy < kScreenHeight; ++sy) {
    const auto src = s.pixels.begin() + static_cast<std::ptrdiff_t>(sy * s.width + firstColumn);
    const auto dst = page.begin() + pixelIndex(left + firstColumn, top + sy);
    if (mode == PutMode::Opaque) {
      std::copy_n(src, runLength, dst);
    } else {
      std::transform(
          src, src + static_cast<std::ptrdiff_t>(runLength), dst, dst,
          [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>((a ^ b) & 15U); });
    }
  }
}

void Display::copyPage() {
  pages_[kVisiblePage] = pages_[kDrawingPage];
}

void Display::locate(float row, float col) {
  row_ = std::clamp(roundToInt(row), 1, kTextRows);
  column_ = std::clamp(roundToInt(col), 1, kTextColumns);
  typedCells_.clear();
}

void Display::putCell(int row, int col, char ch) {
  const auto& glyph = fontGlyph(ch);
  const auto fg = static_cast<std::uint8_t>(foreground_);
  Page& page = drawing();
  const int x0 = (col - 1) * 8;
  const int y0 = (row - 1) * 8;
  for (int gy = 0; gy < 8; ++gy) {
    const unsigned bits = glyph[static_cast<std::size_t>(gy)];
    for (int gx = 0; gx < 8; ++gx) {
      const bool on = ((bits >> static_cast<unsigned>(7 - gx)) & 1U) != 0;
      page[pixelIndex(x0 + gx, y0 + gy)] = on ? fg : std::uint8_t{0};
    }
  }
}

void Display::nextRow() {
  column_ = 1;
  if (row_ < kTextRows - 1) {
    ++row_;
    return;
  }
  // From the last window row, or from row 25 below the window: the window scrolls and the
  // cursor lands on its last row. Row 25 itself is never moved.
  constexpr int kWindowBottom = (kTextRows - 1) * 8;  // first pixel row below the window
  Page& page = drawing();
  std::copy(page.begin() + pixelIndex(0, 8), page.begin() + pixelIndex(0, kWindowBottom),
            page.begin());
  std::fill(page.begin() + pixelIndex(0, kWindowBottom - 8),
            page.begin() + pixelIndex(0, kWindowBottom), std::uint8_t{0});
  row_ = kTextRows - 1;
  for (auto& cell : typedCells_)
    if (cell.first < kTextRows) --cell.first;
}

void Display::fitItem(std::size_t length) {
  const auto columnsLeft = static_cast<std::size_t>(kTextColumns + 1 - column_);
  if (column_ != 1 && length > columnsLeft) nextRow();
}

void Display::printChars(std::string_view s) {
  for (const char ch : s) {
    if (column_ > kTextColumns) nextRow();
    putCell(row_, column_, ch);
    ++column_;
  }
}

void Display::printText(std::string_view s, bool lineEnd) {
  typedCells_.clear();
  fitItem(s.size());
  printChars(s);
  // Past the row's end the pending wrap and the line end are the same one step down.
  if (lineEnd) nextRow();
}

void Display::printNumber(float v) {
  typedCells_.clear();
  const std::string s = formatNumber(v);
  fitItem(s.size());
  printChars(s);
}

void Display::echoChar(char c) {
  if (column_ > kTextColumns) nextRow();
  typedCells_.emplace_back(row_, column_);
  putCell(row_, column_, c);
  ++column_;
}

void Display::eraseChar() {
  if (typedCells_.empty()) return;
  const auto [row, col] = typedCells_.back();
  typedCells_.pop_back();
  // A cell scrolled off the top cannot be blanked; the cursor still steps back onto the screen.
  row_ = std::max(row, 1);
  column_ = col;
  if (row >= 1) putCell(row_, column_, ' ');
}

void Display::newLine() {
  typedCells_.clear();
  nextRow();
}

std::uint8_t Display::pixel(int page, int x, int y) const {
  if (!onScreen(x, y) || page < 0 || page > 1) return 0;
  return pages_[page][pixelIndex(x, y)];
}

Palette Display::shownPalette() const {
  Palette p = egaColors();
  p[0] = egaColors()[static_cast<std::size_t>(background_)];
  return p;
}

}  // namespace gs
