#pragma once
// The speaker, keyboard, clock and random generator as the game uses them. All the timing rules
// live here, above the host seam, so every host (and every test) runs the same rules.

#include <array>
#include <cstdint>
#include <string>

#include "platform/host.h"

namespace gs {

inline constexpr double kTicksPerSecond = 18.2;
inline constexpr double kRetraceHz = 60.0;
inline constexpr double kRetraceSeconds = 0.00013;
static_assert(1.0 / kRetraceHz > kRetraceSeconds);

constexpr double ticksToSeconds(double ticks) {
  return ticks / kTicksPerSecond;
}

// The PC keyboard's scan codes of the arrow keys, which arrive as NUL plus the scan code.
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanDown = 80;

// Extended keys as pollKey returns them.
inline const std::string kKeyUp{'\0', static_cast<char>(kScanUp)};
inline const std::string kKeyLeft{'\0', static_cast<char>(kScanLeft)};
inline const std::string kKeyRight{'\0', static_cast<char>(kScanRight)};
inline const std::string kKeyDown{'\0', static_cast<char>(kScanDown)};
inline const std::string kKeyEsc = std::string("\x1b", 1);
inline constexpr std::uint8_t kCodeEnter = 13;
inline constexpr std::uint8_t kCodeBackspace = 8;
inline constexpr std::uint8_t kCodeEsc = 27;

std::string keyString(KeyPress k);

// Presses in the order typed; at most 15 wait, further presses are dropped.
class KeyQueue {
 public:
  static constexpr std::size_t kCapacity = 15;
  void push(KeyPress k);
  bool pop(KeyPress& out);
  std::size_t size() const { return count_; }

 private:
  std::array<KeyPress, kCapacity> keys_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

// Our generator: 32-bit PCG, uniform floats in [0, 1) with 24 random bits (never 1).
class Random {
 public:
  void seed(float v);
  float next();

 private:
  std::uint64_t state_ = 0x853c49e6748fea9bULL;
};

// Who watches the services: the simulator's trace and tests. Every hook is optional.
class ServiceWatcher {
 public:
  virtual ~ServiceWatcher() = default;
  virtual void keyPolled(const std::string& /*key*/, double /*t*/) {}
  virtual void toneStarted(float /*freqHz*/, float /*ticks*/, double /*t*/) {}
  virtual void pageCopied(int /*n*/, const Page& /*visible*/, int /*bg*/, double /*t*/) {}
  virtual void rndDrawn(float /*v*/) {}
};

}  // namespace gs
