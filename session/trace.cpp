#include "session/trace.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "session/key_names.h"

namespace gs {

namespace {

// The decimal digits of a float to 9 significant places, exactly as the general printer
// makes them, and many times faster: a race's line holds a hundred floats. A float times a power
// of ten up to 10^12 is exact in a double (24 bits of the float and 28 of the power of five), so
// rounding that product to a whole number (to even, as the printer rounds) gives the 9 digits.
// Handles the floats from 1e-4 up to 1e9, which print without an exponent; false for anything
// else, which the general printer takes.
bool appendFloatDigits(std::string& out, double v) {
  static constexpr std::array<double, 13> kPow10{1e0, 1e1, 1e2, 1e3,  1e4,  1e5, 1e6,
                                                 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
  constexpr int kDigits = 9;
  if (static_cast<double>(static_cast<float>(v)) != v) return false;
  const double a = std::fabs(v);
  if (!(a >= 1e-4 && a < 1e9)) return false;
  // The decimal exponent: 10^e <= a < 10^(e+1).
  int e = 0;
  if (a >= 1.0) {
    while (e < kDigits - 1 && a >= kPow10[static_cast<std::size_t>(e + 1)]) ++e;
  } else {
    e = -1;
    while (a * kPow10[static_cast<std::size_t>(-e)] < 1.0) --e;
  }
  double n = std::nearbyint(a * kPow10[static_cast<std::size_t>(kDigits - 1 - e)]);
  if (n >= kPow10[kDigits]) {
    // Rounded up to the next power of ten.
    n = kPow10[kDigits - 1];
    ++e;
    if (e >= kDigits) return false;
  }
  std::array<char, kDigits> digits{};
  auto whole = static_cast<std::uint32_t>(n);
  for (int i = kDigits - 1; i >= 0; --i, whole /= 10)
    digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + whole % 10);
  int last = kDigits - 1;  // the last digit kept: trailing zeros of the fraction go
  while (last > std::max(e, 0) && digits[static_cast<std::size_t>(last)] == '0') --last;
  if (e >= 0 && last <= e) last = e;
  if (v < 0) out += '-';
  if (e >= 0) {
    out.append(digits.data(), static_cast<std::size_t>(e + 1));
    if (last > e) {
      out += '.';
      out.append(digits.data() + e + 1, static_cast<std::size_t>(last - e));
    }
  } else {
    while (last > 0 && digits[static_cast<std::size_t>(last)] == '0') --last;
    out += "0.";
    out.append(static_cast<std::size_t>(-e - 1), '0');
    out.append(digits.data(), static_cast<std::size_t>(last + 1));
  }
  return true;
}

void appendNumber(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  if (appendFloatDigits(out, v)) return;
  std::array<char, 32> buf{};
  const auto [end, ec] =
      std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general, 9);
  if (ec != std::errc{}) {
    out += "null";
    return;
  }
  out.append(buf.data(), end);
}

}  // namespace

std::string crcHex(std::uint32_t crc) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, crc >>= 4U) out[static_cast<std::size_t>(i)] = kHex[crc & 0xFU];
  return out;
}

std::uint32_t pageCrc(const Page& page) {
  return crc32(page.data(), page.size());
}

std::string formatTraceNumber(double v) {
  std::string out;
  appendNumber(out, v);
  return out;
}

// --- the writer ---
//
// The writer builds each line straight into one buffer, the very bytes traceLine would make of
// the same event, without making a JSON value first: a race writes a line of 20 numbers every
// frame, and building and walking a JSON object for it cost many times the frame itself.

namespace {

void appendInteger(std::string& out, long v) {
  std::array<char, 24> buf{};
  const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  out.append(buf.data(), ec == std::errc{} ? end : buf.data());
}

// A JSON string as the library writes it: quotes, backslashes and control characters escaped.
void appendString(std::string& out, std::string_view s) {
  out += '"';
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      // Key names, screen names and frame ends are plain ASCII; a control character is escaped
      // the short way where JSON has one.
      switch (c) {
        case '\b':
          out += "\\b";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\r':
          out += "\\r";
          break;
        default: {
          std::array<char, 8> buf{};
          std::snprintf(buf.data(), buf.size(), "\\u%04x", c);
          out += buf.data();
        }
      }
    } else if (c >= 0x80) {
      // Not UTF-8 on its own: the replacement character, so the line stays valid JSON.
      out += "\xEF\xBF\xBD";
    } else {
      out += ch;
    }
  }
  out += '"';
}

