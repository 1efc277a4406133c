#pragma once
// The game's command line: how the host shows, sounds and records the game. None of it changes
// a rule, a picture, a tone or the game's timing; with no options the game plays as it always
// has. No SDL here, so the manual page is made from this very table without a window.
//
// A new option is one more field below and one more add_option in addGameOptions; --help and
// the manual page pick it up by themselves.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "programs/shared/command_line.h"

namespace gs {

struct GameOptions {
  bool fullscreen = false;
  // The window is this many times 320x240; 0 picks the largest that fits the screen comfortably.
  int scale = 0;
  bool mute = false;
  // Loudness of the speaker, 100 the full (and usual) level.
  int volumePercent = 100;
  std::string tracePath;
  // How a held key repeats (platform/keyboard.h): the PC's own rate unless told otherwise.
  std::string keyRepeat = "pc";
  // The session written as it is played, or a session played back.
  std::string recordPath;
  std::string replayPath;
  // Losing the focus pauses the game as the Pause key does.
  bool pauseUnfocused = false;
  // The player's own keys, each "FROM=TO" (hostkit/key_map.h).
  std::vector<std::string> keyMaps;
  // Where F12 saves its pictures; empty for the desktop's pictures folder.
  std::string pictureDir;
  // How the picture is scaled and shaped (hostkit/view_layout.h).
  std::string scaling = "sharp";
  std::string aspect = "4:3";
  // The settings file of --config, and --no-config (programs/gravelsprint/game_settings.h).
  std::string settingsPath;
  bool noSettings = false;
};

// Options that set one thing between them, the one given last winning on the command line.
// One of them given there sets that thing whatever the settings file says through the others.
inline constexpr std::array<std::array<std::string_view, 2>, 2> kOptionsOfOneSetting = {{
    {"--window", "--fullscreen"},
    {"--mute", "--volume"},
}};

// The text of --help and of gravelsprint(6).
const cli::Manual& gameManual();

// Puts every option of the game in app, writing into options.
void addGameOptions(CLI::App& app, GameOptions& options);

}  // namespace gs
