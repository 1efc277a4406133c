#pragma once
// The player's own keys: "--map w=up" makes the w key the Up arrow, for every host. Keys go by
// the names key scripts and traces use: one printable character (case as typed), or one of up
// down left right esc enter backspace space pause.
//
// KeyMapHost sits right above the real host, below any recording, so a recording holds the keys
// the game received and replays the same without the map.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forwarding_host.h"

namespace gs {

// The key a name stands for, and the name of a key that has one.
std::optional<KeyPress> keyPressNamed(std::string_view name);
std::optional<std::string_view> nameOfKeyPress(KeyPress key);

struct KeyMapping {
  KeyPress from;
  KeyPress to;
  friend bool operator==(const KeyMapping&, const KeyMapping&) = default;
};

// "FROM=TO", such as "w=up" or "space=z" ("==" maps = itself); nullopt when either side is not
// a key's name.
std::optional<KeyMapping> parseKeyMapping(std::string_view text);

class KeyMap {
 public:
  // A key mapped again is mapped as said last. Keys are mapped once: "a=b" and "b=a" swap them.
  void add(const KeyMapping& m);
  KeyPress apply(KeyPress key) const;
  bool empty() const { return mappings_.empty(); }

 private:
  std::vector<KeyMapping> mappings_;
};

class KeyMapHost final : public ForwardingHost {
 public:
  KeyMapHost(Host& inner, const KeyMap& map) : ForwardingHost(inner), map_(map) {}
  bool takeKeyEvent(KeyEvent& out) override;

 private:
  const KeyMap& map_;
};

}  // namespace gs
