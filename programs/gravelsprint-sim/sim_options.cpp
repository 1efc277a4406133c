/*
 * Declares the simulator's command line and the manual text that goes with it. addSimOptions ties
 * each option to a field of SimOptions, so a parse fills the struct directly and a field whose
 * option is not given keeps its default. Checks on one value sit on the option itself, ties
 * between options are declared with needs and excludes, and the one comparison of two values waits
 * for the callback at the end of the parse. simManual supplies the text to the standard flags.
 */
#include "programs/gravelsprint-sim/sim_options.h"

#include <limits>

#include "programs/gravelsprint-sim/gif_clip.h"

namespace gs {

namespace {

constexpr double kSecondsPerDay = 86400.0;
// As the upper bound of a time it leaves only the lower one, 0, to refuse a value.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

}  // namespace

const cli::Manual& simManual() {
  // Built on the first call and kept for the rest of the program, so the reference stays good. The
  // values go by position: page name, section, one-line summary, usage, opening paragraphs, titled
  // sections, related pages. Numbers told in the text, such as the 15 queued presses and the 5.8
  // s, are plain words here and do not follow a change in the code.
  static const cli::Manual manual{
      "gravelsprint-sim",
      "6",
      "run GRAVELSPRINT on a simulated machine, with scripted keys or a recorded session",
      "[OPTION]...",
      {
          "Runs the whole game from start-up on a simulated machine, with keys from a script or "
          "a session recorded by gravelsprint --record, far faster than real time, and writes "
          "what happened: a trace, the pictures, an animated GIF, a recording. The same script "
          "and start time always give the same run, and a recording replays its session "
          "exactly. It is the game's debugging tool and its record.",
          "The run ends when the game does (e on a menu), at the virtual time --until gives, "
          "or where a recording ends.",
      },
      {
          cli::ManualSection{
              "Key scripts",
              {"One press a line, at a virtual time in seconds from start-up. Lines starting "
               "with # and blank lines are ignored. A key is one printable character, case as "
               "typed, or one of up down left right esc enter backspace space pause. Presses queue "
               "as "
               "on the real keyboard (15 at most). The title ends and the main menu appears at "
               "5.8 s."},
              {
                  {"TIME KEY", "one press"},
                  {"TIME KEY xN DT", "N presses DT seconds apart"},
                  {"TIME hold KEY SECONDS",
                   "the key held down for SECONDS, repeating as the keyboard repeats it"},
              },
          },
          cli::ManualSection{
              "Trace",
              {"JSON Lines, one event a line, each with its time t and its kind ev: screen "
               "(name), key (a key the game read), tone (freq, ticks), copy (n, the CRC-32 of "
               "the page shown, bg), race (the race's starting values) and frame (every value "
               "of the race after the frame). gravelsprint --trace writes the same lines from a "
               "real session."},
              {},
          },
          cli::ManualSection{
              "Recordings and GIFs",
              {"A recording holds every result the game received from the machine: the clock's "
               "readings, the key events, the quit requests and the time of day at start-up. "
               "--replay plays it again and the trace is the one the recorded session wrote, "
               "event for event; a file whose session was cut off (the program killed, a copy "
               "cut short) replays up to its last whole block, with one line saying where it "
               "ends. docs/recording-format.md describes the bytes.",
               "",
               "--gif writes the pictures as they were shown, each held as long as the game held "
               "it, in the 16 colours and at the screen's 4:3 shape; --from and --to choose a "
               "stretch of the session by its seconds."},
              {},
          },
          cli::ManualSection{
              "Exit status",
              {},
              {
                  {"0", "the run ended"},
                  {"1",
                   "a picture, the trace, the GIF or the recording could not be written; "
                   "nothing of the run is left then"},
                  {"2",
                   "bad usage: an unknown option, a missing or malformed value, an extra "
                   "argument, a malformed key script, a file that is not a whole recording or "
                   "whose session the game does not follow, an output that names an input, or "
                   "a file that cannot be read or written"},
              },
          },
      },
      {"gravelsprint(6)"},
  };
  return manual;
}

// The app keeps references to the fields of o, and the callback one to o itself, so o must outlive
// every parse of app.
void addSimOptions(CLI::App& app, SimOptions& o) {
  cli::addStandardFlags(app, simManual());
  app.add_option("--keys", o.keysPath,
                 "the key script: 'TIME KEY', 'TIME KEY xN DT' or 'TIME hold KEY SECONDS' a "
                 "line, # comments")
      ->type_name("FILE")
      ->check(cli::inputFile());
  // Kept, like the pointers below, to tie options together at the end; --keys is fetched there by
  // name, which CLI11 answers with an exception when no such option has been added.
  auto* replay = app.add_option("--replay", o.replayPath,
                                "replay the session recorded in FILE, by gravelsprint --record "
                                "or by --record here")
                     ->type_name("FILE")
                     ->check(cli::inputFile());
  auto* keyRepeat = cli::addKeyRepeatOption(app, o.keyRepeat);
  auto* keyMap = cli::addKeyMapOption(app, o.keyMaps);
  auto* startTime =
      app.add_option("--start-time", o.startTimeSeconds,
                     "the time of day at start-up, seconds since midnight, 0 to below 86400 "
                     "(default 0); it seeds the random numbers, so it picks the race")
          ->type_name("SECONDS")
          ->check(cli::seconds(0.0, kSecondsPerDay));
  // The 600 in the help repeats the default of untilSeconds, and --until is not among the options
  // a replay excludes.
  app.add_option("--until", o.untilSeconds,
                 "stop at this virtual time (default 600; a replay runs to its end)")
      ->type_name("SECONDS")
      ->check(cli::seconds(0.0, kNoLimit));
  cli::addTraceOption(app, o.tracePath);
  auto* frames = app.add_option("--frames", o.framesDir,
                                "write the picture after every page copy to DIR as a PNG named "
                                "by copy number (000001.png, ...), each a new file")
                     ->type_name("DIR")
                     ->check(cli::outputFolder());
  // At least 1, since SimRecorder takes the copy number modulo this value and 0 would divide by
  // zero. With 3 it keeps copies 3, 6 and 9. Given without --frames the option is refused rather
  // than ignored.
  app.add_option("--frames-every", o.framesEvery, "keep every K-th picture (default 1)")
      ->type_name("K")
      ->transform(cli::wholeNumber(1, std::numeric_limits<int>::max()))
      ->needs(frames);
  auto* gif = app.add_option("--gif", o.gifPath,
                             "write the pictures as shown to FILE, an animated GIF of 320x240")
                  ->type_name("FILE")
                  ->check(cli::outputFile());
  // The bound comes from GifClip but the help spells out 8, so the two have to be changed
  // together.
  app.add_option("--gif-scale", o.gifScale, "the GIF at N times 320x240, 1 to 8 (default 1)")
      ->type_name("N")
      ->transform(cli::wholeNumber(1, GifClip::kMaxScale))
      ->needs(gif);
  app.add_option("--from", o.gifFrom, "the GIF from this second of the session (default 0)")
      ->type_name("SECONDS")
      ->check(cli::seconds(0.0, kNoLimit))
      ->needs(gif);
  // The pointer lets the callback tell a --to that was given from the infinite default, and quote
  // its text in the error.
  auto* to =
      app.add_option("--to", o.gifTo, "the GIF up to this second of the session (default: the end)")
          ->type_name("SECONDS")
          ->check(cli::seconds(0.0, kNoLimit))
          ->needs(gif);
  app.add_option("--record", o.recordPath,
                 "record the session to FILE, as gravelsprint --record does")
      ->type_name("FILE")
      ->check(cli::outputFile());
  // Each value is checked on its own above; this one is about two of them.
  app.callback([&o, to] {
    // Runs after the whole line is parsed, so --from may stand before or after --to. From 5 to 5
    // is refused as an empty stretch, 5 to 5.5 passes; the negated comparison would turn away a
    // NaN too.
    if (to->count() > 0 && !(o.gifTo > o.gifFrom))
      throw CLI::ValidationError("--to", "'" + to->as<std::string>() + "' is not after --from");
  });
  // A recording brings its own keys, key repeat and time of day.
  replay->excludes(app.get_option("--keys"))
      ->excludes(keyRepeat)
      ->excludes(keyMap)
      ->excludes(startTime);
}

}  // namespace gs
