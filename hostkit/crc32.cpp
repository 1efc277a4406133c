#include "hostkit/crc32.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define GS_CRC_CARRYLESS 1
#endif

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

// The CRC register as it stands, before the final inversion, over the bytes with the tables.
std::uint32_t crcByTables(std::uint32_t c, const std::uint8_t* data, std::size_t size) {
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
  return c;
}

#ifdef GS_CRC_CARRYLESS
// The same register by carry-less multiplication, 64 bytes a step: four 128-bit lanes are folded
// forward over the data and at the end into one, which a Barrett reduction brings to 32 bits.
// The constants are powers of x modulo the (bit-reflected) polynomial: x^(4*128+32) and
// x^(4*128-32) fold a lane over four lanes, x^(128+32) and x^(128-32) over one, x^64 takes
// 64 bits to 32, and mu = x^64 / P and P itself reduce. size is at least 64, a multiple of 16.
#define GS_CARRYLESS __attribute__((target("pclmul,sse4.1")))

GS_CARRYLESS inline __m128i load16(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The lane multiplied forward by k (its low half by k's low, its high half by k's high), plus
// the bytes it lands on.
GS_CARRYLESS inline __m128i fold(__m128i lane, __m128i k, __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11)),
      next);
}

GS_CARRYLESS std::uint32_t crcByMultiplying(std::uint32_t c, const std::uint8_t* p,
                                            std::size_t size) {
  const __m128i fold4 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i fold1 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i to32 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  __m128i x1 = _mm_xor_si128(load16(p), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x2 = load16(p + 16);
  __m128i x3 = load16(p + 32);
  __m128i x4 = load16(p + 48);
  p += 64;
  size -= 64;
  for (; size >= 64; p += 64, size -= 64) {
    x1 = fold(x1, fold4, load16(p));
    x2 = fold(x2, fold4, load16(p + 16));
    x3 = fold(x3, fold4, load16(p + 32));
    x4 = fold(x4, fold4, load16(p + 48));
  }
  x1 = fold(x1, fold1, x2);
  x1 = fold(x1, fold1, x3);
  x1 = fold(x1, fold1, x4);
  for (; size >= 16; p += 16, size -= 16) x1 = fold(x1, fold1, load16(p));
  // 128 bits to 64, then to 32, with 32 zero bits appended as the CRC wants.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(fold1, x1, 0x01));
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4),
                     _mm_clmulepi64_si128(_mm_and_si128(x1, low32), to32, 0x00));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool canMultiply() {
  static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return yes;
}
#endif

}  // namespace

std::uint32_t crc32ByTables(std::uint32_t crcSoFar, const std::uint8_t* data, std::size_t size) {
  return crcByTables(crcSoFar ^ 0xFFFFFFFFU, data, size) ^ 0xFFFFFFFFU;
}

std::uint32_t crc32(std::uint32_t crcSoFar, const std::uint8_t* data, std::size_t size) {
  std::uint32_t c = crcSoFar ^ 0xFFFFFFFFU;
#ifdef GS_CRC_CARRYLESS
  // A traced race takes the CRC of a 64,000-byte page every frame.
  if (size >= 64 && canMultiply()) {
    const std::size_t bulk = size & ~std::size_t{15};
    c = crcByMultiplying(c, data, bulk);
    data += bulk;
    size -= bulk;
  }
#endif
  return crcByTables(c, data, size) ^ 0xFFFFFFFFU;
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  return crc32(0, data, size);
}

}  // namespace gs
