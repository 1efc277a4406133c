#include "hostkit/page_pixels.h"

#include <algorithm>
#include <array>

namespace gs {

void pageToArgb(const Page& page, const Palette& palette, std::uint32_t* out,
                std::size_t pitchPixels) {
  std::array<std::uint32_t, 16> argb{};
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const Rgb c = palette[i];
    argb[i] = 0xFF000000U | (std::uint32_t{c.r} << 16U) | (std::uint32_t{c.g} << 8U) | c.b;
  }
  for (std::size_t y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* src = &page[y * kScreenWidth];
    std::uint32_t* row = out + y * pitchPixels;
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

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000U;

// p and q mixed as (256 - w) : w, channel by channel; red and blue side by side in one
// multiply, green in another.
std::uint32_t blend(std::uint32_t p, std::uint32_t q, std::uint32_t w) {
  const std::uint32_t rb = (((p & 0xFF00FFU) * (256U - w) + (q & 0xFF00FFU) * w) >> 8U) & 0xFF00FFU;
  const std::uint32_t g = (((p & 0x00FF00U) * (256U - w) + (q & 0x00FF00U) * w) >> 8U) & 0x00FF00U;
  return kOpaque | rb | g;
}

}  // namespace

std::vector<SharpScaler::Tap> SharpScaler::taps(int outputSize, int sourceSize, int scale) {
  // Output pixel i samples the intermediate image (sourceSize * scale wide) at its centre, as
  // a linear filter does; intermediate pixel j is source pixel j / scale.
  const std::int64_t wide = static_cast<std::int64_t>(sourceSize) * scale;
  std::vector<Tap> out(static_cast<std::size_t>(outputSize));
  for (int i = 0; i < outputSize; ++i) {
    // The sample's position in 1/256ths of an intermediate pixel, from the first one's centre.
    const std::int64_t at =
        ((2 * i + 1) * wide * 256) / (2 * static_cast<std::int64_t>(outputSize)) - 128;
    const std::int64_t j = std::clamp<std::int64_t>(at >> 8, 0, wide - 1);
    const std::int64_t fraction = at < 0 ? 0 : at & 255;
    const std::int64_t next = std::min(j + 1, wide - 1);
    const auto a = static_cast<std::uint16_t>(j / scale);
    const auto b = static_cast<std::uint16_t>(next / scale);
    // Inside a block both samples are the same source pixel: no blend.
    out[static_cast<std::size_t>(i)] = Tap{a, static_cast<std::uint16_t>(a == b ? 0 : fraction)};
  }
  return out;
}

void SharpScaler::layout(int width, int height, int scaleX, int scaleY) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  columns_ = taps(width_, kScreenWidth, std::max(scaleX, 1));
  rows_ = taps(height_, kScreenHeight, std::max(scaleY, 1));
  wide_.assign(static_cast<std::size_t>(width_) * kScreenHeight, 0);
}

void SharpScaler::scale(const std::uint32_t* argb, std::uint32_t* out, std::size_t pitchPixels) {
  const auto w = static_cast<std::size_t>(width_);
  for (std::size_t y = 0; y < kScreenHeight; ++y) {
    const std::uint32_t* src = argb + y * kScreenWidth;
    std::uint32_t* dst = &wide_[y * w];
    for (std::size_t x = 0; x < w; ++x) {
      const Tap t = columns_[x];
      dst[x] = t.weight == 0 ? src[t.first] : blend(src[t.first], src[t.first + 1], t.weight);
    }
  }
  for (std::size_t y = 0; y < static_cast<std::size_t>(height_); ++y) {
    const Tap t = rows_[y];
    const std::uint32_t* a = &wide_[t.first * w];
    std::uint32_t* dst = out + y * pitchPixels;
    if (t.weight == 0) {
      std::copy_n(a, w, dst);
    } else {
      const std::uint32_t* b = a + w;
      for (std::size_t x = 0; x < w; ++x) dst[x] = blend(a[x], b[x], t.weight);
    }
  }
}

}  // namespace gs