void appendFloats(std::string& out, const std::array<float, 4>& byOpponent) {
  out += '[';
  for (std::size_t n = 1; n <= 3; ++n) {
    if (n > 1) out += ',';
    appendNumber(out, byOpponent[n]);
  }
  out += ']';
}

void appendRaceState(std::string& out, const RaceState& r) {
  const auto field = [&out](const char* name, float v) {
    out += '"';
    out += name;
    out += "\":";
    appendNumber(out, v);
    out += ',';
  };
  const auto list = [&out](const char* name, const std::array<float, 4>& v) {
    out += '"';
    out += name;
    out += "\":";
    appendFloats(out, v);
    out += ',';
  };
  out += '{';
  field("steering", r.steering);
  field("body", r.body);
  field("acceleration", r.acceleration);
  field("position", r.position);
  field("distanceLeft", r.distanceLeft);
  field("speed", r.speed);
  field("playerX", r.playerX);
  field("playerY", r.playerY);
  field("bushLeftY", r.bushLeftY);
  field("bushRightY", r.bushRightY);
  list("opponentX", r.opponentX);
  field("finishY", r.finishY);
  list("opponentY", r.opponentY);
  list("opponentSpeed", r.opponentSpeed);
  field("obstacleX", r.obstacleX);
  field("obstacleKind", r.obstacleKind);
  field("obstacleY", r.obstacleY);
  out.back() = '}';
}

}  // namespace

namespace {

// A batch is handed over when it holds this many pages or this much text.
constexpr std::size_t kBatchPages = 32;
constexpr std::size_t kBatchText = std::size_t{1} << 20U;
constexpr std::size_t kCrcDigits = 8;

void putCrc(std::string& text, std::size_t at, const Page& page) {
  const std::string hex = crcHex(pageCrc(page));
  text.replace(at, kCrcDigits, hex);
}

}  // namespace

struct TraceWriter::Background {
  std::mutex mutex;
  std::condition_variable changed;
  Batch working;
  bool busy = false;
  bool stopping = false;
  std::thread thread;

  explicit Background(std::ostream& out) {
    working.pages.resize(kBatchPages);
    thread = std::thread([this, &out] { run(out); });
  }

  void run(std::ostream& out) {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return busy || stopping; });
      if (!busy) return;
      lock.unlock();
      for (std::size_t i = 0; i < working.crcAt.size(); ++i)
        putCrc(working.text, working.crcAt[i], working.pages[i]);
      out.write(working.text.data(), static_cast<std::streamsize>(working.text.size()));
      if (working.flush) out.flush();
      lock.lock();
      busy = false;
      changed.notify_all();
    }
  }

  void waitIdle(std::unique_lock<std::mutex>& lock) {
    changed.wait(lock, [this] { return !busy; });
  }

  ~Background() {
    {
      std::unique_lock lock(mutex);
      waitIdle(lock);
      stopping = true;
    }
    changed.notify_all();
    thread.join();
  }
};

TraceWriter::TraceWriter(std::ostream* trace, bool background) : trace_(trace) {
  line_.reserve(1024);
  if (trace_ != nullptr && background) {
    filling_.pages.resize(kBatchPages);
    background_ = std::make_unique<Background>(*trace_);
  }
}

TraceWriter::~TraceWriter() {
  if (background_) {
    submit(false);
    background_.reset();
  }
}

void TraceWriter::submit(bool flushStream) {
  Background& b = *background_;
  std::unique_lock lock(b.mutex);
  b.waitIdle(lock);
  std::swap(b.working, filling_);
  b.working.flush = flushStream;
  b.busy = true;
  lock.unlock();
  b.changed.notify_all();
  filling_.text.clear();
  filling_.crcAt.clear();
  filling_.pagesUsed = 0;
}

