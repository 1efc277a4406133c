// Draws the desktop icon: HAMMER, the first car of the sprite bank (built exactly as the title
// builds it), on a stretch of the gravel road between green verges, as a 256x256 PNG.
//
// With a second file name it also writes the icon's attributes as a C++ initialiser, two pixels
// a byte, which the game puts on its window. `--size N ICON.png` writes the same icon N pixels
// square instead, for the desktops that ask for another size: each pixel takes the colour of the
// 256x256 icon's pixel under its centre, so every size keeps the 16 colours and sharp edges.
//
// The file is written by hand (4-bit palette, stored deflate blocks) so that building the game
// needs nothing but SDL2.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit/crc32.h"
#include "hosts/sim/sim_host.h"
#include "platform/services.h"
#include "sprites/sprite_bank.h"

namespace gs {
namespace {

constexpr int kIconSize = 256;
// The car's pixels were 20% taller than wide on the monitor; 7 by 8 comes close in whole pixels.
constexpr int kCarScaleX = 7;
constexpr int kCarScaleY = 8;
constexpr int kRoadLeft = 44;
constexpr int kRoadRight = 211;
constexpr int kEdgeWidth = 7;
constexpr std::uint8_t kGrass = 2;
constexpr std::uint8_t kRoad = 14;
constexpr std::uint8_t kEdge = 8;

using Icon = std::array<std::uint8_t, kIconSize * kIconSize>;

Icon drawIcon(const Sprite& car) {
  Icon icon{};
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      std::uint8_t c = kGrass;
      if (x >= kRoadLeft && x <= kRoadRight) c = kRoad;
      if ((x >= kRoadLeft && x < kRoadLeft + kEdgeWidth) ||
          (x > kRoadRight - kEdgeWidth && x <= kRoadRight))
        c = kEdge;
      icon[static_cast<std::size_t>(y * kIconSize + x)] = c;
    }
  }
  const int left = (kIconSize - car.width * kCarScaleX) / 2;
  const int top = (kIconSize - car.height * kCarScaleY) / 2;
  for (int y = 0; y < car.height * kCarScaleY; ++y) {
    for (int x = 0; x < car.width * kCarScaleX; ++x) {
      icon[static_cast<std::size_t>((top + y) * kIconSize + left + x)] =
          car.at(x / kCarScaleX, y / kCarScaleY);
    }
  }
  return icon;
}

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void putChunk(std::vector<std::uint8_t>& out, const char* type,
              const std::vector<std::uint8_t>& data) {
  putBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  putBigEndian(out, gs::crc32(out.data() + typeAt, out.size() - typeAt));
}

// A zlib stream of stored (uncompressed) blocks.
std::vector<std::uint8_t> zlibStored(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> z{0x78, 0x01};
  constexpr std::size_t kBlock = 65535;
  std::size_t at = 0;
  do {
    const std::size_t n = std::min(kBlock, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n & 0xFFU));
    z.push_back(static_cast<std::uint8_t>(n >> 8U));
    z.push_back(static_cast<std::uint8_t>(~n & 0xFFU));
    z.push_back(static_cast<std::uint8_t>((~n >> 8U) & 0xFFU));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const std::uint8_t byte : raw) {
    a = (a + byte) % 65521U;
    b = (b + a) % 65521U;
  }
  putBigEndian(z, (b << 16U) | a);
  return z;
}

// The icon n pixels square, n even.
std::vector<std::uint8_t> resized(const Icon& icon, int n) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  for (int y = 0; y < n; ++y) {
    const int from = (2 * y + 1) * kIconSize / (2 * n);
    for (int x = 0; x < n; ++x)
      out[static_cast<std::size_t>(y * n + x)] =
          icon[static_cast<std::size_t>(from * kIconSize + (2 * x + 1) * kIconSize / (2 * n))];
  }
  return out;
}

std::vector<std::uint8_t> encodePng(const std::vector<std::uint8_t>& icon, int n,
                                    const Palette& palette) {
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  putBigEndian(header, static_cast<std::uint32_t>(n));
  putBigEndian(header, static_cast<std::uint32_t>(n));
  header.insert(header.end(), {4, 3, 0, 0, 0});  // 4 bits a pixel, palette colours
  putChunk(png, "IHDR", header);
  std::vector<std::uint8_t> colours;
  for (const Rgb& c : palette) colours.insert(colours.end(), {c.r, c.g, c.b});
  putChunk(png, "PLTE", colours);
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < n; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < n; x += 2) {
      const std::size_t i = static_cast<std::size_t>(y * n + x);
      raw.push_back(static_cast<std::uint8_t>((icon[i] << 4U) | icon[i + 1]));
    }
  }
  putChunk(png, "IDAT", zlibStored(raw));
  putChunk(png, "IEND", {});
  return png;
}

bool writeFile(const char* path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path, "wb");
  bool written = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f != nullptr) written = std::fclose(f) == 0 && written;
  return written;
}

std::vector<std::uint8_t> initialiser(const Icon& icon) {
  std::string text = "// Made by gravelsprint-icon at build time.\n";
  std::array<char, 8> hex{};
  for (std::size_t i = 0; i < icon.size(); i += 2) {
    std::snprintf(hex.data(), hex.size(), "0x%02x,",
                  static_cast<unsigned>((icon[i] << 4U) | icon[i + 1]));
    text += hex.data();
    if (i % 32 == 30) text += '\n';
  }
  return {text.begin(), text.end()};
}

}  // namespace
}  // namespace gs

int main(int argc, char** argv) {
  const bool sized = argc == 4 && std::string_view(argv[1]) == "--size";
  const int size = sized ? std::atoi(argv[2]) : gs::kIconSize;
  if ((!sized && argc != 2 && argc != 3) || size < 2 || size % 2 != 0 || size > 4096) {
    std::fprintf(stderr, "usage: %s ICON.png [ICON.inc] | --size N ICON.png (N even)\n", argv[0]);
    return 2;
  }
  const char* pngPath = sized ? argv[3] : argv[1];
  gs::SimHost host;
  gs::Services dos(host);
  dos.setScreenMode();
  gs::SpriteBank bank;
  gs::buildSpriteBank(dos, bank);
  const gs::Sprite& car = bank.playerCarImage[1];
  if (car.width * gs::kCarScaleX > gs::kIconSize || car.height * gs::kCarScaleY > gs::kIconSize ||
      car.width == 0) {
    std::fprintf(stderr, "%s: the car image is %dx%d, not a car\n", argv[0], car.width, car.height);
    return 1;
  }
  const gs::Icon icon = gs::drawIcon(car);
  const std::vector<std::uint8_t> pixels(icon.begin(), icon.end());
  if (!gs::writeFile(pngPath,
                     gs::encodePng(size == gs::kIconSize ? pixels : gs::resized(icon, size), size,
                                   gs::egaColors()))) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], pngPath);
    return 1;
  }
  if (!sized && argc == 3 && !gs::writeFile(argv[2], gs::initialiser(icon))) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
