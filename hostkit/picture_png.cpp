#include "hostkit/picture_png.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "hostkit/crc32.h"

namespace gs {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Deflate's stored blocks hold at most this many bytes each.
constexpr std::size_t kStoredBlock = 65535;

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void chunk(std::vector<std::uint8_t>& out, std::string_view type,
           const std::vector<std::uint8_t>& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(out.data() + typeAt, out.size() - typeAt));
}

// The rows as a zlib stream of stored blocks.
std::vector<std::uint8_t> zlibStored(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> z;
  z.reserve(raw.size() + raw.size() / kStoredBlock * 5 + 16);
  // Deflate with a 32 KiB window, no preset dictionary, "fastest": 0x78 0x01 is divisible by 31.
  z.push_back(0x78);
  z.push_back(0x01);
  std::size_t at = 0;
  do {
    const std::size_t n = std::min(kStoredBlock, raw.size() - at);
    const bool last = at + n == raw.size();
    z.push_back(last ? 1 : 0);
    const auto len = static_cast<std::uint16_t>(n);
    const auto nlen = static_cast<std::uint16_t>(~len);
    z.push_back(static_cast<std::uint8_t>(len));
    z.push_back(static_cast<std::uint8_t>(len >> 8U));
    z.push_back(static_cast<std::uint8_t>(nlen));
    z.push_back(static_cast<std::uint8_t>(nlen >> 8U));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  put32(z, adler32(raw.data(), raw.size()));
  return z;
}

}  // namespace

int pictureMultiple(int shownHeight) {
  return std::max(1, shownHeight / kPictureUnitHeight);
}

std::uint32_t adler32(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint32_t kMod = 65521;
  // 5552 bytes is the most that can be summed before the 32-bit sums could overflow.
  constexpr std::size_t kRun = 5552;
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  while (size > 0) {
    const std::size_t n = std::min(kRun, size);
    for (std::size_t i = 0; i < n; ++i) {
      a += data[i];
      b += a;
    }
    a %= kMod;
    b %= kMod;
    data += n;
    size -= n;
  }
  return b << 16U | a;
}

std::vector<std::uint8_t> picturePng(const Page& page, const Palette& palette, int multiple) {
  multiple = std::max(1, multiple);
  const int width = kPictureUnitWidth * multiple;
  const int height = kPictureUnitHeight * multiple;
  const auto rowBytes = static_cast<std::size_t>(width + 1) / 2;

  // Four bits a pixel, each row after its filter byte (0, none).
  std::vector<std::uint8_t> raw;
  raw.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
  std::vector<std::uint8_t> row(rowBytes);
  int madeFor = -1;
  for (int y = 0; y < height; ++y) {
    // Row y of the picture shows the page's row under its middle, so every page row shows 6/5
    // times as tall as a column is wide, the whole picture through.
    const int source = std::min(kScreenHeight - 1, (2 * y + 1) * kScreenHeight / (2 * height));
    if (source != madeFor) {
      std::fill(row.begin(), row.end(), 0);
      const std::uint8_t* line = page.data() + static_cast<std::ptrdiff_t>(source) * kScreenWidth;
      for (int x = 0; x < width; ++x) {
        const std::uint8_t colour = line[x / multiple] & 0x0FU;
        row[static_cast<std::size_t>(x) / 2] |=
            static_cast<std::uint8_t>(x % 2 == 0 ? colour << 4U : colour);
      }
      madeFor = source;
    }
    raw.push_back(0);
    raw.insert(raw.end(), row.begin(), row.end());
  }

  std::vector<std::uint8_t> png(kSignature.begin(), kSignature.end());
  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {4, 3, 0, 0, 0});  // 4 bits, palette, deflate, filters, no interlace
  chunk(png, "IHDR", header);
  std::vector<std::uint8_t> colours;
  for (const Rgb& c : palette) colours.insert(colours.end(), {c.r, c.g, c.b});
  chunk(png, "PLTE", colours);
  chunk(png, "IDAT", zlibStored(raw));
  chunk(png, "IEND", {});
  return png;
}

}  // namespace gs
