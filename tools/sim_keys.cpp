/*
 * Turns the text of a key script into timed key events, and the strings a game polls back into key
 * names. A script is read line by line; each line is split into words, checked in full and then
 * appended to one shared vector, and reading stops at the first malformed line. Both directions of
 * naming use one table, so a special key has the same name in a script and in a trace. Events stay
 * in the order of the script's lines and are not sorted by time here.
 */
#include "tools/sim_keys.h"

#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "platform/sound_keys.h"

namespace gs {

namespace {

constexpr std::uint8_t kCodeSpace = 32;

struct NamedKey {
  std::string_view name;
  KeyPress key;
};

// Arrows have code 0 and a scan code, the others a character code and scan 0. Space needs a name
// because the word splitter would swallow the character itself.
constexpr std::array<NamedKey, 8> kNamedKeys{{
    {"up", {0, kScanUp}},
    {"down", {0, kScanDown}},
    {"left", {0, kScanLeft}},
    {"right", {0, kScanRight}},
    {"esc", {kCodeEsc, 0}},
    {"enter", {kCodeEnter, 0}},
    {"backspace", {kCodeBackspace, 0}},
    {"space", {kCodeSpace, 0}},
}};

// The carriage return counts as blank so that scripts with CRLF line ends parse like any other;
// getline leaves it on the line.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// The words are views into line, valid only as long as its text is.
std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    // Blanks at the end of the line leave start at its end, which must not add an empty word.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A plain decimal number of seconds, finite and not negative.
std::optional<double> parseSeconds(std::string_view word) {
  double v = 0.0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  // The whole word must be used up, so "5s" fails. from_chars does accept "inf" and "nan", which
  // the next test refuses.
  if (ec != std::errc{} || end != word.data() + word.size()) return std::nullopt;
  if (!std::isfinite(v) || v < 0.0) return std::nullopt;
  return v;
}

// More presses than a whole simulated run could take are a typo, not a held key.
constexpr int kMaxRepeats = 100000;

// "x20" gives 20. A bare "x", "x0", "x5a" and "x100001" give nothing, and a number too big for int
// fails through ec.
std::optional<int> parseCount(std::string_view word) {
  if (word.size() < 2 || word[0] != 'x') return std::nullopt;
  int n = 0;
  const char* first = word.data() + 1;
  const char* last = word.data() + word.size();
  const auto [end, ec] = std::from_chars(first, last, n);
  if (ec != std::errc{} || end != last || n < 1 || n > kMaxRepeats) return std::nullopt;
  return n;
}

KeyLineResult malformed(std::string why) {
  return KeyLineResult{false, std::move(why)};
}

}  // namespace

std::optional<KeyPress> keyFromName(std::string_view name) {
  if (name.size() == 1) {
    // Unsigned, so that bytes above 127 fail the range test as large values instead of turning
    // negative.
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
  // A zero byte followed by a second byte means a key without a character, the second byte being
  // its scan code. Otherwise the first byte is the character code.
  const KeyPress k = polled[0] == '\0' && polled.size() == 2
                         ? KeyPress{0, static_cast<std::uint8_t>(polled[1])}
                         : KeyPress{static_cast<std::uint8_t>(polled[0]), 0};
  for (const auto& n : kNamedKeys)
    if (n.key == k) return std::string(n.name);
  if (k.code == 0) return "scan" + std::to_string(k.scan);
  if (k.code > ' ' && k.code < 127) return std::string(1, static_cast<char>(k.code));
  return "code" + std::to_string(k.code);
}

// Different keys get different numbers, and the added 1 keeps them off 0, which plain presses
// carry: 'a' (code 97, scan 0) gives 98.
std::uint32_t scriptKeyNumber(KeyPress key) {
  return 1U + key.code + 256U * key.scan;
}

// Nothing is appended until the whole line has been checked, so a malformed line leaves out as it
// was.
KeyLineResult parseKeyLine(std::string_view line, std::vector<KeyEvent>& out) {
  const auto words = splitWords(line);
  // Only a # that starts the first word makes a comment; "5 #" presses the # key at 5 s.
  if (words.empty() || words[0][0] == '#') return {};
  if (words.size() != 2 && words.size() != 4)
    return malformed("expected TIME KEY, TIME KEY xN DT or TIME hold KEY SECONDS");
  const auto time = parseSeconds(words[0]);
  if (!time) return malformed("bad time '" + std::string(words[0]) + "'");
  if (words.size() == 4 && words[1] == "hold") {
    const auto held = keyFromName(words[2]);
    if (!held) return malformed("unknown key '" + std::string(words[2]) + "'");
    const auto seconds = parseSeconds(words[3]);
    if (!seconds) return malformed("bad hold time '" + std::string(words[3]) + "'");
    // The same number on both events ties the release to its press. "2 hold up 1.5" gives Down at
    // 2 s and Up at 3.5 s.
    const std::uint32_t number = scriptKeyNumber(*held);
    out.push_back(KeyEvent{*time, KeyEventKind::Down, number, *held});
    out.push_back(KeyEvent{*time + *seconds, KeyEventKind::Up, number, {}});
    return {};
  }
  const auto key = keyFromName(words[1]);
  if (!key) return malformed("unknown key '" + std::string(words[1]) + "'");
  int count = 1;
  double apartSeconds = 0.0;
  if (words.size() == 4) {
    const auto n = parseCount(words[2]);
    if (!n)
      return malformed("bad repeat '" + std::string(words[2]) + "' (want xN, N from 1 to " +
                       std::to_string(kMaxRepeats) + ")");
    const auto dt = parseSeconds(words[3]);
    if (!dt) return malformed("bad interval '" + std::string(words[3]) + "'");
    count = *n;
    apartSeconds = *dt;
  }
  // "3 up x3 0.5" presses at 3, 3.5 and 4 s. Multiplying instead of adding up keeps rounding
  // errors from growing over a long repeat.
  for (int i = 0; i < count; ++i)
    out.push_back(KeyEvent{*time + i * apartSeconds, KeyEventKind::Press, 0, *key});
  return {};
}

KeyScript parseKeyScript(std::istream& in) {
  KeyScript script;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Comments and blank lines count too, so the number matches what an editor shows.
    ++number;
    const KeyLineResult r = parseKeyLine(line, script.keys);
    if (!r.ok) {
      script.badLine = number;
      script.badText = line;
      script.error = r.error;
      return script;
    }
  }
  return script;
}

}  // namespace gs
