#include "platform/display.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/numbers.h"

// A function marked with this is built once for each of these instruction sets, and the program
// calls the one the processor has.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#define GS_WIDEST_STORES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define GS_WIDEST_STORES
#endif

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

// Runs of pixels (rows of boxes, sprites and fills) move in blocks of the widest kind that fits
// in the run, the last block ending flush at the run's end over the one before it, so a run of
// any length takes a few stores and no library call. Blocks of 64 pixels are as wide as the
// processor's registers go: see GS_WIDEST_STORES.
using Pixels64 = std::uint8_t __attribute__((vector_size(64)));
using Pixels32 = std::uint8_t __attribute__((vector_size(32)));
using Pixels16 = std::uint8_t __attribute__((vector_size(16)));

// Names a block type for the generic lambdas below.
template <class T>
struct BlockOf {
  using type = T;
};

template <class Run>
[[gnu::always_inline]] inline void inBlocksFor(std::size_t n, Run run) {
  if (n >= sizeof(Pixels64)) {
    run(BlockOf<Pixels64>{});
  } else if (n >= sizeof(Pixels32)) {
    run(BlockOf<Pixels32>{});
  } else if (n >= sizeof(Pixels16)) {
    run(BlockOf<Pixels16>{});
  } else if (n >= sizeof(std::uint64_t)) {
    run(BlockOf<std::uint64_t>{});
  } else if (n >= sizeof(std::uint32_t)) {
    run(BlockOf<std::uint32_t>{});
  } else if (n >= sizeof(std::uint16_t)) {
    run(BlockOf<std::uint16_t>{});
  } else if (n == 1) {
    run(BlockOf<std::uint8_t>{});
  }
}

[[gnu::always_inline]] inline void fillRun(std::uint8_t* dst, std::uint8_t value, std::size_t n) {
  inBlocksFor(n, [&](auto of) {
    using Block = typename decltype(of)::type;
    Block b;
    std::memset(&b, value, sizeof b);
    for (std::size_t at = 0; at + sizeof b < n; at += sizeof b) std::memcpy(dst + at, &b, sizeof b);
    std::memcpy(dst + n - sizeof b, &b, sizeof b);
  });
}

[[gnu::always_inline]] inline void copyRun(std::uint8_t* dst, const std::uint8_t* src,
                                           std::size_t n) {
  inBlocksFor(n, [&](auto of) {
    using Block = typename decltype(of)::type;
    Block tail;
    std::memcpy(&tail, src + n - sizeof tail, sizeof tail);
    for (std::size_t at = 0; at + sizeof tail < n; at += sizeof tail) {
      Block b;
      std::memcpy(&b, src + at, sizeof b);
      std::memcpy(dst + at, &b, sizeof b);
    }
    std::memcpy(dst + n - sizeof tail, &tail, sizeof tail);
  });
}

// The overlapping last block is worked out before anything is stored, from the pixels as they
// were, so the pixels it shares with the block before it come out the same from both.
[[gnu::always_inline]] inline void xorRun(std::uint8_t* dst, const std::uint8_t* src,
                                          std::size_t n) {
  inBlocksFor(n, [&](auto of) {
    using Block = typename decltype(of)::type;
    // The adapter keeps four bits of an attribute.
    Block low;
    std::memset(&low, 15, sizeof low);
    Block tail;
    Block tailSrc;
    std::memcpy(&tail, dst + n - sizeof tail, sizeof tail);
    std::memcpy(&tailSrc, src + n - sizeof tail, sizeof tail);
    tail = (tail ^ tailSrc) & low;
    for (std::size_t at = 0; at + sizeof tail < n; at += sizeof tail) {
      Block b;
      Block fromSrc;
      std::memcpy(&b, dst + at, sizeof b);
      std::memcpy(&fromSrc, src + at, sizeof b);
      b = (b ^ fromSrc) & low;
      std::memcpy(dst + at, &b, sizeof b);
    }
    std::memcpy(dst + n - sizeof tail, &tail, sizeof tail);
  });
}

// Which pixels a flood fill may still take: those without the border attribute that this fill
// has not taken yet. Asked eight pixels at a time, as bit 7 of each byte of a word (the first
// pixel in the lowest byte), the fill's scans step a word at a time.
struct OpenPixels {
  static constexpr std::size_t kCount = 8;
  static constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  static constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL;

