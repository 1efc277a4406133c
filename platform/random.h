#pragma once
// The random generator the race draws from, seeded from the clock at start-up.

#include <cstdint>

namespace gs {

// Our generator: 32-bit PCG, uniform floats in [0, 1) with 24 random bits (never 1).
class Random {
 public:
  void seed(float v);
  float next();

 private:
  std::uint64_t state_ = 0x853c49e6748fea9bULL;
};

}  // namespace gs
