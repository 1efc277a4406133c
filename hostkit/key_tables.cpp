/*
 * Turns host key events and typed text into the presses the game reads, in two separate paths.
 * Keys with a meaning of their own go through one switch, which yields a press, a host action or
 * nothing. Text is decoded from UTF-8 one code point at a time, and each code point is looked up
 * in the code page tables, where its position gives its code. No state is kept between calls.
 */
#include "hostkit/key_tables.h"

#include <array>

#include "hostkit/pause_host.h"
#include "platform/sound_keys.h"

namespace gs {

namespace {

constexpr KeyDownMeaning press(std::uint8_t code, std::uint8_t scan = 0) {
  return KeyDownMeaning{KeyAction::Press, KeyPress{code, scan}};
}

// Code page 437 from 128 to 175 and from 224 to 255, the characters a national keyboard could
// type; 176..223 are box-drawing pieces no keyboard produces.
constexpr std::array<char32_t, 48> kHigh1 = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»'};
constexpr std::array<char32_t, 32> kHigh2 = {U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ',
                                             U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
                                             U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',
                                             U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00a0'};

// One code point from UTF-8; malformed bytes come out as U+FFFD and are skipped by the caller.
char32_t nextCodePoint(std::string_view s, std::size_t& pos) {
  // The cast matters where char is signed: a byte such as 0xC3 would be negative and pass the
  // ASCII test below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  // Needs pos < s.size(). Every path moves pos on by at least one byte, so the caller's loop ends.
  const unsigned char lead = byte(pos);
  int extra = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  if ((lead & 0xE0U) == 0xC0U) {
    extra = 1;
    c = lead & 0x1FU;
  } else if ((lead & 0xF0U) == 0xE0U) {
    extra = 2;
    c = lead & 0x0FU;
  } else if ((lead & 0xF8U) == 0xF0U) {
    extra = 3;
    c = lead & 0x07U;
  } else {
    ++pos;
    return U'\uFFFD';
  }
  ++pos;
  for (int i = 0; i < extra; ++i) {
    // The byte that breaks a sequence is not consumed, so it starts the next code point: C3 41
    // gives U+FFFD, then 'A'.
    if (pos >= s.size() || (byte(pos) & 0xC0U) != 0x80U) return U'\uFFFD';
    // Each continuation byte adds six bits: for C3 A9, 3 << 6 | 0x29 is 0xE9, é.
    c = (c << 6U) | (byte(pos) & 0x3FU);
    ++pos;
  }
  return c;
}

}  // namespace

KeyDownMeaning translateKeyDown(HostKey key, KeyModifiers modifiers, bool repeat) {
  // Either Alt key counts for Enter, while textIsTyped turns away only the left one.
  const bool alt = modifiers.leftAlt || modifiers.altGr;
  switch (key) {
    case HostKey::FullscreenToggle:
      // Ignoring repeats keeps a held key from flipping the window back and forth.
      return {repeat ? KeyAction::Ignore : KeyAction::ToggleFullscreen, {}};
    case HostKey::Enter:
    case HostKey::KeypadEnter:
      if (alt) return {repeat ? KeyAction::Ignore : KeyAction::ToggleFullscreen, {}};
      return press(kCodeEnter);
    case HostKey::Escape:
      return press(kCodeEsc);
    case HostKey::Backspace:
      return press(kCodeBackspace);
    case HostKey::Up:
      return press(0, kScanUp);
    case HostKey::Left:
      return press(0, kScanLeft);
    case HostKey::Right:
      return press(0, kScanRight);
    case HostKey::Down:
      return press(0, kScanDown);
    // With Num Lock on, the keypad types digits, which arrive as text.
    case HostKey::KeypadUp:
      return modifiers.numLock ? KeyDownMeaning{} : press(0, kScanUp);
    case HostKey::KeypadLeft:
      return modifiers.numLock ? KeyDownMeaning{} : press(0, kScanLeft);
    case HostKey::KeypadRight:
      return modifiers.numLock ? KeyDownMeaning{} : press(0, kScanRight);
    case HostKey::KeypadDown:
      return modifiers.numLock ? KeyDownMeaning{} : press(0, kScanDown);
    case HostKey::Picture:
      return {repeat ? KeyAction::Ignore : KeyAction::TakePicture, {}};
    case HostKey::Pause:
      // A repeat passed on as a press could end the pause that the same key began, since PauseHost
      // resumes on any key going down.
      return repeat ? KeyDownMeaning{} : KeyDownMeaning{KeyAction::Press, kPausePress};
    case HostKey::Other:
      break;
  }
  return {};
}

bool textIsTyped(KeyModifiers modifiers) {
  return !modifiers.leftAlt;
}

std::optional<std::uint8_t> pcCodeForCharacter(char32_t c) {
  // Control characters and 127 get no code, so a newline in text is dropped; Enter comes through
  // translateKeyDown.
  if (c >= 32 && c < 127) return static_cast<std::uint8_t>(c);
  // Table order is the mapping: é at index 2 becomes 130.
  for (std::size_t i = 0; i < kHigh1.size(); ++i)
    if (kHigh1[i] == c) return static_cast<std::uint8_t>(128 + i);
  for (std::size_t i = 0; i < kHigh2.size(); ++i)
    if (kHigh2[i] == c) return static_cast<std::uint8_t>(224 + i);
  return std::nullopt;
}

std::vector<KeyPress> pressesForText(std::string_view utf8) {
  std::vector<KeyPress> out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // U+FFFD is in neither table, so malformed input adds no press.
    if (const auto code = pcCodeForCharacter(nextCodePoint(utf8, pos)))
      out.push_back(KeyPress{*code, 0});
  }
  return out;
}

}  // namespace gs