  OpenPixels(const std::uint8_t* pixelsIn, const std::uint8_t* seenIn, std::uint8_t borderIn,
             std::uint8_t markIn)
      : pixels(pixelsIn),
        seen(seenIn),
        border(borderIn),
        mark(markIn),
        borderBytes(borderIn * 0x0101010101010101ULL),
        markBytes(markIn * 0x0101010101010101ULL) {}

  bool one(std::size_t i) const { return seen[i] != mark && pixels[i] != border; }

  std::uint64_t eight(std::size_t i) const {
    std::uint64_t p = 0;
    std::uint64_t s = 0;
    std::memcpy(&p, pixels + i, sizeof p);
    std::memcpy(&s, seen + i, sizeof s);
    return nonzeroBytes(p ^ borderBytes) & nonzeroBytes(s ^ markBytes);
  }

  // Bit 7 of each byte set where the byte is not zero (no carry crosses a byte).
  static std::uint64_t nonzeroBytes(std::uint64_t x) { return (((x & kLow) + kLow) | x) & kHigh; }

  const std::uint8_t* pixels;
  const std::uint8_t* seen;
  std::uint8_t border;
  std::uint8_t mark;
  std::uint64_t borderBytes;
  std::uint64_t markBytes;
};
static_assert(std::endian::native == std::endian::little, "OpenPixels reads pixels as words");

// Whole boxes and images a row at a time. The road and the finish band, 181 pixels wide, took
// an eighth of a race frame in 16-byte stores; the processor's widest stores cut that by a third.
GS_WIDEST_STORES void fillRows(std::uint8_t* first, std::uint8_t value, std::size_t width,
                               std::size_t rows) {
  for (std::size_t r = 0; r < rows; ++r) fillRun(first + r * kScreenWidth, value, width);
}

// Whether two pages hold the same picture, a block at a time: the menus draw the
// same picture again every refresh, and the page's own library compares a byte at a time, which
// cost the idle menu a tenth of a millisecond a refresh in the browser. (Blocks of 256 pixels
// keep up with the library's compare here.)
GS_WIDEST_STORES bool samePixels(const Page& a, const Page& b) {
  constexpr std::size_t kBlock = 256;
  static_assert(kPageSize % kBlock == 0);
  for (std::size_t at = 0; at < kPageSize; at += kBlock) {
    std::uint64_t differ = 0;
    for (std::size_t k = 0; k < kBlock; k += sizeof differ) {
      std::uint64_t wa = 0;
      std::uint64_t wb = 0;
      std::memcpy(&wa, a.data() + at + k, sizeof wa);
      std::memcpy(&wb, b.data() + at + k, sizeof wb);
      differ |= wa ^ wb;
    }
    if (differ != 0) return false;
  }
  return true;
}

GS_WIDEST_STORES void copyRows(std::uint8_t* first, const std::uint8_t* src, std::size_t srcStride,
                               std::size_t width, std::size_t rows) {
  for (std::size_t r = 0; r < rows; ++r)
    copyRun(first + r * kScreenWidth, src + r * srcStride, width);
}

GS_WIDEST_STORES void xorRows(std::uint8_t* first, const std::uint8_t* src, std::size_t srcStride,
                              std::size_t width, std::size_t rows) {
  for (std::size_t r = 0; r < rows; ++r)
    xorRun(first + r * kScreenWidth, src + r * srcStride, width);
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
  // Adding 1.5 x 2^23 to a float of magnitude below 2^22 leaves the nearest whole number, ties
  // to even as nearbyint rounds, in the low bits of the sum: no call into the maths library for
  // every plotted pixel. NaN fails both comparisons and becomes 0.
  constexpr float kRoundingOffset = 12582912.0F;
  constexpr std::int32_t kOffsetBits = 0x4B400000;
  const float held = v >= -kCoordinateLimit  ? std::min(v, kCoordinateLimit)
                     : v < -kCoordinateLimit ? -kCoordinateLimit
                                             : 0.0F;
  const float sum = held + kRoundingOffset;
  std::int32_t bits = 0;
  std::memcpy(&bits, &sum, sizeof bits);
  return bits - kOffsetBits;
}

