// The game's command line as it reaches the host: what each good command line sets, and how
// large the window opens on screens of several sizes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "hosts/sdl/window_size.h"
#include "programs/gravelsprint/game_options.h"
#include "programs/gravelsprint/game_settings.h"
#include "tests/command_line_rig.h"

namespace gs {
namespace {

using Parsed = ParsedCommandLine<GameOptions>;

// Parses a command line with no settings file involved. The arguments come without the program's
// name, which is passed separately. An empty status in the result means the game may start; a
// value is the exit status to end with.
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
  // Each row lists the whole outcome, so an option that disturbs another one's value is caught
  // too. A scale of 0 stands for none asked for, and volume is 100 unless set.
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
      // A flag said false is not given: it refuses nothing.
      {{"--mute=false", "--volume", "50"}, false, 0, false, 50, ""},
      {{"--volume", "50", "--mute=false"}, false, 0, false, 50, ""},
      {{"--mute", "--mute=false"}, false, 0, false, 100, ""},
  };
  for (const Case& c : cases) {
    const Parsed p = parseGame(c.args);
    // The command line is joined into one string so that a failed check names the case it belongs
    // to.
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
  // Help ends the program with status 0, so here the status must hold a value, unlike for the
  // command lines above that start the game.
  ASSERT_EQ(p.status, 0);
  // The two blanks put before each name match its indented entry in the list, so a mention after a
  // single blank in running text does not count.
  for (const char* option : {"-h, --help", "--version", "--window", "--fullscreen", "--scale N",
                             "--mute", "--volume 0..100", "--trace FILE"})
    EXPECT_NE(p.out.find(std::string("  ") + option), std::string::npos) << option;
  for (const char* text :
       {"Keys:", "main menu", "Garage", "end screens", "Exit status:", "  2  bad usage"})
    EXPECT_NE(p.out.find(text), std::string::npos) << text;
  std::istringstream lines(p.out);
  // At most 79 characters a line, so that the help does not wrap on a terminal 80 columns wide.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79U) << line;
}

// --- the settings file ------------------------------------------------------------------------

class SettingsFile : public testing::Test {
 protected:
  // The process number and the test's name make the directory the test's own, so tests running at
  // the same time in separate processes do not write over each other's files.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("gs-settings-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Puts a file into the test's directory and returns its full path. A second call with the same
  // name replaces the text, which the loops over cases rely on.
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before the path is handed to the parser.
    std::ofstream(path) << text;
    return path;
  }

  // What one command line came to. As with parseGame, an empty status means the game may start.
  struct Run {
    std::optional<int> status;
    GameOptions options;
    std::string err;
  };
  // Parses a command line together with a settings file, where defaultPath is the place to look
  // when no option says otherwise. The arguments are taken by value, so adding the program's name
  // leaves the caller's table alone. Only pointers are held: a path passed through c_str() must
  // belong to a string that outlives the call.
  Run run(std::vector<const char*> args, const std::string& defaultPath) {
    args.insert(args.begin(), "gravelsprint");
    Run r;
    std::ostringstream out;
    std::ostringstream err;
    r.status = parseGameCommandLine(r.options, static_cast<int>(args.size()), args.data(),
                                    defaultPath, out, err);
    r.err = err.str();
    return r;
  }

  std::filesystem::path dir_;
};

