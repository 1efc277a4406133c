#include "platform/crc32.h"

#include <array>

namespace gs {

namespace {

// Eight tables, so the CRC takes eight bytes a step: a traced race copies a 64,000-byte page
// every frame, and a byte at a time the CRC alone outweighed the whole game.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables makeCrcTables() {
  CrcTables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1U) : c >> 1U;
    t[0][i] = c;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8U) ^ t[0][t[k - 1][i] & 0xFFU];
  return t;
}

constexpr CrcTables kCrc = makeCrcTables();

}  // namespace

std::uint32_t crc32(std::uint32_t crcSoFar, const std::uint8_t* data, std::size_t size) {
  std::uint32_t c = crcSoFar ^ 0xFFFFFFFFU;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const std::uint32_t lo =
        c ^ (static_cast<std::uint32_t>(data[i]) | static_cast<std::uint32_t>(data[i + 1]) << 8U |
             static_cast<std::uint32_t>(data[i + 2]) << 16U |
             static_cast<std::uint32_t>(data[i + 3]) << 24U);
    c = kCrc[7][lo & 0xFFU] ^ kCrc[6][(lo >> 8U) & 0xFFU] ^ kCrc[5][(lo >> 16U) & 0xFFU] ^
        kCrc[4][lo >> 24U] ^ kCrc[3][data[i + 4]] ^ kCrc[2][data[i + 5]] ^ kCrc[1][data[i + 6]] ^
        kCrc[0][data[i + 7]];
  }
  for (; i < size; ++i) c = kCrc[0][(c ^ data[i]) & 0xFFU] ^ (c >> 8U);
  return c ^ 0xFFFFFFFFU;
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  return crc32(0, data, size);
}

}  // namespace gs
