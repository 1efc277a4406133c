#pragma once
// The page turned into window pixels: the palette lookup every present needs, and the sharp
// scaling to the window for a machine without a GPU. Pure code, no SDL, so it can be measured
// and tested alone.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host.h"

namespace gs {

// Every attribute of the page through the palette to 0xAARRGGBB, alpha opaque, row by row;
// rows start pitchPixels apart in out.
void pageToArgb(const Page& page, const Palette& palette, std::uint32_t* out,
                std::size_t pitchPixels);

// The same for a canvas: bytes R, G, B, 255 per pixel, rows packed (kPageSize * 4 bytes).
void pageToRgba(const Page& page, const Palette& palette, std::uint8_t* out);

// The sharp picture on the CPU in one pass: what blowing the page up by whole factors with
// nearest-neighbour sampling and then filtering it linearly to the output rectangle gives (the
// renderer's two steps on a GPU), without the intermediate image. Every output pixel is one
// page pixel or a blend of two neighbours across an edge, so every source row and column
// shows the same size. For a machine whose only rasteriser is the CPU.
class SharpScaler {
 public:
  // For a picture of width x height output pixels through an intermediate of 320 * scaleX by
  // 200 * scaleY (as layoutView gives them).
  void layout(int width, int height, int scaleX, int scaleY);
  int width() const { return width_; }
  int height() const { return height_; }

  // argb is the page as pageToArgb makes it (rows packed); out receives width x height pixels,
  // rows pitchPixels apart.
  void scale(const std::uint32_t* argb, std::uint32_t* out, std::size_t pitchPixels);

 private:
  // Where an output column (or row) takes its colour: source pixel `first`, blended with the
  // next one by weight/256.
  struct Tap {
    std::uint16_t first = 0;
    std::uint16_t weight = 0;
  };
  static std::vector<Tap> taps(int outputSize, int sourceSize, int scale);

  int width_ = 0;
  int height_ = 0;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  // Every page row widened to the output's width.
  std::vector<std::uint32_t> wide_;
};

}  // namespace gs
