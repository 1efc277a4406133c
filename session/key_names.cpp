#include "session/key_names.h"

#include <array>

#include "hostkit/pause_host.h"
#include "platform/sound_keys.h"

namespace gs {

namespace {

constexpr std::uint8_t kCodeSpace = 32;

struct NamedKey {
  std::string_view name;
  KeyPress key;
};

constexpr std::array<NamedKey, 9> kNamedKeys{{
    {"up", {0, kScanUp}},
    {"down", {0, kScanDown}},
    {"left", {0, kScanLeft}},
    {"right", {0, kScanRight}},
    {"esc", {kCodeEsc, 0}},
    {"enter", {kCodeEnter, 0}},
    {"backspace", {kCodeBackspace, 0}},
    {"space", {kCodeSpace, 0}},
    // Never reaches the game: the host below it holds the game while paused.
    {"pause", kPausePress},
}};

}  // namespace

std::optional<KeyPress> keyFromName(std::string_view name) {
  if (name.size() == 1) {
    const auto c = static_cast<unsigned char>(name[0]);
    if (c > ' ' && c < 127) return KeyPress{c, 0};
    return std::nullopt;
  }
  for (const auto& k : kNamedKeys)
    if (k.name == name) return k.key;
  return std::nullopt;
}

std::string keyName(const std::string& polled) {
  if (polled.empty()) return {};
  const KeyPress k = polled[0] == '\0' && polled.size() == 2
                         ? KeyPress{0, static_cast<std::uint8_t>(polled[1])}
                         : KeyPress{static_cast<std::uint8_t>(polled[0]), 0};
  for (const auto& n : kNamedKeys)
    if (n.key == k) return std::string(n.name);
  if (k.code == 0) return "scan" + std::to_string(k.scan);
  if (k.code > ' ' && k.code < 127) return std::string(1, static_cast<char>(k.code));
  return "code" + std::to_string(k.code);
}

}  // namespace gs
