#include "tools/trace/trace.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "tools/trace/key_names.h"

namespace gs {

namespace {

using Json = nlohmann::ordered_json;

void appendValue(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : v.items()) {
        if (!first) out += ',';
        first = false;
        out += Json(key).dump();
        out += ':';
        appendValue(out, item);
      }
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ',';
        first = false;
        appendValue(out, item);
      }
      out += ']';
      break;
    }
    case Json::value_t::number_float:
      out += formatTraceNumber(v.get<double>());
      break;
    default:
      // Strings, integers, booleans and null as the library writes them; bytes that are not
      // UTF-8 cannot reach here from a key name, but must not stop a trace either.
      out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
      break;
  }
}

Json floats(const std::array<float, 4>& byOpponent) {
  // The opponents are numbered 1 to 3; element 0 is unused.
  return Json::array({byOpponent[1], byOpponent[2], byOpponent[3]});
}

}  // namespace

std::string crcHex(std::uint32_t crc) {
  std::array<char, 9> buf{};
  std::snprintf(buf.data(), buf.size(), "%08x", crc);
  return std::string(buf.data(), 8);
}

std::string formatTraceNumber(double v) {
  if (!std::isfinite(v)) return "null";
  std::array<char, 32> buf{};
  const auto [end, ec] =
      std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general, 9);
  if (ec != std::errc{}) return "null";
  return std::string(buf.data(), end);
}

std::string traceLine(const Json& event) {
  std::string line;
  line.reserve(256);
  appendValue(line, event);
  line += '\n';
  return line;
}

Json raceStateJson(const RaceState& r) {
  Json s = Json::object();
  s["steering"] = r.steering;
  s["body"] = r.body;
  s["acceleration"] = r.acceleration;
  s["position"] = r.position;
  s["distanceLeft"] = r.distanceLeft;
  s["speed"] = r.speed;
  s["playerX"] = r.playerX;
  s["playerY"] = r.playerY;
  s["bushLeftY"] = r.bushLeftY;
  s["bushRightY"] = r.bushRightY;
  s["opponentX"] = floats(r.opponentX);
  s["finishY"] = r.finishY;
  s["opponentY"] = floats(r.opponentY);
  s["opponentSpeed"] = floats(r.opponentSpeed);
  s["obstacleX"] = r.obstacleX;
  s["obstacleKind"] = r.obstacleKind;
  s["obstacleY"] = r.obstacleY;
  return s;
}

TraceWriter::TraceWriter(std::ostream* trace) : trace_(trace) {}

void TraceWriter::write(const Json& event) {
  *trace_ << traceLine(event);
}

Json TraceWriter::takeRnd() {
  Json list = Json::array();
  for (const float v : rnd_) list.push_back(v);
  rnd_.clear();
  return list;
}

void TraceWriter::keyPolled(const std::string& key, double t) {
  if (trace_ == nullptr) return;
  write(Json{{"t", t}, {"ev", "key"}, {"key", keyName(key)}});
}

void TraceWriter::toneStarted(float freqHz, float ticks, double t) {
  if (trace_ == nullptr) return;
  write(Json{{"t", t}, {"ev", "tone"}, {"freq", freqHz}, {"ticks", ticks}});
}

void TraceWriter::pageCopied(int n, const Page& visible, int bg, double t) {
  if (trace_ == nullptr) return;
  write(Json{{"t", t},
             {"ev", "copy"},
             {"n", n},
             {"crc", crcHex(crc32(visible.data(), visible.size()))},
             {"bg", bg}});
}

void TraceWriter::rndDrawn(float v) {
  if (trace_ != nullptr) rnd_.push_back(v);
}

void TraceWriter::screenBegins(Screen s, double t) {
  if (trace_ == nullptr) return;
  // The race event lists what the first startLeg drew, and the race set-up draws nothing
  // before it.
  if (s == Screen::RaceStart) rnd_.clear();
  write(Json{{"t", t}, {"ev", "screen"}, {"name", screenName(s)}});
  // Out on disk at each new screen, a few times a run: someone watching the file (a test, a
  // player's bug report after the window died) sees how far the game got.
  trace_->flush();
}

void TraceWriter::raceBegins(const RaceState& race, double t) {
  if (trace_ == nullptr) return;
  write(Json{{"t", t}, {"ev", "race"}, {"state", raceStateJson(race)}, {"rnd", takeRnd()}});
}

void TraceWriter::frameEnds(int frame, const std::string* key, FrameEnd end, const RaceState& race,
                            double t) {
  if (trace_ == nullptr) return;
  write(Json{{"t", t},
             {"ev", "frame"},
             {"n", frame},
             {"key", key == nullptr ? std::string("absent") : keyName(*key)},
             {"end", frameEndName(end)},
             {"state", raceStateJson(race)},
             {"rnd", takeRnd()}});
}

}  // namespace gs
