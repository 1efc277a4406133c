/*
 * Reads a key script line by line and turns each line into timed key events. parseKeyScript takes
 * raw lines from the stream buffer, parseKeyLine cuts them into words and appends the events, and
 * the first malformed line stops the reading. Every check of a line comes before its first event
 * is appended, so a refused line adds nothing. Events from the good lines before it stay in the
 * script.
 */
#include "programs/gravelsprint-sim/sim_keys.h"

#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "platform/sound_keys.h"

namespace gs {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    // Blanks at the end of a line leave i at start; without this test they would add an empty
    // word, and parseKeyLine reads the first character of words[0] untested.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A plain decimal number of seconds, finite and not negative.
std::optional<double> parseSeconds(std::string_view word) {
  double v = 0.0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  // The whole word must be used up, so 1.5s is refused; from_chars also takes inf and nan, which
  // the next test turns away.
  if (ec != std::errc{} || end != word.data() + word.size()) return std::nullopt;
  if (!std::isfinite(v) || v < 0.0) return std::nullopt;
  return v;
}

// More presses than a whole simulated run could take are a typo, not a held key.
constexpr int kMaxRepeats = 100000;

std::optional<int> parseCount(std::string_view word) {
  if (word.size() < 2 || word[0] != 'x') return std::nullopt;
  int n = 0;
  const char* first = word.data() + 1;
  const char* last = word.data() + word.size();
  const auto [end, ec] = std::from_chars(first, last, n);
  // x3 gives 3, while x0, x-2 and x3a are refused.
  if (ec != std::errc{} || end != last || n < 1 || n > kMaxRepeats) return std::nullopt;
  return n;
}

KeyLineResult malformed(std::string why) {
  return KeyLineResult{false, std::move(why)};
}

}  // namespace

std::uint32_t scriptKeyNumber(KeyPress key) {
  // The 1 keeps the number above 0, which tap events carry: code 97 with scan 30 gives 1 + 97 +
  // 7680 = 7778.
  return 1U + key.code + 256U * key.scan;
}

KeyLineResult parseKeyLine(std::string_view line, std::vector<KeyEvent>& out,
                           std::size_t maxEvents) {
  const auto words = splitWords(line);
  if (words.empty() || words[0][0] == '#') return {};
  if (words.size() != 2 && words.size() != 4)
    return malformed("expected TIME KEY, TIME KEY xN DT or TIME hold KEY SECONDS");
  const auto quoted = [](std::string_view word) { return "'" + printable(word, 24) + "'"; };
  const auto time = parseSeconds(words[0]);
  if (!time) return malformed("bad time " + quoted(words[0]));
  const auto tooMany = [&](std::size_t more) {
    return out.size() + more > maxEvents
               ? std::optional<KeyLineResult>(malformed("the script holds more than " +
                                                        std::to_string(maxEvents) + " key events"))
               : std::nullopt;
  };
  if (words.size() == 4 && words[1] == "hold") {
    const auto held = keyFromName(words[2]);
    if (!held) return malformed("unknown key " + quoted(words[2]));
    const auto seconds = parseSeconds(words[3]);
    if (!seconds) return malformed("bad hold time " + quoted(words[3]));
    if (const auto over = tooMany(2)) return *over;
    const std::uint32_t number = scriptKeyNumber(*held);
    // Down and Up share one number, and the Up carries no key: "2 hold up 1.5" gives Down at 2 and
    // Up at 3.5.
    out.push_back(KeyEvent{*time, KeyEventKind::Down, number, *held});
    out.push_back(KeyEvent{*time + *seconds, KeyEventKind::Up, number, {}});
    return {};
  }
  const auto key = keyFromName(words[1]);
  if (!key) return malformed("unknown key " + quoted(words[1]));
  int count = 1;
  double apartSeconds = 0.0;
  if (words.size() == 4) {
    const auto n = parseCount(words[2]);
    if (!n)
      return malformed("bad repeat " + quoted(words[2]) + " (want xN, N from 1 to " +
                       std::to_string(kMaxRepeats) + ")");
    const auto dt = parseSeconds(words[3]);
    if (!dt) return malformed("bad interval " + quoted(words[3]));
    count = *n;
    apartSeconds = *dt;
  }
  if (const auto over = tooMany(static_cast<std::size_t>(count))) return *over;
  // "1 up x3 0.5" gives taps at 1, 1.5 and 2; multiplying from the start time keeps rounding
  // errors from adding up.
  for (int i = 0; i < count; ++i)
    out.push_back(KeyEvent{*time + i * apartSeconds, KeyEventKind::Press, 0, *key});
  return {};
}

namespace {

// One line, false at the end. A line longer than kMaxScriptLineLength is cut there and marked
// tooLong, and nothing after it is read: it is refused anyway, and the file may never end
// (a device such as /dev/zero).
bool readLine(std::streambuf& in, std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  constexpr auto kEnd = std::char_traits<char>::eof();
  int c = in.sbumpc();
  // Only an end before the first character ends the script, so a last line without a newline still
  // counts.
  if (c == kEnd) return false;
  while (c != kEnd && c != '\n') {
    // Tested before the character is added: 4096 characters and a newline pass, a 4097th character
    // marks the line.
    if (line.size() == kMaxScriptLineLength) {
      tooLong = true;
      return true;
    }
    line.push_back(static_cast<char>(c));
    c = in.sbumpc();
  }
  return true;
}

}  // namespace

KeyScript parseKeyScript(std::istream& in, std::size_t maxEvents) {
  KeyScript script;
  std::streambuf* buf = in.rdbuf();
  if (buf == nullptr) return script;
  std::string line;
  bool tooLong = false;
  int number = 0;
  while (readLine(*buf, line, tooLong)) {
    // Comments and blank lines are counted too, so badLine matches the line in the file.
    ++number;
    const KeyLineResult r =
        tooLong ? malformed("longer than " + std::to_string(kMaxScriptLineLength) + " characters")
                : parseKeyLine(line, script.keys, maxEvents);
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
