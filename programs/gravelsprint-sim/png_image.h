#pragma once
// Pictures for our tools: a page as the player sees it, written as a true-colour PNG.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"

namespace gs {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row by row
};

// The page through the palette, optionally scaled up by a whole factor.
RgbImage pageToImage(const Page& page, const Palette& palette, int scale = 1);

// Writes the image; false (with errno-style detail lost) when the file cannot be written.
bool writePng(const std::string& path, const RgbImage& image);

}  // namespace gs
