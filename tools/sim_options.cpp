/*
 * Defines the simulator's command line: the manual's text, and the options that fill a SimOptions.
 * The manual goes both to the standard flags here and to the parse call in the main program, so
 * the two work from one text. Options are only converted to their types here; ranges, the key
 * repeat's form and the files themselves are checked by run() after parsing.
 */
#include "tools/sim_options.h"

namespace gs {

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const cli::Manual& simManual() {
  // The fields are filled by position, so an empty {} has to stay where a section has no
  // paragraphs or no table. Much of the text restates rules kept in code: the line forms are those
  // of parseKeyLine, and the exit statuses those of the main program. Change them together.
  static const cli::Manual manual{
      "gravelsprint-sim",
      "6",
      "run GRAVELSPRINT on a simulated machine, with scripted keys",
      "[OPTION]...",
      {
          "Runs the whole game from start-up on a simulated machine, with keys from a script, "
          "far faster than real time, and writes what happened: a trace and the pictures. The "
          "same script and start time always give the same run. It is the game's debugging "
          "tool and its record.",
          "The run ends when the game does (e on a menu) or at the virtual time --until gives.",
      },
      {
          cli::ManualSection{
              "Key scripts",
              {"One press a line, at a virtual time in seconds from start-up. Lines starting "
               "with # and blank lines are ignored. A key is one printable character, case as "
               "typed, or one of up down left right esc enter backspace space. Presses queue as "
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
              "Exit status",
              {},
              {
                  {"0", "the run ended"},
                  {"1", "a picture or the trace could not be written"},
                  {"2",
                   "bad usage: an unknown option, a missing or malformed value, an extra "
                   "argument, a malformed key script, or a file that cannot be read or "
                   "written"},
              },
          },
      },
      {"gravelsprint(6)"},
  };
  return manual;
}

// The app keeps references to the fields of o, so o must live until parsing is done. An option
// that is not given leaves its field alone: the defaults come from SimOptions, and the ones named
// in the help texts are plain words to keep in step with it.
void addSimOptions(CLI::App& app, SimOptions& o) {
  cli::addStandardFlags(app, simManual());
  app.add_option("--keys", o.keysPath,
                 "the key script: 'TIME KEY', 'TIME KEY xN DT' or 'TIME hold KEY SECONDS' a "
                 "line, # comments")
      ->type_name("FILE");
  // Kept as text here; run() turns it into a setting with parseKeyRepeat and reports a bad one
  // itself.
  cli::addKeyRepeatOption(app, o.keyRepeat);
  // type_name changes only the word shown in the help and checks nothing. The limits in this text
  // are enforced by run().
  app.add_option("--start-time", o.startTimeSeconds,
                 "the time of day at start-up, seconds since midnight, 0 to below 86400 "
                 "(default 0); it seeds the random numbers, so it picks the race")
      ->type_name("SECONDS");
  app.add_option("--until", o.untilSeconds, "stop at this virtual time (default 600)")
      ->type_name("SECONDS");
  cli::addTraceOption(app, o.tracePath);
  // The returned pointer is kept so that --frames-every can name this option as one it needs.
  auto* frames = app.add_option("--frames", o.framesDir,
                                "write the picture after every page copy to DIR as a PNG named "
                                "by copy number (000001.png, ...)")
                     ->type_name("DIR");
  // Given without --frames this is a usage error, since there would be no pictures to choose from.
  // A K below 1 gets through the parser and is refused by run().
  app.add_option("--frames-every", o.framesEvery, "keep every K-th picture (default 1)")
      ->type_name("K")
      ->needs(frames);
}

}  // namespace gs
