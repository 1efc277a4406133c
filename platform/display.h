#pragma once
// The EGA-class display as the game sees it: two 320x200 pages of attributes, a palette whose
// attribute 0 shows the background colour, drawing primitives, and a 40x25 text grid drawn into
// the same pixels. Pure code: no I/O and no timing (the services add those).

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host.h"

namespace gs {

enum class PutMode { Opaque, Xor };

// A captured rectangle of attributes, row by row.
struct Sprite {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// The 16 standard EGA colours, attribute 0 black.
const Palette& egaColors();

// The 8x8 glyph of a character, top row first, bit 7 the leftmost pixel. Codes outside the
// printable range 32..126 show as a blank cell.
const std::array<std::uint8_t, 8>& fontGlyph(char c);
// The same glyph a row of eight pixels at a time: 0xFF for each pixel that is set, 0 for the
// others, leftmost pixel first.
const std::array<std::array<std::uint8_t, 8>, 8>& glyphPixelMasks(char c);

// Rounds a float coordinate or attribute to the nearest integer, ties to even. Values beyond
// +-32767 (far off any screen) are held there and NaN gives 0, so every drawing loop stays short.
int roundToInt(float v);

class Display {
 public:
  static constexpr int kDrawingPage = 1;
  static constexpr int kVisiblePage = 0;
  static constexpr int kTextRows = 25;
  static constexpr int kTextColumns = 40;
  static constexpr int kMaxInputLength = 255;

  Display();

  void setScreenMode();
  void clearScreen();
  void setColor(float fg);
  void setColor(float fg, float bg);

  void drawLine(float x1, float y1, float x2, float y2, float c);
  void fillBox(float x1, float y1, float x2, float y2, float c);
  void plot(float x, float y, float c);
  void floodFill(float x, float y, float fill, float border);
  void drawCircle(float x, float y, float r, float c);
  Sprite captureSprite(float x1, float y1, float x2, float y2) const;
  void putSprite(float x, float y, const Sprite& s, PutMode mode);
  // Copies the drawing page onto the visible page (the services then show it). Returns false
  // when the visible page already held that very picture.
  bool copyPage();

  void locate(float row, float col);
  void printText(std::string_view s, bool lineEnd);
  void printNumber(float v);

  // Line editing for inputNumber: echo one typed character at the cursor, take back the last
  // one (Backspace), end the line (Enter).
  void echoChar(char c);
  void eraseChar();
  void newLine();

  // A page's pixels; the reference holds until the next call that draws or copies.
  const Page& drawingPage() const { return buffers_[drawingBuffer_]; }
  const Page& visiblePage() const { return buffers_[visibleBuffer_]; }
  std::uint8_t pixel(int page, int x, int y) const;
  int backgroundColor() const { return background_; }
  int foregroundColor() const { return foreground_; }
  // The palette as shown now: entry 0 is the background colour.
  Palette shownPalette() const;
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }

 private:
  void putCell(int row, int col, char ch);
  void nextRow();
  void fitItem(std::size_t length);
  void printChars(std::string_view s);
  void setPixel(int x, int y, int c);
  // The drawing page, to change some of its pixels.
  Page& drawing() {
    if (drawingBuffer_ == visibleBuffer_) splitPages(true);
    return buffers_[drawingBuffer_];
  }
  // The drawing page, to overwrite every pixel of it.
  Page& drawingToOverwrite() {
    if (drawingBuffer_ == visibleBuffer_) splitPages(false);
    return buffers_[drawingBuffer_];
  }
  void splitPages(bool keepPixels);
  static void traceQuadrant(int rx, int ry, std::vector<std::pair<int, int>>& points);

  // The two pages live in two buffers, but which buffer holds which page changes: copyPage only
  // makes both pages name the drawing page's buffer, and the first drawing after it moves the
  // drawing page to the other buffer. A race frame starts by painting the whole page, so its
  // copy of the page is never made.
  alignas(64) std::array<Page, 2> buffers_{};
  std::size_t drawingBuffer_ = kDrawingPage;
  std::size_t visibleBuffer_ = kVisiblePage;
  int background_ = 0;
  int foreground_ = 15;
  int row_ = 1;
  int column_ = 1;
  // Row and column of every character typed on the current input line, so Backspace can also
  // cross a wrap (and a scroll, which moves the cells up with the text).
  std::vector<std::pair<int, int>> typedCells_;
  // Working memory of floodFill, allocated once: pixels waiting to be looked at, and the pixels
  // already taken (so a fill that paints a colour the area already has still ends).
  std::vector<int> fillStack_;
  std::vector<std::uint8_t> fillSeen_;
  std::uint8_t fillMark_ = 0;
  // The outline points of one quadrant of the last ellipse drawn, and its radii.
  std::vector<std::pair<int, int>> circleQuadrant_;
  std::pair<int, int> circleRadii_{-1, -1};
};

}  // namespace gs
