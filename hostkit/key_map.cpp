#include "hostkit/key_map.h"

#include <algorithm>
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

std::optional<KeyPress> keyPressNamed(std::string_view name) {
  if (name.size() == 1) {
    const auto c = static_cast<unsigned char>(name[0]);
    if (c > ' ' && c < 127) return KeyPress{c, 0};
    return std::nullopt;
  }
  for (const auto& k : kNamedKeys)
    if (k.name == name) return k.key;
  return std::nullopt;
}

std::optional<std::string_view> nameOfKeyPress(KeyPress key) {
  for (const auto& n : kNamedKeys)
    if (n.key == key) return n.name;
  return std::nullopt;
}

std::optional<KeyMapping> parseKeyMapping(std::string_view text) {
  // The first '=' after the first character splits, so "==" maps the = key.
  const std::size_t split = text.find('=', 1);
  if (split == std::string_view::npos) return std::nullopt;
  const auto from = keyPressNamed(text.substr(0, split));
  const auto to = keyPressNamed(text.substr(split + 1));
  if (!from || !to) return std::nullopt;
  return KeyMapping{*from, *to};
}

void KeyMap::add(const KeyMapping& m) {
  std::erase_if(mappings_, [&](const KeyMapping& old) { return old.from == m.from; });
  mappings_.push_back(m);
}

KeyPress KeyMap::apply(KeyPress key) const {
  for (const KeyMapping& m : mappings_)
    if (m.from == key) return m.to;
  return key;
}

bool KeyMapHost::takeKeyEvent(KeyEvent& out) {
  if (!ForwardingHost::takeKeyEvent(out)) return false;
  // A key's release and "all keys up" name no press; the key number ties a release to its press.
  if (out.kind != KeyEventKind::Up && out.kind != KeyEventKind::AllUp)
    out.press = map_.apply(out.press);
  return true;
}

}  // namespace gs
