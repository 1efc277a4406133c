// The game's command line as it reaches the host: what each good command line sets, and how
// large the window opens on screens of several sizes.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "hosts/sdl/window_size.h"
#include "programs/gravelsprint/game_options.h"
#include "tests/command_line_rig.h"

namespace gs {
namespace {

using Parsed = ParsedCommandLine<GameOptions>;

Parsed parseGame(std::vector<const char*> args) {
  return parseCommandLine<GameOptions>("gravelsprint", addGameOptions, gameManual(),
                                       std::move(args));
}

TEST(GameOptions, GoodCommandLinesSetWhatTheySay) {
  struct Case {
    std::vector<const char*> args;
    bool fullscreen;
    int scale;
    bool mute;
    int volume;
    std::string trace;
  };
  const std::vector<Case> cases = {
      {{}, false, 0, false, 100, ""},
      {{"--window"}, false, 0, false, 100, ""},
      {{"--fullscreen"}, true, 0, false, 100, ""},
      {{"--scale", "3"}, false, 3, false, 100, ""},
      {{"--scale=2", "--fullscreen"}, true, 2, false, 100, ""},
      // The last of the two counts, so an alias holding one can be overridden by the other.
      {{"--fullscreen", "--window"}, false, 0, false, 100, ""},
      {{"--window", "--fullscreen"}, true, 0, false, 100, ""},
      {{"--fullscreen", "--window", "--fullscreen"}, true, 0, false, 100, ""},
      // Too large to hold is as large as can be; the host caps it to the screen.
      {{"--scale", "99999999999"}, false, 2147483647, false, 100, ""},
      {{"--mute"}, false, 0, true, 100, ""},
      {{"--volume", "0"}, false, 0, false, 0, ""},
      {{"--volume", "40", "--volume", "70"}, false, 0, false, 70, ""},
      {{"--trace", "a.jsonl"}, false, 0, false, 100, "a.jsonl"},
  };
  for (const Case& c : cases) {
    const Parsed p = parseGame(c.args);
    std::string line;
    for (const char* a : c.args) line += std::string(a) + " ";
    EXPECT_FALSE(p.status.has_value()) << line << p.err;
    EXPECT_EQ(p.options.fullscreen, c.fullscreen) << line;
    EXPECT_EQ(p.options.scale, c.scale) << line;
    EXPECT_EQ(p.options.mute, c.mute) << line;
    EXPECT_EQ(p.options.volumePercent, c.volume) << line;
    EXPECT_EQ(p.options.tracePath, c.trace) << line;
  }
}

TEST(GameOptions, HelpListsEveryOptionKeyAndExitStatus) {
  const Parsed p = parseGame({"--help"});
  ASSERT_EQ(p.status, 0);
  for (const char* option : {"-h, --help", "--version", "--window", "--fullscreen", "--scale N",
                             "--mute", "--volume 0..100", "--trace FILE"})
    EXPECT_NE(p.out.find(std::string("  ") + option), std::string::npos) << option;
  for (const char* text :
       {"Keys:", "main menu", "Garage", "end screens", "Exit status:", "  2  bad usage"})
    EXPECT_NE(p.out.find(text), std::string::npos) << text;
  std::istringstream lines(p.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79U) << line;
}

TEST(WindowSize, LargestWholeMultipleThatFitsComfortably) {
  struct Case {
    int asked;
    int width;
    int height;
    int scale;
  };
  const std::vector<Case> cases = {
      {0, 1280, 1024, 3},  // 1280x960 fits, but not with room to spare
      {0, 1920, 1050, 3},  // a full-HD screen less its panel
      {0, 2560, 1400, 5},
      {0, 3840, 2100, 7},  // a 4K screen: 2240x1680, not a quarter of its width
      {0, 640, 480, 1},
      {0, 200, 100, 1},  // never less than 320x240
      {2, 1280, 1024, 2},
      {9, 1280, 1024, 4},  // capped to what fits, with no room to spare
      {2147483647, 3840, 2160, 9},
  };
  for (const Case& c : cases)
    EXPECT_EQ(windowScale(c.asked, c.width, c.height), c.scale)
        << c.asked << " on " << c.width << "x" << c.height;
}

}  // namespace
}  // namespace gs