void TraceWriter::flush() {
  if (trace_ == nullptr) return;
  if (background_) {
    submit(true);
    std::unique_lock lock(background_->mutex);
    background_->waitIdle(lock);
    return;
  }
  trace_->flush();
}

void TraceWriter::begin(double t, const char* ev) {
  line_.clear();
  line_ += "{\"t\":";
  appendNumber(line_, t);
  line_ += ",\"ev\":\"";
  line_ += ev;
  line_ += '"';
}

void TraceWriter::end() {
  line_ += "}\n";
  if (!background_) {
    trace_->write(line_.data(), static_cast<std::streamsize>(line_.size()));
    return;
  }
  filling_.text += line_;
  if (filling_.text.size() >= kBatchText) submit(false);
}

void TraceWriter::appendRnd() {
  line_ += ",\"rnd\":[";
  for (std::size_t i = 0; i < rnd_.size(); ++i) {
    if (i > 0) line_ += ',';
    appendNumber(line_, rnd_[i]);
  }
  line_ += ']';
  rnd_.clear();
}

void TraceWriter::keyPolled(const std::string& key, double t) {
  if (trace_ == nullptr) return;
  begin(t, "key");
  line_ += ",\"key\":";
  appendString(line_, keyName(key));
  end();
}

void TraceWriter::toneStarted(float freqHz, float ticks, double t) {
  if (trace_ == nullptr) return;
  begin(t, "tone");
  line_ += ",\"freq\":";
  appendNumber(line_, freqHz);
  line_ += ",\"ticks\":";
  appendNumber(line_, ticks);
  end();
}

void TraceWriter::pageCopied(int n, const Page& visible, int bg, double t) {
  if (trace_ == nullptr) return;
  begin(t, "copy");
  line_ += ",\"n\":";
  appendInteger(line_, n);
  line_ += ",\"crc\":\"";
  if (background_) {
    // The thread puts the CRC in; the page goes with the batch.
    filling_.crcAt.push_back(filling_.text.size() + line_.size());
    filling_.pages[filling_.pagesUsed++] = visible;
    line_.append(kCrcDigits, '0');
  } else {
    line_ += crcHex(pageCrc(visible));
  }
  line_ += "\",\"bg\":";
  appendInteger(line_, bg);
  end();
  if (background_ && filling_.pagesUsed == kBatchPages) submit(false);
}

void TraceWriter::rndDrawn(float v) {
  if (trace_ != nullptr) rnd_.push_back(v);
}

void TraceWriter::screenBegins(Screen s, double t) {
  if (trace_ == nullptr) return;
  // The race event lists what the first startLeg drew, and the race set-up draws nothing
  // before it.
  if (s == Screen::RaceStart) rnd_.clear();
  begin(t, "screen");
  line_ += ",\"name\":";
  appendString(line_, screenName(s));
  end();
  // Out on disk at each new screen, a few times a run: someone watching the file (a test, a
  // player's bug report after the window died) sees how far the game got.
  if (background_) {
    submit(true);
  } else {
    trace_->flush();
  }
}

void TraceWriter::raceBegins(const RaceState& race, double t) {
  if (trace_ == nullptr) return;
  begin(t, "race");
  line_ += ",\"state\":";
  appendRaceState(line_, race);
  appendRnd();
  end();
}

void TraceWriter::frameEnds(int frame, const std::string* key, FrameEnd end, const RaceState& race,
                            double t) {
  if (trace_ == nullptr) return;
  begin(t, "frame");
  line_ += ",\"n\":";
  appendInteger(line_, frame);
  line_ += ",\"key\":";
  appendString(line_, key == nullptr ? std::string("absent") : keyName(*key));
  line_ += ",\"end\":";
  appendString(line_, frameEndName(end));
  line_ += ",\"state\":";
  appendRaceState(line_, race);
  appendRnd();
  this->end();
}

}  // namespace gs