Display::Display() {
  fillStack_.reserve(2 * kPageSize + 1);
  fillSeen_.resize(kPageSize);
  typedCells_.reserve(kMaxInputLength);
}

void Display::setScreenMode() {
  // A mode switch also resets the adapter's palette and the text colour.
  for (Page& p : buffers_) p.fill(0);
  drawingBuffer_ = kDrawingPage;
  visibleBuffer_ = kVisiblePage;
  background_ = 0;
  foreground_ = 15;
  row_ = 1;
  column_ = 1;
  typedCells_.clear();
}

void Display::clearScreen() {
  drawingToOverwrite().fill(0);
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
  const auto width = static_cast<std::size_t>(right - left + 1);
  if (width == kScreenWidth) {
    const bool wholePage = top == 0 && bottom == kScreenHeight - 1;
    Page& page = wholePage ? drawingToOverwrite() : drawing();
    std::memset(&page[pixelIndex(0, top)], attr,
                width * static_cast<std::size_t>(bottom - top + 1));
    return;
  }
  Page& page = drawing();
  fillRows(&page[pixelIndex(left, top)], attr, width, static_cast<std::size_t>(bottom - top + 1));
}

void Display::plot(float x, float y, float c) {
  setPixel(roundToInt(x), roundToInt(y), colorAttribute(c));
}

