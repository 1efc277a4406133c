// The typed-number reader of inputNumber, on any line a player could type, and the number
// printer on any float: what is read is a finite float, and what is printed reads back as
// (nearly) the same value.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_target.h"
#include "platform/display.h"
#include "platform/numbers.h"

namespace {

using gs::fuzz::check;

// Seven significant digits leave at most half a unit in the seventh place; reading that back
// into a float adds at most half a float step. Denormals are spaced evenly, so near zero the
// bound is one step.
bool closeEnough(float printed, float readBack) {
  const float diff = std::fabs(printed - readBack);
  return diff <= std::fabs(printed) * 6e-7F || diff <= std::numeric_limits<float>::denorm_min();
}

void checkPrintedReadsBack(float v) {
  if (!std::isfinite(v)) return;
  const std::string printed = gs::formatNumber(v);
  check(printed.size() >= 3 && printed.back() == ' ', "a printed number ends with one blank");
  check(printed.front() == ' ' || printed.front() == '-', "a printed number starts with its sign");
  const std::optional<float> back = gs::parseNumber(printed);
  check(back.has_value(), "a printed number reads back as a number");
  check(closeEnough(v, *back), "a printed number reads back as its value");
  // The value read back came from seven digits, so seven digits print it exactly.
  check(gs::parseNumber(gs::formatNumber(*back)) == back, "a number read back prints exactly");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The line as the player types it: inputNumber keeps at most this many characters.
  const std::size_t length = std::min<std::size_t>(size, gs::Display::kMaxInputLength);
  const std::string_view line(reinterpret_cast<const char*>(data), length);
  if (const std::optional<float> v = gs::parseNumber(line)) {
    check(std::isfinite(*v), "a number read is finite");
    checkPrintedReadsBack(*v);
  }
  // The same bytes as a float's bits: every finite float prints and reads back.
  if (size >= sizeof(float)) {
    float bits = 0.0F;
    std::memcpy(&bits, data, sizeof bits);
    checkPrintedReadsBack(bits);
  }
  return 0;
}
