/*
 * Declares the game's command line and its manual text. addGameOptions ties the options to fields
 * of GameOptions, which the parse fills in. Checks on a single value sit on the option, exclusions
 * are left to CLI11, and one callback after the parse deals with --mute and --volume together.
 * --window and --fullscreen stand apart, since they act the moment they are read. The caller owns
 * both app and options, and options must outlive the parse.
 */
#include "programs/gravelsprint/game_options.h"

#include <filesystem>
#include <limits>

#include "hostkit/view_layout.h"

namespace gs {

const cli::Manual& gameManual() {
  // Built once, on the first call, and shared by later callers. The lists go by position, so a
  // section without paragraphs or without terms still passes an empty list in that place: Settings
  // has only paragraphs, Exit status only terms. The keys, defaults and exit codes are told in
  // words, so a change to an option below or to the game's keys has to be carried into this text
  // by hand.
  static const cli::Manual manual{
      "gravelsprint",
      "6",
      "top-down gravel road racing in the style of a DOS PC",
      "[OPTION]...",
      {
          "A single-player racing game as a DOS PC of the 1980s would have played it: a "
          "320x200 picture in the 16 EGA colours, the PC speaker's square-wave tones and the "
          "keyboard. Pick one of three cars in the Garage and a difficulty in Setup, then race "
          "10,000 metres down a yellow gravel road against three computer cars, past stones, "
          "pools, bushes and fallen trunks.",
          "With no options the game opens in a window as large as the screen comfortably "
          "takes, with sound. The options only choose how the game is shown, heard and "
          "recorded; none of them changes a rule, a picture, a tone or the pace of the game.",
      },
      {
          cli::ManualSection{
              "Keys",
              {"Only lower-case letters act on the menus. In Setup and the Garage what you type "
               "shows once Enter is pressed. The settings last until the game ends."},
              {
                  {"title", "a key cuts the pause it comes in short; the main menu then takes it"},
                  {"main menu", "n new race, s Setup (difficulty), g Garage (car), e exit"},
                  {"Setup",
                   "type the difficulty (0 to 6; 7 and 8 are taken too), Backspace edits, "
                   "Enter accepts"},
                  {"Garage", "type 1 HAMMER, 2 SPEEDSTER or 3 CHAMPION, Enter accepts"},
                  {"race",
                   "Up faster, Down slower and then backwards, Left and Right steer, z and x "
                   "steer hard, Esc gives up"},
                  {"end screens", "r race again, m main menu, e exit"},
                  {"anywhere",
                   "F11 or Alt+Enter toggles full screen; F12 saves the screen as a PNG, in "
                   "its 16 colours at 4:3, named by the date and time, and says where; Pause holds "
                   "the game (its clock, its "
                   "sound, its keys) until the next key, which only ends the pause; closing the "
                   "window, or Ctrl+C in the terminal, ends the game"},
                  {"game pad",
                   "D-pad or left stick the arrows, shoulder buttons z and x, Start or Back Esc, "
                   "A a new race (n) or race again (r), B main menu (m), Y exit (e), X pauses; "
                   "Setup and the Garage need the keyboard"},
              },
          },
          cli::ManualSection{
              "Settings",
              {"The options can be kept in a file, read at start-up: "
               "$XDG_CONFIG_HOME/gravelsprint/config, or ~/.config/gravelsprint/config when "
               "XDG_CONFIG_HOME is not set, or the file --config names. It holds the options' "
               "long names without the dashes, one a line, such as scaling = \"integer\", "
               "mute = true or map = [\"w=up\", \"s=down\"]; lines starting with # are "
               "comments; a flag said false, mute = false, is as good as not given. An option "
               "on the command line wins over the file, and so does a window or a loudness "
               "asked for there (--window or --fullscreen, --mute or --volume) over the other "
               "way the file says it. A file that cannot be read or holds a name or a value "
               "the game does not take is a bad command line: one line names the file and the "
               "problem, and the game ends with status 2."},
              {},
          },
          cli::ManualSection{
              "Recording and replaying",
              {"--record writes down everything the game receives from the machine as it "
               "plays: the clock, the keys, a closed window, the time of day it started at. "
               "The file is written as the game goes, so a session cut short by a crash keeps "
               "what was played; a full disk is told at once, the file keeps what was played "
               "until then (the game then exits with status 1) and the game goes on. A copy cut "
               "short replays up to its last whole half second. --replay shows such a session "
               "again in the window at its own "
               "pace, with its sound, exactly as it went; gravelsprint-sim --replay runs it far "
               "faster than real time and writes its trace, its pictures or an animated GIF. "
               "A trace written with --trace while recording is the trace of the replay."},
              {},
          },
          cli::ManualSection{
              "Exit status",
              {},
              {
                  {"0",
                   "the game ended normally: e on a menu, the window closed, Ctrl+C in its "
                   "terminal, a hang-up, SIGTERM or SIGQUIT (the recording is whole then)"},
                  {"1",
                   "the game could not start (no display to open a window on), or lost its "
                   "display while running"},
                  {"2",
                   "bad usage: an unknown option, a missing or malformed value, an extra "
                   "argument, a trace or recording file that cannot be written or that names "
                   "another file of the command line, or a file to replay that is not a whole "
                   "recording or whose session the game does not follow"},
              },
          },
      },
      {"gravelsprint-sim(6)"},
  };
  return manual;
}

void addGameOptions(CLI::App& app, GameOptions& options) {
  cli::addStandardFlags(app, gameManual());
  // The path is only stored here, with no check on it, unlike --record and --replay; the pointer
  // is kept so that --no-config can exclude it.
  auto* settings = app.add_option("--config", options.settingsPath,
                                  "read the settings from FILE instead of "
                                  "$XDG_CONFIG_HOME/gravelsprint/config (else "
                                  "~/.config/gravelsprint/config), where they are looked for "
                                  "by default; the command line wins over the file")
                       ->type_name("FILE");
  // Naming a settings file and refusing to read any contradict each other, so giving both is an
  // error. Not configurable, because a settings file that says no-config would already have been
  // read.
  app.add_flag("--no-config", options.noSettings, "read no settings file")
      ->excludes(settings)
      ->configurable(false);
  // The one given last counts, as for every other option, so that an alias holding one can be
  // overridden by the other: each takes effect where it stands on the command line.
  app.add_flag_callback(
         "--window", [&options] { options.fullscreen = false; }, "start in a window (the default)")
      ->trigger_on_parse();
  // trigger_on_parse runs each callback as its flag is met; by default CLI11 runs them after
  // reading the line, when the order of the two flags would be lost. So --window --fullscreen
  // leaves fullscreen true, and --fullscreen --window leaves it false.
  app.add_flag_callback(
         "--fullscreen", [&options] { options.fullscreen = true; },
         "start full screen; F11 or Alt+Enter still toggles")
      ->trigger_on_parse();
  // A transform may rewrite the text before CLI11 converts it, which a check may not. The lowest
  // value is 1 and the upper bound is just the largest int; a size beyond the screen is not
  // refused here.
  app.add_option("--scale", options.scale,
                 "start in a window N times 320x240, the picture's shape kept; a window larger "
                 "than the screen is made as large as fits")
      ->type_name("N")
      ->transform(cli::wholeNumber(1, std::numeric_limits<int>::max()));
  app.add_option("--scaling", options.scaling,
                 "how the picture is enlarged: sharp (even rows and columns, the edges a little "
                 "soft; the default), integer (whole multiples of 320x240 only, black around) or "
                 "smooth (filtered)")
      ->type_name("HOW")
      ->check(CLI::Validator(
          [](const std::string& value) -> std::string {
            // A CLI11 validator returns the message of the error when it refuses a value. Asking
            // parseScaling itself means that a new word for it is accepted here at once, though
            // the help and this message still have to name it.
            return parseScaling(value) ? "" : "'" + value + "' is not sharp, integer or smooth";
          },
          ""));
  app.add_option("--aspect", options.aspect,
                 "the picture's shape: 4:3 (the monitor's, the default) or square (the pixels "
                 "square, 320x200 and its multiples)")
      ->type_name("SHAPE")
      ->check(CLI::Validator(
          [](const std::string& value) -> std::string {
            // The same arrangement with parseAspect: 4:3 and square have to be words it knows,
            // since they are what the message offers.
            return parseAspect(value) ? "" : "'" + value + "' is not 4:3 or square";
          },
          ""));
  app.add_flag("--mute", options.mute, "no sound; the game keeps the same pace");
  // Kept for the callback below, which asks whether --volume was given at all: a typed 100 looks
  // the same as the default in volumePercent.
  auto* volume =
      app.add_option("--volume", options.volumePercent,
                     "the speaker's loudness, 0 (silent) to 100 (the usual level, the default)")
          ->type_name("0..100")
          ->transform(cli::wholeNumber(0, 100));
  // Not CLI11's own excludes: that counts "--mute=false" (or "mute = false" in the settings
  // file) as a mute, and a flag said false asks for the sound, not against it.
  app.callback([&options, volume] {
    // --mute --volume 50 is refused, and so is --mute --volume 0; --mute=false --volume 50 passes.
    // An app holds one such callback, and setting another would replace it, so any further rule
    // about two options belongs in here.
    if (options.mute && volume->count() > 0) throw CLI::ExcludesError("--mute", "--volume");
  });
  // This pointer and keyMap below are kept for the exclusions of --replay at the end.
  auto* keyRepeat = cli::addKeyRepeatOption(app, options.keyRepeat);
  app.add_flag("--pause-unfocused", options.pauseUnfocused,
               "pause the game when the window loses the focus, as the Pause key does; the next "
               "key goes on");
  cli::addTraceOption(app, options.tracePath);
  auto* keyMap = cli::addKeyMapOption(app, options.keyMaps);
  app.add_option("--screenshot-dir", options.pictureDir,
                 "F12 saves the screen as a PNG in DIR (by default the desktop's pictures "
                 "folder, xdg-user-dir PICTURES, else the current folder)")
      ->type_name("DIR")
      ->check(CLI::Validator(
          [](const std::string& value) -> std::string {
            // The folder has to exist already, as it is not made here; a link to a folder passes
            // because is_directory follows links.
            return std::filesystem::is_directory(value) ? "" : "'" + value + "' is not a folder";
          },
          ""));
  auto* record = app.add_option("--record", options.recordPath,
                                "write the session to FILE as it is played, to replay it later")
                     ->type_name("FILE")
                     ->check(cli::outputFile());
  // CLI11 applies an exclusion both ways, so it makes no difference which of the two stands first
  // on the command line. --record is shut out here, whereas the simulator's options let a replay
  // be recorded again. --trace stays open to a replay, as do the options for the window, the
  // picture and the sound.
  app.add_option("--replay", options.replayPath,
                 "show the session recorded in FILE at its own pace, with its sound, to study: "
                 "Space pauses, . steps, Left and Right jump 5 s, [ and ] halve and double the "
                 "speed; Esc or closing the window ends it")
      ->type_name("FILE")
      ->check(cli::inputFile())
      ->excludes(record)
      // A recording brings the key repeat it was played with, and the keys the game got.
      ->excludes(keyRepeat)
      ->excludes(keyMap);
}

}  // namespace gs
