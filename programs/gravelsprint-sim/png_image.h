#pragma once
// Pictures for our tools: a page as the player sees it, written as a true-colour PNG.

#include <cstdint>
#include <cstdio>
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

// Writes the image to file; false when it did not all reach it (a full disk).
bool writePng(std::FILE* file, const RgbImage& image);

// Writes the image to path, replacing what is there (the developers' tools).
bool writePng(const std::string& path, const RgbImage& image);

// Writes the image to a new file at path, never replacing a file nor following a link there;
// false with the reason in error when it cannot be made or written whole.
bool writeNewPng(const std::string& path, const RgbImage& image, std::string& error);

}  // namespace gs
