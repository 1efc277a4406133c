#include "platform/display.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/numbers.h"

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

// For every glyph row (bit 7 the leftmost pixel), 0xFF in the pixels that are set.
constexpr std::array<std::array<std::uint8_t, 8>, 256> kGlyphRowMasks = [] {
  std::array<std::array<std::uint8_t, 8>, 256> masks{};
  for (unsigned bits = 0; bits < 256; ++bits)
    for (unsigned gx = 0; gx < 8; ++gx)
      masks[bits][gx] = ((bits >> (7U - gx)) & 1U) != 0 ? std::uint8_t{0xFF} : std::uint8_t{0};
  return masks;
}();

// A short run (a car's 14 pixels) as two overlapping 8-byte moves instead of a library call.
void copyRun(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  constexpr std::size_t kWord = 8;
  if (n >= kWord && n <= 2 * kWord) {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::memcpy(&head, src, kWord);
    std::memcpy(&tail, src + n - kWord, kWord);
    std::memcpy(dst, &head, kWord);
    std::memcpy(dst + n - kWord, &tail, kWord);
    return;
  }
  std::memcpy(dst, src, n);
}

// A run of one byte value without a library call for the short runs (a bush's rows, a box's
// rows): a few stores, the last one ending flush at the run's end, overlapping the one before.
void fillRun(std::uint8_t* dst, std::uint8_t value, std::size_t n) {
  const std::uint64_t eight = value * 0x0101010101010101ULL;
  if (n >= 32) {
    std::array<std::uint64_t, 4> block{eight, eight, eight, eight};
    for (std::size_t at = 0; at + sizeof block < n; at += sizeof block)
      std::memcpy(dst + at, block.data(), sizeof block);
    std::memcpy(dst + n - sizeof block, block.data(), sizeof block);
  } else if (n >= 8) {
    for (std::size_t at = 0; at + sizeof eight < n; at += sizeof eight)
      std::memcpy(dst + at, &eight, sizeof eight);
    std::memcpy(dst + n - sizeof eight, &eight, sizeof eight);
  } else if (n >= 4) {
    const auto four = static_cast<std::uint32_t>(eight);
    std::memcpy(dst, &four, sizeof four);
    std::memcpy(dst + n - sizeof four, &four, sizeof four);
  } else if (n >= 2) {
    const auto two = static_cast<std::uint16_t>(eight);
    std::memcpy(dst, &two, sizeof two);
    std::memcpy(dst + n - sizeof two, &two, sizeof two);
  } else if (n == 1) {
    *dst = value;
  }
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
  // Adding and taking away 2^23 leaves a float below that in magnitude rounded to a whole
  // number, to nearest with ties to even, as nearbyint does, without the call into the maths
  // library that every plotted pixel would otherwise pay.
  constexpr float kRoundingOffset = 8388608.0F;
  const float m = std::fabs(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
  const auto whole = static_cast<int>((m + kRoundingOffset) - kRoundingOffset);
  return std::signbit(v) ? -whole : whole;
}

Display::Display() {
  fillStack_.reserve(2 * kPageSize + 1);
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
  if (steep && minor == 0 && ay >= 0 && ay < kScreenWidth) {
    // A vertical line (the road's edges): the part on the screen, a row at a time.
    Page& page = drawing();
    const int top = std::max(ax, 0);
    const int bottom = std::min(bx, kScreenHeight - 1);
    for (int row = top; row <= bottom; ++row)
      page[pixelIndex(ay, row)] = static_cast<std::uint8_t>(attr);
    return;
  }
  for (long long i = 0; i <= major; ++i) {
    // The minor coordinate nearest the ideal line, halves away from the start point. Straight
    // lines (the road's edges) need no division.
    const long long off = minor == 0 ? 0 : (2 * i * minor + major) / (2 * major);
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
  // One run per row, or one for the whole box when it spans the screen: the race fills whole
  // pages and full-width strips every frame.
  Page& page = drawing();
  const auto width = static_cast<std::size_t>(right - left + 1);
  if (width == kScreenWidth) {
    std::memset(&page[pixelIndex(0, top)], attr,
                width * static_cast<std::size_t>(bottom - top + 1));
    return;
  }
  for (int y = top; y <= bottom; ++y) fillRun(&page[pixelIndex(left, y)], attr, width);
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

  // A pixel is taken in this fill when it bears this fill's mark; the marks are wiped only when
  // they run out, not for every fill (the race fills two bushes a frame).
  if (++fillMark_ == 0) {
    std::fill(fillSeen_.begin(), fillSeen_.end(), std::uint8_t{0});
    fillMark_ = 1;
  }
  // Plain pointers: the stores into the page would otherwise make every test reload them.
  std::uint8_t* const pixels = page.data();
  std::uint8_t* const seen = fillSeen_.data();
  const std::uint8_t mark = fillMark_;
  const auto open = [=](std::size_t i) { return seen[i] != mark && pixels[i] != borderAttr; };
  // Span by span: a popped pixel grows into the whole run of open pixels on its row, which is
  // painted at once, and every run of open pixels touching it above or below leaves one pixel
  // on the stack. Any pixel is pushed at most once from the row above it and once from the row
  // below (the first one once more), so the stack stays within its reserved size.
  std::vector<int>& stack = fillStack_;
  stack.clear();
  stack.push_back(static_cast<int>(pixelIndex(sx, sy)));
  while (!stack.empty()) {
    const auto i = static_cast<std::size_t>(stack.back());
    stack.pop_back();
    if (!open(i)) continue;
    const std::size_t rowStart = i - i % kScreenWidth;
    std::size_t left = i;
    while (left > rowStart && open(left - 1)) --left;
    std::size_t right = i;
    while (right + 1 < rowStart + kScreenWidth && open(right + 1)) ++right;
    fillRun(seen + left, mark, right + 1 - left);
    fillRun(pixels + left, fillAttr, right + 1 - left);
    const auto seedRuns = [&](std::size_t from, std::size_t to) {
      bool inRun = false;
      for (std::size_t k = from; k <= to; ++k) {
        const bool o = open(k);
        if (o && !inRun) stack.push_back(static_cast<int>(k));
        inRun = o;
      }
    };
    if (rowStart >= kScreenWidth) seedRuns(left - kScreenWidth, right - kScreenWidth);
    if (rowStart + kScreenWidth < kPageSize) seedRuns(left + kScreenWidth, right + kScreenWidth);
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
      copyRun(&*dst, &*src, runLength);
    } else {
      std::transform(
          src, src + static_cast<std::ptrdiff_t>(runLength), dst, dst,
          [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>((a ^ b) & 15U); });
    }
  }
}

bool Display::copyPage() {
  // The menus copy the same picture again every refresh. Finding the first block that differs
  // and copying from there costs no more than the copy alone, and tells the services whether
  // there is anything new to show.
  constexpr std::size_t kBlock = 256;
  static_assert(kPageSize % kBlock == 0);
  const std::uint8_t* from = pages_[kDrawingPage].data();
  std::uint8_t* to = pages_[kVisiblePage].data();
  std::size_t at = 0;
  while (at < kPageSize && std::memcmp(from + at, to + at, kBlock) == 0) at += kBlock;
  if (at == kPageSize) return false;
  std::memcpy(to + at, from + at, kPageSize - at);
  return true;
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
  // A glyph row becomes its eight pixels in one step: each set bit selects a byte of the
  // foreground attribute repeated eight times.
  const std::uint64_t foreground = fg * 0x0101010101010101ULL;
  for (int gy = 0; gy < 8; ++gy) {
    std::uint64_t cells = 0;
    std::memcpy(&cells, kGlyphRowMasks[glyph[static_cast<std::size_t>(gy)]].data(), sizeof cells);
    cells &= foreground;
    std::memcpy(&page[pixelIndex(x0, y0 + gy)], &cells, sizeof cells);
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
