#pragma once
// The page turned into window pixels without a GPU: the palette lookup every present needs,
// and the sharp whole-factor blow-up that comes before the linear filter to the window (the
// renderer does that one on the GPU; this is the same step for a machine without one).
// Pure functions, no SDL, so they can be measured and tested alone.

#include <cstddef>
#include <cstdint>

#include "platform/host.h"

namespace gs {

// Every attribute of the page through the palette to 0xAARRGGBB, alpha opaque, row by row;
// rows start pitchPixels apart in out.
void pageToArgb(const Page& page, const Palette& palette, std::uint32_t* out,
                std::size_t pitchPixels);

// The same for a canvas: bytes R, G, B, 255 per pixel, rows packed (kPageSize * 4 bytes).
void pageToRgba(const Page& page, const Palette& palette, std::uint8_t* out);

// Each pixel of a width x height image becomes a scaleX x scaleY block: out is
// (width * scaleX) x (height * scaleY), rows packed.
void scaleWhole(const std::uint32_t* image, int width, int height, int scaleX, int scaleY,
                std::uint32_t* out);

}  // namespace gs
