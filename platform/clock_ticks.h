#pragma once
// The clock the game counts in: 18.2 ticks a second, and the emulated display's 60 Hz
// retrace with its short blanking interval.

namespace gs {

inline constexpr double kTicksPerSecond = 18.2;
inline constexpr double kRetraceHz = 60.0;
inline constexpr double kRetraceSeconds = 0.00013;
static_assert(1.0 / kRetraceHz > kRetraceSeconds);

constexpr double ticksToSeconds(double ticks) {
  return ticks / kTicksPerSecond;
}

}  // namespace gs
