#include "platform/random.h"

#include <bit>
#include <cstring>

namespace gs {

namespace {
constexpr std::uint64_t kPcgMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kPcgIncrement = 1442695040888963407ULL;
}  // namespace

void Random::seed(float v) {
  state_ = 0;
  next();
  // The float's bits; std::bit_cast is missing from the web build's standard library.
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  state_ += 0x9e3779b97f4a7c15ULL ^ bits;
  next();
}

float Random::next() {
  const std::uint64_t old = state_;
  state_ = old * kPcgMultiplier + kPcgIncrement;
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
  const auto rot = static_cast<std::uint32_t>(old >> 59U);
  const std::uint32_t out = std::rotr(xorshifted, static_cast<int>(rot));
  // 24 bits fit a float's mantissa exactly, so the result is never rounded up to 1.
  return static_cast<float>(out >> 8U) * 0x1p-24F;
}

}  // namespace gs