// Three layers set each value: the built-in default, the file over it, and the command line over
// both. In the second case volume 70 and smooth scaling come from the command line, while the maps
// and pause-unfocused still come from the file.
TEST_F(SettingsFile, TheFilesValuesUnderTheCommandLine) {
  const std::string settings = write("config",
                                     "# the player's own\n"
                                     "scaling = \"integer\"\n"
                                     "volume = 40\n"
                                     "map = [\"w=up\", \"s=down\"]\n"
                                     "pause-unfocused = true\n");
  struct Case {
    const char* what;
    std::vector<const char*> args;
    std::string defaultPath;
    std::string scaling;
    int volume;
    std::vector<std::string> maps;
    bool pauseUnfocused;
  };
  // Nothing is ever written at this path. A missing file at the default place is passed over, and
  // the built-in values stand.
  const std::string none = (dir_ / "none").string();
  const std::vector<std::string> wasd = {"w=up", "s=down"};
  // A list follows the same rule as a single value: --map x=z replaces the file's two maps and is
  // not added to them.
  const std::vector<Case> cases = {
      {"the file where it is looked for", {}, settings, "integer", 40, wasd, true},
      {"the command line wins",
       {"--volume", "70", "--scaling", "smooth"},
       settings,
       "smooth",
       70,
       wasd,
       true},
      {"a map on the command line is the map",
       {"--map", "x=z"},
       settings,
       "integer",
       40,
       {"x=z"},
       true},
      {"--config names it", {"--config", settings.c_str()}, none, "integer", 40, wasd, true},
      {"--no-config reads none", {"--no-config"}, settings, "sharp", 100, {}, false},
      {"no file where it is looked for: none", {}, none, "sharp", 100, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Run r = run(c.args, c.defaultPath);
    EXPECT_FALSE(r.status.has_value()) << r.err;
    // These are checked even where the file is not read, which shows the defaults: sharp, 100, no
    // maps and no pause.
    EXPECT_EQ(r.options.scaling, c.scaling);
    EXPECT_EQ(r.options.volumePercent, c.volume);
    EXPECT_EQ(r.options.keyMaps, c.maps);
    EXPECT_EQ(r.options.pauseUnfocused, c.pauseUnfocused);
  }
  // A replay with the file's keys: the recording brings its own, and they do not clash.
  const Run replay = run({"--replay", "r.rec"}, settings);
  EXPECT_FALSE(replay.status.has_value()) << replay.err;
}

// A flag said false in the file is no flag, and where two options set one thing (--window and
// --fullscreen, --mute and --volume) or refuse each other, the one on the command line sets it
// whatever the file says through the other.
TEST_F(SettingsFile, FlagsSaidFalseAndOptionsThatSetOneThing) {
  struct Case {
    const char* file;
    std::vector<const char*> args;
    bool fullscreen;
    bool mute;
    int volume;
    bool pauseUnfocused;
  };
  // An option on the command line also drops what the file set through its partner. With volume =
  // 40 in the file, --mute leaves the volume at 100, not 40; with mute = true, --volume 70 plays
  // at 70 unmuted. But --mute=false is no claim on the volume, so the file's 40 stays, even beside
  // a mute = true that would be refused if the file stood alone.
  const std::vector<Case> cases = {
      {"mute = false\nvolume = 50\n", {}, false, false, 50, false},
      {"volume = 50\nmute = false\n", {}, false, false, 50, false},
      {"mute = false\n", {"--volume", "30"}, false, false, 30, false},
      {"volume = 40\n", {"--mute"}, false, true, 100, false},
      {"mute = true\n", {"--volume", "70"}, false, false, 70, false},
      {"mute = true\n", {"--mute=false"}, false, false, 100, false},
      {"volume = 40\n", {"--mute=false"}, false, false, 40, false},
      {"mute = true\nvolume = 40\n", {"--mute=false"}, false, false, 40, false},
      {"fullscreen = true\n", {"--window"}, false, false, 100, false},
      {"window = true\n", {"--fullscreen"}, true, false, 100, false},
      {"fullscreen = true\n", {"--fullscreen=false"}, false, false, 100, false},
      {"fullscreen = false\n", {}, false, false, 100, false},
      {"fullscreen = true\n", {}, true, false, 100, false},
      {"pause-unfocused = false\n", {}, false, false, 100, false},
      {"pause-unfocused = false\n", {"--pause-unfocused"}, false, false, 100, true},
      {"pause-unfocused = true\n", {"--pause-unfocused=false"}, false, false, 100, false},
  };
  for (const Case& c : cases) {
    std::string line = c.file;
    for (const char* a : c.args) line += std::string("  ") + a;
    SCOPED_TRACE(line);
    // The file is written anew for each case under the same name, so nothing carries over from the
    // case before.
    const Run r = run(c.args, write("config", c.file));
    EXPECT_FALSE(r.status.has_value()) << r.err;
    // After a refusal the options say nothing useful; the loop goes on so that the other cases are
    // still tried.
    if (r.status) continue;
    EXPECT_EQ(r.options.fullscreen, c.fullscreen);
    EXPECT_EQ(r.options.mute, c.mute);
    EXPECT_EQ(r.options.volumePercent, c.volume);
    EXPECT_EQ(r.options.pauseUnfocused, c.pauseUnfocused);
  }
  // A session to record, kept in the file, gives way to a replay asked for.
  const Run replay = run({"--replay", "r.rec"}, write("config", "record = \"last.rec\"\n"));
  ASSERT_FALSE(replay.status.has_value()) << replay.err;
  // The file's record path is emptied, not merely ignored, so code that looks only at recordPath
  // will not start a recording during the replay.
  EXPECT_EQ(replay.options.recordPath, "");
  EXPECT_EQ(replay.options.replayPath, "r.rec");
}

// A refused file gives the bad usage status and a single line naming the program, the file and the
// reason. The whole text is compared, so a second message or a missing line end fails too.
TEST_F(SettingsFile, ABadFileIsOneLineAndStatusTwo) {
  struct Case {
    std::string text;
    std::string line;  // after "gravelsprint: FILE: "
  };
  // A wrong value is reported under the option's command-line name, such as --scaling, but an
  // unknown key under the name the file used. The two mute and volume cases show that the order in
  // the file does not change the message, and that yes counts as true.
  const std::vector<Case> cases = {
      {"scaling = \"blurry\"\n", "--scaling: 'blurry' is not sharp, integer or smooth"},
      {"colour = 3\n", "'colour' is not a setting the game takes"},
      {"volume = \"loud\"\n", "--volume: 'loud' is not a whole number from 0 to 100"},
      {"map = [\"w=jump\"]\n",
       "--map: 'w=jump' is not FROM=TO with two key names (a character, or up down left right "
       "esc enter backspace space pause)"},
      {"mute = true\nvolume = 50\n", "--mute excludes --volume"},
      {"volume = 50\nmute = yes\n", "--mute excludes --volume"},
      {"no-config = true\n", "'no-config' belongs on the command line, not in a settings file"},
  };
  for (const Case& c : cases) {
    const std::string path = write("bad", c.text);
    const Run r = run({}, path);
    EXPECT_EQ(r.status, cli::kExitBadUsage) << c.text;
    EXPECT_EQ(r.err, "gravelsprint: " + path + ": " + c.line + " (see --help)\n");
  }
  // Not even beside the --config it refuses on the command line.
  const std::string noConfig = write("no-config", "no-config = false\n");
  // The key is refused for being in a file at all: its value here is false, which for other flags
  // would count as not given. The default path is empty, so the only file in play is the one
  // --config names.
  const Run both = run({"--config", noConfig.c_str()}, "");
  EXPECT_EQ(both.status, cli::kExitBadUsage);
  EXPECT_EQ(both.err, "gravelsprint: " + noConfig +
                          ": 'no-config' belongs on the command line, not in a settings file (see "
                          "--help)\n");
  // A file asked for by name must exist, unlike one at the default place, whose absence is no
  // error.
  const std::string missing = (dir_ / "missing").string();
  const Run r = run({"--config", missing.c_str()}, "");
  EXPECT_EQ(r.status, cli::kExitBadUsage);
  EXPECT_EQ(r.err, "gravelsprint: " + missing + ": cannot be read (see --help)\n");
  // The command line's own mistakes are named as such, before any file.
  const Run own = run({"--volume", "200"}, write("config", "colour = 3\n"));
  // Both the command line and the file are wrong here. The message has no file name in it, which
  // shows that the command line was judged first.
  EXPECT_EQ(own.err,
            "gravelsprint: --volume: '200' is not a whole number from 0 to 100 (see --help)\n");
}

// The first argument is a configuration directory and the second the home directory. The first is
// used only when it is an absolute path; null, empty or relative, it gives way to .config under
// the home directory. With neither there is no place to look, and the path is empty.
TEST(SettingsPath, WhereTheFileIsLookedFor) {
  EXPECT_EQ(defaultSettingsPath("/x/conf", "/home/p"), "/x/conf/gravelsprint/config");
  EXPECT_EQ(defaultSettingsPath(nullptr, "/home/p"), "/home/p/.config/gravelsprint/config");
  EXPECT_EQ(defaultSettingsPath("", "/home/p"), "/home/p/.config/gravelsprint/config");
  EXPECT_EQ(defaultSettingsPath("relative", "/home/p"), "/home/p/.config/gravelsprint/config");
  EXPECT_EQ(defaultSettingsPath(nullptr, nullptr), "");
}

// The scale is a whole multiple of a 320x240 picture. Asked for 0, the function picks the largest
// that leaves some room around the window; a scale asked for is kept as long as it fits at all.
TEST(WindowSize, LargestWholeMultipleThatFitsComfortably) {
  struct Case {
    int asked;
    int width;
    int height;
    int scale;
  };
  // On 3840x2100, 8 would be 1920 rows high and still fit, but too tightly, so 7 with its 1680
  // rows is chosen. The last row asks for the number that --scale gives for a value too large to
  // hold: on 3840x2160 the height allows 2160 / 240 = 9 and the width 12, so 9 it is.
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
