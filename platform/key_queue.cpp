#include "platform/key_queue.h"

namespace gs {

void KeyQueue::push(KeyPress k) {
  if (count_ == kCapacity) return;  // a full keyboard buffer drops the press
  keys_[(head_ + count_) % kCapacity] = k;
  ++count_;
}

bool KeyQueue::pop(KeyPress& out) {
  if (count_ == 0) return false;
  out = keys_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return true;
}

}  // namespace gs
