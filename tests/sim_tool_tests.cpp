// The simulator's own pieces: key scripts, key names and the trace's number and CRC format.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_flow.h"
#include "platform/services.h"
#include "platform/sound_keys.h"
#include "programs/gravelsprint-sim/png_image.h"
#include "programs/gravelsprint-sim/sim_keys.h"
#include "programs/gravelsprint-sim/sim_recorder.h"
#include "programs/shared/output_files.h"
#include "race/race_state.h"
#include "session/trace.h"
#include "tests/trace_json.h"

namespace gs {
namespace {

KeyPress ch(char c) {
  return KeyPress{static_cast<std::uint8_t>(c), 0};
}

TEST(KeyScript, GoodLines) {
  struct Case {
    const char* line;
    std::vector<ScriptedKey> presses;
  };
  const std::vector<Case> cases = {
      {"1.0 e", {{1.0, ch('e')}}},
      {"0 N", {{0.0, ch('N')}}},
      {"  2.5\tn  ", {{2.5, ch('n')}}},
      {"3 x", {{3.0, ch('x')}}},  // the key x, not a repeat
      {"1 #", {{1.0, ch('#')}}},  // '#' after a time is a key
      {"1e1 1", {{10.0, ch('1')}}},
      {"4 up", {{4.0, {0, 72}}}},
      {"4 down", {{4.0, {0, 80}}}},
      {"4 left", {{4.0, {0, 75}}}},
      {"4 right", {{4.0, {0, 77}}}},
      {"4 esc", {{4.0, {27, 0}}}},
      {"4 enter", {{4.0, {13, 0}}}},
      {"4 backspace", {{4.0, {8, 0}}}},
      {"4 space", {{4.0, {32, 0}}}},
      {"6 up x3 0.25", {{6.0, {0, 72}}, {6.25, {0, 72}}, {6.5, {0, 72}}}},
      {"6 z x1 9", {{6.0, ch('z')}}},
      {"7 x x2 0", {{7.0, ch('x')}, {7.0, ch('x')}}},
      {"1.0 e\r", {{1.0, ch('e')}}},  // a file saved with CR LF
      {"", {}},
      {"   \t", {}},
      {"# a comment", {}},
      {"  # an indented comment 1.0 e", {}},
  };
  for (const auto& c : cases) {
    std::vector<KeyEvent> out;
    const KeyLineResult r = parseKeyLine(c.line, out);
    EXPECT_TRUE(r.ok) << '"' << c.line << "\": " << r.error;
    ASSERT_EQ(out.size(), c.presses.size()) << c.line;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_DOUBLE_EQ(out[i].time, c.presses[i].time) << c.line << " #" << i;
      EXPECT_EQ(out[i].kind, KeyEventKind::Press) << c.line << " #" << i;
      EXPECT_EQ(out[i].press, c.presses[i].key) << c.line << " #" << i;
    }
  }
}

TEST(KeyScript, AHeldKeyGoesDownAndUp) {
  std::vector<KeyEvent> out;
  ASSERT_TRUE(parseKeyLine("2.5 hold right 1.25", out).ok);
  const KeyPress right{0, kScanRight};
  const std::uint32_t n = scriptKeyNumber(right);
  EXPECT_EQ(out, (std::vector<KeyEvent>{{2.5, KeyEventKind::Down, n, right},
                                        {3.75, KeyEventKind::Up, n, {}}}));
  out.clear();
  ASSERT_TRUE(parseKeyLine("1 hold h 0", out).ok);
  EXPECT_EQ(out[0].press, (KeyPress{'h', 0}));
  EXPECT_NE(scriptKeyNumber(KeyPress{'h', 0}), scriptKeyNumber(right));
}

TEST(KeyScript, MalformedLines) {
  const std::vector<const char*> lines = {
      "e",               // no time
      "1.0",             // no key
      "1.0 e f",         // three words
      "1.0 e x3",        // repeat without interval
      "1.0 e x3 0.1 9",  // five words
      "soon e",          // time not a number
      "-1 e",            // before start-up
      "+1 e",            // not a plain number
      "1.0s e",          // trailing junk
      "inf e",           // not finite
      "nan e",
      "1.0 Up",    // names are lower case
      "1.0 ctrl",  // unknown name
      "1.0 ee",
      "1.0 \x7f",      // not printable
      "1.0 \xe9",      // not ASCII
      "1.0 e 3 0.1",   // count without x
      "1.0 e x0 0.1",  // no presses
      "1.0 e x-2 0.1",
      "1.0 e xx 0.1",
      "1.0 e x2.5 0.1",
      "1.0 e x3 -0.1",  // presses going back in time
      "1.0 e x3 fast",
      "1.0 e x999999999 0.1",  // far more than a run can take
      "1.0 hold up",           // how long?
      "1.0 hold up -1",
      "1.0 hold up soon",
      "1.0 hold bogus 1",
      "1.0 hold up 1 2",
  };
  for (const char* line : lines) {
    std::vector<KeyEvent> out;
    const KeyLineResult r = parseKeyLine(line, out);
    EXPECT_FALSE(r.ok) << '"' << line << '"';
    EXPECT_FALSE(r.error.empty()) << line;
    EXPECT_TRUE(out.empty()) << line;
  }
}

TEST(KeyScript, FileNamesItsFirstMalformedLine) {
  std::istringstream good("# menu\n1.0 n\n\n2.0 up x2 0.5\n");
  const KeyScript ok = parseKeyScript(good);
  EXPECT_EQ(ok.badLine, 0);
  ASSERT_EQ(ok.keys.size(), 3U);
  EXPECT_DOUBLE_EQ(ok.keys[2].time, 2.5);

  std::istringstream bad("1.0 n\n\n2.0 up x3\n3.0 bogus\n");
  const KeyScript r = parseKeyScript(bad);
  EXPECT_EQ(r.badLine, 3);
  EXPECT_EQ(r.badText, "2.0 up x3");
  EXPECT_FALSE(r.error.empty());
}

// A megabyte of digits and no line end, handed out a byte at a time so that what the reader
// takes is counted exactly: a device such as /dev/zero never ends at all.
class EndlessLine final : public std::streambuf {
 public:
  std::size_t taken = 0;

