#pragma once
// The keyboard's buffer of presses, as small as the PC's.

#include <array>
#include <cstddef>

#include "platform/host.h"

namespace gs {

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

}  // namespace gs
