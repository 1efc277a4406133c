#include "tests/trace_json.h"

#include <array>

#include "session/trace.h"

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

}  // namespace gs