 protected:
  int_type underflow() override {
    if (taken == kBytes) return traits_type::eof();
    ++taken;
    setg(&digit_, &digit_, &digit_ + 1);
    return traits_type::to_int_type(digit_);
  }

 private:
  static constexpr std::size_t kBytes = std::size_t{1} << 20U;
  char digit_ = '9';
};

TEST(KeyScript, AnOverLongLineIsRefusedWithoutReadingOn) {
  EndlessLine source;
  std::istream in(&source);
  const KeyScript r = parseKeyScript(in);
  EXPECT_EQ(r.badLine, 1);
  EXPECT_EQ(r.badText, std::string(kMaxScriptLineLength, '9'));
  EXPECT_EQ(r.error, "longer than " + std::to_string(kMaxScriptLineLength) + " characters");
  EXPECT_LE(source.taken, kMaxScriptLineLength + 1);

  // A line just as long as may be is read as any other.
  std::istringstream longest(std::string(kMaxScriptLineLength - 3, ' ') + "1 e\n2 n");
  const KeyScript ok = parseKeyScript(longest);
  EXPECT_EQ(ok.badLine, 0) << ok.error;
  EXPECT_EQ(ok.keys.size(), 2U);
}

TEST(KeyNames, TraceNamesReadBackAsTheSameKey) {
  // Every key a script can name is traced under that name, so traced keys paste into a script.
  std::vector<std::string> names = {"up",  "down",  "left",      "right",
                                    "esc", "enter", "backspace", "space"};
  for (char c = '!'; c <= '~'; ++c) names.emplace_back(1, c);
  for (const auto& name : names) {
    const auto key = keyFromName(name);
    ASSERT_TRUE(key.has_value()) << name;
    EXPECT_EQ(keyName(keyString(*key)), name);
  }
  EXPECT_EQ(keyName(kKeyUp), "up");
  EXPECT_EQ(keyName(kKeyEsc), "esc");
  EXPECT_EQ(keyName(""), "");
}

TEST(TraceFormat, NumbersRoundTripAFloat) {
  struct Case {
    double v;
    const char* text;
  };
  const std::vector<Case> cases = {
      {0.0, "0"},
      {10.0, "10"},
      {-3.0, "-3"},
      {10000.0, "10000"},
      {0.5, "0.5"},
      {static_cast<double>(0.1F), "0.100000001"},
      {1.0 / 60.0, "0.0166666667"},
      {static_cast<double>(9999.123F), "9999.12305"},
      {1e10, "1e+10"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatTraceNumber(c.v), c.text) << c.v;

  // Nine significant digits bring every float back exactly.
  for (float f : {0.1F, 1.0F / 3.0F, 123.456F, -7.0e-5F, 3.4e38F, 1.17549435e-38F, 0.99999994F}) {
    const float back = std::stof(formatTraceNumber(f));
    EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0) << formatTraceNumber(f);
  }
}

TEST(TraceFormat, EventLinesKeepTheirFieldOrder) {
  const nlohmann::ordered_json ev{{"t", 1.0 / 3.0}, {"ev", "tone"}, {"freq", 600.0F},
                                  {"ticks", 0.3F},  {"n", 7},       {"key", "\""}};
  EXPECT_EQ(traceLine(ev),
            "{\"t\":0.333333333,\"ev\":\"tone\",\"freq\":600,\"ticks\":0.300000012,\"n\":7,"
            "\"key\":\"\\\"\"}\n");

  RaceState race;
  race.opponentX = {99.0F, 1.0F, 2.0F, 3.5F};  // element 0 is not an opponent
  race.speed = 10.0F;
  const std::string s = traceLine(raceStateJson(race));
  EXPECT_NE(s.find("\"opponentX\":[1,2,3.5]"), std::string::npos) << s;
  const char* fields[] = {
      "steering",  "body",          "acceleration", "position",     "distanceLeft", "speed",
      "playerX",   "playerY",       "bushLeftY",    "bushRightY",   "opponentX",    "finishY",
      "opponentY", "opponentSpeed", "obstacleX",    "obstacleKind", "obstacleY"};
  std::size_t at = 0;
  for (const char* f : fields) {
    const std::size_t next = s.find("\"" + std::string(f) + "\":", at);
    ASSERT_NE(next, std::string::npos) << f << " missing or out of order in " << s;
    at = next;
  }
}

TEST(TraceFormat, Crc32IsTheUsualOne) {
  const char* check = "123456789";
  EXPECT_EQ(crcHex(crc32(reinterpret_cast<const std::uint8_t*>(check), 9)), "cbf43926");
  Page page{};
  EXPECT_EQ(crcHex(crc32(page.data(), 0)), "00000000");
  EXPECT_EQ(crcHex(crc32(page.data(), page.size())), "7dc291ab");
  for (std::size_t i = 0; i < page.size(); ++i)
    page[i] = static_cast<std::uint8_t>((i * 7 + i / 320) % 16);
  EXPECT_EQ(crcHex(crc32(page.data(), page.size())), "4966aaf3");
}

TEST(TraceFormat, TheFastCrcIsTheTablesCrcAtEveryLengthAndAlignment) {
  std::vector<std::uint8_t> bytes(70000);
  std::uint32_t x = 12345;
  for (auto& b : bytes) {
    x = x * 1103515245U + 12345U;
    b = static_cast<std::uint8_t>(x >> 24U);
  }
  for (std::size_t offset : {0U, 1U, 7U, 15U}) {
    for (std::size_t n = 0; n < 600; ++n)
      ASSERT_EQ(crc32(bytes.data() + offset, n), crc32ByTables(0, bytes.data() + offset, n))
          << offset << " " << n;
    for (std::size_t n : {4095U, 4096U, 64000U, 69984U})
      ASSERT_EQ(crc32(bytes.data() + offset, n), crc32ByTables(0, bytes.data() + offset, n)) << n;
  }
  // In pieces, as the recording's blocks are checked.
  const std::uint32_t whole = crc32(bytes.data(), 1000);
  EXPECT_EQ(crc32(crc32(bytes.data(), 333), bytes.data() + 333, 667), whole);
}

}  // namespace
}  // namespace gs

