#pragma once
// Key scripts for the simulator, a line each: "TIME KEY" (one tap), "TIME KEY xN DT" (N taps DT
// seconds apart) or "TIME hold KEY SECONDS" (the key held down for SECONDS, repeating as the
// keyboard repeats it); '#' lines and blank lines ignored. Key names are shared with the trace,
// so a trace's keys can be pasted back into a script.

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/sim/sim_host.h"
#include "platform/host.h"
#include "programs/shared/file_names.h"
#include "session/key_names.h"

namespace gs {

struct KeyLineResult {
  bool ok = true;
  std::string error;  // why the line is malformed
};

// The number a held key of a script goes by in its key events.
std::uint32_t scriptKeyNumber(KeyPress key);

// A script is typed by hand: more events than a whole simulated run could take are a typo.
inline constexpr std::size_t kMaxScriptEvents = 1'000'000;
inline constexpr std::size_t kMaxScriptLineLength = 4096;

// Appends the key events of one script line to out (none for a comment or a blank line); a line
// that would bring out past maxEvents is malformed.
KeyLineResult parseKeyLine(std::string_view line, std::vector<KeyEvent>& out,
                           std::size_t maxEvents = kMaxScriptEvents);

struct KeyScript {
  std::vector<KeyEvent> keys;  // in the order written; the host sorts them by time
  int badLine = 0;             // 1-based number of the first malformed line, 0 when all are good
  std::string badText;         // its first kMaxScriptLineLength characters
  std::string error;
};

KeyScript parseKeyScript(std::istream& in, std::size_t maxEvents = kMaxScriptEvents);

}  // namespace gs
