#pragma once
// Key scripts for the simulator: one press per line, "TIME KEY" or "TIME KEY xN DT" (N presses
// DT seconds apart, as a held key repeats), '#' lines and blank lines ignored. Key names are
// shared with the trace, so a trace's keys can be pasted back into a script.

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/sim/sim_host.h"

namespace gs {

// A single printable character (case as typed), or one of up down left right esc enter
// backspace space.
std::optional<KeyPress> keyFromName(std::string_view name);

// The name of a key as pollKey returned it ("n", "N", "up", "esc", ...).
std::string keyName(const std::string& polled);

struct KeyLineResult {
  bool ok = true;
  std::string error;  // why the line is malformed
};

// Appends the presses of one script line to out (none for a comment or a blank line).
KeyLineResult parseKeyLine(std::string_view line, std::vector<ScriptedKey>& out);

struct KeyScript {
  std::vector<ScriptedKey> keys;
  int badLine = 0;  // 1-based number of the first malformed line, 0 when all are good
  std::string badText;
  std::string error;
};

KeyScript parseKeyScript(std::istream& in);

}  // namespace gs
