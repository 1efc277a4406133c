/*
 * Turns key names into key presses and polled keys back into names, with numbered fallbacks for
 * keys the hostkit lookup cannot name.
 */
#include "session/key_names.h"

#include "hostkit/key_map.h"

namespace gs {

std::optional<KeyPress> keyFromName(std::string_view name) {
  return keyPressNamed(name);
}

std::string keyName(const std::string& polled) {
  if (polled.empty()) return {};
  // A zero byte followed by one more marks a scan code; otherwise only the first byte counts.
  const KeyPress k = polled[0] == '\0' && polled.size() == 2
                         ? KeyPress{0, static_cast<std::uint8_t>(polled[1])}
                         : KeyPress{static_cast<std::uint8_t>(polled[0]), 0};
  if (const auto name = nameOfKeyPress(k)) return std::string(*name);
  if (k.code == 0) return "scan" + std::to_string(k.scan);
  // Unnamed control bytes and those from 127 up become numbers, so 200 gives "code200".
  if (k.code > ' ' && k.code < 127) return std::string(1, static_cast<char>(k.code));
  return "code" + std::to_string(k.code);
}

}  // namespace gs