void Display::floodFill(float x, float y, float fill, float border) {
  const int sx = roundToInt(x);
  const int sy = roundToInt(y);
  const auto fillAttr = static_cast<std::uint8_t>(colorAttribute(fill));
  const auto borderAttr = static_cast<std::uint8_t>(colorAttribute(border));
  if (!onScreen(sx, sy) || drawingPage()[pixelIndex(sx, sy)] == borderAttr) return;
  Page& page = drawing();

  // A pixel is taken in this fill when it bears this fill's mark; the marks are wiped only when
  // they run out, not for every fill (the race fills two bushes a frame).
  if (++fillMark_ == 0) {
    std::fill(fillSeen_.begin(), fillSeen_.end(), std::uint8_t{0});
    fillMark_ = 1;
  }
  const OpenPixels open{page.data(), fillSeen_.data(), borderAttr, fillMark_};
  std::uint8_t* const pixels = page.data();
  std::uint8_t* const seen = fillSeen_.data();
  // Span by span: a popped pixel grows into the whole run of open pixels on its row, which is
  // painted at once, and every run of open pixels touching it above or below leaves one pixel
  // on the stack. Any pixel is pushed at most once from the row above it and once from the row
  // below (the first one once more), so the stack stays within its reserved size.
  std::vector<int>& stack = fillStack_;
  const auto seedRuns = [&](std::size_t from, std::size_t to) {
    // Bit 7 set when the pixel before the next eight is open (and in the range).
    std::uint64_t before = 0;
    std::size_t k = from;
    for (; k + OpenPixels::kCount <= to + 1; k += OpenPixels::kCount) {
      const std::uint64_t o = open.eight(k);
      for (std::uint64_t starts = o & ~((o << 8U) | before); starts != 0; starts &= starts - 1)
        stack.push_back(
            static_cast<int>(k + static_cast<std::size_t>(std::countr_zero(starts)) / 8));
      before = o >> 56U;
    }
    for (bool inRun = before != 0; k <= to; ++k) {
      const bool o = open.one(k);
      if (o && !inRun) stack.push_back(static_cast<int>(k));
      inRun = o;
    }
  };
  stack.clear();
  stack.push_back(static_cast<int>(pixelIndex(sx, sy)));
  while (!stack.empty()) {
    const auto i = static_cast<std::size_t>(stack.back());
    stack.pop_back();
    if (!open.one(i)) continue;
    const std::size_t rowStart = i - i % kScreenWidth;
    const std::size_t rowEnd = rowStart + kScreenWidth;
    std::size_t left = i;
    for (;;) {
      if (left < rowStart + OpenPixels::kCount) {
        while (left > rowStart && open.one(left - 1)) --left;
        break;
      }
      // The closed pixel nearest the run among the eight before it.
      const std::uint64_t closed = ~open.eight(left - OpenPixels::kCount) & OpenPixels::kHigh;
      if (closed != 0) {
        left -= static_cast<std::size_t>(std::countl_zero(closed)) / 8;
        break;
      }
      left -= OpenPixels::kCount;
    }
    std::size_t right = i;
    for (;;) {
      if (right + OpenPixels::kCount >= rowEnd) {
        while (right + 1 < rowEnd && open.one(right + 1)) ++right;
        break;
      }
      const std::uint64_t closed = ~open.eight(right + 1) & OpenPixels::kHigh;
      if (closed != 0) {
        right += static_cast<std::size_t>(std::countr_zero(closed)) / 8;
        break;
      }
      right += OpenPixels::kCount;
    }
    fillRun(seen + left, open.mark, right + 1 - left);
    fillRun(pixels + left, fillAttr, right + 1 - left);
    if (rowStart >= kScreenWidth) seedRuns(left - kScreenWidth, right - kScreenWidth);
    if (rowEnd < kPageSize) seedRuns(left + kScreenWidth, right + kScreenWidth);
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
  // The race draws both bushes with one radius every frame: their outline is worked out once.
  if (rx != circleRadii_.first || ry != circleRadii_.second) {
    circleRadii_ = {rx, ry};
    traceQuadrant(rx, ry, circleQuadrant_);
  }
  for (const auto& [dx, dy] : circleQuadrant_) plot4(dx, dy);
}

void Display::traceQuadrant(int rx, int ry, std::vector<std::pair<int, int>>& points) {
  points.clear();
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
      points.emplace_back(pendX, pendY);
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
  points.emplace_back(pendX, pendY);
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
  const int firstRow = std::max(0, -top);
  const int endRow = std::min(s.height, kScreenHeight - top);
  if (firstRow >= endRow) return;
  const auto rows = static_cast<std::size_t>(endRow - firstRow);
  std::uint8_t* const dst = &drawing()[pixelIndex(left + firstColumn, top + firstRow)];
  const std::uint8_t* const src =
      &s.pixels[static_cast<std::size_t>(firstRow * s.width + firstColumn)];
  const auto stride = static_cast<std::size_t>(s.width);
  if (mode == PutMode::Opaque) {
    copyRows(dst, src, stride, runLength, rows);
  } else {
    xorRows(dst, src, stride, runLength, rows);
  }
}

void Display::splitPages(bool keepPixels) {
  const std::size_t other = 1 - drawingBuffer_;
  if (keepPixels) buffers_[other] = buffers_[drawingBuffer_];
  drawingBuffer_ = other;
}

bool Display::copyPage() {
  // Nothing drawn since the last copy: the visible page is this very picture.
  if (drawingBuffer_ == visibleBuffer_) return false;
  // The menus draw the same picture again every refresh; comparing up to the first difference
  // costs no more than a copy would, and tells the services whether there is anything new.
  const bool changed = !samePixels(buffers_[drawingBuffer_], buffers_[visibleBuffer_]);
  visibleBuffer_ = drawingBuffer_;
  return changed;
}

void Display::locate(float row, float col) {
  row_ = std::clamp(roundToInt(row), 1, kTextRows);
  column_ = std::clamp(roundToInt(col), 1, kTextColumns);
  typedCells_.clear();
}

void Display::putCell(int row, int col, char ch) {
  const auto& masks = glyphPixelMasks(ch);
  std::uint8_t* const cell = &drawing()[pixelIndex((col - 1) * 8, (row - 1) * 8)];
  // A glyph row becomes its eight pixels in one step: the row's mask keeps the foreground
  // attribute, repeated eight times, in the pixels that are set.
  const std::uint64_t foreground = static_cast<std::uint64_t>(foreground_) * 0x0101010101010101ULL;
  for (std::size_t gy = 0; gy < masks.size(); ++gy) {
    std::uint64_t pixels = 0;
    std::memcpy(&pixels, masks[gy].data(), sizeof pixels);
    pixels &= foreground;
    std::memcpy(cell + gy * kScreenWidth, &pixels, sizeof pixels);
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
  const NumberText text = listForm(v);
  fitItem(text.length);
  printChars(text.view());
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
  return (page == kDrawingPage ? drawingPage() : visiblePage())[pixelIndex(x, y)];
}

Palette Display::shownPalette() const {
  Palette p = egaColors();
  p[0] = egaColors()[static_cast<std::size_t>(background_)];
  return p;
}

}  // namespace gs
