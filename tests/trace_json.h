#pragma once
// The trace's lines as a JSON library writes them, for the tests: the writer builds its lines
// by hand for speed, and these say what each line must be.

#include <nlohmann/json.hpp>
#include <string>

#include "race/race_state.h"

namespace gs {

// One value on one line, numbers as the trace prints them, keys in the order they were added.
std::string traceLine(const nlohmann::ordered_json& event);

nlohmann::ordered_json raceStateJson(const RaceState& race);

}  // namespace gs
