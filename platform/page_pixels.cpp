/*
 * Converts palette-indexed pages to packed words or bytes, and enlarges word images by whole
 * factors. The functions keep no state and write into buffers the caller has sized.
 */
#include "platform/page_pixels.h"

#include <algorithm>
#include <array>

namespace gs {

void pageToArgb(const Page& page, const Palette& palette, std::uint32_t* out,
                std::size_t pitchPixels) {
  // The 16 colours are packed once, so each of the 64000 pixels costs one lookup.
  std::array<std::uint32_t, 16> argb{};
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const Rgb c = palette[i];
    argb[i] = 0xFF000000U | (std::uint32_t{c.r} << 16U) | (std::uint32_t{c.g} << 8U) | c.b;
  }
  for (std::size_t y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* src = &page[y * kScreenWidth];
    std::uint32_t* row = out + y * pitchPixels;
    // The mask keeps the index inside the table: 17 would read entry 1.
    for (std::size_t x = 0; x < kScreenWidth; ++x) row[x] = argb[src[x] & 15U];
  }
}

void pageToRgba(const Page& page, const Palette& palette, std::uint8_t* out) {
  for (std::size_t i = 0; i < page.size(); ++i) {
    const Rgb c = palette[page[i] & 15U];
    out[i * 4] = c.r;
    out[i * 4 + 1] = c.g;
    out[i * 4 + 2] = c.b;
    out[i * 4 + 3] = 0xFF;
  }
}

void scaleWhole(const std::uint32_t* image, int width, int height, int scaleX, int scaleY,
                std::uint32_t* out) {
  // With width 320, scaleX 3 and scaleY 2, outWidth is 960 and source row 1 starts at out + 1920.
  const auto outWidth = static_cast<std::size_t>(width) * static_cast<std::size_t>(scaleX);
  for (int y = 0; y < height; ++y) {
    // One output row is widened from the source row; the block's other rows copy it.
    std::uint32_t* first =
        out + static_cast<std::size_t>(y) * static_cast<std::size_t>(scaleY) * outWidth;
    const std::uint32_t* src =
        image + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    std::uint32_t* dst = first;
    for (int x = 0; x < width; ++x, dst += scaleX) std::fill_n(dst, scaleX, src[x]);
    // Starts at 1 because row 0 is already filled; scaleY 1 copies nothing.
    for (int r = 1; r < scaleY; ++r)
      std::copy_n(first, outWidth, first + static_cast<std::size_t>(r) * outWidth);
  }
}

}  // namespace gs
