#pragma once
// Settings that last: a file of the same names as the command line (CLI11's own config files,
// `scaling = "integer"`, `map = ["w=up", "s=down"]`, `mute = true`), read at start-up from
// $XDG_CONFIG_HOME/gravelsprint/config, else ~/.config/gravelsprint/config, or the file of
// --config; --no-config reads none. The command line wins over the file. A file that cannot be
// read or holds what the game does not take is one line and status 2, as a bad command line.
// These are the host's settings: the game itself still reads nothing.

#include <optional>
#include <ostream>
#include <string>

#include "programs/gravelsprint/game_options.h"

namespace gs {

// Where the settings file is looked for by default, from the two variables (null when not
// set); empty when neither is set.
std::string defaultSettingsPath(const char* xdgConfigHome, const char* home);

// The command line, then the settings file under it, into options. Returns nothing when the
// game is to go on, or the status to exit with after the help or the version on out, or one
// line on err.
std::optional<int> parseGameCommandLine(GameOptions& options, int argc, const char* const* argv,
                                        const std::string& defaultSettings, std::ostream& out,
                                        std::ostream& err);

}  // namespace gs
