#pragma once
// The screen as a picture file: the page in its 16 colours at the monitor's 4:3 shape, a whole
// multiple of 320x240, as a PNG of our own making. The PNG is written uncompressed (deflate's
// stored blocks), which every reader takes and which needs nothing beyond the CRC-32 we have:
// the game links no image library.

#include <cstdint>
#include <vector>

#include "platform/host.h"

namespace gs {

inline constexpr int kPictureUnitWidth = 320;
inline constexpr int kPictureUnitHeight = 240;

// The multiple of 320x240 for a picture shown height pixels high: the largest that is not
// larger, and at least 1.
int pictureMultiple(int shownHeight);

// The page as a 16-colour PNG of 320 * multiple by 240 * multiple pixels: each column
// `multiple` times, each row as often as it shows on a 4:3 monitor of that height.
std::vector<std::uint8_t> picturePng(const Page& page, const Palette& palette, int multiple);

// The zlib checksum of deflate's streams.
std::uint32_t adler32(const std::uint8_t* data, std::size_t size);

}  // namespace gs