namespace gs {
namespace {

// The whole run's trace for a key script; in the background mode, written by the trace's thread.
std::string traceOf(const std::string& script, double until, bool background = false) {
  std::istringstream in(script);
  KeyScript keys = parseKeyScript(in);
  EXPECT_EQ(keys.badLine, 0) << keys.error;
  SimHost host(0.0, until);
  host.addKeyEvents(std::move(keys.keys));
  std::ostringstream trace;
  SimRecorder recorder(host, RecorderOptions{&trace, "", 1, background});
  Services dos(host, recorder);
  gameFlow(dos, recorder);
  recorder.flush();
  return trace.str();
}

TEST(KeyScript, HeldKeysPlayAsTheirPressesWrittenOut) {
  // Into a race, then Up held for 4 s and Right for 1.2 s while it still goes: the keyboard's
  // presses at 0, 0.5, then every 1/10.9 s.
  const std::string start = "8 n\n";
  const std::string held = start + "16 hold up 4\n17 hold right 1.2\n";
  std::string written = start;
  const auto writeOut = [&written](double down, double seconds, const char* key) {
    written += std::to_string(down) + " " + key + "\n";
    for (int k = 0;; ++k) {
      const double t = down + 0.5 + k / 10.9;
      if (t > down + seconds) break;
      char line[64];
      std::snprintf(line, sizeof line, "%.17g %s\n", t, key);
      written += line;
    }
  };
  writeOut(16, 1.0, "up");  // up until right takes over the repeat at 17
  writeOut(17, 1.2, "right");
  const std::string a = traceOf(held, 24);
  const std::string b = traceOf(written, 24);
  EXPECT_NE(a.find("\"key\":\"right\""), std::string::npos);
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace gs

namespace gs {
namespace {

TEST(TraceFormat, TheWriterWritesTheLinesTraceLineMakesOfItsEvents) {
  // The writer builds its lines by hand for speed; each must be the line the JSON library's
  // path makes of the same event. A session with every kind of event: keys with a quote and a
  // backslash, a typed number, a race with random draws, its end screen.
  const std::string trace =
      traceOf("1 \"\n1.5 \\\n2 s\n3 1\n3.1 .\n3.2 5\n3.3 enter\n6 n\n9.6 hold up 3\n14 esc\n", 20);
  std::istringstream lines(trace);
  std::string line;
  int count = 0;
  bool sawQuote = false;
  while (std::getline(lines, line)) {
    ++count;
    const auto parsed = nlohmann::ordered_json::parse(line);
    EXPECT_EQ(traceLine(parsed), line + "\n");
    if (parsed["ev"] == "key" && parsed["key"] == "\"") sawQuote = true;
  }
  EXPECT_GT(count, 200);
  EXPECT_TRUE(sawQuote);
  EXPECT_NE(trace.find("\"ev\":\"frame\""), std::string::npos);
  EXPECT_NE(trace.find("\"rnd\":[0."), std::string::npos);
}

TEST(TraceFormat, TheBackgroundWriterWritesTheSameTrace) {
  // Minutes of races: many batches of lines and pages handed to the thread, and new screens that
  // flush it between them.
  std::string script = "6 n\n9.6 hold up 40\n";
  for (int t = 50; t < 170; t += 2) script += std::to_string(t) + " r\n";
  const std::string plain = traceOf(script, 170);
  EXPECT_GT(std::count(plain.begin(), plain.end(), '\n'), 10000);
  EXPECT_EQ(traceOf(script, 170, true), plain);
}

TEST(TraceFormat, APagesCrcIsTheUsualOne) {
  Page page{};
  for (std::size_t i = 0; i < page.size(); ++i)
    page[i] = static_cast<std::uint8_t>((i * 7 + i / 320) % 16);
  EXPECT_EQ(pageCrc(page), crc32(page.data(), page.size()));
  EXPECT_EQ(crcHex(pageCrc(page)), "4966aaf3");
  EXPECT_EQ(crcHex(0x0000ABCDU), "0000abcd");
}

}  // namespace
}  // namespace gs

namespace gs {
namespace {

std::string generalPrinter(double v) {
  std::array<char, 64> buf{};
  const auto [end, ec] =
      std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general, 9);
  return std::string(buf.data(), end);
}

TEST(TraceFormat, FloatsPrintAsTheGeneralPrinterPrintsThem) {
  // The trace prints floats by a fast path of its own; it must give the general printer's very
  // characters: every power of ten and the floats on either side, values that round up to the
  // next power, whole numbers, and random floats of every size and sign.
  std::vector<float> values = {0.0F,         -0.0F,          1.0F,  0.5F,       0.1F,
                               245.0F,       -22.0F,         12.9F, 999999.94F, 99999999.0F,
                               999999936.0F, 9.99999975e-5F, 1e-4F};
  for (int p = -6; p <= 10; ++p) {
    const auto f = static_cast<float>(std::pow(10.0, p));
    for (float x = f, i = 0; i < 4; ++i, x = std::nextafter(x, 0.0F)) values.push_back(x);
    for (float x = f, i = 0; i < 4; ++i, x = std::nextafter(x, 1e30F)) values.push_back(x);
  }
  std::mt19937 rng(7);
  for (int i = 0; i < 300000; ++i) {
    const std::uint32_t bits = rng();
    float f = 0.0F;
    std::memcpy(&f, &bits, sizeof f);
    if (std::isfinite(f)) values.push_back(f);
    // And more where the race's values live: fractions and numbers up to a few thousand.
    values.push_back(static_cast<float>(rng() >> 8U) * 0x1p-24F);
    values.push_back(static_cast<float>(static_cast<int>(rng() % 2000000) - 1000000) / 256.0F);
  }
  int wrong = 0;
  for (const float f : values) {
    const double v = f;
    if (formatTraceNumber(v) != generalPrinter(v) && ++wrong <= 10)
      ADD_FAILURE() << generalPrinter(v) << " printed as " << formatTraceNumber(v);
  }
  EXPECT_EQ(wrong, 0);
  // Doubles that are no float go the general way.
  for (const double v : {1.0 / 3.0, 19.6219782, 1e300, -5e-300, 123456789012.0})
    EXPECT_EQ(formatTraceNumber(v), generalPrinter(v)) << v;
}

}  // namespace
}  // namespace gs

// A picture that does not all reach the disk is a failure, and a picture is only ever a new file.
TEST(Pictures, AFullDiskOrAFileThereFailsThePicture) {
  const gs::RgbImage image = gs::pageToImage(gs::Page{}, gs::Palette{});
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  EXPECT_FALSE(gs::writePng(full, image));
  std::fclose(full);
  std::string error;
  EXPECT_FALSE(gs::writeNewPng("/dev/null", image, error));
  EXPECT_EQ(error, std::strerror(EEXIST));
}

// The signal thread's removeAll takes every temporary output away, and none is made after it:
// the program is ending, and a file made then would outlive it.
TEST(PartialFiles, RemoveAllTakesEveryTemporaryFileAndNoneIsMadeAfter) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(::testing::TempDir()) / "partial-files";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const auto temporaries = [&folder] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder))
      n += e.path().extension() == ".partial" ? 1 : 0;
    return n;
  };
  gs::PartialFiles partial;
  gs::StagedFile first(&partial);
  gs::StagedFile second(&partial);
  std::string error;
  ASSERT_TRUE(first.begin((folder / "a.jsonl").string(), error)) << error;
  ASSERT_TRUE(second.begin((folder / "b.gif").string(), error)) << error;
  EXPECT_EQ(temporaries(), 2);
  partial.removeAll();
  EXPECT_EQ(temporaries(), 0);
  gs::StagedFile late(&partial);
  EXPECT_FALSE(late.begin((folder / "c.rec").string(), error));
  EXPECT_EQ(error, std::strerror(EINTR));
  EXPECT_TRUE(fs::is_empty(folder));
  fs::remove_all(folder);
}
